// The encrypted database connection: opening, keys, statements with bound
// parameters, errors, transactions and bulk execution.
#include "data/validation.h"
#include "platform/database.h"
#include "platform/table.h"

#include "support/diskfull.h"
#include "support/interpose.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Every database in these cases is opened with this key. The cannotOpen rows try other keys
// against a file made with it, and expect each to be refused.
const QByteArray kKey = "mirtaz";
// NUMERO is the primary key, so a second row with the same NUMERO is expected to raise
// EUniqueViolation. REGIONAL defaults to 0, which execManyStopsAtFirstFailure checks on a row
// inserted without it.
const char *kCreateValidadas =
    "CREATE TABLE VALIDADAS (NUMERO INTEGER ,DIGITO INTEGER ,LOTE INTEGER ,LAN INTEGER, "
    "CODAUT CHAR(5), REGIONAL INTEGER DEFAULT 0,PRIMARY KEY(NUMERO));";

// A file that cannot be opened reads as an empty array. A missing "-wal" log then gives empty
// bytes, and the contains checks on it pass.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// QVERIFY and QCOMPARE return only from this helper. The failure is recorded, but the calling case
// carries on after a failed write.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A small file system of its own (root only): full when `bytes` are used,
// and made read-only on demand. Unmounted when it goes.
class SmallDisk {
public:
    // The file system is mounted only when the effective user is root and the mount succeeds;
    // otherwise m_mounted stays false and callers skip. For example, kilobytes 4 gives the option
    // "size=4k".
    explicit SmallDisk(const QString &dir, int kilobytes) : m_dir(dir)
    {
        QDir().mkpath(dir);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = geteuid() == 0
                    && ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // MNT_DETACH makes the unmount lazy, so it goes through even while a file on it is still open.
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Remounts the same mount point read-only in place. It returns false when the remount is
    // refused, and callers check that.
    bool makeReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(m_dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
private:
    QString m_dir;
    bool m_mounted = false;
};

// The message without the system's own text that may follow as a detail.
QString withoutDetail(const QString &message)
{
    // remove() changes the string in place, so it works on a copy. The ".*" is greedy: everything
    // from the first "(detalhe: " to the last ")" goes. For example, "disco cheio (detalhe: disk
    // is full)" becomes "disco cheio ".
    QString m = message;
    return m.remove(QRegularExpression(QStringLiteral("\\(detalhe: .*\\)")));
}

// Words of the engine's own (English) messages that must stay in the detail.
const QStringList kEngineWords = {
    "constraint", "locked", "malformed", "unable", "already", "exists", "disk", "full", "readonly",
    "read-only", "database", "file", "error", "denied", "directory", "such",
};

// The table name is spliced into the text, because SQLite cannot bind identifiers as parameters.
// COUNT(*) always yields exactly one row, so at(0).at(0) is always present.
int countRows(Connection &c, const QString &table)
{
    return c.select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).rows.at(0).at(0).toInt();
}

// What a restart after a crash at this moment finds: the database and its
// log as they are now (the shared index is rebuilt by a start), opened in a
// folder of their own.
int validatedAfterACrash(const QString &dbPath)
{
    // The copies live only as long as this folder, which is removed when the function returns.
    QTemporaryDir restart;
    // The copies keep the name RegShow.db. SQLite finds a log by the database name plus "-wal", so
    // the copied log is paired with the copied database.
    for (const char *suffix : {"", "-wal"}) {
        const QString from = dbPath + QLatin1String(suffix);
        // A log that is no longer there, for example one folded back into the database and
        // removed, is skipped. The database file alone is then what the restart sees.
        if (QFile::exists(from))
            QFile::copy(from, restart.filePath(QStringLiteral("RegShow.db") + QLatin1String(suffix)));
    }
    // c is declared after restart, so it is destroyed first and closes the copied files before
    // their folder is removed. An open failure propagates to the caller.
    Connection c;
    c.open(restart.filePath(QStringLiteral("RegShow.db")), kKey);
    return countRows(c, QStringLiteral("VALIDADAS"));
}

} // namespace

// Each private slot is a QtTest case, run in declaration order. A slot with a _data companion runs
// once per row of that table, and QFETCH reads the row's values.
class TestDatabase : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run. Cases that share dbPath() rely on freshValidadas to start
    // clean. Cases that need an isolated folder make their own QTemporaryDir.
    QTemporaryDir m_dir;
    QString dbPath() const { return m_dir.filePath(QStringLiteral("RegShow.db")); }

    // A fresh database with an empty VALIDADAS table.
    void freshValidadas(Connection &c)
    {
        // The log and shared index are deleted with the database. A log left by an earlier case
        // must not be taken as belonging to the new file.
        QFile::remove(dbPath());
        QFile::remove(dbPath() + QStringLiteral("-wal"));
        QFile::remove(dbPath() + QStringLiteral("-shm"));
        // Opening a path with no file creates a new encrypted database there, which the cases rely
        // on.
        c.open(dbPath(), kKey);
        c.exec(QString::fromLatin1(kCreateValidadas));
    }

private slots:
    // Runs before every other slot. If the temporary folder could not be made, no case can run, so
    // the run fails here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void fileIsEncryptedAndReopens()
    {
        // A recognisable plain text. If it were written unencrypted, its bytes would appear
        // verbatim in the file or its log.
        const QString secret = QStringLiteral("SEGREDO-EM-CLARO-0123456789");
        {
            // The inner scope destroys this connection before the raw bytes are read.
            Connection c;
            freshValidadas(c);
            c.exec(QStringLiteral("CREATE TABLE NOTAS (TEXTO CHAR(60))"));
            c.exec(QStringLiteral("INSERT INTO NOTAS (TEXTO) VALUES (?)"), {secret});
            c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES (?,?,?,?,?,?)"),
                   {12345, 7, 1, 2, 3, QStringLiteral("54321")});
            c.close();
            QVERIFY(!c.connected());
        }
        const QByteArray bytes = readFile(dbPath());
        QVERIFY(bytes.size() >= 16);
        // A plain SQLite file starts with the 16-byte header "SQLite format 3" followed by a zero
        // byte. An encrypted one must not.
        QVERIFY(bytes.left(16) != QByteArray("SQLite format 3\0", 16));
        QVERIFY(!bytes.contains(secret.toUtf8()));
        // Schema text is also stored on disk in a plain database, so its absence shows the schema
        // pages are encrypted too.
        QVERIFY(!bytes.contains("CREATE TABLE"));
        // Whatever the log still holds is encrypted too.
        const QByteArray wal = readFile(dbPath() + QStringLiteral("-wal"));
        QVERIFY(!wal.contains(secret.toUtf8()));

        // Reading back both the text and the number with the same key shows that the encryption is
        // reversed on open.
        Connection c;
        c.open(dbPath(), kKey);
        QVERIFY(c.connected());
        const ResultSet r = c.select(QStringLiteral("SELECT TEXTO FROM NOTAS"));
        QCOMPARE(r.rows.size(), size_t(1));
        QCOMPARE(r.rows[0][0].toString(), secret);
        const ResultSet v = c.select(QStringLiteral("SELECT NUMERO, CODAUT FROM VALIDADAS"));
        QCOMPARE(v.rows[0][0], QVariant(12345));
        QCOMPARE(v.rows[0][1], QVariant(QStringLiteral("54321")));
    }

    // Every commit is synced: WAL with FULL sync (NORMAL syncs the log only
    // at checkpoints, so a power cut could take back a save already told).
    void walSyncedAtEveryCommit()
    {
        Connection c;
        freshValidadas(c);
        QCOMPARE(c.select(QStringLiteral("PRAGMA journal_mode")).rows[0][0].toString().toLower(), QStringLiteral("wal"));
        QCOMPARE(c.select(QStringLiteral("PRAGMA synchronous")).rows[0][0].toInt(), 2);   // FULL
    }

    void cannotOpen_data()
    {
        // An empty content means the real encrypted database, built with one row in cannotOpen.
        // Any other content is written raw over the file.
        QTest::addColumn<QByteArray>("content");   // file written before opening; empty = the encrypted db
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("reason");

        QTest::newRow("wrong key") << QByteArray() << QByteArray("outra") << QStringLiteral("senha incorreta");
        QTest::newRow("key differs by case") << QByteArray() << QByteArray("MIRTAZ") << QStringLiteral("senha incorreta");
        // The reason is only "senha", so any message about the key passes for an empty key.
        QTest::newRow("empty key") << QByteArray() << QByteArray() << QStringLiteral("senha");
        // 29 bytes repeated 200 times gives a 5800-byte text file that is not a database at all.
        QTest::newRow("text file") << QByteArray("isto nao e um banco de dados\n").repeated(200) << kKey
                                   << QStringLiteral("senha incorreta ou arquivo danificado");
        // 8192 bytes of one repeated byte value, long enough to look like whole pages.
        QTest::newRow("random bytes") << QByteArray(8192, '\xA5') << kKey
                                      << QStringLiteral("senha incorreta ou arquivo danificado");
    }

    void cannotOpen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, key);
        QFETCH(QString, reason);
        // The one-row database is closed when c leaves this block, before the refused open is
        // tried.
        if (content.isEmpty()) {
            Connection c;
            freshValidadas(c);
            c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {1});
        } else {
            // Only the written bytes may be seen by the open, so any log or index left from an
            // earlier case is removed.
            QFile::remove(dbPath() + QStringLiteral("-wal"));
            QFile::remove(dbPath() + QStringLiteral("-shm"));
            writeFile(dbPath(), content);
        }
        // Snapshot of the file, taken so that the refused open can be shown to write nothing.
        const QByteArray before = readFile(dbPath());

        Connection c;
        try {
            c.open(dbPath(), key);
            QFAIL("the database opened");
        } catch (const EDatabaseError &e) {
            // Each message must name the file and contain the row's reason.
            QVERIFY2(e.message().contains(QStringLiteral("RegShow.db")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // A failed open leaves the connection closed, and a later exec is refused with
        // EDatabaseError as on any closed connection.
        QVERIFY(!c.connected());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.exec(QStringLiteral("SELECT 1")));
        // A refused open leaves the file as it was.
        QCOMPARE(readFile(dbPath()), before);

        // Applies to the wrong-key and different-case rows only. The real key still finds the one
        // row, so the refused attempts did not damage the database.
        if (content.isEmpty() && !key.isEmpty()) {
            c.open(dbPath(), kKey);
            QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 1);
        }
    }

    void plainSqliteFileIsRefused()
    {
        // A database written without encryption is not ours.
        const QString path = m_dir.filePath(QStringLiteral("plain.db"));
        QFile::remove(path);
        // Opened with the plain SQLite API and no key, so the file is written unencrypted. The
        // header check afterwards proves it.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QCOMPARE(readFile(path).left(16), QByteArray("SQLite format 3\0", 16));

        Connection c;
        // Connection refuses the unencrypted file even with the right key, and stays closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.open(path, kKey));
        QVERIFY(!c.connected());
    }

    void folderThatDoesNotExist()
    {
        Connection c;
        // Folders that do not exist are not created by open; the call throws and the connection
        // stays closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.open(m_dir.filePath(QStringLiteral("nao/existe/RegShow.db")), kKey));
        QVERIFY(!c.connected());
    }

    // A new database that cannot be made (a full disk) leaves no empty file
    // behind; an empty file that was there before stays, and opens as an
    // empty database once there is room.
    void newDatabaseOnAFullDisk_data()
    {
        // "limit" caps file size through FileSizeLimit; "disk" fills a 4 KB tmpfs. The empty-file
        // row only uses the size limit.
        QTest::addColumn<QString>("full");
        QTest::addColumn<bool>("emptyFileBefore");
        QTest::newRow("file size limit") << "limit" << false;
        QTest::newRow("small disk") << "disk" << false;
        QTest::newRow("file size limit, empty file there") << "limit" << true;
    }
    void newDatabaseOnAFullDisk()
    {
        QFETCH(QString, full);
        QFETCH(bool, emptyFileBefore);
        // A folder of this case's own, so the listings compared below hold only files this case
        // made.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<SmallDisk> disk;
        if (full == QLatin1String("disk")) {
            // A 4 KB file system, which the filler below fills.
            disk = std::make_unique<SmallDisk>(folder, 4);
            if (!disk->mounted())
                QSKIP("needs root to mount a small disk");
            // Fill it up.
            QFile filler(QDir(folder).filePath(QStringLiteral("cheio.bin")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // Writes 512-byte blocks until a write comes back short or a flush fails. The flush
            // pushes buffered bytes to the file system, so a full disk shows up within the loop.
            while (filler.write(QByteArray(512, 'x')) == 512 && filler.flush()) {
            }
        }
        const QString path = QDir(folder).filePath(QStringLiteral("RegShow.db"));
        if (emptyFileBefore)
            writeFile(path, QByteArray());
        // Hidden files are listed too. An equal listing afterwards shows that no database, log or
        // index file was left. With emptyFileBefore, the empty file is in both listings and so
        // must still be there.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        {
            // The limit lives only in this inner scope, so the reopen after it has room again.
            std::unique_ptr<FileSizeLimit> limit;
            if (full == QLatin1String("limit"))
                limit = std::make_unique<FileSizeLimit>(512);
            Connection c;
            try {
                c.open(path, kKey);
                QFAIL("the database opened on a full disk");
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("disco cheio")), qPrintable(e.message()));
            }
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        // The small disk stays full, so that row ends without trying to reopen.
        if (disk)
            return;
        // With room again, an empty file, or no file, opens as an empty database, and the table
        // and one row fit.
        Connection c;
        c.open(path, kKey);
        c.exec(QString::fromLatin1(kCreateValidadas));
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {1});
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 1);
    }

    void nameMatchedWithoutCase()
    {
        {
            Connection c;
            freshValidadas(c);
            c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {77});
        }
        Connection c;
        // The spelling differs from the file on disk only in letter case. The case expects the
        // existing RegShow.db to be opened.
        c.open(m_dir.filePath(QStringLiteral("regshow.DB")), kKey);
        // path() reports the name as it is on disk, not as it was asked for.
        QCOMPARE(QFileInfo(c.path()).fileName(), QStringLiteral("RegShow.db"));
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 1);
        c.close();
        // No second file was created under the other spelling.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("regshow.DB"))));
    }

    void boundValuesStayData_data()
    {
        QTest::addColumn<QString>("value");
        // Each value holds quotes, SQL keywords, accented letters or parameter markers, which
        // would change the statement if they were spliced into its text.
        QTest::newRow("injection") << QStringLiteral("'); DROP TABLE VALIDADAS; --");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"aspas\"");
        QTest::newRow("accents") << QStringLiteral("Única São João ç");
        QTest::newRow("question mark") << QStringLiteral("?1 ? :a");
        // A null QString. The case expects it stored as empty text, not NULL.
        QTest::newRow("empty") << QString();
    }

    void boundValuesStayData()
    {
        QFETCH(QString, value);
        Connection c;
        freshValidadas(c);
        c.exec(QStringLiteral("CREATE TABLE REGIONAIS (CODREG INTEGER ,REGIONAL CHAR(30) ,PRIMARY KEY(CODREG));"));
        // ?1 and ?2 are numbered parameters. Exactly one row is reported as changed.
        QCOMPARE(c.exec(QStringLiteral("INSERT INTO REGIONAIS (CODREG, REGIONAL) VALUES (?1, ?2)"), {5, value}), 1);
        // The value is bound again in the WHERE clause. Finding exactly one row means it was
        // stored and compared unchanged.
        const ResultSet r = c.select(QStringLiteral("SELECT CODREG, REGIONAL FROM REGIONAIS WHERE REGIONAL = ?"), {value});
        QCOMPARE(r.rows.size(), size_t(1));
        QCOMPARE(r.rows[0][0], QVariant(5));
        QCOMPARE(r.rows[0][1].toString(), value);
        QVERIFY(!r.rows[0][1].isNull());   // an empty text is not NULL
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 0);   // still there
    }

    void valueStorage_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QVariant>("readBack");

        // Each row binds the value into LOTE, an INTEGER column, then reads back SQLite's typeof
        // and the value.
        QTest::newRow("int") << QVariant(42) << "integer" << QVariant(42);
        QTest::newRow("negative") << QVariant(-7) << "integer" << QVariant(-7);
        // INTEGER affinity turns text that reads as a whole number into an integer, so "0042" is
        // stored as integer 42.
        QTest::newRow("digits as text into INTEGER") << QVariant(QStringLiteral("0042")) << "integer" << QVariant(42);
        // 1 shifted left by 40 is 1099511627776, beyond 32 bits. It must come back as a qlonglong.
        QTest::newRow("64-bit") << QVariant(qlonglong(1) << 40) << "integer" << QVariant(qlonglong(1) << 40);
        QTest::newRow("null") << QVariant() << "null" << QVariant();
        // Text that is not a number keeps its type under INTEGER affinity and is stored as text.
        QTest::newRow("letters into INTEGER") << QVariant(QStringLiteral("abc")) << "text"
                                               << QVariant(QStringLiteral("abc"));
    }

    void valueStorage()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, storedType);
        QFETCH(QVariant, readBack);
        Connection c;
        freshValidadas(c);
        // NUMERO is a literal 1 and only LOTE is bound, so the single row's LOTE is the value
        // under test.
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, LOTE) VALUES (1, ?)"), {value});
        const ResultSet r = c.select(QStringLiteral("SELECT typeof(LOTE), LOTE FROM VALIDADAS"));
        QCOMPARE(r.rows[0][0].toString(), storedType);
        QCOMPARE(r.rows[0][1], readBack);
        // The type must match as well as the value. For example, 42 must read back as int, not as
        // qlonglong, while the 40-bit value must be qlonglong.
        QCOMPARE(r.rows[0][1].typeId(), readBack.typeId());
    }

    void codeColumnKeepsLeadingZeros()
    {
        Connection c;
        freshValidadas(c);
        // CODAUT is CHAR(5), which has text affinity, so "01230" keeps its leading zero. An
        // INTEGER column would store 1230.
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, CODAUT) VALUES (?, ?)"), {1, QStringLiteral("01230")});
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, CODAUT) VALUES (?, ?)"), {2, QString()});
        const ResultSet r = c.select(QStringLiteral("SELECT CODAUT, typeof(CODAUT) FROM VALIDADAS ORDER BY NUMERO"));
        QCOMPARE(r.rows[0][0], QVariant(QStringLiteral("01230")));
        QCOMPARE(r.rows[1][1].toString(), QStringLiteral("text"));   // empty code: empty text, not NULL
    }

    void statements()
    {
        Connection c;
        freshValidadas(c);
        // An older table without the two later columns, then its upgrade.
        c.exec(QStringLiteral("DROP TABLE VALIDADAS"));
        // Recreated without CODAUT and REGIONAL, so that the ALTER statements below add them as an
        // upgrade would.
        c.exec(QStringLiteral("CREATE TABLE VALIDADAS (NUMERO INTEGER ,DIGITO INTEGER ,LOTE INTEGER ,LAN INTEGER,"
                              "PRIMARY KEY(NUMERO));"));
        const QString ins = QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN) VALUES (?,?,?,?)");
        QCOMPARE(c.exec(ins, {10, 1, 2, 1}), 1);
        // Schema changes report 0 changed rows. The row already there is expected to read back the
        // default as empty text.
        QCOMPARE(c.exec(QStringLiteral("ALTER TABLE VALIDADAS ADD CODAUT CHAR(5) DEFAULT \"\";")), 0);
        QCOMPARE(c.exec(QStringLiteral("ALTER TABLE VALIDADAS ADD REGIONAL INTEGER DEFAULT 0;")), 0);
        ResultSet r = c.select(QStringLiteral("SELECT CODAUT, REGIONAL FROM VALIDADAS"));
        QCOMPARE(r.columns, QStringList({QStringLiteral("CODAUT"), QStringLiteral("REGIONAL")}));
        QCOMPARE(r.rows[0][0], QVariant(QString(QLatin1String(""))));
        QVERIFY(!r.rows[0][0].isNull());
        QCOMPARE(r.rows[0][1], QVariant(0));

        const QString ins6 = QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES (?,?,?,?,?,?)");
        // With row 10 (LOTE 2, LAN 1, REGIONAL 0), the table holds 11 (2,2,5), 12 (1,1,5) and 13
        // (1,2,6).
        QCOMPARE(c.exec(ins6, {11, 2, 2, 2, 5, QStringLiteral("11111")}), 1);
        QCOMPARE(c.exec(ins6, {12, 3, 1, 1, 5, QString()}), 1);
        QCOMPARE(c.exec(ins6, {13, 4, 1, 2, 6, QString()}), 1);

        // ORDER BY
        r = c.select(QStringLiteral("SELECT NUMERO FROM VALIDADAS ORDER BY LOTE,LAN;"));
        QCOMPARE(r.rows.size(), size_t(4));
        QCOMPARE(r.rows[0][0], QVariant(12));
        QCOMPARE(r.rows[1][0], QVariant(13));
        QCOMPARE(r.rows[2][0], QVariant(10));
        QCOMPARE(r.rows[3][0], QVariant(11));

        // GROUP BY with COUNT(*)
        r = c.select(QStringLiteral("SELECT REGIONAL, COUNT(*) AS QTD FROM VALIDADAS GROUP BY REGIONAL ORDER BY REGIONAL"));
        QCOMPARE(r.columns.at(1), QStringLiteral("QTD"));
        QCOMPARE(r.rows.size(), size_t(3));
        QCOMPARE(r.rows[1][0], QVariant(5));
        QCOMPARE(r.rows[1][1], QVariant(2));

        // UPDATE / DELETE with WHERE report the rows they touched.
        QCOMPARE(c.exec(QStringLiteral("UPDATE VALIDADAS SET REGIONAL = ? WHERE LOTE = ?"), {9, 1}), 2);
        QCOMPARE(c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS REGIONAIS (CODREG INTEGER ,REGIONAL CHAR(30) ,"
                                       "PRIMARY KEY(CODREG));")), 0);   // not the previous UPDATE's count
        // No row has NUMERO 999, so the count is 0.
        QCOMPARE(c.exec(QStringLiteral("UPDATE VALIDADAS SET REGIONAL = ? WHERE NUMERO = ?"), {9, 999}), 0);
        QCOMPARE(c.exec(QStringLiteral("DELETE FROM VALIDADAS WHERE NUMERO = ?"), {10}), 1);
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 3);
        // After deleting 10, three rows remain, and a DELETE without WHERE reports all 3.
        QCOMPARE(c.exec(QStringLiteral("DELETE FROM VALIDADAS")), 3);
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 0);
        // An empty result still carries its column names: the 4 original columns and the 2 added
        // ones.
        QCOMPARE(c.select(QStringLiteral("SELECT * FROM VALIDADAS")).columns.size(), qsizetype(6));
    }

    void primaryKeyViolation()
    {
        Connection c;
        freshValidadas(c);
        const QString ins = QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES (?,?,?,?,?,?)");
        c.exec(ins, {100, 1, 0, 0, 0, QString()});
        c.exec(ins, {101, 2, 0, 0, 0, QString()});
        try {
            // Same NUMERO as the first row, with every other column different.
            c.exec(ins, {100, 9, 9, 9, 9, QString()});
            QFAIL("duplicate key accepted");
        } catch (const EUniqueViolation &e) {
            QVERIFY(e.isUniqueViolation());
            QVERIFY(e.isConstraintViolation());
            // The primary-key failure reaches the caller with SQLite's constraint code and its
            // extended primary-key code.
            QCOMPARE(e.resultCode(), SQLITE_CONSTRAINT);
            QCOMPARE(e.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
            QVERIFY2(e.engineMessage().contains(QStringLiteral("UNIQUE constraint failed")), qPrintable(e.engineMessage()));
            QVERIFY(e.message().contains(e.engineMessage()));
            QVERIFY(e.message().contains(QStringLiteral("RegShow.db")));
            // A single exec reports no row index. execMany reports the failing row's position
            // instead.
            QCOMPARE(e.row(), -1);
        }
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 2);
        // The first row keeps DIGITO 1, so the refused insert did not replace it.
        QCOMPARE(c.select(QStringLiteral("SELECT DIGITO FROM VALIDADAS WHERE NUMERO = ?"), {100}).rows[0][0], QVariant(1));
        // The connection goes on working.
        c.exec(ins, {102, 3, 0, 0, 0, QString()});
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 3);
    }

    void otherFailures_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<bool>("constraint");
        QTest::addColumn<QString>("engineText");

        // Only the NOT NULL row is a constraint violation. The other three fail before any row is
        // touched.
        QTest::newRow("not null") << QStringLiteral("INSERT INTO NN (A) VALUES (?)") << QVariantList{QVariant()} << true
                                  << QStringLiteral("NOT NULL");
        QTest::newRow("missing table") << QStringLiteral("SELECT * FROM NADA") << QVariantList{} << false
                                       << QStringLiteral("no such table");
        QTest::newRow("syntax") << QStringLiteral("SELEC * FROM NN") << QVariantList{} << false
                                << QStringLiteral("syntax error");
        QTest::newRow("missing column") << QStringLiteral("UPDATE NN SET B = ?") << QVariantList{1} << false
                                        << QStringLiteral("no such column");
    }

    void otherFailures()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(bool, constraint);
        QFETCH(QString, engineText);
        Connection c;
        freshValidadas(c);
        // NN has one NOT NULL column and no column B, which the rows rely on.
        c.exec(QStringLiteral("CREATE TABLE NN (A INTEGER NOT NULL)"));
        try {
            c.exec(sql, params);
            QFAIL("statement accepted");
        } catch (const EUniqueViolation &) {
            QFAIL("reported as a duplicate key");
        } catch (const ESQLError &e) {
            QCOMPARE(e.isConstraintViolation(), constraint);
            QVERIFY(!e.isUniqueViolation());
            QVERIFY2(e.engineMessage().contains(engineText), qPrintable(e.engineMessage()));
        }
    }

    void misuseIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");

        // Two statements in one text: the INSERT must not run on its own.
        QTest::newRow("two statements") << QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (1); DELETE FROM VALIDADAS")
                                        << QVariantList{};
        QTest::newRow("too few params") << QStringLiteral("INSERT INTO VALIDADAS (NUMERO, LOTE) VALUES (?, ?)")
                                        << QVariantList{1};
        QTest::newRow("too many params") << QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)")
                                         << QVariantList{1, 2};
        // Neither an empty text nor a text that is only a comment holds a statement, and both must
        // be refused.
        QTest::newRow("empty") << QString() << QVariantList{};
        QTest::newRow("only a comment") << QStringLiteral("-- nada") << QVariantList{};
    }

    void misuseIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        Connection c;
        freshValidadas(c);
        // The one row present before the refused call. Afterwards it must be the only row, with
        // nothing added or deleted.
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {50});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.exec(sql, params));
        // Nothing ran.
        const ResultSet r = c.select(QStringLiteral("SELECT NUMERO FROM VALIDADAS"));
        QCOMPARE(r.rows.size(), size_t(1));
        QCOMPARE(r.rows[0][0], QVariant(50));
    }

    // A database whose file name holds "%2" is named as it is in a message
    // that has more values after the name.
    void percentInFileNameKept()
    {
        // The file name holds "%2" as a literal part.
        const QString path = m_dir.filePath(QStringLiteral("Reg%2Show.db"));
        Connection c;
        c.open(path, kKey);
        c.exec(QString::fromLatin1(kCreateValidadas));
        try {
            // Two placeholders and one value, so the message reports the counts 2 and 1 after the
            // file name.
            c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, LOTE) VALUES (?, ?)"), {1});
            QFAIL("a statement with a missing value ran");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Reg%2Show.db")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("espera 2 parâmetro(s), mas recebeu 1")), qPrintable(e.message()));
        }
    }

    void trailingSemicolonsAndCommentsAreFine()
    {
        Connection c;
        freshValidadas(c);
        // A trailing empty statement and a comment after the single statement are accepted, unlike
        // the two-statement text refused in misuseIsRefused.
        QCOMPARE(c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?);  ; -- fim\n"), {1}), 1);
        QCOMPARE(c.select(QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;")).rows.size(), size_t(1));
    }

    void selectRefusesNonQueries()
    {
        Connection c;
        freshValidadas(c);
        // select() refuses a statement that is not a query.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.select(QStringLiteral("CREATE TABLE X (A INTEGER)")));
        // X does not exist, so the refused CREATE was not run either.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.select(QStringLiteral("SELECT * FROM X")));   // never created
    }

    void transactions()
    {
        Connection c;
        freshValidadas(c);
        const QString ins = QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)");
        QVERIFY(!c.inTransaction());
        // Nothing to undo, and this must not throw.
        c.rollback();   // nothing to undo: no error

        c.begin();
        QVERIFY(c.inTransaction());
        // A second begin while a transaction is open is refused, and the transaction stays open.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.begin());
        c.exec(ins, {1});
        c.exec(ins, {2});
        // Undoes rows 1 and 2, so the table is empty again.
        c.rollback();
        QVERIFY(!c.inTransaction());
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 0);

        c.begin();
        c.exec(ins, {3});
        c.commit();
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 1);
        // commit() with no open transaction is refused.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.commit());

        // The scoped form undoes the work when an error leaves the scope.
        try {
            // The duplicate 3 throws before t.commit(). Leaving the scope undoes the whole
            // transaction, so row 4 goes too and only the committed 3 remains.
            Transaction t(c);
            c.exec(ins, {4});
            c.exec(ins, {3});   // duplicate
            t.commit();
            QFAIL("duplicate accepted");
        } catch (const EUniqueViolation &) {
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 1);
        {
            // With commit() reached, row 5 stays, giving 2 rows.
            Transaction t(c);
            c.exec(ins, {5});
            t.commit();
        }
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 2);

        // Committed work survives a reopen.
        c.close();
        // Reopening reads from disk, so the 2 rows count only if the commits were written.
        c.open(dbPath(), kKey);
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 2);
    }

    // A commit whose sync of the log fails: the engine reports the failure
    // and may keep the commit in the log, where a restart finds it. The
    // connection is opened again before the failure is raised, and then
    // shows what a restart after a crash shows, whichever way it went.
    void failedCommitSettledAsARestartSeesIt_data()
    {
        QTest::addColumn<bool>("transaction");
        QTest::addColumn<bool>("everySync");   // the disk keeps failing
        QTest::addColumn<int>("expected");     // rows a restart shows
        QTest::addColumn<bool>("folderToo");   // the folder's syncs fail as well
        // The table starts with one row. A transaction adding 2 and 3 gives 3 if the commit is
        // kept and 1 if not. A DELETE of everything gives 0 if kept and 1 if not.
        QTest::newRow("transaction, first sync fails") << true << false << 1 << false;
        QTest::newRow("transaction, every sync fails") << true << true << 3 << false;
        QTest::newRow("single statement, first sync fails") << false << false << 1 << false;
        QTest::newRow("single statement, every sync fails") << false << true << 0 << false;
        QTest::newRow("transaction, every sync fails, the folder's too") << true << true << 3 << true;
        QTest::newRow("single statement, every sync fails, the folder's too") << false << true << 0 << true;
    }
    void failedCommitSettledAsARestartSeesIt()
    {
        QFETCH(bool, transaction);
        QFETCH(bool, everySync);
        QFETCH(int, expected);
        QFETCH(bool, folderToo);
        Connection c;
        freshValidadas(c);
        const QString ins = QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)");
        // The single row present before the failing commit, the base of every expected count.
        c.exec(ins, {1});
        // settled is set only when ECommitFailed arrives. reopened takes e.settled(). seen stays
        // -1 when the connection is closed, which then fails the comparison with restart.
        bool settled = false;
        bool reopened = false;   // settled: closed completely and opened again
        int seen = -1;
        int restart = -1;
        {
            // Passed !everySync, so a true second argument belongs to the rows where only the
            // first sync of the log fails.
            interpose::Hook log = interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), !everySync);
            // Each file event goes to this handler for as long as disk exists. A folder sync fails
            // with EIO when folderToo is set; every other event is answered by the log hook.
            interpose::Scope disk([log, folderToo](const interpose::Event &e) mutable {
                if (folderToo && e.isFolderSync())
                    return EIO;
                return log(e);
            });
            try {
                if (transaction) {
                    Transaction t(c);
                    c.exec(ins, {2});
                    c.exec(ins, {3});
                    t.commit();
                } else {
                    c.exec(QStringLiteral("DELETE FROM VALIDADAS"));
                }
                QFAIL("the failed sync was not reported");
            } catch (const ECommitFailed &e) {
                settled = true;
                reopened = e.settled();
            } catch (const ESQLError &) {
            }
            // Either way, no transaction is left open after the failure.
            QVERIFY(!c.inTransaction());
            if (c.connected())
                seen = countRows(c, QStringLiteral("VALIDADAS"));
            restart = validatedAfterACrash(dbPath());   // killed now, the disk still failing
        }
        // The reopened connection must show exactly what a restart shows.
        QCOMPARE(seen, restart);
        QVERIFY(settled);
        QVERIFY(reopened);
        QCOMPARE(restart, expected);
        // The connection goes on as usual.
        c.exec(ins, {10});
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), expected + 1);
    }

    // The close after a failed commit may copy the log into the database
    // and remove it, leaving the failed commit out; that removal is made
    // lasting before the failure is told, or a power cut could bring the
    // log, and the commit told as not made, back.
    void failedCommitLogRemovalSynced()
    {
        Connection c;
        freshValidadas(c);
        // canonicalFilePath resolves links, so a temporary folder reached through one still
        // matches the path an event reports.
        const QString folder = QFileInfo(m_dir.path()).canonicalFilePath();
        QStringList seen;
        {
            // The second callback only observes. It records successful log removals and successful
            // syncs of this folder, in the order they happen.
            interpose::Scope disk(interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), true),
                                  [&](const interpose::Event &e) {
                                      if (!e.ok())
                                          return;
                                      if (e.call == interpose::Call::Unlink && e.name() == QLatin1String("RegShow.db-wal"))
                                          seen << QStringLiteral("log removed");
                                      else if (e.isFolderSync() && QString::fromStdString(e.path) == folder)
                                          seen << QStringLiteral("folder synced");
                                  });
            QVERIFY_THROWS_EXCEPTION(ECommitFailed,
                                     c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {1}));
        }
        // Searching for a folder sync from the removal's position onward requires a sync after the
        // removal. For example, ["folder synced", "log removed", "folder synced"] gives 1 and then
        // 2, and passes. Without the last entry, the second search gives -1.
        const qsizetype removed = seen.indexOf(QStringLiteral("log removed"));
        QVERIFY2(removed >= 0, qPrintable(seen.join(QStringLiteral(", "))));
        QVERIFY2(seen.indexOf(QStringLiteral("folder synced"), removed) > removed, qPrintable(seen.join(QStringLiteral(", "))));
    }

    // The database cannot be opened again after a failed commit (its file
    // went): the failure says so, and no new, empty database takes its place.
    void failedCommitNotReopened()
    {
        Connection c;
        freshValidadas(c);
        const QString aside = dbPath() + QStringLiteral(".aside");
        QFile::remove(aside);
        // The same kind of hook as the first-sync-fails rows of
        // failedCommitSettledAsARestartSeesIt.
        const interpose::Hook failOnce = interpose::failSyncOf(QStringLiteral("RegShow.db-wal"), true);
        // As soon as the log is removed, the database is moved aside, so the reopen that follows
        // finds no file at dbPath().
        interpose::Scope disk(failOnce, [this, aside](const interpose::Event &e) {
            if (e.call == interpose::Call::Unlink && e.ok() && e.name() == QLatin1String("RegShow.db-wal"))
                QFile::rename(dbPath(), aside);
        });
        try {
            c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {1});
            QFAIL("the failed sync was not reported");
        } catch (const ECommitFailed &e) {
            // settled() is false because the reopen failed. The message states that and then gives
            // the open failure's own text.
            QVERIFY(!e.settled());
            QVERIFY2(e.message().contains(QStringLiteral("não pôde ser aberto de novo para saber o que ficou gravado")),
                     qPrintable(e.message()));
            // Why it could not be opened follows.
            QVERIFY2(e.message().contains(QStringLiteral("Não foi possível abrir o banco de dados RegShow.db")),
                     qPrintable(e.message()));
        }
        QVERIFY(!c.connected());
        // No new empty database was created in place of the moved file.
        QVERIFY(!QFile::exists(dbPath()));
        // Restores the moved file to its original name.
        QVERIFY(QFile::rename(aside, dbPath()));
    }

    void execManyStopsAtFirstFailure_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("autocommit") << false;
        QTest::newRow("inside a transaction") << true;
    }

    void execManyStopsAtFirstFailure()
    {
        QFETCH(bool, inTransaction);
        Connection c;
        freshValidadas(c);
        // NUMERO 3 is already present, so the third parameter row collides with it.
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO) VALUES (?)"), {3});
        const std::vector<QVariantList> rows = {
            {1, 1, 0, 0, 7}, {2, 2, 0, 0, 7}, {3, 3, 0, 0, 7}, {4, 4, 0, 0, 7}};
        if (inTransaction)
            c.begin();
        try {
            c.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL) VALUES (?,?,?,?,?)"), rows);
            QFAIL("duplicate accepted");
        } catch (const EUniqueViolation &e) {
            // Rows count from 0, so the third row, with NUMERO 3, is row 2.
            QCOMPARE(e.row(), 2);
        }
        if (inTransaction) {
            // The failure leaves an open transaction open, and committing it keeps rows 1 and 2.
            QVERIFY(c.inTransaction());
            c.commit();
        }
        const ResultSet r = c.select(QStringLiteral("SELECT NUMERO, REGIONAL FROM VALIDADAS ORDER BY NUMERO"));
        // Rows 1 and 2 went in before the failure, row 4 never ran, and the existing 3 remains: 3
        // rows.
        QCOMPARE(r.rows.size(), size_t(3));
        QCOMPARE(r.rows[0][0], QVariant(1));
        QCOMPARE(r.rows[0][1], QVariant(7));
        QCOMPARE(r.rows[1][0], QVariant(2));
        QCOMPARE(r.rows[2][0], QVariant(3));
        QCOMPARE(r.rows[2][1], QVariant(0));   // the row that was there is untouched (column default)
    }

    void execManyAppliesAll()
    {
        Connection c;
        freshValidadas(c);
        std::vector<QVariantList> rows;
        for (int n = 1; n <= 500; ++n)
            rows.push_back({n, n % 10, n / 100, n % 100, n % 2 ? QVariant() : QVariant(n)});
        c.begin();
        QCOMPARE(c.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL) VALUES (?,?,?,?,?)"), rows),
                 500);
        c.commit();
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 500);
        // Bindings do not leak from one row to the next.
        QCOMPARE(c.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS WHERE REGIONAL IS NULL")).rows[0][0], QVariant(250));
        // An empty list of parameter rows runs nothing and reports 0.
        QCOMPARE(c.execMany(QStringLiteral("DELETE FROM VALIDADAS WHERE NUMERO = ?"), {}), 0);
        // A parameter row of the wrong size is refused like a failing row.
        try {
            // The third row has two values for one placeholder. Rows {1} and {2} are deleted
            // before it fails, and {5} never runs, so 500 becomes 498.
            c.execMany(QStringLiteral("DELETE FROM VALIDADAS WHERE NUMERO = ?"), {{1}, {2}, {3, 4}, {5}});
            QFAIL("bad row accepted");
        } catch (const EDatabaseError &) {
        }
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 498);
    }

    void repeatedStatementsFollowSchemaChanges()
    {
        // exec() keeps statements prepared between calls; they must follow
        // the table as it is dropped, created and altered.
        Connection c;
        freshValidadas(c);
        const QString ins = QStringLiteral("INSERT INTO T (A) VALUES (?)");
        c.exec(QStringLiteral("CREATE TABLE T (A INTEGER PRIMARY KEY)"));
        QCOMPARE(c.exec(ins, {1}), 1);
        c.exec(QStringLiteral("ALTER TABLE T ADD B CHAR(5) DEFAULT 'x'"));
        QCOMPARE(c.exec(ins, {2}), 1);
        QCOMPARE(c.select(QStringLiteral("SELECT B FROM T WHERE A = ?"), {2}).rows[0][0], QVariant(QStringLiteral("x")));
        c.exec(QStringLiteral("DROP TABLE T"));
        // The held statement must not bind to the dropped table, so it fails with ESQLError.
        QVERIFY_THROWS_EXCEPTION(ESQLError, c.exec(ins, {3}));
        // A rebuilt T where A is now the second column. The same text must insert into A in its
        // new place.
        c.exec(QStringLiteral("CREATE TABLE T (Z INTEGER, A INTEGER PRIMARY KEY)"));
        QCOMPARE(c.exec(ins, {4}), 1);
        QCOMPARE(c.select(QStringLiteral("SELECT A, Z FROM T")).rows.size(), size_t(1));

        // Many different statements in turn, each run twice.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 40; ++i) {
                // 40 distinct texts, differing only in the literal Z, each run once per round.
                const QString sql = QStringLiteral("INSERT INTO T (Z, A) VALUES (%1, ?)").arg(i);
                // Round 0 inserts A from 10 to 49 and round 1 from 1010 to 1049. With the earlier
                // A of 4, that makes 81 rows.
                QCOMPARE(c.exec(sql, {1000 * round + i + 10}), 1);
            }
        }
        QCOMPARE(countRows(c, QStringLiteral("T")), 81);
        // A = 1049 comes from round 1 with i = 39, so Z is 39.
        QCOMPARE(c.select(QStringLiteral("SELECT Z FROM T WHERE A = ?"), {1049}).rows[0][0], QVariant(39));

        // A reopened connection starts afresh.
        c.close();
        c.open(dbPath(), kKey);
        // The statement is prepared afresh on the reopened connection and adds the 82nd row.
        QCOMPARE(c.exec(ins, {5000}), 1);
        QCOMPARE(countRows(c, QStringLiteral("T")), 82);
    }

    void closedConnectionRefuses()
    {
        Connection c;
        QVERIFY(!c.connected());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.exec(QStringLiteral("SELECT 1")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.select(QStringLiteral("SELECT 1")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.begin());
        // Refused even with one empty parameter row, since the connection is closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.execMany(QStringLiteral("SELECT 1"), {{}}));
        // rollback() and close() on a closed connection do nothing and must not throw.
        c.rollback();
        c.close();
    }

    // The common causes of a database failure each get their Portuguese
    // phrase; the engine's own text is at most a detail after it.
    void commonFailuresArePortuguese_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("phrase");
        // Each situation text picks a branch in commonFailuresArePortuguese that brings about that
        // failure.
        QTest::newRow("card already saved") << "duplicate card" << "a cartela já está validada e salva";
        QTest::newRow("regional code already used") << "duplicate regional" << "já existe uma regional com esse código";
        QTest::newRow("locked by another connection") << "locked" << "está bloqueado por outro programa";
        QTest::newRow("damaged page, reading") << "damaged read" << "está danificado";
        QTest::newRow("damaged page, creating the table again") << "damaged create" << "está danificado";
        QTest::newRow("folder in place of the file") << "folder" << "existe uma pasta com esse nome no lugar do arquivo";
        QTest::newRow("missing folder") << "missing folder" << "a pasta do arquivo não existe";
        QTest::newRow("file size limit reached") << "size limit" << "disco cheio";
        QTest::newRow("small disk full") << "small disk" << "disco cheio";
        QTest::newRow("read-only media") << "read-only media" << "protegida contra gravação";
        QTest::newRow("read-only file") << "read-only file" << "só pode ser lido";
    }

    void commonFailuresArePortuguese()
    {
        QFETCH(QString, situation);
        QFETCH(QString, phrase);
        // A folder of each row's own, so a mount, a folder in the file's place or changed
        // permissions cannot reach other rows.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("RegShow.db"));
        const QString ins = QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES (?,?,?,?,?,?)");
        // Declared at function scope, so a mounted small disk stays until after the message
        // checks.
        std::unique_ptr<SmallDisk> disk;
        // Creates both tables and inserts NUMERO 1 to rows, in one transaction, each with code
        // "12345". The connection closes when the lambda returns. With rows 0, execMany gets an
        // empty list.
        auto prepare = [&](int rows) {
            Connection c;
            c.open(path, kKey);
            c.exec(QString::fromLatin1(kCreateValidadas));
            c.exec(QStringLiteral("CREATE TABLE REGIONAIS (CODREG INTEGER ,REGIONAL CHAR(30) ,PRIMARY KEY(CODREG));"));
            std::vector<QVariantList> params;
            for (int n = 1; n <= rows; ++n)
                params.push_back({n, n % 10, n / 100, n % 100, 0, QStringLiteral("12345")});
            Transaction tx(c);
            c.execMany(ins, params);
            tx.commit();
        };

        QString message;
        try {
            if (situation == QLatin1String("duplicate card")) {
                prepare(10);
                Connection c;
                c.open(path, kKey);
                // NUMERO 7 is among the 10 rows already saved.
                c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,REGIONAL) VALUES (?,?,0)"), {7, 7});
            } else if (situation == QLatin1String("duplicate regional")) {
                prepare(0);
                Connection c;
                c.open(path, kKey);
                c.exec(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {3, QStringLiteral("Centro")});
                // CODREG 3 was inserted by the statement before.
                c.exec(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {3, QStringLiteral("Norte")});
            } else if (situation == QLatin1String("locked")) {
                prepare(10);
                sqlite3 *other = nullptr;
                // A second connection through the plain API. sqlite3_key applies the same key so
                // it can read the encrypted file.
                QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
                const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
                QCOMPARE(sqlite3_key(other, kKey.constData(), int(kKey.size())), SQLITE_OK);
                // BEGIN IMMEDIATE takes the write lock, and the transaction is left open until the
                // scope guard closes this handle. The insert through c therefore meets a locked
                // database.
                QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO VALIDADAS (NUMERO) VALUES (500);",
                                      nullptr, nullptr, nullptr), SQLITE_OK);
                Connection c;
                c.open(path, kKey);
                sqlite3_busy_timeout(c.handle(), 50);   // no need to wait the full time here
                c.exec(ins, {900, 1, 0, 0, 0, QString()});
            } else if (situation.startsWith(QLatin1String("damaged"))) {
                // 5000 rows make a file of many pages, so the overwrite lands away from the first
                // page.
                prepare(5000);
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.size() > 40000);
                // 64 bytes are overwritten at the midpoint of the file. For example, a 200000-byte
                // file is damaged from offset 100000.
                QVERIFY(f.seek(f.size() / 2));
                f.write(QByteArray(64, 'Z'));
                f.close();
                Connection c;
                c.open(path, kKey);   // the first page is whole: the damage shows later
                if (situation == QLatin1String("damaged read")) {
                    c.select(QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;"));
                } else {
                    // The read error is swallowed so that CREATE TABLE meets the damage. Its
                    // message must report damage, not an existing table.
                    try {
                        c.select(QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;"));
                    } catch (const EDatabaseError &) {
                    }
                    c.exec(QString::fromLatin1(kCreateValidadas));
                }
            } else if (situation == QLatin1String("folder")) {
                // A folder with the database's name stands where the file would be.
                QVERIFY(QDir().mkdir(path));
                Connection c;
                c.open(path, kKey);
            } else if (situation == QLatin1String("missing folder")) {
                // The file name stays RegShow.db, so the message check below still finds it.
                path = dir.filePath(QStringLiteral("semPasta/RegShow.db"));
                Connection c;
                c.open(path, kKey);
            } else if (situation == QLatin1String("size limit")) {
                prepare(0);
                Connection c;
                c.open(path, kKey);
                // The file is capped at 16 KB while a 256 KB blob is inserted.
                FileSizeLimit full(16 * 1024);
                c.exec(QStringLiteral("CREATE TABLE FOTOS (DADOS BLOB)"));
                c.exec(QStringLiteral("INSERT INTO FOTOS (DADOS) VALUES (?)"), {QByteArray(256 * 1024, 'x')});
            } else if (situation == QLatin1String("small disk") || situation == QLatin1String("read-only media")) {
                // A 256 KB file system, which the 100 prepared rows fit in and a 512 KB blob does
                // not.
                disk = std::make_unique<SmallDisk>(dir.filePath(QStringLiteral("disco")), 256);
                if (!disk->mounted())
                    QSKIP("a small file system of its own needs root");
                path = dir.filePath(QStringLiteral("disco/RegShow.db"));
                prepare(100);
                if (situation == QLatin1String("small disk")) {
                    Connection c;
                    c.open(path, kKey);
                    c.exec(QStringLiteral("CREATE TABLE FOTOS (DADOS BLOB)"));
                    c.exec(QStringLiteral("INSERT INTO FOTOS (DADOS) VALUES (?)"), {QByteArray(512 * 1024, 'x')});
                } else {
                    // Remounted read-only after the rows were written, so the open finds data but
                    // the insert cannot be stored.
                    QVERIFY(disk->makeReadOnly());
                    Connection c;
                    c.open(path, kKey);
                    c.exec(ins, {900, 1, 0, 0, 0, QString()});
                }
            } else if (situation == QLatin1String("read-only file")) {
                // Root ignores file permissions, so the read-only file would still accept the
                // write.
                if (geteuid() == 0)
                    QSKIP("root writes into read-only files");
                prepare(10);
                // Only the owner may read, and no one may write.
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
                Connection c;
                c.open(path, kKey);
                c.exec(ins, {900, 1, 0, 0, 0, QString()});
            } else {
                QFAIL("unknown situation");
            }
            // Reached only when the branch raised no EDatabaseError.
            QFAIL("no failure");
        } catch (const EDatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("RegShow.db")), qPrintable(message));
        QVERIFY2(message.contains(phrase), qPrintable(message));
        // After the detail is cut off, no engine word may remain. For example, "disco cheio
        // (detalhe: database or disk is full)" passes, since "disk" and "full" sit inside the
        // detail.
        const QString own = withoutDetail(message);
        for (const QString &word : kEngineWords)
            QVERIFY2(!own.contains(word, Qt::CaseInsensitive), qPrintable(message));
    }

    // A range validated against a saved list opened before a card of the
    // range was saved meets that card in the database: the message says the
    // card is already saved, and the cards before it stay saved.
    void rangeMeetingASavedCard()
    {
        Connection c;
        freshValidadas(c);
        // The saved list is opened while VALIDADAS is still empty, and it is not refreshed after
        // the insert below.
        Query saved;
        saved.setConnection(&c);
        saved.setSQL(QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;"));
        saved.open();   // empty, as last opened
        // Card 105 is saved after the list was opened, so the list does not show it.
        c.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL) VALUES (?,?,0,0,0)"), {105, 3});
        // An in-memory table with the three fields that validateRange is given as the movement.
        Table movement;
        movement.addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
        movement.addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
        movement.addFieldDef(QStringLiteral("Lan"), FieldType::Integer);
        movement.createDataSet();
        try {
            // The case expects validation to stop at card 105 with the saved-card message, keeping
            // the cards validated before it.
            validation::validateRange(QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("110"), movement, saved, c);
            QFAIL("the range went through a saved card");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("a cartela já está validada e salva")), qPrintable(e.message()));
            // Once the detail is removed, the message must not mention a constraint.
            QVERIFY2(!withoutDetail(e.message()).contains(QStringLiteral("constraint"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        QCOMPARE(countRows(c, QStringLiteral("VALIDADAS")), 6);   // 100 to 104, and 105
    }
};

// Builds main around QCoreApplication, with no GUI, and runs every slot of TestDatabase.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
