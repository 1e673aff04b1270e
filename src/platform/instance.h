#pragma once
// One instance at a time, per user session: an advisory lock on a file named
// after the application title, held for the life of the process. The system
// drops the lock when the process ends in any way, so a crashed instance never
// blocks the next start. The lock file lives in $XDG_RUNTIME_DIR (the
// temporary folder when that is not set).
#include <QString>

class SingleInstance {
public:
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process holds the lock (no other instance runs). Creates
    // nothing but the lock file itself and writes nothing to the console.
    bool acquire();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
