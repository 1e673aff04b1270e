#pragma once
// The regional table window "Tabela das Regionais": the list of regional
// sales points over the data module's regional query, with a navigator,
// saving (insert or rename), deleting the current row and the report
// preview. It is shown beside the main window, not modally; closing it only
// hides it. The rules live in data/regional.
#include <QModelIndex>
#include <QWidget>

namespace Ui { class TFormReg; }
class GridLink;

class TFormReg : public QWidget {
    Q_OBJECT
public:
    explicit TFormReg(QWidget *parent = nullptr);
    ~TFormReg() override;

public slots:
    // Creation and activation.
    void FormCreate();
    void FormActivate();
    // Commands.
    void ButtonGravaClick();
    void ButtonDelClick();
    void ButtonRelClick();
    void DBGrid1CellClick(const QModelIndex &index);
    // The navigator's buttons move the query's cursor.
    void DBNAtuClick(int button);

private:
    enum NavButton { nbFirst, nbPrior, nbNext, nbLast };
    void updateNavigator();

    Ui::TFormReg *ui;
    GridLink *m_gridLink = nullptr;
};

extern TFormReg *FormReg;
