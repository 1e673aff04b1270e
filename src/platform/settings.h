#pragma once
// Installation settings, kept in "QuelvoShow.ini" in the working folder:
//   [Instalacao]
//   Copia=1            installation number (1 = none)
//   NomeCliente=       owner's name, printed on the reports
//   ChaveBanco=mirtaz  key of the encrypted database
// A missing file or entry takes the default.
#include <QByteArray>
#include <QString>

struct InstallationSettings {
    int copia = 1;
    QString nomeCliente;
    QByteArray databaseKey = QByteArrayLiteral("mirtaz");
};

QString settingsFileName();
InstallationSettings loadInstallationSettings();
