// The lucky-spin window driven as the operator drives it, and its report.
#include "app/UnitGiro.h"
#include "app/UnitMenu.h"
#include "app/UnitRelGiro.h"
#include "app/UnitRelSor.h"
#include "data/drawreport.h"
#include "data/luckyspin.h"
#include "girohelpers.h"
#include "platform/random.h"
#include "platform/msgbox.h"
#include "platform/report.h"
#include "support/boxes.h"
#include "support/a11y.h"
#include "support/controls.h"
#include "support/diskfull.h"
#include "support/fixture.h"
#include "support/textdevice.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPushButton>
#include <QTableView>
#include <QStyleOptionFrame>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace giro_test;

namespace {

// Returns the value of the environment variable that names a picture folder, empty when it is
// unset; every step below that saves a picture is skipped then, so tests never depend on it.
QString shotsFolder()
{
    return qEnvironmentVariable("QUELVO_SHOTS");
}

} // namespace

// Each test slot runs on a fresh ShowFixture built in init() and dropped in cleanup(), with the
// lucky-spin window already open and the random seed fixed, so no database rows, spins or settings
// carry from one test to the next.
class TestFormGiro : public QObject {
    Q_OBJECT

private:
    // Owned for exactly one test: made in init(), reset at the end of cleanup(); its folder gives
    // the path of the spin file the tests read back.
    std::unique_ptr<ShowFixture> m_fx;

    // Finds a child of FormGiro by object name through control<T>; every accessor below goes
    // through it, so a renamed widget breaks all of them at once.
    template <typename T = QWidget>
    T *w(const char *name) { return control<T>(FormGiro, name); }
    QLineEdit *editReg() { return w<QLineEdit>("EditReg"); }
    QLabel *label(const char *name) { return w<QLabel>(name); }
    QString labelText(const char *name) { return label(name)->text(); }
    QPushButton *button(const char *name) { return w<QPushButton>(name); }
    // The results grid; its model rows follow DM->TableRod in record order.
    QTableView *grid() { return w<QTableView>("DBGrid1"); }

    // The offscreen platform does not give the window back its activation
    // when a box closes; the window manager would.
    void reactivate() { QVERIFY(activateAndWait(FormGiro)); }
    // QVERIFY in a helper only returns from the helper on failure, so the calling test goes on;
    // the failure is still recorded and the test fails.
    void openWindow() { QVERIFY(showActive(FormGiro)); }
    // Closing the window goes back to the main window; opening it again
    // activates it anew.
    void reopenWindow()
    {
        // Hiding rather than closing the window, then giving the activation to another top-level
        // widget, takes the activation away without leaving the regional field by Tab, which is
        // what the tests that reopen the window need.
        FormGiro->hide();
        QWidget mainWindow;
        mainWindow.setWindowTitle(QStringLiteral("main"));
        mainWindow.show();
        mainWindow.activateWindow();
        // Waiting until the other widget is really active makes the following show a fresh
        // activation of FormGiro; without it the window might never have lost the activation.
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        openWindow();
    }

    // Types a regional code and leaves the field (Tab); returns the boxes shown.
    QList<SeenBox> chooseRegional(const QString &text)
    {
        // Scoped to this helper, so it holds only the boxes shown while the regional is chosen.
        BoxAnswerer boxes;
        QLineEdit *e = editReg();
        // The field must hold the focus first, or moving the focus away below is no leaving of it.
        e->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        e->setText(text);
        // Focus moved to "Sorteia" with TabFocusReason reads as leaving the field by Tab; the
        // button is focused, not clicked, so no spin starts.
        button("BitBtn3")->setFocus(Qt::TabFocusReason);
        // Lets the focus-out be handled, which shows the regional box, before the window is
        // reactivated.
        QCoreApplication::processEvents();
        reactivate();
        return boxes.seen;
    }
    // "Sorteia"; returns the boxes shown.
    QList<SeenBox> spin()
    {
        BoxAnswerer boxes;
        // click() emits the button's signal directly; it moves no focus, so a field that was never
        // left stays unleft.
        button("BitBtn3")->click();
        QCoreApplication::processEvents();
        reactivate();
        return boxes.seen;
    }
    // Clicks the centre of the row's Cartela cell once and then double-clicks it, the way a mouse
    // user does.
    void doubleClickGridRow(int row)
    {
        QTableView *g = grid();
        const QRect cell = g->visualRect(g->model()->index(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The eight digit boxes from left to right; a shown card "012345-5" reads 0, 1, 2, 3, 4, 5,
    // "-", 5.
    QStringList strip()
    {
        QStringList out;
        for (const char *name : {"LabelS1", "LabelS2", "LabelS3", "LabelS4", "LabelS5", "LabelS6", "LabelS7", "LabelS8"})
            out << labelText(name);
        return out;
    }
    // The Numero field of every spin in DM->TableRod, in record order, which is also spin order.
    QStringList spunNumbers()
    {
        QStringList out;
        const int c = DM->TableRod->fieldIndex(QStringLiteral("Numero"));
        for (int i = 0; i < DM->TableRod->recordCount(); ++i)
            out << DM->TableRod->valueAt(i, c).toString();
        return out;
    }
    // Reads one field of one spin by field name, so tests do not depend on column positions.
    QVariant spinValue(int row, const char *field)
    {
        return DM->TableRod->valueAt(row, DM->TableRod->fieldIndex(QString::fromLatin1(field)));
    }
    // Writes the event day into the first TableDados record; the report header takes its day from
    // there, as reportListsEverySpin checks.
    void setEventDay(const QDate &day)
    {
        Table *t = DM->TableDados;
        t->first();
        t->edit();
        t->fieldByName(QStringLiteral("Data")).setAsDate(day);
        t->post();
    }

private slots:
    // A zero reveal wait makes a spin end at once, and a fixed RandSeed makes every draw repeat
    // from run to run; the window opens last so the focus lands in the regional field.
    void init()
    {
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
        TFormGiro::revealWaitMs = 0;
        RandSeed = 12345;
        openWindow();
    }
    // Puts back the preview hook and the reveal wait so the next test starts from the program's
    // defaults, and hides the window before its fixture goes.
    void cleanup()
    {
        setReportPreviewHook(nullptr);
        TFormGiro::revealWaitMs = luckyspin::kRevealWaitMs;
        if (FormGiro)
            FormGiro->hide();
        m_fx.reset();
    }

    void windowLooksAsDesigned()
    {
        QCOMPARE(FormGiro->windowTitle(), QStringLiteral("Giro da sorte"));
        QCOMPARE(FormGiro->size(), QSize(768, 565));
        QCOMPARE(button("BitBtn3")->text(), QStringLiteral("Sorteia"));
        QCOMPARE(button("BitBtn2")->text(), QStringLiteral("Imprime"));
        QCOMPARE(label("LabelCartReg")->buddy(), editReg());
        QCOMPARE(editReg()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // The grid's header titles, in column order.
        const QStringList titles = {"No.", "Cartela", "Lote", "Lan", "Reg"};
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(grid()->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        // Opening the window puts the focus into the regional field.
        QCOMPARE(QApplication::focusWidget(), editReg());
        // Fonts: the field 24 pixels, the spin number bold 48, the digits
        // bold 56, the grid 35.
        QCOMPARE(editReg()->font().pixelSize(), 24);
        // The field's font is the only one here that is not bold.
        QVERIFY(!editReg()->font().bold());
        QCOMPARE(button("ButtonNo")->font().pixelSize(), 48);
        QVERIFY(button("ButtonNo")->font().bold());
        QCOMPARE(label("LabelS1")->font().pixelSize(), 56);
        QVERIFY(label("LabelS8")->font().bold());
        QCOMPARE(grid()->font().pixelSize(), 35);
        QCOMPARE(label("LabelTitulo")->text(), QStringLiteral("Giro da sorte"));
        QCOMPARE(label("LabelTitulo")->font().pixelSize(), 35);
        QCOMPARE(label("LabelCartReg")->text(), QStringLiteral("Cartelas da regional"));
    }

    // Every field and button of the window must carry a name; the shared check does the walking.
    void fieldsAndButtonsAreNamed()
    {
        checkFieldsAndButtonsNamed(FormGiro);
    }

    // The regional field holds the largest code whole, its caption fits
    // beside it, and the chosen regional's name has a line of its own.
    void regionalRowFits()
    {
        // 2147483647 is the largest int, so the longest code the field can be given.
        QLineEdit *e = editReg();
        e->setText(QStringLiteral("2147483647"));
        // The frame option is built as a line edit fills it for painting, so SE_LineEditContents
        // gives the same text rectangle the edit draws in.
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        opt.features = QStyleOptionFrame::None;
        const QMargins margins = e->textMargins();
        // Room for the text is the contents width less the edit's text margins and its 2-pixel
        // clearance on both sides; the code fits when its pixel advance is no larger.
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - margins.left()
                         - margins.right() - 2 * 2;   // the edit keeps 2 pixels clear on each side of its text
        const int needed = e->fontMetrics().horizontalAdvance(e->text());
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 px of text in %2 px").arg(needed).arg(room)));

        // The caption must fit its own contents rectangle, or its end would be cut.
        QLabel *caption = label("LabelCartReg");
        QVERIFY2(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of caption in %2 px")
                                .arg(caption->fontMetrics().horizontalAdvance(caption->text()))
                                .arg(caption->contentsRect().width())));
        // Caption and field side by side; the regional's name on a line of
        // its own under them, across the panel, above the spin.
        QVERIFY(caption->geometry().right() < e->geometry().left());
        // The name label sits below both caption and field, above the spin number and picture,
        // spans the caption's left to the field's right, and ends inside the panel.
        const QRect name = label("LabelReg")->geometry();
        QVERIFY(name.top() > qMax(caption->geometry().bottom(), e->geometry().bottom()));
        QVERIFY(name.bottom() < w<QWidget>("ButtonNo")->geometry().top());
        QVERIFY(name.bottom() < w<QWidget>("ImagemGiro")->geometry().top());
        QVERIFY(name.left() <= caption->geometry().left() && name.right() >= e->geometry().right());
        QVERIFY(name.right() < w<QWidget>("PanelRod")->width());
        QCOMPARE(label("LabelReg")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        if (!shotsFolder().isEmpty())
            FormGiro->grab().save(shotsFolder() + QStringLiteral("/giro_regional.png"));
    }

    // Typing "5" without leaving the field, then reopening, must choose nothing: no box, no
    // caption, the text kept and wquantgiro still 0.
    void closingWithTheFocusInTheFieldChoosesNothing()
    {
        // Closing the window is not leaving the field: no regional choice,
        // no box, and the next activation still asks for one.
        saveValidation(100);
        QCOMPARE(QApplication::focusWidget(), editReg());
        editReg()->setText(QStringLiteral("5"));
        BoxAnswerer boxes;
        reopenWindow();
        QCoreApplication::processEvents();
        QVERIFY(boxes.none());
        QCOMPARE(labelText("LabelReg"), QString());
        QCOMPARE(editReg()->text(), QStringLiteral("5"));
        QCOMPARE(UnitGiro::wquantgiro, 0);
    }

    // The field was never left, so no regional is chosen and "Sorteia" only shows its box; no spin
    // is recorded.
    void spinWithoutRegionalChoiceAsksForValidations()
    {
        saveValidation(500);
        const auto boxes = spin();   // the field was never left
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Não há cartelas validadas para sortear."));
        QCOMPARE(boxes[0].title, QStringLiteral("Valide cartelas"));
        QCOMPARE(DM->TableRod->recordCount(), 0);
    }

    // Columns: what is typed, what the field shows after leaving it, the regional caption, and the
    // text and title of the single box; an empty or non-numeric entry becomes "0", meaning every
    // regional.
    void regionalChoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // With all regionals the count is the four validations of the test, three in regional 7
        // and one in regional 8.
        QTest::newRow("empty: all regionals") << QString() << "0" << "Qualquer regional"
                                              << "4 cartelas validadas nesta regional." << "Cartelas para o Giro";
        QTest::newRow("not a number") << "abc" << "0" << "Qualquer regional"
                                      << "4 cartelas validadas nesta regional." << "Cartelas para o Giro";
        // "007" is shown as "7" and counts the three validations of regional 7.
        QTest::newRow("registered, leading zeros") << "007" << "7" << "Centro"
                                                    << "3 cartelas validadas nesta regional." << "Cartelas para o Giro";
        QTest::newRow("registered, no validation") << "3" << "3" << "Vila Nova"
                                                    << "Não há cartelas validadas nesta regional." << "Não gira";
        // Regional 8 is not registered, yet its one validation is counted and can be spun.
        QTest::newRow("not registered, validations") << "8" << "8" << "Regional não cadastrada"
                                                      << "1 cartelas validadas nesta regional." << "Cartelas para o Giro";
        QTest::newRow("not registered, none") << "9" << "9" << "Regional não cadastrada"
                                               << "Não há cartelas validadas nesta regional." << "Não gira";
    }
    // Regionals 3 and 7 are registered; 7 holds three validations, the unregistered 8 holds one
    // and 3 holds none.
    void regionalChoice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, title);
        addRegional(3, QStringLiteral("Vila Nova"));
        addRegional(7, QStringLiteral("Centro"));
        saveValidation(100, 1, 1, 7);
        saveValidation(200, 1, 2, 7);
        saveValidation(300, 1, 3, 7);
        saveValidation(400, 2, 1, 8);
        const auto boxes = chooseRegional(typed);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, text);
        QCOMPARE(boxes[0].title, title);
        QCOMPARE(editReg()->text(), shown);
        QCOMPARE(labelText("LabelReg"), caption);
        // Only the rows with nothing to spin go on to check that "Sorteia" refuses with its box.
        if (title == QLatin1String("Não gira")) {
            // Nothing to spin: "Sorteia" says so.
            const auto after = spin();
            QCOMPARE(after.size(), 1);
            QCOMPARE(after[0].text, QStringLiteral("Não há cartelas validadas para sortear."));
        }
    }

    // Return in the field neither chooses the regional nor spins nor closes the window.
    void enterInTheRegionalFieldDoesNothing()
    {
        saveValidation(100);
        BoxAnswerer boxes;
        editReg()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(editReg(), QStringLiteral("5"));
        QTest::keyClick(editReg(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(boxes.none());
        QCOMPARE(DM->TableRod->recordCount(), 0);
        QVERIFY(FormGiro->isVisible());
    }

    // With a single validation the draw is certain, so every stored field and shown digit can be
    // compared exactly.
    void firstSpinRecordsCard12345()
    {
        saveValidation(12345);
        chooseRegional(QString());
        // Taken after the regional choice and before the spin, so the seed count below covers the
        // spin alone.
        const std::uint32_t seed = RandSeed;
        QVERIFY(spin().isEmpty());   // a spin shows no box
        QCOMPARE(DM->TableRod->recordCount(), 1);
        QCOMPARE(spinValue(0, "PremioRod").toInt(), 1);
        // Six digits with leading zeros, a dash, then the check digit: 12345 becomes "012345-5".
        QCOMPARE(spinValue(0, "Numero").toString(), QStringLiteral("012345-5"));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(spinValue(0, qPrintable(QStringLiteral("S%1").arg(i + 1))).toString(), QString::number(i));
        QCOMPARE(spinValue(0, "SDig").toString(), QStringLiteral("5"));
        QCOMPARE(spinValue(0, "Lote").toString(), QStringLiteral("0"));
        QCOMPARE(spinValue(0, "Lan").toString(), QStringLiteral("0"));
        QCOMPARE(spinValue(0, "Regional").toInt(), 0);
        QCOMPARE(button("ButtonNo")->text(), QStringLiteral("1°"));
        QCOMPARE(strip(), (QStringList{"0", "1", "2", "3", "4", "5", "-", "5"}));
        // One attempt, then 42 turning digits.
        Generator g{seed};
        g.skip(1 + 42);
        QCOMPARE(RandSeed, g.seed);
        // The spin is in the file at once.
        Table file;
        file.setFileName(m_fx->folder.file(QStringLiteral("RodaSorte.cds")));
        file.open();
        QCOMPARE(file.recordCount(), 1);
        QCOMPARE(file.fieldByName(QStringLiteral("Numero")).asString(), QStringLiteral("012345-5"));
        file.close();
    }

    void spinThatCannotBeWritten_data()
    {
        // True makes the file read-only; false keeps it writable and limits the file size to zero
        // to act as a full disk.
        QTest::addColumn<bool>("readOnly");   // the file write-protected; else the disk full
        QTest::newRow("full disk") << false;
        QTest::newRow("write-protected file") << true;
    }
    // A spin the disk refuses stays on screen and in memory; the box says so
    // and when it will be written. The next spin writes it with its own.
    void spinThatCannotBeWritten()
    {
        // Three validations: the first spin is written, the second is refused, and the third
        // writes both.
        QFETCH(bool, readOnly);
        for (int n : {11, 22, 33})
            saveValidation(n);
        chooseRegional(QString());
        QVERIFY(spin().isEmpty());
        const QString file = m_fx->folder.file(QStringLiteral("RodaSorte.cds"));
        // Opens the spin file anew on each call, so it reports what is on disk rather than in
        // memory.
        auto spinsInFile = [&file] {
            Table t;
            t.setFileName(file);
            t.open();
            QStringList out;
            for (int i = 0; i < t.recordCount(); ++i)
                out << t.valueAt(i, t.fieldIndex(QStringLiteral("Numero"))).toString();
            t.close();
            return out;
        };
        const QStringList before = spinsInFile();
        QCOMPARE(before.size(), 1);
        QList<SeenBox> seen;
        {
            // The size limit lives only inside this block, so it ends before the spin that must
            // write again.
            std::optional<FileSizeLimit> full;
            if (readOnly)
                QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
            else
                full.emplace(0);
            seen = spin();
        }
        // Owner read and write are given back for both rows, so the next spin can write the file.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(seen.size(), 1);
        const QString text = seen[0].text;
        // Row 1 is the second spin, the one the box names.
        const QString card = spinValue(1, "Numero").toString();
        QVERIFY2(text.contains(QStringLiteral("Não foi possível gravar o arquivo 'RodaSorte.cds'")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("O 2o. giro (cartela %1) continua na tela, mas está só na memória").arg(card)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("será gravado no próximo giro ou na saída do programa")), qPrintable(text));
        QVERIFY2(text.contains(readOnly ? QStringLiteral("libere a gravação do arquivo") : QStringLiteral("libere espaço no disco")),
                 qPrintable(text));
        // On screen and in memory; not in the file.
        QCOMPARE(DM->TableRod->recordCount(), 2);
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(button("ButtonNo")->text(), QStringLiteral("2°"));
        QCOMPARE(spinsInFile(), before);

        // Room again: the next spin writes both.
        QVERIFY(spin().isEmpty());
        QCOMPARE(spinsInFile(), spunNumbers());
        QCOMPARE(spinsInFile().size(), 3);
    }

    // Clicking with the mouse moves the focus to the button first, so the field is left and
    // regional 3 is chosen before the click spins; regional 3 holds only card 200, so the draw
    // must be 200.
    void clickingSorteiaLeavesTheFieldFirst()
    {
        // Typing a code and clicking "Sorteia": leaving the field chooses the
        // regional (its box), then the click spins.
        saveValidation(100, 0, 0, 2);
        saveValidation(200, 0, 0, 3);
        editReg()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        editReg()->setText(QStringLiteral("3"));
        BoxAnswerer boxes;
        QTest::mouseClick(button("BitBtn3"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("1 cartelas validadas nesta regional."));
        QCOMPARE(spunNumbers(), QStringList{luckyspin::cardNumberText(200)});
    }

    // Seven cards in lote 5 with lan n / 10; only card 40 is in regional 2. "0" chooses every
    // regional.
    void spinOverAllDrawsTheForeseenCard()
    {
        const QList<int> cards = {10, 20, 30, 40, 50, 60, 70};
        for (int n : cards)
            saveValidation(n, 5, n / 10, n == 40 ? 2 : 1);
        chooseRegional(QStringLiteral("0"));
        // Seeding both the program and the Generator with 777 right before the spin makes the
        // first next(7) give the index the spin picks.
        RandSeed = 777;
        Generator g{777};
        // next(n) keeps the high 32 bits of n times a 32-bit seed, so the index is always from 0
        // to 6 here.
        const int expected = cards[g.next(cards.size())];
        spin();
        QCOMPARE(spunNumbers(), QStringList{luckyspin::cardNumberText(expected)});
        QCOMPARE(spinValue(0, "Lote").toString(), QStringLiteral("5"));
        QCOMPARE(spinValue(0, "Lan").toString(), QString::number(expected / 10));
        QCOMPARE(spinValue(0, "Regional").toInt(), expected == 40 ? 2 : 1);
    }

    // Nine cards 1001 to 9001; those with n a multiple of 3, namely 3001, 6001 and 9001, are in
    // regional 2.
    void spinOverOneRegionalUntilAllAreSpun()
    {
        addRegional(2, QStringLiteral("Norte"));
        for (int n = 1; n <= 9; ++n)
            saveValidation(n * 1000 + 1, 1, n, n % 3 == 0 ? 2 : 1);   // 3001, 6001, 9001 in regional 2
        chooseRegional(QStringLiteral("2"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(spin().isEmpty());
        // Sorted because the draw order is random; the set of three is what is certain.
        QStringList got = spunNumbers();
        got.sort();
        QCOMPARE(got, (QStringList{luckyspin::cardNumberText(3001), luckyspin::cardNumberText(6001),
                                   luckyspin::cardNumberText(9001)}));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(spinValue(i, "Regional").toInt(), 2);
            // PremioRod numbers the spins 1, 2, 3 in record order.
            QCOMPARE(spinValue(i, "PremioRod").toInt(), i + 1);
        }
        QCOMPARE(button("ButtonNo")->text(), QStringLiteral("3°"));
        const QStringList shown = strip();

        // Every card of the regional was spun: the spin ends without a word.
        const std::uint32_t seed = RandSeed;
        QVERIFY(spin().isEmpty());
        QCOMPARE(DM->TableRod->recordCount(), 3);
        QCOMPARE(button("ButtonNo")->text(), QStringLiteral("3°"));
        QCOMPARE(strip(), shown);
        Generator g{seed};
        g.skip(luckyspin::kMaxAttempts);
        QCOMPARE(RandSeed, g.seed);

        // All regionals: the cards spun under regional 2 are not taken again.
        chooseRegional(QString());
        for (int i = 0; i < 6; ++i)
            spin();
        QStringList all = spunNumbers();
        QCOMPARE(all.size(), 9);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 9);
        QCOMPARE(spinValue(8, "PremioRod").toInt(), 9);
    }

    // Four spins: column 0 is the spin's order number, column 1 the card as stored, column 2 the
    // lote, 0 for these validations.
    void resultsAreListedInSpinOrder()
    {
        for (int n : {11, 22, 33, 44})
            saveValidation(n);
        chooseRegional(QString());
        for (int i = 0; i < 4; ++i)
            spin();
        QAbstractItemModel *m = grid()->model();
        QCOMPARE(m->rowCount(), 4);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(m->index(r, 0).data().toString(), QString::number(r + 1));
            QCOMPARE(m->index(r, 1).data().toString(), spinValue(r, "Numero").toString());
            QCOMPARE(m->index(r, 2).data().toString(), QStringLiteral("0"));
        }
        // The last spin is the grid's current row.
        QCOMPARE(grid()->currentIndex().row(), 3);
    }

    // Two spins, then a double click on the first row shows that spin again.
    void doubleClickShowsAPastSpin()
    {
        for (int n : {12345, 54321})
            saveValidation(n);
        chooseRegional(QString());
        spin();
        spin();
        const QString first = spinValue(0, "Numero").toString();
        const std::uint32_t seed = RandSeed;
        BoxAnswerer boxes;
        doubleClickGridRow(0);
        QVERIFY(boxes.none());
        QCOMPARE(button("ButtonNo")->text(), QStringLiteral("1°"));
        // The strip takes the first six characters and the last one of the stored card: "012345-5"
        // gives 0, 1, 2, 3, 4, 5, "-", 5.
        QStringList expected;
        for (int i = 0; i < 6; ++i)
            expected << first.mid(i, 1);
        expected << QStringLiteral("-") << first.right(1);
        QCOMPARE(strip(), expected);
        // At once: no random digit drawn, nothing written.
        QCOMPARE(RandSeed, seed);
        QCOMPARE(DM->TableRod->recordCount(), 2);
    }

    // An empty grid double-clicked after the field was left shows the one box the test pins, with
    // the program's title, and leaves the strip and the spin number untouched.
    void doubleClickWithNoSpinFails()
    {
        QVERIFY(DM->TableRod->isEmpty());
        chooseRegional(QString());   // the focus is out of the regional field
        const QStringList before = strip();
        BoxAnswerer boxes;
        // The point (40, 40) lies in the empty viewport, on no row.
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, applicationTitle());
        QCOMPARE(boxes.seen[0].text, QStringLiteral("'' não é um valor inteiro válido."));
        QCOMPARE(strip(), before);
        QCOMPARE(button("ButtonNo")->text(), QString());
    }

    // A spin in regional 4 works; after reopening, the field still reads "4" but "Sorteia" refuses
    // until the field is left again.
    void reopeningAsksForTheRegionalAgain()
    {
        saveValidation(100, 0, 0, 4);
        saveValidation(200, 0, 0, 4);
        chooseRegional(QStringLiteral("4"));
        spin();
        QCOMPARE(DM->TableRod->recordCount(), 1);
        reopenWindow();
        // The field still shows the code, but it has not been left since.
        QCOMPARE(editReg()->text(), QStringLiteral("4"));
        QCOMPARE(QApplication::focusWidget(), editReg());
        QCOMPARE(UnitGiro::wquantgiro, 0);
        const auto boxes = spin();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Não há cartelas validadas para sortear."));
        QCOMPARE(DM->TableRod->recordCount(), 1);
        // Leaving the field again makes the spin run.
        chooseRegional(QStringLiteral("4"));
        QVERIFY(spin().isEmpty());
        QCOMPARE(DM->TableRod->recordCount(), 2);
    }

    // Two validations so a spin after the preview could still draw one if a regional were chosen.
    void closingThePreviewAsksForTheRegionalAgain()
    {
        saveValidation(100);
        saveValidation(200);
        chooseRegional(QString());
        // The regional box did not count as leaving the window: spins run.
        QVERIFY(spin().isEmpty());
        QCOMPARE(DM->TableRod->recordCount(), 1);

        // The preview is another window of the program.
        QTimer::singleShot(50, this, [] {
            QWidget *preview = QApplication::activeModalWidget();
            if (preview && preview->objectName() == QLatin1String("ReportPreview"))
                preview->close();
        });
        button("BitBtn2")->click();
        reactivate();
        // Coming back from the preview resets the choice: wquantgiro is 0 and the focus is back in
        // the regional field.
        QCOMPARE(UnitGiro::wquantgiro, 0);
        QCOMPARE(QApplication::focusWidget(), editReg());
        const auto boxes = spin();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Não há cartelas validadas para sortear."));
        QCOMPARE(DM->TableRod->recordCount(), 1);
    }

    void revealRefusesOtherCommands()
    {
        saveValidation(100);
        saveValidation(200);
        chooseRegional(QString());
        TFormGiro::revealWaitMs = 15;   // 42 waits: about 0.6 s
        int previews = 0;
        // Counts report previews; none may open while a spin is revealing.
        setReportPreviewHook([&previews](Report &) { ++previews; });
        bool sawSpinning = false;
        QString turning;
        // Once the rightmost box turns (however slow the machine is to get
        // there), every other command is tried.
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!FormGiro->spinning() || labelText("LabelS6").isEmpty())
                return;
            poll.stop();
            sawSpinning = true;
            turning = labelText("LabelS6");
            button("BitBtn3")->click();   // a second spin
            button("BitBtn2")->click();   // the report
            FormGiro->reject();           // closing the window
            QTest::keyClicks(editReg(), QStringLiteral("9"));
        });
        poll.start();
        BoxAnswerer boxes;
        // The click returns only after the reveal, with the poll having fired during it;
        // sawSpinning proves it did.
        button("BitBtn3")->click();
        poll.stop();
        QVERIFY(sawSpinning);
        QCOMPARE(turning.size(), 1);   // a digit turning in the rightmost box
        QVERIFY(turning[0].isDigit());
        QVERIFY(!FormGiro->spinning());
        QVERIFY(boxes.none());
        QCOMPARE(previews, 0);
        QVERIFY(FormGiro->isVisible());
        // One spin only: the second click was refused.
        QCOMPARE(DM->TableRod->recordCount(), 1);
        // The field still reads "0", shown after choosing all regionals; the typed "9" was not
        // taken.
        QCOMPARE(editReg()->text(), QStringLiteral("0"));
        QVERIFY(!editReg()->isReadOnly());
        // Afterwards the window works as before.
        TFormGiro::revealWaitMs = 0;
        spin();
        QCOMPARE(DM->TableRod->recordCount(), 2);
    }

    void reportListsEverySpin()
    {
        // Card 808 gets lote 120, lan 37 and regional 6; the other two cards have zeros, so the
        // report row for 808 is told apart.
        for (int n : {12345, 808, 99999})
            saveValidation(n, n == 808 ? 120 : 0, n == 808 ? 37 : 0, n == 808 ? 6 : 0);
        chooseRegional(QString());
        for (int i = 0; i < 3; ++i)
            spin();
        wnomecliente = QStringLiteral("Bingo São João");
        setEventDay(QDate(2024, 5, 17));
        // A fixed print day makes the "Emissão:" text predictable.
        FormRelGiro->SpinReport->printDay = QDate(2024, 6, 1);

        std::vector<QImage> pages;
        QStringList header;
        QList<QStringList> details;
        // The hook checks Letter portrait, renders every page, and draws the header and each
        // detail row at 740 pixels wide through the TGiroReport interface into textsDrawn, which
        // returns the texts painted.
        setReportPreviewHook([&](Report &r) {
            QCOMPARE(r.pageSize.id(), QPageSize::Letter);
            QCOMPARE(r.orientation, QPageLayout::Portrait);
            pages = RenderReportPages(r);
            auto &giro = static_cast<TGiroReport &>(r);
            header = textsDrawn([&](QPainter &p) { giro.drawPageHeader(p, QRectF(0, 0, 740, giro.headerHeight())); });
            for (int row = 0; row < DM->TableRod->recordCount(); ++row)
                details << textsDrawn([&](QPainter &p) {
                    giro.drawDetail(p, QRectF(0, 0, 740, giro.detailHeight()), *DM->TableRod, row);
                });
        });
        BoxAnswerer boxes;
        button("BitBtn2")->click();
        QVERIFY(boxes.none());
        QCOMPARE(FormRelGiro->LabelNome->text(), wnomecliente);
        QCOMPARE(FormRelGiro->LabelSor->text(), QStringLiteral("Relatório do sorteio do dia 17/05/2024"));

        QCOMPARE(int(pages.size()), 1);
        // Letter is 8.5 by 11 inches, so 816 by 1056 pixels at 96 per inch.
        QVERIFY(qAbs(pages[0].width() - 816) <= 1);    // Letter at 96 dpi
        QVERIFY(qAbs(pages[0].height() - 1056) <= 1);
        for (const QString &t : {QStringLiteral("Bingo São João"), QStringLiteral("Relatório do sorteio do dia 17/05/2024"),
                                 QStringLiteral("Giro da Sorte"), QStringLiteral("Emissão:01/06/2024"), QStringLiteral("No."),
                                 QStringLiteral("Cartela"), QStringLiteral("Lote"), QStringLiteral("Lan"), QStringLiteral("Regional")})
            QVERIFY2(header.contains(t), qPrintable(t + QStringLiteral(" not in ") + header.join(QLatin1Char('|'))));
        QCOMPARE(details.size(), 3);
        for (int row = 0; row < 3; ++row) {
            const QStringList expected = {QString::number(row + 1), spinValue(row, "Numero").toString(),
                                          spinValue(row, "Lote").toString(), spinValue(row, "Lan").toString(),
                                          spinValue(row, "Regional").toString()};
            QCOMPARE(details[row], expected);
        }
        // The draw order is random, so the row of card 808 is looked up; its details are the card
        // with its check digit, then 120, 37 and 6.
        const int row808 = spunNumbers().indexOf(luckyspin::cardNumberText(808));
        QCOMPARE(details[row808].mid(1), (QStringList{"000808-" + dg11("808"), "120", "37", "6"}));

        // The column titles sit on a light grey bar (between "Lan" and "Regional").
        const QPointF margin(10 / 25.4 * 96, 10 / 25.4 * 96);
        QCOMPARE(pages[0].pixelColor((margin + QPointF(525, 100)).toPoint()), QColor(211, 211, 211));
        if (!shotsFolder().isEmpty())
            pages[0].save(shotsFolder() + QStringLiteral("/giro_report.png"));
    }

    // The page header reads as the draw report's: the owner's name and the
    // day centred, a long name narrowed as far as the draw report narrows it
    // (one still too long starts at the left and loses only its end), and
    // "Emissão:" directly followed by the day at the right.
    void reportHeaderMatchesDrawReport_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("fitsNarrowed");
        QTest::newRow("short name") << QStringLiteral("Bingo São João") << true;
        QTest::newRow("60 characters") << QStringLiteral("Associação Recreativa Beneficente dos Amigos do Bairro Centr") << true;
        QTest::newRow("too long even narrowed")
            << QStringLiteral("Associação Recreativa, Cultural e Beneficente dos Moradores, Comerciantes e Amigos "
                              "do Bairro de São João Batista da Serra")
            << false;
    }
    // The spin report's header is rendered with a given name and compared, by dark pixel extents,
    // with a draw report rendered with the same name and day.
    void reportHeaderMatchesDrawReport()
    {
        QFETCH(QString, nome);
        QFETCH(bool, fitsNarrowed);
        wnomecliente = nome;
        setEventDay(QDate(2024, 5, 17));
        // Today's date is used as the print day so the "Emissão:" strip can be compared with the
        // draw report rendered below.
        const QDate today = QDate::currentDate();
        FormRelGiro->SpinReport->printDay = today;
        std::vector<QImage> giro;
        QStringList header;
        setReportPreviewHook([&](Report &r) {
            giro = RenderReportPages(r);
            auto &rep = static_cast<TGiroReport &>(r);
            header = textsDrawn([&](QPainter &p) { rep.drawPageHeader(p, QRectF(0, 0, 740, rep.headerHeight())); });
        });
        button("BitBtn2")->click();
        QCOMPARE(int(giro.size()), 1);
        QVERIFY2(header.contains(nome), qPrintable(header.join(QLatin1Char('|'))));
        QVERIFY2(header.contains(QStringLiteral("Emissão:") + today.toString(QStringLiteral("dd/MM/yyyy"))),
                 qPrintable(header.join(QLatin1Char('|'))));

        // The draw report gets the same name and day text, plus a chance text that lies outside
        // the compared strips.
        TDrawReport draw;
        draw.content.nome = nome;
        draw.content.sor = reportDayText(QDate(2024, 5, 17));
        draw.content.chance = reportChanceText(QStringLiteral("Única"));
        const std::vector<QImage> drawn = RenderReportPages(draw);
        QCOMPARE(int(drawn.size()), 1);

        // Leftmost and rightmost dark columns in a strip of the page.
        auto extent = [](const QImage &img, const QRect &strip) {
            int first = -1, last = -1;
            for (int x = strip.left(); x <= strip.right(); ++x)
                for (int y = strip.top(); y <= strip.bottom(); ++y)
                    if (qGray(img.pixel(x, y)) < 128) {
                        if (first < 0)
                            first = x;
                        last = x;
                        break;
                    }
            return std::pair<int, int>(first, last);
        };
        // Extents match when both edges are within 2 pixels.
        auto same = [](std::pair<int, int> a, std::pair<int, int> b) {
            return qAbs(a.first - b.first) <= 2 && qAbs(a.second - b.second) <= 2;
        };
        auto show = [](std::pair<int, int> a, std::pair<int, int> b) {
            return QStringLiteral("%1..%2 against %3..%4").arg(a.first).arg(a.second).arg(b.first).arg(b.second);
        };
        // round(37.8) gives 38 pixels.
        const int m = qRound(10 / 25.4 * 96);   // the margin
        // Strips below the margin: the name at the top, the day under it, and the issue text at
        // the right, from m + 430 to m + 735.
        const QRect nameStrip(m + 2, m + 6, 736, 26), dayStrip(m + 2, m + 36, 736, 22), issueStrip(m + 430, m + 62, 306, 22);
        // The day and issue strips must match the draw report in both cases, and must hold ink.
        for (const QRect &strip : {dayStrip, issueStrip}) {
            const auto g = extent(giro[0], strip), d = extent(drawn[0], strip);
            QVERIFY(g.first >= 0);
            QVERIFY2(same(g, d), qPrintable(show(g, d)));
        }
        const auto g = extent(giro[0], nameStrip), d = extent(drawn[0], nameStrip);
        if (!shotsFolder().isEmpty())
            giro[0].copy(0, 0, 816, 200).save(shotsFolder() + QStringLiteral("/giro_report_header_%1.png").arg(nome.size()));
        // Never beyond the name's box.
        QVERIFY(g.first >= m + 8 && g.second <= m + 732);
        // A name that fits narrowed must match the draw report's extents; one that does not must
        // begin within 3 pixels of the box's left edge at m + 8 and reach within 10 of its right
        // edge at m + 732.
        if (fitsNarrowed) {
            QVERIFY2(same(g, d), qPrintable(show(g, d)));
        } else {
            // The start shows, at the box's left edge; the box is filled.
            QVERIFY2(g.first <= m + 11, qPrintable(show(g, d)));
            QVERIFY2(g.second >= m + 722, qPrintable(show(g, d)));
        }
    }

    // Eighteen detail rows fill a page and an empty report still prints its header page, so pages
    // = max(1, ceil(spins / 18)): 37 spins give 3.
    void reportPagesFollowTheSpins_data()
    {
        QTest::addColumn<int>("spins");
        QTest::addColumn<int>("pageCount");
        QTest::newRow("no spin: the header alone") << 0 << 1;
        QTest::newRow("a full page") << 18 << 1;
        QTest::newRow("one more") << 19 << 2;
        QTest::newRow("two full pages") << 36 << 2;
        QTest::newRow("three pages") << 37 << 3;
    }
    void reportPagesFollowTheSpins()
    {
        QFETCH(int, spins);
        QFETCH(int, pageCount);
        // Spins are appended straight into DM->TableRod with card i and zero lote, lan and
        // regional, so no draw runs.
        for (int i = 1; i <= spins; ++i)
            luckyspin::appendSpin(*DM->TableRod, luckyspin::makeSpinRecord(i, luckyspin::Candidate{i, 0, 0, 0}));
        std::vector<QImage> pages;
        setReportPreviewHook([&pages](Report &r) { pages = RenderReportPages(r); });
        button("BitBtn2")->click();
        QCOMPARE(int(pages.size()), pageCount);
    }

    // Kept only when the picture folder is set: five cards in regional 7 and four spins leave one
    // card undrawn.
    void screenshot()
    {
        if (shotsFolder().isEmpty())
            QSKIP("set QUELVO_SHOTS to a folder to keep pictures of the window");
        addRegional(7, QStringLiteral("Centro"));
        for (int n : {12345, 808, 99999, 4321, 777})
            saveValidation(n, 3, n % 50, 7);
        chooseRegional(QStringLiteral("7"));
        for (int i = 0; i < 4; ++i)
            spin();
        FormGiro->grab().save(shotsFolder() + QStringLiteral("/giro_window.png"));
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(TestFormGiro)
#include "tst_form_giro.moc"
