#pragma once
#include <QWidget>

namespace Ui { class TFormRReg; }

class TFormRReg : public QWidget {
    Q_OBJECT
public:
    explicit TFormRReg(QWidget *parent = nullptr);
    ~TFormRReg() override;

private:
    Ui::TFormRReg *ui;
};

extern TFormRReg *FormRReg;
