#pragma once
// Band reports, shown only through their preview, from which the operator
// prints or saves. A report draws itself page by page with a ReportWriter;
// the preview, printing, PDF saving and the tests all use the same drawing.
//
// Units: one report unit is one pixel at 96 dots per inch (as the report
// forms are laid out); the writer scales the painter so the page is
// pageWidth() x pageHeight() units inside the margins.
//
// Long reports stay cheap: the writer can lay the bands out without drawing
// any (to count the pages), or draw only some pages, skipping the drawing of
// every band of the other pages. So the preview counts the pages first and
// then draws only the pages on screen, and a print run of tens of thousands
// of pages never holds more than a few pages in memory.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QString>
#include <functional>
#include <list>
#include <vector>

class QLabel;
class QPagedPaintDevice;
class QPrinter;

class ReportWriter;

class Report {
public:
    virtual ~Report() = default;

    QString title;                                   // preview window title
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(10, 10, 10, 10);
    QString defaultFileName;                         // proposed by "Salvar" (a .pdf name)

    // Lays the whole report out through the writer. Called once per
    // rendering (page count, preview page, print, save, tests); must not
    // change program state. Only the bands of the pages being drawn have
    // their drawing called, so work that only drawing needs belongs inside
    // the band's drawing; a long loop may stop early once done() is true.
    virtual void render(ReportWriter &w) = 0;
};

// Lays bands down the pages: a page header at the top of each page, a page
// footer at the bottom, and the bands between; a band that does not fit on
// the rest of the page starts a new one.
class ReportWriter {
public:
    using BandDraw = std::function<void(QPainter &p, const QRectF &band)>;
    // Called as each page begins (from 1); returning false stops the work.
    using PageStarted = std::function<bool(int page)>;

    // Lays the bands out and draws nothing: counts the pages.
    explicit ReportWriter(const Report &report);
    // Onto a printer or PDF writer: pages first..last (last 0: to the end).
    ReportWriter(QPagedPaintDevice *device, const Report &report, int first = 1, int last = 0);
    // Onto pictures (one per page, 96 dpi).
    ReportWriter(std::vector<QImage> *pages, const Report &report);
    // One page onto a painter whose coordinates are report units with the
    // origin at the top-left corner of the printable area.
    ReportWriter(QPainter *painter, int page, const Report &report);
    ~ReportWriter();

    double pageWidth() const { return m_pageWidth; }
    double pageHeight() const { return m_pageHeight; }
    int pageNumber() const { return m_page; }        // from 1
    double remaining() const;                        // units left above the footer

    // Header and footer of every page (set before the first band).
    void setPageHeader(double height, BandDraw draw);
    void setPageFooter(double height, BandDraw draw);

    // One band of the given height; a new page first when it does not fit.
    // Its drawing is cut to the band, or, for a band that keeps to its own
    // area (NoClip), not: in print and PDF every clip costs.
    enum BandClip { ClipToBand, NoClip };
    void band(double height, const BandDraw &draw) { band(height, ClipToBand, draw); }
    void band(double height, BandClip clip, const BandDraw &draw);
    // Starts a new page now.
    void newPage();
    // Ends the last page (called by the renderer; harmless twice).
    void finish();

    // Whether the current page is being drawn.
    bool drawing() const { return m_drawPage; }
    // Every page wanted has been drawn, or the work was stopped: the rest of
    // the report may be skipped.
    bool done() const { return m_stopped || (m_last > 0 && m_page > m_last); }
    // Whether the work was stopped by onPageStarted.
    bool stopped() const { return m_stopped; }
    void onPageStarted(PageStarted f) { m_pageStarted = std::move(f); }

    QPainter &painter() { return *m_p; }

private:
    void beginPageIfNeeded();
    void drawFooter();
    void startDrawnPage();
    void endDrawnPage();

    enum class Target { Count, Device, Images, Painter };
    Target m_target;
    QPagedPaintDevice *m_device = nullptr;
    std::vector<QImage> *m_images = nullptr;
    QSizeF m_imageSize;      // page size in pixels when drawing pictures
    QPointF m_origin;        // top-left of the printable area, in device pixels
    QPainter m_painter;
    QPainter *m_p = &m_painter;
    double m_scale = 1;
    double m_pageWidth = 0, m_pageHeight = 0;
    double m_y = 0;
    int m_page = 0;
    int m_first = 1, m_last = 0;
    int m_drawnPages = 0;
    bool m_pageOpen = false;
    bool m_drawPage = false;
    bool m_finished = false;
    bool m_stopped = false;
    double m_headerHeight = 0, m_footerHeight = 0;
    BandDraw m_header, m_footer;
    PageStarted m_pageStarted;
};

// Page geometry of a report at 96 dpi: the whole sheet and the printable area.
QSizeF reportSheetSize(const Report &report);
QRectF reportPrintableRect(const Report &report);

// Counts the report's pages without drawing any. With a progress window for
// long reports ("Cancelar" stops: the result is then -1).
int CountReportPages(Report &report, bool showProgress = false);
// Draws page `page` (from 1) as a picture of the whole sheet, `zoom` pixels
// per report unit (1: 96 dpi).
QImage RenderReportPage(Report &report, int page, double zoom = 1.0);
// Renders to pictures, one per page (at 96 dpi), for tests and thumbnails.
std::vector<QImage> RenderReportPages(Report &report);

// Writes the report as a PDF file, replacing `path` whole: the old file stays
// as it was until the new one is complete on the disk. Long work shows its
// progress with "Cancelar". Returns false when the operator cancelled (no
// file is left); raises EFileError (a Portuguese message naming the file)
// when the file cannot be written. `pages`: the page count when already
// known (0: counted here).
bool WriteReportPdf(Report &report, const QString &path, QWidget *parent = nullptr, int pages = 0);
// The same, for callers that only need to know whether the file was written.
bool SaveReportPdf(Report &report, const QString &path);
// Prints pages first..last (last 0: to the end) with a progress window;
// false when cancelled or the printer failed. `pages` as for WriteReportPdf.
bool PrintReport(Report &report, QPrinter &printer, int first = 1, int last = 0, QWidget *parent = nullptr,
                 int pages = 0);

// The pages of a report, one under the other, drawn only when scrolled into
// view; the few pages last shown are kept as pictures.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReportPageView(Report &report, QWidget *parent = nullptr);

    void setPageCount(int pages);
    int pageCount() const { return m_pages; }
    // Screen pixels per report unit; fit mode keeps a whole page in view.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitPage();
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    // The page at the top of the view (from 1), and scrolling to a page.
    int currentPage() const;
    void showPage(int page);
    // Pages drawn so far (the cache's misses), for tests.
    int pagesDrawn() const { return m_drawn; }
    static constexpr int kCachedPages = 6;

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pageStep() const;          // one page plus the gap, in screen pixels
    QSize pagePixels() const;
    const QImage &pageImage(int page);
    void updateScrollBars();
    double fitZoom() const;
    // Takes the zoom, keeping the page at the top in view.
    void applyZoom(double zoom);

    Report &m_report;
    int m_pages = 1;
    double m_zoom = 1;
    bool m_fit = true;
    int m_drawn = 0;
    struct Cached { int page; QImage image; };
    std::list<Cached> m_cache;        // most recently shown first
};

// The preview window: "Imprimir", "Salvar", "Ampliar", "Reduzir", "Fechar".
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreviewDialog(Report &report, QWidget *parent = nullptr);
    // Counts the pages (with a progress window for long reports); false
    // when the operator cancelled.
    bool build();
    int pageCount() const { return m_view->pageCount(); }
    ReportPageView *view() const { return m_view; }
    // "Salvar" into the given file: progress, and a message naming the file
    // when it cannot be written. True when written.
    bool saveTo(const QString &path);
    void print();
    void save();

private:
    void updatePageLabel(int page);

    Report &m_report;
    ReportPageView *m_view;
    QLabel *m_pageLabel;
    int m_counted = 0;                // pages counted by build(); "Salvar" and "Imprimir" need not count again
};

// Shows the report's preview modally; returns when the operator closes it.
void PreviewReport(Report &report);

// Seams for tests only: the program never sets them.
// Replaces the preview (nullptr restores it). The hook gets the report
// instead of a window.
void setReportPreviewHook(std::function<void(Report &)> hook);
// Answers "Salvar"'s file question (an empty name: the operator gave up).
void setReportSaveNameHook(std::function<QString(const QString &proposed)> hook);
// Hears of every text drawn by drawText and drawFittedLine, with the
// box it was given (report units) and the font it was meant in (before any
// narrowing), so that a layout can be checked for texts that do not fit
// their boxes or run into each other (nullptr: no one hears).
using ReportTextHook = std::function<void(const QRectF &box, const QString &text, const QFont &font)>;
void setReportTextHook(ReportTextHook hook);

// Common drawing helpers for band contents.
void drawText(QPainter &p, const QRectF &r, const QString &text, const QFont &font,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QFont reportFont(const QString &family, int pixelSize, bool bold = false);
// One line of text in its box: a text wider than the box is narrowed (down to
// 60% of its width); one still too wide starts at the box's left edge and
// loses only its end.
void drawFittedLine(QPainter &p, const QRectF &r, const QString &text, const QFont &font,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
