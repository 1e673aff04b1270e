// Erase-all on the data module alone: what goes, what stays, in what order,
// and a database that refuses the delete.
#include "data/EraseAll.h"
#include "exthelpers.h"
#include "platform/files.h"
#include "support/diskfull.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "support/interpose.h"

#include <QtTest>

class TestEraseAll : public QObject {
    Q_OBJECT
private slots:
    void fileListInOrder();
    void erasesShowDataAndKeepsTheRest();
    void unsavedChangesDoNotSurvive();
    void missingFilesArePassedOver();
    void databaseFailureErasesNothing();
    void unwritableMarkErasesNothing();
    void interruptedEraseNeverLooksFinished_data();
    void interruptedEraseNeverLooksFinished();
    void newFileNotWrittenIsToldAsErased_data();
    void newFileNotWrittenIsToldAsErased();
    void fileNotDeletedStopsTheErase_data();
    void fileNotDeletedStopsTheErase();
    void lostDatabaseAsksForARestart_data();
    void lostDatabaseAsksForARestart();
};

void TestEraseAll::fileListInOrder()
{
    // The event file goes last: while it is there, the erase is visibly unfinished.
    QStringList expected{"Validadas.cds", "Sorteio.cds", "RodaSorte.cds"};
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("ganha%1.cds").arg(i);
    expected << "premios.cds" << "dados.cds";
    QCOMPARE(eraseAllFileNames(), expected);
}

void TestEraseAll::erasesShowDataAndKeepsTheRest()
{
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillShowData();
    // Close the tables once so the files hold the data, then reopen them.
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort, DM->TableVal, DM->TableRod}) {
        t->close();
        t->open();
    }
    const QByteArray kept = "not ours";
    for (const char *name : {"Variantes.cds", "apresenta.cds", "ganha21.cds", "Cartelas.cds", "TodosG.cds",
                             "CARTGRAF.CSV", "ordem.cds"})
        writeBytes(fx.folder.file(QString::fromLatin1(name)), kept);
    writeBytes(fx.folder.file("ganha1.cds"), "x");
    writeBytes(fx.folder.file("Ganha7.CDS"), "x");    // names match without regard to case
    writeBytes(fx.folder.file("ganha20.cds"), "x");
    QCOMPARE(countRows("VALIDADAS"), 2);

    const EraseAllOutcome out = EraseAllShowData(*DM);
    QVERIFY(out.notice.isEmpty());

    // Removed.
    for (const char *name : {"ganha1.cds", "Ganha7.CDS", "ganha20.cds"})
        QVERIFY2(!QFile::exists(fx.folder.file(QString::fromLatin1(name))), name);
    QCOMPARE(countRows("VALIDADAS"), 0);
    // Kept, byte for byte.
    for (const char *name : {"Variantes.cds", "apresenta.cds", "ganha21.cds", "Cartelas.cds", "TodosG.cds",
                             "CARTGRAF.CSV", "ordem.cds"}) {
        QFile f(fx.folder.file(QString::fromLatin1(name)));
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        QCOMPARE(f.readAll(), kept);
    }
    QCOMPARE(countRows("REGIONAIS"), 1);

    // Prepared again, as at a first start.
    QVERIFY(DM->TableDados->active());
    QCOMPARE(DM->TableDados->recordCount(), 1);
    QCOMPARE(DM->TableDados->fieldByName("Data").asDate(), QDate::currentDate());
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Única"));
    for (Table *t : {DM->TablePre, DM->TableSort, DM->TableVal, DM->TableRod}) {
        QVERIFY2(t->active(), qPrintable(t->objectName()));
        QVERIFY2(t->isEmpty(), qPrintable(t->objectName()));
    }
    QCOMPARE(DM->TableSort->fieldCount(), 156);
    QCOMPARE(DM->TableVal->fieldCount(), 6);
    QVERIFY(!DM->TableGanha->active());
    QVERIFY(DM->QueryVal->active());
    QCOMPARE(DM->QueryVal->recordCount(), 0);
    QVERIFY(DM->QueryReg->active());
    for (const char *name : {"dados.cds", "premios.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds"})
        QVERIFY2(QFile::exists(fx.folder.file(QString::fromLatin1(name))), name);

    // The fresh files are what the next start reads.
    DM->TableDados->close();
    DM->TableDados->open();
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Única"));
}

void TestEraseAll::unsavedChangesDoNotSurvive()
{
    // Records only in memory (and a winners table open on a prize's file) are erased too.
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillShowData();
    DM->TableGanha->setFileName("ganha3.cds");
    DM->TableGanha->clearFieldDefs();
    DM->TableGanha->addFieldDef("Numero", FieldType::Integer);
    DM->TableGanha->createDataSet();

    EraseAllShowData(*DM);

    QVERIFY(!QFile::exists(fx.folder.file("ganha3.cds")));
    QVERIFY(!DM->TableGanha->active());
    QVERIFY(DM->TablePre->isEmpty());
    QVERIFY(DM->TableVal->isEmpty());
    QVERIFY(DM->TableRod->isEmpty());
    QVERIFY(DM->TableSort->isEmpty());
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Única"));
}

void TestEraseAll::missingFilesArePassedOver()
{
    // No winners file at all, and the movement table already closed with its file gone.
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    DM->TableVal->close();
    QVERIFY(deleteFile("Validadas.cds"));

    const EraseAllOutcome out = EraseAllShowData(*DM);
    QVERIFY(out.notice.isEmpty());
    QVERIFY(DM->TableVal->active());
    QVERIFY(QFile::exists(fx.folder.file("Validadas.cds")));
}

void TestEraseAll::databaseFailureErasesNothing()
{
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillAndSaveShowData();
    writeBytes(fx.folder.file("ganha1.cds"), "x");
    DM->execSQL("CREATE TRIGGER keep_cards BEFORE DELETE ON VALIDADAS BEGIN SELECT RAISE(ABORT, 'cartelas presas'); END;");

    try {
        EraseAllShowData(*DM);
        QFAIL("the refused delete was not reported");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains("cartelas presas"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("cartelas validadas não puderam ser apagadas"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("Nada foi apagado"), qPrintable(e.message()));
    }
    // The show is whole: cards, files and open tables.
    QCOMPARE(countRows("VALIDADAS"), 2);
    QVERIFY(QFile::exists(fx.folder.file("ganha1.cds")));
    QCOMPARE(DM->TablePre->recordCount(), 3);
    QCOMPARE(DM->TableVal->recordCount(), 1);
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Tripla chance"));
    DM->TablePre->close();
    DM->TablePre->open();
    QCOMPARE(DM->TablePre->recordCount(), 3);
    // No mark is left for the next start to act on.
    QVERIFY(!eraseAllInterrupted());
}

// Without its mark on the disk the erase is not safe to begin.
void TestEraseAll::unwritableMarkErasesNothing()
{
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillAndSaveShowData();
    try {
        FileSizeLimit full(8);
        EraseAllShowData(*DM);
        QFAIL("the erase began without its mark");
    } catch (const EFileError &e) {
        QVERIFY2(e.message().contains(eraseAllMarkName()), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Nada foi apagado")), qPrintable(e.message()));
    }
    QCOMPARE(countRows("VALIDADAS"), 2);
    QCOMPARE(DM->TablePre->recordCount(), 3);
    QVERIFY(!eraseAllInterrupted());
    BoxAnswerer boxes;
    delete DM;
    DM = new TDM(QByteArrayLiteral("mirtaz"));
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(DM->TablePre->recordCount(), 3);
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Tripla chance"));
}

namespace {
struct Interrupted {};

// What a later start finds in the folder.
struct Found {
    int soldCards = 0;
    QString chances;
    int prizes = 0;
    int movement = 0;
};

Found restartAndLook(QList<SeenBox> *boxesSeen = nullptr)
{
    delete DM;
    DM = nullptr;
    {
        BoxAnswerer boxes;
        DM = new TDM(QByteArrayLiteral("mirtaz"));
        if (boxesSeen)
            *boxesSeen = boxes.seen;
    }
    Found f;
    f.soldCards = countRows("VALIDADAS");
    f.chances = DM->TableDados->fieldByName("Chances").asString();
    f.prizes = DM->TablePre->recordCount();
    f.movement = DM->TableVal->recordCount();
    return f;
}

// The message of an erase whose new `file` the disk refuses; empty when the
// erase raised nothing.
QString eraseWithFileRefused(const QString &file)
{
    interpose::Scope full(interpose::failRenameTo(file, ENOSPC));
    try {
        EraseAllShowData(*DM);
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}
} // namespace

void TestEraseAll::interruptedEraseNeverLooksFinished_data()
{
    // The erase stops (a crash, a power cut) right after each of its steps.
    QTest::addColumn<QString>("stopAfter");
    QTest::newRow("sold cards") << QStringLiteral("VALIDADAS");
    for (const QString &f : eraseAllFileNames())
        QTest::newRow(qPrintable(f)) << f;
}

void TestEraseAll::interruptedEraseNeverLooksFinished()
{
    QFETCH(QString, stopAfter);
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillAndSaveShowData();

    try {
        EraseAllShowData(*DM, [&](const QString &done) {
            if (done == stopAfter)
                throw Interrupted{};
        });
        QFAIL("the erase was not interrupted");
    } catch (const Interrupted &) {
    }
    // Nothing more reaches the disk after the interruption.
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort, DM->TableVal, DM->TableRod, DM->TableGanha})
        t->closeWithoutWriting();

    // The next start finishes the erase, and says so.
    QList<SeenBox> boxes;
    const Found f = restartAndLook(&boxes);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(QStringLiteral("Zera tudo foi interrompido")), qPrintable(boxes[0].text));
    QVERIFY2(boxes[0].text.contains(QStringLiteral("concluído agora")), qPrintable(boxes[0].text));
    QCOMPARE(f.soldCards, 0);
    QCOMPARE(f.chances, QStringLiteral("Única"));
    QCOMPARE(f.prizes, 0);
    QCOMPARE(f.movement, 0);
    QCOMPARE(DM->TableSort->recordCount(), 0);
    QCOMPARE(DM->TableRod->recordCount(), 0);
    QCOMPARE(countRows("REGIONAIS"), 1);
    QVERIFY(!QFile::exists(fx.folder.file(eraseAllMarkName())));

    // And the one after has nothing to say.
    const Found after = restartAndLook(&boxes);
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(after.chances, QStringLiteral("Única"));
    QCOMPARE(after.prizes, 0);
}

void TestEraseAll::newFileNotWrittenIsToldAsErased_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existed");
    for (const char *file : {"premios.cds", "dados.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds"})
        QTest::newRow(file) << QString::fromLatin1(file) << true;
    for (const char *file : {"Sorteio.cds", "RodaSorte.cds"})
        QTest::addRow("%s, never there", file) << QString::fromLatin1(file) << false;
}

// The erase deleted the file; the new, empty one cannot be written in its
// place (a full disk): the message says the file was erased, with what it
// held, not that it was never there; and of a file that was never there,
// that it was missing, not that the erase took it.
void TestEraseAll::newFileNotWrittenIsToldAsErased()
{
    QFETCH(QString, file);
    QFETCH(bool, existed);
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillAndSaveShowData();
    if (!existed) {
        for (Table *t : {DM->TableSort, DM->TableRod})
            if (t->fileName() == file)
                t->closeWithoutWriting();
        QVERIFY(deleteFile(file));
        const QString message = eraseWithFileRefused(file);
        QVERIFY(!message.isEmpty());
        QVERIFY2(!message.contains(QStringLiteral("foi apagado pelo Zera tudo")), qPrintable(message));
        QVERIFY2(message.contains(missingFileNotCreatedSentence(file)), qPrintable(message));
        return;
    }
    QVERIFY(QFile::exists(fx.folder.file(file)));
    const QString message = eraseWithFileRefused(file);
    QVERIFY(!message.isEmpty());
    QVERIFY2(!message.contains(QStringLiteral("não existia")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("O arquivo '%1' foi apagado pelo Zera tudo, com tudo o que tinha").arg(file)),
             qPrintable(message));
    QVERIFY(!QFile::exists(fx.folder.file(file)));
    QCOMPARE(countRows("VALIDADAS"), 0);
    QVERIFY(!eraseAllInterrupted());
}

void TestEraseAll::fileNotDeletedStopsTheErase_data()
{
    QTest::addColumn<QString>("file");
    for (const char *file : {"Sorteio.cds", "ganha2.cds", "premios.cds", "dados.cds"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

// A show file that is there and cannot be deleted (another user's file in
// a sticky folder, an immutable file, a failing medium): the erase stops,
// names it and why, and keeps its mark; the next start finishes the erase.
void TestEraseAll::fileNotDeletedStopsTheErase()
{
    QFETCH(QString, file);
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillAndSaveShowData();
    writeBytes(fx.folder.file(QStringLiteral("ganha2.cds")), "ganhadores");
    const auto stuck = [file](const interpose::Event &e) {
        return e.call == interpose::Call::Unlink && e.name() == file ? EPERM : 0;
    };
    {
        interpose::Scope kept(stuck);
        try {
            EraseAllShowData(*DM);
            QFAIL("the file not deleted was not told");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("não pôde apagar o arquivo '%1': sem permissão").arg(file)),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("feche o programa, corrija o problema e abra-o de novo")),
                     qPrintable(e.message()));
        }
    }
    QVERIFY(QFile::exists(fx.folder.file(file)));
    QVERIFY(eraseAllInterrupted());
    QCOMPARE(countRows("VALIDADAS"), 0);

    QList<SeenBox> boxes;
    const Found f = restartAndLook(&boxes);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Zera tudo concluído"));
    QVERIFY(!QFile::exists(fx.folder.file(QStringLiteral("ganha2.cds"))));
    QCOMPARE(f.prizes, 0);
    QCOMPARE(f.chances, QStringLiteral("Única"));
    QCOMPARE(DM->TableSort->recordCount(), 0);
    QVERIFY(!eraseAllInterrupted());
}

void TestEraseAll::lostDatabaseAsksForARestart_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("a statement") << QStringLiteral("statement");
    QTest::newRow("a select") << QStringLiteral("select");
    QTest::newRow("a query") << QStringLiteral("query");
    QTest::newRow("the preparation") << QStringLiteral("preparation");
}

// The erase's commit failed and the database could not be opened again
// ("Não se sabe se ..."): every later step that needs it says that the
// program must be closed and opened again.
void TestEraseAll::lostDatabaseAsksForARestart()
{
    QFETCH(QString, step);
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillAndSaveShowData();
    const DatabaseAside aside(fx.folder.path(), true);
    {
        interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), true), aside.observer);
        try {
            EraseAllShowData(*DM);
            QFAIL("the unknown outcome was not told");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Não se sabe se")), qPrintable(e.message()));
        }
    }
    QVERIFY(aside.putBack());
    QString message;
    try {
        if (step == QLatin1String("statement"))
            addRegional(8, QStringLiteral("Norte"));
        else if (step == QLatin1String("select"))
            countRows("REGIONAIS");
        else if (step == QLatin1String("query"))
            DM->QueryReg->close(), DM->QueryReg->open();
        else
            DM->DataModuleCreate();
        QFAIL("the step ran without its database");
    } catch (const AppError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("Feche o programa, corrija o problema e abra-o de novo")),
             qPrintable(message));
}

QTEST_MAIN(TestEraseAll)
#include "tst_erase_all.moc"
