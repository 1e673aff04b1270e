#pragma once
#include <QWidget>

namespace Ui { class TFormVar; }

class TFormVar : public QWidget {
    Q_OBJECT
public:
    explicit TFormVar(QWidget *parent = nullptr);
    ~TFormVar() override;

private:
    Ui::TFormVar *ui;
};

extern TFormVar *FormVar;
