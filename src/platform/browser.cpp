/*
 * Asks the desktop to open an address; whether it opened is never checked.
 */
#include "browser.h"
#include <QDesktopServices>
#include <QUrl>

void OpenWebPage(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}
