#pragma once
// Installation settings, kept in "QuelvoShow.ini" in the working folder:
//   [Instalacao]
//   Copia=1            installation number (1 = none)
//   NomeCliente=       owner's name, printed on the reports
//   ChaveBanco=mirtaz  key of the encrypted database
// A missing file, section or entry takes the default.
//
// The file is UTF-8 text (Latin-1 and UTF-16 are accepted too; anything else
// is reported in `problems`). Lines are "key=value";
// section and key names are matched without regard to letter case; blanks
// around names and values are dropped; a line that starts with ';' or '#' is
// a comment, and so is the rest of a line after a blank followed by ';'. A
// value between double quotes is taken exactly as written (commas, ';' and
// blanks included).
#include <QByteArray>
#include <QString>
#include <QStringList>

struct InstallationSettings {
    int copia = 1;
    QString nomeCliente;
    QByteArray databaseKey = QByteArrayLiteral("mirtaz");
    // Entries that could not be used, each as a Portuguese sentence for the
    // operator (the default took their place, or see copiaUsable()).
    QStringList problems;
};

QString settingsFileName();
InstallationSettings loadInstallationSettings();
// The same from the text of a settings file (for tests).
InstallationSettings parseInstallationSettings(const QByteArray &fileContents);

// Whether an installation number can key the authentication code: 1 (none)
// or a number of at least five digits.
bool copiaUsable(int copia);
