// A save whose database commit cannot be synced: the engine reports the
// failure, yet may keep the commit in its log, where the next start finds
// it. What the command then tells (its message, the saved count it leaves
// on screen, the cards it leaves in the movement or the import file) must be
// what a start after a crash at that moment shows.
//
// The sync of RegShow.db-wal fails (the first time only, or every time, as
// a disk that keeps failing), then the folder is taken as a crash leaves it
// (the database's shared index aside: a start rebuilds it from the log) and
// started afresh in a folder of its own.
#include "data/validation.h"

#include "data/UnitDM.h"
#include "support/cards.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "support/interpose.h"
#include "support/powercut.h"
#include "UnitCart.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace validation;

namespace {

const QString kImport = QStringLiteral("externo.cds");

QString messageOf(const std::exception_ptr &p)
{
    if (!p)
        return QString();
    try {
        std::rethrow_exception(p);
    } catch (const AppError &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("unexpected exception");
    }
}

} // namespace

class TestFailedCommit : public QObject {
    Q_OBJECT

private slots:
    void toldAsARestartShows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");   // a phrase of the message
        QTest::addColumn<int>("savedAfter");   // the count a restart shows (-1: either)
        const QString notSaved = QStringLiteral("Nenhuma cartela");
        const QString savedUnconfirmed = QStringLiteral("mas o disco não confirmou a gravação");
        const QString unknown = QStringLiteral("Não se sabe se as cartelas");
        for (const char *command : {"movement", "import", "range"}) {
            QTest::addRow("%s, first sync fails", command) << QString::fromLatin1(command) << QStringLiteral("first")
                                                           << notSaved << 1;
            QTest::addRow("%s, every sync fails", command) << QString::fromLatin1(command) << QStringLiteral("every")
                                                           << savedUnconfirmed << 4;
            QTest::addRow("%s, database not reopened", command) << QString::fromLatin1(command)
                                                                << QStringLiteral("not reopened") << unknown << -1;
        }
    }

    void toldAsARestartShows()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QFETCH(int, savedAfter);

        ShowFixture fx(ShowFixture::DataModuleOnly);
        QVERIFY(fx.ok);
        for (int n : {5, 10, 11, 12})
            needCard(n);
        DM->DBRegLoc.exec(insertRowSQL(), {5, dg11(QStringLiteral("5")).toInt(), 0, 0, 0, QString()});
        DM->QueryVal->close();
        DM->QueryVal->open();
        const QString importPath = fx.folder.file(kImport);
        if (command == QLatin1String("movement")) {
            for (int n : {10, 11, 12})
                appendCardRow(*DM->TableVal, n, 1, n);
            DM->TableVal->saveToFile();
        } else if (command == QLatin1String("import")) {
            writeImportFile(importPath, {10, 11, 12});
            QCOMPARE(openImportFile(*DM->TableImp, importPath), 3);
        }

        // The database's file goes aside when the close after the failure
        // removes the log: it cannot be opened again.
        const DatabaseAside databaseAside(fx.folder.path(), fault == QLatin1String("not reopened"));

        // The command, and what the window shows after it: its message; the
        // saved list refreshed unless an error stopped it.
        QString message;
        bool refreshed = false;
        {
            const bool once = fault != QLatin1String("every");
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), once),
                                  databaseAside.observer);
            try {
                if (command == QLatin1String("range")) {
                    const RangeResult r = validateRange(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("12"),
                                                        *DM->TableVal, *DM->QueryVal, DM->DBRegLoc);
                    message = r.unconfirmed;
                    refreshed = true;
                } else {
                    const SaveReport r = command == QLatin1String("movement")
                                             ? saveMovement(*DM->TableVal, DM->DBRegLoc, QString(), 1)
                                             : saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
                    refreshed = !r.error;
                    message = r.error ? messageOf(r.error) : messageOf(r.fileError);
                }
            } catch (const AppError &e) {
                message = e.message();
            }
            QVERIFY(databaseAside.putBack());
            if (refreshed) {
                DM->QueryVal->close();
                DM->QueryVal->open();
            }
        }
        CardsView shown;
        shown.saved = DM->QueryVal->recordCount();
        shown.movement = numbersOf(*DM->TableVal);
        shown.imported = numbersOf(*DM->TableImp);
        // The movement and the import file hold what memory holds.
        QCOMPARE(numbersInFile(fx.folder.file(QStringLiteral("Validadas.cds"))), shown.movement);
        if (command == QLatin1String("import"))
            QCOMPARE(numbersInFile(importPath), shown.imported);

        const CardsView restart = startAfterACrash(fx.folder.path(), kImport);
        const QString where = QStringLiteral("shown: %1\nrestart: %2\nmessage: %3")
                                  .arg(shown.describe(), restart.describe(), message);
        if (savedAfter >= 0) {
            // Told as a restart shows it.
            QVERIFY2(shown.saved == restart.saved, qPrintable(where));
            QVERIFY2(shown.movement == restart.movement, qPrintable(where));
            QVERIFY2(shown.imported == restart.imported, qPrintable(where));
            QVERIFY2(restart.saved == savedAfter, qPrintable(where));
        } else {
            // Nothing claimed, and no card lost whichever way it went.
            QVERIFY2(shown.saved == 1, qPrintable(where));
            QVERIFY2(restart.saved == 1 || restart.saved == 4, qPrintable(where));
            if (command != QLatin1String("range")) {
                QVERIFY2(shown.movement.size() + shown.imported.size() == 3, qPrintable(where));
                QVERIFY2(restart.movement == shown.movement && restart.imported == shown.imported, qPrintable(where));
            }
        }
        // Only cards saved end as a save (the saved list refreshed); none
        // saved, or not known, ends as a failure.
        QVERIFY2(refreshed == (fault == QLatin1String("every")), qPrintable(where));
        // The outcome first; the engine's failure only after it.
        QVERIFY2(message.contains(told), qPrintable(where));
        QVERIFY2(!message.contains(QStringLiteral("disk I/O error"))
                     || message.indexOf(QStringLiteral("disk I/O error")) > message.indexOf(told),
                 qPrintable(where));
    }
    // A range whose commit the disk did not confirm counts, in the settled
    // database, its own cards only: not a card saved just past its end.
    void rangeCountsItsOwnCards()
    {
        ShowFixture fx(ShowFixture::DataModuleOnly);
        QVERIFY(fx.ok);
        for (int n : {10, 11, 12, 13})
            needCard(n);
        DM->DBRegLoc.exec(insertRowSQL(), {13, dg11(QStringLiteral("13")).toInt(), 0, 0, 0, QString()});
        DM->QueryVal->close();
        DM->QueryVal->open();
        interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal")));
        const RangeResult r = validateRange(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("12"),
                                            *DM->TableVal, *DM->QueryVal, DM->DBRegLoc);
        QCOMPARE(r.inserted, 3);
        QVERIFY2(r.unconfirmed.startsWith(QStringLiteral("3 cartelas da faixa foram salvas")), qPrintable(r.unconfirmed));
    }

    // Cards saved by a commit the disk did not confirm stay in the movement
    // (or the import file). While the disk keeps failing the log's syncs,
    // the next save finds them saved, yet must not take them out: a power
    // cut (each file as at its last successful sync) would then find them
    // in neither place. Once the disk confirms the database, they leave.
    void foundSavedLeaveOnlyOnceLasting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("stay");   // where the box says they stay
        QTest::newRow("movement") << QStringLiteral("movement") << QStringLiteral("continuam no movimento");
        QTest::newRow("import") << QStringLiteral("import") << QStringLiteral("continuam no arquivo importado");
    }
    void foundSavedLeaveOnlyOnceLasting()
    {
        QFETCH(QString, command);
        QFETCH(QString, stay);
        ShowFixture fx(ShowFixture::DataModuleOnly);
        QVERIFY(fx.ok);
        const QList<int> cards{10, 11, 12};
        for (int n : cards)
            needCard(n);
        const bool movement = command == QLatin1String("movement");
        Table *table = movement ? DM->TableVal : DM->TableImp;
        if (movement) {
            for (int n : cards)
                appendCardRow(*DM->TableVal, n, 1, n);
            DM->TableVal->saveToFile();
        } else {
            writeImportFile(fx.folder.file(kImport), cards);
            QCOMPARE(openImportFile(*DM->TableImp, fx.folder.file(kImport)), 3);
        }
        auto save = [&] {
            const SaveReport r = movement ? saveMovement(*DM->TableVal, DM->DBRegLoc, QString(), 1)
                                          : saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
            return QStringList{r.notice ? r.notice->text : QString(), messageOf(r.error), messageOf(r.fileError)}
                .join(QLatin1Char('\n'));
        };
        // The cards a start finds in neither place, after a crash or after
        // a power cut now.
        PowerCut cut(fx.folder.path());
        auto lost = [&](bool powerCut) {
            QTemporaryDir left;
            if (powerCut)
                cut.leaveIn(left.path());
            const CardsView v = startAfterACrash(powerCut ? left.path() : fx.folder.path(), kImport);
            QList<int> out;
            for (int n : cards)
                if (v.saved < 3 && !v.movement.contains(n) && !v.imported.contains(n))
                    out << n;
            return std::pair{out, v.describe()};
        };

        QString told;
        {
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal")), cut.observer());
            told = save();
            QVERIFY2(told.contains(QStringLiteral("mas o disco não confirmou a gravação")), qPrintable(told));
            QCOMPARE(numbersOf(*table), cards);
            // The disk still failing, the next save finds them saved.
            told = save();
        }
        {
            const auto [afterCrash, crashView] = lost(false);
            const auto [afterCut, cutView] = lost(true);
            const QString where = QStringLiteral("told: %1\nrestart: %2\npower cut: %3").arg(told, crashView, cutView);
            QVERIFY2(afterCrash.isEmpty(), qPrintable(where));
            QVERIFY2(afterCut.isEmpty(), qPrintable(where));
            QVERIFY2(told.contains(stay), qPrintable(where));
            QVERIFY2(!told.contains(QStringLiteral("foram retiradas")), qPrintable(where));
            QCOMPARE(numbersOf(*table), cards);
            QCOMPARE(numbersInFile(table->fileName()), cards);
        }
        // The disk mended: the database's part is made lasting, and only
        // then do they leave.
        told = save();
        QVERIFY2(told.contains(QStringLiteral("3 cartelas já estavam salvas e foram retiradas")), qPrintable(told));
        QVERIFY(numbersOf(*table).isEmpty());
        const auto [afterCut, cutView] = lost(true);
        QVERIFY2(afterCut.isEmpty(), qPrintable(cutView));
    }
};

QTEST_MAIN(TestFailedCommit)
#include "tst_failed_commit.moc"
