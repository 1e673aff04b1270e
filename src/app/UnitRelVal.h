#pragma once
// The sold-cards summary report "Cartelas validadas por regional": for every
// regional code among the saved validations, its code, its name and how many
// cards carry it, the largest count first, then the number of regionals
// listed and the total of validated cards. The form is never shown itself:
// only its report's preview is.
#include "platform/report.h"

#include <QDate>
#include <QVariant>
#include <QWidget>
#include <exception>
#include <memory>
#include <vector>

class Query;
namespace Ui { class TFormRelVal; }

// One detail line of the summary.
struct RelValLine {
    QVariant code;   // VALIDADAS.REGIONAL (0 for no regional; null when the row has none)
    QString name;    // the regional's name, or "Não cadastrada"
    int quant = 0;   // saved validations with that code
};

// The report's pages: header with title and date, one detail line per
// summary row, the summary and the page footer. It draws what it was given
// and reads nothing else.
class RelValReport : public Report {
public:
    RelValReport();

    std::vector<RelValLine> lines;
    QDate emission = QDate::currentDate();

    int listed() const { return int(lines.size()); }
    long long total() const;

    void render(ReportWriter &w) override;

    // Every text the last rendering drew, with its page and place (for tests
    // and checks of the layout).
    struct DrawnText {
        int page;
        QRectF rect;
        QString text;
    };
    const std::vector<DrawnText> &drawnTexts() const { return m_drawn; }

    // Band heights and the band's width, in report units.
    static constexpr double kHeaderHeight = 55, kDetailHeight = 20, kSummaryHeight = 33, kFooterHeight = 18;
    static constexpr double kBandWidth = 718;

private:
    void text(ReportWriter &w, QPainter &p, const QRectF &r, const QString &s, const QFont &f,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    std::vector<DrawnText> m_drawn;
};

class TFormRelVal : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelVal(QWidget *parent = nullptr);
    ~TFormRelVal() override;

    // The summary command: runs the summary query afresh over the saved
    // validations and opens the report's preview; returns when it is closed.
    // A query the database refuses ends it before any preview opens.
    void Preview();

    // The form's own query over the data module's connection; it keeps its
    // last result until the next summary.
    Query *QueryRelVal;

    // The report as the last summary left it.
    RelValReport &report() { return *SummaryReport; }

    // The summary statement.
    static QString summarySQL();
    // The name printed for a code without a regional.
    static QString unknownRegionalName();

public slots:
    // The current summary row changed: its name goes into LabelNomeReg.
    void QueryRelValAfterScroll();

private:
    Ui::TFormRelVal *ui;
    std::unique_ptr<RelValReport> SummaryReport;
    std::exception_ptr m_scrollError;   // raised by the look-up, rethrown by Preview
};

extern TFormRelVal *FormRelVal;
