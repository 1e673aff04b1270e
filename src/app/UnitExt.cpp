#include "UnitExt.h"
#include "ui_UnitExt.h"

TFormExt *FormExt = nullptr;

TFormExt::TFormExt(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormExt)
{
    ui->setupUi(this);
}

TFormExt::~TFormExt()
{
    delete ui;
}
