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

// The import file's name serves two purposes: it sets the file's place in the fixture folder, and
// it is passed to startAfterACrash, so the restart reads the same import file the window used.
const QString kImport = QStringLiteral("externo.cds");

// A start after a crash now (startAfterACrash), with this suite's import file.
CardsView restartView(const QString &folder)
{
    return startAfterACrash(folder, kImport);
}

// The saved cards a start after a crash now shows (as startAfterACrash).
QList<int> savedAfterACrash(const QString &folder)
{
    // The restart's copy lives in its own scratch folder, which is removed when this function
    // returns, after the saved numbers have been read out.
    ScratchFolder restart;
    copyAsACrashLeavesIt(folder, restart);
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    QList<int> out;
    // The numbers come back sorted by NUMERO. That lets them be compared with plain QList equality
    // against the window's list and against fixed lists such as {5, 10}.
    for (const auto &row : dm.DBRegLoc.select(QStringLiteral("SELECT NUMERO FROM VALIDADAS ORDER BY NUMERO")).rows)
        out << row.at(0).toInt();
    return out;
}

} // namespace

class TestValFailedCommit : public QObject {
    Q_OBJECT

private slots:
    // The data crosses three commands with two faults, giving six rows. With only the first sync
    // failing, no card is saved: the restart shows just card 5, so the count is 1. With every sync
    // failing, cards 10, 11 and 12 join card 5, so the count is 4.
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

        // Each row builds its own fixture, with cards 5, 10, 11 and 12 made available. Only card 5
        // is saved beforehand, so the counter starts at 1.
        ShowFixture fx;
        QVERIFY(fx.ok);
        wsenhacart.clear();
        Copia = 1;
        for (int n : {5, 10, 11, 12})
            needCard(n);
        // Card 5 is written straight into the database with its dg11 check digit. Its other three
        // number fields are 0 and its last field is empty.
        DM->DBRegLoc.exec(validation::insertRowSQL(), {5, dg11(QStringLiteral("5")).toInt(), 0, 0, 0, QString()});
        // The query is closed and reopened so that it reads the row inserted behind its back.
        // Without this the counter would not end in ": 1".
        DM->QueryVal->close();
        DM->QueryVal->open();
        QVERIFY(showActive(FormVal));
        auto *counter = control<QLabel>(FormVal, "PanelCV");
        QVERIFY(counter->text().endsWith(QStringLiteral(": 1")));

        const QString importPath = fx.folder.file(kImport);
        // For movement, cards 10 to 12 are appended to the table and the table is written to its
        // file, so the file on disk holds the same rows the window shows.
        if (command == QLatin1String("movement")) {
            for (int n : {10, 11, 12})
                appendCardRow(*DM->TableVal, n, 1, n);
            DM->TableVal->saveToFile();
        } else if (command == QLatin1String("range")) {
            control<QAbstractButton>(FormVal, "BottonVF")->click();
            // The range fields are filled to cover cards 10 through 12, using 0 for EditRG.
            control<QLineEdit>(FormVal, "EditRG")->setText(QStringLiteral("0"));
            control<QLineEdit>(FormVal, "EditCI")->setText(QStringLiteral("10"));
            control<QLineEdit>(FormVal, "EditCF")->setText(QStringLiteral("12"));
        } else {
            control<QAbstractButton>(FormVal, "ButtonImp")->click();
            // The import file is written before it is opened. All three of its cards must load.
            writeImportFile(importPath, {10, 11, 12});
            QCOMPARE(validation::openImportFile(*DM->TableImp, importPath), 3);
        }

        QList<SeenBox> said;
        CardsView shown;
        CardsView restart;
        {
            // The sync fault lasts only inside these braces. The restart view is also taken inside
            // them, so the crash copy is made while the disk is still failing.
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), !everySync));
            BoxAnswerer boxes;
            if (command == QLatin1String("movement")) {
                control<QAbstractButton>(FormVal, "ButtonSalva")->click();
            } else if (command == QLatin1String("range")) {
                control<QAbstractButton>(FormVal, "ButtonFaixaConfirma")->click();
            } else {
                QWidget *panel = control<QWidget>(FormVal, "PanelImportar");
                // The import is started by a left click at the centre of its panel.
                QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
            }
            said = boxes.seen;
            // The count is read from the counter's last space-separated word. For example, a
            // caption ending in ": 4" gives 4.
            shown.saved = counter->text().section(QLatin1Char(' '), -1).toInt();
            shown.movement = numbersOf(*DM->TableVal);
            shown.imported = numbersOf(*DM->TableImp);
            restart = restartView(fx.folder.path());   // killed now, the disk still failing
        }
        const QString where = QStringLiteral("shown: %1\nrestart: %2").arg(shown.describe(), restart.describe());
        // This is the main check. The saved count, the movement rows and the imported rows shown
        // must each equal what a restart shows.
        QVERIFY2(shown == restart, qPrintable(where));
        QCOMPARE(restart.saved, saved);
        // Exactly one box must appear, and its text must contain the phrase that row expects.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].text.contains(told), qPrintable(said[0].text));
        FormVal->hide();
    }

    // "Retirar cartela" whose commit the disk does not confirm: the box, the
    // saved list and its count are what a start after a crash shows. When
    // the database cannot be opened again, nothing is claimed and the list
    // stays as it was.
    void removalTellsWhatARestartShows_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        // If this list is empty, the check at the end accepts either restart outcome.
        QTest::addColumn<QList<int>>("saved");   // what a restart shows (empty: either)
        QTest::newRow("first sync fails") << QStringLiteral("first")
                                          << QStringLiteral("A cartela 10-%1 não foi retirada das cartelas salvas")
                                          << QList<int>{5, 10};
        QTest::newRow("every sync fails")
            << QStringLiteral("every")
            << QStringLiteral("A cartela 10-%1 foi retirada das cartelas salvas, mas o disco não confirmou a gravação")
            << QList<int>{5};
        // Only this row sets aside the database's shared index. The restart is then allowed to
        // show the card either removed or kept.
        QTest::newRow("database not reopened") << QStringLiteral("not reopened")
                                               << QStringLiteral("Não se sabe se a cartela 10-%1 foi retirada")
                                               << QList<int>{};
    }

    void removalTellsWhatARestartShows()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QFETCH(QList<int>, saved);
        // The check digit of card 10 is filled into the expected phrase, so the box must name the
        // card as "10-" followed by that digit.
        told = told.arg(dg11(QStringLiteral("10")));

        ShowFixture fx;
        QVERIFY(fx.ok);
        wsenhacart.clear();
        Copia = 1;
        for (int n : {5, 10})
            needCard(n);
        for (int n : {5, 10})
            DM->DBRegLoc.exec(validation::insertRowSQL(), {n, dg11(QString::number(n)).toInt(), 0, 0, 0, QString()});
        DM->QueryVal->close();
        DM->QueryVal->open();
        QVERIFY(showActive(FormVal));
        auto *counter = control<QLabel>(FormVal, "PanelCV");
        // The counter is set from the query's record count, 2 here. That way the count compared
        // after removal starts in step with the list.
        counter->setText(validation::savedCountCaption(DM->QueryVal->recordCount()));
        // The query is positioned on card 10, so "Retirar cartela" removes that card and not card
        // 5.
        QVERIFY(validation::findSavedCard(*DM->QueryVal, QStringLiteral("10")));
        control<QAbstractButton>(FormVal, "ButtonRem")->click();
        auto *word = control<QLineEdit>(FormVal, "EditDelVal");
        QVERIFY(word->isVisible());
        // Typing "exclui" into the revealed field arms the removal. The Return key pressed inside
        // the fault scope confirms it.
        QTest::keyClicks(word, QStringLiteral("exclui"));

        // The second argument is true only for the "not reopened" row. The observer of `gone` is
        // handed to the fault scope.
        const DatabaseAside gone(fx.folder.path(), fault == QLatin1String("not reopened"));

        QList<SeenBox> said;
        QList<int> shown;
        int shownCount = -1;
        QList<int> restart;
        {
            // This argument is true for "first" and for "not reopened". In both cases only the
            // first sync fails; the "every" row makes each sync fail.
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), fault != QLatin1String("every")),
                                  gone.observer);
            BoxAnswerer boxes;
            QTest::keyClick(word, Qt::Key_Return);
            said = boxes.seen;
            shown = numbersOf(*DM->QueryVal);
            shownCount = counter->text().section(QLatin1Char(' '), -1).toInt();
            // The database must be back in the folder before savedAfterACrash copies it. Otherwise
            // the restart would read a folder without it.
            QVERIFY(gone.putBack());
            restart = savedAfterACrash(fx.folder.path());   // killed now, the disk still failing
        }
        // The helper joins numbers with commas for the failure message. For example, {5, 10}
        // becomes "5,10".
        const auto list = [](const QList<int> &l) {
            QStringList s;
            for (int n : l)
                s << QString::number(n);
            return s.join(QLatin1Char(','));
        };
        const QString where = QStringLiteral("shown: [%1] (%2)\nrestart: [%3]\nbox: %4")
                                  .arg(list(shown)).arg(shownCount).arg(list(restart), said.isEmpty() ? QString() : said[0].text);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].text.startsWith(told), qPrintable(where));
        // Whatever the outcome, the counter's number must equal the length of the list shown.
        QCOMPARE(shownCount, shown.size());
        if (!saved.isEmpty()) {
            QVERIFY2(shown == restart, qPrintable(where));
            QVERIFY2(restart == saved, qPrintable(where));
        } else {
            // When the database could not be reopened, the window must keep both cards, and the
            // restart may show both or just card 5.
            QVERIFY2(shown == (QList<int>{5, 10}), qPrintable(where));
            QVERIFY2(restart == (QList<int>{5, 10}) || restart == (QList<int>{5}), qPrintable(where));
        }
        FormVal->hide();
    }
};

QTEST_MAIN(TestValFailedCommit)
#include "tst_val_failed_commit.moc"
