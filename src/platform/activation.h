#pragma once
// A window's activation step. It runs when the window is shown, and again each
// time the window becomes active after another window of the program was the
// active one (the main window, a report preview), but not when it comes back
// from a message box or a long command's progress window: answering a question
// or watching the command work is not leaving the window.
#include <QObject>
#include <functional>

class QWidget;

class WindowActivation : public QObject {
    Q_OBJECT
public:
    // Which windows, when active in between, leave the return unnoticed.
    enum class Besides {
        MessageBoxes,             // only message boxes
        MessageBoxesFileDialogs,  // message boxes and file dialogs (a command's own choice of file)
    };

    // Watches `window` (and is owned by it); `step` is the window's activation handler.
    WindowActivation(QWidget *window, std::function<void()> step, Besides besides = Besides::MessageBoxes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool counts(const QWidget *other) const;

    QWidget *m_window;
    std::function<void()> m_step;
    Besides m_besides;
    bool m_activateOnReturn = false;   // left for a window that counts
};
