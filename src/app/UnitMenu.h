#pragma once
#include <QWidget>

namespace Ui { class TFormMenu; }

// Program-wide values the windows read.
extern QString wsenhacart;     // card-authentication password of this run ("" = none)
extern int Copia;              // installation number (1 = none)
extern QString wnomecliente;   // owner's name, printed on the reports

class TFormMenu : public QWidget {
    Q_OBJECT
public:
    explicit TFormMenu(QWidget *parent = nullptr);
    ~TFormMenu() override;

private:
    Ui::TFormMenu *ui;
};

extern TFormMenu *FormMenu;
