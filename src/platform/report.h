#pragma once
// Band reports, shown only through their preview, from which the operator
// prints or saves. A report draws itself page by page with a ReportWriter;
// the preview, printing, PDF saving and the tests all use the same drawing.
//
// Units: one report unit is one pixel at 96 dots per inch (as the report
// forms are laid out); the writer scales the painter so the page is
// pageWidth() x pageHeight() units inside the margins.
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;

class ReportWriter;

class Report {
public:
    virtual ~Report() = default;

    QString title;                                   // preview window title
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(10, 10, 10, 10);
    QString defaultFileName;                         // proposed by "Salvar" (a .pdf name)

    // Draws the whole report through the writer. Called once per rendering
    // (preview, print, save, tests); must not change program state.
    virtual void render(ReportWriter &w) = 0;
};

// Lays bands down the pages: a page header at the top of each page, a page
// footer at the bottom, and the bands between; a band that does not fit on
// the rest of the page starts a new one.
class ReportWriter {
public:
    using BandDraw = std::function<void(QPainter &p, const QRectF &band)>;

    // Onto a printer or PDF writer, or onto pictures (one per page, 96 dpi).
    ReportWriter(QPagedPaintDevice *device, const Report &report);
    ReportWriter(std::vector<QImage> *pages, const Report &report);
    ~ReportWriter();

    double pageWidth() const { return m_pageWidth; }
    double pageHeight() const { return m_pageHeight; }
    int pageNumber() const { return m_page; }        // from 1
    double remaining() const;                        // units left above the footer

    // Header and footer of every page (set before the first band).
    void setPageHeader(double height, BandDraw draw);
    void setPageFooter(double height, BandDraw draw);

    // One band of the given height; a new page first when it does not fit.
    void band(double height, const BandDraw &draw);
    // Starts a new page now.
    void newPage();
    // Ends the last page (called by the renderer; harmless twice).
    void finish();

    QPainter &painter() { return m_painter; }

private:
    void beginPageIfNeeded();
    void drawFooter();

    void startPainter();

    QPagedPaintDevice *m_device = nullptr;
    std::vector<QImage> *m_images = nullptr;
    QSizeF m_imageSize;      // page size in pixels when drawing pictures
    QPointF m_origin;        // top-left of the printable area, in device pixels
    QPainter m_painter;
    double m_scale = 1;
    double m_pageWidth = 0, m_pageHeight = 0;
    double m_y = 0;
    int m_page = 0;
    bool m_pageOpen = false;
    bool m_finished = false;
    double m_headerHeight = 0, m_footerHeight = 0;
    BandDraw m_header, m_footer;
};

// Shows the report's preview modally; returns when the operator closes it.
// The preview offers "Imprimir" (printer dialog), "Salvar" (PDF file) and zoom.
void PreviewReport(Report &report);

// Tests: replace the preview (nullptr restores it). The hook gets the report
// instead of a window.
void setReportPreviewHook(std::function<void(Report &)> hook);

// Renders to a PDF file; returns false when the file cannot be written.
bool SaveReportPdf(Report &report, const QString &path);
// Renders to pictures, one per page (at 96 dpi), for tests and thumbnails.
std::vector<QImage> RenderReportPages(Report &report);

// Common drawing helpers for band contents.
void drawText(QPainter &p, const QRectF &r, const QString &text, const QFont &font,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QFont reportFont(const QString &family, int pixelSize, bool bold = false);
