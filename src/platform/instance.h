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

private:
    QString m_path;
    int m_fd = -1;
};

// The working folder's lock: an advisory lock on the folder itself (on a
// descriptor of the folder, read access is enough), so that two copies on one
// folder are kept apart whatever session or user they run from. Nothing is
// made in the folder, and nothing in it can be deleted or replaced to free
// the lock while this copy runs. Child processes (the web browser) do not
// inherit it.
class FolderLock {
public:
    enum Result {
        Acquired,       // this process holds the folder
        HeldElsewhere,  // another copy holds it
        Unreadable,     // this user may not read the folder, so it cannot
                        // be opened to be locked
        Unavailable,    // no lock can be had here (the folder cannot be
                        // opened for another reason, or its file system
                        // keeps no locks)
    };

    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Tries once, without waiting. Acquired again when already held.
    Result acquire();
    // The folder, absolute.
    QString folderPath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
