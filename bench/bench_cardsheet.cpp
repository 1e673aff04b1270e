// The card sheet at print-run scale: from "Procede a emissão" until the
// preview shows its first page, and saving the sheets as PDF. The layout is
// the program's own, the event plays three chances with three prizes, and a
// card-authentication password is set, so every card carries its code.
// Counters: peak_MB is the process's peak resident memory (ru_maxrss) when
// the benchmark ends; pdf_MB the size of the saved file.
#include "showbench.h"

#include "app/UnitMenu.h"
#include "app/UnitRelCar.h"
#include "app/UnitVar.h"
#include "data/UnitDM.h"
#include "platform/report.h"
#include "support/eventdata.h"
#include "support/fixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The whole program in a scratch folder, with the event and prizes of a show.
class Show {
public:
    Show()
    {
        if (!m_fx.ok)
            qFatal("the show objects could not be created");
        setChances(QStringLiteral("Tripla chance"));
        addPrize(1, 5, QStringLiteral("Quina"));
        addPrize(2, 10, QStringLiteral("Dezena"));
        addPrize(3, 15, QStringLiteral("Cartela cheia"));
        wsenhacart = QStringLiteral("QVSHW");
        Copia = 1;
        FormVar->show();
        FormVar->activateWindow();
        for (int i = 0; i < 100 && !FormVar->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~Show()
    {
        setReportPreviewHook(nullptr);
        FormVar->hide();
        wsenhacart.clear();
    }

    // "Procede a emissão" over cards 1 to quantity.
    void issue(int quantity)
    {
        FormVar->findChild<QLineEdit *>(QStringLiteral("EditCI"))->setText(QStringLiteral("1"));
        FormVar->findChild<QLineEdit *>(QStringLiteral("EditQT"))->setText(QString::number(quantity));
        FormVar->findChild<QPushButton *>(QStringLiteral("ButtonEmite"))->click();
    }
    QString file(const QString &name) const { return m_fx.folder.file(name); }

private:
    ShowFixture m_fx;   // every window, sounds recorded
};

// From the click until the preview window has painted its first page.
void BM_CardSheetPreview(benchmark::State &state)
{
    Show show;
    const int quantity = int(state.range(0));
    int pages = 0;
    setReportPreviewHook([&pages](Report &r) {
        ReportPreviewDialog preview(r);
        if (!preview.build())
            return;
        pages = preview.pageCount();
        preview.show();
        const QImage shown = preview.grab().toImage();   // paints the page on screen
        benchmark::DoNotOptimize(shown);
    });
    for (auto _ : state)
        show.issue(quantity);
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_CardSheetPreview)->Arg(2000)->Arg(20000)->Arg(99999)->Unit(benchmark::kMillisecond);

// Saving the issued sheets as PDF (the issue itself is not timed).
void BM_CardSheetPdf(benchmark::State &state)
{
    Show show;
    Report *report = nullptr;
    setReportPreviewHook([&report](Report &r) { report = &r; });
    show.issue(int(state.range(0)));
    if (!report) {
        state.SkipWithError("no preview");
        return;
    }
    const QString path = show.file(QStringLiteral("Cartelas.pdf"));
    for (auto _ : state) {
        if (!SaveReportPdf(*report, path))
            state.SkipWithError("the PDF was not written");
    }
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_CardSheetPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
