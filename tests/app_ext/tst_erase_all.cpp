// Erase-all on the data module alone: what goes, what stays, in what order,
// and a database that refuses the delete.
#include "data/EraseAll.h"
#include "exthelpers.h"
#include "platform/files.h"
#include "support/fixture.h"

#include <QtTest>

class TestEraseAll : public QObject {
    Q_OBJECT
private slots:
    void fileListInOrder();
    void erasesShowDataAndKeepsTheRest();
    void unsavedChangesDoNotSurvive();
    void missingFilesArePassedOver();
    void databaseFailureIsReportedAndFilesArePrepared();
};

void TestEraseAll::fileListInOrder()
{
    QStringList expected{"Validadas.cds", "Sorteio.cds", "premios.cds", "RodaSorte.cds", "dados.cds"};
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("ganha%1.cds").arg(i);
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
    QVERIFY(out.databaseCleared());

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
    QVERIFY(out.databaseCleared());
    QVERIFY(DM->TableVal->active());
    QVERIFY(QFile::exists(fx.folder.file("Validadas.cds")));
}

void TestEraseAll::databaseFailureIsReportedAndFilesArePrepared()
{
    ShowFixture fx(ShowFixture::DataModuleOnly);
    QVERIFY(fx.ok);
    fillShowData();
    DM->execSQL("CREATE TRIGGER keep_cards BEFORE DELETE ON VALIDADAS BEGIN SELECT RAISE(ABORT, 'cartelas presas'); END;");

    const EraseAllOutcome out = EraseAllShowData(*DM);

    QVERIFY(!out.databaseCleared());
    QVERIFY2(out.databaseError.contains("cartelas presas"), qPrintable(out.databaseError));
    const QString text = eraseAllDatabaseFailureText(out.databaseError);
    QVERIFY(text.contains(out.databaseError));
    QVERIFY(text.contains("cartelas validadas"));
    // The cards are still there; the files were erased and prepared anyway.
    QCOMPARE(countRows("VALIDADAS"), 2);
    QVERIFY(DM->QueryVal->active());
    QCOMPARE(DM->QueryVal->recordCount(), 2);
    QVERIFY(DM->TablePre->active());
    QVERIFY(DM->TablePre->isEmpty());
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Única"));
}

QTEST_MAIN(TestEraseAll)
#include "tst_erase_all.moc"
