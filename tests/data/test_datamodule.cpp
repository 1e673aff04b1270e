#include "support/cards.h"
#include "support/diskfull.h"
#include "support/fixture.h"
#include "support/interpose.h"

#include "app/UnitSorteio.h"
#include "data/UnitDM.h"
#include "data/validation.h"
#include "platform/database.h"
#include "platform/files.h"
#include "platform/pendingnotice.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <QtTest>

namespace {

// Writes a movement file of the given fields and rows (all integers). A
// folder with cards in its movement has its database: without one, the start
// would tell that it is missing, so an empty one is made where there is none.
void writeMovement(const QStringList &fields, const QList<QList<int>> &rows,
                   const QString &name = QStringLiteral("Validadas.cds"))
{
    if (!rows.isEmpty() && !fileExists(QStringLiteral("RegShow.db"))) {
        Connection db;
        db.open(QStringLiteral("RegShow.db"), QByteArrayLiteral("mirtaz"));
    }
    Table t;
    t.setFileName(name);
    for (const QString &f : fields)
        t.addFieldDef(f, f == QLatin1String("CodAut") ? FieldType::String : FieldType::Integer, f == QLatin1String("CodAut") ? 5 : 0);
    t.createDataSet();
    for (const QList<int> &r : rows) {
        t.append();
        for (int i = 0; i < r.size(); ++i)
            t.fields(i).setValue(r[i]);
        t.post();
    }
    t.close();
}

QList<int> numbersOf(DataSet &t)
{
    QList<int> out;
    const int c = t.fieldIndex(QStringLiteral("Numero"));
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, c).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// Three records in each of the show's tables (the prizes, the draw states,
// the movement, the lucky-spin results), so that a cut file is cut among
// records.
void fillShowTables(TDM &dm)
{
    for (Table *t : {dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod}) {
        for (int i = 1; i <= 3; ++i) {
            t->append();
            t->fields(0).setValue(i);
            t->post();
        }
    }
}

const QStringList kOldFields{QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"), QStringLiteral("Lan")};
const QStringList kNewFields{QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"),
                             QStringLiteral("Lan"), QStringLiteral("CodAut"), QStringLiteral("Regional")};

QByteArray fileBytes(const QString &name)
{
    QFile f(resolveFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data file cut short in its header: a damaged file.
const QByteArray kDamage("{\"format\":\"quelvoshow-dataset\",\"fields\":[");

// Puts `bytes` in the place of the file at `path`; false when they could not be written.
bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A show's tables written in `folder`, then its `file` damaged.
bool showWithDamagedFile(const ScratchFolder &folder, const QString &file)
{
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        fillShowTables(dm);
    }
    return putBytes(folder.file(file), kDamage);
}

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void firstStartInEmptyFolder();
    void emptyMovementIsRecreated();
    void oldMovementIsCarriedOver();
    void oldDatabaseTableIsUpgraded();
    void secondStartChangesNothing();
    void missingDrawStateIsRecreated();
    void wrongKeyStopsStartUp();
    void damagedEventFileIsReportedAndStartGoesOn();
    void fileNamesMatchWithoutCase();
    void leftoverOldMovementIsCarriedOver_data();
    void leftoverOldMovementIsCarriedOver();
    void carryOverFailureKeepsBothFilesAndPreparesTheRest();
    void damagedMovementIsKeptAside();
    void damagedDataFileStartsAnew_data();
    void damagedDataFileStartsAnew();
    void damagedOldMovementIsSetAside();
    void damagedFileThatCannotBeReplaced_data();
    void damagedFileThatCannotBeReplaced();
    void missingFileThatCannotBeCreated_data();
    void missingFileThatCannotBeCreated();
    void oldMovementNotCarriedOnAFullDisk_data();
    void oldMovementNotCarriedOnAFullDisk();
    void emptyMovementKeepsOwnerAndRights();
    void emptyMovementOnAFullDiskStays();
    void damagedOldMovementWithoutCopyStays();
    void leftoverScratchFilesAreRemovedAtStart_data();
    void leftoverScratchFilesAreRemovedAtStart();
    void damageNoticeOutlivesACrash_data();
    void damageNoticeOutlivesACrash();
    void oldMovementCarriedButNotConfirmed();
    void missingFileCreatedButNotConfirmed_data();
    void missingFileCreatedButNotConfirmed();
    void closedEventTableSaysWhyWhenItsDateIsAsked();
    void unreadableNoticesFileIsSetAsideAndToldOnce_data();
    void unreadableNoticesFileIsSetAsideAndToldOnce();
    void unreadableNoticesFileWithoutCopyIsLeftAsItIs();
    void noticeThatCannotBeKeptIsNamed_data();
    void noticeThatCannotBeKeptIsNamed();
    void noticeToldOnceAfterPowerCuts_data();
    void noticeToldOnceAfterPowerCuts();
    void presentationNoticeToldOnce_data();
    void presentationNoticeToldOnce();
    void missingDatabaseIsTold_data();
    void missingDatabaseIsTold();
    void interruptedEraseWaitsForItsDatabase();
    void damagedOldMovementStaysWhenItsNoticeIsNotKept();
};

void TestDataModule::firstStartInEmptyFolder()
{
    ScratchFolder folder;
    TDM dm(QByteArrayLiteral("mirtaz"));
    for (const char *f : {"dados.cds", "premios.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds", "RegShow.db"})
        QVERIFY2(QFile::exists(folder.file(QString::fromLatin1(f))), f);

    QCOMPARE(dm.TableDados->recordCount(), 1);
    QCOMPARE(dm.TableDados->fieldByName(QStringLiteral("Data")).asDate(), QDate::currentDate());
    QCOMPARE(dm.TableDados->fieldByName(QStringLiteral("Chances")).asString(), QStringLiteral("Única"));
    for (DataSet *t : std::initializer_list<DataSet *>{dm.TableDados, dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod, dm.QueryVal, dm.QueryReg})
        QVERIFY2(t->active(), qPrintable(t->objectName()));
    for (DataSet *t : std::initializer_list<DataSet *>{dm.TableGanha, dm.TableOrd, dm.TableApr, dm.TableImp, dm.TableOldVal})
        QVERIFY2(!t->active(), qPrintable(t->objectName()));
    QCOMPARE(dm.QueryVal->recordCount(), 0);
    QCOMPARE(dm.QueryReg->recordCount(), 0);
    QCOMPARE(dm.TableVal->fieldCount(), 6);
    QCOMPARE(dm.TableRod->fieldCount(), 12);
    // Each data source is bound to its table or query.
    const QList<QPair<DataSource *, DataSet *>> sources = {
        {dm.DataPre, dm.TablePre}, {dm.DataTableVal, dm.TableVal}, {dm.DataVal, dm.QueryVal},
        {dm.DataImp, dm.TableImp}, {dm.DataGanha, dm.TableGanha}, {dm.DataRod, dm.TableRod},
        {dm.DataReg, dm.QueryReg}};
    for (const auto &[source, dataSet] : sources)
        QCOMPARE(source->dataSet(), dataSet);
    QCOMPARE(dm.DataVal->objectName(), QStringLiteral("DataVal"));

    // The database is encrypted: no plain SQLite header.
    QVERIFY(!fileBytes(QStringLiteral("RegShow.db")).startsWith("SQLite format 3"));
}

void TestDataModule::emptyMovementIsRecreated()
{
    ScratchFolder folder;
    // An empty movement of the old shape: dropped and made anew in the current one.
    writeMovement({QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"), QStringLiteral("Lan")}, {});
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(dm.TableVal->recordCount(), 0);
    const QStringList expected = {QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"),
                                  QStringLiteral("Lan"), QStringLiteral("CodAut"), QStringLiteral("Regional")};
    QStringList got;
    for (const FieldDef &d : dm.TableVal->fieldDefs())
        got << d.name;
    QCOMPARE(got, expected);
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
}

void TestDataModule::oldMovementIsCarriedOver()
{
    ScratchFolder folder;
    writeMovement({QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"), QStringLiteral("Lan")},
                  {{120, 3, 2, 1}, {7, 5, 1, 2}, {99999, 0, 1, 1}});
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(dm.TableVal->recordCount(), 3);
        dm.TableVal->first();
        // Index order: Lote, Lan, Numero.
        QCOMPARE(dm.TableVal->fieldByName(QStringLiteral("Numero")).asInteger(), 99999);
        QVERIFY(dm.TableVal->fieldByName(QStringLiteral("CodAut")).isNull());
        QVERIFY(dm.TableVal->fieldByName(QStringLiteral("Regional")).isNull());
        dm.TableVal->last();
        QCOMPARE(dm.TableVal->fieldByName(QStringLiteral("Numero")).asInteger(), 120);
        QCOMPARE(dm.TableVal->fieldByName(QStringLiteral("Digito")).asInteger(), 3);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
    }
    // The carried records are on disk even before the next close.
    Table check;
    check.setFileName(QStringLiteral("Validadas.cds"));
    check.open();
    QCOMPARE(check.recordCount(), 3);
    QVERIFY(check.findField(QStringLiteral("CodAut")).isValid());
}

void TestDataModule::oldDatabaseTableIsUpgraded()
{
    ScratchFolder folder;
    {
        Connection c;
        c.open(folder.file(QStringLiteral("RegShow.db")), QByteArrayLiteral("mirtaz"));
        c.exec(QStringLiteral("CREATE TABLE VALIDADAS (NUMERO INTEGER, DIGITO INTEGER, LOTE INTEGER, LAN INTEGER, PRIMARY KEY(NUMERO));"));
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN) VALUES (?, ?, ?, ?);"), {15, 4, 1, 1});
    }
    TDM dm(QByteArrayLiteral("mirtaz"));
    QVERIFY(dm.QueryVal->active());
    QCOMPARE(dm.QueryVal->recordCount(), 1);
    QCOMPARE(dm.QueryVal->fieldByName(QStringLiteral("CodAut")).asString(), QString());
    QCOMPARE(dm.QueryVal->fieldByName(QStringLiteral("Regional")).asInteger(), 0);
    QVERIFY(!dm.QueryVal->fieldByName(QStringLiteral("Regional")).isNull());
    QVERIFY(dm.QueryReg->active());
}

void TestDataModule::secondStartChangesNothing()
{
    ScratchFolder folder;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        dm.TableVal->append();
        dm.TableVal->fieldByName(QStringLiteral("Numero")).setAsInteger(10);
        dm.TableVal->fieldByName(QStringLiteral("Lote")).setAsInteger(1);
        dm.TableVal->fieldByName(QStringLiteral("Lan")).setAsInteger(1);
        dm.TableVal->post();
    }
    QMap<QString, QByteArray> before;
    for (const char *f : {"dados.cds", "premios.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds"})
        before[QString::fromLatin1(f)] = fileBytes(QString::fromLatin1(f));
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(dm.TableVal->recordCount(), 1);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(fileBytes(it.key()) == it.value(), qPrintable(it.key()));
}

void TestDataModule::missingDrawStateIsRecreated()
{
    ScratchFolder folder;
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    QVERIFY(QFile::remove(folder.file(QStringLiteral("Sorteio.cds"))));
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(dm.TableSort->fieldCount(), 156);
    QStringList names;
    for (const FieldDef &d : dm.TableSort->fieldDefs())
        names << d.name;
    QCOMPARE(names.mid(0, 8), (QStringList{QStringLiteral("Premio"), QStringLiteral("NomePremio"), QStringLiteral("Dezenas"),
                                           QStringLiteral("Situacao"), QStringLiteral("Ganhadores"), QStringLiteral("Pedras"),
                                           QStringLiteral("D1"), QStringLiteral("H1")}));
    QCOMPARE(names.mid(154), (QStringList{QStringLiteral("D75"), QStringLiteral("H75")}));
}

void TestDataModule::wrongKeyStopsStartUp()
{
    ScratchFolder folder;
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDM(QByteArrayLiteral("outra")));
}

void TestDataModule::damagedEventFileIsReportedAndStartGoesOn()
{
    ScratchFolder folder;
    {
        QFile f(folder.file(QStringLiteral("dados.cds")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"quelvoshow-dataset\", \"fields\": [");   // cut short
    }
    auto box = answerNextBox(QStringLiteral("OK"));
    TDM dm(QByteArrayLiteral("mirtaz"));
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
    QVERIFY(box->text.contains(QStringLiteral("dados.cds")));
    // Its bytes are kept in a copy beside it, and the event starts anew.
    QVERIFY(box->text.contains(QStringLiteral("dados.cds.danificado")));
    QVERIFY(dm.TableDados->active());
    QCOMPARE(dm.TableDados->fieldByName(QStringLiteral("Chances")).asString(), QStringLiteral("Única"));
    // The rest of the show is prepared all the same.
    for (Table *t : {dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod})
        QVERIFY2(t->active(), qPrintable(t->objectName()));
    QVERIFY(dm.QueryVal->active());
    QVERIFY(dm.QueryReg->active());
}

void TestDataModule::fileNamesMatchWithoutCase()
{
    ScratchFolder folder;
    writeMovement({QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"), QStringLiteral("Lan"),
                   QStringLiteral("CodAut"), QStringLiteral("Regional")},
                  {{5, 1, 1, 1, 0, 0}});
    QVERIFY(QFile::rename(folder.file(QStringLiteral("Validadas.cds")), folder.file(QStringLiteral("VALIDADAS.CDS"))));
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(dm.TableVal->recordCount(), 1);
    // The file was used under its own spelling: no second movement file appeared.
    int movementFiles = 0;
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        movementFiles += name.compare(QStringLiteral("Validadas.cds"), Qt::CaseInsensitive) == 0;
    QCOMPARE(movementFiles, 1);
}

void TestDataModule::leftoverOldMovementIsCarriedOver_data()
{
    QTest::addColumn<bool>("movementOldFormat");
    QTest::addColumn<QList<int>>("expected");
    // An old movement arrives while an earlier carry-over left OldVali.cds behind.
    QTest::newRow("old movement beside a leftover") << true << QList<int>{10, 11, 12};
    // A carry-over wrote the movement, then stopped before OldVali.cds went.
    QTest::newRow("leftover already carried") << false << QList<int>{10, 11, 12};
}

void TestDataModule::leftoverOldMovementIsCarriedOver()
{
    QFETCH(bool, movementOldFormat);
    QFETCH(QList<int>, expected);
    ScratchFolder folder;
    if (movementOldFormat)
        writeMovement(kOldFields, {{10, 9, 1, 1}, {11, 0, 1, 2}});
    else
        writeMovement(kNewFields, {{10, 9, 1, 1, 0, 0}, {11, 0, 1, 2, 0, 0}});
    writeMovement(kOldFields, {{11, 0, 1, 2}, {12, 8, 1, 3}}, QStringLiteral("OldVali.cds"));

    BoxAnswerer boxes;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 0);
        QVERIFY(dm.TableVal->active());
        QCOMPARE(numbersOf(*dm.TableVal), expected);
        QVERIFY(dm.TableVal->findField(QStringLiteral("CodAut")).isValid());
        QVERIFY(dm.TableRod->active());
        QVERIFY(dm.QueryReg->active());
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
    }
    Table check;
    check.setFileName(QStringLiteral("Validadas.cds"));
    check.open();
    QCOMPARE(numbersOf(check), expected);
}

void TestDataModule::carryOverFailureKeepsBothFilesAndPreparesTheRest()
{
    ScratchFolder folder;
    writeMovement(kOldFields, {{10, 9, 1, 1}});
    const QByteArray before = fileBytes(QStringLiteral("Validadas.cds"));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("OldVali.cds")));   // the name is taken: no rename possible

    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 1);
    const QString text = boxes.seen.first().text;
    QVERIFY2(text.contains(QStringLiteral("Validadas.cds e OldVali.cds foram mantidos")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("abra o programa de novo")), qPrintable(text));
    QCOMPARE(fileBytes(QStringLiteral("Validadas.cds")), before);
    // The rest of the preparation ran.
    QVERIFY(dm.TableRod->active());
    QVERIFY(dm.QueryVal->active());
    QVERIFY(dm.QueryReg->active());
}

void TestDataModule::damagedMovementIsKeptAside()
{
    ScratchFolder folder;
    {
        QFile f(folder.file(QStringLiteral("Validadas.cds")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"quelvoshow-dataset\", \"rows\": [[10,");
    }
    const QByteArray damaged = fileBytes(QStringLiteral("Validadas.cds"));
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.contains(QStringLiteral("Validadas.cds.danificado")), qPrintable(boxes.seen.first().text));
    QCOMPARE(fileBytes(QStringLiteral("Validadas.cds.danificado")), damaged);
}

namespace {

Table *tableOfFile(TDM &dm, const QString &file)
{
    for (Table *t : {dm.TableDados, dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod})
        if (t->fileName() == file)
            return t;
    return nullptr;
}

QList<QPair<QString, int>> shapeOf(const DataSet &t)
{
    QList<QPair<QString, int>> out;
    for (const FieldDef &d : t.fieldDefs())
        out << qMakePair(d.name, int(d.type) * 1000 + d.size);
    return out;
}

const QStringList kShowFiles{QStringLiteral("dados.cds"), QStringLiteral("premios.cds"), QStringLiteral("Sorteio.cds"),
                             QStringLiteral("Validadas.cds"), QStringLiteral("RodaSorte.cds")};

} // namespace

void TestDataModule::damagedDataFileStartsAnew_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("cut");            // cut in the middle of its text; else empty
    QTest::addColumn<int>("records");         // what the new file holds
    QTest::addColumn<QString>("whatToRedo");  // what the message asks for
    const QList<std::tuple<QString, int, QString>> files{
        {QStringLiteral("dados.cds"), 1, QStringLiteral("informe de novo a data e as chances")},
        {QStringLiteral("premios.cds"), 0, QStringLiteral("prêmios precisam ser cadastrados de novo")},
        {QStringLiteral("Sorteio.cds"), 0, QStringLiteral("chamadas de novo")},
        {QStringLiteral("Validadas.cds"), 0, QStringLiteral("cartelas que estavam nele precisam ser digitadas de novo")},
        {QStringLiteral("RodaSorte.cds"), 0, QStringLiteral("giros")},
    };
    for (const auto &[file, records, redo] : files) {
        QTest::addRow("%s, cut", qPrintable(file)) << file << true << records << redo;
        QTest::addRow("%s, empty", qPrintable(file)) << file << false << records << redo;
    }
}

// A data file cut by a crash or left empty: its bytes are kept aside, the
// table starts anew and usable, the message says what is lost, and the next
// start has nothing to say.
void TestDataModule::damagedDataFileStartsAnew()
{
    QFETCH(QString, file);
    QFETCH(bool, cut);
    QFETCH(int, records);
    QFETCH(QString, whatToRedo);
    ScratchFolder folder;
    QList<QPair<QString, int>> shape;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        shape = shapeOf(*tableOfFile(dm, file));
        fillShowTables(dm);
        dm.TableDados->edit();
        dm.TableDados->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Dupla chance"));
        dm.TableDados->post();
    }
    const QByteArray whole = fileBytes(file);
    const QByteArray damage = cut ? whole.left(whole.size() / 2) : QByteArray();
    {
        QFile f(folder.file(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(damage), damage.size());
    }

    QMap<QString, QByteArray> written;
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("'%1.danificado'").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("A cópia guarda tudo o que o arquivo tinha")), qPrintable(text));
        QVERIFY2(text.contains(whatToRedo), qPrintable(text));
        QCOMPARE(fileBytes(file + QStringLiteral(".danificado")), damage);

        // The table is open, as newly created, and takes records.
        Table *t = tableOfFile(dm, file);
        QVERIFY(t->active());
        QCOMPARE(shapeOf(*t), shape);
        QCOMPARE(t->recordCount(), records);
        if (file == QLatin1String("dados.cds")) {
            QCOMPARE(t->fieldByName(QStringLiteral("Data")).asDate(), QDate::currentDate());
            QCOMPARE(t->fieldByName(QStringLiteral("Chances")).asString(), QStringLiteral("Única"));
        }
        // The new file is on the disk already.
        {
            Table check;
            check.setFileName(file);
            check.open();
            QCOMPARE(shapeOf(check), shape);
            QCOMPARE(check.recordCount(), records);
        }
        // Every other table was read as it was.
        for (const QString &other : kShowFiles)
            if (other != file)
                QVERIFY2(tableOfFile(dm, other)->recordCount() == (other == QLatin1String("dados.cds") ? 1 : 3),
                         qPrintable(other));
        for (const QString &f : kShowFiles)
            written[f] = fileBytes(f);
    }
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 0);
        QVERIFY(tableOfFile(dm, file)->active());
        // A typed card now goes into a movement with its fields.
        dm.TableVal->append();
        dm.TableVal->fieldByName(QStringLiteral("Numero")).setAsInteger(12345);
        dm.TableVal->post();
        dm.TableVal->saveToFile();
        dm.TableVal->deleteRecord();
        dm.TableVal->saveToFile();
    }
    for (const QString &f : kShowFiles)
        QVERIFY2(fileBytes(f) == written[f], qPrintable(f));
}

void TestDataModule::damagedOldMovementIsSetAside()
{
    // A carry-over cut by a crash left an old movement that cannot be read.
    ScratchFolder folder;
    writeMovement(kNewFields, {{10, 9, 1, 1, 0, 0}});
    const QByteArray damaged("{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":[");
    QVERIFY(putBytes(folder.file(QStringLiteral("OldVali.cds")), damaged));
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("'OldVali.cds.danificado'")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("precisam ser digitadas de novo")), qPrintable(text));
        QCOMPARE(fileBytes(QStringLiteral("OldVali.cds.danificado")), damaged);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
        QCOMPARE(numbersOf(*dm.TableVal), QList<int>{10});
    }
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(numbersOf(*dm.TableVal), QList<int>{10});
}

void TestDataModule::damagedFileThatCannotBeReplaced_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("way");   // "write-protected", "disk full", "no room for the copy"
    QTest::addColumn<int>("records");   // what the new start holds
    const QList<QPair<QString, int>> files{{QStringLiteral("dados.cds"), 1}, {QStringLiteral("premios.cds"), 0},
                                           {QStringLiteral("Sorteio.cds"), 0}, {QStringLiteral("Validadas.cds"), 0},
                                           {QStringLiteral("RodaSorte.cds"), 0}};
    for (const auto &[file, records] : files)
        for (const char *way : {"write-protected", "disk full", "no room for the copy"})
            QTest::addRow("%s, %s", qPrintable(file), way) << file << QString::fromLatin1(way) << records;
}

// A damaged data file that cannot be replaced (the file write-protected, or
// a full disk with room for its copy but not for a new file, or not even for
// the copy): the rest of the show is prepared, the message says what is
// damaged, where its copy is and why nothing is written, the table holds a
// new start in memory (or stays closed and says why when used), and closing
// writes nothing over the damaged file.
void TestDataModule::damagedFileThatCannotBeReplaced()
{
    QFETCH(QString, file);
    QFETCH(QString, way);
    QFETCH(int, records);
    ScratchFolder folder;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        fillShowTables(dm);
    }
    const bool copyMade = way != QLatin1String("no room for the copy");
    const QByteArray damage = copyMade ? QByteArray("{\"format\":\"quelvoshow-dataset\",\"fields\":[")
                                       : "{" + QByteArray(3000, 'x');
    auto damageFile = [&] {
        QFile f(folder.file(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(damage), damage.size());
    };
    const QString copy = file + QStringLiteral(".danificado");

    std::unique_ptr<TDM> module;
    std::optional<FileSizeLimit> full;
    QString text;
    if (way == QLatin1String("write-protected")) {
        damageFile();
        QVERIFY(QFile::setPermissions(folder.file(file), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        BoxAnswerer boxes;
        module = std::make_unique<TDM>(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        text = boxes.seen.constFirst().text;
    } else {
        // The database needs room to open: it is opened first, and the
        // preparation runs again (as after an erase) on the full disk.
        module = std::make_unique<TDM>(QByteArrayLiteral("mirtaz"));
        for (Table *t : {module->TableDados, module->TablePre, module->TableSort, module->TableVal, module->TableRod})
            t->closeWithoutWriting();
        damageFile();
        full.emplace(copyMade ? 100 : 1000);   // the copy fits, no new file does; or not even the copy
        try {
            module->DataModuleCreate();
            QFAIL("the damage was not reported");
        } catch (const EFileError &e) {
            text = e.message();
        }
    }
    TDM &dm = *module;
    QVERIFY2(text.contains(QStringLiteral("O arquivo '%1' está danificado").arg(file)), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("criado de novo")), qPrintable(text));
    if (copyMade) {
        QVERIFY2(text.contains(QStringLiteral("guardada em '%1'").arg(copy)), qPrintable(text));
        // On the full disk the notice of the damage, written first, is what
        // the disk refuses.
        QVERIFY2(text.contains(way == QLatin1String("write-protected")
                                   ? QStringLiteral("Um arquivo novo não pôde ser gravado")
                                   : QStringLiteral("porque antes o aviso deste dano")),
                 qPrintable(text));
        QVERIFY2(text.contains(way == QLatin1String("write-protected") ? QStringLiteral("protegido contra gravação")
                                                                        : QStringLiteral("disco cheio")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("O arquivo danificado fica como está")), qPrintable(text));
        QCOMPARE(fileBytes(copy), damage);
    } else {
        QVERIFY2(text.contains(QStringLiteral("Não foi possível guardar uma cópia")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("disco cheio")), qPrintable(text));
        QVERIFY(!QFile::exists(folder.file(copy)));
    }

    // The rest of the show is ready.
    for (const QString &other : kShowFiles)
        if (other != file)
            QVERIFY2(tableOfFile(dm, other)->active()
                         && tableOfFile(dm, other)->recordCount() == (other == QLatin1String("dados.cds") ? 1 : 3),
                     qPrintable(other));
    QVERIFY(dm.QueryVal->active());
    QVERIFY(dm.QueryReg->active());

    // The damaged file's table: a new start in memory, or closed saying why.
    Table *t = tableOfFile(dm, file);
    QCOMPARE(t->active(), copyMade);
    if (copyMade) {
        QCOMPARE(t->recordCount(), records);
        QVERIFY(t->holdsUnwrittenNewStart());
    } else {
        try {
            t->first();
            QFAIL("a closed table was used");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("está danificado")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("não será substituído")), qPrintable(e.message()));
        }
    }

    // A typed card: into the movement, or refused saying why.
    needCard(12345);
    if (file != QLatin1String("Validadas.cds"))
        full.reset();   // room again for the movement
    validation::TypedState state;
    try {
        const validation::TypedResult r =
            validation::enterTypedCard(*dm.TableVal, state, {QStringLiteral("0"), QStringLiteral("0"),
                                                             QStringLiteral("0"), withDigit(12345)},
                                       QString(), 1, {});
        QCOMPARE(r.kind, validation::TypedResult::Added);
        validation::recordTypedCard(*dm.TableVal, state, r);
        QVERIFY2(file != QLatin1String("Validadas.cds"), "a card went into a movement that cannot be written");
        QCOMPARE(openTableFile(QStringLiteral("Validadas.cds"))->recordCount(), 4);
    } catch (const AppError &e) {
        QVERIFY2(file == QLatin1String("Validadas.cds"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(copyMade ? QStringLiteral("não foi registrada")
                                               : QStringLiteral("está danificado")),
                 qPrintable(e.message()));
    }
    full.reset();

    // Closing writes nothing over the damaged file; it and its copy stay.
    for (Table *table : {dm.TableVal, dm.TableDados, dm.TablePre, dm.TableSort, dm.TableRod})
        table->close();
    QCOMPARE(fileBytes(file), damage);
    if (copyMade)
        QCOMPARE(fileBytes(copy), damage);
    const QStringList kept = damagedFilesLeftAsTheyAre();
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.constFirst().contains(QStringLiteral("'%1'").arg(file)), qPrintable(kept.constFirst()));
    if (copyMade)
        QVERIFY2(kept.constFirst().contains(QStringLiteral("'%1'").arg(copy)), qPrintable(kept.constFirst()));
}

void TestDataModule::missingFileThatCannotBeCreated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("records");   // what the new file holds
    QTest::newRow("dados.cds") << QStringLiteral("dados.cds") << 1;
    for (const char *file : {"premios.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds"})
        QTest::newRow(file) << QString::fromLatin1(file) << 0;
}

// A data file missing at start that cannot be created (the disk full): the
// rest of the show is prepared, one message names the file and says why it
// could not be created, the table holds the new file in memory, and closing
// it writes nothing and holds nothing while the disk still refuses.
void TestDataModule::missingFileThatCannotBeCreated()
{
    QFETCH(QString, file);
    QFETCH(int, records);
    ScratchFolder folder;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        fillShowTables(dm);
    }
    // The database needs room to open: it is opened first, and the
    // preparation runs again (as after an erase) with the file gone and the
    // disk full.
    TDM dm(QByteArrayLiteral("mirtaz"));
    for (Table *t : {dm.TableDados, dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod})
        t->closeWithoutWriting();
    QVERIFY(QFile::remove(file));
    const FileSizeLimit full(10);
    QString text;
    try {
        dm.DataModuleCreate();
        QFAIL("the file that could not be created was not reported");
    } catch (const EFileError &e) {
        text = e.message();
    }

    // The rest of the show is ready.
    for (const QString &other : kShowFiles)
        if (other != file)
            QVERIFY2(tableOfFile(dm, other)->active()
                         && tableOfFile(dm, other)->recordCount() == (other == QLatin1String("dados.cds") ? 1 : 3),
                     qPrintable(other));
    QVERIFY(dm.QueryVal->active());
    QVERIFY(dm.QueryReg->active());

    // One message names the file and says why it could not be created.
    QVERIFY2(text.contains(QStringLiteral("O arquivo '%1' não existia e não pôde ser criado").arg(file)),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("disco cheio")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("libere espaço no disco")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("não pôde ser criado")), 1);

    // The missing file's table holds the new file in memory.
    Table *t = tableOfFile(dm, file);
    QVERIFY(t->active());
    QCOMPARE(t->recordCount(), records);
    QVERIFY(t->holdsUnwrittenNewStart());

    // A card typed into a movement that cannot be written is refused, saying why.
    if (file == QLatin1String("Validadas.cds")) {
        needCard(12345);
        validation::TypedState state;
        try {
            const validation::TypedResult r = validation::enterTypedCard(
                *dm.TableVal, state, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), withDigit(12345)},
                QString(), 1, {});
            QCOMPARE(r.kind, validation::TypedResult::Added);
            validation::recordTypedCard(*dm.TableVal, state, r);
            QFAIL("a card went into a movement that cannot be written");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("não foi registrada")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("disco cheio")), qPrintable(e.message()));
        }
        QCOMPARE(dm.TableVal->recordCount(), 0);
    }

    // Closing, the disk still refusing, writes nothing and holds nothing.
    for (Table *table : {dm.TableVal, dm.TableDados, dm.TablePre, dm.TableSort, dm.TableRod}) {
        try {
            table->close();
        } catch (const AppError &e) {
            QFAIL(qPrintable(table->objectName() + QStringLiteral(": ") + e.message()));
        }
        QVERIFY2(!table->active(), qPrintable(table->objectName()));
    }
    QVERIFY(!QFileInfo::exists(folder.file(file)));
    QVERIFY(damagedFilesLeftAsTheyAre().isEmpty());
}

// An old movement (no CodAut) set aside at start while the disk is full: the
// new movement cannot be created, or is created but cannot take the old
// cards. The cards wait in OldVali.cds, the movement in memory is what its
// file holds, and closing it has nothing to write.
void TestDataModule::oldMovementNotCarriedOnAFullDisk_data()
{
    QTest::addColumn<bool>("created");
    QTest::newRow("the new movement cannot be created") << false;
    QTest::newRow("the new movement cannot take the old cards") << true;
}

void TestDataModule::oldMovementNotCarriedOnAFullDisk()
{
    QFETCH(bool, created);
    ScratchFolder folder;
    qint64 emptyMovement = 0;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        emptyMovement = QFileInfo(folder.file(QStringLiteral("Validadas.cds"))).size();
    }
    QVERIFY(emptyMovement > 0);
    TDM dm(QByteArrayLiteral("mirtaz"));
    for (Table *t : {dm.TableDados, dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod})
        t->closeWithoutWriting();
    QList<QList<int>> old;
    for (int n = 1; n <= 50; ++n)
        old << QList<int>{n, dg11(QString::number(n)).toInt(), 1, n};
    writeMovement(kOldFields, old);
    const QByteArray oldBytes = fileBytes(QStringLiteral("Validadas.cds"));
    {
        const FileSizeLimit full(created ? emptyMovement + 16 : 10);
        try {
            dm.DataModuleCreate();
            QFAIL("the old movement that could not be carried over was not reported");
        } catch (const AppError &) {
        }
        // The old cards wait whole in OldVali.cds; the movement holds none of them.
        QCOMPARE(fileBytes(QStringLiteral("OldVali.cds")), oldBytes);
        QVERIFY(dm.TableVal->active());
        QCOMPARE(dm.TableVal->recordCount(), 0);
        QCOMPARE(QFileInfo::exists(folder.file(QStringLiteral("Validadas.cds"))), created);
        // Closing, the disk still full, writes nothing and holds nothing.
        try {
            dm.TableVal->close();
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(!dm.TableVal->active());
    }
    // With room again, the next start carries them over.
    for (Table *t : {dm.TableDados, dm.TablePre, dm.TableSort, dm.TableRod})
        t->closeWithoutWriting();
    dm.DataModuleCreate();
    QCOMPARE(dm.TableVal->recordCount(), 50);
    QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("OldVali.cds"))));
}

// Run as root, the empty movement made anew at start keeps the owner, group
// and rights the operator gave it.
void TestDataModule::emptyMovementKeepsOwnerAndRights()
{
    if (geteuid() != 0)
        QSKIP("only root may give a file to another owner");
    ScratchFolder folder;
    writeMovement(kOldFields, {});
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("Validadas.cds")));
    QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    struct stat before {};
    QCOMPARE(::stat(path.constData(), &before), 0);
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        QVERIFY(dm.TableVal->active());
        QVERIFY(dm.TableVal->findField(QStringLiteral("CodAut")).isValid());   // made anew in the current shape
    }
    struct stat after {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    QCOMPARE(after.st_uid, uid_t(65534));
    QCOMPARE(after.st_gid, gid_t(65534));
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
}

// The empty movement is made anew at start by writing over it; on a full
// disk that write fails, and the file stays as it was, in use, with nothing
// of the refused rewrite left to write.
void TestDataModule::emptyMovementOnAFullDiskStays()
{
    ScratchFolder folder;
    writeMovement(kNewFields, {});
    const QByteArray before = fileBytes(QStringLiteral("Validadas.cds"));
    // The database needs room to open: it is opened first, and the
    // preparation runs again (as after an erase) on the full disk.
    TDM dm(QByteArrayLiteral("mirtaz"));
    for (Table *t : {dm.TableDados, dm.TablePre, dm.TableSort, dm.TableVal, dm.TableRod})
        t->closeWithoutWriting();
    writeMovement(kNewFields, {});
    {
        const FileSizeLimit full(10);
        try {
            dm.DataModuleCreate();
        } catch (const AppError &) {
            // Whatever else the full disk refused is reported; the movement is not lost.
        }
        QCOMPARE(fileBytes(QStringLiteral("Validadas.cds")), before);
        QVERIFY(dm.QueryVal->active());
        QVERIFY(dm.TableVal->active());
        QCOMPARE(dm.TableVal->recordCount(), 0);
        // The refused rewrite leaves nothing to write: the movement is not
        // marked changed, and closing it on the same disk writes nothing.
        QVERIFY(!dm.TableVal->modified());
        dm.TableVal->close();
        QVERIFY(!dm.TableVal->active());
        QCOMPARE(fileBytes(QStringLiteral("Validadas.cds")), before);
    }
    QCOMPARE(QDir(folder.path()).entryList(QStringList{QStringLiteral(".*quelvo-tmp*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// An old movement that cannot be read and whose copy cannot be made (no
// room on the disk) is the only place its cards are: it stays.
void TestDataModule::damagedOldMovementWithoutCopyStays()
{
    ScratchFolder folder;
    writeMovement(kNewFields, {{10, 9, 1, 1, 0, 0}});
    // The database needs room to open: it is opened first, and the
    // preparation runs again (as after an erase) on the full disk.
    auto dm = std::make_unique<TDM>(QByteArrayLiteral("mirtaz"));
    for (Table *t : {dm->TableDados, dm->TablePre, dm->TableSort, dm->TableVal, dm->TableRod})
        t->closeWithoutWriting();
    const QByteArray damaged = "{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":[" + QByteArray(3000, ' ');
    {
        QFile f(folder.file(QStringLiteral("OldVali.cds")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(damaged), damaged.size());
    }
    {
        FileSizeLimit full(1000);
        try {
            dm->DataModuleCreate();
            QFAIL("the old movement's damage was not reported");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("OldVali.cds")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("foram mantidos como estavam")), qPrintable(e.message()));
        }
        QCOMPARE(fileBytes(QStringLiteral("OldVali.cds")), damaged);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds.danificado"))));
        QCOMPARE(numbersOf(*dm->TableVal), QList<int>{10});
    }
    dm.reset();
    QCOMPARE(fileBytes(QStringLiteral("OldVali.cds")), damaged);
    // With room again, the next start keeps the copy and sets the file aside.
    BoxAnswerer boxes;
    TDM again(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(fileBytes(QStringLiteral("OldVali.cds.danificado")), damaged);
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
    QCOMPARE(numbersOf(*again.TableVal), QList<int>{10});
}

void TestDataModule::leftoverScratchFilesAreRemovedAtStart_data()
{
    QTest::addColumn<QString>("name");     // relative to the working folder
    QTest::addColumn<QString>("beside");   // a file made beside it first (none when empty)
    QTest::addColumn<bool>("removed");
    QTest::newRow("movement") << ".Validadas.cds.quelvo-tmp-a1B2c3" << "" << true;
    QTest::newRow("winners of prize 20") << ".ganha20.cds.quelvo-tmp-Zz9Zz9" << "" << true;
    QTest::newRow("winners of prize 21") << ".ganha21.cds.quelvo-tmp-abc123" << "" << true;
    QTest::newRow("winners of prize 137, damaged copy") << ".ganha137.cds.danificado.quelvo-tmp-abc123" << "" << true;
    QTest::newRow("layout, written under the file's other letter case")
        << ".VARIANTES.CDS.quelvo-tmp-000000" << "VARIANTES.CDS" << true;
    QTest::newRow("issued cards") << ".Cartelas.cds.quelvo-tmp-Q1w2E3" << "" << true;
    QTest::newRow("card export") << ".CARTGRAF.CSV.quelvo-tmp-abcdef" << "" << true;
    QTest::newRow("report scratch") << ".TodosG.cds.quelvo-tmp-x0x0x0" << "" << true;
    QTest::newRow("damaged copy") << ".premios.cds.danificado2.quelvo-tmp-aBcDeF" << "" << true;
    QTest::newRow("notices not yet seen") << ".AvisosPendentes.json.quelvo-tmp-a1B2c3" << "" << true;
    QTest::newRow("user's file") << ".notas.txt.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("user's backup") << "Validadas.cds.tmp-backup" << "" << false;
    QTest::newRow("older scratch name") << "Validadas.cds.tmp-a1B2c3" << "" << false;
    QTest::newRow("older scratch name, other letter case") << "VALIDADAS.CDS.tmp-abc123" << "" << false;
    QTest::newRow("movement, other letter case") << ".validadas.cds.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("layout, other letter case than the file")
        << ".VARIANTES.CDS.quelvo-tmp-000000" << "Variantes.cds" << false;
    QTest::newRow("layout, other letter case, no file") << ".VARIANTES.CDS.quelvo-tmp-000000" << "" << false;
    QTest::newRow("winners, other letter case") << ".Ganha21.cds.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("winners, prize number with a leading zero") << ".ganha021.cds.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("damaged copy, other letter case") << ".premios.cds.Danificado.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("marker in other letter case") << ".dados.cds.QUELVO-TMP-abc123" << "" << false;
    QTest::newRow("not hidden") << "dados.cds.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("five characters") << ".dados.cds.quelvo-tmp-abc12" << "" << false;
    QTest::newRow("seven characters") << ".dados.cds.quelvo-tmp-abc1234" << "" << false;
    QTest::newRow("not a letter or digit") << ".dados.cds.quelvo-tmp-abc-12" << "" << false;
    QTest::newRow("something after") << ".dados.cds.quelvo-tmp-abc123.txt" << "" << false;
    QTest::newRow("in a subfolder") << "sub/.dados.cds.quelvo-tmp-abc123" << "" << false;
    QTest::newRow("the data file itself") << "Sorteio.cds" << "" << false;
}

void TestDataModule::leftoverScratchFilesAreRemovedAtStart()
{
    QFETCH(QString, name);
    QFETCH(QString, beside);
    QFETCH(bool, removed);
    ScratchFolder folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    for (const QString &file : {beside, name}) {
        if (file.isEmpty() || QFile::exists(folder.file(file)))
            continue;
        QFile f(folder.file(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("meio gravado");
    }
    const QByteArray before = fileBytes(name);
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    QCOMPARE(QFile::exists(folder.file(name)), !removed);
    if (!removed)
        QCOMPARE(fileBytes(name), before);
}

namespace {

// Runs a start of the program on the current folder (the data module, or
// every window) in a child process that ends at once, as a power cut or the
// operator switching off would end it: right after `file` was replaced or
// removed, or once a box is on screen. Returns whether it ended there.
bool startAndDie(const QString &file, bool whileBoxShown, bool allWindows)
{
    if (allWindows)
        ensureCardBankFilled();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        interpose::Scope dies({}, [&](const interpose::Event &e) {
            if (whileBoxShown || !e.ok())
                return;
            if ((e.call == interpose::Call::Rename && e.toName() == file)
                || (e.call == interpose::Call::Unlink && e.name() == file))
                ::_exit(0);
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [whileBoxShown] {
            if (QApplication::activeModalWidget())
                ::_exit(whileBoxShown ? 0 : 2);
        });
        watch.start(5);
        RecordingSoundPlayer sounds;
        setSoundPlayer(&sounds);
        try {
            if (allWindows)
                CreateShowObjects();
            else
                TDM dm(QByteArrayLiteral("mirtaz"));
        } catch (...) {
        }
        ::_exit(3);   // the start ran to its end
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void TestDataModule::damageNoticeOutlivesACrash_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("whileBoxShown");
    QTest::addColumn<QString>("whatToRedo");   // what the notice asks for
    const QList<QPair<QString, QString>> files{
        {QStringLiteral("Validadas.cds"), QStringLiteral("cartelas que estavam nele precisam ser digitadas de novo")},
        {QStringLiteral("Sorteio.cds"), QStringLiteral("pedras já sorteadas chamadas de novo")},
        {QStringLiteral("dados.cds"), QStringLiteral("informe de novo a data e as chances")},
        {QStringLiteral("premios.cds"), QStringLiteral("prêmios precisam ser cadastrados de novo")},
        {QStringLiteral("RodaSorte.cds"), QStringLiteral("giros")},
        {QStringLiteral("OldVali.cds"), QStringLiteral("as cartelas dele precisam ser digitadas de novo")},
        // The draw window's presentation file, made anew as that window is created.
        {QStringLiteral("apresenta.cds"), QStringLiteral("escolha de novo a imagem que estava nele")},
    };
    for (const auto &[file, redo] : files) {
        QTest::addRow("%s, the program ends once the file is replaced", qPrintable(file)) << file << false << redo;
        QTest::addRow("%s, the program ends while the box is on screen", qPrintable(file)) << file << true << redo;
    }
}

// A damaged file copied aside and started anew (or, for an old movement, set
// aside) at a start that ends before the operator has closed its box: the
// next start tells it, the copy and what to type again included; once a box
// holding it was closed, the start after says nothing more.
void TestDataModule::damageNoticeOutlivesACrash()
{
    QFETCH(QString, file);
    QFETCH(bool, whileBoxShown);
    QFETCH(QString, whatToRedo);
    ScratchFolder folder;
    QVERIFY(showWithDamagedFile(folder, file));
    const QByteArray damage = kDamage;
    const bool presentation = file == QLatin1String("apresenta.cds");
    QVERIFY2(startAndDie(file, whileBoxShown, presentation), "the start did not end at that moment");
    const QString copy = file + QStringLiteral(".danificado");
    QCOMPARE(fileBytes(copy), damage);

    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("O arquivo '%1' está danificado").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("'%1'").arg(copy)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("A cópia guarda tudo o que o arquivo tinha")), qPrintable(text));
        QVERIFY2(text.contains(whatToRedo), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("está danificado")), 1);
        // The start goes on with the new file, as the first one did.
        if (file == QLatin1String("OldVali.cds")) {
            QVERIFY(!QFile::exists(folder.file(file)));
            QCOMPARE(numbersOf(*dm.TableVal), (QList<int>{1, 2, 3}));
        } else if (presentation) {
            QCOMPARE(rowsOnDisk(file), QStringList{QStringLiteral("Apresenta.jpg")});
        } else {
            Table *t = tableOfFile(dm, file);
            QVERIFY(t->active());
            QCOMPARE(t->recordCount(), file == QLatin1String("dados.cds") ? 1 : 0);
        }
    }
    // The box was closed: nothing more to tell.
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(fileBytes(copy), damage);
}

// An old movement carried over whose new movement file the disk does not
// confirm: the cards are in memory and in the file, and the message says they
// were recorded but not confirmed, not that nothing was carried.
void TestDataModule::oldMovementCarriedButNotConfirmed()
{
    ScratchFolder folder;
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    writeMovement(kOldFields, {{120, 3, 2, 1}, {7, 5, 1, 2}});
    {
        // The first write of the movement creates it; the second carries the
        // old cards into it, and the folder sync after it fails.
        int renames = 0;
        bool armed = false;
        interpose::Scope pulled([&](const interpose::Event &e) {
            if (e.call == interpose::Call::Rename && e.toName() == QLatin1String("Validadas.cds") && ++renames == 2)
                armed = true;
            else if (armed && e.isFolderSync()) {
                armed = false;
                return EIO;
            }
            return 0;
        });
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(renames, 2);
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("O arquivo 'Validadas.cds' foi gravado, mas o disco não confirmou a "
                                              "gravação")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("foram registradas no movimento atual")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("mantidos como estavam")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("não pôde ser passado")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("libere espaço")), qPrintable(text));
        QCOMPARE(numbersOf(*dm.TableVal), (QList<int>{7, 120}));
        QCOMPARE(numbersOf(*openTableFile(QStringLiteral("Validadas.cds"))), (QList<int>{7, 120}));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
    }
    // The next start finds them carried: the old file goes, no card twice.
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(numbersOf(*dm.TableVal), (QList<int>{7, 120}));
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("OldVali.cds"))));
}

void TestDataModule::missingFileCreatedButNotConfirmed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("records");   // what the new file holds
    QTest::newRow("dados.cds") << QStringLiteral("dados.cds") << 1;
    for (const char *file : {"premios.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds"})
        QTest::newRow(file) << QString::fromLatin1(file) << 0;
}

// A data file missing at start is created, and the disk does not confirm
// its folder: the start says so, naming the file; the file is the table's.
void TestDataModule::missingFileCreatedButNotConfirmed()
{
    QFETCH(QString, file);
    QFETCH(int, records);
    ScratchFolder folder;
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    QVERIFY(QFile::remove(folder.file(file)));
    interpose::Scope pulled(interpose::failFolderSyncAfterRename(file));
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 1);
    const QString text = boxes.seen.constFirst().text;
    QVERIFY2(text.contains(QStringLiteral("O arquivo '%1' foi gravado, mas o disco não confirmou a gravação").arg(file)),
             qPrintable(text));
    Table *t = tableOfFile(dm, file);
    QVERIFY(t->active());
    QVERIFY(!t->holdsUnwrittenNewStart());
    QCOMPARE(openTableFile(file)->recordCount(), records);
}

// A damaged event file on a full disk, where no copy of it can be made: the
// table stays closed, and asking it for the date says why.
void TestDataModule::closedEventTableSaysWhyWhenItsDateIsAsked()
{
    ScratchFolder folder;
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    {
        QFile f(folder.file(QStringLiteral("dados.cds")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{" + QByteArray(200 * 1024, 'x'));
    }
    // Room for the database, not for the copy.
    std::optional<FileSizeLimit> full(std::in_place, 64 * 1024);
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    full.reset();
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.constFirst().text.contains(QStringLiteral("Não foi possível guardar uma cópia")),
             qPrintable(boxes.seen.constFirst().text));
    QVERIFY(!dm.TableDados->active());
    try {
        dm.TableDados->fieldByName(QStringLiteral("Data")).asDate();
        QFAIL("a closed table gave a date");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("está danificado")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("não será substituído")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("não encontrado")), qPrintable(e.message()));
    }
}

void TestDataModule::unreadableNoticesFileIsSetAsideAndToldOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("endsWhileBoxShown");   // the first start ends before its box is closed
    const QList<QPair<const char *, QByteArray>> contents{
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x01\x02lixo\xff")},
        {"cut short", QByteArray("{\"avisos\":[{\"copia\":\"premios.cds.danificado\",\"texto\":\"O arquivo")},
        {"a list", QByteArray("[1,2,3]")},
        {"no list of notices", QByteArray("{\"avisos\":\"nenhum\"}")},
    };
    for (const auto &[name, bytes] : contents) {
        QTest::addRow("%s", name) << bytes << false;
        QTest::addRow("%s, the program ends while the box is on screen", name) << bytes << true;
    }
}

// A notices file that cannot be read as one is copied aside as a damaged
// data file is, and the start says so, naming the copy; once a box holding
// that was closed, no start tells it again.
void TestDataModule::unreadableNoticesFileIsSetAsideAndToldOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, endsWhileBoxShown);
    ScratchFolder folder;
    { TDM dm(QByteArrayLiteral("mirtaz")); }
    const QString notices = QStringLiteral("AvisosPendentes.json");
    const QString copy = notices + QStringLiteral(".danificado");
    {
        QFile f(folder.file(notices));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    if (endsWhileBoxShown)
        QVERIFY2(startAndDie(notices, true, false), "the start did not end at that moment");
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QCOMPARE(text.count(QStringLiteral("O arquivo 'AvisosPendentes.json', onde o programa guarda os avisos que "
                                           "ainda não foram vistos, está vazio ou danificado")),
                 1);
        QVERIFY2(text.contains(QStringLiteral("guardada em '%1'").arg(copy)), qPrintable(text));
        QCOMPARE(fileBytes(copy), bytes);
    }
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
    QVERIFY(!QFile::exists(folder.file(notices)));
    QCOMPARE(fileBytes(copy), bytes);
    QVERIFY(!QFile::exists(folder.file(copy + QLatin1Char('2'))));
}

// An unreadable notices file whose copy cannot be made stays as it is:
// nothing is written over it, the start says why, and a damaged data file
// met meanwhile is not replaced either (its notice could not be kept). Once
// the copy can be made, it is set aside and told once.
void TestDataModule::unreadableNoticesFileWithoutCopyIsLeftAsItIs()
{
    ScratchFolder folder;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        fillShowTables(dm);
    }
    const QString notices = QStringLiteral("AvisosPendentes.json");
    const QString copy = notices + QStringLiteral(".danificado");
    const QByteArray garbage("lixo");
    const QByteArray damage = kDamage;
    QVERIFY(putBytes(folder.file(notices), garbage));
    QVERIFY(putBytes(folder.file(QStringLiteral("premios.cds")), damage));
    {
        interpose::Scope noCopy(interpose::failRenameTo(copy, ENOSPC));
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("Não foi possível guardar uma cópia do arquivo danificado '%1'")
                                   .arg(notices)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("O arquivo 'premios.cds' está danificado")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("porque antes o aviso deste dano")), qPrintable(text));
        QCOMPARE(fileBytes(notices), garbage);
        QCOMPARE(fileBytes(QStringLiteral("premios.cds")), damage);
        QVERIFY(!QFile::exists(folder.file(copy)));
    }
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("guardada em '%1'").arg(copy)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("O arquivo 'premios.cds' está danificado")), qPrintable(text));
        QCOMPARE(fileBytes(copy), garbage);
        QCOMPARE(dm.TablePre->recordCount(), 0);
    }
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
}

void TestDataModule::noticeThatCannotBeKeptIsNamed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("advice");
    QTest::newRow("premios.cds, disk full") << QStringLiteral("premios.cds") << int(ENOSPC)
                                            << QStringLiteral("libere espaço no disco");
    QTest::newRow("Validadas.cds, disk full") << QStringLiteral("Validadas.cds") << int(ENOSPC)
                                              << QStringLiteral("libere espaço no disco");
    QTest::newRow("Sorteio.cds, failing medium") << QStringLiteral("Sorteio.cds") << int(EIO)
                                                 << QStringLiteral("corrija o problema");
}

// A damaged data file whose notice cannot be written: the box says that the
// new file was not written because the notice could not be kept, and names
// the notices file for it (the data file itself was never tried); the
// damaged file stays.
void TestDataModule::noticeThatCannotBeKeptIsNamed()
{
    QFETCH(QString, file);
    QFETCH(int, error);
    QFETCH(QString, advice);
    ScratchFolder folder;
    QVERIFY(showWithDamagedFile(folder, file));
    const QByteArray damage = kDamage;
    interpose::Scope refused(interpose::failRenameTo(QStringLiteral("AvisosPendentes.json"), error));
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 1);
    const QString text = boxes.seen.constFirst().text;
    QVERIFY2(text.contains(QStringLiteral("Um arquivo novo não foi gravado no lugar dele, porque antes o aviso deste "
                                          "dano, repetido a cada abertura até ser visto, tem de ser guardado no "
                                          "arquivo de avisos 'AvisosPendentes.json', e ele não pôde ser gravado. "
                                          "Não foi possível gravar o arquivo 'AvisosPendentes.json'")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("não pôde ser gravado no lugar dele")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("nada do que for mudado em '%1' será guardado: %2").arg(file, advice)),
             qPrintable(text));
    QCOMPARE(fileBytes(file), damage);
    QVERIFY(tableOfFile(dm, file)->holdsUnwrittenNewStart());
}

void TestDataModule::noticeToldOnceAfterPowerCuts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cuts");
    for (const char *file : {"premios.cds", "Validadas.cds"}) {
        QTest::addRow("%s, cut before the new file is in place", file) << QString::fromLatin1(file) << 1;
        QTest::addRow("%s, cut again while the next start's box is shown", file) << QString::fromLatin1(file) << 2;
    }
}

// A start cut off (a power cut) once the notice of a damaged file is on the
// disk, before the new file is: the next start meets the damage again and
// tells it once, not also as an earlier run's notice. When that start is
// cut too, with its box on screen and the new file in place, the start after
// tells the notice once. Once a box holding it was closed, nothing more.
void TestDataModule::noticeToldOnceAfterPowerCuts()
{
    QFETCH(QString, file);
    QFETCH(int, cuts);
    ScratchFolder folder;
    QVERIFY(showWithDamagedFile(folder, file));
    const QByteArray damage = kDamage;
    QVERIFY2(startAndDie(pendingNoticesFileName(), false, false), "the start did not end at that moment");
    QCOMPARE(fileBytes(file), damage);
    if (cuts == 2) {
        QVERIFY2(startAndDie(file, true, false), "the start did not end at that moment");
        QVERIFY(fileBytes(file) != damage);
    }
    const QString damaged = QStringLiteral("O arquivo '%1' está danificado").arg(file);
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QCOMPARE(text.count(damaged), 1);
        QVERIFY2(text.contains(QStringLiteral("'%1.danificado'").arg(file)), qPrintable(text));
    }
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
}

void TestDataModule::presentationNoticeToldOnce_data()
{
    QTest::addColumn<bool>("whileRunning");   // damaged while the program runs, met as the draw window opens
    QTest::newRow("damaged before the start") << false;
    QTest::newRow("damaged while the program runs") << true;
}

// The draw window's presentation file found damaged and made anew: told in a
// box once; the next start (the draw window opened too) says nothing.
void TestDataModule::presentationNoticeToldOnce()
{
    QFETCH(bool, whileRunning);
    ScratchFolder folder;
    ensureCardBankFilled();
    auto damage = [&folder] {
        QFile f(folder.file(QStringLiteral("apresenta.cds")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"format\":\"quelvoshow-dataset\",\"fields\":[");
    };
    if (!whileRunning)
        damage();
    // The first run in a process of its own, as a later start knows nothing
    // of what an earlier run kept: it tells the damage in one box, which is
    // closed, and ends.
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        RecordingSoundPlayer sounds;
        setSoundPlayer(&sounds);
        BoxAnswerer boxes;
        bool ok = CreateShowObjects();
        if (ok && whileRunning) {
            ok = boxes.seen.isEmpty();
            damage();
            FormSorteio->show();
            ok = QTest::qWaitFor([&boxes] { return !boxes.seen.isEmpty(); }, 5000) && ok;
            FormSorteio->hide();
        }
        ok = ok && boxes.seen.size() == 1
             && boxes.seen.constFirst().text.contains(QStringLiteral("'apresenta.cds.danificado'"));
        DestroyShowObjects();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the first run did not tell the damage in one box");
    QVERIFY(QFile::exists(folder.file(QStringLiteral("apresenta.cds.danificado"))));
    BoxAnswerer boxes;
    QVERIFY(CreateShowObjects());
    FormSorteio->show();
    QTest::qWait(100);
    FormSorteio->hide();
    DestroyShowObjects();
    QCOMPARE(boxes.seen.size(), 0);
}

void TestDataModule::missingDatabaseIsTold_data()
{
    // What the folder holds when the start finds no database.
    QTest::addColumn<QString>("holds");
    QTest::addColumn<bool>("told");
    QTest::newRow("first start, empty folder") << QString() << false;
    QTest::newRow("the fresh files of a first start") << QStringLiteral("fresh") << false;
    QTest::newRow("prizes") << QStringLiteral("premios.cds") << true;
    QTest::newRow("a drawn prize") << QStringLiteral("Sorteio.cds") << true;
    QTest::newRow("lucky spins") << QStringLiteral("RodaSorte.cds") << true;
    QTest::newRow("a winners file") << QStringLiteral("ganha2.cds") << true;
    QTest::newRow("cards in the movement") << QStringLiteral("Validadas.cds") << true;
}

// A start that finds no database makes a new, empty one; when the folder
// holds a show, it says that its sold cards and regionals are not there,
// and the next start (the new database in place) has nothing to say.
void TestDataModule::missingDatabaseIsTold()
{
    QFETCH(QString, holds);
    QFETCH(bool, told);
    ScratchFolder folder;
    if (!holds.isEmpty()) {
        {
            TDM dm(QByteArrayLiteral("mirtaz"));
            bool filled = false;
            for (Table *t : {dm.TablePre, dm.TableSort, dm.TableRod, dm.TableVal}) {
                if (t->fileName() == holds) {
                    t->append();
                    t->fields(0).setValue(1);
                    t->post();
                    filled = true;
                }
            }
            if (!filled && holds != QLatin1String("fresh"))
                QVERIFY(QFile(folder.file(holds)).open(QIODevice::WriteOnly));
        }
        for (const QString &name : QDir(folder.path()).entryList({QStringLiteral("RegShow.db*")}, QDir::Files))
            QVERIFY(QFile::remove(folder.file(name)));
    }
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("RegShow.db"))));
        QCOMPARE(boxes.seen.size(), told ? 1 : 0);
        if (told) {
            const QString text = boxes.seen.constFirst().text;
            QVERIFY2(text.contains(QStringLiteral("O banco de dados RegShow.db não estava na pasta de trabalho")),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("as cartelas validadas e as regionais desta extração não estão nele")),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("coloque-o de volta na pasta de trabalho")), qPrintable(text));
        }
    }
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
}

// An erase cut short, and the start finds no database: its sold cards are
// in the file that is missing. The erase waits, its mark kept; once the
// file is back, the next start finishes it there.
void TestDataModule::interruptedEraseWaitsForItsDatabase()
{
    ScratchFolder folder;
    {
        TDM dm(QByteArrayLiteral("mirtaz"));
        fillShowTables(dm);
        for (int n : {10, 11})
            dm.execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,1,1,?,'',0)"),
                       {n, n});
    }
    QVERIFY(QFile(folder.file(QStringLiteral("ZeraTudo.em-andamento"))).open(QIODevice::WriteOnly));
    const QString aside = folder.path() + QStringLiteral("-RegShow.db");
    QFile::remove(aside);
    QVERIFY(QFile::rename(folder.file(QStringLiteral("RegShow.db")), aside));
    {
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("O Zera tudo não foi concluído no banco de dados novo")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("O banco de dados RegShow.db não estava na pasta de trabalho")),
                 qPrintable(text));
        QCOMPARE(dm.TablePre->recordCount(), 3);
        QVERIFY(QFile::exists(folder.file(QStringLiteral("ZeraTudo.em-andamento"))));
    }
    // The real file put back.
    for (const QString &name : QDir(folder.path()).entryList({QStringLiteral("RegShow.db*")}, QDir::Files))
        QVERIFY(QFile::remove(folder.file(name)));
    QVERIFY(QFile::rename(aside, folder.file(QStringLiteral("RegShow.db"))));
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.constFirst().title, QStringLiteral("Zera tudo concluído"));
    QCOMPARE(dm.DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows.at(0).at(0).toInt(), 0);
    QCOMPARE(dm.TablePre->recordCount(), 0);
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("ZeraTudo.em-andamento"))));
}

// A damaged old movement goes only once the word of it is on the disk: when
// the notice cannot be written, the file stays (and the start says why).
void TestDataModule::damagedOldMovementStaysWhenItsNoticeIsNotKept()
{
    ScratchFolder folder;
    writeMovement(kNewFields, {{10, 9, 1, 1, 0, 0}});
    const QByteArray damaged("{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":[");
    QVERIFY(putBytes(folder.file(QStringLiteral("OldVali.cds")), damaged));
    {
        interpose::Scope full(interpose::failRenameTo(pendingNoticesFileName(), ENOSPC));
        BoxAnswerer boxes;
        TDM dm(QByteArrayLiteral("mirtaz"));
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.constFirst().text.contains(QStringLiteral("OldVali.cds")),
                 qPrintable(boxes.seen.constFirst().text));
    }
    QCOMPARE(fileBytes(QStringLiteral("OldVali.cds")), damaged);
}

QTEST_MAIN(TestDataModule)
#include "test_datamodule.moc"
