#pragma once
#include <QDialog>

namespace Ui { class TFormExt; }

class TFormExt : public QDialog {
    Q_OBJECT
public:
    explicit TFormExt(QWidget *parent = nullptr);
    ~TFormExt() override;

private:
    Ui::TFormExt *ui;
};

extern TFormExt *FormExt;
