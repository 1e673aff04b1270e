// Dataset tables at the size of a large movement: 100,000 records of six
// fields. Writing and loading must stay well under a second.
#include "platform/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The number of records written to Validadas.cds and appended by BM_Write.
constexpr int kRows = 100000;

void defineMovement(Table &t)
{
    // Clearing the definitions first lets the same table be defined again. CodAut is the only
    // string field, five characters wide.
    t.clearFieldDefs();
    t.addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Digito"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Lan"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("CodAut"), FieldType::String, 5);
    t.addFieldDef(QStringLiteral("Regional"), FieldType::Integer);
}

// Appends the movement's records in random batch order.
void fill(Table &t, int rows)
{
    // The fixed seed gives the same value sequence on every call, so each fill and each file has
    // identical contents. The Field handles are looked up once, not once per record.
    QRandomGenerator rng(42);
    Field numero = t.fieldByName(QStringLiteral("Numero"));
    Field digito = t.fieldByName(QStringLiteral("Digito"));
    Field lote = t.fieldByName(QStringLiteral("Lote"));
    Field lan = t.fieldByName(QStringLiteral("Lan"));
    Field cod = t.fieldByName(QStringLiteral("CodAut"));
    Field reg = t.fieldByName(QStringLiteral("Regional"));
    for (int i = 0; i < rows; ++i) {
        t.append();
        numero.setAsInteger(i + 1);
        digito.setAsInteger(i % 10);
        // Lote falls in 0..999, Lan in 0..100 and Regional in 0..49. CodAut is 10000 plus
        // 0..89999, so it always has exactly five digits and fits the field's width.
        lote.setAsInteger(int(rng.bounded(1000)));
        lan.setAsInteger(int(rng.bounded(101)));
        cod.setAsString(QString::number(10000 + int(rng.bounded(90000))));
        reg.setAsInteger(int(rng.bounded(50)));
        t.post();
    }
}

// Makes a temporary folder the current directory for the object's lifetime and restores the old
// one afterwards. `old` is captured in its initializer, before the constructor body switches
// folders.
struct Folder {
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    Folder() { QDir::setCurrent(dir.path()); }
    ~Folder() { QDir::setCurrent(old); }
};

// Writes Validadas.cds with kRows records once per process.
void ensureFile()
{
    // The flag makes this write the file once per process. It relies on folder() having run first,
    // so that the relative name lands in the temporary folder.
    static bool done = false;
    if (done)
        return;
    Table t;
    t.setFileName(QStringLiteral("Validadas.cds"));
    defineMovement(t);
    t.createDataSet();
    fill(t, kRows);
    t.close();
    done = true;
}

Folder *folder()
{
    // A function-local static, created on the first call and kept until the process exits.
    // Benchmarks call it only for that side effect.
    static Folder f;
    return &f;
}

void BM_AppendIndexed(benchmark::State &state)
{
    folder();
    for (auto _ : state) {
        Table t;
        defineMovement(t);
        // The index is set before the dataset is created, so every append also keeps the
        // Lote;Lan;Numero order.
        t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
        t.createDataSet();
        fill(t, int(state.range(0)));
        benchmark::DoNotOptimize(t.recordCount());
    }
}
BENCHMARK(BM_AppendIndexed)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State &state)
{
    folder();
    // The table is filled once, outside timing. Each iteration rewrites the same 100,000 records
    // to disk.
    Table t;
    t.setFileName(QStringLiteral("escrita.cds"));
    defineMovement(t);
    t.createDataSet();
    fill(t, kRows);
    for (auto _ : state)
        t.saveToFile();
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State &state)
{
    folder();
    ensureFile();
    for (auto _ : state) {
        Table t;
        t.setFileName(QStringLiteral("validadas.cds"));
        t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
        t.open();
        benchmark::DoNotOptimize(t.recordCount());
        t.close();
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_Locate(benchmark::State &state)
{
    folder();
    ensureFile();
    Table t;
    t.setFileName(QStringLiteral("Validadas.cds"));
    t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
    t.open();
    // Arg 0 locates by Numero in 1..kRows. Arg 1 locates by Lote;Lan, the index's leading fields,
    // with keys drawn from the same ranges fill uses, so most keys exist.
    const bool onIndex = state.range(0) != 0;
    QRandomGenerator rng(7);
    for (auto _ : state) {
        if (onIndex)
            benchmark::DoNotOptimize(t.locate(QStringLiteral("Lote;Lan"), {int(rng.bounded(1000)), int(rng.bounded(101))}));
        else
            benchmark::DoNotOptimize(t.locate(QStringLiteral("Numero"), {int(rng.bounded(kRows)) + 1}));
    }
}
BENCHMARK(BM_Locate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Only a core application is created here, since this file uses no widgets.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
