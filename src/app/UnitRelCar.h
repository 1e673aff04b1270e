#pragma once
#include <QWidget>

namespace Ui { class TFormRelCar; }

class TFormRelCar : public QWidget {
    Q_OBJECT
public:
    explicit TFormRelCar(QWidget *parent = nullptr);
    ~TFormRelCar() override;

private:
    Ui::TFormRelCar *ui;
};

extern TFormRelCar *FormRelCar;
