#include "UnitGiro.h"
#include "ui_UnitGiro.h"

TFormGiro *FormGiro = nullptr;

TFormGiro::TFormGiro(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormGiro)
{
    ui->setupUi(this);
}

TFormGiro::~TFormGiro()
{
    delete ui;
}
