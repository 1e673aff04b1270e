#pragma once
// The validation window "Validação de cartelas": typed cards into the
// movement, saving the movement, range validation, import, and the removals.
// The rules live in data/validation; the handlers here read the fields, call
// them and show what they report.
#include <QDialog>
#include <functional>

namespace Ui { class TFormVal; }
class GridLink;
class QLineEdit;
namespace validation { struct SaveReport; }

// Unit-level values, kept for the whole run (the window's activation does not
// reset them): the card last typed, the batch in force and the next entry.
namespace UnitVal {
extern int aa;
extern int wlote;
extern int wlan;
}

class TFormVal : public QDialog {
    Q_OBJECT
public:
    explicit TFormVal(QWidget *parent = nullptr);
    ~TFormVal() override;

    // The open dialog of "Selecionar arquivo": returns the chosen file's full
    // path, or an empty text when cancelled. Tests replace it; when empty the
    // standard file dialog is used.
    static std::function<QString(QWidget *parent)> openDialogHook;

public slots:
    // Window.
    void FormCreate();
    void FormActivate();
    // Typed cards.
    void EditRegExit();
    void SaiEnterV();
    void ButtonDigitoClick();
    // Saving, range, import.
    void ButtonSalvaClick();
    void BottonVFClick();
    void ButtonFaixaConfirmaClick();
    void ButtonFaixaDesisteClick();
    void ButtonImpClick();
    void ButtonSelImpClick();
    void EditArquivoExit();
    void PanelImportarClick();
    void ButtonSaiImpClick();
    // Removing, discarding, finding.
    void EditDelExit();
    void ButtonDelLoteClick();
    void EditDelLoteExit();
    void ButtonDelMovClick();
    void EditDescChange();
    void ButtonDescConfirmaClick();
    void ButtonZeraDesisteClick();
    void ButtonRemClick();
    void EditDelValExit();
    void ButtonLocClick();
    void ButtonLocalizaClick();
    void ButtonLocSaiClick();
    void PanelCVClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupLook();
    void setupGrids();
    void bindDataSets();
    void refreshSavedList();
    void showOver(QWidget *panel);
    // Leaving a removal's confirmation panel: the focus goes back to the card
    // field and the panel hides. True when "EXCLUI" was typed (never while a
    // long command runs).
    bool removalConfirmed(QWidget *panel, const QLineEdit *typed);
    // After a save into the database: its notice, then its error (the saved
    // list left as it was), else the saved list refreshed under its count.
    void showSaveOutcome(const validation::SaveReport &r, QString (*countCaption)(int));

    Ui::TFormVal *ui;
    GridLink *m_gridVal = nullptr;
    GridLink *m_gridValidadas = nullptr;
    GridLink *m_gridImp = nullptr;
    QString m_openDialogFileName;   // the dialog's file name, kept when it is cancelled
};

extern TFormVal *FormVal;
