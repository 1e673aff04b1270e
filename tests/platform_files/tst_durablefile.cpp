// Files replaced whole or not at all: the old file survives every failure,
// no scratch file is left behind, and the reason is said in Portuguese.
#include "platform/durablefile.h"
#include "platform/errors.h"
#include "platform/syserror.h"
#include "support/diskfull.h"
#include "support/interpose.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The calls of the writer that decide what reaches the disk, as the test
// program sees them: write and fsync name the file of their descriptor.
struct Call {
    std::string what;   // "write", "fsync", "rename"
    std::string path;   // the file written or synced; the renamed file
    std::string to;     // where a rename went
    // Set only on fsync records, true when the synced descriptor is a folder; isFolderSync relies
    // on it to tell the folder's sync from the scratch file's sync.
    bool folder = false;
};
// Filled by recordCall and emptied by each new CallRecorder, so it holds only the calls made since
// the latest recorder was built; it is global because recordCall is a plain function handed to
// interpose::Scope.
std::vector<Call> g_calls;

// Every write (past the standard streams), every sync (failed ones too) and
// every rename that succeeds.
void recordCall(const interpose::Event &e)
{
    // Descriptors 0 to 2 are skipped so the test's own log output never shows up as a write; a
    // rename that fails is not recorded, so it cannot count as the step that put the file in
    // place.
    if (e.call == interpose::Call::Write && e.fd > 2)
        g_calls.push_back(Call{"write", e.path, std::string(), false});
    else if (e.isSync())
        g_calls.push_back(Call{"fsync", e.path, std::string(), e.folder});
    else if (e.call == interpose::Call::Rename && e.ok())
        g_calls.push_back(Call{"rename", e.path, e.to, false});
}

// Records the calls, and lets fsync fail with these errors instead of
// syncing (0: it syncs), while it lives.
struct CallRecorder {
    // Both errors default to 0, so a bare CallRecorder only records; CallRecorder(0, EIO) lets the
    // file's sync go through and makes each folder sync report EIO.
    CallRecorder(int fileSyncError = 0, int folderSyncError = 0)
        : m_scope(
              [fileSyncError, folderSyncError](const interpose::Event &e) {
                  // Any call that is not a sync gets 0, and so does a sync whose chosen error is
                  // 0.
                  return e.isSync() ? (e.folder ? folderSyncError : fileSyncError) : 0;
              },
              recordCall)
    {
        // Clearing here keeps records from an earlier test row out of what within() returns.
        g_calls.clear();
    }
    // The calls on files of `folder` (and on the folder itself).
    static std::vector<Call> within(const QString &folder)
    {
        // Recorded paths are compared as plain bytes, so the folder is resolved through links and
        // encoded as the file system names it; a temporary folder reached through a link would
        // otherwise match nothing.
        const std::string dir = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
        std::vector<Call> out;
        for (const Call &c : g_calls) {
            // The trailing slash makes this a true folder match: for folder /tmp/abc, /tmp/abc/x
            // matches but /tmp/abc2/x does not; rfind(prefix, 0) == 0 is a starts-with test.
            if (c.path == dir || c.path.rfind(dir + '/', 0) == 0)
                out.push_back(c);
        }
        return out;
    }

private:
    interpose::Scope m_scope;
};

// Builds the one-line trace shown when an order check fails, using file names only, for example
// "write .x.quelvo-tmp-ab12cd; fsync .x.quelvo-tmp-ab12cd; rename .x.quelvo-tmp-ab12cd -> x".
QString describe(const std::vector<Call> &calls)
{
    QStringList out;
    for (const Call &c : calls)
        out << QStringLiteral("%1 %2%3").arg(QString::fromStdString(c.what), QFileInfo(QString::fromStdString(c.path)).fileName(),
                                             c.to.empty() ? QString() : QStringLiteral(" -> ") + QFileInfo(QString::fromStdString(c.to)).fileName());
    return out.join(QStringLiteral("; "));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file yields the marker "<missing>" rather than empty bytes, so it
    // cannot pass for an expected empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Sets up old content with an ordinary write; true only when every byte went out.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString &dir)
{
    // Hidden entries are included so the dot-prefixed scratch files count, and sorting by name
    // keeps comparisons with fixed lists stable.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each private slot is one test case run by QtTest; a slot ending in _data supplies the rows its
// namesake fetches with QFETCH.
class TestDurableFile : public QObject {
    Q_OBJECT

private slots:
    void replacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(path, "velho"));
        QByteArray big(3 * 1024 * 1024, 'x');   // more than the write buffer
        writeFileDurably(path, big, QStringLiteral("dados.cds"));
        QCOMPARE(readAll(path), big);
        // Only the target remains, so no scratch file survived the replacement.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dados.cds")});
        // The umask can only be read by setting it, so it is set to 0 and put back on the next
        // line; with umask 022 the S_IWOTH bit is set and the file must not be writable by others.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::WriteOther,
                 (mask & S_IWOTH) ? QFileDevice::Permissions() : QFileDevice::WriteOther);
    }

    void streamsThroughTheDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.csv"));
        DurableFile f(path);
        f.openForWriting();
        {
            // The inner block ends the QTextStream, whose destructor flushes its buffered text
            // into the device before commit().
            QTextStream out(&f);
            for (int i = 0; i < 1000; ++i)
                out << i << ";Cartela\r\n";
        }
        // Until commit the data lives only in the scratch file, so the target name does not exist
        // yet.
        QVERIFY(!QFile::exists(path));   // nothing visible before the commit
        f.commit();
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("0;Cartela\r\n1;"));
        QVERIFY(bytes.endsWith("999;Cartela\r\n"));
    }

    void cancelAndDestructionLeaveTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(path, "velho"));
        {
            DurableFile f(path);
            f.openForWriting();
            f.writeAll("novo");
            f.cancel();
        }
        {
            DurableFile f(path);
            f.openForWriting();
            f.writeAll("novo");
        }   // never committed
        // Neither a cancel nor a destruction without commit may touch the old content.
        QCOMPARE(readAll(path), QByteArray("velho"));
        // Both abandoned writers removed their scratch files.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dados.cds")});
    }

    void writesThroughALink()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.cds"));
        const QString link = dir.filePath(QStringLiteral("link.cds"));
        QVERIFY(writeRaw(real, "velho"));
        QVERIFY(QFile::link(real, link));
        writeFileDurably(link, "novo");
        // The link must still be a link: the new data went to the file it points to, not over the
        // link itself.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(real), QByteArray("novo"));
    }

    // A replaced file keeps its permission bits; a new one gets the usual
    // rights less the umask.
    void keepsTheOldPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group may read") << 0640;
        QTest::newRow("everyone may write") << 0666;
        QTest::newRow("executable") << 0755;
    }
    void keepsTheOldPermissions()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ganha1.cds"));
        QVERIFY(writeRaw(path, "velho"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        writeFileDurably(path, "novo");
        QCOMPARE(readAll(path), QByteArray("novo"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Masking with 07777 keeps the setuid, setgid and sticky bits in the check; for the 0755
        // row a freshly created file under umask 022 would get 0644, so 0755 surviving shows the
        // mode is carried over from the old file.
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    void newFileFollowsTheUmask()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("novo.cds"));
        // With umask 027 a new file made with the usual 0666 ends as 0666 & ~027 = 0640, the value
        // checked below.
        const mode_t mask = ::umask(027);
        // The guard puts the umask back even when a failing QCOMPARE returns early from this test.
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        writeFileDurably(path, "novo");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
    }

    // A write-protected file is refused as a plain open would be, and stays
    // as it was (for root too, who could write it anyway).
    void writeProtectedFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Validadas.cds"));
        QVERIFY(writeRaw(path, "velho"));
        // 0444 removes every write bit, so even the owner may not write the file.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        try {
            writeFileDurably(path, "novo", QStringLiteral("Validadas.cds"));
            QFAIL("a write-protected file was replaced");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo 'Validadas.cds': ")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("protegido contra gravação")), qPrintable(e.message()));
        }
        QCOMPARE(readAll(path), QByteArray("velho"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Validadas.cds")});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The refusal also left the mode at 0444, with no write bit added back.
        QCOMPARE(int(st.st_mode & 07777), 0444);
    }

    // commit() on a writer that is not open fails and leaves the target alone.
    void commitWhenNotOpenFails_data()
    {
        QTest::addColumn<QString>("before");
        // An empty string skips openForWriting altogether.
        QTest::newRow("never opened") << "";
        QTest::newRow("already committed") << "commit";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("after a failed write") << "fail";
    }
    void commitWhenNotOpenFails()
    {
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(path, "velho"));
        DurableFile f(path, QStringLiteral("dados.cds"));
        if (!before.isEmpty()) {
            f.openForWriting();
            if (before == QLatin1String("fail")) {
                // Lives only inside this block; the full disk rows of failures() use the same
                // limit, and here it makes the 1 MiB write throw.
                FileSizeLimit full(10);
                QVERIFY_THROWS_EXCEPTION(EFileError, f.writeAll(QByteArray(1024 * 1024, 'n')));
            } else {
                f.writeAll("novo");
                if (before == QLatin1String("commit"))
                    f.commit();
                else
                    f.cancel();
            }
        }
        // Read after setup, since in the already committed row the target already holds "novo";
        // the failing calls below must leave whatever is there.
        const QByteArray kept = readAll(path);
        // Both commit and writeAll must throw on a writer that is not open.
        QVERIFY_THROWS_EXCEPTION(EFileError, f.commit());
        QVERIFY_THROWS_EXCEPTION(EFileError, f.writeAll("outro"));
        QCOMPARE(readAll(path), kept);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dados.cds")});
    }

    // The scratch file's name tells which file it stands for, and no name a
    // user would pick passes for one.
    void scratchFileNameNamesItsTarget()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sorteio.cds"));
        DurableFile f(path);
        f.openForWriting();
        const QStringList names = entries(dir.path());
        QCOMPARE(names.size(), 1);
        // The scratch file's name is the target's name after a leading dot, then ".quelvo-tmp-"
        // and a suffix.
        QVERIFY2(names.front().startsWith(QStringLiteral(".Sorteio.cds.quelvo-tmp-")), qPrintable(names.front()));
        QCOMPARE(scratchFileTarget(names.front()), QStringLiteral("Sorteio.cds"));
        f.cancel();
        // A target name with several dots comes back whole, and a mixed-case suffix is accepted.
        QCOMPARE(scratchFileTarget(QStringLiteral(".ganha21.cds.danificado.quelvo-tmp-Zz9Zz9")),
                 QStringLiteral("ganha21.cds.danificado"));
        // These rejects pin the pattern: the suffix has exactly six ASCII letters or digits (five,
        // seven, a space and a non-ASCII letter all fail), the marker is lower case, the leading
        // dot and a non-empty target are required, and nothing may follow the suffix.
        for (const char *other : {"Sorteio.cds", ".Sorteio.cds.quelvo-tmp-", ".Sorteio.cds.quelvo-tmp-abc12",
                                  ".Sorteio.cds.quelvo-tmp-abc1234", ".Sorteio.cds.quelvo-tmp-ab c12",
                                  ".Sorteio.cds.quelvo-tmp-abç123", ".quelvo-tmp-abc123", "..quelvo-tmp-abc123",
                                  "Sorteio.cds.quelvo-tmp-abc123", ".Sorteio.cds.QUELVO-TMP-abc123",
                                  ".Sorteio.cds.quelvo-tmp-abc123.txt", "Sorteio.cds.tmp-abc123",
                                  "Sorteio.cds.tmp-backup", ".Sorteio.cds.tmp-abc123"})
            QVERIFY2(scratchFileTarget(QString::fromUtf8(other)).isEmpty(), other);
    }

    // The data reaches the disk before the file takes its place, and the
    // rename before the write counts: every write to the scratch file, its
    // sync, the rename over the target, the sync of the folder, in this order.
    void syncsTheDataAndTheRenameInOrder_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<int>("size");
        QTest::newRow("new file") << false << 100;
        // 3 MiB makes the writer issue several writes, so the check below must find the sync after
        // the last of them.
        QTest::newRow("replaced file, past the write buffer") << true << 3 * 1024 * 1024;
    }
    void syncsTheDataAndTheRenameInOrder()
    {
        QFETCH(bool, replacing);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Validadas.cds"));
        if (replacing)
            QVERIFY(writeRaw(path, "velho"));
        std::vector<Call> calls;
        {
            CallRecorder recorder;
            writeFileDurably(path, QByteArray(size, 'n'), QStringLiteral("Validadas.cds"));
            // Taken while the recorder still lives, filtered to this test's folder.
            calls = CallRecorder::within(dir.path());
        }
        QCOMPARE(readAll(path), QByteArray(size, 'n'));
        // The same canonical, encoded spelling as the recorded paths, so the string comparisons
        // below can match.
        const std::string folder = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()).toStdString();
        const std::string target = folder + "/Validadas.cds";
        const QString seen = describe(calls);
        // The scratch file is the one renamed over the target.
        std::string scratch;
        for (const Call &c : calls) {
            // The source of the rename onto the target is the scratch file; if several renames hit
            // the target, the last one wins.
            if (c.what == "rename" && c.to == target)
                scratch = c.path;
        }
        QVERIFY2(!scratch.empty(), qPrintable(seen));
        // Each step, the first call that does it after the step before.
        auto isWrite = [&](const Call &c) { return c.what == "write" && c.path == scratch; };
        auto isFileSync = [&](const Call &c) { return c.what == "fsync" && c.path == scratch; };
        auto isRename = [&](const Call &c) { return c.what == "rename" && c.path == scratch && c.to == target; };
        auto isFolderSync = [&](const Call &c) { return c.what == "fsync" && c.folder && c.path == folder; };
        // Searching from the end finds the last write to the scratch file; the sync must follow
        // it, not merely the first write.
        const auto lastWrite = std::find_if(calls.rbegin(), calls.rend(), isWrite);
        QVERIFY2(lastWrite != calls.rend(), qPrintable(seen));
        // base() of a reverse iterator points one past the element it denotes, so the search
        // starts just after the last write.
        const auto fileSync = std::find_if(lastWrite.base(), calls.end(), isFileSync);
        QVERIFY2(fileSync != calls.end(), qPrintable(QStringLiteral("no sync of the written data: ") + seen));
        const auto renamed = std::find_if(calls.begin(), calls.end(), isRename);
        // Iterators into the same vector compare by position, so this asserts the rename came
        // after the data sync.
        QVERIFY2(renamed > fileSync, qPrintable(QStringLiteral("renamed before the data was synced: ") + seen));
        // The folder sync is searched only from the rename onward; a folder sync before it would
        // not make the rename durable.
        const auto folderSync = std::find_if(renamed, calls.end(), isFolderSync);
        QVERIFY2(folderSync != calls.end(), qPrintable(QStringLiteral("no sync of the folder after the rename: ") + seen));
    }

    // A sync that fails is told in Portuguese. The file's own sync failing is
    // a write that failed: the old file is kept. The folder's failing after
    // the rename leaves the new file in place, unconfirmed, and says so. No
    // scratch file is left either way.
    void failedSyncIsAFailedWrite_data()
    {
        QTest::addColumn<int>("fileError");
        QTest::addColumn<int>("folderError");
        QTest::addColumn<QString>("phrase");   // empty: the write succeeds
        QTest::addColumn<bool>("oldKept");
        // With the data sync failing, the rename never happens and the old content is checked for.
        QTest::newRow("data, medium pulled out") << EIO << 0 << "erro de leitura ou gravação na mídia" << true;
        QTest::newRow("data, medium cannot sync") << EINVAL << 0 << "não permite confirmar que os dados chegaram ao disco"
                                                  << true;
        QTest::newRow("folder, medium pulled out") << 0 << EIO << "erro de leitura ou gravação na mídia" << false;
        // EINVAL from a folder sync is taken as the file system not offering it: no error, and the
        // new file stands.
        QTest::newRow("folder, file system cannot sync folders") << 0 << EINVAL << "" << false;
    }
    void failedSyncIsAFailedWrite()
    {
        QFETCH(int, fileError);
        QFETCH(int, folderError);
        QFETCH(QString, phrase);
        QFETCH(bool, oldKept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("premios.cds"));
        QVERIFY(writeRaw(path, "velho"));
        QString message;
        {
            CallRecorder failing(fileError, folderError);
            try {
                writeFileDurably(path, "novo", QStringLiteral("premios.cds"));
            } catch (const EFileError &e) {
                message = e.message();
            }
        }
        if (phrase.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
        } else {
            // The lead depends on whether the rename had already happened when the sync failed.
            const QString lead = oldKept ? QStringLiteral("Não foi possível gravar o arquivo 'premios.cds': ")
                                         : QStringLiteral("O arquivo 'premios.cds' foi gravado, mas o disco não "
                                                          "confirmou a gravação: ");
            QVERIFY2(message.startsWith(lead), qPrintable(message));
            QVERIFY2(message.contains(phrase), qPrintable(message));
            // EINVAL's general phrase, a file name the medium rejects (see errnoPhrase's EINVAL
            // row), must not be used for a failed sync.
            QVERIFY2(!message.contains(QStringLiteral("nome de arquivo")), qPrintable(message));
        }
        QCOMPARE(readAll(path), oldKept ? QByteArray("velho") : QByteArray("novo"));
        // Either way, only the target is left in the folder.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("premios.cds")});
    }

    // The medium pulled out right after one file's rename (the way the
    // tests of the tables make a folder sync fail): only that write fails,
    // with the new data already in place; the writes around it go through,
    // and the test's own recording goes on while the failure is armed.
    void folderSyncFailsOnlyAfterTheNamedRename()
    {
        QTemporaryDir dir;
        const QString prizes = dir.filePath(QStringLiteral("premios.cds"));
        const QString other = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(prizes, "velho"));
        QStringList failures;
        auto attempt = [&](const QString &path, const QByteArray &bytes) {
            try {
                writeFileDurably(path, bytes, QFileInfo(path).fileName());
            } catch (const EFileError &e) {
                failures << e.message();
            }
        };
        std::vector<Call> calls;
        {
            CallRecorder recorder;
            // Nested inside the recorder, so both act at once; the folder sync after the rename
            // onto premios.cds is made to fail.
            interpose::Scope pulled(interpose::failFolderSyncAfterRename(QStringLiteral("premios.cds")));
            // A write to a different file goes first and must not trip the armed failure.
            attempt(other, "dados");
            attempt(prizes, "novo");
            attempt(prizes, "de novo");
            calls = CallRecorder::within(dir.path());
        }
        // Two writes to premios.cds but one failure: the second of them goes through, which the
        // test requires of the armed failure.
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(QStringLiteral("O arquivo 'premios.cds' foi gravado, mas o disco não "
                                                       "confirmou a gravação: ")),
                 qPrintable(failures[0]));
        QVERIFY2(failures[0].contains(QStringLiteral("erro de leitura ou gravação na mídia")), qPrintable(failures[0]));
        // The last write landed, so the failed one left nothing that blocks the next.
        QCOMPARE(readAll(prizes), QByteArray("de novo"));
        QCOMPARE(readAll(other), QByteArray("dados"));
        const auto folderSyncs = std::count_if(calls.begin(), calls.end(), [](const Call &c) { return c.folder; });
        // One folder sync per attempt, three in all, the failed one included, showing the
        // recording kept working while the failure was armed.
        QVERIFY2(folderSyncs == 3, qPrintable(describe(calls)));
    }

    // A file replaced by root (the program started with sudo) stays its
    // owner's, so that the next start as the operator may write it.
    void replacedFileKeepsItsOwner()
    {
        // Giving a file to another owner needs root, so other users skip this case.
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sorteio.cds"));
        QVERIFY(writeRaw(path, "velho"));
        const QByteArray local = QFile::encodeName(path);
        // Ids that differ from root's 0, so a replacement made by root that took its own ownership
        // would show.
        QCOMPARE(::chown(local.constData(), 4321, 4322), 0);
        QCOMPARE(::chmod(local.constData(), 0640), 0);
        writeFileDurably(path, "novo");
        QCOMPARE(readAll(path), QByteArray("novo"));
        struct stat st {};
        QCOMPARE(::stat(local.constData(), &st), 0);
        QCOMPARE(int(st.st_uid), 4321);
        QCOMPARE(int(st.st_gid), 4322);
        // The mode is checked too, since the owner and the mode are checked together after the
        // replacement.
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

    // Each failure keeps the old file, leaves no scratch file, and names the
    // file with a Portuguese reason.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("full disk, small file") << "full" << 100 << "disco cheio";
        QTest::newRow("full disk, file past the buffer") << "full" << 1024 * 1024 << "disco cheio";
        QTest::newRow("folder gone") << "nofolder" << 10 << "inexistente";
        QTest::newRow("folder in place of the file") << "isdir" << 10 << "pasta";
        QTest::newRow("file in place of the folder") << "notdir" << 10 << "uma pasta do caminho é na verdade um arquivo";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(QString, phrase);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("dados.cds"));
        // Each kind sets up one situation: a missing folder, a folder where the file goes, a plain
        // file standing where a folder should be, or an old file to replace.
        if (kind == QLatin1String("nofolder"))
            path = dir.filePath(QStringLiteral("pendrive/dados.cds"));
        else if (kind == QLatin1String("isdir"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dados.cds")));
        else if (kind == QLatin1String("notdir")) {
            // A regular file named pendrive makes pendrive/dados.cds pass through a file, the row
            // whose phrase says a folder in the path is a file.
            QVERIFY(writeRaw(dir.filePath(QStringLiteral("pendrive")), "um arquivo"));
            path = dir.filePath(QStringLiteral("pendrive/dados.cds"));
        } else
            QVERIFY(writeRaw(path, "velho"));
        // The listing before the write; any scratch file or change left behind would show as a
        // difference below.
        const QStringList before = entries(dir.path());
        try {
            // Held inside the try block, so the limit is lifted when the exception leaves it,
            // before the old file is read back.
            std::unique_ptr<FileSizeLimit> full;
            if (kind == QLatin1String("full"))
                full = std::make_unique<FileSizeLimit>(10);
            writeFileDurably(path, QByteArray(size, 'n'), QStringLiteral("dados.cds"));
            QFAIL("no error raised");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo 'dados.cds': ")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(phrase), qPrintable(e.message()));
        }
        // For isdir this also shows the folder named dados.cds still stands.
        QCOMPARE(entries(dir.path()), before);
        // Only the full rows had an old file to keep.
        if (kind == QLatin1String("full"))
            QCOMPARE(readAll(path), QByteArray("velho"));
    }

    void phrasesArePortugueseWithTheSystemTextAsDetail_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("ENOSPC") << ENOSPC << "disco cheio";
        // EFBIG, a file past its size limit, is reported with the same full disk phrase as ENOSPC.
        QTest::newRow("EFBIG") << EFBIG << "disco cheio";
        QTest::newRow("EACCES") << EACCES << "sem permissão";
        QTest::newRow("EROFS") << EROFS << "protegida contra gravação";
        QTest::newRow("ENOENT") << ENOENT << "inexistente";
        QTest::newRow("EISDIR") << EISDIR << "pasta";
        QTest::newRow("EIO") << EIO << "mídia";
        QTest::newRow("ENOTDIR") << ENOTDIR << "uma pasta do caminho é na verdade um arquivo";
        QTest::newRow("EINVAL") << EINVAL << "nome de arquivo que a mídia não aceita";
        QTest::newRow("ELOOP") << ELOOP << "atalhos (links) demais";
    }
    void phrasesArePortugueseWithTheSystemTextAsDetail()
    {
        QFETCH(int, err);
        QFETCH(QString, phrase);
        QVERIFY(errnoPhrase(err).contains(phrase));
        // withDetail appends the system's own text as " (detalhe: ...)" after the Portuguese
        // phrase, whichever phrase it is given.
        QCOMPARE(withDetail(errnoPhrase(err), QStringLiteral("No space left on device")),
                 errnoPhrase(err) + QStringLiteral(" (detalhe: No space left on device)"));
        // An empty detail leaves the phrase unchanged, with no empty parentheses.
        QCOMPARE(withDetail(errnoPhrase(err), QString()), errnoPhrase(err));
    }

    void readFailureReasons()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.cds")));
        // A missing file and a missing folder in its path get different reasons.
        QVERIFY(readFailureReason(dir.filePath(QStringLiteral("nada.cds"))).contains(QStringLiteral("arquivo inexistente")));
        QVERIFY(readFailureReason(dir.filePath(QStringLiteral("sem/nada.cds"))).contains(QStringLiteral("pasta do arquivo não existe")));
        QVERIFY(readFailureReason(dir.filePath(QStringLiteral("pasta.cds"))).contains(QStringLiteral("pasta")));
        QVERIFY(writeRaw(dir.filePath(QStringLiteral("arquivo")), "x"));
        // The same reason holds whether the file in the path is the direct parent or sits higher
        // up.
        for (const char *name : {"arquivo/nada.cds", "arquivo/sem/nada.cds"})
            QVERIFY2(readFailureReason(dir.filePath(QString::fromLatin1(name)))
                         .contains(QStringLiteral("uma pasta do caminho é na verdade um arquivo")),
                     name);
    }
};

// Provides a main for the test without a GUI application; the moc include supplies the Q_OBJECT
// code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
