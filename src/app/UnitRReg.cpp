#include "UnitRReg.h"
#include "ui_UnitRReg.h"

TFormRReg *FormRReg = nullptr;

TFormRReg::TFormRReg(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRReg)
{
    ui->setupUi(this);
}

TFormRReg::~TFormRReg()
{
    delete ui;
}
