#include "UnitRelCar.h"
#include "ui_UnitRelCar.h"

TFormRelCar *FormRelCar = nullptr;

TFormRelCar::TFormRelCar(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelCar)
{
    ui->setupUi(this);
}

TFormRelCar::~TFormRelCar()
{
    delete ui;
}
