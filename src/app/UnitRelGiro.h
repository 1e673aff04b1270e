#pragma once
#include <QWidget>

namespace Ui { class TFormRelGiro; }

class TFormRelGiro : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelGiro(QWidget *parent = nullptr);
    ~TFormRelGiro() override;

private:
    Ui::TFormRelGiro *ui;
};

extern TFormRelGiro *FormRelGiro;
