#include "UnitRReg.h"
#include "ui_UnitRReg.h"

#include "data/UnitDM.h"

#include <QFontMetricsF>

TFormRReg *FormRReg = nullptr;

namespace {

const QString kFamily = QStringLiteral("Arial");

// Point sizes of the layout, as pixels at 96 dpi.
QFont arial(int points, bool bold = false)
{
    return reportFont(kFamily, qRound(points * 96.0 / 72.0), bold);
}

// The code's column takes the largest code the regional table takes
// (2147483647) whole in the detail's type face; the name and its heading
// start a small gap after it.
constexpr double kCodeX = 14, kCodeWidth = 80;
constexpr double kNameX = kCodeX + kCodeWidth + 4;

// Text from x to the band's right edge (less a small gap), one line, cut
// with an ellipsis when it does not fit.
void textAt(QPainter &p, const QRectF &band, double x, const QString &text, const QFont &font)
{
    const QRectF r(band.left() + x, band.top(), band.width() - x - 4, band.height());
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width());
    drawText(p, r, shown, font);
}

} // namespace

RegionalTableReport::RegionalTableReport()
{
    title = QStringLiteral("Tabela das regionais");
    pageSize = QPageSize(QPageSize::A4);
    orientation = QPageLayout::Portrait;
    defaultFileName = QStringLiteral("Tabela das regionais.pdf");
}

void RegionalTableReport::render(ReportWriter &w)
{
    const QString date = issued.isValid() ? issued.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    w.setPageHeader(kHeaderHeight, [date](QPainter &p, const QRectF &band) {
        // The framed title box.
        const QRectF box(band.left() + 0.5, band.top() + 0.5, band.width() - 1, 30);
        p.setRenderHint(QPainter::Antialiasing, false);   // crisp rules
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        const QRectF line(band.left(), box.top(), band.width(), box.height());
        textAt(p, line, 8, QStringLiteral("Tabela das regionais"), arial(12, true));
        const QFont small = arial(10);
        drawText(p, QRectF(band.left() + 480, box.top(), 102, box.height()), QStringLiteral("Emissão:"), small,
                 Qt::AlignRight | Qt::AlignVCenter);
        textAt(p, line, 585, date, small);
        // The grey strip with the column headings.
        const QRectF strip(band.left(), band.top() + 34, band.width(), 20);
        p.fillRect(strip, QColor(192, 192, 192));
        textAt(p, strip, 9, QStringLiteral("Código"), arial(9, true));
        textAt(p, strip, kNameX, QStringLiteral("Regional"), arial(9, true));
    });
    w.setPageFooter(kFooterHeight, [&w](QPainter &p, const QRectF &band) {
        const QFont f = arial(8);
        textAt(p, band, 576, QStringLiteral("Página "), f);
        textAt(p, band, 624, QString::number(w.pageNumber()), f);
    });

    const QFont detail = arial(10);
    for (const regional::Row &row : rows) {
        w.band(kDetailHeight, [&row, &detail](QPainter &p, const QRectF &band) {
            drawText(p, QRectF(band.left() + kCodeX, band.top(), kCodeWidth, band.height()), row.code, detail);
            textAt(p, band, kNameX, row.name, detail);
            p.setRenderHint(QPainter::Antialiasing, false);   // crisp rules
            p.setPen(QPen(Qt::black, 1));
            const double l = band.left() + 0.5, r = band.right() - 0.5, b = band.bottom() - 0.5;
            p.drawLine(QPointF(l, band.top()), QPointF(l, b));
            p.drawLine(QPointF(r, band.top()), QPointF(r, b));
            p.drawLine(QPointF(l, b), QPointF(r, b));
        });
    }
    const int count = int(rows.size());
    w.band(kSummaryHeight, [count](QPainter &p, const QRectF &band) {
        const QRectF line(band.left(), band.top() + 6, band.width(), 20);
        const QFont f = arial(10);
        textAt(p, line, 24, QStringLiteral("Total de locais cadastrados:"), f);
        textAt(p, line, 200, QString::number(count), f);
    });
}

TFormRReg::TFormRReg(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRReg)
{
    ui->setupUi(this);
}

TFormRReg::~TFormRReg()
{
    delete ui;
}

void TFormRReg::Preview()
{
    m_report.rows = DM ? regional::snapshot(*DM->QueryReg) : std::vector<regional::Row>{};
    m_report.issued = QDate::currentDate();
    PreviewReport(m_report);
}
