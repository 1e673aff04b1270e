#pragma once
#include <QDialog>

namespace Ui { class TFormRel; }

class TFormRel : public QDialog {
    Q_OBJECT
public:
    explicit TFormRel(QWidget *parent = nullptr);
    ~TFormRel() override;

private:
    Ui::TFormRel *ui;
};

extern TFormRel *FormRel;
