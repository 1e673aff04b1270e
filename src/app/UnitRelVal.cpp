#include "UnitRelVal.h"
#include "ui_UnitRelVal.h"

#include "data/UnitDM.h"
#include "platform/database.h"

#include <QFontMetricsF>
#include <QLabel>

TFormRelVal *FormRelVal = nullptr;

namespace {

const QString kFamily = QStringLiteral("Arial");

// Point sizes of the report at 96 dots per inch.
QFont titleFont() { return reportFont(kFamily, 16, true); }     // 12 points, bold
QFont headingFont() { return reportFont(kFamily, 12, true); }   // 9 points, bold
QFont lineFont() { return reportFont(kFamily, 13); }            // 10 points
QFont lineBoldFont() { return reportFont(kFamily, 13, true); }
QFont footerFont() { return reportFont(kFamily, 11); }          // 8 points

const QColor kStripGrey(212, 212, 212);

// The detail line's columns. The code's box takes the largest code the
// regional table takes (2147483647) whole in the line's type face; the name
// keeps a small gap after it, and its column takes the 30 characters a name
// may have whole, however wide the letters (30 "W", the widest, take some
// 370 units); the count comes after.
constexpr double kCodeLeft = 4, kCodeWidth = 80;
constexpr double kNameLeft = kCodeLeft + kCodeWidth + 4;
constexpr double kCountLeft = 468;

QString codeText(const QVariant &code)
{
    return code.isNull() ? QString() : code.toString();
}

} // namespace

// ---- The report ----------------------------------------------------------------

RelValReport::RelValReport()
{
    title = QStringLiteral("Cartelas validadas por regional");
    defaultFileName = QStringLiteral("Cartelas validadas por regional.pdf");
}

long long RelValReport::total() const
{
    long long sum = 0;
    for (const RelValLine &l : lines)
        sum += l.quant;
    return sum;
}

void RelValReport::text(ReportWriter &w, QPainter &p, const QRectF &r, const QString &s, const QFont &f,
                        Qt::Alignment align)
{
    drawText(p, r, s, f, align);
    m_drawn.push_back({w.pageNumber(), r, s});
}

void RelValReport::render(ReportWriter &w)
{
    m_drawn.clear();
    const QString date = emission.toString(QStringLiteral("dd/MM/yyyy"));

    w.setPageHeader(kHeaderHeight, [this, &w, date](QPainter &p, const QRectF &band) {
        const double top = band.top();
        // The title box.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, top + 0.5, kBandWidth - 1, 33));
        text(w, p, QRectF(16, top, 500, 34), title, titleFont());
        // The date at 577, its caption right before it.
        text(w, p, QRectF(480, top, 94, 34), QStringLiteral("Emissão:"), headingFont(),
             Qt::AlignRight | Qt::AlignVCenter);
        text(w, p, QRectF(577, top, kBandWidth - 577 - 2, 34), date, headingFont());
        // The strip of column headings.
        const QRectF strip(0, top + 36, kBandWidth, 19);
        p.fillRect(strip, kStripGrey);
        text(w, p, QRectF(9, strip.top(), 60, strip.height()), QStringLiteral("Código"), headingFont());
        text(w, p, QRectF(kNameLeft + 1, strip.top(), 220, strip.height()), QStringLiteral("Regional"), headingFont());
        text(w, p, QRectF(kCountLeft, strip.top(), 200, strip.height()), QStringLiteral("Cartelas validadas"),
             headingFont());
    });
    w.setPageFooter(kFooterHeight, [this, &w](QPainter &p, const QRectF &band) {
        text(w, p, QRectF(576, band.top(), 48, band.height()), QStringLiteral("Página "), footerFont());
        text(w, p, QRectF(624, band.top(), 60, band.height()), QString::number(w.pageNumber()), footerFont());
    });

    for (const RelValLine &line : lines) {
        w.band(kDetailHeight, [this, &w, &line](QPainter &p, const QRectF &band) {
            const double top = band.top(), bottom = band.bottom();
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(QPointF(0.5, top), QPointF(0.5, bottom));
            p.drawLine(QPointF(kBandWidth - 0.5, top), QPointF(kBandWidth - 0.5, bottom));
            p.drawLine(QPointF(0, bottom - 0.5), QPointF(kBandWidth, bottom - 0.5));
            text(w, p, QRectF(kCodeLeft, top, kCodeWidth, kDetailHeight - 1), codeText(line.code), lineFont(),
                 Qt::AlignRight | Qt::AlignVCenter);
            // A name longer than any the column is made for ends in an ellipsis.
            const double nameWidth = kCountLeft - 4 - kNameLeft;
            const QString name = QFontMetricsF(lineFont()).elidedText(line.name, Qt::ElideRight, nameWidth);
            text(w, p, QRectF(kNameLeft, top, nameWidth, kDetailHeight - 1), name, lineFont());
            text(w, p, QRectF(kCountLeft, top, 120, kDetailHeight - 1), QString::number(line.quant), lineFont());
        });
    }

    w.band(kSummaryHeight, [this, &w](QPainter &p, const QRectF &band) {
        const double top = band.top(), h = band.height();
        text(w, p, QRectF(24, top, 118, h), QStringLiteral("Regionais listadas:"), lineFont());
        text(w, p, QRectF(143, top, 90, h), QString::number(listed()), lineBoldFont());
        text(w, p, QRectF(240, top, 175, h), QStringLiteral("Total de cartelas validadas:"), lineFont());
        text(w, p, QRectF(416, top, 120, h), QString::number(total()), lineBoldFont());
    });
}

// ---- The form --------------------------------------------------------------------

TFormRelVal::TFormRelVal(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelVal), SummaryReport(std::make_unique<RelValReport>())
{
    ui->setupUi(this);
    QueryRelVal = new Query(this);
    QueryRelVal->setObjectName(QStringLiteral("QueryRelVal"));
    connect(QueryRelVal, &DataSet::afterScroll, this, &TFormRelVal::QueryRelValAfterScroll);
}

TFormRelVal::~TFormRelVal()
{
    delete ui;
}

QString TFormRelVal::summarySQL()
{
    return QStringLiteral("SELECT REGIONAL,COUNT(*) AS QUANT FROM VALIDADAS GROUP BY REGIONAL ORDER BY QUANT DESC; ");
}

QString TFormRelVal::unknownRegionalName()
{
    return QStringLiteral("Não cadastrada");
}

void TFormRelVal::QueryRelValAfterScroll()
{
    // Errors must not cross the signal: kept here, raised by the caller.
    try {
        const QVariant code = QueryRelVal->fieldByName(QStringLiteral("REGIONAL")).value();
        Query *regionals = DM->QueryReg;
        if (!regionals->active())
            throw EDatabaseError(QStringLiteral("A tabela das regionais não está aberta."));
        if (!code.isNull() && regionals->locate(QStringLiteral("CODREG"), {code}))
            ui->LabelNomeReg->setText(regionals->fieldByName(QStringLiteral("REGIONAL")).asString());
        else
            ui->LabelNomeReg->setText(unknownRegionalName());
    } catch (...) {
        if (!m_scrollError)
            m_scrollError = std::current_exception();
    }
}

void TFormRelVal::Preview()
{
    auto raisePending = [this] {
        if (m_scrollError) {
            const std::exception_ptr e = m_scrollError;
            m_scrollError = nullptr;
            std::rethrow_exception(e);
        }
    };
    m_scrollError = nullptr;

    // The query afresh, so the summary shows the saved validations as they are now.
    QueryRelVal->close();
    QueryRelVal->setSQL(summarySQL());
    QueryRelVal->setParams({});
    QueryRelVal->setConnection(&DM->DBRegLoc);
    QueryRelVal->open();
    raisePending();

    // One detail line per row, each with the name its own row looked up.
    auto report = std::make_unique<RelValReport>();
    QueryRelVal->first();
    raisePending();
    while (!QueryRelVal->eof()) {
        report->lines.push_back({QueryRelVal->fieldByName(QStringLiteral("REGIONAL")).value(),
                                 ui->LabelNomeReg->text(),
                                 QueryRelVal->fieldByName(QStringLiteral("QUANT")).asInteger()});
        QueryRelVal->next();
        raisePending();
    }
    SummaryReport = std::move(report);

    PreviewReport(*SummaryReport);
}
