#include "pendingnotice.h"

#include "durablefile.h"
#include "errors.h"
#include "files.h"
#include "table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <utility>

namespace {

struct Notice {
    QString key;
    QString text;
};

// The notices this run kept, by the absolute path of their key: a start
// tells them itself, and an earlier run's notice of the same damage is the
// same notice.
QSet<QString> &keptThisRun()
{
    static QSet<QString> keys;
    return keys;
}

QString absoluteKey(const QString &key)
{
    return QFileInfo(resolveFile(key)).absoluteFilePath();
}

// What this run found of a notices file that could not be read as one, for
// the start to tell; empty when there was nothing to tell.
QString &damageFound()
{
    static QString text;
    return text;
}

void writeNotices(const QList<Notice> &notices);

// The notices file holds nothing this program can read as notices (an empty
// file, garbage). Its bytes are kept beside it as a damaged data file's are,
// and in its place it holds the word of that, so that a start ending before
// its box was closed leaves it to the next one. A copy that cannot be made
// leaves the file as it is, and nothing is written over it meanwhile.
QList<Notice> setAsideDamagedNotices()
{
    const QString name = pendingNoticesFileName();
    const QString damaged = QStringLiteral("O arquivo '%1', onde o programa guarda os avisos que ainda não foram "
                                           "vistos, está vazio ou danificado e não pôde ser lido.").arg(name);
    QString copy;
    try {
        copy = QFileInfo(keepDamagedCopy(name)).fileName();
    } catch (const EFileError &copyError) {
        damageFound() = damaged
                        + QStringLiteral(" %1 Ele não será substituído enquanto a cópia não puder ser feita, e até lá "
                                         "nenhum arquivo danificado pode ser substituído, porque o aviso disso não "
                                         "pode ser guardado: %2 ou copie o arquivo para outro lugar, apague-o e "
                                         "abra o programa de novo.")
                              .arg(copyError.message(), copyError.writeProtected() ? writeAdvice(copyError)
                                                                                    : QStringLiteral("libere espaço no disco"));
        return {};
    }
    const Notice notice{copy, damaged
                                  + QStringLiteral(" Uma cópia do arquivo como estava foi guardada em '%1', e o "
                                                   "arquivo foi começado de novo. Um aviso que ele guardasse de uma "
                                                   "abertura anterior não pôde ser mostrado: veja na pasta de "
                                                   "trabalho se há arquivos com '.danificado' no nome.").arg(copy)};
    keptThisRun().insert(absoluteKey(copy));
    damageFound() = notice.text;
    try {
        writeNotices({notice});
    } catch (const AppError &) {
        // The damaged file stays beside its copy: the next start finds the
        // copy already made and tells it again.
    }
    return {notice};
}

// What the file holds; none when it is missing or cannot be opened. One
// that is not a notices file is set aside.
QList<Notice> readNotices()
{
    QFile f(resolveFile(pendingNoticesFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    f.close();
    const QJsonValue held = doc.object().value(QStringLiteral("avisos"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !held.isArray())
        return setAsideDamagedNotices();
    QList<Notice> notices;
    const QJsonArray list = held.toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        Notice n{o.value(QStringLiteral("copia")).toString(), o.value(QStringLiteral("texto")).toString()};
        if (!n.key.isEmpty() && !n.text.isEmpty())
            notices.append(n);
    }
    return notices;
}

// Replaces the file with `notices` (raises as writeFileDurably does); with
// none left the file goes.
void writeNotices(const QList<Notice> &notices)
{
    const QString name = pendingNoticesFileName();
    if (damagedFileNotKept(name))
        throw EFileError(QStringLiteral("O arquivo '%1' está danificado e não pode ser substituído enquanto não "
                                        "houver uma cópia dele.").arg(name));
    if (notices.isEmpty()) {
        if (deleteFile(name))
            syncFolder(QDir::currentPath());   // not confirmed: told once more at worst
        return;
    }
    QJsonArray list;
    for (const Notice &n : notices)
        list.append(QJsonObject{{QStringLiteral("copia"), n.key}, {QStringLiteral("texto"), n.text}});
    writeFileDurably(resolveFile(name), QJsonDocument(QJsonObject{{QStringLiteral("avisos"), list}}).toJson(), name);
}

bool removeKey(QList<Notice> &notices, const QString &key)
{
    return notices.removeIf([&key](const Notice &n) { return n.key == key; }) > 0;
}

} // namespace

QString pendingNoticesFileName()
{
    return QStringLiteral("AvisosPendentes.json");
}

void keepNoticeUntilSeen(const QString &key, const QString &text)
{
    QList<Notice> notices = readNotices();
    removeKey(notices, key);
    notices.append(Notice{key, text});
    keptThisRun().insert(absoluteKey(key));
    writeNotices(notices);
}

void dropNotice(const QString &key)
{
    QList<Notice> notices = readNotices();
    if (!removeKey(notices, key))
        return;
    try {
        writeNotices(notices);
    } catch (const AppError &) {
    }
}

QString noticesFileDamage()
{
    readNotices();
    return std::exchange(damageFound(), QString());
}

QStringList noticesFromEarlierRuns()
{
    QStringList texts;
    for (const Notice &n : readNotices())
        if (!keptThisRun().contains(absoluteKey(n.key)))
            texts << n.text;
    return texts;
}

void noticesSeen(const QString &shownText)
{
    if (shownText.isEmpty())
        return;
    QList<Notice> notices = readNotices();
    const qsizetype seen = notices.removeIf([&shownText](const Notice &n) { return shownText.contains(n.text); });
    if (seen == 0)
        return;
    try {
        writeNotices(notices);
    } catch (const AppError &) {
        // Told again at the next start.
    }
}
