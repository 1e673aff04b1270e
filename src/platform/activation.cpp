#include "platform/activation.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

WindowActivation::WindowActivation(QWidget *window, std::function<void()> step, Besides besides)
    : QObject(window), m_window(window), m_step(std::move(step)), m_besides(besides)
{
    window->installEventFilter(this);
}

bool WindowActivation::counts(const QWidget *other) const
{
    // Message boxes and the progress window of a long command belong to the
    // command under way, not to another window.
    if (!other || other == m_window || qobject_cast<const QMessageBox *>(other)
        || qobject_cast<const QProgressDialog *>(other))
        return false;
    return m_besides != Besides::MessageBoxesFileDialogs || !qobject_cast<const QFileDialog *>(other);
}

bool WindowActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Shown by the program, not given back by the window manager
        // (a restore from the task bar is no new showing).
        if (!event->spontaneous()) {
            m_activateOnReturn = false;
            m_step();
        }
        break;
    case QEvent::ActivationChange:
        if (!m_window->isVisible())
            break;
        if (!m_window->isActiveWindow()) {
            // The window that takes over decides whether the return counts.
            m_activateOnReturn = counts(QApplication::activeWindow());
        } else if (m_activateOnReturn) {
            m_activateOnReturn = false;
            m_step();
        }
        break;
    default:
        break;
    }
    return false;
}
