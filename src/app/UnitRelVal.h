#pragma once
#include <QWidget>

namespace Ui { class TFormRelVal; }

class TFormRelVal : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelVal(QWidget *parent = nullptr);
    ~TFormRelVal() override;

private:
    Ui::TFormRelVal *ui;
};

extern TFormRelVal *FormRelVal;
