#pragma once
// The draw report: per prize with winners, its header with the balls called in
// draw order, and one block per winner with the personal data, the card and
// the winning numbers. Shown only through its preview.
#include "data/drawreport.h"
#include "platform/report.h"

#include <QWidget>

namespace Ui { class TFormRelSor; }
class DataSet;
class QLabel;

// The report itself: draws the content prepared by TFormRelSor::Prepare.
class TDrawReport : public Report {
public:
    TDrawReport();
    DrawReportContent content;
    void render(ReportWriter &w) override;

    // Band heights, in report units.
    static constexpr double kPageHeader = 90;
    static constexpr double kGroupHeader = 98;
    static constexpr double kDetail = 181;
    static constexpr double kPageFooter = 33;
};

class TFormRelSor : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelSor(QWidget *parent = nullptr);
    ~TFormRelSor() override;

    // The labels the reports window fills: the page header's owner name,
    // report day and chance mode, and the ball list of the prize being read.
    QLabel *LabelNome = nullptr;
    QLabel *LabelSor = nullptr;
    QLabel *LabelChance = nullptr;
    QLabel *LabelBC = nullptr;
    QLabel *LabelBC1 = nullptr;
    QLabel *LabelBC2 = nullptr;
    QLabel *LabelBC3 = nullptr;

    TDrawReport DrawReport;

    // Walks the report's rows (the reports window's "TodosG.cds" table) from
    // the first to the last, as the report engine does: each row becomes
    // current, so the window's row rule positions `prizes` on the row's prize
    // and fills the ball-list labels; a group starts at every new prize.
    // The result is what the preview, printing and saving draw.
    void Prepare(DataSet *rows, DataSet *prizes);
    // Shows the preview; returns when the operator closes it.
    void Preview();

private:
    Ui::TFormRelSor *ui;
};

extern TFormRelSor *FormRelSor;
