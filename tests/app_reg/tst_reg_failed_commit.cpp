// The regional table window after a change whose database commit cannot be
// synced (the sync of RegShow.db-wal fails: the first time only, or every
// time): the box it shows and the list it leaves on screen are what a start
// after a crash right then shows (the folder as it stands, the database's
// shared index aside, started afresh in a folder of its own).
#include "app/UnitReg.h"
#include "data/regional.h"
#include "reghelpers.h"
#include "support/controls.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "support/interpose.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using Rows = QList<QPair<int, QString>>;

Rows sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The list as the window shows it.
Rows shownRegionals()
{
    Rows out;
    for (const regional::Row &r : regional::snapshot(*DM->QueryReg))
        out.append({r.code.toInt(), r.name});
    return sorted(out);
}

// REGIONAIS as a start after a crash now shows it.
Rows regionalsAfterACrash(const QString &folder)
{
    ScratchFolder restart;
    copyAsACrashLeavesIt(folder, restart);
    BoxAnswerer boxes;
    TDM dm(QByteArrayLiteral("mirtaz"));
    Rows out;
    for (const auto &row : dm.DBRegLoc.select(QStringLiteral("SELECT CODREG, REGIONAL FROM REGIONAIS")).rows)
        out.append({row.at(0).toInt(), row.at(1).toString()});
    return sorted(out);
}

QString describe(const Rows &rows)
{
    QStringList s;
    for (const auto &r : rows)
        s << QStringLiteral("%1 %2").arg(r.first).arg(r.second);
    return s.join(QStringLiteral(", "));
}

} // namespace

class TestRegFailedCommit : public QObject {
    Q_OBJECT

private slots:
    void windowTellsWhatARestartShows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");   // how the last box starts
        QTest::addColumn<Rows>("after");     // what a restart shows (empty: either)
        const Rows before{{1, QStringLiteral("Centro")}, {2, QStringLiteral("Norte")}};
        QTest::newRow("insert, first sync fails")
            << "insert" << "first" << "A regional 3 não foi gravada" << before;
        QTest::newRow("insert, every sync fails")
            << "insert" << "every" << "A regional 3 foi gravada, mas o disco não confirmou a gravação"
            << Rows{{1, QStringLiteral("Centro")}, {2, QStringLiteral("Norte")}, {3, QStringLiteral("Sul")}};
        QTest::newRow("insert, database not reopened")
            << "insert" << "not reopened" << "Não se sabe se a regional 3 foi gravada" << Rows{};
        QTest::newRow("update, first sync fails")
            << "update" << "first" << "O nome da regional 2 não foi atualizado" << before;
        QTest::newRow("update, every sync fails")
            << "update" << "every" << "O nome da regional 2 foi atualizado, mas o disco não confirmou a gravação"
            << Rows{{1, QStringLiteral("Centro")}, {2, QStringLiteral("Leste")}};
        QTest::newRow("update, database not reopened")
            << "update" << "not reopened" << "Não se sabe se o nome da regional 2 foi atualizado" << Rows{};
        QTest::newRow("delete, first sync fails")
            << "delete" << "first" << "A regional 2 não foi deletada" << before;
        QTest::newRow("delete, every sync fails")
            << "delete" << "every" << "A regional 2 foi deletada, mas o disco não confirmou a gravação"
            << Rows{{1, QStringLiteral("Centro")}};
        QTest::newRow("delete, database not reopened")
            << "delete" << "not reopened" << "Não se sabe se a regional 2 foi deletada" << Rows{};
    }

    void windowTellsWhatARestartShows()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QFETCH(Rows, after);

        ShowFixture fx(ShowFixture::AllWindows);
        QVERIFY(fx.ok);
        const Rows before{{1, QStringLiteral("Centro")}, {2, QStringLiteral("Norte")}};
        seedRegionals(before);
        QVERIFY(showActive(FormReg));
        auto *code = control<QLineEdit>(FormReg, "EditCod");
        auto *name = control<QLineEdit>(FormReg, "EditNome");
        if (command == QLatin1String("insert")) {
            code->setText(QStringLiteral("3"));
            name->setText(QStringLiteral("Sul"));
        } else if (command == QLatin1String("update")) {
            code->setText(QStringLiteral("2"));
            name->setText(QStringLiteral("Leste"));
        } else {
            QVERIFY(DM->QueryReg->locate(QStringLiteral("CODREG"), {2}));
        }

        // The database's file goes aside when the close after the failure
        // removes the log: it cannot be opened again.
        const QString db = fx.folder.file(QStringLiteral("RegShow.db"));
        const QString aside = QDir::cleanPath(fx.folder.path()) + QStringLiteral("-RegShow-aside.db");
        QFile::remove(aside);
        interpose::Observer moveAside;
        if (fault == QLatin1String("not reopened")) {
            moveAside = [db, aside](const interpose::Event &e) {
                if (e.call == interpose::Call::Unlink && e.ok() && e.name() == QLatin1String("RegShow.db-wal"))
                    QFile::rename(db, aside);
            };
        }

        QList<SeenBox> said;
        Rows shown;
        Rows restart;
        {
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), fault != QLatin1String("every")),
                                  moveAside);
            BoxAnswerer boxes({QStringLiteral("Sim")});   // the update's or the deletion's question
            control<QAbstractButton>(FormReg, command == QLatin1String("delete") ? "ButtonDel" : "ButtonGrava")->click();
            said = boxes.seen;
            shown = shownRegionals();
            if (QFile::exists(aside))
                QVERIFY(QFile::rename(aside, db));
            restart = regionalsAfterACrash(fx.folder.path());   // killed now, the disk still failing
        }
        const QString where = QStringLiteral("shown: %1\nrestart: %2\nbox: %3")
                                  .arg(describe(shown), describe(restart), said.isEmpty() ? QString() : said.last().text);
        QCOMPARE(said.size(), command == QLatin1String("insert") ? 1 : 2);
        QVERIFY2(said.last().text.startsWith(told), qPrintable(where));
        QVERIFY2(said.last().text.contains(QStringLiteral("disk I/O error")), qPrintable(where));   // the cause, after it
        if (!after.isEmpty()) {
            QVERIFY2(shown == restart, qPrintable(where));
            QVERIFY2(restart == after, qPrintable(where));
        } else {
            // Nothing claimed: the list stays as it was.
            QVERIFY2(shown == before, qPrintable(where));
        }
        FormReg->hide();
    }
};

QTEST_MAIN(TestRegFailedCommit)
#include "tst_reg_failed_commit.moc"
