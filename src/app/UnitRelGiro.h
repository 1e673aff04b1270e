#pragma once
// The lucky-spin report: every spin recorded, one line each in spin order,
// under a page header with the owner's name and the event's day. The form
// holds the report's design (its bands and their fields) and is never shown
// itself; the report is seen only through its preview.
#include "platform/report.h"

#include <QDate>
#include <QWidget>

namespace Ui { class TFormRelGiro; }
class DataSet;
class QLabel;
class TFormRelGiro;

// The report over the lucky-spin results: Letter, portrait, 10 mm margins;
// a page header on every page, then one framed detail band per spin. Drawn
// after the form's bands, so what the form's labels say is what prints.
class TGiroReport : public Report {
public:
    explicit TGiroReport(const TFormRelGiro *form);

    void render(ReportWriter &w) override;

    // The bands, for the renderer and for tests.
    double headerHeight() const;
    double detailHeight() const;
    void drawPageHeader(QPainter &p, const QRectF &band) const;
    void drawDetail(QPainter &p, const QRectF &band, const DataSet &spins, int row) const;

    // The day printed after "Emissão:" (today unless a test fixes it).
    QDate printDay;

private:
    const TFormRelGiro *m_form;
};

class TFormRelGiro : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelGiro(QWidget *parent = nullptr);
    ~TFormRelGiro() override;

    // The labels the lucky-spin window fills before the preview.
    QLabel *LabelNome = nullptr;
    QLabel *LabelSor = nullptr;
    QLabel *LabelChance = nullptr;

    // The report (its data: the data module's lucky-spin table).
    TGiroReport *SpinReport = nullptr;

    // Opens the report's preview; returns when the operator closes it.
    void Preview();

    // The band designs.
    QWidget *pageHeaderBand() const;
    QWidget *detailBand() const;

private:
    Ui::TFormRelGiro *ui;
};

extern TFormRelGiro *FormRelGiro;
