#include "UnitRelCar.h"
#include "ui_UnitRelCar.h"

#include "platform/text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

TFormRelCar *FormRelCar = nullptr;

using namespace cardlayout;

namespace {

// Sizes of the printed type, in report units (1/96 inch): 10, 12 and 13 points.
constexpr int kLabelFontPx = 13;
constexpr int kCellFontPx = 17;

// A frame of the given width drawn inside the rectangle.
void drawFrame(QPainter &p, const QRectF &r, int width)
{
    if (width <= 0)
        return;
    p.save();
    QPen pen(Qt::black);
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double h = width / 2.0;
    p.drawRect(r.adjusted(h, h, -h, -h));
    p.restore();
}

// One line of text cut to its box: a text wider than the box starts at the
// box's left edge, just inside a frame, and loses only its end.
void drawClippedText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &color,
                     Qt::Alignment align)
{
    const TextLinePlacement at = placeTextLine(r, QFontMetricsF(font).horizontalAdvance(text), align | Qt::AlignVCenter, 2);
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(color);
    p.setFont(font);
    p.drawText(at.rect, int(at.align | Qt::TextSingleLine), text);
    p.restore();
}

// The second lines of prizes 1 to 3 are set in Consolas, whose letters are
// 0.55 of the type size wide: the chance header is spaced for that. A wider
// stand-in face is narrowed to the same advance.
QFont consolasLabelFont()
{
    QFont f = reportFont(QStringLiteral("Consolas"), kLabelFontPx, true);
    const double wanted = 0.55 * (10.0 * 96.0 / 72.0);   // at 10 points
    const double advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('0'));
    if (advance > wanted * 1.02)
        f.setStretch(std::clamp(int(std::lround(100.0 * wanted / advance)), 50, 100));
    return f;
}

} // namespace

TFormRelCar::TFormRelCar(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelCar)
{
    ui->setupUi(this);
    QuickRep1.title = QStringLiteral("Emissão de cartelas");
    QuickRep1.defaultFileName = QStringLiteral("Cartelas.pdf");
    QuickRep1.pageSize = QPageSize(QPageSize::A4);
    QuickRep1.marginsMm = QMarginsF(0, 0, 0, 0);
    // Until the first issue: the default layout, no prize square.
    setSheet(layOutCardSheet(defaultLayout(), QStringLiteral("Única"), {}), QImage());
}

TFormRelCar::~TFormRelCar()
{
    if (FormRelCar == this)
        FormRelCar = nullptr;
    delete ui;
}

void TFormRelCar::setSheet(const CardSheet &sheet, const QImage &background)
{
    m_sheet = sheet;
    m_background = background;
    QuickRep1.orientation = sheet.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void TFormRelCar::drawCard(QPainter &p, const QRectF &area, const DataSet::Record &record,
                           const CardExtras &extras) const
{
    const CardSheet &s = m_sheet;
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.translate(area.topLeft());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // Background, stretched over the card's area, behind everything.
    if (!m_background.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(0, 0, area.width(), area.height()), m_background);
        p.restore();
    }

    // Title and second line of each prize.
    const QFont arialLabel = reportFont(QStringLiteral("Arial"), kLabelFontPx, true);
    const QFont consolasLabel = consolasLabelFont();
    auto drawLabel = [&](const SheetLabel &l, const QFont &font) {
        const QRectF r(l.rect);
        p.fillRect(r, s.labelBack);
        drawClippedText(p, r, l.caption, font, s.labelFont, Qt::AlignHCenter);
        drawFrame(p, r, 1);
    };
    for (int i = 0; i < kPrizeSquares; ++i) {
        drawLabel(s.titles[i], arialLabel);
        drawLabel(s.lines[i], s.lines[i].consolas ? consolasLabel : arialLabel);
    }

    // Number cells.
    const QFont cellFont = reportFont(QStringLiteral("Arial"), kCellFontPx, true);
    const QStringList &fields = issuedCardFieldNames();
    for (const SheetCell &c : s.cells) {
        const QRectF r(c.rect);
        if (!r.intersects(QRectF(0, 0, area.width(), area.height())))
            continue;
        p.fillRect(r, Qt::white);
        if (!c.field.isEmpty()) {
            const int col = int(fields.indexOf(c.field));
            if (col >= 0 && col < int(record.size()))
                drawClippedText(p, r, record[col].toString(), cellFont, Qt::black, Qt::AlignHCenter);
        }
        drawFrame(p, r, s.frameWidth);
    }

    // Card number and authentication line at both number spots.
    const QFont numberFont = cardNumberFont();
    const QString numero = record.empty() ? QString() : record[0].toString();
    for (int j = 0; j < 2; ++j) {
        const QRectF num(s.num[j], QSizeF(kNumSize));
        p.fillRect(num, Qt::white);
        drawClippedText(p, num, numero, numberFont, Qt::black, Qt::AlignRight);
        if (!extras.senhaLine.isEmpty()) {
            const QRectF senha = senhaBox(s.senha[j], extras.senhaLine);
            p.fillRect(senha, Qt::white);
            drawClippedText(p, senha, extras.senhaLine, numberFont, Qt::black, Qt::AlignHCenter);
        }
    }

    // Barcode at both barcode spots, not stretched: cut to its box.
    if (extras.barcode && !extras.barcode->isNull()) {
        const QImage &img = *extras.barcode;
        const QSizeF shown(std::min(img.width(), kBarcodeBox.width()), std::min(img.height(), kBarcodeBox.height()));
        for (int j = 0; j < 2; ++j)
            p.drawImage(QRectF(QPointF(s.imb[j]), shown), img, QRectF(QPointF(0, 0), shown));
    }
    p.restore();
}

void TFormRelCar::CardSheetReport::render(ReportWriter &w)
{
    DataSet *ds = m_form->m_ds;
    if (!ds || !ds->active() || ds->isEmpty())
        return;   // an empty sheet still gives a page
    const CardSheet &s = m_form->m_sheet;
    const int columns = std::max(1, s.columns);
    const double columnWidth = w.pageWidth() / columns;

    struct Card {
        DataSet::Record record;
        CardExtras extras;
    };
    std::vector<Card> row;
    row.reserve(columns);
    auto flush = [&] {
        if (row.empty())
            return;
        w.band(s.bandHeight, [&](QPainter &p, const QRectF &band) {
            for (int j = 0; j < int(row.size()); ++j) {
                const QRectF area(band.left() + j * columnWidth, band.top(), columnWidth, s.bandHeight);
                m_form->drawCard(p, area, row[j].record, row[j].extras);
            }
        });
        row.clear();
    };

    // Each move of the table runs its per-card step, which leaves the card's
    // authentication line and barcode in the form.
    const int saved = ds->recNo();
    ds->first();
    while (!ds->eof()) {
        row.push_back(Card{ds->recordAt(ds->currentRow()), m_form->m_extras});
        if (int(row.size()) == columns)
            flush();
        ds->next();
    }
    flush();
    if (saved > 0 && ds->active() && saved != ds->recNo())
        ds->setRecNo(saved);
}

void TFormRelCar::Preview()
{
    PreviewReport(QuickRep1);
}
