#pragma once
// The lucky-spin window "Giro da sorte": the regional whose saved validations
// take part, the spin with its digit-by-digit reveal, the list of every spin
// recorded and the report of them. The rules live in data/luckyspin.
#include <QDialog>
#include <QString>

namespace Ui { class TFormGiro; }
class GridLink;

// Unit-level values: the candidates of the last regional choice (0 after
// every activation) and the digits of the card last spun.
namespace UnitGiro {
extern int wquantgiro;
extern QString s1, s2, s3, s4, s5, s6;
extern QString sdig;
}

class TFormGiro : public QDialog {
    Q_OBJECT
public:
    explicit TFormGiro(QWidget *parent = nullptr);
    ~TFormGiro() override;

    // The wait between two turning digits of the reveal, in milliseconds
    // (100). Tests shorten it; 0 turns the digits without waiting.
    static int revealWaitMs;

    // A spin is revealing its card: the commands of the window wait for it.
    bool spinning() const { return m_spinning; }

public slots:
    void FormActivate();
    void EditRegExit();
    void BitBtn3Click();
    void DBGrid1DblClick();
    void BitBtn2Click();

    // The reveal of the spun card, and of one digit (position 1 to 6).
    void MostraS();
    void MostraD(int n);

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupLook();
    void setupGrid();
    QString digitOf(int n) const;

    Ui::TFormGiro *ui;
    GridLink *m_grid = nullptr;
    bool m_spinning = false;
};

extern TFormGiro *FormGiro;
