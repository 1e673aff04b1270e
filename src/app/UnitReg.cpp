#include "UnitReg.h"
#include "ui_UnitReg.h"

TFormReg *FormReg = nullptr;

TFormReg::TFormReg(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormReg)
{
    ui->setupUi(this);
}

TFormReg::~TFormReg()
{
    delete ui;
}
