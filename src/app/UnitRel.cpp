#include "UnitRel.h"
#include "ui_UnitRel.h"

TFormRel *FormRel = nullptr;

TFormRel::TFormRel(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormRel)
{
    ui->setupUi(this);
}

TFormRel::~TFormRel()
{
    delete ui;
}
