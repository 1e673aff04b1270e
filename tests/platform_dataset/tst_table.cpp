// File-backed tables: loading, writing back on close, damaged files, and the
// case-insensitive file helpers of the working folder.
#include "dstest.h"
#include "platform/files.h"
#include "support/diskfull.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <optional>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <limits>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A fixed modification time set on a file before a close, so a later rewrite shows as a changed
// time even when it writes the same bytes.
const QDateTime kOldTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);

// Sets the file's modification time to kOldTime; a failed check returns from this helper only,
// with the test marked failed.
void ageFile(const QString &name)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(kOldTime, QFileDevice::FileModificationTime));
}

// The file's modification time, compared with kOldTime to tell whether a close wrote the file.
QDateTime mtime(const QString &name)
{
    return QFileInfo(name).fileTime(QFileDevice::FileModificationTime);
}

// A well-formed document text around the given fields and rows, with the format tag and version 1;
// the damaged-file cases change one part of it.
QByteArray validHeader(const QByteArray &fields, const QByteArray &rows)
{
    return "{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":" + fields + ",\"rows\":" + rows + "}";
}

// The prize fields as written in a file: integer Premio, text NomePremio of size 60, integer
// Dezenas.
const QByteArray kPrizeFields =
    R"([{"name":"Premio","type":"integer","size":0},{"name":"NomePremio","type":"string","size":60},{"name":"Dezenas","type":"integer","size":0}])";

// "premios.cds" written with one prize through `t`, which stays open; the
// file's bytes.
QByteArray savedWithOnePrize(Table &t)
{
    // The file name is set first, so the save writes premios.cds in the scratch folder.
    t.setFileName(QStringLiteral("premios.cds"));
    definePrizes(t);
    t.createDataSet();
    appendPrize(t, 1, QStringLiteral("Carro"));
    // saveToFile writes while the table stays open, so the caller can change it further and
    // compare later files with these bytes.
    t.saveToFile();
    return readAll(QStringLiteral("premios.cds"));
}

// One change of the prize table's current record (prize 2 of three):
// "append" adds prize 4, "delete" removes it, "edit" renames it, anything
// else gives it another number (so it moves).
void makePrizeChange(Table &t, const QString &change)
{
    // appendPrize adds and posts prize 4 as a new record.
    if (change == QLatin1String("append")) {
        appendPrize(t, 4, QStringLiteral("P4"));
    } else if (change == QLatin1String("delete")) {
        // Deletes the current record, which the callers place on prize 2.
        t.deleteRecord();
    } else {
        // With the table ordered by Premio, renumbering prize 2 as 9 moves it to the end: 1, 3, 9.
        t.edit();
        if (change == QLatin1String("edit"))
            t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Carro"));
        else
            t.fieldByName(QStringLiteral("Premio")).setAsInteger(9);
        t.post();
    }
}

} // namespace

// Each test runs in a scratch folder; m_dir->entries() lists the files it leaves there.
class TestTable : public ScratchDirTest {
    Q_OBJECT

private slots:
    void roundTripOfAllTypesAndNulls()
    {
        // Quote, backslash, newline, tab, a control character, a slash and angle brackets, all of
        // which the file's text encoding must carry intact.
        const QString tricky = QStringLiteral("a\"b\\c\nd\te\x01f/<>");
        // Accented capitals and a character outside the basic plane, which takes two UTF-16 units;
        // like the tricky text, it fits the size of 20.
        const QString accents = QStringLiteral("Única ÇÃÕ é \U0001F3B1");
        {
            Table t;
            t.setFileName(QStringLiteral("tipos.cds"));
            t.addFieldDef(QStringLiteral("I"), FieldType::Integer);
            t.addFieldDef(QStringLiteral("D"), FieldType::Date);
            t.addFieldDef(QStringLiteral("S"), FieldType::String, 20);
            t.createDataSet();
            auto add = [&](const QVariant &i, const QVariant &d, const QVariant &s) {
                t.append();
                t.fieldByName(QStringLiteral("I")).setValue(i);
                t.fieldByName(QStringLiteral("D")).setValue(d);
                t.fieldByName(QStringLiteral("S")).setValue(s);
                t.post();
            };
            add(std::numeric_limits<int>::min(), QDate(1, 1, 1), tricky);
            add(std::numeric_limits<int>::max(), QDate(9999, 12, 31), accents);
            add(QVariant(), QVariant(), QVariant());
            add(0, QDate(2024, 2, 29), QString(""));
            // Closing the created and changed table writes tipos.cds.
            t.close();
        }
        // Only the table's own file is left, no temporary file beside it.
        QStringList entries = m_dir->entries();
        QCOMPARE(entries, QStringList{QStringLiteral("tipos.cds")});

        // The document has the declared shape.
        const QJsonObject root = QJsonDocument::fromJson(readAll(QStringLiteral("tipos.cds"))).object();
        // The document is an object with a format tag, a version and field and row arrays; rows
        // are arrays by field position.
        QCOMPARE(root.value("format").toString(), QStringLiteral("quelvoshow-dataset"));
        QCOMPARE(root.value("version").toInt(), 1);
        const QJsonArray fields = root.value("fields").toArray();
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(1).toObject().value("type").toString(), QStringLiteral("date"));
        QCOMPARE(fields.at(2).toObject().value("size").toInt(), 20);
        const QJsonArray rows = root.value("rows").toArray();
        QCOMPARE(rows.size(), 4);
        // Dates are stored as ISO text, year first.
        QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("9999-12-31"));
        // A null value is stored as a JSON null.
        QVERIFY(rows.at(2).toArray().at(0).isNull());

        Table t;
        t.setFileName(QStringLiteral("tipos.cds"));
        t.open();
        QCOMPARE(t.fieldCount(), 3);
        QCOMPARE(t.fieldDefs()[0].type, FieldType::Integer);
        QCOMPARE(t.fieldDefs()[1].type, FieldType::Date);
        QCOMPARE(t.fieldDefs()[2].type, FieldType::String);
        QCOMPARE(t.fieldDefs()[2].size, 20);
        QCOMPARE(t.recordCount(), 4);
        // Values come back typed: the integer extremes as int, dates as QDate, texts as QString.
        QCOMPARE(t.valueAt(0, 0), QVariant(std::numeric_limits<int>::min()));
        QCOMPARE(t.valueAt(0, 1), QVariant(QDate(1, 1, 1)));
        QCOMPARE(t.valueAt(0, 2), QVariant(tricky));
        QCOMPARE(t.valueAt(1, 0), QVariant(std::numeric_limits<int>::max()));
        QCOMPARE(t.valueAt(1, 2), QVariant(accents));
        for (int c = 0; c < 3; ++c)
            QVERIFY(t.valueAt(2, c).isNull());
        // The row of zero, a leap day and an empty text keeps its three types, unlike the all-null
        // row before it.
        QCOMPARE(t.valueAt(3, 0).typeId(), QMetaType::Int);
        QCOMPARE(t.valueAt(3, 1).typeId(), QMetaType::QDate);
        QCOMPARE(t.valueAt(3, 2).typeId(), QMetaType::QString);
        QCOMPARE(t.valueAt(3, 2).toString(), QString());
        // A table just read from its file is not marked changed.
        QVERIFY(!t.modified());
    }

    // Each action and whether close must rewrite the file: only moves, a cancelled edit or an edit
    // left unposted write nothing; a post, a delete, an append or a file deleted meanwhile do.
    void writesOnCloseOnlyWhenChangedOrMissing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("only moves") << "moves" << false;
        QTest::newRow("cancelled edit") << "cancel" << false;
        QTest::newRow("unposted edit") << "unposted" << false;
        QTest::newRow("posted edit") << "post" << true;
        QTest::newRow("delete") << "delete" << true;
        QTest::newRow("append") << "append" << true;
        QTest::newRow("file deleted meanwhile") << "unlink" << true;
    }
    // The file is aged first, so a rewrite shows as a changed time even when it writes the same
    // bytes.
    void writesOnCloseOnlyWhenChangedOrMissing()
    {
        QFETCH(QString, action);
        QFETCH(bool, written);
        writePrizeFile(3);
        ageFile(QStringLiteral("premios.cds"));
        const QByteArray before = readAll(QStringLiteral("premios.cds"));

        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        t.open();
        // Moving around, locate included, leaves the records as the file holds them.
        if (action == "moves") { t.last(); t.prior(); QVERIFY(t.locate("Premio", {1})); t.setRecNo(2); }
        else if (action == "cancel") { t.edit(); t.fieldByName("NomePremio").setAsString("x"); t.cancel(); }
        else if (action == "unposted") { t.edit(); t.fieldByName("NomePremio").setAsString("x"); }
        else if (action == "post") { t.edit(); t.fieldByName("NomePremio").setAsString("x"); t.post(); }
        else if (action == "delete") t.deleteRecord();
        else if (action == "append") appendPrize(t, 4, "P4");
        else if (action == "unlink") QVERIFY(QFile::remove(QStringLiteral("premios.cds")));
        // The unposted edit is still pending at close and is not written.
        t.close();

        // After close the file exists in every case, also after it was removed while the table was
        // open.
        QVERIFY(QFile::exists(QStringLiteral("premios.cds")));
        if (!written) {
            // Nothing written: both the time and the bytes are those of before.
            QCOMPARE(mtime(QStringLiteral("premios.cds")), kOldTime);
            QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        } else {
            QVERIFY(mtime(QStringLiteral("premios.cds")) != kOldTime);
            // A file removed while the table was open is written again at close, with the same
            // bytes as before, since the records were unchanged.
            if (action == "unlink")
                QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
            else
                QVERIFY(readAll(QStringLiteral("premios.cds")) != before);
        }
        QCOMPARE(m_dir->entries(), QStringList{QStringLiteral("premios.cds")});   // no scratch file left
    }

    // A close whose write fails raises and leaves the table open with its records and its changes,
    // so the write can be tried again.
    void writeFailureKeepsTableOpen()
    {
        Table t;
        // A folder that does not exist, so the write cannot create the file.
        t.setFileName(QStringLiteral("semPasta/premios.cds"));
        definePrizes(t);
        t.createDataSet();
        appendPrize(t, 1, QStringLiteral("Carro"));
        try {
            // close() raises an EFileError naming the path it could not write.
            t.close();
            QFAIL("no error raised");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("semPasta/premios.cds")), qPrintable(e.message()));
        }
        // Still open, one record, still changed, and no file made in the scratch folder.
        QVERIFY(t.active());
        QCOMPARE(t.recordCount(), 1);
        QVERIFY(t.modified());
        QVERIFY(m_dir->entries().isEmpty());
        // Pointed at a writable name, the same close writes the records and closes.
        t.setFileName(QStringLiteral("premios.cds"));
        t.close();
        QVERIFY(!t.active());
        QVERIFY(QFile::exists(QStringLiteral("premios.cds")));
    }

    // A disk that fills up during the write: the old file stays whole, the
    // failure is raised with a Portuguese reason, no scratch file is left and
    // the table stays changed, so a later write still succeeds.
    void fullDiskKeepsTheOldFile_data()
    {
        // How many prizes the file holds and how many bytes of file the disk takes while the limit
        // is set; the row counts put the file's end beyond the limit at different points.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::newRow("small file, nothing fits") << 20 << 0;
        QTest::newRow("small file, one page fits") << 200 << 4096;
        QTest::newRow("large file, cut midway") << 5000 << 64 * 1024;
        QTest::newRow("file of several pieces, cut in the first") << 25000 << 64 * 1024;
    }
    // The write fails partway: the earlier file must come through whole, and the table stays
    // changed for a later write.
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, rows);
        QFETCH(int, limit);
        Table t;
        // The earlier file holds one prize; the table stays open, to grow and be written again.
        const QByteArray before = savedWithOnePrize(t);
        // Long names with accents make each row long, so the rows reach the limits.
        for (int i = 2; i <= rows; ++i)
            appendPrize(t, i, QStringLiteral("Prêmio de número %1 com um nome comprido").arg(i));
        {
            // The limit, given as an rlim_t in bytes, lasts to the end of this block, so the close
            // after it has room again.
            FileSizeLimit full(static_cast<rlim_t>(limit));
            try {
                t.saveToFile();
                QFAIL("no error raised on a full disk");
            } catch (const EFileError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("premios.cds")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("disco cheio")), qPrintable(e.message()));
            }
        }
        // The earlier bytes are intact and nothing is left beside them.
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        QCOMPARE(m_dir->entries(), QStringList{QStringLiteral("premios.cds")});
        // Still changed, so the close below writes the grown table.
        QVERIFY(t.modified());
        t.close();   // room again: the changed table is written
        t.open();
        QCOMPARE(t.recordCount(), rows);
    }

    // A folder the table cannot write into: the save fails with a permission reason and the old
    // file stays as it was.
    void readOnlyFolderKeepsTheOldFile()
    {
        // Root is not held back by folder permissions, so the refusal could not be seen.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        Table t;
        const QByteArray before = savedWithOnePrize(t);
        appendPrize(t, 2, QStringLiteral("Moto"));
        // The folder becomes read and enter only; premios.cds itself stays writable, so the
        // refusal comes from the folder.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        try {
            t.saveToFile();
            QFAIL("no error raised in a read-only folder");
        } catch (const EFileError &e) {
            // The message gives the permission reason in Portuguese.
            QVERIFY2(e.message().contains(QStringLiteral("sem permissão")), qPrintable(e.message()));
        }
        // Write permission is given back before the checks, so the scratch folder can be cleaned
        // up afterwards.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        QVERIFY(t.modified());
    }

    // saveToFile writes at once, leaves the table open and clears its changed mark, so a close
    // with no further change writes nothing.
    void saveToFileWritesNowAndClearsModified()
    {
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        definePrizes(t);
        t.createDataSet();
        appendPrize(t, 1, QStringLiteral("A"));
        // The file is written here, not on close.
        t.saveToFile();
        QVERIFY(t.active());
        QVERIFY(!t.modified());
        // Aged after the save, so a rewrite at close would show as a changed time.
        ageFile(QStringLiteral("premios.cds"));
        t.close();   // nothing changed since: not written again
        QCOMPARE(mtime(QStringLiteral("premios.cds")), kOldTime);
        t.open();
        QCOMPARE(t.recordCount(), 1);
    }

    // Write-through: each post and delete is on the disk when it returns, as
    // a crash would find it (the file read by another table while this one
    // stays open), with nothing left to write at close.
    void writeThroughWritesEachChange_data()
    {
        // The change, the prize numbers the file holds after it in Premio order, and prize 2's
        // name on disk, empty where prize 2 is gone or renumbered.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("name2");
        QTest::newRow("append") << "append" << QList<int>{1, 2, 3, 4} << "P2";
        QTest::newRow("edit in place") << "edit" << QList<int>{1, 2, 3} << "Carro";
        QTest::newRow("edit that moves the record") << "renumber" << QList<int>{1, 3, 9} << "";
        QTest::newRow("delete") << "delete" << QList<int>{1, 3} << "";
    }
    // With write-through on, each post and delete writes the file before it returns.
    void writeThroughWritesEachChange()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, name2);
        writePrizeFile(3);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        // Set before open, so the table writes through from its first change.
        t.setWriteThrough(true);
        t.open();
        // The cursor stands on prize 2, the second of three.
        QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
        makePrizeChange(t, change);
        // Nothing is left marked changed: the write already happened inside the post or delete.
        QVERIFY(!t.modified());
        {
            // A second table reads the same file while the first stays open, as the disk now holds
            // it.
            auto onDisk = std::make_unique<Table>();
            onDisk->setFileName(QStringLiteral("premios.cds"));
            onDisk->setIndexFieldNames(QStringLiteral("Premio"));
            onDisk->open();
            QList<int> got;
            for (int r = 0; r < onDisk->recordCount(); ++r)
                got << onDisk->valueAt(r, 0).toInt();
            QCOMPARE(got, numbers);
            if (!name2.isEmpty()) {
                QVERIFY(onDisk->locate(QStringLiteral("Premio"), {2}));
                QCOMPARE(onDisk->fieldByName(QStringLiteral("NomePremio")).asString(), name2);
            }
            // closeWithoutWriting makes sure the check table writes nothing back.
            onDisk->closeWithoutWriting();
        }
        // Aged before the close, so any write at close would show as a changed time.
        ageFile(QStringLiteral("premios.cds"));
        t.close();   // nothing left to write
        QCOMPARE(mtime(QStringLiteral("premios.cds")), kOldTime);
    }

    // A change the disk refuses (full, or the file made read-only) is not
    // taken: the file stays as it was, the table holds again what the file
    // holds, on the same record and not marked changed (so closing it writes
    // nothing and cannot fail), and a post leaves the values given in the
    // edit. Once the disk takes it again, the same post goes through.
    void writeThroughRefusedChangeIsUndone_data()
    {
        // Every change of makePrizeChange under each refusal: four changes times two refusals,
        // eight cases.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        for (const char *refusal : {"full disk", "read-only file"})
            for (const char *change : {"append", "edit", "renumber", "delete"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(change, refusal))) << change << refusal;
    }
    // The file starts with prizes 1 to 3, named P1 to P3; the cursor stands on prize 2.
    void writeThroughRefusedChangeIsUndone()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        writePrizeFile(3);
        const QByteArray before = readAll(QStringLiteral("premios.cds"));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        t.setWriteThrough(true);
        t.open();
        QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
        // A read-only file refuses the write; the other case fills the disk with a zero-byte
        // limit.
        const bool readOnly = refusal == QLatin1String("read-only file");
        if (readOnly)
            QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // Gives write permission back on every way out, also after a failed check; dismissed once
        // the test restores it itself.
        auto restore = qScopeGuard([] {
            QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        QSignalSpy changes(&t, &DataSet::dataChanged);
        QSignalSpy scrolls(&t, &DataSet::afterScroll);
        {
            // The limit is made only for the full-disk case and lasts to the end of this block.
            std::unique_ptr<FileSizeLimit> full;
            if (!readOnly)
                full = std::make_unique<FileSizeLimit>(0);
            try {
                makePrizeChange(t, change);
                QFAIL("the refused write raised nothing");
            } catch (const EFileError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("premios.cds")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(readOnly ? QStringLiteral("protegido contra gravação")
                                                       : QStringLiteral("disco cheio")),
                         qPrintable(e.message()));
            }
        }
        // The file keeps its bytes and nothing is left beside it.
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        QCOMPARE(m_dir->entries(), QStringList{QStringLiteral("premios.cds")});
        // Not changed, three records 1 to 3 named P1 to P3: the table holds again what the file
        // holds.
        QVERIFY(!t.modified());
        QCOMPARE(t.recordCount(), 3);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(t.valueAt(r, 0).toInt(), r + 1);
            QCOMPARE(t.valueAt(r, 1).toString(), QStringLiteral("P%1").arg(r + 1));
        }
        // A refused append leaves the new record pending and off the rows, so there is no current
        // row; the others stay on row 1, prize 2.
        QCOMPARE(t.currentRow(), change == QLatin1String("append") ? -1 : 1);
        // No dataChanged: the refused change never reached the views.
        QCOMPARE(changes.count(), 0);
        // A refused delete is back in Browse on prize 2 without an afterScroll, so the cursor
        // never moved.
        if (change == QLatin1String("delete")) {
            QCOMPARE(t.state(), DataSet::Browse);
            QCOMPARE(t.fieldByName(QStringLiteral("Premio")).asInteger(), 2);
            QCOMPARE(scrolls.count(), 0);
        } else {
            // A refused post stays in Insert or Edit with the given values: prize 4 appended,
            // prize 9 renumbered, prize 2 renamed.
            QCOMPARE(t.state(), change == QLatin1String("append") ? DataSet::Insert : DataSet::Edit);
            QCOMPARE(t.fieldByName(QStringLiteral("Premio")).asInteger(),
                     change == QLatin1String("append") ? 4 : change == QLatin1String("renumber") ? 9 : 2);
        }

        // The disk takes it now: the same change goes through.
        restore.dismiss();
        // Write permission is back and the disk limit ended with the block, so the same change can
        // go through.
        QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // A refused delete is done again; a refused post is still pending and is posted as it
        // stands.
        if (change == QLatin1String("delete"))
            t.deleteRecord();
        else
            t.post();
        QVERIFY(!t.modified());
        QVERIFY(readAll(QStringLiteral("premios.cds")) != before);
        // Four records after the append, two after the delete, three after an edit or renumber.
        QCOMPARE(t.recordCount(), change == QLatin1String("append") ? 4 : change == QLatin1String("delete") ? 2 : 3);
    }

    // A write the disk refuses leaves the file as it was. Once the records
    // are again what the file holds (the change undone, or the same records
    // made anew), the table is no longer marked changed, and closing it on
    // the same disk writes nothing and closes.
    void refusedWriteUndoneLeavesNothingToWrite_data()
    {
        // Ways to come back to what the file holds, each under both refusals: eight cases.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        // Append and delete, edit and edit back, a new table with the same records, or a damaged
        // file's new start changed and changed back.
        for (const char *refusal : {"full disk", "read-only file"})
            for (const char *change : {"append, then delete", "edit, then edit back", "the same records made anew",
                                       "a damaged file's new start, then back to it"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(change, refusal))) << change << refusal;
    }
    // The change is refused by the disk, then undone; the table is then no longer marked changed
    // and closes on the same disk without writing.
    void refusedWriteUndoneLeavesNothingToWrite()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        // The renewal cases start from a file cut after its format key, which cannot be read.
        const bool renewal = change.startsWith(QLatin1String("a damaged file"));
        if (renewal)
            QVERIFY(writeAll(QStringLiteral("premios.cds"), "{\"format\":"));
        else
            writePrizeFile(3);
        // The bytes the file must still hold once the test ends.
        const QByteArray before = readAll(QStringLiteral("premios.cds"));
        const bool readOnly = refusal == QLatin1String("read-only file");
        if (readOnly)
            QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        auto restore = qScopeGuard([] {
            QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        // Records in Premio order, so locate and the records written compare in one order.
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        // The disk limit, made at different points in the two branches and ended before the final
        // read.
        std::optional<FileSizeLimit> full;
        if (renewal) {
            // Room for the 10-byte copy of the damaged file, not for the new file that would
            // replace it.
            if (!readOnly)
                full.emplace(QByteArray("{\"format\":").size());   // room for the copy only
            // The new start holds what fillPrizes(table, 1) makes; it cannot be written, which the
            // message says.
            const QString message = openRenewingDamaged(
                t, [](Table &table) { fillPrizes(table, 1); }, QStringLiteral("Cadastre de novo."));
            QVERIFY2(message.contains(QStringLiteral("Não foi possível gravar")), qPrintable(message));
            // The table holds a new start that the file does not.
            QVERIFY(t.holdsUnwrittenNewStart());
        } else {
            // On the full disk the limit comes after open, so the read is not affected.
            t.open();
            if (!readOnly)
                full.emplace(0);
        }
        // A save that the disk must refuse; QFAIL in the lambda ends only the lambda, with the
        // test marked failed.
        auto refusedSave = [&t] {
            try {
                t.saveToFile();
                QFAIL("the refused write raised nothing");
            } catch (const EFileError &) {
            }
        };
        // Append prize 4 and have its write refused; the table is then changed, and deleting prize
        // 4 brings it back to what the file holds.
        if (change == QLatin1String("append, then delete") || renewal) {
            appendPrize(t, 4, QStringLiteral("P4"));
            refusedSave();
            QVERIFY(t.modified());
            QVERIFY(t.locate(QStringLiteral("Premio"), {4}));
            t.deleteRecord();
        } else if (change == QLatin1String("edit, then edit back")) {
            QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
            t.edit();
            t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Carro"));
            t.post();
            refusedSave();
            QVERIFY(t.modified());
            t.edit();
            t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("P2"));
            t.post();
        } else {
            t.closeWithoutWriting();
            definePrizes(t);
            t.createDataSet();
            for (int i = 1; i <= 3; ++i)
                appendPrize(t, i, QStringLiteral("P%1").arg(i));
            // The refused save leaves records equal to the file's, so nothing is marked changed.
            refusedSave();
        }
        // In every case the records equal what the file holds, so nothing is marked changed.
        QVERIFY(!t.modified());
        QCOMPARE(t.holdsUnwrittenNewStart(), renewal);
        // Nothing to write, so the close succeeds although the disk still refuses.
        t.close();   // the disk as it was: nothing to write
        QVERIFY(!t.active());
        // The disk limit ends here, before the last checks.
        full.reset();
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        QStringList files{QStringLiteral("premios.cds")};
        // In the renewal cases the damaged file's copy stays beside it.
        if (renewal)
            files << QStringLiteral("premios.cds.danificado");
        QCOMPARE(m_dir->entries(), files);
    }

    // The row count the last write left is what the file holds: a change
    // refused after it and then undone leaves nothing to write.
    void refusedChangeUndoneAfterAWriteLeavesNothingToWrite()
    {
        // The table starts from three prizes, ordered by Premio.
        writePrizeFile(3);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        t.open();
        appendPrize(t, 4, QStringLiteral("P4"));
        // The write succeeds, and the four rows become what the file holds.
        t.saveToFile();   // four rows now
        const QByteArray written = readAll(QStringLiteral("premios.cds"));
        {
            // Zero bytes fit while this block lasts.
            FileSizeLimit full(0);
            appendPrize(t, 5, QStringLiteral("P5"));
            QVERIFY_THROWS_EXCEPTION(EFileError, t.saveToFile());
            QVERIFY(t.modified());
            QVERIFY(t.locate(QStringLiteral("Premio"), {5}));
            t.deleteRecord();
            // Prize 5 is gone again: the four rows equal what the last write left, so nothing is
            // marked changed.
            QVERIFY(!t.modified());
            t.close();   // nothing to write, and so nothing refused
        }
        QVERIFY(!t.active());
        QCOMPARE(readAll(QStringLiteral("premios.cds")), written);
    }

    // A table changed and changed back without a write in between holds
    // what its file holds: closing it on a full disk closes, raising nothing.
    void closeOfWhatTheFileHoldsRaisesNothing()
    {
        // The table is renamed and renamed back with no write in between.
        writePrizeFile(3);
        const QByteArray before = readAll(QStringLiteral("premios.cds"));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
        // Prize 2 becomes Carro, then P2 again, one post each.
        for (const char *name : {"Carro", "P2"}) {
            t.edit();
            t.fieldByName(QStringLiteral("NomePremio")).setAsString(QLatin1String(name));
            t.post();
        }
        // Still marked changed, though the records are those the file holds.
        QVERIFY(t.modified());
        {
            // Zero bytes fit while this block lasts.
            FileSizeLimit full(0);
            // The close compares the records with the file and, finding them equal, writes nothing
            // and raises nothing on the full disk.
            try {
                t.close();
            } catch (const AppError &e) {
                // Any error the close raises fails the test with its message.
                QFAIL(qPrintable(QStringLiteral("close raised: ") + e.message()));
            }
        }
        // The table is closed and the file keeps its bytes.
        QVERIFY(!t.active());
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
    }

    // A refused write of a change that keeps the number of rows (and the
    // size of the file) keeps the change to write: once the disk has room,
    // closing writes it.
    void refusedChangeOfTheSameCountIsWrittenLater_data()
    {
        // The field changed on prize 2 and its new value.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("rows");   // the file's rows after the close
        QTest::newRow("name of the same length") << "NomePremio" << QVariant(QStringLiteral("P9"))
                                                 << QStringList{"1|P1|15", "2|P9|15", "3|P3|15"};
        QTest::newRow("longer name") << "NomePremio" << QVariant(QStringLiteral("Carro"))
                                     << QStringList{"1|P1|15", "2|Carro|15", "3|P3|15"};
        // Renumbered as 9, prize 2 moves to the end, so the rows come back in order 1, 3, 9.
        QTest::newRow("renumbered") << "Premio" << QVariant(9) << QStringList{"1|P1|15", "3|P3|15", "9|P2|15"};
    }
    // A refused write keeps the change marked, even where the row count and the file size would
    // not change; the close writes it once there is room.
    void refusedChangeOfTheSameCountIsWrittenLater()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QStringList, rows);
        writePrizeFile(3);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
        t.edit();
        t.fieldByName(field).setValue(value);
        t.post();
        {
            FileSizeLimit full(0);
            // Saving on a zero-byte limit raises EFileError.
            QVERIFY_THROWS_EXCEPTION(EFileError, t.saveToFile());
        }
        // Still marked changed after the refusal.
        QVERIFY(t.modified());
        // The limit ended with the block, so the close writes the change.
        t.close();
        QVERIFY(!t.active());
        t.open();
        QStringList onDisk;
        for (int r = 0; r < t.recordCount(); ++r)
            onDisk << QStringLiteral("%1|%2|%3").arg(t.valueAt(r, 0).toString(), t.valueAt(r, 1).toString(),
                                                    t.valueAt(r, 2).toString());
        QCOMPARE(onDisk, rows);
    }

    // A created table is open, empty and changed, raises no afterScroll, and is written as an
    // empty file on close.
    void createDataSetWritesAnEmptyFileOnClose()
    {
        Table t;
        t.setFileName(QStringLiteral("Sorteio.cds"));
        t.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
        t.addFieldDef(QStringLiteral("Situacao"), FieldType::String, 20);
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        // The definitions become the table's fields; the file is not written yet.
        t.createDataSet();
        QVERIFY(t.active());
        // Changed from the start, so the close writes it although it holds no records.
        QVERIFY(t.modified());
        QVERIFY(t.isEmpty());
        // Empty, so at its end from the start.
        QVERIFY(t.eof());
        // Creating does not count as a cursor move.
        QCOMPARE(scroll.count(), 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.createDataSet());   // already open
        t.close();
        // The close writes Sorteio.cds with its fields and no rows.
        QVERIFY(QFile::exists(QStringLiteral("Sorteio.cds")));
        Table u;
        // Opened as "sorteio.cds", the file written as "Sorteio.cds" is found all the same.
        u.setFileName(QStringLiteral("sorteio.cds"));
        u.open();
        QCOMPARE(u.fieldCount(), 2);
        QCOMPARE(u.fieldDefs()[1].name, QStringLiteral("Situacao"));
        QCOMPARE(u.fieldDefs()[1].size, 20);
        QVERIFY(u.isEmpty());
    }

    // createDataSet refuses a table with no fields, and two fields whose names differ only in
    // case.
    void createDataSetRefusesBadDefinitions()
    {
        Table t;
        // No fields: refused.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.createDataSet());   // no fields
        t.addFieldDef(QStringLiteral("A"), FieldType::Integer);
        // "A" and "a" count as the same name, so the second definition makes the table refuse.
        t.addFieldDef(QStringLiteral("a"), FieldType::String, 3);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.createDataSet());
        QVERIFY(!t.active());
    }

    // An open changed table written by its destructor can be read back.
    void destructorWritesAnOpenChangedTable()
    {
        {
            Table t;
            t.setFileName(QStringLiteral("dados.cds"));
            t.addFieldDef(QStringLiteral("Data"), FieldType::Date);
            t.addFieldDef(QStringLiteral("Chances"), FieldType::String, 13);
            t.createDataSet();
            t.append();
            t.fieldByName(QStringLiteral("Data")).setAsDate(QDate(2024, 3, 1));
            t.fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Única"));
            // The table goes out of scope open and changed, and its destructor writes dados.cds.
            t.post();
        }
        // A second table reads back the date and the accented text.
        Table t;
        t.setFileName(QStringLiteral("dados.cds"));
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("Data")).asDate(), QDate(2024, 3, 1));
        QCOMPARE(t.fieldByName(QStringLiteral("Chances")).asString(), QStringLiteral("Única"));
    }

    // A destructor whose write fails reports a warning and must not let the exception out.
    void destructorSurvivesAWriteFailure()
    {
        auto t = std::make_unique<Table>();
        t->setFileName(QStringLiteral("semPasta/x.cds"));
        definePrizes(*t);
        t->createDataSet();
        // The expected warning names the file it could not write; matched, it is kept out of the
        // test output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("semPasta/x.cds")));
        t.reset();   // must not throw out of the destructor
    }

    // open() raises EDatabaseError for a missing file, an empty name or a folder in place of the
    // file, and stays closed.
    void missingFile()
    {
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        try {
            t.open();
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            // The message names the file and its Portuguese reason, word for word.
            QCOMPARE(e.message(), QStringLiteral("Não foi possível ler o arquivo 'premios.cds': arquivo inexistente."));
        }
        QVERIFY(!t.active());
        // No copy is made for a file that does not exist.
        QVERIFY(m_dir->entries().isEmpty());
        // No file name at all: open raises.
        t.setFileName(QString());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.open());
        // A folder named like the file: open raises.
        QVERIFY(QDir().mkdir(QStringLiteral("pasta.cds")));
        t.setFileName(QStringLiteral("pasta.cds"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.open());
        QVERIFY(!t.active());
    }

    // Bytes open must refuse: not JSON, JSON of the wrong shape, a wrong format tag or version,
    // missing parts, bad field definitions, values that do not match their field, and rows of the
    // wrong length or shape.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = validHeader(kPrizeFields, R"([[1,"Carro",15],[2,"Moto",10]])");
        // A valid document cut at half its length.
        QTest::newRow("cut in half") << good.left(good.size() / 2);
        QTest::newRow("empty file") << QByteArray();
        // Bytes that are not JSON.
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13garbage\x01\x02", 13);
        QTest::newRow("old binary dataset") << QByteArray("\x96\x19\xe0\xbd\x01\x00\x00\x00\x18\x00\x00\x00", 12);
        QTest::newRow("json array") << QByteArray("[1,2,3]");
        QTest::newRow("json of another shape") << QByteArray(R"({"name":"x","items":[1,2]})");
        // Same document with another format tag.
        QTest::newRow("other format tag") << QByteArray(good).replace("quelvoshow-dataset", "other-dataset");
        // Version 2 is newer than this reader takes.
        QTest::newRow("newer version") << QByteArray(good).replace("\"version\":1", "\"version\":2");
        // The version must be a JSON number; the text "1" is refused.
        QTest::newRow("version as text") << QByteArray(good).replace("\"version\":1", "\"version\":\"1\"");
        // Fields but no rows array.
        QTest::newRow("no rows") << QByteArray(R"({"format":"quelvoshow-dataset","version":1,"fields":)" + kPrizeFields + "}");
        QTest::newRow("no fields") << validHeader("[]", "[]");
        QTest::newRow("unknown field type") << validHeader(R"([{"name":"A","type":"float","size":0}])", "[]");
        QTest::newRow("field without name") << validHeader(R"([{"type":"integer","size":0}])", "[]");
        // "A" and "a" repeat one name without regard to case.
        QTest::newRow("repeated field") << validHeader(R"([{"name":"A","type":"integer"},{"name":"a","type":"integer"}])", "[]");
        // A size below zero is refused.
        QTest::newRow("negative size") << validHeader(R"([{"name":"A","type":"string","size":-1}])", "[]");
        QTest::newRow("text in integer field") << validHeader(kPrizeFields, R"([[1,"Carro",15],["2","Moto",10]])");
        QTest::newRow("fraction in integer field") << validHeader(kPrizeFields, R"([[1.5,"Carro",15]])");
        // 3000000000 is above the int maximum of 2147483647.
        QTest::newRow("integer out of range") << validHeader(kPrizeFields, R"([[3000000000,"Carro",15]])");
        QTest::newRow("number in text field") << validHeader(kPrizeFields, R"([[1,7,15]])");
        // "abc" has 3 characters, beyond the field's size of 2.
        QTest::newRow("text longer than its size") << validHeader(R"([{"name":"A","type":"string","size":2}])", R"([["abc"]])");
        // February 30 does not exist.
        QTest::newRow("bad date") << validHeader(R"([{"name":"D","type":"date"}])", R"([["2023-02-30"]])");
        // Dates must be in the ISO form; day/month/year text is refused.
        QTest::newRow("date in other form") << validHeader(R"([{"name":"D","type":"date"}])", R"([["01/02/2023"]])");
        // A row must hold exactly one value per field: two of three is short, four is long.
        QTest::newRow("short row") << validHeader(kPrizeFields, R"([[1,"Carro"]])");
        QTest::newRow("long row") << validHeader(kPrizeFields, R"([[1,"Carro",15,4]])");
        QTest::newRow("row not an array") << validHeader(kPrizeFields, R"([{"Premio":1}])");
    }
    // A refused open names the file, leaves the table closed, empty and without an afterScroll,
    // and keeps a copy of the damaged bytes.
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeAll(QStringLiteral("premios.cds"), bytes));
        {
            Table t;
            t.setFileName(QStringLiteral("premios.cds"));
            // The spy checks that a refused open raises no afterScroll.
            QSignalSpy scroll(&t, &DataSet::afterScroll);
            try {
                t.open();
                QFAIL("no error raised");
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("premios.cds")), qPrintable(e.message()));
            }
            // Closed and empty after the refused open.
            QVERIFY(!t.active());
            QCOMPARE(t.recordCount(), 0);
            QCOMPARE(scroll.count(), 0);
            // A closed table refuses cursor moves.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.first());
            t.close();   // closing a table that never opened writes nothing
        }
        // The damaged file is left exactly as it was.
        QCOMPARE(readAll(QStringLiteral("premios.cds")), bytes);
        // The damaged bytes are also kept aside, before anything can replace them.
        QCOMPARE(m_dir->entries(), (QStringList{QStringLiteral("premios.cds"), QStringLiteral("premios.cds.danificado")}));
        // The copy named premios.cds.danificado holds the same bytes.
        QCOMPARE(readAll(QStringLiteral("premios.cds.danificado")), bytes);
    }

    // Each common cause of a failed read or write gets its Portuguese
    // phrase and names the file; the system's or the parser's own text is at
    // most a detail after it.
    void fileFailuresArePortuguese_data()
    {
        // What goes wrong, the file it happens to, and the Portuguese phrase the message must
        // carry.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("phrase");
        // Both ways of cutting a file short give the same phrase.
        const QString cut = QStringLiteral("cortado no meio da gravação");
        QTest::newRow("open: missing file") << "missing" << "premios.cds" << "arquivo inexistente";
        QTest::newRow("open: missing folder") << "missing" << "semPasta/premios.cds" << "a pasta do arquivo não existe";
        QTest::newRow("open: folder in place of the file") << "folder" << "premios.cds"
                                                           << "existe uma pasta com esse nome no lugar do arquivo";
        QTest::newRow("open: no permission") << "unreadable" << "premios.cds" << "sem permissão de acesso";
        QTest::newRow("open: cut in half") << "half" << "premios.cds" << cut;
        QTest::newRow("open: cut after the fields") << "cut after fields" << "premios.cds" << cut;
        QTest::newRow("open: empty file") << "empty" << "premios.cds" << "o arquivo está vazio";
        QTest::newRow("open: garbage") << "garbage" << "premios.cds" << "conteúdo ilegível";
        // 4096 zero bytes read as unreadable content, not as an empty file.
        QTest::newRow("open: zeros") << "zeros" << "premios.cds" << "conteúdo ilegível";
        // The two write cases fail at close, not at open.
        QTest::newRow("close: missing folder") << "write" << "semPasta/premios.cds" << "arquivo ou pasta inexistente";
        QTest::newRow("close: folder in place of the file") << "write folder" << "premios.cds"
                                                            << "existe uma pasta com esse nome no lugar do arquivo";
    }
    // Each situation is set up on disk, then an open or a close must raise a message naming the
    // file with its phrase.
    void fileFailuresArePortuguese()
    {
        QFETCH(QString, situation);
        QFETCH(QString, fileName);
        QFETCH(QString, phrase);
        const QByteArray good = validHeader(kPrizeFields, R"([[1,"Carro",15],[2,"Moto",10]])");
        // A folder takes the file's name, for open and for close alike.
        if (situation == QLatin1String("folder") || situation == QLatin1String("write folder"))
            QVERIFY(QDir().mkdir(fileName));
        else if (situation == QLatin1String("unreadable")) {
            // Root reads files without read permission, so the refusal could not be seen.
            if (geteuid() == 0)
                QSKIP("root reads files without permission");
            QVERIFY(writeAll(fileName, good));
            // Write permission only: the file exists but cannot be read.
            QVERIFY(QFile::setPermissions(fileName, QFileDevice::WriteOwner));
        } else if (situation == QLatin1String("half"))
            QVERIFY(writeAll(fileName, good.left(good.size() / 2)));
        else if (situation == QLatin1String("cut after fields"))
            QVERIFY(writeAll(fileName, good.left(good.indexOf("\"rows\""))));
        else if (situation == QLatin1String("empty"))
            QVERIFY(writeAll(fileName, QByteArray()));
        else if (situation == QLatin1String("garbage"))
            QVERIFY(writeAll(fileName, QByteArray("\x00\xff\x13garbage\x01\x02", 13)));
        else if (situation == QLatin1String("zeros"))
            QVERIFY(writeAll(fileName, QByteArray(4096, '\0')));

        Table t;
        // The table's object name must not reach the message; only the file name may.
        t.setObjectName(QStringLiteral("TablePre"));
        t.setFileName(fileName);
        QString message;
        try {
            // The write cases build a changed table whose close fails.
            if (situation.startsWith(QLatin1String("write"))) {
                definePrizes(t);
                t.createDataSet();
                appendPrize(t, 1, QStringLiteral("Carro"));
                t.close();
            } else {
                t.open();
            }
            QFAIL("no error raised");
        } catch (const AppError &e) {
            message = e.message();
        }
        // The message names the file and carries its phrase.
        QVERIFY2(message.contains(fileName), qPrintable(message));
        QVERIFY2(message.contains(phrase), qPrintable(message));
        QString own = message;
        // Text in "(detalhe: ...)" is dropped, so the system's or parser's own wording may stand
        // only there.
        own.remove(QRegularExpression(QStringLiteral("\\(detalhe: .*\\)")));
        // The rest of the message must hold no English words of system or parser errors and no
        // object name.
        for (const char *word : {"TablePre", "illegal", "value", "unterminated", "such", "denied", "directory",
                                 "unknown", "error", "refers"})
            QVERIFY2(!own.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(message));
        if (situation.startsWith(QLatin1String("write")))
            t.setFileName(QString());   // the table is still open: nothing to write when it goes
    }

    void readRowsWithValues_data()
    {
        // The same document as the table writes it, re-laid indented, or all on one line.
        QTest::addColumn<QString>("layout");
        QTest::newRow("as the table writes it") << QStringLiteral("written");
        QTest::newRow("indented") << QStringLiteral("indented");
        QTest::newRow("on one line") << QStringLiteral("compact");
    }

    // The rows holding a value in some of the named fields, read without the
    // whole table: texts with quotes, commas and brackets, empty texts and
    // nulls, whatever the file's layout.
    void readRowsWithValues()
    {
        // Rows are read from the file through a static call, with no table opened.
        QFETCH(QString, layout);
        {
            Table t;
            t.setFileName(QStringLiteral("ganha3.cds"));
            t.addFieldDef(QStringLiteral("Numero"), FieldType::String, 10);
            t.addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
            t.addFieldDef(QStringLiteral("Nome"), FieldType::String, 60);
            t.addFieldDef(QStringLiteral("Fone"), FieldType::String, 60);
            t.createDataSet();
            // Four rows: only Nome null, a Nome with quotes, commas, brackets and a backslash,
            // both texts set empty, and only Fone with a value.
            const QList<QVariantList> rows{
                {QStringLiteral("000001-9 A"), 1, QVariant(), QVariant()},
                {QStringLiteral("000002-7 A"), 2, QStringLiteral("Ana \"Bia\", [filha]\\ de José"), QVariant()},
                {QStringLiteral("000003-5 B"), 3, QString(), QString()},
                {QStringLiteral("000004-3 C"), QVariant(), QVariant(), QStringLiteral("{11} 5555-0101\n")},
            };
            for (const QVariantList &r : rows) {
                t.append();
                for (int c = 0; c < r.size(); ++c)
                    t.fields(c).setValue(r[c]);
                t.post();
            }
            t.close();
        }
        // The same document re-laid, so the reader must not depend on the table's own layout.
        if (layout != QStringLiteral("written")) {
            const QJsonDocument doc = QJsonDocument::fromJson(readAll(QStringLiteral("ganha3.cds")));
            QVERIFY(doc.isObject());
            QVERIFY(writeAll(QStringLiteral("ganha3.cds"),
                             doc.toJson(layout == QStringLiteral("compact") ? QJsonDocument::Compact : QJsonDocument::Indented)));
        }
        // The second list names the fields to return; the third, the fields of which at least one
        // must hold a value. Names match without regard to case ("numero" finds Numero), and
        // Bairro, not in the file, gives null.
        const QList<QVariantList> got = Table::readRowsWithValues(
            QStringLiteral("ganha3.cds"), {QStringLiteral("numero"), QStringLiteral("Lote"), QStringLiteral("Nome"), QStringLiteral("Bairro")},
            {QStringLiteral("Nome"), QStringLiteral("Fone"), QStringLiteral("Bairro")});
        // Rows 2 and 4 pass: row 2 by its Nome, row 4 by its Fone. Row 1 has neither, and row 3
        // only empty texts. Row 4's Lote and Nome come back null and its Fone is not asked for.
        const QList<QVariantList> want{
            {QStringLiteral("000002-7 A"), 2, QStringLiteral("Ana \"Bia\", [filha]\\ de José"), QVariant()},
            {QStringLiteral("000004-3 C"), QVariant(), QVariant(), QVariant()},
        };
        QCOMPARE(got, want);
    }

    void readRowsWithValuesOfABadFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Empty bytes: no file is written, so the file is missing.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13garbage", 10);
        // The first 90 bytes of a valid document.
        QTest::newRow("cut in half") << validHeader(kPrizeFields, R"([[1,"Carro",15],[2,"Moto",10]])").left(90);
        QTest::newRow("short row") << validHeader(kPrizeFields, R"([[1,"Carro"]])");
        QTest::newRow("other format tag") << validHeader(kPrizeFields, "[]").replace("quelvoshow-dataset", "other-dataset");
    }

    void readRowsWithValuesOfABadFile()
    {
        QFETCH(QByteArray, bytes);
        // Only a case with bytes writes the file.
        if (!bytes.isEmpty())
            QVERIFY(writeAll(QStringLiteral("premios.cds"), bytes));
        // Each bad file makes the static read raise EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Table::readRowsWithValues(QStringLiteral("premios.cds"),
                                                                          {QStringLiteral("Premio")},
                                                                          {QStringLiteral("NomePremio")}));
    }

    // A good open and close, then damaged bytes: the next open raises and keeps none of the
    // earlier records.
    void damagedFileAfterAGoodOneLeavesTableClosed()
    {
        writePrizeFile(2);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.open();
        t.close();
        // The file is replaced by bytes that are not JSON.
        QVERIFY(writeAll(QStringLiteral("premios.cds"), "{broken"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.open());
        QVERIFY(!t.active());
        // No records left from the earlier open.
        QCOMPARE(t.recordCount(), 0);
    }

    // A damaged file's bytes are kept aside before anything can replace it;
    // the same damage met again is not copied twice.
    void damagedFileKeptAsideBeforeReplace()
    {
        // The same damage, met on two attempts, is copied once to premios.cds.danificado, and the
        // message names the copy.
        QVERIFY(writeAll(QStringLiteral("premios.cds"), "{broken"));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        // The second attempt finds the same damage and copies it no more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                t.open();
                QFAIL("no error raised");
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("guardada em 'premios.cds.danificado'")), qPrintable(e.message()));
            }
        }
        // Different damage gets its own copy, premios.cds.danificado2.
        QVERIFY(writeAll(QStringLiteral("premios.cds"), "{broken differently"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.open());
        // Now the table makes a fresh file over the damaged one.
        definePrizes(t);
        // A table created over the damaged name and closed writes a fresh, empty file.
        t.createDataSet();
        t.close();
        // The new file and both copies are there.
        QCOMPARE(m_dir->entries(), (QStringList{QStringLiteral("premios.cds"), QStringLiteral("premios.cds.danificado"),
                                                QStringLiteral("premios.cds.danificado2")}));
        QCOMPARE(readAll(QStringLiteral("premios.cds.danificado")), QByteArray("{broken"));
        QCOMPARE(readAll(QStringLiteral("premios.cds.danificado2")), QByteArray("{broken differently"));
        t.open();
        QCOMPARE(t.recordCount(), 0);
    }

    // No room for the copy: the damaged file is not replaced until there is.
    void damagedFileNotReplacedWithoutItsCopy()
    {
        // 8001 bytes of damage, more than the 1000 the disk will take.
        const QByteArray damaged = "{" + QByteArray(8000, 'x');
        QVERIFY(writeAll(QStringLiteral("premios.cds"), damaged));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        {
            // Files up to 1000 bytes fit while this block lasts, so the copy cannot be written.
            FileSizeLimit full(1000);
            try {
                t.open();
                QFAIL("no error raised");
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("não será substituído")), qPrintable(e.message()));
            }
            definePrizes(t);
            t.createDataSet();   // small enough to fit: only the missing copy stops it
            // The close refuses to write over the damaged file while its copy is missing, and
            // raises.
            QVERIFY_THROWS_EXCEPTION(EFileError, t.close());
            QVERIFY(t.active());
            QVERIFY(t.modified());
            // The table is still open and changed, and the damaged file keeps its bytes.
            QCOMPARE(readAll(QStringLiteral("premios.cds")), damaged);
        }
        t.close();   // room again: the copy first, then the new file
        QCOMPARE(readAll(QStringLiteral("premios.cds.danificado")), damaged);
        t.open();
        QCOMPARE(t.recordCount(), 0);
    }

    // A damaged file starts anew only once its copy is kept; a new file that
    // does not fit leaves the table open in memory, and the message says so.
    void damagedFileRenewedOnlyWithItsCopy_data()
    {
        QTest::addColumn<qint64>("room");        // the file size the disk takes; 0: no limit
        QTest::addColumn<bool>("renewed");
        QTest::addColumn<QString>("saying");
        // No limit: the copy and the 9000-row file are both written.
        QTest::newRow("room for all") << qint64(0) << true << "A cópia guarda tudo o que o arquivo tinha";
        // 1000 bytes: the 8001-byte copy does not fit, so the table stays closed.
        QTest::newRow("no room for the copy") << qint64(1000) << false << "não será substituído";
        // 8500 bytes: the copy fits, the 9000-row file does not, and the table stays open in
        // memory.
        QTest::newRow("room for the copy only") << qint64(8500) << true << "Não foi possível gravar";
    }
    // openRenewingDamaged copies the damaged file, then fills the table through the given function
    // and tries to write it; the message it returns, or raises, tells what happened.
    void damagedFileRenewedOnlyWithItsCopy()
    {
        QFETCH(qint64, room);
        QFETCH(bool, renewed);
        QFETCH(QString, saying);
        // Big enough that no new file with 9000 rows fits where its copy does.
        const QByteArray damaged = "{" + QByteArray(8000, 'x');
        QVERIFY(writeAll(QStringLiteral("premios.cds"), damaged));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        // 9000 rows with only Premio set.
        auto renew = [](Table &table) {
            definePrizes(table);
            table.createDataSet();
            for (int i = 1; i <= 9000; ++i) {
                table.append();
                table.fields(0).setValue(i);
                table.post();
            }
        };
        QString message;
        {
            // No limit when room is 0; otherwise the limit lasts to the end of this block.
            std::optional<FileSizeLimit> full;
            if (room > 0)
                full.emplace(room);
            try {
                // When it refuses to renew, openRenewingDamaged raises, and the message is taken
                // from the error.
                message = openRenewingDamaged(t, renew, QStringLiteral("Cadastre de novo."));
            } catch (const EDatabaseError &e) {
                message = e.message();
            }
        }
        // The message carries the phrase of each case.
        QVERIFY2(message.contains(saying), qPrintable(message));
        // Open with 9000 records only when renewed.
        QCOMPARE(t.active(), renewed);
        QCOMPARE(t.recordCount(), renewed ? 9000 : 0);
        if (renewed)
            QVERIFY2(message.contains(QStringLiteral("Cadastre de novo.")), qPrintable(message));
        // With no limit the new file is written: the table is not changed and a second table reads
        // the 9000 rows.
        if (room == 0) {
            QVERIFY(!t.modified());
            Table check;
            check.setFileName(QStringLiteral("premios.cds"));
            check.open();
            QCOMPARE(check.recordCount(), 9000);
        } else {
            QCOMPARE(readAll(QStringLiteral("premios.cds")), damaged);   // not written over
        }
        // Reading the missing copy gives empty bytes when it did not fit; otherwise the copy holds
        // the damage.
        QCOMPARE(readAll(QStringLiteral("premios.cds.danificado")), room == 1000 ? QByteArray() : damaged);
        // closeWithoutWriting ends each case without a write, open or not.
        t.closeWithoutWriting();
    }

    // A damaged, write-protected file: its new start is held in memory only.
    // Once the file can be written, an edit of that new start is the
    // operator's: close() writes it, and the file is no longer named as
    // left damaged.
    void unwrittenNewStartEditedIsWrittenOnClose()
    {
        // A file cut after its format key, which cannot be read.
        const QByteArray damaged = "{\"format\":";
        QVERIFY(writeAll(QStringLiteral("premios.cds"), damaged));
        // Read-only: the copy can be made, but the file cannot be replaced.
        QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        // The renewal, made by fillPrizes(table, 1), is held in memory only.
        const QString message =
            openRenewingDamaged(t, [](Table &table) { fillPrizes(table, 1); }, QStringLiteral("Cadastre de novo."));
        QVERIFY2(message.contains(QStringLiteral("Não foi possível gravar")), qPrintable(message));
        QVERIFY(t.holdsUnwrittenNewStart());
        // The file becomes writable again.
        QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        appendPrize(t, 2, QStringLiteral("Moto"));
        // The operator's append makes the new start a change of its own, no longer the unwritten
        // one.
        QVERIFY(!t.holdsUnwrittenNewStart());
        // The close writes both records.
        t.close();
        QVERIFY(!t.active());
        Table check;
        check.setFileName(QStringLiteral("premios.cds"));
        check.open();
        QCOMPARE(check.recordCount(), 2);
        QCOMPARE(check.valueAt(1, 1).toString(), QStringLiteral("Moto"));
        QCOMPARE(readAll(QStringLiteral("premios.cds.danificado")), damaged);
    }

    // A damaged file left as it was is named by the exit until it is
    // written: once a write of it succeeds, it is named no more.
    void damagedFileWrittenLaterIsNoLongerNamed()
    {
        // The same cut file, made read-only, so its new start cannot be written.
        QVERIFY(writeAll(QStringLiteral("premios.cds"), "{\"format\":"));
        QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        // The renewal that cannot be written puts the file on the list of damaged files left as
        // they are.
        openRenewingDamaged(t, [](Table &table) { fillPrizes(table, 1); }, QStringLiteral("Cadastre de novo."));
        // One entry, which names premios.cds as still damaged.
        QCOMPARE(damagedFilesLeftAsTheyAre().size(), 1);
        QVERIFY2(damagedFilesLeftAsTheyAre().constFirst().contains(QStringLiteral("'premios.cds': continua danificado")),
                 qPrintable(damagedFilesLeftAsTheyAre().constFirst()));
        // Writable again, so the save can succeed.
        QVERIFY(QFile::setPermissions(QStringLiteral("premios.cds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        appendPrize(t, 2, QStringLiteral("Moto"));
        // The first write that succeeds takes the file off the list.
        t.saveToFile();
        // The list is empty after the save and stays so after the close.
        QCOMPARE(damagedFilesLeftAsTheyAre(), QStringList());
        t.close();
        QCOMPARE(damagedFilesLeftAsTheyAre(), QStringList());
    }

    void closeWithoutWriting_data()
    {
        // Whether the file is still there when the table is dropped.
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("changed table") << true;
        QTest::newRow("file missing") << false;
    }
    // closeWithoutWriting drops a changed table in Edit without writing, and a missing file is not
    // made again.
    void closeWithoutWriting()
    {
        QFETCH(bool, fileThere);
        writePrizeFile(2);
        const QByteArray before = readAll(QStringLiteral("premios.cds"));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(9);
        t.post();
        // Left in Edit on purpose: the pending edit is dropped too.
        t.edit();
        // With the file removed, nothing may bring it back.
        if (!fileThere)
            QVERIFY(QFile::remove(QStringLiteral("premios.cds")));
        // Closed, whatever the changes and the pending edit.
        t.closeWithoutWriting();
        QVERIFY(!t.active());
        if (fileThere)
            QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        else
            QVERIFY(m_dir->entries().isEmpty());
    }

    // fileHeldOpen tells whether any open table holds the file, whatever the case or the form of
    // the path; the second argument leaves one table out.
    void fileHeldOpen()
    {
        writePrizeFile(2);
        writePrizeFile(1, QStringLiteral("outro.cds"));
        // The absolute path of premios.cds is the form asked about.
        const QString path = QFileInfo(QStringLiteral("premios.cds")).absoluteFilePath();
        Table a, b;
        a.setFileName(QStringLiteral("PREMIOS.CDS"));   // names of the folder match without regard to case
        QVERIFY(!Table::fileHeldOpen(path));
        a.open();
        QVERIFY(Table::fileHeldOpen(path));
        // The path with "/./" in it still finds the held file.
        QVERIFY(Table::fileHeldOpen(m_dir->path() + QStringLiteral("/./premios.cds")));
        // With a, the only holder, left out, the file is not held.
        QVERIFY(!Table::fileHeldOpen(path, &a));
        QVERIFY(!Table::fileHeldOpen(QFileInfo(QStringLiteral("outro.cds")).absoluteFilePath()));
        // b opens the same file by its absolute path.
        b.setFileName(path);
        b.open();
        // With a left out, b still holds it.
        QVERIFY(Table::fileHeldOpen(path, &a));
        a.close();
        b.close();
        QVERIFY(!Table::fileHeldOpen(path));
    }

    // The same file reached another way is still held; a copy is not.
    void fileHeldOpenReachedAnotherWay_data()
    {
        // How the file is reached from another folder, and whether it must count as held.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("held");
        QTest::newRow("hard link") << "hard link" << true;
        QTest::newRow("folder mounted elsewhere") << "bind mount" << true;
        // A copy has the same bytes but is another file, so it is not held.
        QTest::newRow("copy with the same contents") << "copy" << false;
    }
    // The check goes by the file itself, not by its path: a hard link or a bind mount reaches the
    // held file, a copy does not.
    void fileHeldOpenReachedAnotherWay()
    {
        QFETCH(QString, way);
        QFETCH(bool, held);
        writePrizeFile(2);
        Table a;
        a.setFileName(QStringLiteral("premios.cds"));
        a.open();
        // The other folder, removed when it goes out of scope.
        QTemporaryDir elsewhere;
        QString other = elsewhere.filePath(QStringLiteral("movimento.cds"));
        QByteArray mounted;   // undone before `elsewhere` goes, or its removal would reach our folder
        // Made after elsewhere, so it runs before elsewhere is destroyed; MNT_DETACH unmounts even
        // while the mount is busy.
        const auto unmount = qScopeGuard([&mounted] {
            if (!mounted.isEmpty())
                ::umount2(mounted.constData(), MNT_DETACH);
        });
        // A hard link: a second name in the other folder for the same file.
        if (way == QLatin1String("hard link")) {
            QCOMPARE(::link("premios.cds", QFile::encodeName(other).constData()), 0);
        } else if (way == QLatin1String("bind mount")) {
            const QByteArray mountPoint = QFile::encodeName(elsewhere.path());
            // Mounting the scratch folder over the other folder needs privileges, so the case is
            // skipped where it is refused.
            if (::mount(QFile::encodeName(m_dir->path()).constData(), mountPoint.constData(), nullptr, MS_BIND,
                        nullptr) != 0)
                QSKIP("mounting is not permitted here");
            mounted = mountPoint;
            other = elsewhere.filePath(QStringLiteral("premios.cds"));
        } else {
            QVERIFY(QFile::copy(QStringLiteral("premios.cds"), other));
        }
        // Every way gives the same bytes; only the held check tells them apart.
        QCOMPARE(readAll(other), readAll(QStringLiteral("premios.cds")));
        QCOMPARE(Table::fileHeldOpen(other), held);
        // With a, the only holder, left out, no way counts as held.
        QVERIFY(!Table::fileHeldOpen(other, &a));
        a.closeWithoutWriting();
        QVERIFY(!Table::fileHeldOpen(other));
    }

    // An index field absent from the file makes open raise, naming the file and the first missing
    // field, Lote.
    void indexFieldMissingFromTheFile()
    {
        writePrizeFile(2);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        // None of the three index fields is in the prize file; the message names only the first,
        // Lote.
        t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
        try {
            t.open();
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            // The message names the file and the field, word for word.
            QCOMPARE(e.message(), QStringLiteral("Arquivo 'premios.cds': Campo 'Lote' não encontrado."));
        }
        QVERIFY(!t.active());
        QCOMPARE(t.recordCount(), 0);
    }

    void fieldsComeFromTheFile()
    {
        // An older movement without CodAut: the probe finds no such field.
        Table old;
        // The file holds four integer fields and no CodAut.
        old.setFileName(QStringLiteral("Validadas.cds"));
        old.addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
        old.addFieldDef(QStringLiteral("Digito"), FieldType::Integer);
        old.addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
        old.addFieldDef(QStringLiteral("Lan"), FieldType::Integer);
        old.createDataSet();
        // Written as an empty table with the four fields.
        old.close();

        Table t;
        t.setFileName(QStringLiteral("Validadas.cds"));
        defineMovement(t);   // definitions are for createDataSet only
        t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
        // The fields come from the file, and the index fields Lote, Lan and Numero are all found
        // there.
        t.open();
        QCOMPARE(t.fieldCount(), 4);
        // Only four fields, with no CodAut among them.
        QVERIFY(!t.findField(QStringLiteral("CodAut")).isValid());
        // findField matches without regard to case: "lan" finds Lan.
        QVERIFY(t.findField(QStringLiteral("lan")).isValid());
    }

    void fullPathFileName()
    {
        ScratchFolder other;   // becomes the working folder; the file lives in the first one
        // The full path of a file in the first scratch folder.
        const QString path = m_dir->file(QStringLiteral("import.cds"));
        {
            Table t;
            t.setFileName(path);
            defineMovement(t);
            t.createDataSet();
            appendMovement(t, 7, 1, 1);
            t.close();
        }
        QVERIFY(QFile::exists(path));
        Table t;
        t.setFileName(path);
        t.open();
        QCOMPARE(t.recordCount(), 1);
        // Nothing is written in the working folder.
        QVERIFY(other.entries().isEmpty());
    }

    void caseInsensitiveFileNames_data()
    {
        // The file's name on disk, and the spelling it is opened by.
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("asOpened");
        QTest::newRow("upper on disk") << "PREMIOS.CDS" << "premios.cds";
        QTest::newRow("mixed") << "Premios.Cds" << "pREMIOS.cds";
        QTest::newRow("same") << "premios.cds" << "premios.cds";
    }
    // A file is found and opened under any spelling of its name, and written back under its own.
    void caseInsensitiveFileNames()
    {
        QFETCH(QString, onDisk);
        QFETCH(QString, asOpened);
        writePrizeFile(2, onDisk);
        // fileExists matches the name without regard to case.
        QVERIFY(fileExists(asOpened));
        // resolveFile gives the name as the disk spells it.
        QCOMPARE(resolveFile(asOpened), onDisk);
        Table t;
        t.setFileName(asOpened);
        t.open();
        QCOMPARE(t.recordCount(), 2);
        appendPrize(t, 3, QStringLiteral("P3"));
        // The close writes the changed table, with its third prize.
        t.close();
        // Written back into the same file, under its own spelling.
        QCOMPARE(m_dir->entries(), QStringList{onDisk});
        t.open();
        QCOMPARE(t.recordCount(), 3);
    }

    void fileHelpers()
    {
        QVERIFY(writeAll(QStringLiteral("Validadas.cds"), "x"));
        QVERIFY(QDir().mkdir(QStringLiteral("pasta")));
        // fileExists matches without regard to case.
        QVERIFY(fileExists(QStringLiteral("VALIDADAS.CDS")));
        // A folder is not a file.
        QVERIFY(!fileExists(QStringLiteral("pasta")));
        QVERIFY(!fileExists(QStringLiteral("OldVali.cds")));
        QVERIFY(!fileExists(QString()));
        // A name with no file comes back as given.
        QCOMPARE(resolveFile(QStringLiteral("oldvali.cds")), QStringLiteral("oldvali.cds"));
        const QString full = m_dir->file(QStringLiteral("VALIDADAS.CDS"));
        QCOMPARE(resolveFile(full), full);   // full paths come back as they are

        // Rename, matching the source without regard to case.
        QVERIFY(renameFile(QStringLiteral("validadas.CDS"), QStringLiteral("OldVali.cds")));
        QVERIFY(fileExists(QStringLiteral("OldVali.cds")));
        QVERIFY(!fileExists(QStringLiteral("Validadas.cds")));
        QVERIFY(!renameFile(QStringLiteral("Validadas.cds"), QStringLiteral("x.cds")));   // source gone
        QVERIFY(writeAll(QStringLiteral("Outro.cds"), "y"));
        QVERIFY(!renameFile(QStringLiteral("outro.cds"), QStringLiteral("OLDVALI.CDS")));   // target exists
        QCOMPARE(readAll(QStringLiteral("OldVali.cds")), QByteArray("x"));
        QVERIFY(renameFile(QStringLiteral("outro.cds"), QStringLiteral("OUTRO.CDS")));   // only the case changes
        QVERIFY(m_dir->entries().contains(QStringLiteral("OUTRO.CDS")));

        // deleteFile matches without regard to case.
        QVERIFY(deleteFile(QStringLiteral("oldvali.CDS")));
        QVERIFY(!fileExists(QStringLiteral("OldVali.cds")));
        // Deleting a file that is gone returns false.
        QVERIFY(!deleteFile(QStringLiteral("OldVali.cds")));
        // Folders are not deleted.
        QVERIFY(!deleteFile(QStringLiteral("pasta")));
        QCOMPARE(m_dir->entries(), (QStringList{QStringLiteral("OUTRO.CDS"), QStringLiteral("pasta")}));
    }

    void closedTableCanBeReopened()
    {
        writePrizeFile(3);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        t.open();
        t.last();
        t.deleteRecord();
        // The close writes the table without the deleted prize 3.
        t.close();
        // The spy is made after the close, so it counts only the reopen.
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        t.open();
        // The reopen is one cursor move, onto the first of the two records, with nothing marked
        // changed.
        QCOMPARE(scroll.count(), 1);
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.recNo(), 1);
        QVERIFY(!t.modified());
    }

    // The row filter and write-through serve the file they were set for:
    // the same file under another case keeps them, another file drops them.
    void filterAndWriteThroughLastForTheirFile()
    {
        // Five prizes, and a copy under another name with the same bytes.
        writePrizeFile(5);
        QVERIFY(QFile::copy(QStringLiteral("premios.cds"), QStringLiteral("outro.cds")));
        const QByteArray other = readAll(QStringLiteral("outro.cds"));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        // The filter keeps only the rows with Premio 1.
        t.setRowFilter([](const std::vector<FieldDef> &) -> Table::RowTest {
            return [](const DataSet::Record &r) { return r[0].toInt() == 1; };
        });
        // Write-through and the filter are both set while the name is premios.cds.
        t.setWriteThrough(true);
        // The same file in other case: both settings stay.
        t.setFileName(QStringLiteral("PREMIOS.cds"));
        t.open();
        // Only prize 1 passes the filter.
        QCOMPARE(t.recordCount(), 1);
        t.edit();
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Ja no disco"));
        t.post();
        // The post was written at once, so nothing is marked changed and the new name is on disk.
        QVERIFY(!t.modified());
        QVERIFY(readAll(QStringLiteral("premios.cds")).contains("Ja no disco"));
        t.close();

        // Another file: filter and write-through are dropped.
        t.setFileName(QStringLiteral("outro.cds"));
        t.open();
        // All five rows are held.
        QCOMPARE(t.recordCount(), 5);
        t.edit();
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("So na memoria"));
        t.post();
        // Without write-through the post stays in memory, marked changed, and outro.cds keeps its
        // bytes.
        QVERIFY(t.modified());
        QCOMPARE(readAll(QStringLiteral("outro.cds")), other);
        t.closeWithoutWriting();
    }

    void rowsSetAsideWrittenBackInPlace_data()
    {
        QTest::addColumn<QList<int>>("aside");   // prizes the filter does not hold
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("in the middle") << QList<int>{2, 4};
        QTest::newRow("first and last") << QList<int>{1, 5};
        QTest::newRow("all but one") << QList<int>{1, 2, 4, 5};
    }
    // A table with a row filter holds only the rows it accepts; opening and
    // closing it leaves the file as it was, and a change to a held row
    // writes the file with the rows set aside where they stood, untouched.
    void rowsSetAsideWrittenBackInPlace()
    {
        // The prizes left out by the filter; prize 3 is never among them.
        QFETCH(QList<int>, aside);
        writePrizeFile(5);
        const QByteArray before = readAll(QStringLiteral("premios.cds"));
        // The number of field definitions the filter was given when the table opened.
        int fieldsSeen = 0;
        // Called with the file's fields when the table opens; the row test it returns decides
        // which records the table holds.
        const Table::RowFilter filter = [&](const std::vector<FieldDef> &fields) -> Table::RowTest {
            fieldsSeen = int(fields.size());
            return [&](const DataSet::Record &r) { return !aside.contains(r[0].toInt()); };
        };
        // The file as a table without the filter would write it with prize 3 renamed.
        QByteArray expected;
        {
            // A table with no filter renames prize 3, and writes the file a filtered table must
            // match.
            Table all;
            all.setFileName(QStringLiteral("premios.cds"));
            all.open();
            QVERIFY(all.locate(QStringLiteral("Premio"), {3}));
            all.edit();
            all.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Renomeado"));
            all.post();
            // Renamed before the close, so the unfiltered table writes esperado.cds and
            // premios.cds keeps its bytes.
            all.setFileName(QStringLiteral("esperado.cds"));
            all.close();
            expected = readAll(QStringLiteral("esperado.cds"));
        }
        // The same file, through a filter that sets rows aside.
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setRowFilter(filter);
        t.open();
        // The filter gets the file's three field definitions.
        QCOMPARE(fieldsSeen, 3);
        QCOMPARE(t.recordCount(), 5 - int(aside.size()));
        // rowsAside counts the rows the filter left out.
        QCOMPARE(t.rowsAside(), int(aside.size()));
        for (int r = 0; r < t.recordCount(); ++r)
            QVERIFY(!aside.contains(t.valueAt(r, 0).toInt()));
        // An open and close with no change leaves the file as it was.
        t.close();
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        // Closing drops the rows set aside.
        QCOMPARE(t.rowsAside(), 0);

        // Prize 3 passes the filter in every case, so the locate finds it.
        t.open();
        QVERIFY(t.locate(QStringLiteral("Premio"), {3}));
        t.edit();
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Renomeado"));
        t.post();
        // The save writes the held rows with the set-aside rows in their places.
        t.saveToFile();
        // Byte for byte what the table with no filter wrote, so the rows set aside are untouched
        // and where they stood.
        QCOMPARE(readAll(QStringLiteral("premios.cds")), expected);
        t.close();
        QCOMPARE(readAll(QStringLiteral("premios.cds")), expected);
    }
};

// QTEST_GUILESS_MAIN: these tests use no widgets.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
