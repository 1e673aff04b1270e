#pragma once
#include <QDialog>

namespace Ui { class TFormVal; }

class TFormVal : public QDialog {
    Q_OBJECT
public:
    explicit TFormVal(QWidget *parent = nullptr);
    ~TFormVal() override;

private:
    Ui::TFormVal *ui;
};

extern TFormVal *FormVal;
