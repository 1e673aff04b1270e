#include "UnitRelSor.h"
#include "ui_UnitRelSor.h"

TFormRelSor *FormRelSor = nullptr;

TFormRelSor::TFormRelSor(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelSor)
{
    ui->setupUi(this);
}

TFormRelSor::~TFormRelSor()
{
    delete ui;
}
