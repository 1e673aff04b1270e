// The card sheet at print-run scale: from "Procede a emissão" until the
// preview shows its first page, and saving the sheets as PDF. The layout is
// the program's own, the event plays three chances with three prizes, and a
// card-authentication password is set, so every card carries its code.
// Counters: peak_MB is the process's peak resident memory (ru_maxrss) when
// the benchmark ends; pdf_MB the size of the saved file.
#include "app/ShowApp.h"
#include "app/UnitMenu.h"
#include "app/UnitRelCar.h"
#include "app/UnitVar.h"
#include "data/UnitDM.h"
#include "platform/report.h"
#include "platform/sound.h"
#include "UnitCart.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

// The whole program in a scratch folder, with the event and prizes of a show.
class Show {
public:
    Show()
    {
        static bool filled = false;
        if (!filled) {
            fillCardBank();
            filled = true;
        }
        m_old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        setSoundPlayer(&m_sounds);
        if (!CreateShowObjects())
            qFatal("the show objects could not be created");
        DM->TableDados->edit();
        DM->TableDados->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Tripla chance"));
        DM->TableDados->post();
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
        DestroyShowObjects();
        setSoundPlayer(nullptr);
        wsenhacart.clear();
        QDir::setCurrent(m_old);
    }

    // "Procede a emissão" over cards 1 to quantity.
    void issue(int quantity)
    {
        FormVar->findChild<QLineEdit *>(QStringLiteral("EditCI"))->setText(QStringLiteral("1"));
        FormVar->findChild<QLineEdit *>(QStringLiteral("EditQT"))->setText(QString::number(quantity));
        FormVar->findChild<QPushButton *>(QStringLiteral("ButtonEmite"))->click();
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    static void addPrize(int premio, int dezenas, const QString &nome)
    {
        Table *t = DM->TablePre;
        t->append();
        t->fieldByName(QStringLiteral("Premio")).setAsInteger(premio);
        t->fieldByName(QStringLiteral("NomePremio")).setAsString(nome);
        t->fieldByName(QStringLiteral("Dezenas")).setAsInteger(dezenas);
        t->post();
    }
    QTemporaryDir m_dir;
    QString m_old;
    RecordingSoundPlayer m_sounds;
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitShowApplication();   // as the program starts: type faces, memory use
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
