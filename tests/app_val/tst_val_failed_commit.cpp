// The validation window after a save whose database commit cannot be
// synced (the sync of RegShow.db-wal fails: the first time only, or every
// time): the box it shows, the saved count and the cards it leaves in the
// movement or the import file are what a start after a crash right then
// shows (the folder as it stands, the database's shared index aside, started
// afresh in a folder of its own).
#include "app/UnitMenu.h"
#include "app/UnitVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/validation.h"
#include "support/cards.h"
#include "support/controls.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "support/interpose.h"
#include "UnitCart.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kImport = QStringLiteral("externo.cds");

// A start after a crash now (startAfterACrash), with this suite's import file.
CardsView restartView(const QString &folder)
{
    return startAfterACrash(folder, kImport);
}

} // namespace

class TestValFailedCommit : public QObject {
    Q_OBJECT

private slots:
    void windowTellsWhatARestartShows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("everySync");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("saved");
        for (const char *command : {"movement", "range", "import"}) {
            QTest::addRow("%s, first sync fails", command)
                << QString::fromLatin1(command) << false << QStringLiteral("Nenhuma cartela") << 1;
            QTest::addRow("%s, every sync fails", command)
                << QString::fromLatin1(command) << true
                << QStringLiteral("foram salvas no banco de dados, mas o disco não confirmou a gravação") << 4;
        }
    }

    void windowTellsWhatARestartShows()
    {
        QFETCH(QString, command);
        QFETCH(bool, everySync);
        QFETCH(QString, told);
        QFETCH(int, saved);

        ShowFixture fx;
        QVERIFY(fx.ok);
        wsenhacart.clear();
        Copia = 1;
        for (int n : {5, 10, 11, 12})
            needCard(n);
        DM->DBRegLoc.exec(validation::insertRowSQL(), {5, dg11(QStringLiteral("5")).toInt(), 0, 0, 0, QString()});
        DM->QueryVal->close();
        DM->QueryVal->open();
        QVERIFY(showActive(FormVal));
        auto *counter = control<QLabel>(FormVal, "PanelCV");
        QVERIFY(counter->text().endsWith(QStringLiteral(": 1")));

        const QString importPath = fx.folder.file(kImport);
        if (command == QLatin1String("movement")) {
            for (int n : {10, 11, 12})
                appendCardRow(*DM->TableVal, n, 1, n);
            DM->TableVal->saveToFile();
        } else if (command == QLatin1String("range")) {
            control<QAbstractButton>(FormVal, "BottonVF")->click();
            control<QLineEdit>(FormVal, "EditRG")->setText(QStringLiteral("0"));
            control<QLineEdit>(FormVal, "EditCI")->setText(QStringLiteral("10"));
            control<QLineEdit>(FormVal, "EditCF")->setText(QStringLiteral("12"));
        } else {
            control<QAbstractButton>(FormVal, "ButtonImp")->click();
            writeImportFile(importPath, {10, 11, 12});
            QCOMPARE(validation::openImportFile(*DM->TableImp, importPath), 3);
        }

        QList<SeenBox> said;
        CardsView shown;
        CardsView restart;
        {
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), !everySync));
            BoxAnswerer boxes;
            if (command == QLatin1String("movement")) {
                control<QAbstractButton>(FormVal, "ButtonSalva")->click();
            } else if (command == QLatin1String("range")) {
                control<QAbstractButton>(FormVal, "ButtonFaixaConfirma")->click();
            } else {
                QWidget *panel = control<QWidget>(FormVal, "PanelImportar");
                QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
            }
            said = boxes.seen;
            shown.saved = counter->text().section(QLatin1Char(' '), -1).toInt();
            shown.movement = numbersOf(*DM->TableVal);
            shown.imported = numbersOf(*DM->TableImp);
            restart = restartView(fx.folder.path());   // killed now, the disk still failing
        }
        const QString where = QStringLiteral("shown: %1\nrestart: %2").arg(shown.describe(), restart.describe());
        QVERIFY2(shown == restart, qPrintable(where));
        QCOMPARE(restart.saved, saved);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].text.contains(told), qPrintable(said[0].text));
        FormVal->hide();
    }
};

QTEST_MAIN(TestValFailedCommit)
#include "tst_val_failed_commit.moc"
