/*
 * Keeps its state in a shared State that every queued timer callback also holds, so the state
 * outlives the watcher. Each 5 ms single-shot callback records the active modal QMessageBox,
 * clicks the first button whose text equals the chosen one or else rejects the box, then queues
 * the next callback. Polling only advances while an event loop runs.
 */
#pragma once
// Answers every modal message box that shows while it lives and records the
// title and text of each.
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

class BoxWatch {
public:
    struct Box {
        QString title, text;
    };
    explicit BoxWatch(const QString &button = QStringLiteral("OK")) : m_state(std::make_shared<State>())
    {
        m_state->button = button;
        poll(m_state);
    }
    // Only the flag is raised; the callback still queued sees it once, returns without queuing
    // another, and so ends the chain.
    ~BoxWatch() { m_state->stop = true; }
    QList<Box> boxes() const { return m_state->boxes; }
    bool none() const { return m_state->boxes.isEmpty(); }

private:
    struct State {
        QString button;
        QList<Box> boxes;
        bool stop = false;
    };
    static void poll(std::shared_ptr<State> s)
    {
        QTimer::singleShot(5, [s] {
            if (s->stop)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                s->boxes << Box{box->windowTitle(), box->text()};
                bool clicked = false;
                for (QAbstractButton *b : box->buttons()) {
                    if (b->text() == s->button) {
                        b->click();
                        clicked = true;
                        break;
                    }
                }
                if (!clicked)
                    box->reject();
            }
            poll(s);
        });
    }
    std::shared_ptr<State> m_state;
};
