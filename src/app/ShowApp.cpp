#include "ShowApp.h"

#include "UnitExt.h"
#include "UnitGiro.h"
#include "UnitMenu.h"
#include "UnitRReg.h"
#include "UnitReg.h"
#include "UnitRel.h"
#include "UnitRelCar.h"
#include "UnitRelGiro.h"
#include "UnitRelSor.h"
#include "UnitRelVal.h"
#include "UnitSorteio.h"
#include "UnitVal.h"
#include "UnitVar.h"
#include "data/UnitDM.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/random.h"
#include "platform/settings.h"

#include <QApplication>

bool CreateShowObjects()
{
    try {
        DM = new TDM(loadInstallationSettings().databaseKey);
    } catch (const AppError &e) {
        showErrorBox(e.message());
        return false;
    }
    FormMenu = new TFormMenu;
    FormExt = new TFormExt;
    FormSorteio = new TFormSorteio;
    FormVal = new TFormVal;
    FormRel = new TFormRel;
    FormRelSor = new TFormRelSor;
    FormRelGiro = new TFormRelGiro;
    FormVar = new TFormVar;
    FormRelCar = new TFormRelCar;
    FormRReg = new TFormRReg;
    FormReg = new TFormReg;
    FormRelVal = new TFormRelVal;
    FormGiro = new TFormGiro;
    return true;
}

void DestroyShowObjects()
{
    delete FormGiro; FormGiro = nullptr;
    delete FormRelVal; FormRelVal = nullptr;
    delete FormReg; FormReg = nullptr;
    delete FormRReg; FormRReg = nullptr;
    delete FormRelCar; FormRelCar = nullptr;
    delete FormVar; FormVar = nullptr;
    delete FormRelGiro; FormRelGiro = nullptr;
    delete FormRelSor; FormRelSor = nullptr;
    delete FormRel; FormRel = nullptr;
    delete FormVal; FormVal = nullptr;
    delete FormSorteio; FormSorteio = nullptr;
    delete FormExt; FormExt = nullptr;
    delete FormMenu; FormMenu = nullptr;
    delete DM; DM = nullptr;
}

int RunShow(int argc, char **argv)
{
    SingleInstance instance(applicationTitle());
    if (!instance.acquire())
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuelvoShow"));
    Randomize();

    if (!CreateShowObjects())
        return 1;
    FormMenu->show();
    const int rc = app.exec();
    DestroyShowObjects();
    return rc;
}
