#pragma once
// One instance at a time, per user session and per working folder: advisory
// locks held for the life of the process. The system drops a lock when its
// process ends in any way, so a crashed instance never blocks the next start.
#include <QString>

// The session's lock: a file named after the application title in
// $XDG_RUNTIME_DIR (the temporary folder when that is not set).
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

// The working folder's lock: the hidden file ".QuelvoShow.lock" in the
// folder, so that two copies on one folder are kept apart whatever session or
// user they run from. The file stays after the run; only the lock on it goes.
// Child processes (the web browser) do not inherit it.
class FolderLock {
public:
    enum Result {
        Acquired,       // this process holds the folder
        HeldElsewhere,  // another copy holds it
        Unavailable,    // no lock can be had here (the file cannot be made or
                        // opened, or the file system keeps no locks)
    };

    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Tries once, without waiting. Acquired again when already held.
    Result acquire();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
