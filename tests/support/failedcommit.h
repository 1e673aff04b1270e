#pragma once
// A database commit whose sync fails, for tests: rows of the movement, the
// cards a table or a file holds, what a start after a crash right then
// shows, and a database that cannot be opened again after the failure.
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/interpose.h"
#include "support/scratch.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// Appends a card of the movement's fields (no code, regional 0) and posts it.
inline void appendCardRow(DataSet &t, int numero, int lote, int lan)
{
    t.append();
    t.fieldByName(QStringLiteral("Numero")).setAsInteger(numero);
    t.fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QString::number(numero)).toInt());
    t.fieldByName(QStringLiteral("Lote")).setAsInteger(lote);
    t.fieldByName(QStringLiteral("Lan")).setAsInteger(lan);
    t.fieldByName(QStringLiteral("CodAut")).setAsString(QString());
    t.fieldByName(QStringLiteral("Regional")).setAsInteger(0);
    t.post();
}

// Writes an import file at `path` holding the cards `numbers` (batch 1,
// each card its own entry number).
inline void writeImportFile(const QString &path, const QList<int> &numbers)
{
    Table t;
    t.setFileName(path);
    for (const char *name : {"Numero", "Digito", "Lote", "Lan", "Regional"})
        t.addFieldDef(QLatin1String(name), FieldType::Integer);
    t.addFieldDef(QStringLiteral("CodAut"), FieldType::String, 5);
    t.createDataSet();
    for (int n : numbers)
        appendCardRow(t, n, 1, n);
    t.close();
}

// The card numbers an open table holds, in order (none when it is closed).
inline QList<int> numbersOf(const DataSet &t)
{
    QList<int> out;
    if (!t.active())
        return out;
    const int c = t.fieldIndex(QStringLiteral("Numero"));
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, c).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// The card numbers a table file holds, in order.
inline QList<int> numbersInFile(const QString &path)
{
    Table t;
    t.setFileName(path);
    t.open();
    const QList<int> out = numbersOf(t);
    t.closeWithoutWriting();
    return out;
}

// What the operator is left with on screen, or what a start shows.
struct CardsView {
    int saved = -1;           // the saved count
    QList<int> movement;      // the movement's cards
    QList<int> imported;      // the cards left in the import file
    bool operator==(const CardsView &) const = default;
    QString describe() const
    {
        auto list = [](const QList<int> &l) {
            QStringList s;
            for (int n : l)
                s << QString::number(n);
            return s.join(QLatin1Char(','));
        };
        return QStringLiteral("saved %1, movement [%2], import file [%3]").arg(saved).arg(list(movement), list(imported));
    }
};

// Copies into `restart` what a crash leaves of `folder` for the next start:
// every file as it stands but the database's shared index, which the first
// opener then rebuilds from the log.
inline void copyAsACrashLeavesIt(const QString &folder, ScratchFolder &restart)
{
    const QDir from(folder);
    for (const QString &name : from.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.endsWith(QLatin1String("-shm")))
            QFile::copy(from.filePath(name), restart.file(name));
    }
}

// A start after a crash now (copyAsACrashLeavesIt), in a folder of its own.
// `importFile` is the bare name of the import file, empty when there is none.
inline CardsView startAfterACrash(const QString &folder, const QString &importFile)
{
    ScratchFolder restart;
    copyAsACrashLeavesIt(folder, restart);
    CardsView v;
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    v.saved = dm.DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows.at(0).at(0).toInt();
    v.movement = numbersOf(*dm.TableVal);
    if (!importFile.isEmpty() && QFile::exists(restart.file(importFile)))
        v.imported = numbersInFile(restart.file(importFile));
    return v;
}

// When `active`, the database file of `folder` is moved aside (beside the
// folder, under a name of its own, so that tests running at once never
// share it) once the close after a failed commit has removed its log: the
// database then cannot be opened again. putBack() returns it to its place.
struct DatabaseAside {
    DatabaseAside(const QString &folder, bool active)
        : db(QDir(folder).filePath(QStringLiteral("RegShow.db"))),
          aside(QDir::cleanPath(folder) + QStringLiteral("-RegShow-aside.db"))
    {
        QFile::remove(aside);
        if (!active)
            return;
        observer = [db = db, aside = aside](const interpose::Event &e) {
            if (e.call == interpose::Call::Unlink && e.ok() && e.name() == QLatin1String("RegShow.db-wal"))
                QFile::rename(db, aside);
        };
    }
    // Whether the database file is in its place again (or never went).
    bool putBack() const { return !QFile::exists(aside) || QFile::rename(aside, db); }

    QString db;
    QString aside;
    interpose::Observer observer;   // for interpose::Scope; empty when not active
};
