#pragma once
// Answering the program's modal message boxes from a test, and recording them.
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <memory>

// What a box showed: its title, its text and the text of its default button.
struct SeenBox {
    QString title;
    QString text;
    QString defaultButton;
};

inline SeenBox seenBox(const QMessageBox *box)
{
    return {box->windowTitle(), box->text(), box->defaultButton() ? box->defaultButton()->text() : QString()};
}

// Clicks the box's button with this text; without such a button (or with an
// empty text) the box gets its escape button, as Esc would: "Não" for a
// question, "OK" for a notice.
inline void answerBox(QMessageBox *box, const QString &buttonText)
{
    if (!buttonText.isEmpty()) {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == buttonText) {
                b->click();
                return;
            }
        }
    }
    if (QAbstractButton *escape = box->escapeButton())
        escape->click();
    else
        box->reject();
}

// Answers every modal message box shown while it lives, in turn with the given
// button texts; the boxes past the list get `otherwise` (by default the escape
// button). Each box is recorded once, in `seen`.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QStringList answers = {}, QString otherwise = {})
        : m_answers(std::move(answers)), m_otherwise(std::move(otherwise))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start(5);
    }

    QList<SeenBox> seen;
    bool none() const { return seen.isEmpty(); }
    // The one box seen; anything but exactly one box shows as a title that
    // cannot match, so the comparison fails with the count.
    SeenBox only() const { return seen.size() == 1 ? seen.constFirst() : SeenBox{QStringLiteral("<%1 boxes>").arg(seen.size()), {}, {}}; }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last)
            return;
        m_last = box;
        seen.append(seenBox(box));
        answerBox(box, m_answers.isEmpty() ? m_otherwise : m_answers.takeFirst());
    }

    QStringList m_answers;
    QString m_otherwise;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

// Arms a timer that answers the next modal message box by clicking the button
// with the given text ("OK", "Sim", "Não") and records the box's title and text.
struct BoxAnswer : SeenBox {
    bool seen = false;
};

// Looks for the box every 10 ms, for two seconds at most.
inline std::shared_ptr<BoxAnswer> answerNextBox(const QString &buttonText)
{
    auto result = std::make_shared<BoxAnswer>();
    lookForModal<QMessageBox>(200, [result, buttonText](QMessageBox *box) {
        static_cast<SeenBox &>(*result) = seenBox(box);
        result->seen = true;
        answerBox(box, buttonText);
    });
    return result;
}
