#pragma once
// The event window: date and chance mode of the draw event, the prize table,
// and the erase-all command with its confirmation panel.
#include <QDialog>
#include <QPointer>

namespace Ui { class TFormExt; }
class GridLink;
class QComboBox;

class TFormExt : public QDialog {
    Q_OBJECT
public:
    explicit TFormExt(QWidget *parent = nullptr);
    ~TFormExt() override;

    // The chance modes the event accepts, exactly as stored.
    static const QStringList &chanceModes();

public slots:
    // Creation and activation.
    void FormCreate();
    void FormActivate();

    // Event record.
    void EditDataExit();
    void ComboChancesExit();

    // Prize commands.
    void PanelNPClick();
    void PanelGPClick();
    void PanelEPClick();
    // The prize table's cursor moved: fill the prize fields.
    void TablePreAfterScroll();

    // Hint line.
    void EditDataEnter();
    void ComboChancesEnter();
    void EditNomePremioEnter();
    void ComboDezenasEnter();
    void PanelNPEnter();
    void PanelGPEnter();
    void PanelEPEnter();
    void GridPremiosEnter();
    void PanelLEEnter();
    void Panel1Exit();

    // Erase-all.
    void PanelZTClick();
    void EditZeraChange();
    void ButtonZeraConfirmaClick();
    void ButtonZeraDesisteClick();

public:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    QWidget *hintControlOf(QWidget *w) const;
    void enterControl(QWidget *control);
    void commandPanelClicked(QObject *panel);
    void setHint(const QString &text);
    void showEventRecord();
    void fillPrizeFields(bool evenAtEnd);
    void clearPrizeFields();
    bool shownPrizeIsCurrent() const;
    static void setComboText(QComboBox *combo, const QString &text);

    Ui::TFormExt *ui;
    GridLink *m_gridLink = nullptr;
    QPointer<QWidget> m_lastFocusControl;   // the control that last had the focus in this window
};

extern TFormExt *FormExt;
