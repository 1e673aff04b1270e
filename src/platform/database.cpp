#include "database.h"

#include <QDir>
#include <QCursor>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include "durablefile.h"
#include "syserror.h"

#include <sqlite3.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>

namespace {

// Owns one prepared statement.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

QString displayName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// The file to open: the exact name when it exists, else a file in the same
// folder whose name matches without regard to letter case, else the name as
// given (the engine then creates it).
QString resolvePath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QDir dir = info.dir();
    if (!dir.exists())
        return path;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return path;
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &v, int &rc)
{
    if (isNullValue(v)) {
        rc = sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max())) {
            rc = sqlite3_bind_int64(stmt, index, qint64(u));
            return;
        }
        break;   // too large for an integer column: goes in as text
    }
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        break;
    }
    const QByteArray text = v.toString().toUtf8();
    rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

QVariant columnValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, col);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, col)));
    }
    default:
        return QVariant();
    }
}

} // namespace

// --- errors ---------------------------------------------------------------

bool ESQLError::isConstraintViolation() const
{
    return resultCode() == SQLITE_CONSTRAINT;
}

bool ESQLError::isUniqueViolation() const
{
    return m_code == SQLITE_CONSTRAINT_UNIQUE || m_code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

ECommitFailed::ECommitFailed(const ESQLError &failure, QString settleFailure)
    : ESQLError(settleFailure.isEmpty()
                    ? failure.message()
                    : failure.message()
                          + QStringLiteral("\n\nDepois dessa falha, o banco de dados não pôde ser aberto de novo "
                                           "para saber o que ficou gravado nele. ")
                          + settleFailure,
                failure.engineMessage(), failure.extendedCode(), failure.row()),
      m_settleFailure(std::move(settleFailure))
{
}

CommitOutcome settledOutcome(const ECommitFailed &failure, const std::function<bool()> &holdsChange)
{
    if (!failure.settled())
        return CommitOutcome::Unknown;
    try {
        return holdsChange() ? CommitOutcome::MadeUnconfirmed : CommitOutcome::NotMade;
    } catch (const AppError &) {
        return CommitOutcome::Unknown;
    }
}

QString CommitTexts::tell(CommitOutcome outcome, const QString &failure) const
{
    const QString &sentence = outcome == CommitOutcome::NotMade           ? notMade
                              : outcome == CommitOutcome::MadeUnconfirmed ? madeUnconfirmed
                                                                          : unknown;
    return sentence + QStringLiteral("\n\n") + failure;
}

namespace {

// A page of the file that cannot be read back as it was written. Run only
// after a statement failed for a reason the engine calls general (such as
// "table already exists" right after a read that met a damaged page): a
// damaged database must be reported as damaged, not by the failure it led to.
bool databaseIsDamaged(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1);", -1, &st, nullptr);
    bool damaged = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            damaged = !text || qstrcmp(text, "ok") != 0;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        damaged = (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
    sqlite3_finalize(st);
    return damaged;
}

// Why the database file itself cannot be opened, from the system's error
// number or, without one, from the path.
QString cannotOpenPhrase(const QString &path, int sysErrno)
{
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath();
    if (fi.isDir())
        return errnoPhrase(EISDIR);
    if (!QFileInfo(folder).isDir())
        return folderOfFileMissingPhrase(path);
    // The engine keeps two companion files beside the database: where they
    // cannot be made, the media or the folder does not take writing.
    if (sysErrno == EROFS || QStorageInfo(folder).isReadOnly())
        return errnoPhrase(EROFS);
    if (sysErrno == EACCES || sysErrno == EPERM || !QFileInfo(folder).isWritable()
        || (fi.exists() && (!fi.isReadable() || !fi.isWritable())))
        return errnoPhrase(EACCES);
    if (sysErrno != 0)
        return errnoPhrase(sysErrno);
    return QStringLiteral("o arquivo do banco de dados não pôde ser aberto");
}

const QString &damagedPhrase()
{
    static const QString phrase = QStringLiteral("o banco de dados está danificado");
    return phrase;
}

} // namespace

QString databaseFailurePhrase(int extendedCode, int sysErrno, const QString &engineText, const QString &path)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        if (engineText.contains(QLatin1String("VALIDADAS.NUMERO"), Qt::CaseInsensitive))
            return QStringLiteral("a cartela já está validada e salva no banco de dados");
        if (engineText.contains(QLatin1String("REGIONAIS.CODREG"), Qt::CaseInsensitive))
            return QStringLiteral("já existe uma regional com esse código");
        return QStringLiteral("registro já existente");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("falta um valor obrigatório");
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_CONSTRAINT:
        return QStringLiteral("valor recusado pelas regras do banco de dados");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o banco de dados está bloqueado por outro programa ou por outra cópia do sistema; "
                              "feche-o e tente de novo");
    case SQLITE_CANTOPEN:
        return cannotOpenPhrase(path, sysErrno);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return damagedPhrase();
    case SQLITE_FULL:
        return errnoPhrase(ENOSPC);
    case SQLITE_READONLY:
        if (sysErrno == EROFS || QStorageInfo(QFileInfo(path).absolutePath()).isReadOnly())
            return errnoPhrase(EROFS);
        return QStringLiteral("o banco de dados só pode ser lido: sem permissão de gravação no arquivo ou na pasta");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return errnoPhrase(EACCES);
    case SQLITE_IOERR:
        if (sysErrno != 0)
            return errnoPhrase(sysErrno);
        return errnoPhrase(EIO);
    case SQLITE_NOMEM:
        return errnoPhrase(ENOMEM);
    case SQLITE_INTERRUPT:
        return QStringLiteral("comando interrompido");
    case SQLITE_TOOBIG:
        return QStringLiteral("valor grande demais");
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return QStringLiteral("valor de tipo inválido");
    case SQLITE_ERROR:
        if (engineText.contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            return QStringLiteral("tabela inexistente");
        if (engineText.contains(QLatin1String("no such column"), Qt::CaseInsensitive))
            return QStringLiteral("campo inexistente");
        if (engineText.contains(QLatin1String("already exists"), Qt::CaseInsensitive))
            return QStringLiteral("a tabela já existe");
        if (engineText.contains(QLatin1String("syntax error"), Qt::CaseInsensitive))
            return QStringLiteral("comando SQL inválido");
        return QStringLiteral("comando recusado pelo banco de dados");
    default:
        return QStringLiteral("erro do banco de dados");
    }
}

namespace {

[[noreturn]] void raiseEngineError(sqlite3 *db, const QString &path, int rc, int row = -1)
{
    int code = rc;
    int sysErrno = 0;
    QString engine;
    if (db) {
        code = sqlite3_extended_errcode(db);
        if ((code & 0xff) != (rc & 0xff))
            code = rc;
        engine = QString::fromUtf8(sqlite3_errmsg(db));
        sysErrno = sqlite3_system_errno(db);
    }
    if (engine.isEmpty())
        engine = QString::fromUtf8(sqlite3_errstr(rc));
    QString phrase = databaseFailurePhrase(code, sysErrno, engine, path);
    QString detail = engine;
    if (db && (code & 0xff) == SQLITE_ERROR && databaseIsDamaged(db)) {
        phrase = damagedPhrase();
        detail = QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT));
    }
    const QString text = QStringLiteral("Erro no banco de dados %1: %2.")
                             .arg(displayName(path), withDetail(phrase, detail));
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw EUniqueViolation(text, engine, code, row);
    throw ESQLError(text, engine, code, row);
}

// Prepares exactly one statement; anything but blanks, comments and
// semicolons after it is refused.
void prepareOne(sqlite3 *db, const QString &path, const QString &sql, Statement &st)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st.stmt, &tail);
    if (rc != SQLITE_OK)
        raiseEngineError(db, path, rc);
    if (!st.stmt)
        throw EDatabaseError(QStringLiteral("Erro no banco de dados %1: comando SQL vazio.").arg(displayName(path)));
    const char *end = text.constData() + text.size();
    while (tail && tail < end) {
        Statement extra;
        const char *next = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &extra.stmt, &next);
        if (rc != SQLITE_OK)
            raiseEngineError(db, path, rc);
        if (extra.stmt) {
            throw EDatabaseError(QStringLiteral("Erro no banco de dados %1: mais de um comando SQL no mesmo texto; "
                                                "execute um comando por vez.").arg(displayName(path)));
        }
        if (next == tail)
            break;
        tail = next;
    }
}

void bindAll(sqlite3 *db, const QString &path, sqlite3_stmt *stmt, const QVariantList &params, int row = -1)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        throw EDatabaseError(QStringLiteral("Erro no banco de dados %1: o comando espera %2 parâmetro(s), "
                                            "mas recebeu %3.")
                                 .arg(displayName(path), QString::number(expected), QString::number(params.size())));
    }
    for (int i = 0; i < expected; ++i) {
        int rc = SQLITE_OK;
        bindValue(stmt, i + 1, params.at(i), rc);
        if (rc != SQLITE_OK)
            raiseEngineError(db, path, rc, row);
    }
}

// Prepares one statement that returns rows and binds its parameters; a
// command without a result is refused. Returns the number of columns.
int prepareSelect(sqlite3 *db, const QString &path, const QString &sql, const QVariantList &params, Statement &st)
{
    prepareOne(db, path, sql, st);
    const int columns = sqlite3_column_count(st.stmt);
    if (columns == 0) {
        throw EDatabaseError(QStringLiteral("Erro no banco de dados %1: o comando não retorna registros.")
                                 .arg(displayName(path)));
    }
    bindAll(db, path, st.stmt, params);
    return columns;
}

// Steps to the next row of a query: true on a row, false past the last; an
// engine error raises.
bool stepRow(sqlite3 *db, const QString &path, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        raiseEngineError(db, path, rc);
    return false;
}

// Steps the statement to its end, discarding any rows.
void runToEnd(sqlite3 *db, const QString &path, sqlite3_stmt *stmt, int row = -1)
{
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            raiseEngineError(db, path, rc, row);
        }
    }
}

} // namespace

// --- Connection -------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &path, const QByteArray &key)
{
    openFile(path, key, true);
}

// Opens the file; `create` false refuses a file that is not there (opening
// it again after a failed commit never makes a new, empty database).
void Connection::openFile(const QString &path, const QByteArray &key, bool create)
{
    close();
    const QString file = resolvePath(path);
    const QString shown = displayName(file);
    const QString cannotOpen = QStringLiteral("Não foi possível abrir o banco de dados %1: ").arg(shown);
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados: nome do arquivo vazio."));
    if (key.isEmpty())
        throw EDatabaseError(cannotOpen + QStringLiteral("senha não informada."));

    // One connection, used only by the user-interface thread: no per-call
    // locking of the connection.
    sqlite3 *db = nullptr;
    const QByteArray nativeName = QFile::encodeName(file);
    // The files this open makes (a new database and the engine's companion
    // files): a failed open (a full disk) removes them again, so no empty
    // database is left behind. Nothing can be in them yet.
    QList<QByteArray> made;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray name = nativeName + suffix;
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 && errno == ENOENT)
            made << name;
    }
    const bool newDatabase = !made.isEmpty() && made.front() == nativeName;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(nativeName.constData(), &db, flags, nullptr);
    auto fail = [&](const QString &reason) {
        sqlite3_close_v2(db);
        if (newDatabase)
            for (const QByteArray &name : made)
                ::unlink(name.constData());
        throw EDatabaseError(cannotOpen + reason);
    };
    // The engine's failure in Portuguese, its own text only as a detail.
    auto failWithEngine = [&](int code, const char *engineText) {
        const QString engine = QString::fromUtf8(engineText ? engineText : sqlite3_errstr(code));
        const int sysErrno = db ? sqlite3_system_errno(db) : 0;
        fail(withDetail(databaseFailurePhrase(code, sysErrno, engine, file), engine) + QLatin1Char('.'));
    };
    if (rc != SQLITE_OK)
        failWithEngine(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : nullptr);
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
        fail(QStringLiteral("a criptografia não está disponível."));
    sqlite3_busy_timeout(db, 5000);

    // The key is only checked when a page is read: a wrong key (or a file
    // that is not a database of ours) fails here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT
            || primary == SQLITE_ERROR)
            fail(QStringLiteral("senha incorreta ou arquivo danificado."));
        failWithEngine(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    }

    // WAL: a change is one append to the log, so one statement per change
    // stays fast. FULL sync: the log is synced at every commit, so a commit
    // that returned is on the disk. The operator is told "saved" right after
    // a commit, and the movement or import file then lets the saved cards go:
    // with NORMAL a power cut could take them from both places.
    char *err = nullptr;
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QByteArray engine(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        failWithEngine(sqlite3_extended_errcode(db), engine.constData());
    }
    m_db = db;
    m_path = file;
    m_key = key;
    m_lost = false;
}

void Connection::close()
{
    if (!m_db)
        return;
    clearStatementCache();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_key.clear();
}

namespace {

// A failure that may come from the commit's own writing or syncing of the
// log: the commit may be in the log although the engine reports it failed.
bool commitMayBeInLog(const ESQLError &e)
{
    return e.resultCode() == SQLITE_IOERR || e.resultCode() == SQLITE_FULL;
}

} // namespace

// After a failed commit the engine may hold the commit's frames in the log
// without counting them (its shared index was not updated), while the next
// open of the file counts them. The database is closed completely, so that
// this process no longer holds its shared index, and opened again: alone on
// the file, the open rebuilds the index from the log exactly as a restart
// would (the close may first have copied the log into the database and
// removed it, leaving the failed commit out; or, when that failed too, left
// the log and the commit in it). What the connection shows then is what a
// restart shows.
void Connection::settleFailedCommit(const ESQLError &failure)
{
    const QString path = m_path;
    const QByteArray key = m_key;
    clearStatementCache();
    // Every statement is finalized by now (queries fetch all rows and let
    // theirs go); a close the engine still defers would keep the index, and
    // the reopened connection would not see what a restart sees.
    if (sqlite3_close(m_db) != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_key.clear();
        m_lost = true;
        throw ECommitFailed(failure, QStringLiteral("O banco de dados ainda estava em uso e não pôde ser fechado "
                                                    "por completo. Feche o programa e abra-o de novo."));
    }
    m_db = nullptr;
    m_key.clear();
    try {
        openFile(path, key, false);
    } catch (const AppError &e) {
        m_lost = true;
        throw ECommitFailed(failure, e.message());
    }
    // The close may have removed the log; made lasting, a power cut cannot
    // bring the failed commit back from it.
    syncFolder(QFileInfo(path).absolutePath());
    throw ECommitFailed(failure, QString());
}

namespace {
constexpr size_t kCachedStatements = 16;
}

// A prepared statement for the text: from the cache (taken out of it while
// in use) or newly prepared. The caller gives it back with returnStatement().
sqlite3_stmt *Connection::takeStatement(const QString &sql)
{
    for (auto it = m_cache.rbegin(); it != m_cache.rend(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt *stmt = it->stmt;
            m_cache.erase(std::next(it).base());
            return stmt;
        }
    }
    Statement st;
    prepareOne(m_db, m_path, sql, st);
    sqlite3_stmt *stmt = st.stmt;
    st.stmt = nullptr;
    return stmt;
}

// Resets the statement (releasing its bindings) and keeps it for the next use.
void Connection::returnStatement(const QString &sql, sqlite3_stmt *stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!m_db) {
        sqlite3_finalize(stmt);
        return;
    }
    m_cache.push_back({sql, stmt});
    if (m_cache.size() > kCachedStatements) {
        sqlite3_finalize(m_cache.front().stmt);
        m_cache.erase(m_cache.begin());
    }
}

void Connection::clearStatementCache()
{
    for (const CachedStatement &c : m_cache)
        sqlite3_finalize(c.stmt);
    m_cache.clear();
}

namespace {
// Gives a statement taken from the connection's cache back on every path.
template <typename Give>
struct StatementLease {
    sqlite3_stmt *stmt;
    Give give;
    ~StatementLease() { give(stmt); }
};
template <typename Give>
StatementLease(sqlite3_stmt *, Give) -> StatementLease<Give>;
} // namespace

QString Connection::notOpenText() const
{
    if (!m_lost)
        return QStringLiteral("O banco de dados não está aberto.");
    return QStringLiteral("O banco de dados %1 não está aberto: depois de uma gravação que o disco não confirmou, ele "
                          "não pôde ser aberto de novo. Feche o programa, corrija o problema e abra-o de novo.")
        .arg(displayName(m_path));
}

int Connection::exec(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        throw EDatabaseError(notOpenText());
    // A changing statement outside a transaction commits on its own.
    const bool commitsItself = sqlite3_get_autocommit(m_db) != 0;
    bool changes = false;
    try {
        StatementLease st{takeStatement(sql), [this, &sql](sqlite3_stmt *s) { returnStatement(sql, s); }};
        changes = !sqlite3_stmt_readonly(st.stmt);
        bindAll(m_db, m_path, st.stmt, params);
        const qint64 before = sqlite3_total_changes(m_db);
        runToEnd(m_db, m_path, st.stmt);
        // sqlite3_changes() keeps the count of the last INSERT/UPDATE/DELETE
        // across other statements; only trust it when this one changed rows.
        return sqlite3_total_changes(m_db) == before ? 0 : sqlite3_changes(m_db);
    } catch (const ESQLError &e) {
        if (commitsItself && changes && m_db && commitMayBeInLog(e))
            settleFailedCommit(e);
        throw;
    }
}

ResultSet Connection::select(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        throw EDatabaseError(notOpenText());
    Statement st;
    const int columns = prepareSelect(m_db, m_path, sql, params, st);
    ResultSet result;
    result.columns.reserve(columns);
    for (int c = 0; c < columns; ++c)
        result.columns << QString::fromUtf8(sqlite3_column_name(st.stmt, c));
    while (stepRow(m_db, m_path, st.stmt)) {
        std::vector<QVariant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.push_back(columnValue(st.stmt, c));
        result.rows.push_back(std::move(row));
    }
    return result;
}

void Connection::begin()
{
    if (!m_db)
        throw EDatabaseError(notOpenText());
    exec(QStringLiteral("BEGIN"));
}

void Connection::commit()
{
    if (!m_db)
        throw EDatabaseError(notOpenText());
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const ECommitFailed &) {
        throw;
    } catch (const ESQLError &e) {
        if (m_db && commitMayBeInLog(e))
            settleFailedCommit(e);
        throw;
    }
}

void Connection::makeCommitsLasting()
{
    if (!m_db)
        throw EDatabaseError(notOpenText());
    // A full checkpoint syncs the log, copies it into the database file and
    // syncs that: once it is complete, every commit is on the disk, in a
    // file written afresh (a sync that failed before may have let go of
    // the log's pages without writing them).
    int logFrames = 0;
    int copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copied);
    if (rc == SQLITE_OK && copied >= logFrames)
        return;
    if (rc == SQLITE_OK)
        rc = SQLITE_BUSY;   // a reader kept part of the log from being copied
    std::optional<ESQLError> failure;
    try {
        raiseEngineError(rc == SQLITE_BUSY ? nullptr : m_db, m_path, rc);
    } catch (const ESQLError &e) {
        failure = e;
    }
    // The copy could not be finished (no room for the file to grow, a
    // reader): the log, synced on its own, keeps every commit as well.
    sqlite3_file *log = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods
        && log->pMethods->xSync(log, SQLITE_SYNC_FULL) == SQLITE_OK)
        return;
    throw *failure;
}

void Connection::rollback()
{
    if (!m_db || sqlite3_get_autocommit(m_db))
        return;
    exec(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

int Connection::execMany(const QString &sql, const std::vector<QVariantList> &rows,
                         const std::function<void(int)> &progress)
{
    if (!m_db)
        throw EDatabaseError(notOpenText());
    StatementLease st{takeStatement(sql), [this, &sql](sqlite3_stmt *s) { returnStatement(sql, s); }};
    int applied = 0;
    for (const QVariantList &params : rows) {
        sqlite3_reset(st.stmt);
        sqlite3_clear_bindings(st.stmt);
        bindAll(m_db, m_path, st.stmt, params, applied);
        runToEnd(m_db, m_path, st.stmt, applied);
        ++applied;
        if (progress && applied % 512 == 0)
            progress(applied);
    }
    return applied;
}

// --- Query ------------------------------------------------------------------

namespace {

// The busy cursor while a query or statement of the windows runs (nothing
// without a graphical application, as in benchmarks).
class BusyCursor {
public:
    BusyCursor() : m_on(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
private:
    bool m_on;
};

} // namespace

Query::Query(QObject *parent) : DataSet(parent) {}

namespace {

bool declaredInteger(const char *decl)
{
    // The engine's own rule: a declared type containing "INT" has integer affinity.
    return decl && QByteArray(decl).toUpper().contains("INT");
}

int declaredSize(const char *decl)
{
    if (!decl)
        return 0;
    const QByteArray d = QByteArray(decl).toUpper();
    if (!d.contains("CHAR") && !d.contains("TEXT") && !d.contains("CLOB"))
        return 0;
    const int open = d.indexOf('(');
    const int close = d.indexOf(')', open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int n = d.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

void Query::open()
{
    if (active())
        return;
    if (!m_conn || !m_conn->connected())
        throw EDatabaseError(m_conn ? m_conn->notOpenText()
                                    : QStringLiteral("A consulta não tem um banco de dados aberto."));
    const BusyCursor busy;
    sqlite3 *db = m_conn->handle();
    const QString path = m_conn->path();

    Statement st;
    const int columns = prepareSelect(db, path, m_sql, m_params, st);

    std::vector<FieldDef> defs(columns);
    std::vector<bool> typeKnown(columns, false);
    for (int c = 0; c < columns; ++c) {
        defs[c].name = QString::fromUtf8(sqlite3_column_name(st.stmt, c));
        const char *decl = sqlite3_column_decltype(st.stmt, c);
        if (decl) {
            typeKnown[c] = true;
            defs[c].type = declaredInteger(decl) ? FieldType::Integer : FieldType::String;
            if (defs[c].type == FieldType::String)
                defs[c].size = declaredSize(decl);
        }
    }

    std::vector<Record> records;
    while (stepRow(db, path, st.stmt)) {
        Record row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            QVariant v = columnValue(st.stmt, c);
            if (!typeKnown[c] && !isNullValue(v)) {
                typeKnown[c] = true;
                defs[c].type = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                                   ? FieldType::Integer : FieldType::String;
            }
            row.push_back(std::move(v));
        }
        records.push_back(std::move(row));
    }

    // Text fields hold text: a number stored in a text column reads as its
    // digits, whatever the row's storage class.
    for (int c = 0; c < columns; ++c) {
        if (defs[c].type != FieldType::String)
            continue;
        for (Record &r : records) {
            QVariant &v = r[c];
            if (!isNullValue(v) && v.typeId() != QMetaType::QString)
                v = QVariant(v.toString());
        }
    }

    setFieldDefsInternal(std::move(defs));
    setRecordsInternal(std::move(records));
    activate();
}

void Query::close()
{
    deactivate();
}

int Query::execSQL()
{
    if (!m_conn)
        throw EDatabaseError(QStringLiteral("O comando não tem um banco de dados aberto."));
    const BusyCursor busy;
    return m_conn->exec(m_sql, m_params);
}
