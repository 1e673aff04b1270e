#pragma once
#include <QDialog>

namespace Ui { class TFormGiro; }

class TFormGiro : public QDialog {
    Q_OBJECT
public:
    explicit TFormGiro(QWidget *parent = nullptr);
    ~TFormGiro() override;

private:
    Ui::TFormGiro *ui;
};

extern TFormGiro *FormGiro;
