// The activation step: on showing, and on coming back from another window of
// the program, but not from a message box (nor, when asked, a file dialog).
#include "platform/activation.h"
#include "support/controls.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QtTest>

#include <memory>

using Besides = WindowActivation::Besides;
Q_DECLARE_METATYPE(Besides)

namespace {

enum class Other { PlainWindow, MessageBox, FileDialog, ProgressWindow };

std::unique_ptr<QWidget> makeOther(Other kind)
{
    switch (kind) {
    case Other::MessageBox:
        return std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Aviso"), QStringLiteral("Texto"));
    case Other::ProgressWindow:
        return std::make_unique<QProgressDialog>(QStringLiteral("Gravando…"), QString(), 0, 100);
    case Other::FileDialog: {
        auto dlg = std::make_unique<QFileDialog>();
        dlg->setOption(QFileDialog::DontUseNativeDialog, true);
        return dlg;
    }
    case Other::PlainWindow:
        break;
    }
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(QStringLiteral("outra"));
    return w;
}

} // namespace

Q_DECLARE_METATYPE(Other)

class TestActivation : public QObject {
    Q_OBJECT

    // The window under test, with the count of activation steps run.
    struct Watched {
        explicit Watched(Besides besides = Besides::MessageBoxes)
        {
            window.setWindowTitle(QStringLiteral("janela"));
            new WindowActivation(&window, [this] { ++runs; }, besides);
        }
        QWidget window;
        int runs = 0;
    };

private slots:
    void runsOnShowOnly()
    {
        Watched t;
        QVERIFY(showActive(&t.window));
        QCOMPARE(t.runs, 1);   // becoming active right after showing is no second run
        QVERIFY(activateAndWait(&t.window));
        QCOMPARE(t.runs, 1);
    }

    void returnFromAnotherWindow_data()
    {
        QTest::addColumn<Besides>("besides");
        QTest::addColumn<Other>("other");
        QTest::addColumn<bool>("runs");
        QTest::newRow("plain window") << Besides::MessageBoxes << Other::PlainWindow << true;
        QTest::newRow("message box") << Besides::MessageBoxes << Other::MessageBox << false;
        QTest::newRow("file dialog counts") << Besides::MessageBoxes << Other::FileDialog << true;
        QTest::newRow("progress window") << Besides::MessageBoxes << Other::ProgressWindow << false;
        QTest::newRow("plain window, dialogs left out") << Besides::MessageBoxesFileDialogs << Other::PlainWindow << true;
        QTest::newRow("message box, dialogs left out") << Besides::MessageBoxesFileDialogs << Other::MessageBox << false;
        QTest::newRow("file dialog left out") << Besides::MessageBoxesFileDialogs << Other::FileDialog << false;
    }
    void returnFromAnotherWindow()
    {
        QFETCH(Besides, besides);
        QFETCH(Other, other);
        QFETCH(bool, runs);
        Watched t(besides);
        QVERIFY(showActive(&t.window));
        QCOMPARE(t.runs, 1);

        const auto o = makeOther(other);
        QVERIFY(showActive(o.get()));
        QCOMPARE(t.runs, 1);   // leaving runs nothing
        o->hide();
        QVERIFY(activateAndWait(&t.window));
        QCOMPARE(t.runs, runs ? 2 : 1);

        // Each return counts once: becoming active again without leaving is nothing.
        QVERIFY(activateAndWait(&t.window));
        QCOMPARE(t.runs, runs ? 2 : 1);
    }

    void everyReturnCounts()
    {
        Watched t;
        QVERIFY(showActive(&t.window));
        QWidget other;
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(showActive(&other));
            QVERIFY(activateAndWait(&t.window));
            QCOMPARE(t.runs, 1 + i);
        }
    }

    void boxAfterAnotherWindowStillNotARun()
    {
        // Left for a window, came back (a run), then a box: the box's return is nothing.
        Watched t;
        QVERIFY(showActive(&t.window));
        QWidget other;
        QVERIFY(showActive(&other));
        QVERIFY(activateAndWait(&t.window));
        QCOMPARE(t.runs, 2);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Pergunta"), QStringLiteral("Continua?"));
        QVERIFY(showActive(&box));
        box.hide();
        QVERIFY(activateAndWait(&t.window));
        QCOMPARE(t.runs, 2);
    }

    void hiddenWindowStartsAfresh()
    {
        // Left for another window, then closed: showing it again is one run,
        // not one for the show and another for the pending return.
        Watched t;
        QVERIFY(showActive(&t.window));
        QWidget other;
        QVERIFY(showActive(&other));
        t.window.hide();
        QCOMPARE(t.runs, 1);
        QVERIFY(showActive(&t.window));
        QCOMPARE(t.runs, 2);
    }

    void modalBoxAnsweredFromTheWindow()
    {
        // The way the windows meet a box: exec() from a handler, answered,
        // then the window is active again.
        Watched t;
        QVERIFY(showActive(&t.window));
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        QMessageBox::information(&t.window, QStringLiteral("Aviso"), QStringLiteral("Pronto"));
        QVERIFY(activateAndWait(&t.window));
        QCOMPARE(t.runs, 1);
    }

    void ownedByTheWindow()
    {
        QPointer<WindowActivation> watch;
        {
            QWidget window;
            watch = new WindowActivation(&window, [] {});
        }
        QVERIFY(watch.isNull());
    }
};

QTEST_MAIN(TestActivation)
#include "tst_activation.moc"
