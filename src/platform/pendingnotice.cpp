#include "pendingnotice.h"

#include "durablefile.h"
#include "errors.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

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

// What the file holds; none when it is missing or cannot be read.
QList<Notice> readNotices()
{
    QFile f(resolveFile(pendingNoticesFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    QList<Notice> notices;
    const QJsonArray list = doc.object().value(QStringLiteral("avisos")).toArray();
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
