#include "report.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<void(Report &)> g_previewHook;

QPageLayout layoutOf(const Report &r)
{
    return QPageLayout(r.pageSize, r.orientation, r.marginsMm, QPageLayout::Millimeter);
}

} // namespace

ReportWriter::ReportWriter(QPagedPaintDevice *device, const Report &report)
    : m_device(device)
{
    const QPageLayout layout = layoutOf(report);
    m_device->setPageLayout(layout);
    const QRectF paint = layout.paintRect(QPageLayout::Inch);
    m_pageWidth = paint.width() * 96.0;
    m_pageHeight = paint.height() * 96.0;
    // A printer's painter already starts at the printable area; PDF writers too.
    m_scale = m_device->logicalDpiX() / 96.0;
}

ReportWriter::ReportWriter(std::vector<QImage> *pages, const Report &report)
    : m_images(pages)
{
    const QPageLayout layout = layoutOf(report);
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    const QRectF paint = layout.paintRect(QPageLayout::Inch);
    m_imageSize = QSizeF(full.width() * 96.0, full.height() * 96.0);
    m_origin = QPointF(paint.left() * 96.0, paint.top() * 96.0);
    m_pageWidth = paint.width() * 96.0;
    m_pageHeight = paint.height() * 96.0;
    m_scale = 1.0;
}

ReportWriter::~ReportWriter()
{
    finish();
}

double ReportWriter::remaining() const
{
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

void ReportWriter::startPainter()
{
    if (m_images) {
        QImage img(m_imageSize.toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        m_images->push_back(img);
        m_painter.begin(&m_images->back());
        m_painter.translate(m_origin);
    } else if (!m_painter.isActive()) {
        m_painter.begin(m_device);
    }
    m_painter.scale(m_scale, m_scale);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
}

void ReportWriter::beginPageIfNeeded()
{
    if (m_pageOpen)
        return;
    ++m_page;
    if (m_page == 1 || m_images) {
        if (m_images && m_painter.isActive())
            m_painter.end();
        startPainter();
    } else {
        m_painter.resetTransform();
        m_device->newPage();
        m_painter.scale(m_scale, m_scale);
    }
    m_pageOpen = true;
    m_y = 0;
    if (m_header) {
        m_painter.save();
        m_header(m_painter, QRectF(0, 0, m_pageWidth, m_headerHeight));
        m_painter.restore();
    }
    m_y = m_headerHeight;
}

void ReportWriter::drawFooter()
{
    if (m_footer) {
        m_painter.save();
        m_footer(m_painter, QRectF(0, m_pageHeight - m_footerHeight, m_pageWidth, m_footerHeight));
        m_painter.restore();
    }
}

void ReportWriter::newPage()
{
    beginPageIfNeeded();
    drawFooter();
    m_pageOpen = false;
}

void ReportWriter::band(double height, const BandDraw &draw)
{
    beginPageIfNeeded();
    // A band taller than a whole page is drawn on a page of its own, cut.
    if (height > remaining() && m_y > m_headerHeight) {
        newPage();
        beginPageIfNeeded();
    }
    m_painter.save();
    m_painter.setClipRect(QRectF(0, m_y, m_pageWidth, height));
    draw(m_painter, QRectF(0, m_y, m_pageWidth, height));
    m_painter.restore();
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

bool SaveReportPdf(Report &report, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setTitle(report.title);
    pdf.setCreator(QStringLiteral("QuelvoShow"));
    {
        ReportWriter w(&pdf, report);
        report.render(w);
        w.finish();
    }
    return QFileInfo(path).exists() && QFileInfo(path).size() > 0;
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

void setReportPreviewHook(std::function<void(Report &)> hook)
{
    g_previewHook = std::move(hook);
}

void PreviewReport(Report &report)
{
    if (g_previewHook) {
        g_previewHook(report);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutOf(report));
    printer.setDocName(report.title);

    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("ReportPreview"));
    dlg.setWindowTitle(report.title.isEmpty() ? QStringLiteral("Visualização") : report.title);
    dlg.resize(900, 700);
    auto *layout = new QVBoxLayout(&dlg);
    auto *bar = new QHBoxLayout;
    auto *print = new QPushButton(QStringLiteral("Imprimir"), &dlg);
    auto *save = new QPushButton(QStringLiteral("Salvar"), &dlg);
    auto *zoomIn = new QPushButton(QStringLiteral("Ampliar"), &dlg);
    auto *zoomOut = new QPushButton(QStringLiteral("Reduzir"), &dlg);
    auto *close = new QPushButton(QStringLiteral("Fechar"), &dlg);
    for (QPushButton *b : {print, save, zoomIn, zoomOut})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    auto *view = new QPrintPreviewWidget(&printer, &dlg);
    view->setZoomMode(QPrintPreviewWidget::FitInView);
    layout->addWidget(view, 1);

    QObject::connect(view, &QPrintPreviewWidget::paintRequested, &dlg, [&report](QPrinter *p) {
        ReportWriter w(p, report);
        report.render(w);
        w.finish();
    });
    QObject::connect(print, &QPushButton::clicked, &dlg, [&] {
        QPrintDialog pd(&printer, &dlg);
        if (pd.exec() == QDialog::Accepted)
            view->print();
    });
    QObject::connect(save, &QPushButton::clicked, &dlg, [&] {
        const QString name = QFileDialog::getSaveFileName(&dlg, QStringLiteral("Salvar relatório"),
                                                          report.defaultFileName.isEmpty() ? QStringLiteral("relatorio.pdf") : report.defaultFileName,
                                                          QStringLiteral("Documento PDF (*.pdf)"));
        if (!name.isEmpty())
            SaveReportPdf(report, name);
    });
    QObject::connect(zoomIn, &QPushButton::clicked, view, [view] { view->zoomIn(); });
    QObject::connect(zoomOut, &QPushButton::clicked, view, [view] { view->zoomOut(); });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    dlg.exec();
}

void drawText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, Qt::Alignment align)
{
    p.save();
    p.setFont(font);
    p.drawText(r, int(align), text);
    p.restore();
}

QFont reportFont(const QString &family, int pixelSize, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
