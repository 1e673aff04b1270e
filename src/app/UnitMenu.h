#pragma once
// The main window: the hub of every command of the show, the
// card-authentication password panel, and the exit question.
#include <QString>
#include <QWidget>

class QCloseEvent;
class QMenu;
namespace Ui { class TFormMenu; }

// Program-wide values the windows read.
extern QString wsenhacart;     // card-authentication password of this run ("" = none)
extern int Copia;              // installation number (1 = none)
extern QString wnomecliente;   // owner's name, printed on the reports

// Pages opened in the user's browser.
QString TutorialPageAddress();        // "Tutorial do sistema"
QString CorelTutorialPageAddress();   // "Tutorial para o Corel"
QString CardDesignPageAddress();      // the card-design service (also the text of LabelVarsel)

// The confirmation rule of the password panel, without widgets. Both entries
// are taken without blanks and control characters at their ends.
enum class SenhaOutcome {
    Different,     // entries differ: "As senhas digitadas dever ser idênticas."
    Cleared,       // both empty: no password, the panel closes
    WrongLength,   // not 5 characters: "A senha deve ter 5 caracteres."
    Accepted,      // 5 characters: the password is set, the panel closes
};
struct SenhaCheck {
    SenhaOutcome outcome;
    QString senha;   // the password to hold: empty unless Accepted
};
SenhaCheck ConfirmaSenha(const QString &entry1, const QString &entry2);

class TFormMenu : public QWidget {
    Q_OBJECT
public:
    explicit TFormMenu(QWidget *parent = nullptr);
    ~TFormMenu() override;

    // The popup menus of "Sorteio" and "Regionais".
    QMenu *PMSor = nullptr;
    QMenu *PMReg = nullptr;
    // The menu a right click on the window pops up: none until "Sorteio" or
    // "Regionais" is clicked, then the one clicked last.
    QMenu *contextMenu() const { return m_contextMenu; }

    // Screen points where the two popup menus open.
    static constexpr int kPMSorX = 600, kPMSorY = 300;
    static constexpr int kPMRegX = 650, kPMRegY = 300;

public slots:
    void ButtonCadClick();
    void ButonGesClick();
    void ButtonSorClick();
    void ButtonRelClick();
    void ButtonRegClick();
    void MenuSorteioClick();
    void MenuGiroClick();
    void MenuRegClick();
    void MenuResClick();
    void ButtonImpClick();
    void ButtonGerClick();
    void ButtonSenhaClick();
    void ButtonTutClick();
    void ButtonTutCorelClick();
    void ButtonVarselClick();
    void PanelVarselClick();
    void LabelVarselClick();
    void ButtonOkSenhaClick();
    void ButtonSaiClick();
    // Card-export panel.
    void EditCRGChange();
    void ButtonGeraClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // The exit question and write-back; false keeps the window open.
    bool FormClose();
    void popupAt(QMenu *menu, int x, int y);

    Ui::TFormMenu *ui;
    QMenu *m_contextMenu = nullptr;
    QObject *m_pressedOn = nullptr;   // the clickable label/picture a left press began on
};

extern TFormMenu *FormMenu;
