#pragma once
// Driving windows that a command opens with exec().
#include <QApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QTimer>
#include <functional>
#include <memory>

// Runs a command that opens `dialog` modally; once it is up, `inside` runs
// and the dialog is closed as the operator closes it. True when the dialog
// came up modally meanwhile.
inline bool runModal(QDialog *dialog, const std::function<void()> &command, const std::function<void()> &inside = {})
{
    struct State {
        bool seen = false, stop = false;
    };
    auto s = std::make_shared<State>();
    auto fn = std::make_shared<std::function<void()>>();
    *fn = [s, dialog, inside, weak = std::weak_ptr<std::function<void()>>(fn)]() {
        if (s->stop)
            return;
        if (QApplication::activeModalWidget() == dialog) {
            s->seen = true;
            if (inside)
                inside();
            dialog->reject();
            return;
        }
        if (auto again = weak.lock())
            QTimer::singleShot(5, *again);
    };
    QTimer::singleShot(0, *fn);
    command();
    s->stop = true;
    return s->seen;
}

namespace detail {
// One look for the dialog; until it is up, `stop` is set or the looks run out,
// each look arms the next, 10 ms later, with a copy of itself (nothing holds
// itself alive).
template <typename T>
struct ModalLook {
    std::function<void(T *)> inside;
    std::shared_ptr<bool> stop;
    int looksLeft;
    void operator()() const
    {
        if (*stop)
            return;
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            *stop = true;
            inside(dialog);
            return;
        }
        if (looksLeft > 1)
            QTimer::singleShot(10, ModalLook{inside, stop, looksLeft - 1});
    }
};
} // namespace detail

// Once a modal dialog of type T is up, `inside` runs with it (and closes it).
// Looks for it every 10 ms, `looks` times at most, or until `stop` is set, so
// that it can be armed before the command that opens the dialog.
template <typename T>
void lookForModal(int looks, std::function<void(T *)> inside, std::shared_ptr<bool> stop = std::make_shared<bool>(false))
{
    QTimer::singleShot(0, detail::ModalLook<T>{std::move(inside), std::move(stop), looks});
}

// Once the command about to run has opened a modal dialog of type T, `inside`
// runs on it (and nothing runs when another window is the modal one).
template <typename T>
void whenModalOpens(std::function<void(T *)> inside)
{
    lookForModal<T>(1, std::move(inside));
}

// The progress window on the screen now, if any.
inline QProgressDialog *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}
