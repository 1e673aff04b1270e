#include "platform/report.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Header 100, footer 50, then n bands of 100 units, each painted black at its left edge.
class BarsReport : public Report {
public:
    explicit BarsReport(int n) : bands(n) {}
    int bands;
    std::vector<int> bandPages;
    void render(ReportWriter &w) override
    {
        bandPages.clear();
        w.setPageHeader(100, [](QPainter &p, const QRectF &r) { p.fillRect(QRectF(r.left(), r.top(), 10, r.height()), Qt::red); });
        w.setPageFooter(50, [&w](QPainter &p, const QRectF &r) {
            drawText(p, r, QStringLiteral("Página %1").arg(w.pageNumber()), reportFont(QStringLiteral("Arial"), 12));
        });
        for (int i = 0; i < bands; ++i)
            w.band(100, [this, &w](QPainter &p, const QRectF &r) {
                bandPages.push_back(w.pageNumber());
                p.fillRect(QRectF(r.left(), r.top(), 10, r.height()), Qt::black);
            });
    }
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void bandsFlowOntoNewPages();
    void emptyReportHasOnePage();
    void savesPdf();
    void previewHookReplacesWindow();
};

void TestReport::bandsFlowOntoNewPages()
{
    BarsReport r(30);
    const auto pages = RenderReportPages(r);
    // A4 less 10 mm margins: about 1047 units high; header 100 + footer 50 leave 897: 8 bands a page.
    QCOMPARE(int(r.bandPages.size()), 30);
    QCOMPARE(r.bandPages.front(), 1);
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
    QCOMPARE(int(RenderReportPages(r).size()), 1);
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
    QCOMPARE(r.bandPages.back(), 2);
}

void TestReport::previewHookReplacesWindow()
{
    int calls = 0;
    setReportPreviewHook([&calls](Report &rep) {
        ++calls;
        QCOMPARE(int(RenderReportPages(rep).size()), 1);
    });
    BarsReport r(2);
    PreviewReport(r);
    setReportPreviewHook(nullptr);
    QCOMPARE(calls, 1);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
