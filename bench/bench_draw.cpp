// The draw's hot paths over a full event: the winner scan after a ball with
// 99,999 validated cards played on three chances, and loading the table of
// validated cards (Cvali) from the saved-validations query of the encrypted
// database when the draw window opens.
#include "showbench.h"

#include "app/UnitSorteio.h"
#include "common/winnerscan.h"
#include "data/UnitDM.h"
#include "platform/random.h"
#include "support/eventdata.h"
#include "support/fixture.h"
#include "UnitCart.h"

#include <QElapsedTimer>

namespace {

const TCValiE &fullTable()
{
    static TCValiE t;
    if (t.count() == 0) {
        ensureCardBankFilled();
        t.reserve(kCardCount);
        for (int n = 1; n <= kCardCount; ++n)
            t.add(Cartela[n].text(), n, 1 + (n - 1) / 101, (n - 1) % 101, n % 12);
    }
    return t;
}

BallSet randomDraw(int balls)
{
    RandSeed = 77u;
    BallSet s;
    while (s.count() < balls)
        s.add(Random(75) + 1);
    return s;
}

// Times scans of the full table, "Tripla chance", a prize of `dezenas`
// numbers, after the benchmark's number of balls; the scan's result.
ScanResult timeTriplaScans(benchmark::State &state, int dezenas)
{
    const TCValiE &t = fullTable();
    const int balls = int(state.range(0));
    const BallSet drawn = randomDraw(balls);
    ScanResult r;
    for (auto _ : state) {
        r = scanWinners(t, drawn, balls, dezenas, 3);
        benchmark::DoNotOptimize(r);
    }
    return r;
}

// One scan, "Tripla chance", a 15-number prize, after the given ball.
void BM_Scan_Tripla15(benchmark::State &state)
{
    const ScanResult r = timeTriplaScans(state, 15);
    state.counters["c3"] = r.c3;
    state.counters["c2"] = r.c2;
    state.counters["c1"] = r.c1;
    state.counters["winners"] = r.c0;
    state.counters["chances"] = 3.0 * fullTable().count();
}
BENCHMARK(BM_Scan_Tripla15)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);

// Same over a 5-number prize, where the scan starts at the 2nd ball and
// many chances are complete late in the draw (rows for the winners file).
void BM_Scan_Tripla5(benchmark::State &state)
{
    const ScanResult r = timeTriplaScans(state, 5);
    state.counters["winners"] = r.c0;
}
BENCHMARK(BM_Scan_Tripla5)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);

// A working folder with the data module and 99,999 saved validations.
class Event {
public:
    Event()
    {
        ensureCardBankFilled();
        DM = new TDM(QByteArrayLiteral("mirtaz"));
        std::vector<QVariantList> rows;
        rows.reserve(kCardCount);
        for (int n = 1; n <= kCardCount; ++n)
            rows.push_back({n, n % 10, 1 + (n - 1) / 101, (n - 1) % 101, QString(), n % 12});
        {
            Transaction tx(DM->DBRegLoc);
            DM->DBRegLoc.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) "
                                                 "VALUES (?, ?, ?, ?, ?, ?)"), rows);
            tx.commit();
        }
        DM->QueryVal->close();
        DM->QueryVal->open();
    }
    ~Event()
    {
        delete DM;
        DM = nullptr;
    }
private:
    ScratchFolder m_folder;
};

Event &event()
{
    static Event e;
    return e;
}

// The activation's load: every row of the open query into Cvali.
void BM_LoadCvali(benchmark::State &state)
{
    event();
    for (auto _ : state)
        TFormSorteio::loadCvali();
    state.counters["cards"] = wquantc;
}
BENCHMARK(BM_LoadCvali)->Unit(benchmark::kMillisecond);

// The same with the query run again first (as after a change of VALIDADAS).
void BM_QueryValAndLoadCvali(benchmark::State &state)
{
    event();
    for (auto _ : state) {
        DM->QueryVal->close();
        DM->QueryVal->open();
        TFormSorteio::loadCvali();
    }
    state.counters["cards"] = wquantc;
}
BENCHMARK(BM_QueryValAndLoadCvali)->Unit(benchmark::kMillisecond);

// The show as both draw benchmarks want it: "Tripla chance", prize 1 of 15
// numbers, and no draw state for it (a benchmark may run more than once).
void tripla15Prize()
{
    event();
    setChances(QStringLiteral("Tripla chance"));
    if (!DM->TablePre->locate(QStringLiteral("Premio"), {1}))
        addPrize(1, 15, QStringLiteral("Moto"));
    if (DM->TableSort->locate(QStringLiteral("Premio"), {1}))
        DM->TableSort->deleteRecord();
}

// The window's whole scan after a ball (CalcG): the count, the winners file
// rebuilt and written, the counters shown; 99,999 cards, "Tripla chance",
// a 15-number prize with 40 balls out.
void BM_CalcG_Tripla15_Ball40(benchmark::State &state)
{
    tripla15Prize();
    TFormSorteio form;
    form.LimpaSorteio();
    form.show();   // loads Cvali
    DM->TablePre->locate(QStringLiteral("Premio"), {1});
    form.GridPremiosDblClick();
    const BallSet drawn = randomDraw(40);
    Table *sort = DM->TableSort;
    sort->locate(QStringLiteral("Premio"), {1});
    sort->edit();
    for (int n = 1; n <= 75; ++n)
        if (drawn.contains(n)) {
            sort->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(QStringLiteral("S"));
            wp[n] = true;
        }
    sort->post();
    wsorteadas = 40;
    ini1 = inif = false;   // no alert waits
    for (auto _ : state)
        form.CalcG();
    state.counters["winners"] = DM->TableGanha->recordCount();
    form.hide();
}
BENCHMARK(BM_CalcG_Tripla15_Ball40)->Unit(benchmark::kMillisecond);

// A draw window on prize 1 (15 numbers, "Tripla chance") with every ball
// out and `winners` / 3 cards in Cvali, so that every chance is complete:
// the scan of a prize enabled again after closing and drawn to the end.
class RebuildSetup {
public:
    explicit RebuildSetup(int winners)
    {
        tripla15Prize();
        form = std::make_unique<TFormSorteio>();
        form->LimpaSorteio();
        form->show();
        DM->TablePre->locate(QStringLiteral("Premio"), {1});
        form->GridPremiosDblClick();
        Table *sort = DM->TableSort;
        sort->locate(QStringLiteral("Premio"), {1});
        sort->edit();
        for (int n = 1; n <= 75; ++n) {
            sort->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(QStringLiteral("S"));
            wp[n] = true;
        }
        sort->post();
        wsorteadas = 75;
        ini1 = inif = false;   // no alert waits
        // Cards 1, 2, 3, ... (card 1 again after 99,999), three chances each.
        const int cards = (winners + 2) / 3;
        Cvali.clear();
        Cvali.reserve(cards);
        for (int i = 0; i < cards; ++i) {
            const int n = i % kCardCount + 1;
            Cvali.add(Cartela[n].text(), n, 1 + i / 101, i % 101, n % 12);
        }
        wquantc = Cvali.count();
    }
    ~RebuildSetup()
    {
        // As at the exit: the tables are closed first, then the windows go.
        if (DM->TableGanha->active())
            DM->TableGanha->close();
        form->hide();
        form.reset();
        Cvali.clear();
        wquantc = 0;
    }
    std::unique_ptr<TFormSorteio> form;
};

// The whole rebuild of the winners file after a ball: the rows built, the
// file written, the bound grid and edits refreshed (and painted). The scan
// of the ball before has already built the file once, as in a draw.
void BM_WinnersRebuild(benchmark::State &state)
{
    RebuildSetup setup(int(state.range(0)));
    setup.form->CalcG();
    QApplication::processEvents();
    for (auto _ : state) {
        setup.form->CalcG();
        QApplication::processEvents();
    }
    state.counters["winners"] = DM->TableGanha->recordCount();
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_WinnersRebuild)->Arg(12000)->Arg(300000)->Unit(benchmark::kMillisecond);

// Undoing the last ball over a full winners file: the ball is taken back
// and the file rebuilt from the balls still out.
void BM_WinnersUndo(benchmark::State &state)
{
    RebuildSetup setup(int(state.range(0)));
    setup.form->CalcG();
    int ball = 75;
    for (auto _ : state) {
        wp[ball] = false;
        --wsorteadas;
        setup.form->CalcG();
        QApplication::processEvents();
        state.PauseTiming();
        wp[ball] = true;
        ++wsorteadas;
        setup.form->CalcG();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_WinnersUndo)->Arg(300000)->Unit(benchmark::kMillisecond);

// The first scan after the prize is selected again over a full winners
// file: the file of the last scan is read for the personal data it holds.
void BM_WinnersFirstScan(benchmark::State &state)
{
    RebuildSetup setup(int(state.range(0)));
    setup.form->CalcG();
    for (auto _ : state) {
        state.PauseTiming();
        DM->TableGanha->close();
        state.ResumeTiming();
        setup.form->CalcG();
        QApplication::processEvents();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_WinnersFirstScan)->Arg(300000)->Unit(benchmark::kMillisecond);

// The exit over a full winners file: the tables closed as the program
// closes them, the draw window destroyed.
void BM_WinnersExit(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<RebuildSetup>(int(state.range(0)));
        setup->form->CalcG();
        QApplication::processEvents();
        state.ResumeTiming();
        setup.reset();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_WinnersExit)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
