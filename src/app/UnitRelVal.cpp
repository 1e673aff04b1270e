#include "UnitRelVal.h"
#include "ui_UnitRelVal.h"

TFormRelVal *FormRelVal = nullptr;

TFormRelVal::TFormRelVal(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelVal)
{
    ui->setupUi(this);
}

TFormRelVal::~TFormRelVal()
{
    delete ui;
}
