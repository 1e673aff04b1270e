#include "UnitRelGiro.h"
#include "ui_UnitRelGiro.h"

TFormRelGiro *FormRelGiro = nullptr;

TFormRelGiro::TFormRelGiro(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelGiro)
{
    ui->setupUi(this);
}

TFormRelGiro::~TFormRelGiro()
{
    delete ui;
}
