/*
 * Turns system failures into Portuguese phrases for messages. errnoPhrase maps an errno to a
 * phrase. The other functions pick a number or phrase from the path, a QFileDevice or a
 * QImageReader, then pass it through withDetail, which adds the system's own text in parentheses
 * only when it says something new. readFailureReason and folderOfFileMissingPhrase look at the
 * disk when called, so they describe the path as it is at that moment.
 */
#include "syserror.h"

#include <QFileDevice>
#include <QImageReader>
#include <QFileInfo>
#include <QDir>
#include <cerrno>
#include <cstring>

QString errnoPhrase(int err)
{
    // Several numbers share one phrase, e.g. ENOSPC, EFBIG and EDQUOT all read as a full disk. Any
    // number not listed, 0 included, gets the general phrase.
    switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return QStringLiteral("disco cheio (não há espaço para gravar)");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de acesso");
    case EROFS:
        return QStringLiteral("a mídia está protegida contra gravação");
    case ENOENT:
        return QStringLiteral("arquivo ou pasta inexistente");
    case ENOTDIR:
        return QStringLiteral("uma pasta do caminho é na verdade um arquivo");
    case EINVAL:
        return QStringLiteral("nome de arquivo que a mídia não aceita (caracteres como : ? \" * não são "
                              "permitidos num pen drive ou cartão)");
    case ELOOP:
        return QStringLiteral("atalhos (links) demais no caminho, ou um atalho que leva a si mesmo");
    case EISDIR:
        return QStringLiteral("existe uma pasta com esse nome no lugar do arquivo");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação na mídia");
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOTCONN:
        return QStringLiteral("a mídia ou a pasta não está mais disponível");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    case ENAMETOOLONG:
        return QStringLiteral("nome de arquivo longo demais");
    case ENOMEM:
        return QStringLiteral("memória insuficiente");
    case EEXIST:
        return QStringLiteral("o arquivo já existe");
    default:
        return QStringLiteral("erro do sistema");
    }
}

QString syncFailurePhrase(int err)
{
    // From a sync, EINVAL means the medium refuses to confirm the write, so errnoPhrase's
    // file-name reading would mislead here.
    if (err == EINVAL)
        return QStringLiteral("a mídia não permite confirmar que os dados chegaram ao disco (não aceita a "
                              "sincronização)");
    return errnoPhrase(err);
}

QString withDetail(const QString &phrase, const QString &systemText)
{
    const QString detail = systemText.trimmed();
    // The system text is trimmed and compared ignoring case, so a text equal to the phrase apart
    // from case or spaces adds nothing.
    if (detail.isEmpty() || detail.compare(phrase, Qt::CaseInsensitive) == 0)
        return phrase;
    return QStringLiteral("%1 (detalhe: %2)").arg(phrase, detail);
}

QString folderOfFileMissingPhrase(const QString &path)
{
    // The nearest part of the path that exists: a file there means a folder
    // of the path is a file; otherwise the folder is simply missing.
    QString part = QFileInfo(path).absolutePath();
    // Climbs one folder at a time. When the parent comes back equal to the part itself, the loop
    // ends with the missing-folder phrase. E.g. for /a/b/c.txt where /a is a file: /a/b does not
    // exist, /a exists but is not a folder, so the result is the ENOTDIR phrase.
    for (;;) {
        const QFileInfo fi(part);
        if (fi.exists())
            return fi.isDir() ? QStringLiteral("a pasta do arquivo não existe") : errnoPhrase(ENOTDIR);
        const QString up = fi.absolutePath();
        if (up == part)
            return QStringLiteral("a pasta do arquivo não existe");
        part = up;
    }
}

QString readFailureReason(const QString &path, int savedErrno)
{
    const QFileInfo fi(path);
    QString phrase;
    // Checks run from most to least specific: a folder at the path, then a missing file (or
    // missing folder), then permission, then the saved errno, then a general phrase. The strerror
    // text is only ever the detail.
    if (fi.isDir())
        phrase = errnoPhrase(EISDIR);
    else if (!fi.exists())
        phrase = QFileInfo(fi.absolutePath()).isDir() ? QStringLiteral("arquivo inexistente")
                                                      : folderOfFileMissingPhrase(path);
    else if (!fi.isReadable())
        phrase = errnoPhrase(EACCES);
    else if (savedErrno != 0)
        phrase = errnoPhrase(savedErrno);
    else
        phrase = QStringLiteral("erro de leitura");
    return withDetail(phrase, savedErrno ? QString::fromLocal8Bit(std::strerror(savedErrno)) : QString());
}

QString fileErrorReason(const QFileDevice &device, int savedErrno)
{
    // A saved errno takes precedence over Qt's error kind. EINTR and EAGAIN count as no errno, so
    // the device state and the path decide instead.
    if (savedErrno != 0 && savedErrno != EINTR && savedErrno != EAGAIN)
        return withDetail(errnoPhrase(savedErrno), device.errorString());
    const QString path = device.fileName();
    QString phrase;
    switch (device.error()) {
    case QFileDevice::OpenError:
        if (QFileInfo(path).isDir())
            phrase = errnoPhrase(EISDIR);
        else if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            phrase = folderOfFileMissingPhrase(path);
        else if (!QFileInfo::exists(path) && !(device.openMode() & QIODevice::WriteOnly))
            phrase = QStringLiteral("arquivo inexistente");
        else
            phrase = errnoPhrase(EACCES);
        break;
    case QFileDevice::PermissionsError:
        phrase = errnoPhrase(EACCES);
        break;
    case QFileDevice::ResourceError:
        phrase = errnoPhrase(ENOSPC);
        break;
    case QFileDevice::ReadError:
        phrase = QStringLiteral("erro de leitura");
        break;
    case QFileDevice::WriteError:
        phrase = QStringLiteral("erro de gravação (disco cheio ou mídia indisponível)");
        break;
    case QFileDevice::RenameError:
    case QFileDevice::CopyError:
    case QFileDevice::RemoveError:
        phrase = QStringLiteral("não foi possível substituir o arquivo");
        break;
    default:
        phrase = QStringLiteral("erro do sistema");
        break;
    }
    return withDetail(phrase, device.errorString());
}

QString imageFailureReason(const QImageReader &reader)
{
    QString phrase;
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        // Returns at once, because readFailureReason already adds its own detail and the reader's
        // text would be a second one.
        return readFailureReason(reader.fileName());
    case QImageReader::DeviceError:
        // A readable file that still failed is a read error. Otherwise the path decides, and that
        // phrase then gets the reader's text as detail.
        phrase = QFileInfo(reader.fileName()).isReadable() ? QStringLiteral("erro de leitura")
                                                           : readFailureReason(reader.fileName());
        break;
    case QImageReader::UnsupportedFormatError:
        phrase = QStringLiteral("formato de imagem não reconhecido");
        break;
    case QImageReader::InvalidDataError:
        phrase = QStringLiteral("a imagem está danificada ou incompleta");
        break;
    default:
        phrase = QStringLiteral("a imagem não pôde ser lida (arquivo danificado ou de outro formato)");
        break;
    }
    return withDetail(phrase, reader.errorString());
}
