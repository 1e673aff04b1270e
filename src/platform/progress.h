#pragma once
// Progress of long work on the user-interface thread. Work that ends within
// about a second shows nothing; longer work shows a modal window with the
// work done so far (a bar and a text such as "Gerando a página 120 de 25000…")
// and, where stopping is safe, a "Cancelar" button.
//
//     Progress progress(QStringLiteral("Salvar relatório"), pages, Progress::CanCancel);
//     for (int i = 1; i <= pages; ++i) {
//         if (!progress.step(i - 1, QStringLiteral("Gerando a página %1 de %2…").arg(i).arg(pages)))
//             break;   // the operator asked to stop: undo what is half done
//         ...
//     }
//
// step() is cheap: it looks at the clock and only every few hundredths of a
// second updates the window and lets the application handle its events
// (repaints, the "Cancelar" click). The window closes with the object, and
// only then: without "Cancelar", Esc and the window's close button do nothing.
// While the object lives the program is busy (BusyWork): the commands that
// change show data refuse to start.
#include "busy.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

class Progress {
public:
    enum Stop { NoCancel, CanCancel };

    // total: the number of steps (0 when not known: the bar then only shows
    // that work goes on). parent: the window the progress belongs to (the
    // active window when null).
    Progress(QString title, int total, Stop stop = NoCancel, QWidget *parent = nullptr);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // `done` steps of the total are finished; `text` says what is being done.
    // Returns false once the operator asked to stop (always true without
    // "Cancelar").
    bool step(int done, const QString &text);
    bool cancelled() const { return m_cancelled; }
    // Whether the window has appeared.
    bool shown() const { return m_dialog != nullptr; }

    // How long work runs before the window appears (1000 ms; tests shorten it).
    static void setShowDelay(int ms);
    static int showDelay();

private:
    void show(const QString &text);

    QString m_title;
    int m_total;
    Stop m_stop;
    QPointer<QWidget> m_parent;
    QElapsedTimer m_clock;
    qint64 m_lastUpdate = -1000;
    bool m_cancelled = false;
    // Null until the window appears, and again if its parent window takes it
    // down with itself.
    QPointer<QProgressDialog> m_dialog;
    BusyWork m_busy;
};
