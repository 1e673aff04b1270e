// "Zera tudo" cut by a crash after each of its writes and syncs: the files
// (and the database) a crash at that moment leaves are taken to a fresh
// start, which must finish the erase and say so when it had begun, and say
// nothing when it had not begun or had ended. And "Zera tudo" whose erase of
// the sold cards the disk does not confirm: what the window says is what a
// start after a crash or a power cut right then shows.
#include "app/UnitExt.h"
#include "app/UnitGiro.h"
#include "app/UnitSorteio.h"
#include "app/UnitVal.h"
#include "app/UnitMenu.h"
#include "data/EraseAll.h"
#include "exthelpers.h"
#include "platform/files.h"
#include "support/controls.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "support/interpose.h"
#include "support/powercut.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using Files = QMap<QString, QByteArray>;

// Every file of the working folder as it stands. The database's shared
// memory index is left out: a start rebuilds it from the log.
Files folderFiles(const QDir &dir = QDir::current())
{
    Files files;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.endsWith(QLatin1String("-shm")))
            continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

// While recording, each rename, unlink and sync is noted with the folder as
// it stands right after it: what a crash at that moment leaves.
struct Moment {
    QString call;
    Files after;
};
bool g_recording = false;
bool g_inside = false;
QList<Moment> g_moments;

void note(const char *call, const QString &what = QString())
{
    if (!g_recording || g_inside)
        return;
    g_inside = true;
    g_moments.append(Moment{QString::fromLatin1(call) + (what.isEmpty() ? QString() : QLatin1Char(' ') + what),
                            folderFiles()});
    g_inside = false;
}

// Each rename, unlink and sync that succeeds.
void noteCall(const interpose::Event &e)
{
    if (!e.ok())
        return;
    switch (e.call) {
    case interpose::Call::Rename:
        note("rename", e.toName());
        break;
    case interpose::Call::Unlink:
        note("unlink", e.name());
        break;
    case interpose::Call::Fsync:
        note("fsync");
        break;
    case interpose::Call::Fdatasync:
        note("fdatasync");
        break;
    case interpose::Call::Write:
        break;
    }
}

// What a start on a folder shows.
struct Start {
    QList<SeenBox> boxes;
    int soldCards = 0;
    int regionals = 0;
    QString chances;
    QDate date;
    int prizes = 0;
    int draws = 0;
    int movement = 0;
    int spins = 0;
    QStringList winnersFiles;
    bool marked = false;

    bool erased() const
    {
        return soldCards == 0 && chances == QStringLiteral("Única") && date == QDate::currentDate() && prizes == 0
               && draws == 0 && movement == 0 && spins == 0 && winnersFiles.isEmpty() && !marked;
    }
    bool whole() const
    {
        return soldCards == 2 && chances == QStringLiteral("Tripla chance") && date == QDate(2020, 1, 2) && prizes == 3
               && draws == 1 && movement == 1 && spins == 1 && winnersFiles.size() == 2 && !marked;
    }
    QString describe() const
    {
        return QStringLiteral("cards %1, chances %2, date %3, prizes %4, draws %5, movement %6, spins %7, "
                              "winners files %8, mark %9, boxes %10")
            .arg(soldCards).arg(chances, date.toString(Qt::ISODate)).arg(prizes).arg(draws).arg(movement).arg(spins)
            .arg(winnersFiles.join(QLatin1Char(','))).arg(marked).arg(boxes.size());
    }
};

Start startHere()
{
    Start s;
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    s.boxes = boxes.seen;
    auto count = [&dm](const char *table) {
        return dm.DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).rows.at(0).at(0).toInt();
    };
    s.soldCards = count("VALIDADAS");
    s.regionals = count("REGIONAIS");
    s.chances = dm.TableDados->fieldByName(QStringLiteral("Chances")).asString();
    s.date = dm.TableDados->fieldByName(QStringLiteral("Data")).asDate();
    s.prizes = dm.TablePre->recordCount();
    s.draws = dm.TableSort->recordCount();
    s.movement = dm.TableVal->recordCount();
    s.spins = dm.TableRod->recordCount();
    s.winnersFiles = QDir::current().entryList({QStringLiteral("ganha*.cds")}, QDir::Files);
    s.marked = QFile::exists(eraseAllMarkName());
    return s;
}

} // namespace

class TestEraseCrash : public QObject {
    Q_OBJECT
private slots:
    void crashAtEachWriteAndSync();
    void failedCommitToldAsARestartShows_data();
    void failedCommitToldAsARestartShows();
    void nothingRecordedWhileTheEraseIsUnderWay();
};

void TestEraseCrash::failedCommitToldAsARestartShows_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("powerCut");    // a power cut right after the erase, else a kill
    QTest::addColumn<QString>("told");     // a phrase of the window's box
    QTest::addColumn<QString>("restart");  // "whole", "erased", "finished" (the start ends the erase and says so)
    for (const bool cut : {false, true}) {
        const char *const how = cut ? ", power cut" : ", kill";
        // The close after the failure drops the log's unsynced commit.
        QTest::addRow("first sync fails%s", how) << "first" << cut << "Nada foi apagado" << "whole";
        // The log keeps failing: the reopened database finds the commit in
        // it, but nothing makes it last; the mark stays until it does.
        QTest::addRow("every sync fails%s", how)
            << "every" << cut << "foram apagadas do banco de dados, mas o disco não confirmou a gravação"
            << "finished";
        // The database cannot be opened again: nobody knows, the mark stays.
        QTest::addRow("database not reopened%s", how)
            << "not reopened" << cut << "concluído na próxima abertura do programa" << "finished";
    }
}

void TestEraseCrash::failedCommitToldAsARestartShows()
{
    QFETCH(QString, fault);
    QFETCH(bool, powerCut);
    QFETCH(QString, told);
    QFETCH(QString, restart);
    Files atTheCrash;
    QList<SeenBox> said;
    QDate shownDate;
    {
        ShowFixture fx(ShowFixture::AllWindows);
        QVERIFY(fx.ok);
        const PowerCut disk(fx.folder.path());
        interpose::Scope syncs({}, disk.observer());
        fillAndSaveShowData();
        for (const char *name : {"ganha1.cds", "ganha20.cds"})
            writeBytes(fx.folder.file(QString::fromLatin1(name)), "ganhadores");
        QVERIFY(showActive(FormExt));
        {
            BoxAnswerer yes({QStringLiteral("Sim")});
            QTest::mouseClick(control<QWidget>(FormExt, "PanelZT"), Qt::LeftButton);
        }
        control<QLineEdit>(FormExt, "EditZera")->setText(QStringLiteral("ZERA TUDO"));

        // The database's file goes aside when the close after the failure
        // removes the log: it cannot be opened again.
        const DatabaseAside databaseAside(fx.folder.path(), fault == QLatin1String("not reopened"));
        disk.treatAsStaying(QStringLiteral("RegShow.db"));
        {
            const bool once = fault != QLatin1String("every");
            interpose::Scope failing(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), once),
                                     [follow = disk.observer(), &databaseAside](const interpose::Event &e) {
                                         follow(e);
                                         if (databaseAside.observer)
                                             databaseAside.observer(e);
                                     });
            QVERIFY(makeActive(FormExt));
            BoxAnswerer boxes;
            QTest::mouseClick(control<QPushButton>(FormExt, "ButtonZeraConfirma"), Qt::LeftButton);
            said = boxes.seen;
            shownDate = control<QDateEdit>(FormExt, "EditData")->date();
            QVERIFY(databaseAside.putBack());
            // Killed now, the disk still failing, or the power goes.
            if (powerCut) {
                QTemporaryDir left;
                disk.leaveIn(left.path());
                atTheCrash = folderFiles(QDir(left.path()));
            } else {
                atTheCrash = folderFiles();
            }
        }
        FormExt->hide();
    }
    QCOMPARE(said.size(), 1);

    ScratchFolder folder;
    for (auto it = atTheCrash.cbegin(); it != atTheCrash.cend(); ++it)
        writeBytes(folder.file(it.key()), it.value());
    const Start first = startHere();
    const QString where = said[0].text + QStringLiteral("\n") + first.describe();
    // The window shows the event as the start does.
    QCOMPARE(shownDate, first.date);
    if (restart == QLatin1String("whole")) {
        QVERIFY2(first.whole() && first.boxes.isEmpty(), qPrintable(where));
    } else if (restart == QLatin1String("erased")) {
        QVERIFY2(first.erased() && first.boxes.isEmpty(), qPrintable(where));
    } else {
        QVERIFY2(first.erased(), qPrintable(where));
        QVERIFY2(first.boxes.size() == 1, qPrintable(where));
        QCOMPARE(first.boxes[0].title, QStringLiteral("Zera tudo concluído"));
    }
    QVERIFY2(said[0].text.contains(told), qPrintable(said[0].text));
}

// An erase whose end the disk did not confirm keeps its mark, and the next
// start finishes it: whatever is recorded meanwhile would go with it. So
// nothing is recorded (no prize, no event change, no validation, draw or
// spin) until the erase is run again to its end.
void TestEraseCrash::nothingRecordedWhileTheEraseIsUnderWay()
{
    ShowFixture fx(ShowFixture::AllWindows);
    QVERIFY(fx.ok);
    fillAndSaveShowData();
    QVERIFY(showActive(FormExt));
    auto zeraTudo = [] {
        {
            BoxAnswerer yes({QStringLiteral("Sim")});
            QTest::mouseClick(control<QWidget>(FormExt, "PanelZT"), Qt::LeftButton);
        }
        control<QLineEdit>(FormExt, "EditZera")->setText(QStringLiteral("ZERA TUDO"));
        BoxAnswerer boxes;
        QTest::mouseClick(control<QPushButton>(FormExt, "ButtonZeraConfirma"), Qt::LeftButton);
        return boxes.seen;
    };
    {
        interpose::Scope failing(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), false));
        const QList<SeenBox> said = zeraTudo();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].text.contains(QStringLiteral("mas o disco não confirmou a gravação")), qPrintable(said[0].text));
    }
    QVERIFY(eraseAllInterrupted());
    const QString refused = QStringLiteral("O Zera tudo ainda não foi concluído");
    {
        BoxAnswerer boxes;
        QTest::mouseClick(control<QWidget>(FormExt, "PanelNP"), Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].text.startsWith(refused), qPrintable(boxes.seen[0].text));
        QVERIFY2(boxes.seen[0].text.endsWith(QStringLiteral("O novo prêmio não foi registrado.")),
                 qPrintable(boxes.seen[0].text));
    }
    QCOMPARE(DM->TablePre->recordCount(), 0);
    FormExt->hide();
    // The main window's commands that record open no window.
    for (const char *command : {"ButonGesClick", "MenuSorteioClick", "MenuGiroClick"}) {
        BoxAnswerer boxes;
        QTimer closer;   // a window opened all the same is closed, and the test fails
        bool opened = false;
        connect(&closer, &QTimer::timeout, [&opened] {
            for (QDialog *d : {static_cast<QDialog *>(FormVal), static_cast<QDialog *>(FormSorteio),
                               static_cast<QDialog *>(FormGiro)})
                if (d->isVisible()) {
                    opened = true;
                    d->reject();
                }
        });
        closer.start(20);
        QVERIFY(QMetaObject::invokeMethod(FormMenu, command));
        QVERIFY2(!opened, command);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].text.startsWith(refused), qPrintable(boxes.seen[0].text));
    }
    // Run again with the disk sound, the erase ends; then the new show is recorded.
    QVERIFY(showActive(FormExt));
    QCOMPARE(zeraTudo().size(), 0);
    QVERIFY(!eraseAllInterrupted());
    {
        BoxAnswerer boxes;
        QTest::mouseClick(control<QWidget>(FormExt, "PanelNP"), Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 0);
    }
    QCOMPARE(DM->TablePre->recordCount(), 1);
    FormExt->hide();
}

void TestEraseCrash::crashAtEachWriteAndSync()
{
    QList<Moment> moments;
    {
        ShowFixture fx(ShowFixture::DataModuleOnly);
        QVERIFY(fx.ok);
        fillAndSaveShowData();
        for (const char *name : {"ganha1.cds", "ganha20.cds"})
            writeBytes(fx.folder.file(QString::fromLatin1(name)), "ganhadores");
        const Files before = folderFiles();

        g_moments.clear();
        g_recording = true;
        try {
            interpose::Scope calls({}, noteCall);
            EraseAllShowData(*DM, [](const QString &done) { note("after", done); });
        } catch (...) {
            g_recording = false;
            throw;
        }
        g_recording = false;
        moments = g_moments;
        QStringList calls;
        for (const Moment &m : std::as_const(moments))
            calls << m.call;
        qInfo("%s", qPrintable(calls.join(QStringLiteral(", "))));
        moments.prepend(Moment{QStringLiteral("before the erase"), before});
        moments.append(Moment{QStringLiteral("after the erase"), folderFiles()});
    }
    // The mark is written, the database and each file's deletion, the
    // folder's sync, the fresh files and the mark's removal all pass by here.
    QVERIFY2(moments.size() > 20, qPrintable(QString::number(moments.size())));

    int finishedByAStart = 0;
    for (const Moment &m : std::as_const(moments)) {
        ScratchFolder folder;
        for (auto it = m.after.cbegin(); it != m.after.cend(); ++it)
            writeBytes(folder.file(it.key()), it.value());
        const bool marked = m.after.contains(eraseAllMarkName());

        const Start first = startHere();
        const QString where = m.call + QStringLiteral(": ") + first.describe();
        QCOMPARE(first.regionals, 1);
        if (marked) {
            // Begun and cut short: finished, and the operator is told.
            QVERIFY2(first.erased(), qPrintable(where));
            QVERIFY2(first.boxes.size() == 1, qPrintable(where));
            QCOMPARE(first.boxes[0].title, QStringLiteral("Zera tudo concluído"));
            QVERIFY2(first.boxes[0].text.contains(QStringLiteral("Zera tudo foi interrompido")), qPrintable(where));
            ++finishedByAStart;
        } else {
            // Not begun, or ended: whole or erased, and nothing to say.
            QVERIFY2(first.whole() || first.erased(), qPrintable(where));
            QVERIFY2(first.boxes.isEmpty(), qPrintable(where));
        }
        const Start second = startHere();
        QVERIFY2(second.boxes.isEmpty(), qPrintable(m.call + QStringLiteral(": ") + second.describe()));
        QVERIFY2(second.erased() || (!marked && second.whole()), qPrintable(m.call + QStringLiteral(": ") + second.describe()));
    }
    QVERIFY(finishedByAStart > 10);
}

QTEST_MAIN(TestEraseCrash)
#include "tst_erase_crash.moc"
