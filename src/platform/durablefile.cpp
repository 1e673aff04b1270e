#include "durablefile.h"

#include "errors.h"
#include "syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 256 * 1024;

int syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        err = errno;
    ::close(fd);
    return err;
}

} // namespace

QString writeFailureMessage(const QString &displayName, const QString &reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo '%1': %2.").arg(displayName, reason);
}

DurableFile::DurableFile(QString path, QString displayName)
    : m_path(std::move(path)), m_display(displayName.isEmpty() ? m_path : std::move(displayName))
{
}

DurableFile::~DurableFile()
{
    cancel();
}

void DurableFile::fail(int err)
{
    cancel();
    QString reason = withDetail(errnoPhrase(err), QString::fromLocal8Bit(std::strerror(err)));
    throw EFileError(writeFailureMessage(m_display, reason));
}

void DurableFile::openForWriting()
{
    cancel();
    m_errno = 0;
    m_buffer.clear();
    // Writing over a link replaces the file it points to, as an editor would.
    const QFileInfo fi(m_path);
    m_target = fi.isSymLink() && !fi.canonicalFilePath().isEmpty() ? fi.canonicalFilePath() : m_path;
    if (QFileInfo(m_target).isDir())
        fail(EISDIR);
    const QString folder = QFileInfo(m_target).absolutePath();
    QByteArray tmpl = QFile::encodeName(QDir(folder).filePath(QFileInfo(m_target).fileName() + QStringLiteral(".tmp-XXXXXX")));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    // Same permissions as a file made the ordinary way.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    m_fd = fd;
    m_tmpPath = tmpl;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DurableFile::writeData(const char *data, qint64 len)
{
    if (m_fd < 0 || m_errno != 0)
        return -1;
    m_buffer.append(data, len);
    if (m_buffer.size() >= kBufferSize && !flushBuffer())
        return -1;
    return len;
}

bool DurableFile::flushBuffer()
{
    const char *p = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            return false;
        }
        if (n == 0) {
            m_errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    m_buffer.clear();
    return true;
}

void DurableFile::writeAll(const QByteArray &bytes)
{
    if (m_fd < 0)
        openForWriting();
    if (write(bytes) != bytes.size() || m_errno != 0)
        fail(m_errno ? m_errno : EIO);
}

void DurableFile::commit()
{
    if (m_fd < 0)
        openForWriting();
    if (m_errno != 0)
        fail(m_errno);
    if (!flushBuffer())
        fail(m_errno);
    if (::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(m_tmpPath.constData());
        m_tmpPath.clear();
        fail(err);
    }
    if (::rename(m_tmpPath.constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int err = errno;
        ::unlink(m_tmpPath.constData());
        m_tmpPath.clear();
        fail(err);
    }
    m_tmpPath.clear();
    QIODevice::close();
    // The rename itself must reach the disk too, or a power cut can bring the
    // old file back. A folder that cannot be synced is no reason to fail.
    syncFolder(QFileInfo(m_target).absolutePath());
}

void DurableFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tmpPath.isEmpty()) {
        ::unlink(m_tmpPath.constData());
        m_tmpPath.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void writeFileDurably(const QString &path, const QByteArray &bytes, const QString &displayName)
{
    DurableFile f(path, displayName);
    f.openForWriting();
    f.writeAll(bytes);
    f.commit();
}
