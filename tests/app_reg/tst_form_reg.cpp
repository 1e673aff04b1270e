// The regional table window: its controls, saving (insert, rename with its
// question), deleting the current row with its question, the navigator, the
// grid click, refused input and statements, names stored as plain data, the
// activation focus and the report previews.
#include "app/UnitMenu.h"
#include "app/UnitRReg.h"
#include "app/UnitReg.h"
#include "data/regional.h"
#include "platform/datasource.h"
#include "platform/msgbox.h"
#include "platform/report.h"
#include "reghelpers.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QtTest>

using Rows = QList<QPair<int, QString>>;

class TestFormReg : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every test function, data rows included; clearing the preview hook
    // first matters because the hook in reportPerClick captures a local list by reference that is
    // gone once that test returns.
    void cleanup();

    void layout();
    void menuShowsItBeside();
    // Each _data function fills a table whose rows QtTest runs the same-named test against once
    // per row, with QFETCH reading that row's columns.
    void insertTyped_data();
    void insertTyped();
    void badCodesAreRefused_data();
    void badCodesAreRefused();
    void existingCodeAsks_data();
    void existingCodeAsks();
    void nameWithSqlIsPlainData();
    void refusedInsertIsShown();
    void gridClickCopiesRow();
    void deleteTakesClickedRowNotTypedCode();
    void deleteAnsweredNo();
    void deleteOnEmptyTable();
    void navigatorMovesCursorOnly();
    void activationFocusesNavigator();
    void reportPerClick();
    void realPreviewIsModalAndReturns();
    void reportPages_data();
    void reportPages();
    void reportSavesPdf();

private:
    // Every test calls this first, so each one starts from a newly built fixture with all windows,
    // and from the table as the fixture leaves it unless rows are given.
    void start(const Rows &rows = {});
    void showWindow();
    void ensureActive();
    // Looks a control up by object name under FormReg; the strings used throughout must match the
    // object names the window gives its controls, or the lookup has nothing to return.
    template <typename T> T *w(const char *name) { return control<T>(FormReg, name); }
    QLineEdit *editCod() { return w<QLineEdit>("EditCod"); }
    QLineEdit *editNome() { return w<QLineEdit>("EditNome"); }
    QTableView *grid() { return w<QTableView>("DBGrid1"); }
    void click(const char *name)
    {
        // Synthetic clicks are sent only after the window is made active, since a message box from
        // an earlier step can leave no window active on the offscreen platform.
        ensureActive();
        QTest::mouseClick(w<QWidget>(name), Qt::LeftButton);
    }
    void typeInto(QLineEdit *edit, const QString &text);
    // Clicks the centre of the name cell (column 1) of the given model row; visualRect gives that
    // cell in viewport coordinates, which is why the click goes to the viewport and not to the
    // view.
    void clickGridRow(int row);
    bool focusInside(const char *name)
    {
        QWidget *f = QApplication::focusWidget();
        QWidget *c = w<QWidget>(name);
        // True for the named control itself or anything inside it, so a focused navigator tool
        // button counts as focus inside "DBNAtu".
        return f && (f == c || c->isAncestorOf(f));
    }

    // Held by pointer so cleanup can tear the fixture down with reset between tests and start can
    // build a fresh one.
    std::unique_ptr<ShowFixture> m_fx;
};

void TestFormReg::start(const Rows &rows)
{
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    // A failing QVERIFY in a helper returns from the helper only; the failure is already recorded,
    // but the calling test goes on to its next line.
    QVERIFY(m_fx->ok);
    QVERIFY(FormReg);
    if (!rows.isEmpty())
        seedRegionals(rows);
}

void TestFormReg::cleanup()
{
    // Order of teardown: the hook goes first, then the window is hidden, and only then is the
    // fixture destroyed.
    setReportPreviewHook(nullptr);
    if (FormReg)
        FormReg->hide();
    m_fx.reset();
}

void TestFormReg::showWindow()
{
    QVERIFY(showActive(FormReg));
}

// The offscreen platform gives the activation back to no window after a
// message box closes; a desktop gives it back to this window.
void TestFormReg::ensureActive()
{
    QVERIFY(makeActive(FormReg));
}

// Types the text as key events carrying it (accents included).
void TestFormReg::typeInto(QLineEdit *edit, const QString &text)
{
    ensureActive();
    // Focus arrives as a tab would bring it, and selectAll makes the typed text replace whatever
    // the edit held before.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    typeText(edit, text);
    // Fails if the edit did not take every character it was sent, for example if some input was
    // cut or refused.
    QCOMPARE(edit->text(), text);
}

void TestFormReg::clickGridRow(int row)
{
    ensureActive();
    const QRect r = grid()->visualRect(grid()->model()->index(row, 1));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
}

// ---------------------------------------------------------------------------

void TestFormReg::layout()
{
    start();
    // The window is a fixed size: its minimum and maximum sizes are equal and match the 610 by 285
    // it is given.
    QCOMPARE(FormReg->objectName(), QStringLiteral("FormReg"));
    QCOMPARE(FormReg->windowTitle(), QStringLiteral("Tabela das Regionais"));
    QCOMPARE(FormReg->size(), QSize(610, 285));
    QCOMPARE(FormReg->minimumSize(), FormReg->maximumSize());
    QCOMPARE(FormReg->pos(), QPoint(50, 75));
    QVERIFY(!FormReg->isVisible());
    QCOMPARE(FormReg->windowModality(), Qt::NonModal);
    QCOMPARE(FormReg->font().pixelSize(), 16);

    // Geometries are relative to each control's parent: the navigator and the delete and report
    // buttons sit in the top bar, the edits and "Salva" in the entry bar, which is why EditCod's y
    // of 21 does not overlap the navigator.
    const struct { const char *name; QRect rect; } controls[] = {
        {"DBNAtu", {6, 4, 152, 30}},   {"ButtonDel", {190, 4, 35, 30}}, {"ButtonRel", {246, 4, 35, 30}},
        {"EditCod", {6, 21, 96, 28}},   {"EditNome", {108, 21, 408, 28}}, {"ButtonGrava", {522, 9, 82, 30}},
    };
    // The control's name is the failure message, so a mismatch says which control moved.
    for (const auto &c : controls)
        QVERIFY2(w<QWidget>(c.name)->geometry() == c.rect, c.name);
    // Top bar 39 high, entry bar 56 high, the list the rest.
    QCOMPARE(w<QWidget>("DBNAtu")->parentWidget()->geometry(), QRect(0, 0, 610, 39));
    // The bars stack with no gap: 39 + 56 + 190 = 285, the whole window height, and the grid
    // starts at 39 + 56 = 95.
    QCOMPARE(editCod()->parentWidget()->geometry(), QRect(0, 39, 610, 56));
    QCOMPARE(grid()->geometry(), QRect(0, 95, 610, 190));

    // The four navigator buttons carry the same text as tooltip and as accessible name.
    const struct { const char *name; const char *hint; } nav[] = {
        {"nbFirst", "Primeiro registro"}, {"nbPrior", "Registro anterior"},
        {"nbNext", "Próximo registro"},   {"nbLast", "Último registro"},
    };
    for (const auto &n : nav) {
        auto *b = w<QToolButton>(n.name);
        QCOMPARE(b->parentWidget(), w<QWidget>("DBNAtu"));
        QCOMPARE(b->toolTip(), QString::fromUtf8(n.hint));
        QCOMPARE(b->accessibleName(), QString::fromUtf8(n.hint));
        QVERIFY(!b->icon().isNull());
    }
    // These two buttons show only an icon, so each needs a non-empty accessible name in place of
    // text.
    for (const char *name : {"ButtonDel", "ButtonRel"}) {
        auto *b = w<QPushButton>(name);
        QVERIFY(b->text().isEmpty());
        QVERIFY(!b->icon().isNull());
        QVERIFY(!b->accessibleName().isEmpty());
    }
    QCOMPARE(w<QPushButton>("ButtonGrava")->text(), QStringLiteral("Salva"));
    QVERIFY(!w<QPushButton>("ButtonGrava")->icon().isNull());

    auto *l1 = w<QLabel>("Label1");
    auto *l2 = w<QLabel>("Label2");
    QCOMPARE(l1->text(), QStringLiteral("Código"));
    QCOMPARE(l2->text(), QStringLiteral("Regional"));
    QCOMPARE(l1->buddy(), editCod());
    QCOMPARE(l2->buddy(), editNome());
    QVERIFY(l1->geometry().bottom() < editCod()->geometry().top());
    QCOMPARE(l2->geometry().left(), editNome()->geometry().left());
    // The code edit shows the largest code whole; the name edit a name of
    // 30 letters, the widest included (tst_codefit).
    const auto room = [](QLineEdit *e) {
        QStyleOptionFrame o;
        o.initFrom(e);
        o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
        return e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - 4;   // less the text's own margins
    };
    // 2147483647 is the largest int and the longest code the window accepts, so if it fits, every
    // accepted code fits.
    QVERIFY(editCod()->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")) <= room(editCod()));
    QVERIFY(editNome()->fontMetrics().horizontalAdvance(QStringLiteral("MERCADO MUNICIPAL DE MAGALHÃES")) <= room(editNome()));
    // Thirty capital Ms stand for the widest 30-letter name the font can give.
    QVERIFY(editNome()->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('M'))) <= room(editNome()));
    // Each caption over its edit, and "Salva" clear of the name's edit.
    QCOMPARE(l1->geometry().left(), editCod()->geometry().left());
    QVERIFY(l1->geometry().right() < l2->geometry().left());
    QVERIFY(editCod()->geometry().right() < editNome()->geometry().left());
    QVERIFY(editNome()->geometry().right() < w<QWidget>("ButtonGrava")->geometry().left());
    // The button is at least as wide as its size hint, so its text and icon are not clipped.
    QVERIFY(w<QWidget>("ButtonGrava")->sizeHint().width() <= w<QWidget>("ButtonGrava")->width());
    QVERIFY(w<QWidget>("ButtonGrava")->geometry().right() < editCod()->parentWidget()->contentsRect().right());

    // The grid has exactly two columns, and it can never be edited in place; changes go through
    // the edits and "Salva" only.
    QCOMPARE(grid()->model()->columnCount(), 2);
    QCOMPARE(grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    QCOMPARE(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Regional"));
    QVERIFY(grid()->columnWidth(0) >= 104);   // the largest code whole (tst_codefit)
    QVERIFY(grid()->columnWidth(1) >= 416);   // a name of 30 of the widest letters whole (tst_codefit)
    QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Tab order through the entry bar.
    QCOMPARE(editCod()->nextInFocusChain(), editNome());
    // Focus chain order: code, then name, then "Salva".
    QCOMPARE(editNome()->nextInFocusChain(), w<QWidget>("ButtonGrava"));

    showWindow();
    // The grab is kept as an image to look at by eye; nothing compares it.
    FormReg->grab().save(QStringLiteral("/tmp/formreg-empty.png"));
}

void TestFormReg::menuShowsItBeside()
{
    start({{1, QStringLiteral("Centro")}});
    auto *action = FormMenu->findChild<QAction *>(QStringLiteral("MenuReg"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Tabela das regionais"));
    FormMenu->show();
    // Triggering the menu action shows the window beside the menu window; the one row in the grid
    // shows the list was loaded from the seeded table.
    action->trigger();
    QVERIFY(FormReg->isVisible());
    QVERIFY(!QApplication::activeModalWidget());   // beside the main window, not modal
    QVERIFY(FormMenu->isVisible());
    QCOMPARE(grid()->model()->rowCount(), 1);

    // Closing only hides it; the edits keep their texts.
    editCod()->setText(QStringLiteral("5"));
    editNome()->setText(QStringLiteral("Norte"));
    // close() returns true and only hides the window; the same FormReg object comes back on the
    // next trigger, still holding what was typed.
    QVERIFY(FormReg->close());
    QVERIFY(!FormReg->isVisible());
    QVERIFY(FormReg);
    action->trigger();
    QVERIFY(FormReg->isVisible());
    QCOMPARE(editCod()->text(), QStringLiteral("5"));
    QCOMPARE(editNome()->text(), QStringLiteral("Norte"));
    FormMenu->hide();
}

void TestFormReg::insertTyped_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("storedCode");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("plain") << "4" << "Centro" << 4 << "Centro";
    // Blanks are trimmed from both fields, and a code with leading zeros is read as a decimal
    // number: "012" is stored as 12.
    QTest::newRow("blanks around") << "  7 " << "  São João  " << 7 << "São João";
    QTest::newRow("leading zeros") << "012" << "Vila Ária" << 12 << "Vila Ária";
    QTest::newRow("empty name") << "9" << "" << 9 << "";
}

void TestFormReg::insertTyped()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, storedCode);
    QFETCH(QString, storedName);
    start({{1, QStringLiteral("Um")}, {20, QStringLiteral("Vinte")}});
    showWindow();
    typeInto(editCod(), code);
    // An empty name is simply not typed, since the name edit starts empty.
    if (!name.isEmpty())
        typeInto(editNome(), name);
    // An answerer with no answers; the empty seen list afterwards proves a save of a new code asks
    // nothing.
    BoxAnswerer boxes;
    click("ButtonGrava");
    QVERIFY(boxes.seen.isEmpty());
    const Rows stored = storedRegionals();
    // Two seeded rows plus the new one make 3.
    QCOMPARE(stored.size(), 3);
    QVERIFY(stored.contains({storedCode, storedName}));
    // The list shows the new row, standing on it; the edits are emptied.
    QCOMPARE(grid()->model()->rowCount(), 3);
    QCOMPARE(currentCode(), storedCode);
    // The grid's current row follows the query's cursor, which stands on the row just inserted.
    QCOMPARE(grid()->currentIndex().row(), DM->QueryReg->currentRow());
    QCOMPARE(editCod()->text(), QString());
    QCOMPARE(editNome()->text(), QString());
    // After a successful save, the focus is back on the code edit, ready for the next entry.
    QCOMPARE(QApplication::focusWidget(), editCod());
}

void TestFormReg::badCodesAreRefused_data()
{
    // Every refused code, an empty field included, gets a box that says what
    // the field accepts.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("what");   // how the box names what was typed
    QTest::newRow("empty") << "" << "O código da regional não foi digitado";
    QTest::newRow("blanks only") << "   " << "O código da regional não foi digitado";
    QTest::newRow("letters") << "abc" << "O código \"abc\" não foi aceito";
    QTest::newRow("zero") << "0" << "O código \"0\" não foi aceito";
    // Only codes from 1 to 2147483647 written as digits alone are accepted; a sign, a decimal
    // point or a letter means a refusal.
    QTest::newRow("negative") << "-3" << "O código \"-3\" não foi aceito";
    QTest::newRow("decimal") << "2.5" << "O código \"2.5\" não foi aceito";
    // One more than the largest int; it must be refused rather than wrap or be clipped to fit.
    QTest::newRow("one over the largest") << "2147483648" << "O código \"2147483648\" não foi aceito";
    QTest::newRow("eleven digits") << "99999999999" << "O código \"99999999999\" não foi aceito";
}

void TestFormReg::badCodesAreRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, what);
    start({{1, QStringLiteral("Um")}});
    showWindow();
    // For the empty case nothing is typed, so the code edit keeps its initial empty text.
    if (!code.isEmpty())
        typeInto(editCod(), code);
    typeInto(editNome(), QStringLiteral("Nome"));
    BoxAnswerer boxes;
    click("ButtonGrava");
    // QTRY_COMPARE keeps the event loop running until the box has been seen or the timeout runs
    // out.
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.only().title, QStringLiteral("Código da regional"));
    // Every refusal shares one text: the part that names the input, then the fixed rule the code
    // must follow.
    QCOMPARE(boxes.only().text,
             what + QStringLiteral(": o código da regional deve ser um número inteiro de 1 a 2147483647, só com algarismos."));
    // The box may leave no window active; activation is restored before the focus is read.
    ensureActive();
    // A refusal writes nothing, and both edits keep what was typed so it can be corrected.
    QCOMPARE(storedRegionals(), (Rows{{1, QStringLiteral("Um")}}));
    QCOMPARE(editCod()->text(), code);
    QCOMPARE(editNome()->text(), QStringLiteral("Nome"));
    QCOMPARE(QApplication::focusWidget(), editCod());
}

void TestFormReg::existingCodeAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("yes renames") << "Sim" << "Nova Sede";
    QTest::newRow("no keeps") << "Não" << "Velha";
}

void TestFormReg::existingCodeAsks()
{
    QFETCH(QString, answer);
    QFETCH(QString, storedName);
    start({{1, QStringLiteral("Um")}, {5, QStringLiteral("Velha")}, {9, QStringLiteral("Nove")}});
    // A VALIDADAS row pointing at regional 5; it must still point at 5 after either answer,
    // because a rename changes only the name.
    DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,?,?,?,?,?)"),
                {321, 1, 0, 0, QString(), 5});
    showWindow();
    // " 05 " trims and parses to 5, an existing code, so the save asks before renaming.
    typeInto(editCod(), QStringLiteral(" 05 "));
    typeInto(editNome(), QStringLiteral("Nova Sede"));
    BoxAnswerer boxes({answer});
    click("ButtonGrava");
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Atualiza do registro"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Atualiza mesmo o texto do registro? "));
    // Pressing Enter on the question would mean "Sim".
    QCOMPARE(boxes.seen[0].defaultButton, QStringLiteral("Sim"));
    QCOMPARE(storedRegionals(), (Rows{{1, QStringLiteral("Um")}, {5, storedName}, {9, QStringLiteral("Nove")}}));
    QCOMPARE(DM->DBRegLoc.select(QStringLiteral("SELECT REGIONAL FROM VALIDADAS WHERE NUMERO=321")).rows.at(0).at(0).toInt(), 5);
    // Either way the list is reloaded on that code and the edits emptied.
    QCOMPARE(currentCode(), 5);
    // Code 5 is the second of 1, 5 and 9, so the list stands on row 1 with the name that the
    // answer left.
    QCOMPARE(grid()->currentIndex().row(), 1);
    QCOMPARE(grid()->model()->index(1, 1).data().toString(), storedName);
    QCOMPARE(editCod()->text(), QString());
    QCOMPARE(editNome()->text(), QString());
    QCOMPARE(FormReg->focusWidget(), editCod());
}

void TestFormReg::nameWithSqlIsPlainData()
{
    start({{1, QStringLiteral("Um")}});
    showWindow();
    // Quotes, a semicolon and a statement in the name must be stored as they stand; row 1
    // surviving shows the DELETE text never ran.
    const QString evil = QStringLiteral("D'Ávila'); DELETE FROM REGIONAIS; --");
    typeInto(editCod(), QStringLiteral("2"));
    typeInto(editNome(), evil);
    // Code 2 is new, so the save asks nothing and needs no answerer.
    click("ButtonGrava");
    QCOMPARE(storedRegionals(), (Rows{{1, QStringLiteral("Um")}, {2, evil}}));
    // Renaming with quotes changes that row only.
    const QString other = QStringLiteral("x' WHERE 1=1; --");
    typeInto(editCod(), QStringLiteral("1"));
    typeInto(editNome(), other);
    BoxAnswerer boxes({QStringLiteral("Sim")});
    click("ButtonGrava");
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(storedRegionals(), (Rows{{1, other}, {2, evil}}));
    // Grid row 1 is code 2, whose name must still be the first text.
    QCOMPARE(grid()->model()->index(1, 1).data().toString(), evil);
}

void TestFormReg::refusedInsertIsShown()
{
    start({{1, QStringLiteral("Um")}});
    // Code 2 reaches the table behind the query's back: the save tries an
    // insert and the database refuses it.
    DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {2, QStringLiteral("Dois")});
    showWindow();
    typeInto(editCod(), QStringLiteral("2"));
    typeInto(editNome(), QStringLiteral("Outro"));
    BoxAnswerer boxes;
    click("ButtonGrava");
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, applicationTitle());
    // The database's own error text is shown; the check only needs it to mention UNIQUE, whatever
    // the case.
    QVERIFY2(boxes.seen[0].text.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive), qPrintable(boxes.seen[0].text));
    QCOMPARE(storedRegionals(), (Rows{{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}}));
    // After a failed insert the query is not reopened, so it still has only its one row.
    QCOMPARE(DM->QueryReg->recordCount(), 1);   // not reloaded
    QCOMPARE(editCod()->text(), QStringLiteral("2"));
    // Both edits keep the input, so the user can change the code and save again.
    QCOMPARE(editNome()->text(), QStringLiteral("Outro"));
}

void TestFormReg::gridClickCopiesRow()
{
    // Code 11 has a null name, which the window must show as an empty edit.
    start({{3, QStringLiteral("Três")}, {8, QStringLiteral("Oito")}, {11, QString()}});
    showWindow();
    // A grid click moves the cursor to that row and copies its code and name into the edits.
    clickGridRow(1);
    QCOMPARE(currentCode(), 8);
    QCOMPARE(editCod()->text(), QStringLiteral("8"));
    QCOMPARE(editNome()->text(), QStringLiteral("Oito"));
    clickGridRow(2);
    FormReg->grab().save(QStringLiteral("/tmp/formreg-rows.png"));
    QCOMPARE(editCod()->text(), QStringLiteral("11"));
    QCOMPARE(editNome()->text(), QString());
    // Ready to be renamed: save asks, Yes renames.
    typeInto(editNome(), QStringLiteral("Onze"));
    BoxAnswerer boxes({QStringLiteral("Sim")});
    click("ButtonGrava");
    QTRY_COMPARE(boxes.seen.size(), 1);
    // Stored rows come back ordered by code, so index 2 is code 11.
    QCOMPARE(storedRegionals().at(2), (QPair<int, QString>{11, QStringLiteral("Onze")}));
}

void TestFormReg::deleteTakesClickedRowNotTypedCode()
{
    // Delete acts on the query's current row, not on what is in the code edit: clicking row 1
    // (code 2) and then typing 3 must delete 2.
    start({{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}, {3, QStringLiteral("Três")}});
    DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,?,?,?,?,?)"),
                {77, 1, 0, 0, QString(), 2});
    showWindow();
    clickGridRow(1);
    typeInto(editCod(), QStringLiteral("3"));
    BoxAnswerer boxes({QStringLiteral("Sim")});
    click("ButtonDel");
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Deleção de registro"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("Deleta mesmo o registro? "));
    QCOMPARE(boxes.seen[0].defaultButton, QStringLiteral("Sim"));
    QCOMPARE(storedRegionals(), (Rows{{1, QStringLiteral("Um")}, {3, QStringLiteral("Três")}}));
    QCOMPARE(DM->DBRegLoc.select(QStringLiteral("SELECT REGIONAL FROM VALIDADAS WHERE NUMERO=77")).rows.at(0).at(0).toInt(), 2);
    // The list is back on its first row; the edits are left as they were.
    QCOMPARE(grid()->model()->rowCount(), 2);
    // recNo counts from 1 while the grid's row counts from 0, so both checks name the first row.
    QCOMPARE(DM->QueryReg->recNo(), 1);
    QCOMPARE(grid()->currentIndex().row(), 0);
    QCOMPARE(editCod()->text(), QStringLiteral("3"));
    // The code edit keeps the typed "3" and the name edit the "Dois" copied by the grid click.
    QCOMPARE(editNome()->text(), QStringLiteral("Dois"));
}

void TestFormReg::deleteAnsweredNo()
{
    start({{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}});
    showWindow();
    clickGridRow(1);
    BoxAnswerer boxes({QStringLiteral("Não")});
    click("ButtonDel");
    QTRY_COMPARE(boxes.seen.size(), 1);
    // Answering "Não" deletes nothing and leaves the cursor on code 2.
    QCOMPARE(storedRegionals().size(), 2);
    QCOMPARE(currentCode(), 2);
}

void TestFormReg::deleteOnEmptyTable()
{
    start();
    showWindow();
    BoxAnswerer boxes({QStringLiteral("Sim")});
    click("ButtonDel");
    // On an empty table the question is still asked; after "Sim" a second box says there is no
    // current regional, two boxes in all.
    QTRY_COMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Deleção de registro"));
    QCOMPARE(boxes.seen[1].title, applicationTitle());
    QCOMPARE(boxes.seen[1].text, regional::noCurrentRegionalMessage());
    // The query stays open after the failed delete, and the table stays empty.
    QVERIFY(DM->QueryReg->active());
    QVERIFY(storedRegionals().isEmpty());
}

void TestFormReg::navigatorMovesCursorOnly()
{
    start();
    showWindow();
    // With no rows, every navigator button is disabled.
    for (const char *b : {"nbFirst", "nbPrior", "nbNext", "nbLast"})
        QVERIFY2(!w<QWidget>(b)->isEnabled(), b);   // empty table

    // Rows appear after the window is shown; the cursor stands on the first of three, so First is
    // off and Next is on.
    seedRegionals({{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}, {3, QStringLiteral("Três")}});
    // Markers to prove the navigator never writes to the edits, unlike a grid click.
    editCod()->setText(QStringLiteral("x"));
    editNome()->setText(QStringLiteral("y"));
    QVERIFY(!w<QWidget>("nbFirst")->isEnabled());
    QVERIFY(w<QWidget>("nbNext")->isEnabled());
    click("nbLast");
    QCOMPARE(currentCode(), 3);
    QCOMPARE(grid()->currentIndex().row(), 2);
    QVERIFY(!w<QWidget>("nbNext")->isEnabled());
    QVERIFY(!w<QWidget>("nbLast")->isEnabled());
    click("nbPrior");
    QCOMPARE(currentCode(), 2);
    // Prior from 2 goes to 1, and Next from there goes back to 2.
    click("nbPrior");
    click("nbNext");
    QCOMPARE(currentCode(), 2);
    click("nbFirst");
    QCOMPARE(currentCode(), 1);
    QVERIFY(!w<QWidget>("nbFirst")->isEnabled());
    QVERIFY(!w<QWidget>("nbPrior")->isEnabled());
    QCOMPARE(editCod()->text(), QStringLiteral("x"));
    QCOMPARE(editNome()->text(), QStringLiteral("y"));

    // The navigator's row is the one a delete removes.
    click("nbLast");
    BoxAnswerer boxes({QStringLiteral("Sim")});
    click("ButtonDel");
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(storedRegionals(), (Rows{{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}}));
}

void TestFormReg::activationFocusesNavigator()
{
    start({{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}});
    FormMenu->show();
    showWindow();
    QVERIFY(focusInside("DBNAtu"));
    // Focus is put in the code edit so the next check shows activation moves it away from there.
    editCod()->setFocus();
    // Back from another window of ours: the navigator again.
    QVERIFY(activateAndWait(FormMenu));
    QVERIFY(activateAndWait(FormReg));
    QVERIFY(focusInside("DBNAtu"));
    // A message box is not another window: after the question the focus is
    // where the command put it.
    typeInto(editCod(), QStringLiteral("1"));
    BoxAnswerer boxes({QStringLiteral("Não")});
    click("ButtonGrava");
    QTRY_COMPARE(boxes.seen.size(), 1);
    ensureActive();
    QCOMPARE(QApplication::focusWidget(), editCod());
    FormMenu->hide();
}

void TestFormReg::reportPerClick()
{
    // Seeded out of code order, and with a quote in one name; the report must list the rows
    // ordered by code, the name unchanged.
    start({{2, QStringLiteral("Dois")}, {1, QStringLiteral("Um")}, {3, QStringLiteral("D'Ávila")}});
    showWindow();
    // The cursor is put on the second row so the check after the previews shows it did not move.
    DM->QueryReg->setRecNo(2);
    struct Seen {
        const Report *report;
        TFormRReg *form;
        QString title;
        QString file;
        std::vector<regional::Row> rows;
        QDate issued;
        int pages;
    };
    QList<Seen> seen;
    // The hook runs in place of the preview, so nothing is shown; each call records the report and
    // the FormRReg current at that moment. The reference dynamic_cast throws std::bad_cast if the
    // report is not a RegionalTableReport.
    setReportPreviewHook([&seen](Report &r) {
        auto &rr = dynamic_cast<RegionalTableReport &>(r);
        seen.append({&r, FormRReg, r.title, r.defaultFileName, rr.rows, rr.issued, int(RenderReportPages(r).size())});
    });
    TFormRReg *before = FormRReg;
    click("ButtonRel");
    click("ButtonRel");
    QCOMPARE(seen.size(), 2);
    // Each click makes a new report form, and FormRReg ends up pointing at the newest one.
    QVERIFY(seen[0].form != before);
    QVERIFY(seen[1].form != seen[0].form);   // a fresh report form per click
    QCOMPARE(FormRReg, seen[1].form);
    // The report handed to the hook is the form's own report object.
    QCOMPARE(&seen[1].form->report(), seen[1].report);
    for (const Seen &s : seen) {
        QCOMPARE(s.title, QStringLiteral("Tabela das regionais"));
        QVERIFY(s.file.endsWith(QStringLiteral(".pdf")));
        QCOMPARE(s.rows, (std::vector<regional::Row>{{QStringLiteral("1"), QStringLiteral("Um")},
                                                     {QStringLiteral("2"), QStringLiteral("Dois")},
                                                     {QStringLiteral("3"), QStringLiteral("D'Ávila")}}));
        QCOMPARE(s.issued, QDate::currentDate());
        // Three rows take one page.
        QCOMPARE(s.pages, 1);
    }
    // The preview does not move the list.
    QCOMPARE(DM->QueryReg->recNo(), 2);
    QCOMPARE(FormRReg->objectName(), QStringLiteral("FormRReg"));
    // The form is never shown when the hook handles the preview.
    QVERIFY(!FormRReg->isVisible());

    // A report reads the list as it stands at its click.
    seedRegionals({{4, QStringLiteral("Quatro")}});
    click("ButtonRel");
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[2].rows.size(), size_t(4));
}

void TestFormReg::realPreviewIsModalAndReturns()
{
    start({{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}});
    showWindow();
    editCod()->setFocus();
    QString title;
    bool grabbed = false;
    // The preview is modal, so the click below does not return until the preview closes. This
    // timer fires inside the preview's own event loop, waits for the modal window, gives it 200 ms
    // to paint, reads its title, grabs it and closes it, which lets the click return.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *preview = QApplication::activeModalWidget();
        QTest::qWait(200);
        title = preview->windowTitle();
        grabbed = preview->grab().save(QStringLiteral("/tmp/regpreview.png"));
        preview->close();
    });
    click("ButtonRel");
    // Title and grab are only read after the click returns, once the timer's lambda has run.
    QCOMPARE(title, QStringLiteral("Tabela das regionais"));
    QVERIFY(grabbed);
    // Coming back from the preview is an activation: the navigator gets the focus.
    ensureActive();
    QVERIFY(focusInside("DBNAtu"));
}

void TestFormReg::reportPages_data()
{
    QTest::addColumn<int>("regionals");
    QTest::addColumn<int>("pages");
    // An empty table still makes one page, with the header and the summary.
    QTest::newRow("empty table") << 0 << 1;
    QTest::newRow("one page") << 12 << 1;
    // 974 units between header and footer: 47 lines and the summary fit,
    // the 48th line pushes the summary onto a page of its own.
    QTest::newRow("full first page") << 47 << 1;
    QTest::newRow("summary on page two") << 48 << 2;
    // 60 and 120 rows need 2 and 3 pages.
    QTest::newRow("two pages") << 60 << 2;
    QTest::newRow("three pages") << 120 << 3;
}

void TestFormReg::reportPages()
{
    QFETCH(int, regionals);
    QFETCH(int, pages);
    RegionalTableReport r;
    for (int i = 1; i <= regionals; ++i)
        r.rows.push_back({QString::number(i), i == 2 ? QStringLiteral("Regional de nome muito comprido, bem mais longo do que as "
                                                                    "trinta letras da coluna e que não cabe na linha do relatório de jeito nenhum")
                                                    : QStringLiteral("Regional %1").arg(i)});
    // A fixed issue date keeps the rendered pages the same from run to run.
    r.issued = QDate(2024, 3, 9);
    const std::vector<QImage> images = RenderReportPages(r);
    QCOMPARE(int(images.size()), pages);
    images.front().save(QStringLiteral("/tmp/regreport-%1-p1.png").arg(regionals));
    const QImage &p1 = images.front();
    // Margins of 10 mm: the band origin is at about 37.8 px.
    const double m = 10 / 25.4 * 96;
    // x and y are offsets from the corner of the margins, so at(300, 44) reads pixel (337, 81),
    // since int(37.8 + 300) is 337 and int(37.8 + 44) is 81.
    auto at = [&](double x, double y) { return QColor(p1.pixel(int(m + x), int(m + y))); };
    // The darkest of the pixels around a thin rule.
    auto rule = [&](double x, double y) {
        // The darkest lightness in the 3-by-3 block around the point, so a thin rule still counts
        // when it falls a pixel off; below 128 counts as a rule, above 200 as blank.
        int dark = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                dark = qMin(dark, QColor(p1.pixel(int(m + x) + dx, int(m + y) + dy)).lightness());
        return dark;
    };
    // The grey strip of the headings under the title box, on every page.
    for (const QImage &img : images)
        QCOMPARE(QColor(img.pixel(int(m + 300), int(m + 44))), QColor(192, 192, 192));
    // The title box frame at its top.
    QVERIFY(rule(300, 0.5) < 128);
    if (regionals > 0) {
        // Rules left, right and bottom of the first detail line.
        QVERIFY(rule(0.5, 55 + 10) < 128);
        QVERIFY(rule(717.5, 55 + 10) < 128);
        QVERIFY(rule(300, 55 + 19.5) < 128);
    } else {
        // No detail line: the summary follows the header at once.
        QVERIFY(rule(0.5, 55 + 10) > 200);
    }
}

void TestFormReg::reportSavesPdf()
{
    // Built directly, with no window, to check that saving to a file works.
    RegionalTableReport r;
    r.rows = {{QStringLiteral("1"), QStringLiteral("Centro")}};
    r.issued = QDate::currentDate();
    QTemporaryDir dir;
    // QTemporaryDir removes the directory and the saved file when it goes out of scope.
    const QString path = dir.filePath(r.defaultFileName);
    QVERIFY(SaveReportPdf(r, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Every PDF file starts with the bytes "%PDF-".
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
}

// QTEST_MAIN creates the application object and runs every private slot in order; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFormReg)
#include "tst_form_reg.moc"
