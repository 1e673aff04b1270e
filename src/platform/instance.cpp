#include "instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

enum class Lock { Held, Busy, Failed };

// Opens `path` with `openFlags` (O_CREAT makes it with `mode`; a folder opens
// with O_DIRECTORY) and locks it without waiting; on Held, `fd` keeps the
// lock until it is closed. On Failed, errno tells why.
Lock lockFile(const QString &path, int openFlags, mode_t mode, int &fd)
{
    const QByteArray name = QFile::encodeName(path);
    int f;
    do {
        f = ::open(name.constData(), openFlags | O_CLOEXEC, mode);
    } while (f < 0 && errno == EINTR);
    if (f < 0)
        return Lock::Failed;
    int rc;
    do {
        rc = ::flock(f, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(f);
        errno = err;
        // Held by another instance, or a file system without locks.
        return err == EWOULDBLOCK || err == EAGAIN ? Lock::Busy : Lock::Failed;
    }
    fd = f;
    return Lock::Held;
}

} // namespace

SingleInstance::SingleInstance(const QString &key)
{
    // Read the variable directly: asking QStandardPaths would print a warning
    // when it is not set.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_path = dir + QStringLiteral("/quelvoshow-") + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);   // releases the lock; the file itself stays (harmless)
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    // No place for a lock, or a file system without locks: running beats
    // refusing to start.
    return lockFile(m_path, O_RDWR | O_CREAT, 0600, m_fd) != Lock::Busy;
}

FolderLock::FolderLock(const QString &folder)
    : m_path(QDir(folder).absolutePath())
{
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderLock::Result FolderLock::acquire()
{
    if (m_fd >= 0)
        return Acquired;
    // The lock belongs to this descriptor's open folder, not to the process:
    // the folder's other descriptors (its sync after every write) come and go
    // without touching it. A folder the user may read but not write, or on a
    // write-protected medium, locks all the same.
    // A folder the user may write but not read (rights 0733) cannot be opened
    // at all; nor can it be locked some other way (a descriptor opened with
    // O_PATH takes no flock). Told apart, since two copies could then share it.
    switch (lockFile(m_path, O_RDONLY | O_DIRECTORY, 0, m_fd)) {
    case Lock::Held: return Acquired;
    case Lock::Busy: return HeldElsewhere;
    case Lock::Failed: break;
    }
    return errno == EACCES ? Unreadable : Unavailable;
}
