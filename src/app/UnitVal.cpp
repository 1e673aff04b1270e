#include "UnitVal.h"
#include "ui_UnitVal.h"

TFormVal *FormVal = nullptr;

TFormVal::TFormVal(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormVal)
{
    ui->setupUi(this);
}

TFormVal::~TFormVal()
{
    delete ui;
}
