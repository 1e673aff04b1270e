#pragma once
#include <QString>
// Opens a web page in the user's browser; the result is not looked at.
void OpenWebPage(const QString &address);
