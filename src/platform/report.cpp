/*
 * Lays reports out in bands on pages and renders them to a page count, page images, one on-screen
 * page, a PDF or a printer, and offers a scrollable preview. Each rendering builds a ReportWriter
 * for its target and runs report.render on it. The writer numbers every page, but draws header,
 * bands and footer only on pages inside its range. It asks an onPageStarted callback at each page,
 * and that callback can stop the work. Coordinates are in 1/96 inch, and device targets scale from
 * that. The preview counts pages first, then draws each visible page on demand into a small cache.
 * Hooks can replace the preview and the save-name question, and can observe drawn text.
 */
#include "report.h"

#include "durablefile.h"
#include "errors.h"
#include "filedialog.h"
#include "msgbox.h"
#include "progress.h"
#include "text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPaintEvent>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// When set, the preview hook replaces the preview dialog and the save-name hook replaces the file
// question. The text hook is told of each text before it is painted.
std::function<void(Report &)> g_previewHook;
std::function<QString(const QString &)> g_saveNameHook;
ReportTextHook g_textHook;

QPageLayout layoutOf(const Report &r)
{
    return QPageLayout(r.pageSize, r.orientation, r.marginsMm, QPageLayout::Millimeter);
}

void setHints(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

} // namespace

QSizeF reportSheetSize(const Report &report)
{
    // Report units are 1/96 inch. An A4 sheet, 8.27 in wide, is about 794 units.
    const QRectF full = layoutOf(report).fullRect(QPageLayout::Inch);
    return QSizeF(full.width() * 96.0, full.height() * 96.0);
}

QRectF reportPrintableRect(const Report &report)
{
    // The paper minus its margins, in the same units; left and top are the margins themselves, so
    // a 20 mm margin is about 75.6 units.
    const QRectF paint = layoutOf(report).paintRect(QPageLayout::Inch);
    return QRectF(paint.left() * 96.0, paint.top() * 96.0, paint.width() * 96.0, paint.height() * 96.0);
}

// ---------------------------------------------------------------- writer

ReportWriter::ReportWriter(const Report &report)
    : m_target(Target::Count)
{
    // Counting only needs the page heights; nothing is painted.
    const QRectF paint = reportPrintableRect(report);
    m_pageWidth = paint.width();
    m_pageHeight = paint.height();
}

ReportWriter::ReportWriter(QPagedPaintDevice *device, const Report &report, int first, int last)
    : m_target(Target::Device), m_device(device), m_first(std::max(1, first)), m_last(std::max(0, last))
{
    const QPageLayout layout = layoutOf(report);
    m_device->setPageLayout(layout);
    const QRectF paint = reportPrintableRect(report);
    m_pageWidth = paint.width();
    m_pageHeight = paint.height();
    // A printer's painter already starts at the printable area; PDF writers too.
    m_scale = m_device->logicalDpiX() / 96.0;
}

ReportWriter::ReportWriter(std::vector<QImage> *pages, const Report &report)
    : m_target(Target::Images), m_images(pages)
{
    const QRectF paint = reportPrintableRect(report);
    // Each image holds the whole sheet. The painter is moved to the printable area, so report
    // coordinates start inside the margins.
    m_imageSize = reportSheetSize(report);
    m_origin = paint.topLeft();
    m_pageWidth = paint.width();
    m_pageHeight = paint.height();
}

ReportWriter::ReportWriter(QPainter *painter, int page, const Report &report)
    : m_target(Target::Painter), m_p(painter), m_first(std::max(1, page)), m_last(std::max(1, page))
{
    const QRectF paint = reportPrintableRect(report);
    m_pageWidth = paint.width();
    m_pageHeight = paint.height();
}

ReportWriter::~ReportWriter()
{
    // A writer that was not finished still closes its last page and ends its painter; finish does
    // nothing the second time.
    finish();
}

double ReportWriter::remaining() const
{
    // The space left between the current position and the footer.
    return m_pageHeight - m_footerHeight - m_y;
}

void ReportWriter::setPageHeader(double height, BandDraw draw)
{
    m_headerHeight = height;
    m_header = std::move(draw);
}

void ReportWriter::setPageFooter(double height, BandDraw draw)
{
    m_footerHeight = height;
    m_footer = std::move(draw);
}

void ReportWriter::startDrawnPage()
{
    switch (m_target) {
    case Target::Count:
        break;
    case Target::Images: {
        // The painter must be off the previous image before push_back, because the vector may move
        // its images when it grows.
        if (m_painter.isActive())
            m_painter.end();
        QImage img(m_imageSize.toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        m_images->push_back(img);
        m_painter.begin(&m_images->back());
        m_painter.translate(m_origin);
        setHints(m_painter);
        break;
    }
    case Target::Device:
        if (!m_painter.isActive()) {
            m_painter.begin(m_device);
            setHints(m_painter);
        } else {
            // Without resetting, each new page would multiply the scale again: 12.5 × 12.5 on the
            // second page.
            m_painter.resetTransform();
            m_device->newPage();
        }
        m_painter.scale(m_scale, m_scale);
        break;
    case Target::Painter:
        // Saved here and restored in endDrawnPage, so the caller's painter comes back as it was.
        m_p->save();
        setHints(*m_p);
        break;
    }
    ++m_drawnPages;
}

void ReportWriter::endDrawnPage()
{
    if (m_target == Target::Painter)
        m_p->restore();
}

void ReportWriter::beginPageIfNeeded()
{
    if (m_pageOpen)
        return;
    // Every page gets a number even when it is not drawn, so page numbers agree between counting,
    // preview and partial printing.
    ++m_page;
    m_pageOpen = true;
    m_y = 0;
    // Once the callback answers false, m_stopped stays true: layout goes on numbering pages, but
    // nothing more is drawn.
    if (!m_stopped && m_pageStarted && !m_pageStarted(m_page))
        m_stopped = true;
    m_drawPage = !m_stopped && m_target != Target::Count && m_page >= m_first && (m_last == 0 || m_page <= m_last);
    if (m_drawPage) {
        startDrawnPage();
        if (m_header) {
            m_p->save();
            m_header(*m_p, QRectF(0, 0, m_pageWidth, m_headerHeight));
            m_p->restore();
        }
    }
    // Set whether or not the page is drawn, so that bands break onto pages in the same places for
    // every target.
    m_y = m_headerHeight;
}

void ReportWriter::drawFooter()
{
    // Pages that were not drawn get no footer and have no painter state to restore.
    if (!m_drawPage)
        return;
    if (m_footer) {
        m_p->save();
        m_footer(*m_p, QRectF(0, m_pageHeight - m_footerHeight, m_pageWidth, m_footerHeight));
        m_p->restore();
    }
    endDrawnPage();
    m_drawPage = false;
}

void ReportWriter::newPage()
{
    // A page not yet begun is opened first, so an explicit break still produces a page, even an
    // empty one.
    beginPageIfNeeded();
    drawFooter();
    m_pageOpen = false;
}

void ReportWriter::band(double height, BandClip clip, const BandDraw &draw)
{
    beginPageIfNeeded();
    // A band taller than a whole page is drawn on a page of its own, cut.
    if (height > remaining() && m_y > m_headerHeight) {
        newPage();
        beginPageIfNeeded();
    }
    if (m_drawPage) {
        m_p->save();
        // With ClipToBand, drawing outside the band's own rectangle is cut off; otherwise it can
        // reach into the bands around it.
        if (clip == ClipToBand)
            m_p->setClipRect(QRectF(0, m_y, m_pageWidth, height));
        draw(*m_p, QRectF(0, m_y, m_pageWidth, height));
        m_p->restore();
    }
    // The position advances on pages that are not drawn too, keeping the layout the same for every
    // target.
    m_y += height;
}

void ReportWriter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    beginPageIfNeeded();   // an empty report still has one page
    drawFooter();
    m_pageOpen = false;
    if (m_painter.isActive())
        m_painter.end();
}

// ---------------------------------------------------------------- renderings

int CountReportPages(Report &report, bool showProgress)
{
    std::optional<Progress> progress;
    if (showProgress)
        progress.emplace(QStringLiteral("Visualização"), 0, Progress::CanCancel);
    ReportWriter w(report);
    if (progress)
        w.onPageStarted([&progress](int page) {
            return progress->step(page, QStringLiteral("Preparando a página %1…").arg(page));
        });
    report.render(w);
    w.finish();
    // -1 means the operator cancelled during counting.
    return w.stopped() ? -1 : w.pageNumber();
}

QImage RenderReportPage(Report &report, int page, double zoom)
{
    const QSizeF sheet = reportSheetSize(report) * zoom;
    // The image is the sheet at this zoom, at least 1×1. At zoom 0.5, an A4 sheet gives about
    // 397×561 pixels.
    QImage img(std::max(1, int(std::lround(sheet.width()))), std::max(1, int(std::lround(sheet.height()))),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(zoom, zoom);
    // The translation comes after scaling, so it is in report units and the margins scale with the
    // page.
    p.translate(reportPrintableRect(report).topLeft());
    {
        ReportWriter w(&p, page, report);
        report.render(w);
        w.finish();
    }
    p.end();
    return img;
}

std::vector<QImage> RenderReportPages(Report &report)
{
    std::vector<QImage> pages;
    {
        ReportWriter w(&pages, report);
        report.render(w);
        w.finish();
    }
    return pages;
}

bool WriteReportPdf(Report &report, const QString &path, QWidget *parent, int pages)
{
    if (pages <= 0)
        pages = CountReportPages(report);
    DurableFile file(path);
    file.openForWriting();
    bool stopped = false;
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(96);   // report units: vector output, no scaling in every drawing step
        pdf.setTitle(report.title);
        pdf.setCreator(QStringLiteral("QuelvoShow"));
        Progress progress(QStringLiteral("Salvar relatório"), pages, Progress::CanCancel, parent);
        ReportWriter w(&pdf, report);
        w.onPageStarted([&](int page) {
            // A write that failed (a full disk) ends the work: the rest would
            // only be drawn to be thrown away.
            if (file.failed())
                return false;
            return progress.step(page - 1, QStringLiteral("Gerando a página %1 de %2…").arg(page).arg(pages));
        });
        report.render(w);
        w.finish();
        stopped = w.stopped();
    }
    // A stop caused by a failed write is not treated as a cancel; it reaches commit like a
    // finished save.
    if (stopped && !file.failed()) {
        file.cancel();   // a stopped save leaves no file behind
        return false;
    }
    file.commit();
    return true;
}

bool SaveReportPdf(Report &report, const QString &path)
{
    try {
        // Unlike the preview's save, a failure here returns false without showing any box.
        return WriteReportPdf(report, path);
    } catch (const AppError &) {
        return false;
    }
}

bool PrintReport(Report &report, QPrinter &printer, int first, int last, QWidget *parent, int pages)
{
    if (pages <= 0)
        pages = CountReportPages(report);
    // With 10 pages, first 0 and last 0 give pages 1 to 10; first 12 becomes 10; last 5 with first
    // 8 becomes 8.
    first = std::clamp(first, 1, pages);
    last = last <= 0 ? pages : std::clamp(last, first, pages);
    const int count = last - first + 1;
    Progress progress(QStringLiteral("Imprimir"), count, Progress::CanCancel, parent);
    bool stopped = false;
    {
        ReportWriter w(&printer, report, first, last);
        w.onPageStarted([&](int page) {
            // Pages outside the range are still laid out, but they neither move the bar nor can
            // stop the work.
            if (page < first || page > last)
                return true;
            // The bar counts within the range: for pages 5 to 8, page 6 is step 1, "página 2 de
            // 4".
            return progress.step(page - first,
                                 QStringLiteral("Imprimindo a página %1 de %2…").arg(page - first + 1).arg(count));
        });
        report.render(w);
        w.finish();
        stopped = w.stopped();
    }
    if (stopped) {
        // Abort drops the print job instead of sending the pages already drawn.
        printer.abort();
        return false;
    }
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// ---------------------------------------------------------------- page view

namespace {
constexpr int kGap = 12;                       // pixels around and between pages
constexpr double kMinZoom = 0.1, kMaxZoom = 3.0;
// 96 MiB. An A4 page at zoom 1, about 794×1123 pixels at 4 bytes each, is some 3.6 MB, so roughly
// 26 pages fit.
constexpr qint64 kCacheBytes = 96ll * 1024 * 1024;
} // namespace

ReportPageView::ReportPageView(Report &report, QWidget *parent)
    : QAbstractScrollArea(parent), m_report(report)
{
    setObjectName(QStringLiteral("PageView"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void ReportPageView::setPageCount(int pages)
{
    // At least one page, so the view always has something to show. Cached pictures are dropped
    // because the page layout may have changed.
    m_pages = std::max(1, pages);
    m_cache.clear();
    updateScrollBars();
    viewport()->update();
}

QSize ReportPageView::pagePixels() const
{
    const QSizeF s = reportSheetSize(m_report) * m_zoom;
    // Rounded to whole pixels, at least 1×1, so very small zooms still give a drawable size.
    return QSize(std::max(1, int(std::lround(s.width()))), std::max(1, int(std::lround(s.height()))));
}

double ReportPageView::pageStep() const
{
    return pagePixels().height() + kGap;
}

double ReportPageView::fitZoom() const
{
    const QSizeF sheet = reportSheetSize(m_report);
    const QSize v = viewport()->size();
    // The whole sheet must fit with a gap on each side. For an A4 sheet in a 900×700 viewport,
    // width gives 1.10 and height gives 0.60, so 0.60 is used.
    const double z = std::min((v.width() - 2.0 * kGap) / sheet.width(), (v.height() - 2.0 * kGap) / sheet.height());
    return std::clamp(z, kMinZoom, kMaxZoom);
}

void ReportPageView::updateScrollBars()
{
    const QSize v = viewport()->size();
    const QSize page = pagePixels();
    const double total = m_pages * pageStep() + kGap;
    // Capped well below the int limit so that very long reports do not overflow the scroll bar's
    // range.
    const int maxV = int(std::min<double>(std::max(0.0, total - v.height()), std::numeric_limits<int>::max() / 2));
    verticalScrollBar()->setRange(0, maxV);
    verticalScrollBar()->setPageStep(std::max(1, v.height()));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - v.width()));
    horizontalScrollBar()->setPageStep(std::max(1, v.width()));
}

int ReportPageView::currentPage() const
{
    // The current page is the one under a point one third down the viewport. With a step of 1000,
    // a scroll of 1800 and a height of 600, y is 2000, so the page is 3.
    const double y = verticalScrollBar()->value() + viewport()->height() / 3.0;
    return std::clamp(int(y / pageStep()) + 1, 1, m_pages);
}

void ReportPageView::showPage(int page)
{
    page = std::clamp(page, 1, m_pages);
    // Brings the page's top, less its gap, to the top of the viewport.
    verticalScrollBar()->setValue(int((page - 1) * pageStep()));
}

void ReportPageView::setZoom(double zoom)
{
    // An explicit zoom leaves fit mode, so later resizes keep this zoom.
    m_fit = false;
    applyZoom(std::clamp(zoom, kMinZoom, kMaxZoom));
}

void ReportPageView::fitPage()
{
    m_fit = true;
    applyZoom(fitZoom());
}

void ReportPageView::applyZoom(double zoom)
{
    // Taken before the zoom changes, so the same page is still in view afterwards.
    const int page = currentPage();
    if (zoom != m_zoom) {
        m_zoom = zoom;
        m_cache.clear();   // pictures drawn at the old size
    }
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void ReportPageView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // In fit mode a resize fits the page again; otherwise only the scroll ranges change.
    if (m_fit)
        applyZoom(fitZoom());
    else
        updateScrollBars();
}

void ReportPageView::scrollContentsBy(int, int)
{
    // Painting reads the scroll bars directly, so a scroll only needs a repaint. The signal is
    // sent even when the page number has not changed.
    viewport()->update();
    emit currentPageChanged(currentPage());
}

const QImage &ReportPageView::pageImage(int page)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->page == page) {
            // A hit moves to the front, so the back of the list always holds the page used least
            // recently.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().image;
        }
    }
    // A miss is rendered at the current zoom. m_drawn counts how many renders happened.
    m_cache.push_front(Cached{page, RenderReportPage(m_report, page, m_zoom)});
    ++m_drawn;
    // Keep a few pages, and not too many bytes of them; never the one just drawn.
    qint64 bytes = 0;
    for (const Cached &c : m_cache)
        bytes += c.image.sizeInBytes();
    while (m_cache.size() > 1 && (m_cache.size() > size_t(kCachedPages) || bytes > kCacheBytes)) {
        bytes -= m_cache.back().image.sizeInBytes();
        m_cache.pop_back();
    }
    return m_cache.front().image;
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QSize page = pagePixels();
    const double step = pageStep();
    const int y0 = verticalScrollBar()->value();
    const int x0 = horizontalScrollBar()->value();
    const int vh = viewport()->height();
    // Pages are centred, or kept a gap from the left edge when wider than the viewport, then
    // shifted by the horizontal scroll.
    const int left = std::max(kGap, (viewport()->width() - page.width()) / 2) - x0;
    // Starts at the first page that can be visible and stops at the first one whose top lies below
    // the viewport.
    for (int i = std::max(0, int((y0 - kGap) / step)); i < m_pages; ++i) {
        const double top = kGap + i * step - y0;
        if (top >= vh)
            break;
        if (top + page.height() <= 0)
            continue;
        const QImage img = pageImage(i + 1);   // a copy: the cache may drop it later
        const QRect r(QPoint(left, int(std::lround(top))), page);
        p.drawImage(r.topLeft(), img);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // A one-pixel frame drawn just outside the image's top and left edges.
        p.drawRect(r.adjusted(-1, -1, 0, 0));
    }
}

// ---------------------------------------------------------------- preview

ReportPreviewDialog::ReportPreviewDialog(Report &report, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Visualização") : report.title);
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter in the dialog would press an auto-default button such as "Imprimir".
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    QPushButton *print = button("ButtonImprimir", QStringLiteral("Imprimir"));
    QPushButton *save = button("ButtonSalvar", QStringLiteral("Salvar"));
    QPushButton *zoomIn = button("ButtonAmpliar", QStringLiteral("Ampliar"));
    QPushButton *zoomOut = button("ButtonReduzir", QStringLiteral("Reduzir"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("LabelPagina"));
    bar->addSpacing(12);
    bar->addWidget(m_pageLabel);
    bar->addStretch();
    QPushButton *close = button("ButtonFechar", QStringLiteral("Fechar"));
    layout->addLayout(bar);
    m_view = new ReportPageView(report, this);
    layout->addWidget(m_view, 1);
    updatePageLabel(1);

    connect(print, &QPushButton::clicked, this, &ReportPreviewDialog::print);
    connect(save, &QPushButton::clicked, this, &ReportPreviewDialog::save);
    connect(zoomIn, &QPushButton::clicked, m_view, &ReportPageView::zoomIn);
    connect(zoomOut, &QPushButton::clicked, m_view, &ReportPageView::zoomOut);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_view, &ReportPageView::currentPageChanged, this, &ReportPreviewDialog::updatePageLabel);
}

bool ReportPreviewDialog::build()
{
    // Counts with a progress window. A cancel returns false, and PreviewReport then does not open
    // the dialog.
    const int pages = CountReportPages(m_report, true);
    if (pages < 0)
        return false;
    // Kept so that saving and printing from the preview do not count the pages again.
    m_counted = pages;
    m_view->setPageCount(pages);
    updatePageLabel(m_view->currentPage());
    return true;
}

void ReportPreviewDialog::updatePageLabel(int page)
{
    m_pageLabel->setText(QStringLiteral("Página %1 de %2").arg(page).arg(m_view->pageCount()));
}

bool ReportPreviewDialog::saveTo(const QString &path)
{
    try {
        return WriteReportPdf(m_report, path, this, m_counted);
    } catch (const AppError &e) {
        // Here, unlike SaveReportPdf, the failure is shown to the operator.
        showErrorBox(e.message());
        return false;
    }
}

void ReportPreviewDialog::save()
{
    const QString proposed = m_report.defaultFileName.isEmpty() ? QStringLiteral("relatorio.pdf") : m_report.defaultFileName;
    const QString name = g_saveNameHook
        ? g_saveNameHook(proposed)
        : AskSaveFileName(this, QStringLiteral("Salvar relatório"), proposed, QStringLiteral("Documento PDF (*.pdf)"));
    if (!name.isEmpty())
        saveTo(name);
}

void ReportPreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(m_report.pageSize, m_report.orientation, m_report.marginsMm,
                                      QPageLayout::Millimeter));
    printer.setDocName(m_report.title);
    // The print dialog offers only the pages that were counted.
    printer.setFromTo(1, m_view->pageCount());
    QPrintDialog pd(&printer, this);
    pd.setMinMax(1, m_view->pageCount());
    if (pd.exec() != QDialog::Accepted)
        return;
    const bool range = printer.printRange() == QPrinter::PageRange;
    // Printing everything passes 0 as the last page, and PrintReport turns that into the page
    // count.
    PrintReport(m_report, printer, range ? printer.fromPage() : 1, range ? printer.toPage() : 0, this, m_counted);
}

void setReportPreviewHook(std::function<void(Report &)> hook)
{
    g_previewHook = std::move(hook);
}

void setReportSaveNameHook(std::function<QString(const QString &)> hook)
{
    g_saveNameHook = std::move(hook);
}

void setReportTextHook(ReportTextHook hook)
{
    g_textHook = std::move(hook);
}

void PreviewReport(Report &report)
{
    // With a preview hook set, no dialog is built or counted here.
    if (g_previewHook) {
        g_previewHook(report);
        return;
    }
    ReportPreviewDialog dlg(report, QApplication::activeWindow());
    if (!dlg.build())
        return;
    dlg.exec();
}

// ---------------------------------------------------------------- helpers

namespace {

void paintText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, Qt::Alignment align)
{
    p.save();
    p.setFont(font);
    p.drawText(r, int(align), text);
    p.restore();
}

} // namespace

void drawText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, Qt::Alignment align)
{
    // The hook only observes each text's rectangle, text and font; the text is painted either way.
    if (g_textHook)
        g_textHook(r, text, font);
    paintText(p, r, text, font, align);
}

void drawFittedLine(QPainter &p, const QRectF &r, const QString &text, const QFont &font, Qt::Alignment align)
{
    if (g_textHook)
        g_textHook(r, text, font);
    const QFont fitted = narrowedToFit(font, text, r.width());
    // The font from narrowedToFit is measured, and placeTextLine positions a line of that width
    // inside r according to align.
    const TextLinePlacement at = placeTextLine(r, QFontMetricsF(fitted).horizontalAdvance(text), align);
    p.save();
    // Keeps any overflow inside r while still respecting the caller's own clip region.
    p.setClipRect(r, Qt::IntersectClip);
    paintText(p, at.rect, text, fitted, at.align | Qt::Alignment(Qt::TextSingleLine));
    p.restore();
}

QFont reportFont(const QString &family, int pixelSize, bool bold)
{
    QFont f(family);
    // A pixel size in report units, so the device scale enlarges text along with everything else.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
