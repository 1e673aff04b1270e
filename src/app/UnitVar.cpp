#include "UnitVar.h"
#include "ui_UnitVar.h"

TFormVar *FormVar = nullptr;

TFormVar::TFormVar(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormVar)
{
    ui->setupUi(this);
}

TFormVar::~TFormVar()
{
    delete ui;
}
