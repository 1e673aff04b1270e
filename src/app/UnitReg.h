#pragma once
#include <QWidget>

namespace Ui { class TFormReg; }

class TFormReg : public QWidget {
    Q_OBJECT
public:
    explicit TFormReg(QWidget *parent = nullptr);
    ~TFormReg() override;

private:
    Ui::TFormReg *ui;
};

extern TFormReg *FormReg;
