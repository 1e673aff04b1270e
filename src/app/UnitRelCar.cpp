#include "UnitRelCar.h"
#include "ui_UnitRelCar.h"

#include "platform/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

TFormRelCar *FormRelCar = nullptr;

using namespace cardlayout;

namespace {

// Sizes of the printed type, in report units (1/96 inch): 10, 12 and 13 points.
constexpr int kLabelFontPx = 13;
constexpr int kCellFontPx = 17;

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

// One boxed element of a card: its background, its text and its frame, and
// the card's area, outside which nothing of it shows.
struct Box {
    QRectF rect;
    QColor back;
    QString text;
    const QFont *font;
    QColor color;
    Qt::Alignment align;
    int frame;
    QRectF card;
};

// Draws the elements of the cards of one band, keeping each inside its
// card's area. Boxes that do not overlap are drawn together: their
// backgrounds in one go, then their texts, then their frames; the bars of
// the barcodes come last, all at once. The picture is the same as drawing
// one element after the other, with far fewer drawing steps, which keeps
// print and PDF small and quick. Only an element that crosses its card's
// edge is cut; one wholly outside is not drawn.
class CardPainter {
public:
    explicit CardPainter(QPainter &p) : m_p(p) {}

    void add(const Box &b)
    {
        if (!b.rect.intersects(b.card))
            return;
        if (!b.card.contains(b.rect)) {
            flush();
            m_p.save();
            m_p.setClipRect(b.card, Qt::IntersectClip);
            drawBoxes({b});
            m_p.restore();
            return;
        }
        if (m_bounds.intersects(b.rect)
            && std::any_of(m_batch.begin(), m_batch.end(), [&b](const Box &o) { return o.rect.intersects(b.rect); }))
            flush();
        m_batch.push_back(b);
        m_bounds = m_bounds.isNull() ? b.rect : m_bounds.united(b.rect);
    }

    // The barcode picture at its spot, not stretched and cut to its box, as
    // bars rather than pixels so that print and PDF stay sharp and small:
    // each run of dark columns of the picture's top row is one bar.
    void addBarcode(const QPointF &at, const QImage &img, const QRectF &card)
    {
        const int width = std::min(img.width(), kBarcodeBox.width());
        const int height = std::min(img.height(), kBarcodeBox.height());
        const QRectF box(at, QSizeF(width, height));
        if (width <= 0 || height <= 0 || !box.intersects(card))
            return;
        QList<QRectF> bars;
        auto dark = [&img](int x) { return qGray(img.pixel(x, 0)) < 128; };
        for (int x = 0; x < width;) {
            if (!dark(x)) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < width && dark(end))
                ++end;
            bars.append(QRectF(at.x() + x, at.y(), end - x, height));
            x = end;
        }
        // The picture is opaque: its spaces cover what lies under them.
        if (card.contains(box)) {
            if (std::any_of(m_barBoxes.begin(), m_barBoxes.end(), [&box](const QRectF &o) { return o.intersects(box); }))
                flushBars();
            m_barBoxes.append(box);
            m_bars += bars;
        } else {
            flushBars();
            m_p.save();
            m_p.setClipRect(card, Qt::IntersectClip);
            fillRects({box}, Qt::white);
            fillRects(bars, Qt::black);
            m_p.restore();
        }
    }

    // Draws what is waiting (the barcodes only after every box).
    void finish()
    {
        flush();
        flushBars();
    }

private:
    void flush()
    {
        drawBoxes(m_batch);
        m_batch.clear();
        m_bounds = QRectF();
    }

    void flushBars()
    {
        fillRects(m_barBoxes, Qt::white);
        fillRects(m_bars, Qt::black);
        m_barBoxes.clear();
        m_bars.clear();
    }

    void fillRects(const QList<QRectF> &rects, const QColor &color)
    {
        if (rects.isEmpty())
            return;
        m_p.save();
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(color);
        m_p.drawRects(rects.constData(), int(rects.size()));
        m_p.restore();
    }

    void drawBoxes(const std::vector<Box> &boxes)
    {
        if (boxes.empty())
            return;
        QList<QRectF> rects;
        // Backgrounds, one colour at a time.
        std::vector<bool> done(boxes.size(), false);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (done[i])
                continue;
            rects.clear();
            for (size_t k = i; k < boxes.size(); ++k)
                if (!done[k] && boxes[k].back == boxes[i].back) {
                    rects.append(boxes[k].rect);
                    done[k] = true;
                }
            fillRects(rects, boxes[i].back);
        }
        drawTexts(boxes);
        // Frames, drawn inside their box, one width at a time.
        std::fill(done.begin(), done.end(), false);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (done[i] || boxes[i].frame <= 0)
                continue;
            const int width = boxes[i].frame;
            const double h = width / 2.0;
            rects.clear();
            for (size_t k = i; k < boxes.size(); ++k)
                if (!done[k] && boxes[k].frame == width) {
                    rects.append(boxes[k].rect.adjusted(h, h, -h, -h));
                    done[k] = true;
                }
            m_p.save();
            QPen pen(Qt::black);
            pen.setWidthF(width);
            pen.setJoinStyle(Qt::MiterJoin);
            m_p.setPen(pen);
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRects(rects.constData(), int(rects.size()));
            m_p.restore();
        }
    }

    // Texts are cut to their box only when they do not fit in it. Those that
    // fit are set together, as one run of glyphs per face and colour; blanks
    // leave no mark and are left out.
    void drawTexts(const std::vector<Box> &boxes)
    {
        struct Run {
            QRawFont font;
            QColor color;
            QList<quint32> glyphs;
            QList<QPointF> positions;
        };
        std::vector<Run> runs;
        for (const Box &b : boxes) {
            if (b.text.isEmpty())
                continue;
            const ShapedText &t = shaped(*b.font, b.text);
            if (t.height > b.rect.height() || t.width > b.rect.width()) {
                drawClippedText(m_p, b.rect, b.text, *b.font, b.color, b.align);
                continue;
            }
            double x = b.rect.left();
            if (b.align & Qt::AlignHCenter)
                x += (b.rect.width() - t.width) / 2;
            else if (b.align & Qt::AlignRight)
                x = b.rect.right() - t.width;
            const QPointF origin(x, b.rect.top() + (b.rect.height() - t.height) / 2);
            for (const ShapedText::Run &g : t.runs) {
                auto it = std::find_if(runs.begin(), runs.end(),
                                       [&](const Run &r) { return r.color == b.color && r.font == g.font; });
                if (it == runs.end()) {
                    runs.push_back(Run{g.font, b.color, {}, {}});
                    it = runs.end() - 1;
                }
                it->glyphs += g.glyphs;
                for (const QPointF &pos : g.positions)
                    it->positions.append(pos + origin);
            }
        }
        for (const Run &r : runs) {
            QGlyphRun g;
            g.setRawFont(r.font);
            g.setGlyphIndexes(r.glyphs);
            g.setPositions(r.positions);
            m_p.setPen(r.color);
            m_p.drawGlyphRun(QPointF(0, 0), g);
        }
    }

    // A text laid out once in its face: its glyphs without blanks, placed
    // from the top-left corner of its line, and the line's size. The same
    // captions and numbers come back on every card, so layouts are kept.
    struct ShapedText {
        struct Run {
            QRawFont font;
            QList<quint32> glyphs;
            QList<QPointF> positions;
        };
        std::vector<Run> runs;
        double width = 0;
        double height = 0;
    };
    static const ShapedText &shaped(const QFont &font, const QString &text)
    {
        static QHash<QString, ShapedText> cache;
        const QString key = font.key() + QLatin1Char('\x1f') + text;
        auto found = cache.constFind(key);
        if (found != cache.constEnd())
            return *found;
        if (cache.size() > 20000)
            cache.clear();
        ShapedText t;
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        t.width = QFontMetricsF(font).horizontalAdvance(text);
        t.height = line.height();
        for (const QGlyphRun &g : layout.glyphRuns()) {
            ShapedText::Run r{g.rawFont(), {}, {}};
            const QList<quint32> ids = g.glyphIndexes();
            const QList<QPointF> pos = g.positions();
            const QList<quint32> blank = r.font.glyphIndexesForString(QStringLiteral(" "));
            for (qsizetype k = 0; k < ids.size() && k < pos.size(); ++k) {
                if (!blank.isEmpty() && ids[k] == blank.front())
                    continue;
                r.glyphs.append(ids[k]);
                r.positions.append(pos[k]);
            }
            t.runs.push_back(std::move(r));
        }
        return *cache.insert(key, std::move(t));
    }

    QPainter &m_p;
    std::vector<Box> m_batch;
    QRectF m_bounds;
    QList<QRectF> m_barBoxes;
    QList<QRectF> m_bars;
};

} // namespace

TFormRelCar::TFormRelCar(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelCar)
{
    ui->setupUi(this);
    SheetReport.title = QStringLiteral("Emissão de cartelas");
    SheetReport.defaultFileName = QStringLiteral("Cartelas.pdf");
    SheetReport.pageSize = QPageSize(QPageSize::A4);
    SheetReport.marginsMm = QMarginsF(0, 0, 0, 0);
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
    SheetReport.orientation = sheet.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void TFormRelCar::drawCard(QPainter &p, const QRectF &area, const DataSet::Record &record,
                           const CardExtras &extras) const
{
    drawCards(p, {CardArea{area, &record, &extras}});
}

void TFormRelCar::drawCards(QPainter &p, const std::vector<CardArea> &cards) const
{
    const CardSheet &s = m_sheet;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // Backgrounds, stretched over each card's area, behind everything.
    if (!m_background.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const CardArea &c : cards)
            p.drawImage(c.area, m_background);
        p.restore();
    }

    const QFont arialLabel = reportFont(QStringLiteral("Arial"), kLabelFontPx, true);
    const QFont consolasLabel = consolasLabelFont();
    const QFont cellFont = reportFont(QStringLiteral("Arial"), kCellFontPx, true);
    const QFont numberFont = cardNumberFont();
    const QStringList &fields = issuedCardFieldNames();
    CardPainter boxes(p);
    for (const CardArea &c : cards) {
        const QPointF at = c.area.topLeft();
        const DataSet::Record &record = *c.record;
        const CardExtras &extras = *c.extras;

        // Title and second line of each prize.
        for (int i = 0; i < kPrizeSquares; ++i) {
            for (const SheetLabel *l : {&s.titles[i], &s.lines[i]})
                boxes.add(Box{QRectF(l->rect).translated(at), s.labelBack, l->caption,
                              l->consolas ? &consolasLabel : &arialLabel, s.labelFont, Qt::AlignHCenter, 1, c.area});
        }

        // Number cells.
        for (const SheetCell &cell : s.cells) {
            QString text;
            if (!cell.field.isEmpty()) {
                const int col = int(fields.indexOf(cell.field));
                if (col >= 0 && col < int(record.size()))
                    text = record[col].toString();
            }
            boxes.add(Box{QRectF(cell.rect).translated(at), Qt::white, text, &cellFont, Qt::black, Qt::AlignHCenter,
                          s.frameWidth, c.area});
        }

        // Card number and authentication line at both number spots.
        const QString numero = record.empty() ? QString() : record[0].toString();
        // The authentication line is measured once per card, for both spots.
        const QRectF senha = extras.senhaLine.isEmpty() ? QRectF() : senhaBox(QPoint(0, 0), extras.senhaLine);
        for (int j = 0; j < 2; ++j) {
            boxes.add(Box{QRectF(s.num[j], QSizeF(kNumSize)).translated(at), Qt::white, numero, &numberFont, Qt::black,
                          Qt::AlignRight, 0, c.area});
            if (!senha.isNull())
                boxes.add(Box{senha.translated(QPointF(s.senha[j]) + at), Qt::white, extras.senhaLine, &numberFont,
                              Qt::black, Qt::AlignHCenter, 0, c.area});
        }

        // Barcode at both barcode spots, not stretched: cut to its box.
        if (extras.barcode && !extras.barcode->isNull())
            for (int j = 0; j < 2; ++j)
                boxes.addBarcode(QPointF(s.imb[j]) + at, *extras.barcode, c.area);
    }
    boxes.finish();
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

    // Each card's band only draws when its page is drawn; the table moves to
    // the card then, so its per-card step leaves the card's authentication
    // line and barcode in the form. The pages not drawn cost no table moves.
    const int count = ds->recordCount();
    const int saved = ds->recNo();
    bool moved = false;
    auto moveTo = [ds, &moved](int row) {
        moved = true;
        if (row == 0) {
            ds->first();
        } else {
            ds->setRecNo(row);   // the card before it (nothing happens when there already)
            ds->next();
        }
    };
    for (int first = 0; first < count && !w.done(); first += columns) {
        // Every card keeps to its own area: the band needs no clip of its own.
        w.band(s.bandHeight, ReportWriter::NoClip, [&, first](QPainter &p, const QRectF &band) {
            std::vector<CardExtras> extras;
            std::vector<CardArea> cards;
            extras.reserve(size_t(columns));
            for (int j = 0; j < columns && first + j < count; ++j) {
                moveTo(first + j);
                extras.push_back(m_form->m_extras);
            }
            for (int j = 0; j < int(extras.size()); ++j)
                cards.push_back(CardArea{QRectF(band.left() + j * columnWidth, band.top(), columnWidth, s.bandHeight),
                                         &ds->recordAt(first + j), &extras[size_t(j)]});
            m_form->drawCards(p, cards);
        });
    }
    if (moved && saved > 0 && ds->active() && saved != ds->recNo())
        ds->setRecNo(saved);
}

void TFormRelCar::Preview()
{
    PreviewReport(SheetReport);
}
