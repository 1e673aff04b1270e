#pragma once
// The offscreen platform's screen is 800 x 600 by default, smaller than the
// main window and than the points where its menus open. Tests of the main
// window run on a 1280 x 1024 offscreen screen instead.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

// Returns the configuration file to remove once the application object exists.
inline QString useLargeOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return QString();
    const QString path = QDir::temp().filePath(QStringLiteral("quelvo-offscreen-%1.json").arg(QString::number(QCoreApplication::applicationPid())));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(R"({"screens":[{"name":"tela","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBaseDpi":96}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return path;
}

// QTEST_MAIN with the large screen.
#define QUELVO_MENU_TEST_MAIN(TestObject)                                  \
    int main(int argc, char **argv)                                       \
    {                                                                     \
        const QString screenConfig = useLargeOffscreenScreen();           \
        QApplication app(argc, argv);                                     \
        if (!screenConfig.isEmpty())                                      \
            QFile::remove(screenConfig);                                  \
        TestObject tc;                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                        \
        return QTest::qExec(&tc, argc, argv);                             \
    }
