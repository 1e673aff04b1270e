// The main window: its controls, every command, the popup and context menus,
// the panels, the card-authentication password panel and the exit.
#include "app/ShowApp.h"
#include "app/UnitExt.h"
#include "app/UnitGiro.h"
#include "app/UnitMenu.h"
#include "app/UnitReg.h"
#include "app/UnitRel.h"
#include "app/UnitSorteio.h"
#include "app/UnitVal.h"
#include "app/UnitVar.h"
#include "data/UnitDM.h"
#include "platform/report.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/cards.h"
#include "support/controls.h"
#include "support/diskfull.h"
#include "platform/msgbox.h"
#include "support/eventdata.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/tinyfs.h"
#include "common/UnitProc.h"
#include "data/validation.h"
#include "data/luckyspin.h"
#include "offscreen_screen.h"

#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <optional>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// Records each URL that QDesktopServices hands to it for the https scheme, so tests can compare
// which pages a click asked for. initTestCase registers it by the slot name "open", so that name
// and the slot's signature must stay as they are.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds the URLs in the order they were opened. init clears it before each test, so every test
    // compares only what it opened itself.
    QList<QUrl> urls;
public slots:
    // Called through QDesktopServices by the method name given in initTestCase, not through a
    // connect, so renaming it breaks that registration.
    void open(const QUrl &url) { urls << url; }
};

// Looks up a named child of the main window through the control helper, so every test reaches
// widgets by object name and not through members of FormMenu.
template <typename T>
T *child(const char *name)
{
    return control<T>(FormMenu, name);
}

QPushButton *button(const char *name) { return child<QPushButton>(name); }

// QTest::mouseClick with no position clicks at the centre of the button, as a user would.
void click(const char *name)
{
    QTest::mouseClick(button(name), Qt::LeftButton);
}

// Clicks the button: its popup menu opens at that screen point and holds these
// items, in order, each as "name|caption".
void checkPopupOpens(const char *name, const QMenu *menu, QPoint at, const QStringList &items)
{
    // QVERIFY and QCOMPARE in a void helper return only from the helper on failure. That is why
    // callers check QTest::currentTestFailed() before going on with the menu.
    click(name);
    QVERIFY(menu->isVisible());
    // A popup is a top-level window, so its geometry is in screen coordinates. The expected point
    // is therefore a screen point and does not depend on where the main window is.
    QCOMPARE(menu->geometry().topLeft(), at);
    QStringList shown;
    // Separators are actions too and would appear as "|" entries, so the expected lists hold every
    // action of the menu, in order.
    for (const QAction *a : menu->actions())
        shown << a->objectName() + QLatin1Char('|') + a->text();
    QCOMPARE(shown, items);
}

} // namespace

// Test object for the main window. Each test function gets a fresh ShowFixture from init() and
// loses it in cleanup(), while FormMenu and DM are globals that the fixture prepares.
class TestAppMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void captionsFit();
    void tabOrder();
    void passwordPanelControls();

    void eventWindow();
    void validationWindow();
    void drawMenu();
    void luckySpinMenu();
    void reportsWriteTablesFirst();
    void regionalMenu();
    void contextMenu();
    void cardIssueNeedsAPrize();
    void exportAndAdvertPanels();
    void helpPages();
    void failingCommandShowsErrorAndGoesOn();

    void password_data();
    void password();
    void passwordPanelKeepsEntries();

    void exitAnsweredNo();
    void exitAnsweredYes();
    void exitWithATableThatCannotBeWritten_data();
    void exitWithATableThatCannotBeWritten();
    void exitAfterAnImportFromALostFolder_data();
    void exitAfterAnImportFromALostFolder();
    void exitNamesASpinOnlyInMemory();
    void exitAfterARefusedWrite_data();
    void exitAfterARefusedWrite();
    void exitLeavesTheBallOrderOut();
    void damagedFileThatCannotBeReplaced_data();
    void damagedFileThatCannotBeReplaced();

    // Skipped unless QUELVO_SCREENSHOT_DIR is set, so ordinary runs write no files.
    void screenshots();

private:
    // Rebuilt for every test by init and destroyed by cleanup. damagedFileThatCannotBeReplaced
    // replaces it mid-test to start the program on a damaged folder.
    std::unique_ptr<ShowFixture> m_show;
    // Lives as long as the test object, because it stays the https handler from initTestCase to
    // cleanupTestCase.
    UrlCatcher m_urls;
};

void TestAppMenu::initTestCase()
{
    // Runs once for the whole run, before any fixture is made.
    InitShowApplication();
    // Only https is captured. A test that opened another scheme would reach the real desktop
    // handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
}

void TestAppMenu::cleanupTestCase()
{
    // Removes the handler before m_urls is destroyed, so QDesktopServices is left pointing at no
    // dead object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestAppMenu::init()
{
    // If the fixture reports failure, the QVERIFY fails inside init and the test function does not
    // run.
    m_show = std::make_unique<ShowFixture>();
    QVERIFY(m_show->ok);
    m_urls.urls.clear();
    // The window must be shown and exposed before tests read geometry, focus or map points to the
    // screen.
    FormMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMenu));
}

void TestAppMenu::cleanup()
{
    // A failing test can leave a popup open. Hiding both here keeps the next test's start clean;
    // drawMenu, for one, begins by checking that PMSor is hidden.
    for (QMenu *m : {FormMenu->PMSor, FormMenu->PMReg})
        m->hide();
    // The menus are hidden before the fixture goes.
    m_show.reset();
}

// One row per control, named by the control's object name: its expected direct parent, its
// geometry relative to that parent, its caption, and whether it is visible relative to its parent
// at start.
void TestAppMenu::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shownAtStart");
    // The shown flag defaults to true. Only the three panels that open later (PanelSenha,
    // PanelTexto, PanelVarsel) pass false.
    auto row = [](const char *n, const char *p, QRect g, const QString &t, bool shown = true) {
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(p) << g << t << shown;
    };
    // Geometry is relative to the parent. ButtonCad at (9,6) inside PanelMenu, which sits at
    // (7,4), is at (16,10) in the window.
    row("PanelMenu", "FormMenu", {7, 4, 815, 48}, "");
    row("ButtonCad", "PanelMenu", {9, 6, 237, 35}, "Cadastro da extração");
    row("ButonGes", "PanelMenu", {253, 6, 206, 35}, "Gestão de cartelas");
    row("ButtonSor", "PanelMenu", {467, 6, 96, 35}, "Sorteio");
    row("ButtonRel", "PanelMenu", {570, 6, 116, 35}, "Relatórios");
    row("ButtonReg", "PanelMenu", {692, 6, 116, 35}, "Regionais");
    row("ImageLogo", "FormMenu", {64, 58, 696, 481}, "");
    row("Panel1", "FormMenu", {7, 545, 813, 48}, "");
    row("ButtonImp", "Panel1", {6, 7, 177, 35}, "Emissão de cartelas");
    row("ButtonGer", "Panel1", {188, 7, 239, 35}, "Geração de banco de dados");
    row("ButtonSenha", "Panel1", {432, 7, 191, 35}, "Senha de autenticação");
    row("ButtonTut", "Panel1", {629, 7, 177, 35}, "Tutorial do sistema");
    row("PanelSenha", "FormMenu", {157, 103, 491, 335}, "", false);
    row("PanelTexto", "FormMenu", {2, 2, 788, 597}, "", false);
    row("ButtonTutCorel", "PanelTexto", {476, 399, 210, 35}, "Tutorial para o Corel");
    row("ButtonVarsel", "PanelTexto", {476, 451, 210, 37}, "Cartelas personalizadas no Corel");
    // The x of -1 puts the advert one pixel left of its parent's edge, and the row expects exactly
    // that.
    row("PanelVarsel", "PanelTexto", {-1, 41, 785, 404}, "", false);
    row("Image6", "PanelVarsel", {9, 72, 769, 322}, "");
    // The label shows the same address that exportAndAdvertPanels expects a click on it to open.
    row("LabelVarsel", "PanelVarsel", {9, 350, 769, 42}, CardDesignPageAddress());
    row("Label8", "PanelSenha", {12, 8, 467, 24}, "Senha de autenticação das cartelas");
    row("Label32", "PanelSenha", {12, 218, 467, 18}, "Digite a senha com 5 caracteres alfanuméricos.");
    row("Label16", "PanelSenha", {60, 249, 72, 21}, "Senha");
    row("Label9", "PanelSenha", {60, 285, 72, 21}, "Confirme");
    row("ButtonOkSenha", "PanelSenha", {322, 252, 100, 50}, "OK");
}

void TestAppMenu::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, shownAtStart);
    // findChild searches recursively, so nested controls are found straight from FormMenu.
    auto *w = FormMenu->findChild<QWidget *>(name);
    QVERIFY(w);
    // Compares only the immediate parent, so moving a control into another panel fails here even
    // if it looks the same.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    // Captions are checked on buttons, and on labels only when the row gives text. Picture labels
    // such as ImageLogo and Image6 have empty text and are skipped, and frames are never checked.
    if (auto *b = qobject_cast<QPushButton *>(w))
        QCOMPARE(b->text(), text);
    else if (auto *l = qobject_cast<QLabel *>(w); l && !text.isEmpty())
        QCOMPARE(l->text(), text);
    // isVisibleTo is used instead of isVisible because children of hidden panels, such as Label8
    // in PanelSenha, are not on screen yet are still shown relative to their parent.
    QCOMPARE(w->isVisibleTo(w->parentWidget()), shownAtStart);
}

void TestAppMenu::captionsFit()
{
    // With the look-alike type faces every caption is whole on its button.
    for (QPushButton *b : FormMenu->findChildren<QPushButton *>()) {
        // Width needed is the text advance, plus the icon width and a 4-pixel gap when there is an
        // icon, plus 8 for margins. A 100-pixel text with a 16-pixel icon needs 100+16+4+8 = 128
        // pixels or less.
        const int needed = QFontMetrics(b->font()).horizontalAdvance(b->text())
                           + (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 8;
        QVERIFY2(needed <= b->width(), qPrintable(QStringLiteral("%1: %2 > %3").arg(b->objectName()).arg(needed).arg(b->width())));
    }
    for (QLabel *l : FormMenu->findChildren<QLabel *>()) {
        // Word-wrapped labels may take several lines and empty ones show nothing, so only
        // single-line captions are measured.
        if (l->wordWrap() || l->text().isEmpty())
            continue;
        const int needed = QFontMetrics(l->font()).horizontalAdvance(l->text());
        QVERIFY2(needed <= l->width(), qPrintable(QStringLiteral("%1: %2 > %3").arg(l->objectName()).arg(needed).arg(l->width())));
    }
}

void TestAppMenu::tabOrder()
{
    // The keyboard's way through the window starts on the top bar, in the
    // order of its tab stops, and goes through the password panel as it says.
    QStringList order;
    QWidget *w = button("ButtonCad");
    // The focus chain is circular. The 200-step bound stops the walk if fewer than 16 distinct tab
    // stops exist, and each name is taken only once.
    for (int i = 0; i < 200 && order.size() < 16; ++i) {
        // Only widgets that take focus by Tab and belong to the main window count; the chain can
        // also pass through widgets of other windows.
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == FormMenu && !order.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    }
    // ButtonRel comes before ButtonSor even though Sorteio lies to its left (x 467 against 570),
    // so the order follows the set tab stops, not the layout.
    const QStringList expected = {"ButtonCad", "ButonGes", "ButtonRel", "ButtonSor", "ButtonReg", "ButtonImp",
                                  "ButtonGer", "ButtonSenha", "ButtonTut", "EditS1", "EditS2", "Memo6",
                                  "ButtonOkSenha"};
    // Only the first 13 stops are compared; anything after them in the chain is free.
    QCOMPARE(order.mid(0, expected.size()), expected);

    // The focus starts on "Cadastro da extração".
    FormMenu->activateWindow();
    // Activation and focus change asynchronously on the platform, hence QTRY and not a single
    // check.
    QTRY_VERIFY(FormMenu->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button("ButtonCad")));
}

void TestAppMenu::passwordPanelControls()
{
    auto *e1 = child<QLineEdit>("EditS1");
    auto *e2 = child<QLineEdit>("EditS2");
    // With buddies set, a label's mnemonic moves the focus to its entry.
    QCOMPARE(child<QLabel>("Label16")->buddy(), e1);
    QCOMPARE(child<QLabel>("Label9")->buddy(), e2);
    for (QLineEdit *e : {e1, e2}) {
        QCOMPARE(e->echoMode(), QLineEdit::Password);
        // 32767 is QLineEdit's default maximum. The five-character rule is checked only when OK is
        // pressed (see password_data).
        QCOMPARE(e->maxLength(), 32767);   // no limit of its own
    }
    auto *memo = child<QPlainTextEdit>("Memo6");
    QVERIFY(memo->isReadOnly());
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    const QStringList third = {
        QStringLiteral("Por segurança, essa senha não é salva no sistema, tendo que ser digitada e "),
        QStringLiteral("confirmada antes de emitir cartelas ou realizar validações. Se não for "),
        QStringLiteral("digitada,não será gerado código de autenticação."),
    };
    // At least four lines, so the last three are not the whole text.
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines.mid(lines.size() - 3), third);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!button("ButtonOkSenha")->icon().isNull());
    QVERIFY(!child<QLabel>("ImageLogo")->pixmap().isNull());
    QVERIFY(!child<QLabel>("Image6")->pixmap().isNull());
    // Image6 stretches its picture to the label while the logo keeps its own size.
    QVERIFY(child<QLabel>("Image6")->hasScaledContents());
    QVERIFY(!child<QLabel>("ImageLogo")->hasScaledContents());
}

void TestAppMenu::eventWindow()
{
    // The Cadastro button opens FormExt, driven through runModal.
    QVERIFY(runModal(FormExt, [] { click("ButtonCad"); }));
}

void TestAppMenu::validationWindow()
{
    QVERIFY(runModal(FormVal, [] { click("ButonGes"); }));
}

void TestAppMenu::drawMenu()
{
    // Relies on cleanup() having hidden the popup left by any earlier test.
    QVERIFY(!FormMenu->PMSor->isVisible());
    checkPopupOpens("ButtonSor", FormMenu->PMSor, QPoint(600, 300),
                    {QStringLiteral("MenuSorteio|Sorteio dos prêmios"), QStringLiteral("MenuGiro|Giro da sorte")});
    // The helper's failed checks only left the helper, so the test must stop here itself.
    if (QTest::currentTestFailed())
        return;
    QMenu *menu = FormMenu->PMSor;
    const QList<QAction *> items = menu->actions();
    // After the button opens it, PMSor is also the window's context menu (see contextMenu).
    QCOMPARE(FormMenu->contextMenu(), menu);
    // Picking "Sorteio dos prêmios" opens the draw window.
    const QPoint at = menu->actionGeometry(items[0]).center();
    QVERIFY(runModal(FormSorteio, [&] { QTest::mouseClick(menu, Qt::LeftButton, {}, at); }));
    QVERIFY(!menu->isVisible());

    // Wherever the main window is, the menu opens at the same screen point.
    FormMenu->move(200, 150);
    click("ButtonSor");
    QCOMPARE(menu->geometry().topLeft(), QPoint(600, 300));
    menu->hide();
}

void TestAppMenu::luckySpinMenu()
{
    // The action is triggered directly, but the button is clicked first so the menu is open as it
    // is when a user picks the item.
    click("ButtonSor");
    QVERIFY(runModal(FormGiro, [] { child<QAction>("MenuGiro")->trigger(); }));
}

void TestAppMenu::reportsWriteTablesFirst()
{
    // A ball drawn a moment ago is in the draw-state file when the reports open.
    DM->TableSort->append();
    DM->TableSort->fieldByName(QStringLiteral("Premio")).setAsInteger(3);
    DM->TableSort->fieldByName(QStringLiteral("Pedras")).setAsString(QStringLiteral("07"));
    DM->TableSort->post();
    DM->TableDados->edit();
    DM->TableDados->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Tripla chance"));
    DM->TableDados->post();

    QStringList closedInOrder;
    // Records each table's name at the moment it emits dataChanged while inactive, that is, when
    // it closes and writes.
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort})
        connect(t, &DataSet::dataChanged, this, [t, &closedInOrder] {
            if (!t->active())
                closedInOrder << t->objectName();
        });
    // Starts at -1 so the check fails if the second callback never runs.
    int sortRows = -1;
    QString chances;
    BoxAnswerer boxes;
    QVERIFY(runModal(FormRel, [] { click("ButtonRel"); }, [&] {
        // Reads the files on disk, not the in-memory tables, while the reports window is up. This
        // shows the writes happened before it opened.
        sortRows = openTableFile(QStringLiteral("Sorteio.cds"))->recordCount();
        chances = openTableFile(QStringLiteral("dados.cds"))->fieldByName(QStringLiteral("Chances")).asString();
    }));
    QVERIFY(boxes.none());
    // Dados, then Pre, then Sort is the order the close-and-write must keep.
    QCOMPARE(closedInOrder, (QStringList{"TableDados", "TablePre", "TableSort"}));
    QCOMPARE(sortRows, 1);
    QCOMPARE(chances, QStringLiteral("Tripla chance"));
    // Open again, with what they held.
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort})
        QVERIFY(t->active());
    QCOMPARE(DM->TableSort->recordCount(), 1);
    // The lambdas capture the local list by reference, so they must be disconnected before it goes
    // out of scope.
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort})
        disconnect(t, nullptr, this, nullptr);
}

void TestAppMenu::regionalMenu()
{
    checkPopupOpens("ButtonReg", FormMenu->PMReg, QPoint(650, 300),
                    {QStringLiteral("MenuReg|Tabela das regionais"), QStringLiteral("MenuRes|Resumo de cartelas validadas")});
    if (QTest::currentTestFailed())
        return;
    QMenu *menu = FormMenu->PMReg;
    const QList<QAction *> items = menu->actions();
    // "Tabela das regionais" opens beside the main window.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[0]).center());
    QTRY_VERIFY(FormReg->isVisible());
    QVERIFY(!FormReg->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    // The summary report opens its preview (here a stand-in that records it).
    int previews = 0;
    // The hook receives the report the summary builds. A QCOMPARE inside the lambda only leaves
    // the lambda, so the count below is what shows it ran once.
    setReportPreviewHook([&previews](Report &r) {
        ++previews;
        QCOMPARE(r.title, QStringLiteral("Cartelas validadas por regional"));
    });
    BoxAnswerer boxes;
    // Clicking the button opens the menu again before the second item is triggered.
    click("ButtonReg");
    items[1]->trigger();
    // Cleared before the checks, so later tests never reach a lambda that captures this stack
    // frame.
    setReportPreviewHook(nullptr);
    QCOMPARE(previews, 1);
    QVERIFY(boxes.none());
    FormReg->hide();
}

void TestAppMenu::contextMenu()
{
    // Sends the context-menu event straight to the widget at its centre and returns that point in
    // screen coordinates, which is where the menu should open.
    auto rightClick = [](QWidget *on) {
        const QPoint local(on->width() / 2, on->height() / 2);
        QContextMenuEvent ev(QContextMenuEvent::Mouse, local, on->mapToGlobal(local));
        QApplication::sendEvent(on, &ev);
        return on->mapToGlobal(local);
    };
    auto *logo = child<QLabel>("ImageLogo");
    // Nothing before either button was clicked.
    rightClick(FormMenu);
    rightClick(logo);
    QVERIFY(!FormMenu->PMSor->isVisible());
    QVERIFY(!FormMenu->PMReg->isVisible());

    // The context menu is the popup last opened by a button. After Sorteio it is PMSor, opened at
    // the pointer and not at the button's fixed point.
    click("ButtonSor");
    FormMenu->PMSor->hide();
    QPoint at = rightClick(logo);
    QVERIFY(FormMenu->PMSor->isVisible());
    QCOMPARE(FormMenu->PMSor->geometry().topLeft(), at);
    FormMenu->PMSor->hide();

    // After Regionais it becomes PMReg, and PMSor no longer opens.
    click("ButtonReg");
    FormMenu->PMReg->hide();
    at = rightClick(FormMenu);
    QVERIFY(FormMenu->PMReg->isVisible());
    QVERIFY(!FormMenu->PMSor->isVisible());
    QCOMPARE(FormMenu->PMReg->geometry().topLeft(), at);
    FormMenu->PMReg->hide();
}

void TestAppMenu::cardIssueNeedsAPrize()
{
    {
        BoxAnswerer boxes;
        click("ButtonImp");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Emissão das cartelas"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Não há prêmios definidos no cadastro da extração."));
        QVERIFY(!FormVar->isVisible());
    }
    // Once a prize exists, the same button opens FormVar instead of refusing.
    addPrize(1, 15, QStringLiteral("Geladeira"));
    BoxAnswerer boxes;
    click("ButtonImp");
    QVERIFY(FormVar->isVisible());
    QVERIFY(!FormVar->isModal());
    QTRY_VERIFY(FormVar->isActiveWindow());
    // A second click brings it to the front again.
    FormMenu->activateWindow();
    QTRY_VERIFY(FormMenu->isActiveWindow());
    click("ButtonImp");
    QTRY_VERIFY(FormVar->isActiveWindow());
    QVERIFY(boxes.none());
    FormVar->hide();
}

void TestAppMenu::exportAndAdvertPanels()
{
    auto *texto = child<QFrame>("PanelTexto");
    auto *varsel = child<QFrame>("PanelVarsel");
    // The database button shows PanelTexto at (2,2); the advert inside it starts hidden.
    click("ButtonGer");
    QVERIFY(texto->isVisible());
    QCOMPARE(texto->pos(), QPoint(2, 2));
    QVERIFY(!varsel->isVisible());

    // A click on the advert, its picture or its text hides it.
    for (const char *on : {"PanelVarsel", "Image6", "Label25"}) {
        click("ButtonVarsel");
        QVERIFY(varsel->isVisible());
        auto *target = FormMenu->findChild<QWidget *>(QString::fromLatin1(on));
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY2(!varsel->isVisible(), on);
        QVERIFY(texto->isVisible());
    }
    // A right click does not.
    click("ButtonVarsel");
    // With no position given, the right click lands at the picture's centre.
    QTest::mouseClick(child<QLabel>("Image6"), Qt::RightButton);
    QVERIFY(varsel->isVisible());
    // The address opens the service's page and leaves the advert shown.
    QTest::mouseClick(child<QLabel>("LabelVarsel"), Qt::LeftButton);
    QCOMPARE(m_urls.urls, (QList<QUrl>{QUrl(CardDesignPageAddress())}));
    QVERIFY(varsel->isVisible());
    QCOMPARE(child<QLabel>("LabelVarsel")->text(), CardDesignPageAddress());

    // "Sai" puts the export panel away.
    QTest::mouseClick(child<QLabel>("Image6"), Qt::LeftButton);
    click("ButtonSai");
    QVERIFY(!texto->isVisible());
}

void TestAppMenu::helpPages()
{
    // The tutorial button opens its page straight away. ButtonTutCorel lives on PanelTexto, which
    // the database button shows, so the two URLs come in this order.
    click("ButtonTut");
    click("ButtonGer");
    click("ButtonTutCorel");
    QCOMPARE(m_urls.urls, (QList<QUrl>{QUrl(TutorialPageAddress()), QUrl(CorelTutorialPageAddress())}));
    QVERIFY(QUrl(TutorialPageAddress()).isValid());
    QVERIFY(TutorialPageAddress() != CorelTutorialPageAddress());
}

void TestAppMenu::failingCommandShowsErrorAndGoesOn()
{
    // The event file turns into a folder: "Relatórios" cannot load it again.
    DM->TableDados->close();
    QVERIFY(QFile::remove(m_show->folder.file(QStringLiteral("dados.cds"))));
    QVERIFY(QDir(m_show->folder.path()).mkdir(QStringLiteral("dados.cds")));
    BoxAnswerer boxes;
    // runModal gives false because the reports window never comes up.
    QVERIFY(!runModal(FormRel, [] { click("ButtonRel"); }));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral(" QuelvoShow "));
    // The error box names the file that failed.
    QVERIFY(boxes.seen[0].text.contains(QLatin1String("dados.cds")));
    // The program goes on.
    QVERIFY(FormMenu->isVisible());
    // The same session still opens another window afterwards.
    QVERIFY(runModal(FormExt, [] { click("ButtonCad"); }));
}

void TestAppMenu::password_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed1");
    QTest::addColumn<QString>("typed2");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<QString>("after");
    const QString lengthTitle = QStringLiteral("Senha inválida.");
    const QString lengthText = QStringLiteral("A senha deve ter 5 caracteres.");
    QTest::newRow("both empty: hidden, no password") << "ZZZZZ" << "" << "" << "" << "" << false << "";
    // Both entries are trimmed and upper-cased before comparing: "  ab1de" and "AB1DE  " both
    // become "AB1DE", five characters, so they are accepted.
    QTest::newRow("blanks at the ends removed") << "" << "  ab1de" << "AB1DE  " << "" << "" << false << "AB1DE";
    QTest::newRow("four characters") << "ZZZZZ" << "abcd" << "abcd" << lengthTitle << lengthText << true << "";
    QTest::newRow("six characters") << "ZZZZZ" << "abcdef" << "abcdef" << lengthTitle << lengthText << true << "";
    // A blank inside stays part of the password, so "AB DE" counts as five characters.
    QTest::newRow("blank in the middle") << "" << "ab de" << "ab de" << "" << "" << false << "AB DE";
    // Upper-casing covers accented letters: "çãoéz" becomes "ÇÃOÉZ", equal to the second entry.
    QTest::newRow("accented letters") << "" << QStringLiteral("çãoéz") << QStringLiteral("ÇÃOÉZ") << "" << ""
                                      << false << QStringLiteral("ÇÃOÉZ");
    QTest::newRow("different") << "ZZZZZ" << "abcde" << "abcdx" << QStringLiteral("Senhas diferentes.")
                               << QStringLiteral("As senhas digitadas dever ser idênticas.") << true << "";
}

void TestAppMenu::password()
{
    QFETCH(QString, before);
    QFETCH(QString, typed1);
    QFETCH(QString, typed2);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    QFETCH(bool, panelShown);
    QFETCH(QString, after);

    // wsenhacart is the global password that the OK button sets or clears.
    wsenhacart = before;
    auto *panel = child<QFrame>("PanelSenha");
    click("ButtonSenha");
    QVERIFY(panel->isVisible());
    auto *e1 = child<QLineEdit>("EditS1");
    auto *e2 = child<QLineEdit>("EditS2");
    typeText(e1, typed1);
    typeText(e2, typed2);
    // Upper case as typed, shown as stars.
    QCOMPARE(e1->text(), typed1.toUpper());
    QCOMPARE(e1->displayText(), QString(typed1.size(), QLatin1Char('*')));

    BoxAnswerer boxes;
    click("ButtonOkSenha");
    // An empty title in the row means no box is expected.
    if (boxTitle.isEmpty()) {
        QVERIFY(boxes.none());
    } else {
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, boxTitle);
        QCOMPARE(boxes.seen[0].text, boxText);
    }
    QCOMPARE(panel->isVisible(), panelShown);
    QCOMPARE(wsenhacart, after);
    // The entries are never emptied.
    QCOMPARE(e1->text(), typed1.toUpper());
}

void TestAppMenu::passwordPanelKeepsEntries()
{
    auto *panel = child<QFrame>("PanelSenha");
    auto *e1 = child<QLineEdit>("EditS1");
    auto *e2 = child<QLineEdit>("EditS2");
    click("ButtonSenha");
    typeText(e1, QStringLiteral("q1w2e"));
    // The second entry is typed in upper case already, and the two still match after upper-casing.
    typeText(e2, QStringLiteral("Q1W2E"));
    click("ButtonOkSenha");
    QVERIFY(!panel->isVisible());
    QCOMPARE(wsenhacart, QStringLiteral("Q1W2E"));
    // Opening it again changes nothing and shows the entries as they were left.
    click("ButtonSenha");
    QVERIFY(panel->isVisible());
    QCOMPARE(wsenhacart, QStringLiteral("Q1W2E"));
    QCOMPARE(e1->text(), QStringLiteral("Q1W2E"));
    QCOMPARE(e2->text(), QStringLiteral("Q1W2E"));
    QCOMPARE(e1->displayText(), QStringLiteral("*****"));
    // The rest of the window stays in use meanwhile.
    QVERIFY(runModal(FormExt, [] { click("ButtonCad"); }));
    QVERIFY(panel->isVisible());
}

namespace {

// Changes every table the exit writes, so each has something to write.
void changeTables()
{
    // Card 12345 with check digit 5 goes into the movement table, which is written only at the
    // exit.
    DM->TableVal->append();
    DM->TableVal->fieldByName(QStringLiteral("Numero")).setAsInteger(12345);
    DM->TableVal->fieldByName(QStringLiteral("Digito")).setAsInteger(5);
    DM->TableVal->fieldByName(QStringLiteral("Lote")).setAsInteger(0);
    DM->TableVal->fieldByName(QStringLiteral("Lan")).setAsInteger(0);
    DM->TableVal->post();
    // These two change the event and prize tables, which are written as they change (see
    // exitAnsweredNo).
    setChances(QStringLiteral("Dupla chance"));
    addPrize(1, 10, QStringLiteral("Moto"));
    // The winners table may not be open yet, so it is created in memory with its two fields
    // (Chance one character long) before a row is added.
    if (!DM->TableGanha->active()) {
        DM->TableGanha->clearFieldDefs();
        DM->TableGanha->addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
        DM->TableGanha->addFieldDef(QStringLiteral("Chance"), FieldType::String, 1);
        DM->TableGanha->createDataSet();
    }
    DM->TableGanha->append();
    DM->TableGanha->fieldByName(QStringLiteral("Numero")).setAsInteger(12345);
    DM->TableGanha->post();
    DM->TableSort->append();
    DM->TableSort->fieldByName(QStringLiteral("Premio")).setAsInteger(1);
    DM->TableSort->post();
    // The spin table gets a row only when it is open; every test that uses exitTables skips it
    // otherwise.
    if (DM->TableRod->active()) {
        DM->TableRod->append();
        DM->TableRod->fieldByName(QStringLiteral("PremioRod")).setAsInteger(1);
        DM->TableRod->post();
    }
}

// Listed in the order the exit closes them, as exitAnsweredYes expects.
QList<Table *> exitTables()
{
    return {DM->TableVal, DM->TableDados, DM->TablePre, DM->TableGanha, DM->TableSort, DM->TableRod};
}

} // namespace

void TestAppMenu::exitAnsweredNo()
{
    changeTables();
    BoxAnswerer boxes({}, QStringLiteral("Não"));
    // Answering "Não" makes close() return false and leaves the window up.
    QVERIFY(!FormMenu->close());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Sair do sistema de bingo."));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Confirma a saida do sistema? "));
    QVERIFY(FormMenu->isVisible());
    // Every table stays open; the event and the prizes were written as they
    // changed, the others wait for the exit.
    for (Table *t : exitTables()) {
        if (t == DM->TableRod && !t->active())
            continue;
        // Dados and Pre were written at once by changeTables, so they must be unmodified; the
        // others must still hold unwritten changes.
        const bool writtenAtOnce = t == DM->TableDados || t == DM->TablePre;
        QVERIFY2(t->active() && t->modified() != writtenAtOnce, qPrintable(t->objectName()));
    }
    QVERIFY(DM->DBRegLoc.connected());
    // Nothing of the movement or the winners reached disk.
    QCOMPARE(openTableFile(QStringLiteral("Validadas.cds"))->recordCount(), 0);
    QVERIFY(!QFileInfo::exists(m_show->folder.file(QStringLiteral("ganha1.cds"))));
}

void TestAppMenu::exitAnsweredYes()
{
    changeTables();
    QStringList closedInOrder;
    for (Table *t : exitTables())
        connect(t, &DataSet::dataChanged, this, [t, &closedInOrder] {
            // A table may emit dataChanged more than once while closed, so each name is recorded
            // once.
            if (!t->active() && !closedInOrder.contains(t->objectName()))
                closedInOrder << t->objectName();
        });
    const bool rodOpen = DM->TableRod->active();
    {
        BoxAnswerer boxes({}, QStringLiteral("Sim"));
        QVERIFY(FormMenu->close());
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Sair do sistema de bingo."));
    }
    QVERIFY(!FormMenu->isVisible());
    // The expected order is exitTables() without TableRod, which is added only when it was open.
    QStringList expected = {"TableVal", "TableDados", "TablePre", "TableGanha", "TableSort"};
    if (rodOpen)
        expected << "TableRod";
    QCOMPARE(closedInOrder, expected);
    // The exit also disconnects the regional database.
    QVERIFY(!DM->DBRegLoc.connected());
    for (Table *t : exitTables())
        disconnect(t, nullptr, this, nullptr);

    // Every change is in its file.
    auto val = openTableFile(QStringLiteral("Validadas.cds"));
    QCOMPARE(val->recordCount(), 1);
    QCOMPARE(val->fieldByName(QStringLiteral("Numero")).asInteger(), 12345);
    QCOMPARE(openTableFile(QStringLiteral("dados.cds"))->fieldByName(QStringLiteral("Chances")).asString(),
             QStringLiteral("Dupla chance"));
    QCOMPARE(openTableFile(QStringLiteral("premios.cds"))->fieldByName(QStringLiteral("NomePremio")).asString(),
             QStringLiteral("Moto"));
    QCOMPARE(openTableFile(QStringLiteral("ganha1.cds"))->recordCount(), 1);
    QCOMPARE(openTableFile(QStringLiteral("Sorteio.cds"))->recordCount(), 1);
    if (rodOpen)
        QCOMPARE(openTableFile(QStringLiteral("RodaSorte.cds"))->recordCount(), 1);
}

void TestAppMenu::exitAfterAnImportFromALostFolder_data()
{
    QTest::addColumn<bool>("readOnly");   // the folder stays but cannot be written; else it is gone
    QTest::newRow("stick pulled out") << false;
    QTest::newRow("write-protected stick") << true;
}

void TestAppMenu::exitAfterAnImportFromALostFolder()
{
    QFETCH(bool, readOnly);
    // A 1 MiB file system is used when it can be mounted; otherwise a plain temporary folder takes
    // its place.
    TinyFs stick(1024 * 1024);
    QTemporaryDir plain;
    // Root ignores permission bits, so without a read-only mount the protected-folder case cannot
    // be built.
    if (readOnly && !stick.ok() && geteuid() == 0)
        QSKIP("root ignores permission bits and no read-only file system could be mounted");
    const QString folder = readOnly && stick.ok() ? stick.path() : plain.filePath(QStringLiteral("pendrive"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/mov.cds");
    {
        Table t;
        t.setFileName(path);
        // The import file has the movement's layout, with one row: card 10 and its dg11 check
        // digit.
        TDM::defineValidadas(&t);
        t.createDataSet();
        t.append();
        t.fieldByName(QStringLiteral("Numero")).setAsInteger(10);
        t.fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QStringLiteral("10")).toInt());
        t.post();
        t.close();
    }
    // One row is read from the import file.
    QCOMPARE(validation::openImportFile(*DM->TableImp, path), 1);
    // The stick goes (or is protected) before the save: the save cannot
    // write the file without the saved row.
    if (!readOnly)
        QVERIFY(QDir(folder).removeRecursively());
    else if (stick.ok())
        QVERIFY(stick.setReadOnly(true));
    else
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The save puts the row in the database. The import file cannot be rewritten without the saved
    // row, because the folder is gone or protected.
    const validation::SaveReport saved = validation::saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
    QCOMPARE(saved.inserted, 1);
    // The protected stick is told by the save itself; a stick that has gone is not made again.
    QCOMPARE(bool(saved.fileError), readOnly);
    if (readOnly) {
        try {
            // Rethrows the stored error so its message can be checked. Any type other than
            // EFileError leaves the test as an uncaught exception.
            std::rethrow_exception(saved.fileError);
        } catch (const EFileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("mov.cds")), qPrintable(e.message()));
        }
    }
    // A movement change so the exit has something of its own to write.
    DM->TableVal->append();
    DM->TableVal->fieldByName(QStringLiteral("Numero")).setAsInteger(12345);
    DM->TableVal->post();

    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QVERIFY(!FormMenu->isVisible());
    // The question only (what the save told is not told again); the exit went on.
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(!DM->DBRegLoc.connected());
    QCOMPARE(openTableFile(QStringLiteral("Validadas.cds"))->recordCount(), 1);
    if (!readOnly)
        QVERIFY(!QFileInfo::exists(folder));
    // Gives back write permission so QTemporaryDir can remove the folder.
    if (readOnly && !stick.ok())
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestAppMenu::exitWithATableThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("leave");   // "Sim" to leaving without the prizes; else "Não", the default
    QTest::newRow("the operator stays") << false;
    QTest::newRow("the operator leaves without it") << true;
}

// A table that holds what the operator made and cannot be written: the other
// tables are written, and the exit says what is only in memory and asks
// whether to leave without it, staying by default.
void TestAppMenu::exitWithATableThatCannotBeWritten()
{
    QFETCH(bool, leave);
    changeTables();
    // The prize file cannot be replaced: a folder stands in its place.
    QVERIFY(QFile::remove(m_show->folder.file(QStringLiteral("premios.cds"))));
    QVERIFY(QDir(m_show->folder.path()).mkdir(QStringLiteral("premios.cds")));
    {
        BoxAnswerer boxes({QStringLiteral("Sim"), leave ? QStringLiteral("Sim") : QStringLiteral("Não")});
        // The first answer accepts the exit and the second decides whether to leave without the
        // prizes; close() returns true only when leaving.
        QCOMPARE(FormMenu->close(), leave);
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1].title, QStringLiteral("Sair do sistema de bingo."));
        // Staying is the default, so a plain Enter keeps the data.
        QCOMPARE(boxes.seen[1].defaultButton, QStringLiteral("Não"));
        const QString text = boxes.seen[1].text;
        QVERIFY2(text.contains(QStringLiteral("Os prêmios cadastrados estão só na memória.")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("premios.cds")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Sair sem gravar?")), qPrintable(text));
    }
    // The other tables are written all the same.
    QCOMPARE(openTableFile(QStringLiteral("Validadas.cds"))->recordCount(), 1);
    QCOMPARE(openTableFile(QStringLiteral("ganha1.cds"))->recordCount(), 1);
    QCOMPARE(openTableFile(QStringLiteral("Sorteio.cds"))->recordCount(), 1);
    if (leave) {
        QVERIFY(!FormMenu->isVisible());
        QVERIFY(!DM->DBRegLoc.connected());
        for (Table *t : exitTables())
            QVERIFY2(!t->active(), qPrintable(t->objectName()));
        // The folder standing in for the prize file is left untouched.
        QVERIFY(QFileInfo(m_show->folder.file(QStringLiteral("premios.cds"))).isDir());
        return;
    }
    // The window stays, the database stays connected, and every table is
    // open: those written are back with what they held.
    QVERIFY(FormMenu->isVisible());
    QVERIFY(DM->DBRegLoc.connected());
    for (Table *t : exitTables()) {
        if (t == DM->TableRod && !t->active())
            continue;
        QVERIFY2(t->active(), qPrintable(t->objectName()));
    }
    QCOMPARE(DM->TableVal->recordCount(), 1);
    QCOMPARE(DM->TableDados->fieldByName(QStringLiteral("Chances")).asString(), QStringLiteral("Dupla chance"));
    QCOMPARE(DM->TablePre->recordCount(), 1);
    QCOMPARE(DM->TableGanha->recordCount(), 1);

    // Once the cause is gone, the exit goes through.
    QVERIFY(QDir(m_show->folder.path()).rmdir(QStringLiteral("premios.cds")));
    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(openTableFile(QStringLiteral("premios.cds"))->recordCount(), 1);
    QCOMPARE(openTableFile(QStringLiteral("ganha1.cds"))->recordCount(), 1);
}

namespace {

// Prize 1 selected in the draw window, as a double click on the prize list does.
void selectPrize1()
{
    // Clears the draw window's state, then selects prize 1 through the same handler a double click
    // uses. runGuarded wraps the call.
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    // A QVERIFY in this helper only leaves the helper, so callers see a failure only through the
    // test's state.
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    runGuarded([] { FormSorteio->GridPremiosDblClick(); });
    FormSorteio->hide();
}

// A card typed into the movement and recorded; a refused write is left to the caller.
void typeCard(int numero)
{
    // Makes sure card numero exists (needCard), types it as lot, batch and other fields "0" plus
    // the number with its check digit, then records it. A full disk makes recordTypedCard throw,
    // which callers handle.
    needCard(numero);
    validation::TypedState state;
    const validation::TypedResult r = validation::enterTypedCard(
        *DM->TableVal, state, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), withDigit(numero)},
        QString(), 1, {});
    QCOMPARE(r.kind, validation::TypedResult::Added);
    validation::recordTypedCard(*DM->TableVal, state, r);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened, so callers check for non-empty before
    // comparing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A lucky spin only in memory on a full disk: the exit names it and stays by
// default; with room again the exit writes it.
void TestAppMenu::exitNamesASpinOnlyInMemory()
{
    QVERIFY(DM->TableRod->active());
    luckyspin::Candidate card;
    card.numero = 12345;
    // Spin 1 for card 12345 exists only in memory so far.
    luckyspin::appendSpin(*DM->TableRod, luckyspin::makeSpinRecord(1, card));
    {
        // Allowed file size is zero while this block lasts, so any write fails; leaving the block
        // lifts the limit.
        const FileSizeLimit full(0);
        // Only the exit question gets "Sim"; the second box is left at its default, "Não", so the
        // program stays.
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QVERIFY(!FormMenu->close());
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1].defaultButton, QStringLiteral("Não"));
        const QString text = boxes.seen[1].text;
        // The card appears padded to six digits with its check digit: 12345 becomes "012345-5".
        QVERIFY2(text.contains(QStringLiteral("O 1o. giro (cartela 012345-5) está só na memória.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("RodaSorte.cds")), qPrintable(text));
    }
    QVERIFY(FormMenu->isVisible());
    QVERIFY(DM->DBRegLoc.connected());
    QCOMPARE(DM->TableRod->recordCount(), 1);
    // With the limit lifted, the exit writes the spin.
    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(openTableFile(QStringLiteral("RodaSorte.cds"))->recordCount(), 1);
}

void TestAppMenu::exitAfterARefusedWrite_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("file");   // the file whose write was refused
    // The "fault" names the step that is refused on a full disk; "file" is the file that step
    // writes.
    QTest::newRow("prize selected again on a full disk") << "select again" << "ganha1.cds";
    QTest::newRow("typed card refused on a full disk") << "card" << "Validadas.cds";
    QTest::newRow("typed card and movement save refused on a full disk") << "card and save" << "Validadas.cds";
}

// A write refused before the rename leaves the file as it was and memory
// goes back to it: with the disk still full, the exit has nothing of it to
// write, asks nothing more and ends; the file is as it was.
void TestAppMenu::exitAfterARefusedWrite()
{
    QFETCH(QString, fault);
    QFETCH(QString, file);
    const QString path = m_show->folder.file(file);
    // A prize is needed for both the draw and the card paths.
    addPrize(1, 15, QStringLiteral("Moto"));
    if (fault == QLatin1String("select again")) {
        // A ball called: the winners file is written.
        BoxAnswerer boxes;
        // Selecting prize 1 and calling ball P9 writes the winners file while the disk still has
        // room.
        selectPrize1();
        FormSorteio->PanelSelClick();
        FormSorteio->P1Click(FormSorteio->findChild<QLabel *>(QStringLiteral("P9")));
        QVERIFY(boxes.none());
    } else {
        // Card 11111 is written while there is room, so the file is not empty.
        typeCard(11111);
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(!before.isEmpty());
    // Held in an optional so reset() can lift the limit before the last check.
    std::optional<FileSizeLimit> full(std::in_place, 0);
    {
        BoxAnswerer boxes;   // "Não" to restarting the prize
        if (fault == QLatin1String("select again")) {
            selectPrize1();
        } else {
            try {
                typeCard(12345);
                // Reached only if the full disk did not refuse the card.
                QFAIL("the card was taken on a full disk");
            } catch (const EFileError &) {
            }
            if (fault == QLatin1String("card and save")) {
                // The refused save may either report its error or throw; both are accepted.
                try {
                    const validation::SaveReport saved =
                        validation::saveMovement(*DM->TableVal, DM->DBRegLoc, QString(), 1);
                    QVERIFY(saved.error || saved.fileError);
                } catch (const AppError &) {
                }
            }
        }
        // Selecting the prize again on the full disk tells the operator the file could not be
        // written.
        if (fault == QLatin1String("select again")) {
            QVERIFY(!boxes.seen.isEmpty());
            const QString told = boxes.seen.constLast().text;
            QVERIFY2(told.contains(QStringLiteral("Não foi possível gravar o arquivo '%1'").arg(file)), qPrintable(told));
        }
    }
    // The refused write left the file's bytes unchanged.
    QCOMPARE(bytesOf(path), before);
    // Memory went back to the file, so no open table holds unwritten changes.
    for (Table *t : exitTables())
        QVERIFY2(!t->active() || !t->modified(), qPrintable(t->objectName()));

    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QVERIFY(!FormMenu->isVisible());
    QVERIFY(!DM->DBRegLoc.connected());
    // Nothing is left to write, so only the exit question is asked.
    QCOMPARE(boxes.seen.size(), 1);   // the question only
    // After the limit is lifted, the file is still unchanged.
    full.reset();
    QCOMPARE(bytesOf(path), before);
}

// The ball-order work file, rebuilt from the draw state at every selection,
// holds nothing of the operator's: one the exit cannot write is not named in
// its question (nothing is lost), and the exit ends.
void TestAppMenu::exitLeavesTheBallOrderOut()
{
    // The ball order as a selection stopped half-way leaves it: rebuilt in
    // memory, still open.
    Table *ord = DM->TableOrd;
    // Closing without writing keeps the old work file from being written here.
    if (ord->active())
        ord->closeWithoutWriting();
    // Rebuilt with two fields, Hora (10) and Dezena (2), and one row, as an interrupted selection
    // leaves it.
    ord->clearFieldDefs();
    ord->addFieldDef(QStringLiteral("Hora"), FieldType::String, 10);
    ord->addFieldDef(QStringLiteral("Dezena"), FieldType::String, 2);
    ord->createDataSet();
    ord->append();
    ord->fieldByName(QStringLiteral("Hora")).setAsString(QStringLiteral("20:15:01"));
    ord->fieldByName(QStringLiteral("Dezena")).setAsString(QStringLiteral("09"));
    ord->post();
    // The work file cannot be replaced: a folder stands in its place.
    QFile::remove(m_show->folder.file(QStringLiteral("ordem.cds")));
    QVERIFY(QDir(m_show->folder.path()).mkdir(QStringLiteral("ordem.cds")));
    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QCOMPARE(boxes.seen.size(), 1);   // the question only
    // The question does not name the ball-order file.
    QVERIFY2(!boxes.seen[0].text.contains(QLatin1String("ordem")), qPrintable(boxes.seen[0].text));
    QVERIFY(!FormMenu->isVisible());
    QVERIFY(!DM->DBRegLoc.connected());
    // The ball-order table is closed anyway.
    QVERIFY(!ord->active());
}

void TestAppMenu::damagedFileThatCannotBeReplaced_data()
{
    QTest::addColumn<QString>("file");
    // Each data file is damaged in turn.
    for (const char *file : {"dados.cds", "premios.cds", "Sorteio.cds", "Validadas.cds", "RodaSorte.cds", "apresenta.cds"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

// A damaged data file that is also write-protected: the start says so once
// and prepares everything else, a card can be typed, and the exit ends the
// program, naming the file once; the damaged file and its copy stay.
void TestAppMenu::damagedFileThatCannotBeReplaced()
{
    QFETCH(QString, file);
    // The start of a dataset with its fields array never closed, so it cannot be read as a
    // dataset.
    const QByteArray damage = "{\"format\":\"quelvoshow-dataset\",\"fields\":[";
    // The running fixture goes first so a new one can start on a folder prepared by the lambda.
    m_show.reset();
    QString folder;
    {
        BoxAnswerer boxes;
        // The lambda gets the fixture's folder before the program reads it, writes the damaged
        // file there and makes it read-only for everyone.
        m_show = std::make_unique<ShowFixture>(ShowFixture::AllWindows, [&](const QString &path) {
            folder = path;
            QFile f(path + QLatin1Char('/') + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(damage), damage.size());
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        });
        QVERIFY(m_show->ok);
        // A single box tells of the damage, the kept copy and the protection. It does not say the
        // file was recreated, because the protected file cannot be replaced.
        QCOMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen.constFirst().text;
        QVERIFY2(text.contains(QStringLiteral("O arquivo '%1' está danificado").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("guardada em '%1.danificado'").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("protegido contra gravação")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("criado de novo")), qPrintable(text));
    }
    const QString copy = folder + QLatin1Char('/') + file + QStringLiteral(".danificado");
    // Everything else is still prepared: the tables and both queries are open whichever file is
    // damaged.
    for (DataSet *t : std::initializer_list<DataSet *>{DM->TableDados, DM->TablePre, DM->TableSort, DM->TableVal,
                                                       DM->TableRod, DM->QueryVal, DM->QueryReg})
        QVERIFY2(t->active(), qPrintable(t->objectName()));
    FormMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMenu));

    // The reports open, and the tables they write first stay open.
    {
        BoxAnswerer reportBoxes;
        // Opening the reports still works even with the damaged file.
        QVERIFY(runModal(FormRel, [] { click("ButtonRel"); }));
    }
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort})
        QVERIFY2(t->active(), qPrintable(t->objectName()));

    // A card typed goes into the movement (one that can be written).
    if (file != QLatin1String("Validadas.cds")) {
        needCard(12345);
        validation::TypedState state;
        const validation::TypedResult r = validation::enterTypedCard(
            *DM->TableVal, state, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), withDigit(12345)},
            QString(), 1, {});
        QCOMPARE(r.kind, validation::TypedResult::Added);
        validation::recordTypedCard(*DM->TableVal, state, r);
        QCOMPARE(openTableFile(QStringLiteral("Validadas.cds"))->recordCount(), 1);
    }

    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QVERIFY(!FormMenu->isVisible());
    QVERIFY(!DM->DBRegLoc.connected());
    // Besides the question, the exit tells once that the file is still damaged and names its copy.
    QCOMPARE(boxes.seen.size(), 2);   // the question, and one word on the file
    QCOMPARE(boxes.seen[1].title, QStringLiteral("Sair do sistema de bingo."));
    QVERIFY2(boxes.seen[1].text.contains(QStringLiteral("'%1': continua danificado").arg(file)),
             qPrintable(boxes.seen[1].text));
    QVERIFY2(boxes.seen[1].text.contains(QStringLiteral("'%1.danificado'").arg(file)), qPrintable(boxes.seen[1].text));
    QFile damaged(folder + QLatin1Char('/') + file), kept(copy);
    QVERIFY(damaged.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    // Both the file and its copy still hold exactly the damaged bytes.
    QCOMPARE(damaged.readAll(), damage);
    QCOMPARE(kept.readAll(), damage);
}

void TestAppMenu::screenshots()
{
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("QUELVO_SCREENSHOT_DIR not set");
    // Grabs four states in turn: the window, the password panel with three characters typed, the
    // export panel and the advert.
    QVERIFY(FormMenu->grab().save(dir + QStringLiteral("/menu.png")));
    click("ButtonSenha");
    typeText(child<QLineEdit>("EditS1"), QStringLiteral("abc"));
    QVERIFY(FormMenu->grab().save(dir + QStringLiteral("/menu-senha.png")));
    click("ButtonGer");
    QVERIFY(FormMenu->grab().save(dir + QStringLiteral("/menu-texto.png")));
    click("ButtonVarsel");
    QVERIFY(FormMenu->grab().save(dir + QStringLiteral("/menu-varsel.png")));
}

// Runs the tests on the 1280 x 1024 offscreen screen when the offscreen platform is in use.
QUELVO_MENU_TEST_MAIN(TestAppMenu)
#include "test_app_menu.moc"
