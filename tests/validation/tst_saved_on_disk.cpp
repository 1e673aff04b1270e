// Cards the operator is told are saved are on the disk at that moment: the
// database's commit is synced before the movement or the import file is
// rewritten without them, and before a range validation ends.
//
// A power cut is modelled by the order of what the process syncs: every
// fsync, fdatasync and rename, and every commit of the database, is recorded
// as it happens. A power cut right after the rename that rewrites a file
// (or right after the command ends) keeps only what was synced before it:
// when the database's log was not synced after the commit, the saved cards
// would be neither in the database nor in the file.
#include "data/validation.h"

#include "data/UnitDM.h"
#include "support/cards.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "support/interpose.h"
#include "UnitCart.h"

#include <QFileInfo>
#include <QtTest>

#include <sqlite3.h>

using namespace validation;

namespace {

bool g_recording = false;
QStringList g_events;

void note(const QString &event)
{
    if (g_recording)
        g_events << event;
}

int onCommit(void *)
{
    note(QStringLiteral("commit"));
    return 0;   // let it commit
}

// Each sync (of the file its descriptor stands for, "?" when unknown) and
// each rename (by the name it gives) that succeeds.
void noteCall(const interpose::Event &e)
{
    if (!e.ok())
        return;
    if (e.isSync())
        note(QStringLiteral("sync ") + (e.path.empty() ? QStringLiteral("?") : e.name()));
    else if (e.call == interpose::Call::Rename)
        note(QStringLiteral("rename ") + e.toName());
}

int savedCount()
{
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows[0][0].toInt();
}

} // namespace

class TestSavedOnDisk : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<ShowFixture>(ShowFixture::DataModuleOnly);
        QVERIFY(m_fx->ok);
        for (int n : {10, 11, 12})
            needCard(n);
        sqlite3_commit_hook(DM->DBRegLoc.handle(), onCommit, nullptr);
        g_events.clear();
        m_calls = std::make_unique<interpose::Scope>(interpose::Hook(), noteCall);
    }
    void cleanup()
    {
        g_recording = false;
        m_calls.reset();
        if (DM && DM->DBRegLoc.connected())
            sqlite3_commit_hook(DM->DBRegLoc.handle(), nullptr, nullptr);
        m_fx.reset();
    }

    // Each command that saves three cards: after its commit, the database's
    // log is synced before the file that held the cards is rewritten without
    // them (none for the range: before the command ends).
    void commitSyncedBeforeTheFileLetsGo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("rewritten");   // empty: no file lets the cards go
        QTest::newRow("Salvar o movimento") << QStringLiteral("movement") << QStringLiteral("Validadas.cds");
        QTest::newRow("import save") << QStringLiteral("import") << QStringLiteral("externo.cds");
        QTest::newRow("range validation") << QStringLiteral("range") << QString();
    }
    void commitSyncedBeforeTheFileLetsGo()
    {
        QFETCH(QString, command);
        QFETCH(QString, rewritten);
        if (command == QLatin1String("movement")) {
            for (int n : {10, 11, 12})
                appendCardRow(*DM->TableVal, n, 1, n);
            DM->TableVal->saveToFile();
            g_recording = true;
            const SaveReport r = saveMovement(*DM->TableVal, DM->DBRegLoc, QString(), 1);
            g_recording = false;
            QCOMPARE(r.inserted, 3);
            QVERIFY(!r.fileError);
        } else if (command == QLatin1String("import")) {
            const QString path = m_fx->folder.file(QStringLiteral("externo.cds"));
            writeImportFile(path, {10, 11, 12});
            QCOMPARE(openImportFile(*DM->TableImp, path), 3);
            g_recording = true;
            const SaveReport r = saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
            g_recording = false;
            QCOMPARE(r.inserted, 3);
            QVERIFY(!r.fileError);
        } else {
            g_recording = true;
            const RangeResult r = validateRange(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("12"),
                                                *DM->TableVal, *DM->QueryVal, DM->DBRegLoc);
            g_recording = false;
            QVERIFY(r.complete());
            QCOMPARE(r.inserted, 3);
        }
        QCOMPARE(savedCount(), 3);

        const QString trace = g_events.join(QStringLiteral(" | "));
        const qsizetype commit = g_events.lastIndexOf(QStringLiteral("commit"));
        QVERIFY2(commit >= 0, qPrintable(trace));
        // The moment the operator may take the cards as saved: the file
        // rewritten without them, or the end of the command.
        qsizetype letGo = g_events.size();
        if (!rewritten.isEmpty()) {
            letGo = g_events.indexOf(QStringLiteral("rename ") + rewritten, commit);
            QVERIFY2(letGo > commit, qPrintable(QStringLiteral("the file was not rewritten after the commit: ") + trace));
        }
        bool synced = false;
        for (qsizetype i = commit + 1; i < letGo; ++i)
            synced = synced || g_events[i] == QLatin1String("sync RegShow.db-wal")
                     || g_events[i] == QLatin1String("sync RegShow.db");
        QVERIFY2(synced, qPrintable(QStringLiteral("a power cut then finds the cards in neither place: ") + trace));
    }

    // The file rewritten without the saved cards is in place, but the disk
    // does not confirm its folder: the save says that the cards were saved
    // and taken out, after the disk's doubt, and never that the file could
    // not be rewritten; memory and the file both lack them.
    void rewriteUnconfirmedToldAsDone_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("told");
        QTest::newRow("Salvar o movimento") << QStringLiteral("movement") << QStringLiteral("Validadas.cds")
                                            << QStringLiteral("3 cartelas foram salvas no banco de dados e retiradas "
                                                              "do movimento; não as digite de novo.");
        QTest::newRow("import save") << QStringLiteral("import") << QStringLiteral("externo.cds")
                                     << QStringLiteral("3 cartelas foram salvas no banco de dados e retiradas do "
                                                       "arquivo importado.");
    }
    void rewriteUnconfirmedToldAsDone()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, told);
        Table *table = DM->TableVal;
        if (command == QLatin1String("movement")) {
            for (int n : {10, 11, 12})
                appendCardRow(*DM->TableVal, n, 1, n);
            DM->TableVal->saveToFile();
        } else {
            writeImportFile(m_fx->folder.file(file), {10, 11, 12});
            QCOMPARE(openImportFile(*DM->TableImp, m_fx->folder.file(file)), 3);
            table = DM->TableImp;
        }
        // Armed by the commit's sync of the log: the first write of the
        // movement, before the database, goes through.
        enum { BeforeCommit, Committed, Renamed, Done };
        interpose::Scope pulled([file, state = BeforeCommit](const interpose::Event &e) mutable {
            if (state == BeforeCommit && e.isSync() && !e.folder && e.name() == QLatin1String("RegShow.db-wal"))
                state = Committed;
            else if (state == Committed && e.call == interpose::Call::Rename && e.toName() == file)
                state = Renamed;
            else if (state == Renamed && e.isFolderSync()) {
                state = Done;
                return EIO;
            }
            return 0;
        });
        const SaveReport r = command == QLatin1String("movement")
                                 ? saveMovement(*DM->TableVal, DM->DBRegLoc, QString(), 1)
                                 : saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
        QCOMPARE(r.inserted, 3);
        QVERIFY(!r.error);
        QVERIFY(r.fileError);
        QString message;
        bool unconfirmed = false;
        try {
            std::rethrow_exception(r.fileError);
        } catch (const EUnconfirmedWrite &e) {
            unconfirmed = true;
            message = e.message();
        } catch (const AppError &e) {
            message = e.message();
        }
        QVERIFY2(unconfirmed, qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("foi gravado, mas o disco não confirmou")), qPrintable(message));
        QVERIFY2(message.endsWith(told), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("não pôde ser regravado")), qPrintable(message));
        QCOMPARE(savedCount(), 3);
        QCOMPARE(table->recordCount(), 0);
        QVERIFY(!table->modified());
        const QList<QVariantList> inFile =
            Table::readRowsWithValues(m_fx->folder.file(file), {QStringLiteral("Numero")}, {QStringLiteral("Numero")});
        QVERIFY(inFile.isEmpty());
    }

private:
    std::unique_ptr<ShowFixture> m_fx;
    std::unique_ptr<interpose::Scope> m_calls;
};

QTEST_MAIN(TestSavedOnDisk)
#include "tst_saved_on_disk.moc"
