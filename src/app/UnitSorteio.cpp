#include "UnitSorteio.h"
#include "ui_UnitSorteio.h"

TFormSorteio *FormSorteio = nullptr;

TFormSorteio::TFormSorteio(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormSorteio)
{
    ui->setupUi(this);
}

TFormSorteio::~TFormSorteio()
{
    delete ui;
}
