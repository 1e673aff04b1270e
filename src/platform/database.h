#pragma once
// The local encrypted database: one SQLCipher connection, statements run with
// bound parameters only, and queries opened into datasets (all rows fetched).
#include "dataset.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// A statement the engine refused. message() is Portuguese and names the
// database file and the cause; the engine's own text (engineMessage())
// follows only as a detail.
// Callers tell kinds of failure apart by the engine's result codes:
//   catch (const EUniqueViolation &)  - a UNIQUE / PRIMARY KEY clash
//   e.isConstraintViolation()        - any constraint (unique, not null, ...)
// Every failure of Connection and Query is an EDatabaseError; those raised
// by the engine itself are ESQLError (or EUniqueViolation).
class ESQLError : public EDatabaseError {
public:
    ESQLError(QString message, QString engineMessage, int extendedCode, int row = -1)
        : EDatabaseError(std::move(message)), m_engine(std::move(engineMessage)),
          m_code(extendedCode), m_row(row) {}
    const QString &engineMessage() const { return m_engine; }
    int extendedCode() const { return m_code; }        // SQLITE_CONSTRAINT_PRIMARYKEY, ...
    int resultCode() const { return m_code & 0xff; }   // SQLITE_CONSTRAINT, SQLITE_ERROR, ...
    bool isConstraintViolation() const;
    bool isUniqueViolation() const;                   // UNIQUE or PRIMARY KEY
    // For execMany: 0-based index of the parameter row that failed (also the
    // number of rows applied before it); -1 for single statements.
    int row() const { return m_row; }
private:
    QString m_engine;
    int m_code;
    int m_row;
};
class EUniqueViolation : public ESQLError { using ESQLError::ESQLError; };

// A commit that failed after it may have reached the database's log. When
// the log's sync fails, the engine reports the failure but leaves the
// commit in the log, and the next open of the file (a restart after a
// crash) counts it as made; or the commit is gone. The connection makes the
// outcome certain before raising this: it closes the database completely
// and opens it again, as a restart would, so what the connection holds now
// is what a restart shows, and the caller reads there what was saved.
// settled() is false when either step failed (the database could not be
// closed completely, or not opened again): the connection stays closed,
// the outcome is not known, and message() says why.
class ECommitFailed : public ESQLError {
public:
    ECommitFailed(const ESQLError &failure, QString settleFailure);
    // Whether the connection, closed and opened again, shows what a restart shows.
    bool settled() const { return m_settleFailure.isEmpty(); }
    // Why the database could not be closed completely or opened again
    // (empty when it was settled).
    const QString &settleFailure() const { return m_settleFailure; }
private:
    QString m_settleFailure;
};

// What the database, settled after a failed commit, holds of its change.
enum class CommitOutcome {
    NotMade,           // the change is not there: the database is as before it
    MadeUnconfirmed,   // the change is there, but the disk did not confirm it
    Unknown,           // the database was not settled, or could not be read
};

// Reads the outcome of a failed commit: `holdsChange` looks in the settled
// database (the connection is open there again) and tells whether it has
// the change. It is not called when the database was not settled; a
// failure of its reading (AppError) makes the outcome Unknown.
CommitOutcome settledOutcome(const ECommitFailed &failure, const std::function<bool()> &holdsChange);

// What is told after a failed commit, one sentence per outcome.
struct CommitTexts {
    QString notMade;
    QString madeUnconfirmed;
    QString unknown;
    // The outcome's sentence first, then the failure that led to it.
    QString tell(CommitOutcome outcome, const QString &failure) const;
};

// The Portuguese phrase for an engine failure: its extended result code, the
// system's error number behind it (0 when none), the engine's own text and
// the database file. Common causes (a card already saved, a locked, damaged
// or read-only database, a full disk, a missing folder) get their own phrase.
QString databaseFailurePhrase(int extendedCode, int sysErrno, const QString &engineText, const QString &path);

struct ResultSet {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (creating when missing) the database file with the key. A file
    // that cannot be opened with the key raises EDatabaseError with a clear
    // message. WAL journal synced at every commit; normal locking.
    // When the exact name does not exist, a file in the same folder whose
    // name differs only in letter case is opened instead (path() tells which).
    // An empty key is refused: the file is always encrypted. Opening while
    // connected closes the current database first.
    void open(const QString &path, const QByteArray &key);
    void close();
    bool connected() const { return m_db != nullptr; }

    // Why a statement cannot run now: the database is not open, and, after
    // a failed commit it could not be opened again after, the program must
    // be closed and opened again.
    QString notOpenText() const;
    QString path() const { return m_path; }

    // Every statement text is one statement: a second statement after the
    // first raises EDatabaseError instead of being silently ignored, and the
    // number of parameters given must match the statement's placeholders.
    //
    // Runs one statement; values go in as bound parameters (?1, ?2, ... or ?).
    // Integers (and bools) bind as integers, doubles as reals, null QVariant as
    // NULL, everything else as text. Returns the number of rows changed (0 for
    // statements that change no rows, such as CREATE). EDatabaseError on failure.
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs one SELECT and fetches every row. Column values come back as
    // int (INTEGER; qlonglong beyond 32 bits), QString (TEXT), double (REAL),
    // QByteArray (BLOB) or null QVariant (NULL). A statement that returns no
    // columns (not a query) is refused before it runs.
    ResultSet select(const QString &sql, const QVariantList &params = {});

    // For bulk work: one transaction around many statements. begin() inside
    // a transaction and commit() outside one raise; rollback() outside one
    // does nothing (safe in cleanup paths).
    // A commit that fails with an input/output error or a full disk (the
    // commit of a transaction, or a changing statement of exec() run outside
    // one) raises ECommitFailed, after the connection was opened again.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Makes every commit this connection sees last through a power cut,
    // also one that a failed commit left in the log unconfirmed (settled:
    // a restart counts it): the log is copied into the database file, each
    // synced by the engine. Raises ESQLError when the disk does not confirm
    // it (the log or the file cannot be synced) or the copy cannot be
    // finished; nothing is lost then, the commits stay in the log. Call it
    // outside a transaction, before letting go of anything a commit holds.
    void makeCommitsLasting();

    // Runs the same statement once per parameter row, prepared once; stops at
    // the first failure and raises it (the rows before it stay applied).
    // Returns how many rows were applied.
    // `progress`, when given, hears the number of rows applied so far every
    // few hundred rows.
    int execMany(const QString &sql, const std::vector<QVariantList> &rows,
                 const std::function<void(int)> &progress = {});

    sqlite3 *handle() const { return m_db; }

private:
    // exec() and execMany() keep their last statements prepared (keyed by
    // the SQL text), so a statement run once per card is compiled once.
    struct CachedStatement {
        QString sql;
        sqlite3_stmt *stmt = nullptr;
    };
    sqlite3_stmt *takeStatement(const QString &sql);
    void returnStatement(const QString &sql, sqlite3_stmt *stmt);
    void clearStatementCache();
    void openFile(const QString &path, const QByteArray &key, bool create);
    [[noreturn]] void settleFailedCommit(const ESQLError &failure);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QByteArray m_key;   // to open the same file again after a failed commit
    bool m_lost = false;   // not opened again after a failed commit
    std::vector<CachedStatement> m_cache;   // most recently used last
};

// Scoped transaction: begins on construction, rolls back on destruction
// unless commit() was called (so an exception undoes the partial work).
class Transaction {
public:
    explicit Transaction(Connection &c) : m_conn(c) { m_conn.begin(); }
    ~Transaction() { if (!m_done) { try { m_conn.rollback(); } catch (...) {} } }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit() { m_conn.commit(); m_done = true; }
private:
    Connection &m_conn;
    bool m_done = false;
};

// A query over a connection, opened into a read-only dataset: every row is
// fetched on open, so recordCount() is the full count. Field look-up by name
// is case-insensitive. A column is Integer when declared with an integer type
// (or, for expressions such as COUNT(*), when its first non-null value is an
// integer) and String otherwise (values then read as text; CHAR(n) gives the
// field size n). Opening an open query does nothing; close() first to re-run.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);
    void setConnection(Connection *c) { m_conn = c; }
    Connection *connection() const { return m_conn; }

    void setSQL(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void setParams(const QVariantList &params) { m_params = params; }

    // Runs the SELECT and loads all rows; EDatabaseError on failure (stays closed).
    void open() override;
    void close() override;
    // Runs the statement (no rows expected); returns rows changed.
    int execSQL();

private:
    Connection *m_conn = nullptr;
    QString m_sql;
    QVariantList m_params;
};
