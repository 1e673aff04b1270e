// Card validation at full size, through the validation window's own handlers
// (grids attached, saved list reopened and counted as after a click):
//  - range validation of cards 1 to 99,999 into the encrypted database;
//  - saving a movement of 10,000 typed cards (without and with
//    authentication codes), and saving it again after a crash left the
//    saved cards in the movement.
// Target: each under 3 seconds.
#include "app/ShowApp.h"
#include "app/UnitMenu.h"
#include "app/UnitVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "UnitCart.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMovement = 10000;

int savedCount()
{
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows[0][0].toInt();
}

void emptySaved()
{
    DM->execSQL(QStringLiteral("DELETE FROM VALIDADAS;"));
    DM->QueryVal->close();
    DM->QueryVal->open();
}

// A movement of kMovement typed cards in batches of 100 (views hear of it once).
void fillMovement(const QString &senha)
{
    Table &t = *DM->TableVal;
    {
        const QSignalBlocker quiet(&t);
        t.emptyDataSet();
        for (int i = 0; i < kMovement; ++i) {
            const int n = 1 + i * 9;
            t.append();
            t.fieldByName(QStringLiteral("Numero")).setAsInteger(n);
            t.fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QString::number(n)).toInt());
            t.fieldByName(QStringLiteral("Lote")).setAsInteger(1 + i / 100);
            t.fieldByName(QStringLiteral("Lan")).setAsInteger(1 + i % 100);
            t.fieldByName(QStringLiteral("CodAut")).setAsString(senha.isEmpty() ? QString() : CodAut(n, senha, Copia));
            t.fieldByName(QStringLiteral("Regional")).setAsInteger(3);
            t.post();
        }
    }
    emit t.dataChanged();
    t.first();
}

void BM_RangeValidation99999(benchmark::State &state)
{
    auto *first = FormVal->findChild<QLineEdit *>(QStringLiteral("EditCI"));
    auto *last = FormVal->findChild<QLineEdit *>(QStringLiteral("EditCF"));
    auto *regional = FormVal->findChild<QLineEdit *>(QStringLiteral("EditRG"));
    for (auto _ : state) {
        state.PauseTiming();
        emptySaved();
        DM->TableVal->emptyDataSet();
        FormVal->BottonVFClick();
        regional->setText(QStringLiteral("4"));
        first->setText(QStringLiteral("1"));
        last->setText(QStringLiteral("99999"));
        state.ResumeTiming();
        FormVal->ButtonFaixaConfirmaClick();
        state.PauseTiming();
        if (savedCount() != kCardCount || DM->QueryVal->recordCount() != kCardCount)
            state.SkipWithError("not every card of the range was saved");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCardCount);
}
BENCHMARK(BM_RangeValidation99999)->Unit(benchmark::kMillisecond)->Iterations(3);

void saveMovementBench(benchmark::State &state, const QString &senha)
{
    wsenhacart = senha;
    for (auto _ : state) {
        state.PauseTiming();
        emptySaved();
        fillMovement(senha);
        state.ResumeTiming();
        FormVal->ButtonSalvaClick();
        state.PauseTiming();
        if (savedCount() != kMovement || DM->TableVal->recordCount() != 0)
            state.SkipWithError("the movement was not saved whole");
        state.ResumeTiming();
    }
    wsenhacart.clear();
    state.SetItemsProcessed(state.iterations() * kMovement);
}

void BM_SaveMovement10000(benchmark::State &state)
{
    saveMovementBench(state, QString());
}
BENCHMARK(BM_SaveMovement10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveMovement10000WithCodes(benchmark::State &state)
{
    saveMovementBench(state, QStringLiteral("B3NCH"));
}
BENCHMARK(BM_SaveMovement10000WithCodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The movement file still held every card of a committed save (the program
// ended before rewriting it): the save finds each one saved and takes it out.
void BM_SaveMovement10000AlreadySaved(benchmark::State &state)
{
    // The end-of-save notice that says so is answered at once.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    answer.start(1);
    for (auto _ : state) {
        state.PauseTiming();
        emptySaved();
        fillMovement(QString());
        FormVal->ButtonSalvaClick();
        fillMovement(QString());
        state.ResumeTiming();
        FormVal->ButtonSalvaClick();
        state.PauseTiming();
        if (savedCount() != kMovement || DM->TableVal->recordCount() != 0)
            state.SkipWithError("the saved cards were not taken out of the movement");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMovement);
}
BENCHMARK(BM_SaveMovement10000AlreadySaved)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    if (!CreateShowObjects()) {
        std::fprintf(stderr, "the show's objects could not be created\n");
        return 1;
    }
    // The bank must hold the cards whose codes are computed.
    for (int n = 1; n <= kCardCount; n += 9) {
        if (Cartela[n].length != kRowLength) {
            std::fprintf(stderr, "card bank slot %d is empty\n", n);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyShowObjects();
    QDir::setCurrent(old);
    return 0;
}
