#pragma once
// The card sheet: every card of the issued-card table printed after the card
// layout, one detail band per card, one or two cards per A4 sheet. Shown only
// through its preview; the card layout and issue window lays it out at each
// issue and hands it the table.
#include "data/cardlayout.h"
#include "platform/dataset.h"
#include "platform/report.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace Ui { class TFormRelCar; }

class TFormRelCar : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelCar(QWidget *parent = nullptr);
    ~TFormRelCar() override;

    // The report: walks its data set from the first record, and each record
    // becomes a card in the detail band.
    class CardSheetReport : public Report {
    public:
        explicit CardSheetReport(TFormRelCar *form) : m_form(form) {}
        void render(ReportWriter &w) override;
    private:
        TFormRelCar *m_form;
    };
    CardSheetReport SheetReport{this};

    // The detail band as the issue lays it out (sheet format, element
    // places, captions, colours, frames) and its background picture (null:
    // none). Kept until the next issue.
    void setSheet(const cardlayout::CardSheet &sheet, const QImage &background);
    const cardlayout::CardSheet &sheet() const { return m_sheet; }
    const QImage &background() const { return m_background; }

    // The report's data set: the issued-card table.
    void setDataSet(DataSet *ds) { m_ds = ds; }
    DataSet *dataSet() const { return m_ds; }

    // The current card's authentication line (Senha1, Senha2) and barcode
    // picture (ImB1, ImB2); the issued-card table's per-card step sets them at
    // every move of the table.
    void setCardExtras(const cardlayout::CardExtras &extras) { m_extras = extras; }
    const cardlayout::CardExtras &cardExtras() const { return m_extras; }

    // Draws one card in its area (the detail band of one column).
    void drawCard(QPainter &p, const QRectF &area, const DataSet::Record &record,
                  const cardlayout::CardExtras &extras) const;
    // Draws the cards of one band together (the same picture as one card
    // after the other, in fewer drawing steps).
    struct CardArea {
        QRectF area;
        const DataSet::Record *record;
        const cardlayout::CardExtras *extras;
    };
    void drawCards(QPainter &p, const std::vector<CardArea> &cards) const;

    // The preview, from which the operator prints or saves.
    void Preview();

private:
    Ui::TFormRelCar *ui;
    cardlayout::CardSheet m_sheet;
    QImage m_background;
    QPointer<DataSet> m_ds;
    cardlayout::CardExtras m_extras;
};

extern TFormRelCar *FormRelCar;
