// Bulk work on the encrypted database: saving a movement (one INSERT per card,
// each its own commit, as the program does), the same inside one transaction,
// and opening the saved-validations query over a full bank of cards.
#include "platform/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

const QByteArray kKey = "mirtaz";
const QString kCreate = QStringLiteral(
    "CREATE TABLE VALIDADAS (NUMERO INTEGER ,DIGITO INTEGER ,LOTE INTEGER ,LAN INTEGER, "
    "CODAUT CHAR(5), REGIONAL INTEGER DEFAULT 0,PRIMARY KEY(NUMERO));");
const QString kInsert = QStringLiteral(
    "INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES (?,?,?,?,?,?)");

// Builds the six bound values in the order of kInsert's columns (NUMERO, DIGITO, LOTE, LAN,
// REGIONAL, CODAUT). Lots hold 100 cards each, with LAN running 1 to 100: for n = 250 this gives
// DIGITO 0, LOTE 3, LAN 50, REGIONAL 10 and CODAUT "00250", zero-padded to five characters.
QVariantList rowFor(int n)
{
    return {n, n % 10, 1 + (n - 1) / 100, 1 + (n - 1) % 100, n % 12, QStringLiteral("%1").arg(n % 100000, 5, 10, QLatin1Char('0'))};
}

// The rows of the cards 1 to `last`.
std::vector<QVariantList> rowsUpTo(int last)
{
    std::vector<QVariantList> rows;
    // Reserving once keeps the vector from reallocating while the rows are built, and the callers
    // build them outside the timed loops.
    rows.reserve(std::size_t(last));
    for (int n = 1; n <= last; ++n)
        rows.push_back(rowFor(n));
    return rows;
}

// A fresh database file with an empty VALIDADAS table.
void freshDatabase(Connection &c, const QTemporaryDir &dir)
{
    // Closes first so the old file is not held open while it is removed. The -wal and -shm
    // companions go too, so each new database starts with no journal state from an earlier
    // iteration.
    c.close();
    const QString path = dir.filePath(QStringLiteral("RegShow.db"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    c.open(path, kKey);
    c.exec(kCreate);
}

constexpr int kRows = 10000;

// Times `insert` of the kRows rows, each time into a fresh database (made
// outside the timing).
void timeInserts(benchmark::State &state, const std::function<void(Connection &)> &insert)
{
    // The folder and the connection live across every iteration, and each iteration replaces the
    // file inside them.
    QTemporaryDir dir;
    Connection c;
    for (auto _ : state) {
        // Deleting, reopening and creating the table are kept out of the measured time, so only
        // `insert` is counted.
        state.PauseTiming();
        freshDatabase(c, dir);
        state.ResumeTiming();
        insert(c);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertAutocommit(benchmark::State &state)
{
    // With no surrounding transaction, each exec commits its own row, which makes 10,000 commits
    // per iteration.
    timeInserts(state, [](Connection &c) {
        for (int n = 1; n <= kRows; ++n)
            c.exec(kInsert, rowFor(n));
    });
}
BENCHMARK(BM_InsertAutocommit)->Unit(benchmark::kMillisecond);

void BM_InsertOneTransaction(benchmark::State &state)
{
    timeInserts(state, [](Connection &c) {
        Transaction t(c);
        for (int n = 1; n <= kRows; ++n)
            c.exec(kInsert, rowFor(n));
        t.commit();
    });
}
BENCHMARK(BM_InsertOneTransaction)->Unit(benchmark::kMillisecond);

void BM_ExecManyOneTransaction(benchmark::State &state)
{
    // The rows are built once, outside timing, so this measures only execMany inside a single
    // transaction.
    const std::vector<QVariantList> rows = rowsUpTo(kRows);
    timeInserts(state, [&rows](Connection &c) {
        Transaction t(c);
        c.execMany(kInsert, rows);
        t.commit();
    });
}
BENCHMARK(BM_ExecManyOneTransaction)->Unit(benchmark::kMillisecond);

void BM_OpenQueryVal(benchmark::State &state)
{
    QTemporaryDir dir;
    Connection c;
    freshDatabase(c, dir);
    // NUMERO is the primary key, so the 99,999 rows must have distinct numbers, which rowsUpTo
    // gives them.
    const std::vector<QVariantList> rows = rowsUpTo(99999);
    {
        Transaction t(c);
        c.execMany(kInsert, rows);
        t.commit();
    }
    Query q;
    q.setConnection(&c);
    q.setSQL(QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;"));
    for (auto _ : state) {
        // Closing before open makes every iteration run the query again. The count check catches a
        // load that came back short.
        q.close();
        q.open();
        if (q.recordCount() != 99999)
            state.SkipWithError("wrong record count");
    }
    state.SetItemsProcessed(state.iterations() * 99999);
}
BENCHMARK(BM_OpenQueryVal)->Unit(benchmark::kMillisecond);

void BM_OpenConnection(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Connection c;
        freshDatabase(c, dir);
    }
    const QString path = dir.filePath(QStringLiteral("RegShow.db"));
    for (auto _ : state) {
        // Each iteration both opens and destroys a connection, so the close is timed as well.
        Connection c;
        c.open(path, kKey);
    }
}
BENCHMARK(BM_OpenConnection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object exists before any benchmark runs. Leftover arguments that the
    // library does not recognise end the run with exit code 1.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
