#include "settings.h"
#include "files.h"

#include <QFileInfo>
#include <QSettings>

QString settingsFileName()
{
    return QStringLiteral("QuelvoShow.ini");
}

InstallationSettings loadInstallationSettings()
{
    InstallationSettings s;
    const QString path = resolveFile(settingsFileName());
    if (!QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Instalacao"));
    bool ok = false;
    const int copia = ini.value(QStringLiteral("Copia")).toString().trimmed().toInt(&ok);
    if (ok)
        s.copia = copia;
    s.nomeCliente = ini.value(QStringLiteral("NomeCliente"), QString()).toString();
    const QString key = ini.value(QStringLiteral("ChaveBanco")).toString();
    if (!key.isEmpty())
        s.databaseKey = key.toUtf8();
    ini.endGroup();
    return s;
}
