// Show night from end to end, through the real windows: the event and its
// prizes, the card-authentication password, cards validated (coded and by
// range) and saved, a prize drawn until one of those cards wins, the winner
// in the reports and their draw report, a lucky spin, and the exit with every
// table written to its file.
#include "app/ShowApp.h"
#include "app/UnitExt.h"
#include "app/UnitGiro.h"
#include "app/UnitMenu.h"
#include "app/UnitRel.h"
#include "app/UnitRelSor.h"
#include "app/UnitSorteio.h"
#include "app/UnitVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "data/luckyspin.h"
#include "data/winnersfile.h"
#include "platform/report.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/cards.h"
#include "support/controls.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "UnitCart.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// The first password field gets this in lower case and the second as written; setPassword still
// expects the stored password to equal this value exactly.
const QString kSenha = QStringLiteral("K7P2Q");
// Cards typed in coded form; 1234 is padded to "01234" by coded(). kWinner is one of them.
const QList<int> kCodedCards{1234, 23456, 54321};
// Inclusive range, so cards 700, 701 and 702 are added, making six saved cards with the three
// coded ones.
const int kRangeFirst = 700, kRangeLast = 702;
// groupOf(kWinner, 5, 2) gives the five balls drawPrize1 clicks, and winnerCardText(kWinner, 2, 3)
// is its name in winner lists.
const int kWinner = 23456;   // plays chance B of the 5-number prize

// The offscreen platform gives the activation back to no window after a box
// closes; a desktop gives it back to the window below.
void activate(QWidget *window)
{
    // Shown only when hidden, then waited on until active; a QVERIFY failure here returns from
    // this helper only, not from the caller.
    if (!window->isVisible())
        window->show();
    QVERIFY(makeActive(window));
}

// Card n in its coded form: number (5 digits), check digit, authentication code.
QString coded(int n)
{
    // For 1234: "01234", then dg11("1234"), then CodAut(1234, kSenha, Copia); Copia is set in
    // initTestCase, so it matches what the validation window checks.
    const QString five = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
    return five + dg11(QString::number(n)) + CodAut(n, kSenha, Copia);
}

// "000123-4": the card number in six digits, "-", its check digit.
QString cardText(int n)
{
    // For 23456: "023456-" followed by dg11("23456").
    return QStringLiteral("%1-").arg(n, 6, 10, QLatin1Char('0')) + dg11(QString::number(n));
}

} // namespace

// One ordered scenario: every step is a private method sharing the fixture and m_saved, called in
// turn by the single test slot.
class TestShowNight : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // The only test slot, so the steps run in order on one application state.
    void soldCardFromValidationToExit();

private:
    void prepareEvent();
    void setPassword();
    void validateCards();
    void drawPrize1();
    void reports();
    void luckySpin();
    void exitAndFiles();

    // Built in initTestCase after the application; its ok flag must be true before any window is
    // used. Its sounds record is read to count played files.
    std::unique_ptr<ShowFixture> m_fx;
    // Six card numbers in ascending order, filled by validateCards and read by drawPrize1 and
    // luckySpin.
    QList<int> m_saved;
};

void TestShowNight::initTestCase()
{
    // The application and its windows come up before the fixture is built.
    InitShowApplication();
    m_fx = std::make_unique<ShowFixture>();
    QVERIFY(m_fx->ok);
    // Cleared so setPassword shows that the password panel, not earlier state, set it.
    wsenhacart.clear();
    Copia = 1;
    // Each requested draw delay becomes Delay(ms / 100), e.g. 2000 becomes Delay(20), keeping the
    // draw short.
    setDrawDelay([](int ms) { Delay(ms / 100); });
    // Zero so a spin finishes without its reveal wait; cleanupTestCase restores
    // luckyspin::kRevealWaitMs.
    TFormGiro::revealWaitMs = 0;
    FormMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMenu));
}

void TestShowNight::cleanupTestCase()
{
    // Hooks and the reveal wait go back to their normal values before windows are hidden and the
    // fixture is destroyed.
    setReportPreviewHook(nullptr);
    setDrawDelay(nullptr);
    TFormGiro::revealWaitMs = luckyspin::kRevealWaitMs;
    // Each window pointer is checked since one may not exist.
    for (QWidget *w : std::initializer_list<QWidget *>{FormExt, FormVal, FormSorteio, FormRel, FormGiro})
        if (w)
            w->hide();
    m_fx.reset();
    wsenhacart.clear();
}

void TestShowNight::soldCardFromValidationToExit()
{
    prepareEvent();
    // Each step's failed check returns only from that step, so the chain stops here; later steps
    // depend on the state earlier ones leave.
    if (QTest::currentTestFailed()) return;
    setPassword();
    if (QTest::currentTestFailed()) return;
    validateCards();
    if (QTest::currentTestFailed()) return;
    drawPrize1();
    if (QTest::currentTestFailed()) return;
    reports();
    if (QTest::currentTestFailed()) return;
    luckySpin();
    if (QTest::currentTestFailed()) return;
    exitAndFiles();
}

// Event window: "Tripla chance", prize 1 of 5 numbers, prize 2 of 15.
void TestShowNight::prepareEvent()
{
    // The cadastre button opens FormExt; runModal returns once it is showing.
    QVERIFY(runModal(FormExt, [] { QTest::mouseClick(control(FormMenu, "ButtonCad"), Qt::LeftButton); }));
    activate(FormExt);
    auto *chances = control<QComboBox>(FormExt, "ComboChances");
    auto *nome = control<QLineEdit>(FormExt, "EditNomePremio");
    auto *dez = control<QComboBox>(FormExt, "ComboDezenas");
    auto *grid = control<QTableView>(FormExt, "GridPremios");
    // Focus moves from the chances combo to the name field, and that focus change is what stores
    // "Tripla chance" in TableDados; no message box may appear.
    chances->setFocus(Qt::TabFocusReason);
    chances->setEditText(QStringLiteral("Tripla chance"));
    {
        BoxAnswerer boxes;
        nome->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(boxes.none());
    }
    QCOMPARE(DM->TableDados->fieldByName(QStringLiteral("Chances")).asString(), QStringLiteral("Tripla chance"));

    // Two clicks make two new prize rows, filled in the loop below.
    QTest::mouseClick(control(FormExt, "PanelNP"), Qt::LeftButton);
    QTest::mouseClick(control(FormExt, "PanelNP"), Qt::LeftButton);
    const struct {
        const char *name;
        const char *size;
    } prizes[] = {{"Moto", "5"}, {"Carro", "15"}};
    for (int row = 0; row < 2; ++row) {
        activate(FormExt);
        // Clicking column 1 of a row loads that prize, so EditNP shows row + 1.
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(control<QLineEdit>(FormExt, "EditNP")->text(), QString::number(row + 1));
        nome->setText(QString::fromLatin1(prizes[row].name));
        dez->setEditText(QString::fromLatin1(prizes[row].size));
        BoxAnswerer boxes;
        // PanelGP saves the prize; the hint label confirms it and no box may appear.
        QTest::mouseClick(control(FormExt, "PanelGP"), Qt::LeftButton);
        QVERIFY(boxes.none());
        QCOMPARE(control<QLabel>(FormExt, "PanelHint")->text(), QStringLiteral("Prêmio salvo"));
    }
    // TablePre holds name in column 1 and number count in column 2.
    QCOMPARE(DM->TablePre->recordCount(), 2);
    QCOMPARE(DM->TablePre->valueAt(0, 1).toString(), QStringLiteral("Moto"));
    QCOMPARE(DM->TablePre->valueAt(0, 2).toInt(), 5);
    QCOMPARE(DM->TablePre->valueAt(1, 1).toString(), QStringLiteral("Carro"));
    QCOMPARE(DM->TablePre->valueAt(1, 2).toInt(), 15);
    FormExt->close();
}

// Main window's password panel.
void TestShowNight::setPassword()
{
    // Activated explicitly because the offscreen platform reactivates nothing after FormExt
    // closes.
    activate(FormMenu);
    QTest::mouseClick(control(FormMenu, "ButtonSenha"), Qt::LeftButton);
    QVERIFY(control(FormMenu, "PanelSenha")->isVisible());
    typeText(control(FormMenu, "EditS1"), kSenha.toLower());
    typeText(control(FormMenu, "EditS2"), kSenha);
    BoxAnswerer boxes;
    QTest::mouseClick(control(FormMenu, "ButtonOkSenha"), Qt::LeftButton);
    QVERIFY(boxes.none());
    QVERIFY(!control(FormMenu, "PanelSenha")->isVisible());
    QCOMPARE(wsenhacart, kSenha);
}

// Validation window: three coded cards typed, the movement saved, and a range.
void TestShowNight::validateCards()
{
    // The button name is used as the window defines it.
    QVERIFY(runModal(FormVal, [] { QTest::mouseClick(control(FormMenu, "ButonGes"), Qt::LeftButton); }));
    activate(FormVal);
    auto *editVal = control<QLineEdit>(FormVal, "EditVal");
    // Batch 1; the winners file later expects Lote 1.
    control<QLineEdit>(FormVal, "EditLoteAt")->setText(QStringLiteral("1"));
    {
        BoxAnswerer boxes;
        for (int n : kCodedCards) {
            // Focus, select all so the typed code replaces any text, then Return; an accepted card
            // clears the field.
            editVal->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            editVal->selectAll();
            QTest::keyClicks(editVal, coded(n));
            QTest::keyClick(editVal, Qt::Key_Return);
            QCOMPARE(editVal->text(), QString());
        }
        QVERIFY(boxes.none());
    }
    // Three pending rows and one beep per accepted card.
    QCOMPARE(DM->TableVal->recordCount(), 3);
    QCOMPARE(m_fx->sounds.played.count(QStringLiteral("beep.wav")), 3);
    {
        BoxAnswerer boxes;
        // Saving moves the pending cards out of TableVal, so it ends empty and the counter reads
        // 3.
        control<QAbstractButton>(FormVal, "ButtonSalva")->click();
        QCoreApplication::processEvents();
        // On failure the first box's title and text are shown; value(0) yields an empty box when
        // none was seen.
        QVERIFY2(boxes.none(), qPrintable(boxes.seen.value(0).title + QLatin1String(": ") + boxes.seen.value(0).text));
    }
    QCOMPARE(DM->TableVal->recordCount(), 0);
    QCOMPARE(control<QLabel>(FormVal, "PanelCV")->text(), QStringLiteral("Validações salvas: 3"));

    // A range needs no password.
    activate(FormVal);
    // Opens the range panel; the button name is used as it stands.
    control<QAbstractButton>(FormVal, "BottonVF")->click();
    QVERIFY(control(FormVal, "PanelFaixa")->isVisible());
    control<QLineEdit>(FormVal, "EditCI")->setText(QString::number(kRangeFirst));
    control<QLineEdit>(FormVal, "EditCF")->setText(QString::number(kRangeLast));
    {
        BoxAnswerer boxes;
        // Confirming 700..702 closes the panel and raises the saved count from 3 to 6.
        control<QAbstractButton>(FormVal, "ButtonFaixaConfirma")->click();
        QCoreApplication::processEvents();
        QVERIFY2(boxes.none(), qPrintable(boxes.seen.value(0).title + QLatin1String(": ") + boxes.seen.value(0).text));
    }
    QVERIFY(!control(FormVal, "PanelFaixa")->isVisible());
    QCOMPARE(control<QLabel>(FormVal, "PanelCV")->text(), QStringLiteral("Validações salvas: 6"));
    // Ordered by NUMERO, so m_saved becomes 700, 701, 702, 1234, 23456, 54321.
    const auto rows = DM->DBRegLoc.select(QStringLiteral("SELECT NUMERO, CODAUT FROM VALIDADAS ORDER BY NUMERO")).rows;
    QCOMPARE(rows.size(), 6);
    m_saved.clear();
    for (const auto &r : rows) {
        m_saved << r.at(0).toInt();
        // Only coded cards are checked for their authentication code, since range cards were
        // entered without one.
        if (kCodedCards.contains(r.at(0).toInt()))
            QCOMPARE(r.at(1).toString(), CodAut(r.at(0).toInt(), kSenha, Copia));
    }
    QCOMPARE(m_saved, (QList<int>{700, 701, 702, 1234, 23456, 54321}));
    FormVal->close();
}

// Draw window: prize 1 until the winner's chance B is complete.
void TestShowNight::drawPrize1()
{
    // The menu command resets the window and opens it; the draw is then run
    // on the window shown without a modal loop.
    QVERIFY(runModal(FormSorteio, [] { FormMenu->MenuSorteioClick(); }));
    // The title carries the event's chances text set in prepareEvent.
    activate(FormSorteio);
    QCOMPARE(FormSorteio->windowTitle(), QStringLiteral("Sorteio - Tripla chance"));
    auto *grid = control<QTableView>(FormSorteio, "GridPremios");
    QCOMPARE(grid->model()->rowCount(), 2);
    {
        BoxAnswerer boxes;
        // Click then double-click on prize 1 starts it: 5 numbers, 3 chances, 6 cards.
        const QRect first = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first.center());
        QVERIFY(boxes.none());
    }
    QCOMPARE(wpremio, 1);
    QCOMPARE(wdezenas, 5);
    QCOMPARE(wchances, 3);
    QCOMPARE(wquantc, 6);   // every saved card takes part
    QCOMPARE(control<QLabel>(FormSorteio, "PanelSituacao")->text(), QStringLiteral("Aguardando"));
    // The draw is enabled only after this click.
    QTest::mouseClick(control(FormSorteio, "PanelSel"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(FormSorteio, "PanelSel")->text(), QStringLiteral("Sorteio habilitado"));

    // The five balls of the winner's chance B for the 5-number prize.
    const QList<int> balls = groupOf(kWinner, 5, 2);
    QSet<int> drawn;
    for (int b : balls) {
        drawn.insert(b);
        // Each ball is drawn by clicking its panel "P<b>"; the next waits until wcalculando is
        // false.
        QTest::mouseClick(control(FormSorteio, qPrintable(QStringLiteral("P%1").arg(b))), Qt::LeftButton);
        QTRY_VERIFY(!wcalculando);
    }
    // Complete chances among the saved cards (the winner's chance B at least).
    QStringList expected;
    // Any saved card and chance whose five numbers were all drawn wins, so more than one winner
    // may appear; the count is rebuilt here rather than assumed to be 1.
    for (int n : m_saved)
        for (int ch = 1; ch <= 3; ++ch) {
            bool all = true;
            for (int b : groupOf(n, 5, ch))
                all = all && drawn.contains(b);
            if (all)
                expected << winnerCardText(n, ch, 3);
        }
    QVERIFY(expected.contains(winnerCardText(kWinner, 2, 3)));
    // Chance 2 of 3 is written as the card text followed by " B".
    QCOMPARE(winnerCardText(kWinner, 2, 3), cardText(kWinner) + QStringLiteral(" B"));
    QTRY_COMPARE(control<QLabel>(FormSorteio, "PanelGanhou")->text(), QString::number(expected.size()));
    QCOMPARE(control<QLabel>(FormSorteio, "PanelSituacao")->text(), QStringLiteral("Encerrado"));
    QVERIFY(DM->TableSort->locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(DM->TableSort->fieldByName(QStringLiteral("Situacao")).asString(), QStringLiteral("Encerrado"));
    // One stone sound and one end-of-game sound are expected for the whole draw.
    QCOMPARE(m_fx->sounds.played.count(QStringLiteral("sompedra.wav")), 1);
    QCOMPARE(m_fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 1);

    // One row per expected winner; N1..N5 hold the balls in click order, two digits, e.g. 7
    // becomes "07".
    auto ganha = openTableFile(ganhaFileName(1));
    QCOMPARE(ganha->recordCount(), expected.size());
    QVERIFY(ganha->locate(QStringLiteral("Numero"), {winnerCardText(kWinner, 2, 3)}));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(ganha->fieldByName(QStringLiteral("N%1").arg(k + 1)).asString(),
                 QStringLiteral("%1").arg(balls[k], 2, 10, QLatin1Char('0')));
    QCOMPARE(ganha->fieldByName(QStringLiteral("Lote")).asInteger(), 1);
    // Closed before the draw window closes.
    ganha.reset();
    FormSorteio->close();
}

// Reports window from the main window: the winner listed and in the report.
void TestShowNight::reports()
{
    int previews = 0;
    DrawReportContent content;
    size_t pages = 0;
    // Counts previews, copies the content of a draw report and counts its rendered pages.
    setReportPreviewHook([&](Report &r) {
        ++previews;
        if (auto *dr = dynamic_cast<TDrawReport *>(&r))
            content = dr->content;
        pages = RenderReportPages(r).size();
    });
    QString labelG, firstWinner;
    int winnerRows = -1;
    QList<SeenBox> seen;
    // The third function runs while FormRel is modal; it stores results in captured variables so
    // the checks run after the window closes.
    const bool opened = runModal(FormRel, [] { QTest::mouseClick(control(FormMenu, "ButtonRel"), Qt::LeftButton); }, [&] {
        labelG = control<QLabel>(FormRel, "LabelG")->text();
        QAbstractItemModel *winners = control<QTableView>(FormRel, "GridGanha")->model();
        winnerRows = winners->rowCount();
        for (int r = 0; r < winnerRows; ++r)
            if (winners->index(r, 0).data().toString() == winnerCardText(kWinner, 2, 3))
                firstWinner = winners->index(r, 0).data().toString();
        BoxAnswerer boxes;
        QTest::mouseClick(control(FormRel, "ButtonEmite"), Qt::LeftButton);
        QCoreApplication::processEvents();
        seen = boxes.seen;
    });
    // Cleared before any check so a failure cannot leave the hook set.
    setReportPreviewHook(nullptr);
    QVERIFY(opened);
    QCOMPARE(labelG, QStringLiteral("Ganhadores do 1o. prêmio"));
    QVERIFY(winnerRows >= 1);
    QCOMPARE(firstWinner, winnerCardText(kWinner, 2, 3));
    QVERIFY2(seen.isEmpty(), qPrintable(seen.value(0).title + QLatin1String(": ") + seen.value(0).text));
    QCOMPARE(previews, 1);
    QVERIFY(pages >= 1);
    bool listed = false;
    // The winner must be listed in the prize-1 group.
    for (const DrawReportGroup &g : content.groups)
        if (g.premio == 1)
            for (const TodosGRow &w : g.winners)
                listed = listed || w.numero == winnerCardText(kWinner, 2, 3);
    QVERIFY2(listed, "the winner is in the draw report of prize 1");
}

// Lucky spin over every regional.
void TestShowNight::luckySpin()
{
    QVERIFY(runModal(FormGiro, [] { FormMenu->MenuGiroClick(); }));
    activate(FormGiro);
    auto *editReg = control<QLineEdit>(FormGiro, "EditReg");
    {
        BoxAnswerer boxes;
        // Focusing the regional field, clearing it for every regional and tabbing to BitBtn3 gives
        // one box with the count of saved cards, 6.
        editReg->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        editReg->setText(QString());
        control(FormGiro, "BitBtn3")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("6 cartelas validadas nesta regional."));
    }
    activate(FormGiro);
    {
        BoxAnswerer boxes;
        // The click starts the spin; QTRY waits until it stops.
        control<QPushButton>(FormGiro, "BitBtn3")->click();
        QTRY_VERIFY(!FormGiro->spinning());
        QVERIFY(boxes.none());
    }
    // One spin row; its first six characters are the card number, which must be a saved card
    // written as cardText.
    QCOMPARE(DM->TableRod->recordCount(), 1);
    const QString spun = DM->TableRod->valueAt(0, DM->TableRod->fieldIndex(QStringLiteral("Numero"))).toString();
    const int n = spun.left(6).toInt();
    QVERIFY2(m_saved.contains(n), qPrintable(spun));
    QCOMPARE(spun, cardText(n));
    FormGiro->close();
}

// Exit from the main window, answered "Sim"; then the files as written.
void TestShowNight::exitAndFiles()
{
    activate(FormMenu);
    {
        // Answers the exit question "Sim"; close() must succeed after one box.
        BoxAnswerer boxes({}, QStringLiteral("Sim"));
        QVERIFY(FormMenu->close());
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Sair do sistema de bingo."));
    }
    // Exiting disconnects DBRegLoc.
    QVERIFY(!DM->DBRegLoc.connected());

    // Each table as written at exit: no pending validations, event chances, two prizes, prize 1
    // closed, one spin, the winner present.
    QCOMPARE(openTableFile(QStringLiteral("Validadas.cds"))->recordCount(), 0);
    QCOMPARE(openTableFile(QStringLiteral("dados.cds"))->fieldByName(QStringLiteral("Chances")).asString(),
             QStringLiteral("Tripla chance"));
    QCOMPARE(openTableFile(QStringLiteral("premios.cds"))->recordCount(), 2);
    auto sort = openTableFile(QStringLiteral("Sorteio.cds"));
    QVERIFY(sort->locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(sort->fieldByName(QStringLiteral("Situacao")).asString(), QStringLiteral("Encerrado"));
    // Each ball of the winner's chance B is marked "S" in its D column.
    for (int b : groupOf(kWinner, 5, 2))
        QCOMPARE(sort->fieldByName(QStringLiteral("D%1").arg(b)).asString(), QStringLiteral("S"));
    QCOMPARE(openTableFile(QStringLiteral("RodaSorte.cds"))->recordCount(), 1);
    auto ganha = openTableFile(ganhaFileName(1));
    QVERIFY(ganha->locate(QStringLiteral("Numero"), {winnerCardText(kWinner, 2, 3)}));
}

// QtTest entry point running the single scenario slot after initTestCase.
QTEST_MAIN(TestShowNight)
#include "test_show_night.moc"
