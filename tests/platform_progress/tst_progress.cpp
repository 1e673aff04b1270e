// The progress window of long work: when it may be closed, and the busy mark
// that keeps a second command from starting inside the work.
#include "platform/busy.h"
#include "platform/progress.h"
#include "support/modal.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

class TestProgress : public QObject {
    Q_OBJECT

private slots:
    void init() { Progress::setShowDelay(0); }
    void cleanup() { Progress::setShowDelay(1000); }

    // Esc and a close request (the title bar's button) stop only work that
    // may be stopped; a window without "Cancelar" stays until the work ends.
    void escAndClose_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("no Cancelar, Esc") << false << true;
        QTest::newRow("no Cancelar, close request") << false << false;
        QTest::newRow("Cancelar, Esc") << true << true;
        QTest::newRow("Cancelar, close request") << true << false;
    }
    void escAndClose()
    {
        QFETCH(bool, cancellable);
        QFETCH(bool, byEsc);
        {
            Progress progress(QStringLiteral("Salvar o movimento"), 100,
                              cancellable ? Progress::CanCancel : Progress::NoCancel);
            QVERIFY(progress.step(1, QStringLiteral("Gravando a cartela 1 de 100…")));
            QProgressDialog *d = shownProgress();
            QVERIFY(d);
            if (byEsc)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                QVERIFY(d->close() == cancellable);
            QTest::qWait(50);   // past the window's update interval
            const bool goesOn = progress.step(2, QStringLiteral("Gravando a cartela 2 de 100…"));
            QCOMPARE(goesOn, !cancellable);
            QCOMPARE(progress.cancelled(), cancellable);
            if (!cancellable) {
                QCOMPARE(shownProgress(), d);
                QCOMPARE(QApplication::activeModalWidget(), d);
            }
        }
        QVERIFY(!shownProgress());
    }

    // A parent window closed for good while the work runs takes the progress
    // window with it; the work goes on and ends without touching it again.
    void parentGoneWhileWorkRuns()
    {
        auto *parent = new QWidget;
        parent->show();
        {
            Progress progress(QStringLiteral("Salvar o movimento"), 100, Progress::NoCancel, parent);
            QVERIFY(progress.step(1, QStringLiteral("Gravando a cartela 1 de 100…")));
            QVERIFY(progress.shown());
            delete parent;
            QVERIFY(!progress.shown());
            QVERIFY(!shownProgress());
        }
        QVERIFY(!BusyWork::running());
    }

    // The program is busy exactly while some work shows (or may show) its
    // progress, nested work included.
    void busyWhileWorkRuns()
    {
        QVERIFY(!BusyWork::running());
        {
            Progress outer(QStringLiteral("Validação por faixa"), 10);
            QVERIFY(BusyWork::running());
            {
                BusyWork inner;
                QVERIFY(BusyWork::running());
            }
            QVERIFY(BusyWork::running());
        }
        QVERIFY(!BusyWork::running());
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
