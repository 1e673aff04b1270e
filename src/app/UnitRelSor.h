#pragma once
#include <QWidget>

namespace Ui { class TFormRelSor; }

class TFormRelSor : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelSor(QWidget *parent = nullptr);
    ~TFormRelSor() override;

private:
    Ui::TFormRelSor *ui;
};

extern TFormRelSor *FormRelSor;
