#include "UnitMenu.h"
#include "ui_UnitMenu.h"

#include "UnitCart.h"
#include "platform/settings.h"

QString wsenhacart;
int Copia = 1;
QString wnomecliente;

TFormMenu *FormMenu = nullptr;

TFormMenu::TFormMenu(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormMenu)
{
    ui->setupUi(this);
    const InstallationSettings settings = loadInstallationSettings();
    Copia = settings.copia;
    wnomecliente = settings.nomeCliente;
    wsenhacart.clear();
    fillCardBank();
}

TFormMenu::~TFormMenu()
{
    delete ui;
}
