#include "durablefile.h"

#include "errors.h"
#include "syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 256 * 1024;
// The scratch file of "dados.cds" is ".dados.cds.quelvo-tmp-a1B2c3": hidden,
// and named so that no user would pick it.
constexpr char kScratchPrefix[] = ".";
constexpr char kScratchInfix[] = ".quelvo-tmp-";
constexpr int kScratchSuffixLength = 6;

} // namespace

// Any failure but EINVAL (EIO: the medium was pulled out) is returned.
int syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    ::close(fd);
    return err;
}

QString scratchFileTarget(const QString &fileName)
{
    const qsizetype prefix = qsizetype(sizeof kScratchPrefix) - 1;
    const qsizetype infix = qsizetype(sizeof kScratchInfix) - 1;
    const qsizetype cut = fileName.size() - kScratchSuffixLength - infix;
    if (cut <= prefix || !fileName.startsWith(QLatin1String(kScratchPrefix))
        || fileName.mid(cut, infix) != QLatin1String(kScratchInfix))
        return QString();
    for (qsizetype i = fileName.size() - kScratchSuffixLength; i < fileName.size(); ++i) {
        const char16_t c = fileName.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return QString();
    }
    return fileName.mid(prefix, cut - prefix);
}

// The message for a file that could not be written: "Não foi possível gravar
// o arquivo '<name>': <reason>."
static QString writeFailureMessage(const QString &displayName, const QString &reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo '%1': %2.").arg(displayName, reason);
}

// The message for a file renamed into place whose folder the disk did not
// confirm.
static QString unconfirmedMessage(const QString &displayName, const QString &reason)
{
    return QStringLiteral("O arquivo '%1' foi gravado, mas o disco não confirmou a gravação: %2. O que foi gravado "
                          "pode se perder numa falta de energia ou se a mídia (pendrive, disco externo) for retirada.")
        .arg(displayName, reason);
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
    failWith(withDetail(errnoPhrase(err), QString::fromLocal8Bit(std::strerror(err))), err);
}

void DurableFile::failSync(int err)
{
    failWith(withDetail(syncFailurePhrase(err), QString::fromLocal8Bit(std::strerror(err))), err);
}

void DurableFile::failWith(const QString &reason, int err)
{
    cancel();
    throw EFileError(writeFailureMessage(m_display, reason), err);
}

void DurableFile::requireOpen()
{
    if (m_errno != 0)
        fail(m_errno);
    if (m_fd < 0)
        throw EFileError(writeFailureMessage(m_display, QStringLiteral("a gravação não foi iniciada ou já terminou "
                                                                       "(erro do programa)")));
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
    // A file the program may not write is refused as a plain open would
    // refuse it; one made read-only is not replaced behind its back either.
    const QByteArray target = QFile::encodeName(m_target);
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing) {
        if ((old.st_mode & 0222) == 0)
            failWith(QStringLiteral("o arquivo está protegido contra gravação (somente leitura)"), EACCES);
        if (::access(target.constData(), W_OK) != 0)
            fail(errno);
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    const QByteArray base =
        QFile::encodeName(QDir(folder).filePath(QLatin1String(kScratchPrefix) + QFileInfo(m_target).fileName()));
    // The scratch file is made with the usual 0666, so the system applies
    // the process's umask (and the folder's default rights) as for any new file.
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; m_fd < 0; ++attempt) {
        QByteArray name = base + kScratchInfix;
        for (int i = 0; i < kScratchSuffixLength; ++i)
            name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_tmpPath = name;
        } else if (errno != EEXIST || attempt >= 100) {
            fail(errno);
        }
    }
    // A replaced file keeps its owner and group: a file replaced by root (a
    // start with sudo) must stay the operator's. Only root may give a file
    // away; anyone else's scratch file stays theirs, as any new file would.
    if (replacing) {
        struct stat made {};
        if (::fstat(m_fd, &made) != 0)
            fail(errno);
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid)
            && ::fchown(m_fd, old.st_uid, old.st_gid) != 0 && (errno != EPERM || ::geteuid() == 0))
            fail(errno);
    }
    // A replaced file keeps the rights it had (a private file stays private).
    if (replacing && ::fchmod(m_fd, old.st_mode & 0777) != 0)
        fail(errno);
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
    requireOpen();
    if (write(bytes) != bytes.size() || m_errno != 0)
        fail(m_errno ? m_errno : EIO);
}

void DurableFile::commit()
{
    requireOpen();
    if (!flushBuffer())
        fail(m_errno);
    if (::fsync(m_fd) != 0)
        failSync(errno);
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
    // old file back. The file holds the new content by now, so a folder the
    // disk does not confirm is told apart from a write that did not happen.
    if (const int err = syncFolder(QFileInfo(m_target).absolutePath()); err != 0)
        throw EUnconfirmedWrite(unconfirmedMessage(m_display, withDetail(syncFailurePhrase(err),
                                                                          QString::fromLocal8Bit(std::strerror(err)))),
                                err);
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
