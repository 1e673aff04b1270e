#pragma once
#include <QWidget>

namespace Ui { class TFormRelVal; }

class TFormRelVal : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelVal(QWidget *parent = nullptr);
    ~TFormRelVal() override;

    // Shows the sold-cards summary report in its preview (not built yet: does nothing).
    void Preview() {}

private:
    Ui::TFormRelVal *ui;
};

extern TFormRelVal *FormRelVal;
