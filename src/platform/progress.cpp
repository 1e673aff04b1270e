/*
 * Shows a delayed modal progress window for long work on the interface thread. Progress keeps a
 * clock, and step() lets at most one update through every 40 ms. It creates the dialog only once
 * the show delay has passed. After that it sets the label and bar and processes events, so a
 * "Cancelar" click is seen. A cancel is remembered, so every later step returns false. The dialog
 * is deleted with the Progress.
 */
#include "progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressDialog>

namespace {

// Shared by every Progress object; setShowDelay changes it for all later work.
int g_showDelay = 1000;
constexpr qint64 kUpdateEveryMs = 40;

// Without "Cancelar" the window stays until the work ends: Esc (reject) and
// a close request are ignored.
class ProgressDialog : public QProgressDialog {
public:
    ProgressDialog(const QString &text, bool canStop, int total, QWidget *parent)
        : QProgressDialog(text, canStop ? QStringLiteral("Cancelar") : QString(), 0, total, parent),
          m_canStop(canStop)
    {
    }
    void reject() override
    {
        if (m_canStop)
            QProgressDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_canStop)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    bool m_canStop;
};

} // namespace

void Progress::setShowDelay(int ms)
{
    // A negative delay becomes 0, so the window appears at the first step that passes the 40 ms
    // throttle.
    g_showDelay = std::max(0, ms);
}

int Progress::showDelay()
{
    return g_showDelay;
}

Progress::Progress(QString title, int total, Stop stop, QWidget *parent)
    : m_title(std::move(title)), m_total(std::max(0, total)), m_stop(stop),
      m_parent(parent ? parent : QApplication::activeWindow())
{
    m_clock.start();
}

Progress::~Progress()
{
    delete m_dialog;
}

void Progress::show(const QString &text)
{
    m_dialog = new ProgressDialog(text, m_stop == CanCancel, m_total, m_parent);
    m_dialog->setObjectName(QStringLiteral("ProgressDialog"));
    m_dialog->setWindowTitle(m_title);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // The window must not close or reset itself when the bar reaches the total: it goes only with
    // the object. The minimum duration is 0 because step() already applies the show delay.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(420);
    if (m_stop == NoCancel)
        m_dialog->setCancelButton(nullptr);
    m_dialog->show();
}

bool Progress::step(int done, const QString &text)
{
    if (m_cancelled)
        return false;
    const qint64 now = m_clock.elapsed();
    // m_lastUpdate starts at -1000, so the very first step always passes this check.
    if (now - m_lastUpdate < kUpdateEveryMs)
        return true;
    m_lastUpdate = now;
    if (!m_dialog) {
        // With the 1000 ms delay, a step at 600 ms only records the time, and the first step past
        // 1000 ms creates the window.
        if (now < g_showDelay)
            return true;
        show(text);
    }
    m_dialog->setLabelText(text);
    // Out-of-range counts are held to the bar: done 130 with a total of 120 shows 120.
    if (m_total > 0)
        m_dialog->setValue(std::clamp(done, 0, m_total));
    else
        m_dialog->setValue(0);
    // Repaints and the "Cancelar" click.
    QCoreApplication::processEvents();
    if (m_stop == CanCancel && m_dialog->wasCanceled())
        m_cancelled = true;
    return !m_cancelled;
}
