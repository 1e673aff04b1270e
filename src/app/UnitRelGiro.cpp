/*
 * Prints the lucky-spin results by drawing them from the form's design widgets.
 * TGiroReport::render sets a page header drawn from the header band widget, then adds one band per
 * record of the data module's TableRod, drawn from the detail band widget. drawDesign walks a
 * design widget's direct children: labels become text lines at their geometry shifted to the
 * band's corner, other widgets with a shapeFill property become filled rectangles, and a true
 * frameBand property frames the whole band. Band heights are the design widgets' heights.
 */
#include "UnitRelGiro.h"
#include "ui_UnitRelGiro.h"

#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "platform/datasource.h"
#include "platform/text.h"

#include <QFontMetricsF>
#include <QLabel>

TFormRelGiro *FormRelGiro = nullptr;

namespace {

// The size comes from the label's pixelSize property; a missing or non-positive value falls back
// to 16.
QFont fontOf(const QLabel *l)
{
    const int px = l->property("pixelSize").toInt();
    return reportFont(l->font().family(), px > 0 ? px : 16, l->font().bold());
}

// Draws a band after its design: grey shapes, then labels in their places
// with their fonts and alignments; the label's text comes from textOf.
void drawDesign(QPainter &p, const QRectF &band, const QWidget *design,
                const std::function<QString(const QLabel *)> &textOf)
{
    p.save();
    p.setPen(Qt::black);
    const QPointF origin = band.topLeft();
    // Children are drawn in the order children() lists them, so a later shape covers an earlier
    // label where they overlap.
    for (QObject *child : design->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        const QRectF r = QRectF(w->geometry()).translated(origin);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            drawFittedLine(p, r, textOf(l), fontOf(l), l->alignment());
        } else {
            const QVariant fill = w->property("shapeFill");
            // A widget without a shapeFill property draws nothing.
            if (fill.isValid())
                p.fillRect(r, fill.value<QColor>());
        }
    }
    if (design->property("frameBand").toBool()) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // Inset by half a unit so the 1-unit line falls wholly inside the band.
        p.drawRect(band.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.restore();
}

} // namespace

// ---------------------------------------------------------------- report

TGiroReport::TGiroReport(const TFormRelGiro *form)
    : m_form(form)
{
    title = QStringLiteral("Giro da Sorte");
    pageSize = QPageSize(QPageSize::Letter);
    orientation = QPageLayout::Portrait;
    marginsMm = QMarginsF(10, 10, 10, 10);
    defaultFileName = QStringLiteral("GiroDaSorte.pdf");
}

double TGiroReport::headerHeight() const
{
    return m_form->pageHeaderBand()->height();
}

double TGiroReport::detailHeight() const
{
    return m_form->detailBand()->height();
}

void TGiroReport::drawPageHeader(QPainter &p, const QRectF &band) const
{
    // A default, invalid printDay means today.
    const QDate day = printDay.isValid() ? printDay : QDate::currentDate();
    drawDesign(p, band, m_form->pageHeaderBand(), [&day](const QLabel *l) {
        if (l->property("systemDate").toBool())
            return reportIssueText(day);   // "Emissão:" and the day, as on the draw report
        return l->text();
    });
}

void TGiroReport::drawDetail(QPainter &p, const QRectF &band, const DataSet &spins, int row) const
{
    drawDesign(p, band, m_form->detailBand(), [&spins, row](const QLabel *l) {
        // A label whose dataField names no field prints blank.
        const int c = spins.fieldIndex(l->property("dataField").toString());
        if (c < 0)
            return QString();
        return DataSetModel::displayText(spins.valueAt(row, c), spins.fieldDefs()[size_t(c)].type);
    });
}

void TGiroReport::render(ReportWriter &w)
{
    // The header is set before the check below, so a page with only the header still prints.
    w.setPageHeader(headerHeight(), [this](QPainter &p, const QRectF &band) { drawPageHeader(p, band); });
    const DataSet *spins = DM ? DM->TableRod : nullptr;
    if (!spins || !spins->active())
        return;   // printed even with no spin: the header alone
    // Each band reads its row by index through valueAt, without moving the table's current record.
    for (int row = 0; row < spins->recordCount(); ++row)
        w.band(detailHeight(), [this, spins, row](QPainter &p, const QRectF &band) { drawDetail(p, band, *spins, row); });
}

// ---------------------------------------------------------------- form

TFormRelGiro::TFormRelGiro(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelGiro)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormRelGiro"));
    LabelNome = ui->LabelNome;
    LabelSor = ui->LabelSor;
    LabelChance = ui->LabelChance;
    SpinReport = new TGiroReport(this);
}

TFormRelGiro::~TFormRelGiro()
{
    // The report holds a pointer to this form; it is deleted here along with the form.
    delete SpinReport;
    delete ui;
}

QWidget *TFormRelGiro::pageHeaderBand() const
{
    return ui->PageHeaderBand1;
}

QWidget *TFormRelGiro::detailBand() const
{
    return ui->DetailBand1;
}

void TFormRelGiro::Preview()
{
    PreviewReport(*SpinReport);
}
