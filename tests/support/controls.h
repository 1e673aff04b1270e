#pragma once
// Reaching a window's controls by their names, and typing into them.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

// The window's control of that name and type; the test run stops when there
// is none (a renamed control fails loudly, not with a null pointer later).
template <typename T = QWidget>
T *control(const QWidget *window, const char *name)
{
    T *c = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!c)
        qFatal("control %s missing in %s", name, window ? qPrintable(window->objectName()) : "no window");
    return c;
}

// Types the text into the widget as key events that carry it, a press and a
// release per character (QTest::keyClicks stops at accented letters).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Makes the window the active one and waits until it is (the offscreen
// platform gives the activation back to no window after a message box
// closes; a desktop gives it back to the window).
inline bool activateAndWait(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Shows the window and waits until it is the active one.
inline bool showActive(QWidget *window)
{
    window->show();
    return activateAndWait(window);
}

// Makes the window the active one again unless it still is.
inline bool makeActive(QWidget *window)
{
    return window->isActiveWindow() || activateAndWait(window);
}
