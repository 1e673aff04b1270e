#pragma once
// The regional table report "Tabela das regionais": one line per regional
// sales point in the list's order, the count at the end. The form is never
// shown itself; Preview() reads the regional query as it stands and opens
// the preview, from which the operator prints or saves a PDF file.
#include "data/regional.h"
#include "platform/report.h"

#include <QDate>
#include <QWidget>
#include <vector>

namespace Ui { class TFormRReg; }

class RegionalTableReport : public Report {
public:
    RegionalTableReport();

    std::vector<regional::Row> rows;   // the detail lines, in order
    QDate issued;                      // printed after "Emissão:"

    void render(ReportWriter &w) override;

    // Band heights and horizontal positions, in report units (pixels at 96 dpi).
    static constexpr double kHeaderHeight = 55;
    static constexpr double kDetailHeight = 20;
    static constexpr double kSummaryHeight = 33;
    static constexpr double kFooterHeight = 18;
};

class TFormRReg : public QWidget {
    Q_OBJECT
public:
    explicit TFormRReg(QWidget *parent = nullptr);
    ~TFormRReg() override;

    RegionalTableReport &report() { return m_report; }

    // Takes the rows of the data module's regional query (without moving its
    // current row) and today's date, then shows the preview; returns when
    // the preview is closed.
    void Preview();

private:
    Ui::TFormRReg *ui;
    RegionalTableReport m_report;
};

extern TFormRReg *FormRReg;
