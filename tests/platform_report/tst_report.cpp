/*
 * Tests the report layer: bands flowing onto new pages below a header and above a footer, counting
 * pages without painting, drawing one page alone, saving as PDF (over an old file, cancelled,
 * failing on a full disk or a missing folder), the progress window and the preview. BarsReport is
 * the one report behind every test. After each call a test reads its bandPages to see which bands
 * were painted and on which page, and reads renders to see how many layout runs took place.
 * cleanup puts back the progress delay and the save-name hook that some tests change, so each test
 * starts from the same state.
 */
#include "platform/errors.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "support/boxes.h"
#include "support/diskfull.h"
#include "support/modal.h"

#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Header 100, footer 50, then n bands of 100 units, each painted black at its
// left edge with a mark of its own (its number in grey levels), so that two
// pages never look alike.
class BarsReport : public Report {
public:
    explicit BarsReport(int n, bool groups = false) : bands(n), grouped(groups) {}
    int bands;
    bool grouped;   // every 5th band starts a group kept with the next band
    // Page number of each band painted in the latest run of render. It is cleared when a run
    // starts, so it stays empty after a run that lays bands out without painting them.
    std::vector<int> bandPages;
    // Runs of render since construction, never reset, so a test can count the layout passes one
    // call costs.
    int renders = 0;
    void render(ReportWriter &w) override
    {
        ++renders;
        bandPages.clear();
        // Only the header is 100 and the footer 50 here; every band below fits into what those two
        // leave on the page.
        w.setPageHeader(100, [](QPainter &p, const QRectF &r) { p.fillRect(QRectF(r.left(), r.top(), 10, r.height()), Qt::red); });
        // w is captured by reference and its page number is read while painting, so each page's
        // footer shows that page's own number.
        w.setPageFooter(50, [&w](QPainter &p, const QRectF &r) {
            drawText(p, r, QStringLiteral("Página %1").arg(w.pageNumber()), reportFont(QStringLiteral("Arial"), 12));
        });
        for (int i = 0; i < bands; ++i) {
            // A group starter (150) plus the band after it (100) needs 250. With 200 units left
            // the writer breaks the page first, so the pair is never split.
            if (grouped && i % 5 == 0 && w.remaining() < 250)
                w.newPage();
            w.band(grouped && i % 5 == 0 ? 150 : 100, [this, &w, i](QPainter &p, const QRectF &r) {
                // This runs only when the band is painted, so bandPages shows exactly which bands
                // were drawn.
                bandPages.push_back(w.pageNumber());
                p.fillRect(QRectF(r.left(), r.top(), 10, r.height()), Qt::black);
                // The mark moves and changes hue with the band number: for i = 3 it sits 50 units
                // in, at hue 111. Pages therefore differ pixel by pixel, and comparing images
                // catches a wrong page.
                p.fillRect(QRectF(r.left() + 20 + (i % 40) * 10, r.top() + 10, 8, 8), QColor::fromHsv((i * 37) % 360, 255, 200));
                drawText(p, r.adjusted(500, 0, 0, 0), QString::number(i), reportFont(QStringLiteral("Arial"), 14));
            });
        }
    }
};

// Clicks "Cancelar" of the progress window as soon as one shows.
void cancelProgressWhenShown()
{
    // Waits for a modal progress window and clicks its button captioned "Cancelar". A window
    // without that button is left alone.
    lookForModal<QProgressDialog>(500, [](QProgressDialog *d) {
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Cancelar"))
                b->click();
    });
}

QStringList filesIn(const QString &dir)
{
    // Hidden files are listed too, so a leftover file whose name starts with a dot still breaks
    // the single-file comparisons below.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void bandsFlowOntoNewPages();
    void emptyReportHasOnePage();
    void countingDrawsNothing_data();
    void countingDrawsNothing();
    void pageOnDemandIsThePageOfTheWholeRun_data();
    void pageOnDemandIsThePageOfTheWholeRun();

    void savesPdf();
    void saveReplacesOldFile();
    void previewSavesWithoutCountingAgain();
    void cancelledSaveLeavesNoFile_data();
    void cancelledSaveLeavesNoFile();
    void failedSaveNamesTheFile_data();
    void failedSaveNamesTheFile();
    void fullDiskStopsTheSaveEarly();

    void progressShowsOnlyForLongWork_data();
    void progressShowsOnlyForLongWork();

    void previewShowsTheScrolledPage_data();
    void previewShowsTheScrolledPage();
    void previewHookReplacesWindow();
};

void TestReport::cleanup()
{
    // 1000 is the delay the other tests assume. Tests that set 0 would otherwise leave every later
    // progress window showing at once.
    Progress::setShowDelay(1000);
    setReportSaveNameHook(nullptr);
}

void TestReport::bandsFlowOntoNewPages()
{
    BarsReport r(30);
    const auto pages = RenderReportPages(r);
    // A4 less 10 mm margins: about 1047 units high; header 100 + footer 50 leave 897: 8 bands a page.
    QCOMPARE(int(r.bandPages.size()), 30);
    // 30 bands at 8 a page come out as 8, 8, 8 and 6: pages 1 to 4.
    QCOMPARE(r.bandPages.front(), 1);
    // The last band lands on the last page, so no empty trailing page is added.
    QCOMPARE(int(pages.size()), r.bandPages.back());
    QCOMPARE(int(pages.size()), 4);
    QCOMPARE(std::count(r.bandPages.begin(), r.bandPages.end(), 1), 8);
    // Page size at 96 dpi.
    QVERIFY(qAbs(pages[0].width() - 794) <= 1);
    QVERIFY(qAbs(pages[0].height() - 1123) <= 1);
}

void TestReport::emptyReportHasOnePage()
{
    BarsReport r(0);
    // With no bands there is still one page, carrying the header and the footer.
    QCOMPARE(int(RenderReportPages(r).size()), 1);
    QCOMPARE(CountReportPages(r), 1);
}

void TestReport::countingDrawsNothing_data()
{
    QTest::addColumn<int>("bands");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("one page") << 3 << false;
    // Eight bands fill 800 of the 897 units, which leaves no room for a ninth. This is the edge
    // where an empty page could wrongly follow.
    QTest::newRow("page just full") << 8 << false;
    QTest::newRow("many pages") << 203 << false;
    QTest::newRow("groups kept together") << 97 << true;
}

void TestReport::countingDrawsNothing()
{
    QFETCH(int, bands);
    QFETCH(bool, grouped);
    BarsReport r(bands, grouped);
    const int drawn = int(RenderReportPages(r).size());
    // RenderReportPages filled bandPages. CountReportPages then ran render again, and that run
    // starts by clearing the list.
    QCOMPARE(CountReportPages(r), drawn);
    QVERIFY(r.bandPages.empty());   // no band was drawn while counting
}

void TestReport::pageOnDemandIsThePageOfTheWholeRun_data()
{
    QTest::addColumn<int>("bands");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("plain bands") << 40 << false;
    QTest::newRow("groups and forced pages") << 61 << true;
}

void TestReport::pageOnDemandIsThePageOfTheWholeRun()
{
    QFETCH(int, bands);
    QFETCH(bool, grouped);
    BarsReport r(bands, grouped);
    // Holds the pages of one full run. Every page drawn alone below is compared with these images.
    const std::vector<QImage> all = RenderReportPages(r);
    QVERIFY(all.size() >= 5);
    // Last page first, then the others: each page drawn alone is the page
    // drawn in the whole run, and only its own bands are drawn.
    for (int n = int(all.size()); n >= 1; --n) {
        const QImage one = RenderReportPage(r, n);
        QCOMPARE(one.size(), all[size_t(n - 1)].size());
        QVERIFY2(one == all[size_t(n - 1)], qPrintable(QStringLiteral("página %1").arg(n)));
        QVERIFY(!r.bandPages.empty());
        // Bands of other pages were only laid out, so each entry is n itself.
        QVERIFY(std::all_of(r.bandPages.begin(), r.bandPages.end(), [n](int p) { return p == n; }));
    }
}

void TestReport::savesPdf()
{
    QTemporaryDir dir;
    BarsReport r(12);
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    QVERIFY(SaveReportPdf(r, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
    QCOMPARE(int(r.bandPages.size()), 12);
    // 12 bands: 8 on page 1, 4 on page 2.
    QCOMPARE(r.bandPages.back(), 2);
    // The folder holds only the saved file, with no temporary left beside it.
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("r.pdf")});
}

void TestReport::saveReplacesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x'));   // longer than the new file
    }
    BarsReport r(3);
    QVERIFY(WriteReportPdf(r, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    // None of the 200000 old bytes survive past the shorter new content.
    QVERIFY(!bytes.contains("xxxx"));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("r.pdf")});
}

void TestReport::previewSavesWithoutCountingAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    BarsReport r(60);
    ReportPreviewDialog preview(r);
    QVERIFY(preview.build());
    // build lays out the whole run once to learn the page count.
    QCOMPARE(r.renders, 1);
    QVERIFY(preview.saveTo(path));
    QCOMPARE(r.renders, 2);   // the pages counted by the preview serve the save
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF-"));
}

void TestReport::cancelledSaveLeavesNoFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("new file") << false;
    QTest::newRow("over an old file") << true;
}

void TestReport::cancelledSaveLeavesNoFile()
{
    QFETCH(bool, oldFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    if (oldFile) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    Progress::setShowDelay(0);
    // Armed before the write, which blocks. With delay 0 the window shows on the first step and
    // gets cancelled then.
    cancelProgressWhenShown();
    BarsReport r(400);
    // A cancelled save reports false rather than throwing.
    QVERIFY(!WriteReportPdf(r, path));
    QVERIFY(r.bandPages.size() < 400);   // the work stopped early
    QVERIFY(!shownProgress());
    if (oldFile) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("antigo"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("r.pdf")});
    } else {
        QVERIFY(filesIn(dir.path()).isEmpty());
    }
}

void TestReport::failedSaveNamesTheFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "disco" << "disco";
    // A removed folder has no expected reason text; only the lead and the path are checked.
    QTest::newRow("folder removed") << "pasta" << "";
}

void TestReport::failedSaveNamesTheFile()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (failure == QLatin1String("pasta")) {
        folder = dir.filePath(QStringLiteral("relatorios"));
        // Created and then removed, so the folder in the path is known to be missing.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir(folder).removeRecursively());
    }
    const QString path = QDir(folder).filePath(QStringLiteral("Cartelas.pdf"));
    if (failure == QLatin1String("disco")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("o relatório anterior");
    }

    BarsReport r(60);
    ReportPreviewDialog preview(r);
    QVERIFY(preview.build());
    // Any non-empty proposed name is answered with the test's path. An empty one stays empty.
    setReportSaveNameHook([&path](const QString &proposed) {
        return proposed.isEmpty() ? QString() : path;
    });
    QString text;
    {
        // Answers each box with its escape button and records it. It lives only in this block, so
        // its timer stops before the text is checked.
        BoxAnswerer boxes;
        bool saved = true;
        {
            std::optional<FileSizeLimit> full;
            // The size limit applies only while the save runs, and only in the full-disk case.
            if (failure == QLatin1String("disco"))
                full.emplace(4096);
            saved = preview.saveTo(path);
        }
        QVERIFY(!saved);
        // One failed save shows exactly one box.
        QCOMPARE(boxes.seen.size(), 1);
        text = boxes.seen.front().text;
    }
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo")), qPrintable(text));
    if (!reason.isEmpty())
        QVERIFY2(text.contains(reason), qPrintable(text));
    if (failure == QLatin1String("disco")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("o relatório anterior"));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("Cartelas.pdf")});
    } else {
        // The failed save did not create the missing folder.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // "Salvar" goes the same way.
    BoxAnswerer again;
    {
        std::optional<FileSizeLimit> full;
        if (failure == QLatin1String("disco"))
            full.emplace(4096);
        // The dialog's own "Salvar" button reaches the same failure and the same single box.
        preview.findChild<QPushButton *>(QStringLiteral("ButtonSalvar"))->click();
    }
    QCOMPARE(again.seen.size(), 1);
    QVERIFY(again.seen.front().text.contains(path));
}

// On a full disk the save stops at the first failed write: the pages after
// it are not drawn, and the old file stays.
void TestReport::fullDiskStopsTheSaveEarly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cartelas.pdf"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("o relatório anterior");
    }
    BarsReport r(8000);
    // 8000 bands at 8 a page make about 1000 pages.
    const int pages = CountReportPages(r);
    QVERIFY(pages > 900);
    bool raised = false;
    {
        FileSizeLimit full(4096);
        try {
            // Called directly, WriteReportPdf throws EFileError on the write failure. The
            // preview's save turns the same failure into a box.
            WriteReportPdf(r, path);
        } catch (const EFileError &e) {
            raised = true;
            QVERIFY2(e.message().contains(QStringLiteral("disco cheio")), qPrintable(e.message()));
        }
    }
    QVERIFY(raised);
    QVERIFY(!r.bandPages.empty());
    // The last band drawn sits on an early page, so drawing stopped at the failure instead of
    // running to the end.
    QVERIFY2(r.bandPages.back() < pages / 2, qPrintable(QStringLiteral("drew %1 of %2 pages").arg(r.bandPages.back()).arg(pages)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("o relatório anterior"));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Cartelas.pdf")});
}

void TestReport::progressShowsOnlyForLongWork_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<bool>("shown");
    // With a delay of 1000 and a step taken at once, the window never appears.
    QTest::newRow("short work") << 1000 << true << false;
    QTest::newRow("long work") << 0 << true << true;
    QTest::newRow("long work, not to be stopped") << 0 << false << true;
}

void TestReport::progressShowsOnlyForLongWork()
{
    QFETCH(int, delay);
    QFETCH(bool, cancellable);
    QFETCH(bool, shown);
    Progress::setShowDelay(delay);
    {
        Progress progress(QStringLiteral("Salvar relatório"), 25000, cancellable ? Progress::CanCancel : Progress::NoCancel);
        // The value is 0-based while the label counts from 1: step 119 is page 120.
        QVERIFY(progress.step(119, QStringLiteral("Gerando a página 120 de 25000…")));
        QCOMPARE(progress.shown(), shown);
        QProgressDialog *d = shownProgress();
        QCOMPARE(d != nullptr, shown);
        if (d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Salvar relatório"));
            QCOMPARE(d->labelText(), QStringLiteral("Gerando a página 120 de 25000…"));
            QCOMPARE(d->value(), 119);
            QCOMPARE(d->maximum(), 25000);
            QList<QPushButton *> buttons = d->findChildren<QPushButton *>();
            const bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](QPushButton *b) {
                return b->isVisible() && b->text() == QStringLiteral("Cancelar");
            });
            QCOMPARE(hasCancel, cancellable);
        }
    }
    QVERIFY(!shownProgress());   // the window closes with the work
}

void TestReport::previewShowsTheScrolledPage_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("first") << 1;
    QTest::newRow("middle") << 13;
    QTest::newRow("last") << 25;
}

void TestReport::previewShowsTheScrolledPage()
{
    QFETCH(int, page);
    BarsReport r(200);
    const std::vector<QImage> all = RenderReportPages(r);
    // 200 bands at 8 a page make 25 pages.
    QCOMPARE(int(all.size()), 25);
    ReportPreviewDialog preview(r);
    QVERIFY(preview.build());
    QCOMPARE(preview.pageCount(), 25);
    preview.resize(1000, 900);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    ReportPageView *view = preview.view();
    // At zoom 1.0 one page pixel is one screen pixel, so the viewport can be compared with the
    // rendered image.
    view->setZoom(1.0);
    view->showPage(page);
    QCOMPARE(view->currentPage(), page);
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The page stands 12 pixels below the top, centred when narrower than the view.
    const QImage &expected = all[size_t(page - 1)];
    // The page is centred when narrower than the viewport, but never closer than 12 to the left.
    // With a 980-wide viewport and a 794-wide page, left is (980 - 794) / 2 = 93, less the scroll.
    const int left = std::max(12, (view->viewport()->width() - expected.width()) / 2) - view->horizontalScrollBar()->value();
    // Only the visible part of the page is compared, clipped to the grabbed image.
    const QRect shown = QRect(left, 12, expected.width(), expected.height()).intersected(shot.rect());
    // More than 300 visible rows makes sure the comparison covers a real part of the page.
    QVERIFY(shown.height() > 300);
    QCOMPARE(shot.copy(shown), expected.copy(shown.translated(-left, -12)));
    // Only the pages in view were drawn, not the whole run.
    QVERIFY(view->pagesDrawn() <= 3);
    QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("LabelPagina"))->text(),
             QStringLiteral("Página %1 de 25").arg(page));
}

void TestReport::previewHookReplacesWindow()
{
    int calls = 0;
    setReportPreviewHook([&calls](Report &rep) {
        ++calls;
        // Two bands fit on one page.
        QCOMPARE(int(RenderReportPages(rep).size()), 1);
    });
    BarsReport r(2);
    PreviewReport(r);
    // Cleared before the comparison, so a failure there does not leave the hook set for later
    // tests; cleanup does not clear it.
    setReportPreviewHook(nullptr);
    QCOMPARE(calls, 1);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
