// The validation window driven as the operator drives it: keys, clicks and
// the boxes it shows.
#include "app/UnitMenu.h"
#include "app/UnitVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/validation.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "support/cards.h"
#include "support/controls.h"
#include "support/diskfull.h"
#include "support/failedcommit.h"
#include "support/fixture.h"
#include "UnitCart.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <QProgressDialog>
#include <QTimer>
#include <cstring>

namespace {

// The authentication password. Tests that need the coded form of a card put it in wsenhacart, and
// the expected codes are computed from it through CodAut.
const QString kSenha = QStringLiteral("QW3RT");

// Builds the coded form of card n: the number padded with zeros to five digits, a literal '0',
// then CodAut's code for the card under kSenha and the current Copia. For card 1234 it begins
// "01234" + "0". typedCard_messages takes the first six characters as the number part and the last
// five as the code.
QString coded(int n)
{
    // Makes sure the card is available before its code is computed, as init does for the fixed
    // cards the tests type.
    needCard(n);
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) + QLatin1Char('0') + CodAut(n, kSenha, Copia);
}

int savedCount()
{
    // COUNT(*) always yields exactly one row, so rows[0][0] is the number of saved validations in
    // VALIDADAS.
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows[0][0].toInt();
}

// The card numbers of the in-memory movement table DM->TableVal, in its record order. Tests
// compare this list to expected lists, so order matters where several cards are typed.
QList<int> movementNumbers()
{
    QList<int> out;
    const int c = DM->TableVal->fieldIndex(QStringLiteral("Numero"));
    for (int i = 0; i < DM->TableVal->recordCount(); ++i)
        out << DM->TableVal->valueAt(i, c).toInt();
    return out;
}

// Reads the file through a separate Table of its own, so the result shows what is on disk rather
// than what the window holds in memory. It is used both on the movement file Validadas.cds and on
// import files.
QList<int> fileNumbers(const QString &file)
{
    Table t;
    t.setFileName(file);
    t.open();
    QList<int> out;
    const int c = t.fieldIndex(QStringLiteral("Numero"));
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, c).toInt();
    // Closed again so the window's own table can keep working with the file afterwards.
    t.close();
    return out;
}

bool isSaved(int numero)
{
    // True if at least one saved row has this number.
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS WHERE NUMERO=?1"), {numero}).rows[0][0].toInt() > 0;
}

// Writes a saved validation straight into VALIDADAS with the same SQL the program uses. The check
// digit comes from dg11, and the last two bound values are 0 and an empty string. The window is
// not told, so tests that need the saved list to show the row close and reopen DM->QueryVal.
void saveDirect(int numero, int lote, int lan)
{
    DM->DBRegLoc.exec(validation::insertRowSQL(), {numero, dg11(QString::number(numero)).toInt(), lote, lan, 0, QString()});
}

} // namespace

// Drives FormVal through its widgets. init builds a fresh ShowFixture and opens the window before
// every test, and cleanup tears both down, so no test sees another's cards, files or globals.
class TestFormVal : public QObject {
    Q_OBJECT

private:
    // Owned for one test only: created in init and destroyed in cleanup. Its folder holds the
    // show's files and its sounds record what was played.
    std::unique_ptr<ShowFixture> m_fx;

    // Finds a control of FormVal by object name through control<T>; QWidget unless a type is asked
    // for.
    template <typename T = QWidget>
    T *w(const char *name) { return control<T>(FormVal, name); }
    QLineEdit *edit(const char *name) { return w<QLineEdit>(name); }
    QAbstractButton *button(const char *name) { return w<QAbstractButton>(name); }
    QLabel *label(const char *name) { return w<QLabel>(name); }

    // Typing as at the keyboard: the field gets the focus, its text is
    // replaced and Enter is pressed.
    void typeEnter(const char *name, const QString &text)
    {
        QLineEdit *e = edit(name);
        // The focus change comes first, and the pending events are run, so that whatever the field
        // does on getting focus happens before its text is replaced.
        e->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        // With everything selected, the typed keys replace the old text instead of adding to it.
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
        // Return sets off the field's Enter handling, which is what moves focus or takes the card.
        QTest::keyClick(e, Qt::Key_Return);
    }
    // EditVal is the field where cards are typed.
    void typeCard(const QString &card) { typeEnter("EditVal", card); }
    // Sets the text without focus or keys, so no Enter or leave handling runs; tests use it to
    // prepare fields quietly.
    void setField(const char *name, const QString &text) { edit(name)->setText(text); }

    void clickPanel(const char *name)
    {
        QWidget *p = w(name);
        // Clicks at the centre of the panel, where its click handler responds.
        QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
    }

    // The window manager gives the focus back to the window when a box
    // closes; the offscreen platform leaves that to us.
    void reactivate() { QVERIFY(activateAndWait(FormVal)); }

    // Shows the window and waits until it is active; any failure fails the test.
    void openWindow() { QVERIFY(showActive(FormVal)); }

    // Types the cards 10, 11 and 12, then "Salvar o movimento" while the
    // movement's file is write-protected: `text` is the one box shown,
    // `rights` the file's own, to give back.
    void saveWithMovementFileProtected(QString &text, QFile::Permissions &rights)
    {
        typeCard(withDigit(10));
        typeCard(withDigit(11));
        typeCard(withDigit(12));
        // Relative to the working directory, which the tests treat as the show's folder.
        QFile file(QStringLiteral("Validadas.cds"));
        // The rights are stored first so the caller can restore them; the fixture's folder would
        // otherwise keep a file nobody can write.
        rights = file.permissions();
        // Read-only for owner, group and others, so rewriting the movement file fails while the
        // database still accepts the rows.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Collects every box shown while the save runs; the save is expected to show exactly one.
        BoxAnswerer boxes;
        button("ButtonSalva")->click();
        // A failing QVERIFY or QCOMPARE here only returns from this helper, so both callers check
        // QTest::currentTestFailed before going on.
        QCOMPARE(boxes.seen.size(), 1);
        text = boxes.seen[0].text;
    }

    // An import file of that name in the show's folder holding the cards
    // (batch 5, entry the card's last two digits); returns its path.
    QString writeImportFile(const QString &name, const QList<int> &cards, int regional = 0)
    {
        // The file lies in the fixture's folder and is removed with it.
        const QString path = m_fx->folder.file(name);
        Table t;
        t.setFileName(path);
        // Gives the import file the same fields as the movement table, so the window's import can
        // read it.
        TDM::defineValidadas(&t);
        t.createDataSet();
        for (int n : cards) {
            t.append();
            t.fieldByName("Numero").setAsInteger(n);
            t.fieldByName("Digito").setAsInteger(dg11(QString::number(n)).toInt());
            t.fieldByName("Lote").setAsInteger(5);
            // The entry is the card's last two digits, e.g. card 2034 gets entry 34; every row is
            // in batch 5 and has a dg11 check digit.
            t.fieldByName("Lan").setAsInteger(n % 100);
            t.fieldByName("Regional").setAsInteger(regional);
            t.post();
        }
        // Closed before the path is returned so the window can open the file itself.
        t.close();
        return path;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
        // No password by default, so cards are taken in their digit form unless a test sets one.
        wsenhacart.clear();
        Copia = 1;
        // The window's globals for the last card, batch and entry are zeroed so a value left by an
        // earlier test cannot change where the next card goes.
        UnitVal::aa = UnitVal::wlote = UnitVal::wlan = 0;
        // Every card number the tests type is made available up front.
        for (int n : {10, 11, 12, 15, 500, 1234, 12345})
            needCard(n);
        // Opened last, after the data is ready, so the window's activation sees a clean state.
        openWindow();
    }
    void cleanup()
    {
        // Cleared so a hook that captures one test's file path cannot answer the next test's file
        // dialog.
        TFormVal::openDialogHook = nullptr;
        if (FormVal)
            FormVal->hide();
        // Destroying the fixture removes the folder and files of this test.
        m_fx.reset();
        wsenhacart.clear();
    }

    // ------------------------------------------------------------ layout
    void layout_controlsAndCaptions()
    {
        QCOMPARE(FormVal->windowTitle(), QStringLiteral("Validação de cartelas"));
        // The window's size is fixed at 874×687.
        QCOMPARE(FormVal->size(), QSize(874, 687));
        QCOMPARE(FormVal->objectName(), QStringLiteral("FormVal"));
        const QList<QPair<const char *, QString>> buttons = {
            {"BottonVF", "Validação por faixa"},
            {"ButtonLoc", "Localizar cartela"},
            {"ButtonRem", "Retirar cartela"},
            {"ButtonImp", "Importar movimento de validação externa"},
            {"ButtonSalva", "Salvar o movimento"},
            {"ButtonDelLote", "descartar um lote"},
            {"ButtonDelMov", "descartar o movimento"},
            {"ButtonFaixaConfirma", "Confirma"},
            {"ButtonFaixaDesiste", "Desiste"},
            {"ButtonSelImp", "Selecionar arquivo"},
            {"ButtonSaiImp", "Sai"},
            {"ButtonDescConfirma", "Confirma"},
            {"ButtonZeraDesiste", "Desiste"},
            {"ButtonLocaliza", "Localiza"},
            {"ButtonLocSai", "Sai"},
        };
        // Structured bindings over the pairs: each button's caption must match exactly.
        for (const auto &[name, text] : buttons)
            QCOMPARE(button(name)->text(), text);
        QCOMPARE(button("ButtonDigito")->toolTip(), QStringLiteral("Calcula o dígito da cartela"));
        // The digit button must have an accessible name, because its tooltip alone does not name
        // it.
        QVERIFY(!button("ButtonDigito")->accessibleName().isEmpty());
        QCOMPARE(label("PanelMVC")->text(), QStringLiteral("Movimento de validação de cartelas"));
        QCOMPARE(label("PanelImportar")->text(), QStringLiteral("Salvar cartelas importadas"));
        QCOMPARE(label("PanelIPT")->text(), QStringLiteral("Importar validação externa"));
        // The "Importar validação externa" panel starts disabled.
        QVERIFY(!label("PanelIPT")->isEnabled());
        QCOMPARE(w<QProgressBar>("PBImp")->maximum(), 100);
        // The removal, find, range and import panels are all hidden when the window opens.
        for (const char *p : {"PanelDel", "PanelDelVal", "PanelDelLote", "PanelDelMov", "PanelLocaliza", "PanelFaixa", "PanelImp"})
            QVERIFY2(!w(p)->isVisible(), p);
        for (const char *p : {"Panel1", "Panel2", "PanelCV", "GridValidadas", "GridVal", "EditReg", "EditVal"})
            QVERIFY2(w(p)->isVisible(), p);
        // The pictures lie exactly under their panels.
        QCOMPARE(w("ImageCV")->geometry(), w("PanelCV")->geometry());
        QCOMPARE(w("ImageMVC")->geometry(), w("PanelMVC")->geometry());
        QCOMPARE(w("ImageIPT")->geometry(), w("PanelIPT")->geometry());
        QCOMPARE(w("ImageImportar")->geometry(), w("PanelImportar")->geometry());
        // Every edit is labelled.
        for (QLineEdit *e : FormVal->findChildren<QLineEdit *>()) {
            // An edit counts as labelled when some QLabel of the window has it as its buddy; the
            // loop just ORs over every label.
            bool labelled = false;
            for (QLabel *l : FormVal->findChildren<QLabel *>())
                labelled = labelled || l->buddy() == e;
            QVERIFY2(labelled, qPrintable(e->objectName()));
        }
    }

    void layout_columnTitles_data()
    {
        // Each row names a grid and gives its column titles in order, compared character by
        // character, leading spaces and final dots included.
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("saved") << "GridValidadas" << QStringList{" Lote", "LAN", "Cartela", "Dígito", "Cod.Aut.", "Reg"};
        QTest::newRow("movement") << "GridVal" << QStringList{"Lote", "Lan", "Cartela", "Dígito", "Cod.Aut.", "Reg."};
        QTest::newRow("import") << "DBGrid1" << QStringList{"Lote", "Lan", "Cartela", "Dígito", "Cod.Aut.", "Reg"};
    }
    void layout_columnTitles()
    {
        QFETCH(QString, grid);
        QFETCH(QStringList, titles);
        // Fails at once if no table view has that name, before its model is touched.
        auto *view = FormVal->findChild<QTableView *>(grid);
        QVERIFY(view);
        QStringList got;
        // Reads the horizontal header of every column the model has, so an extra or missing column
        // also fails the comparison.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            got << view->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(got, titles);
    }

    void layout_tabOrderAndFirstFocus()
    {
        // EditReg must hold the focus as soon as the window opens.
        QCOMPARE(QApplication::focusWidget(), w("EditReg"));
        const QStringList expected = {"EditReg", "EditLoteAt", "EditOrdem", "EditVal", "GridVal", "ButtonDigito",
                                      "ButtonSalva", "ButtonDelMov", "ButtonDelLote", "GridValidadas", "BottonVF",
                                      "ButtonLoc", "ButtonRem", "ButtonImp"};
        QStringList got;
        // The walk starts at EditReg and follows nextInFocusChain, so it reproduces what repeated
        // Tab presses would visit.
        QWidget *x = w("EditReg");
        for (int i = 0; i < expected.size(); ++i) {
            // Records the current widget before moving on, so the last step beyond ButtonImp is
            // taken but never checked.
            got << x->objectName();
            do
                x = x->nextInFocusChain();
            while (!(x->focusPolicy() & Qt::TabFocus) || !x->isVisibleTo(FormVal) || x->isWindow());
        }
        QCOMPARE(got, expected);
    }

    // Saves pictures of the window to the temporary directory in four states: main view, range
    // panel, import panel, and the removal and find panels together. Only the saves themselves are
    // checked.
    void grab_png()
    {
        // Gives the movement grid a row; 415 gives the saved grid one.
        typeCard(withDigit(12345));
        saveDirect(10, 1, 1);
        clickPanel("PanelCV");
        const QString out = QDir::temp().filePath(QStringLiteral("formval.png"));
        QVERIFY(FormVal->grab().save(out));
        button("BottonVF")->click();
        QVERIFY(FormVal->grab().save(QDir::temp().filePath(QStringLiteral("formval_faixa.png"))));
        button("ButtonFaixaDesiste")->click();
        button("ButtonImp")->click();
        QVERIFY(FormVal->grab().save(QDir::temp().filePath(QStringLiteral("formval_imp.png"))));
        button("ButtonSaiImp")->click();
        typeCard(withDigit(12345));   // already in the movement: the removal panel
        // Opens the find panel while the removal panel is still up, so one picture shows both.
        button("ButtonLoc")->click();
        QVERIFY(FormVal->grab().save(QDir::temp().filePath(QStringLiteral("formval_paineis.png"))));
    }

    // ------------------------------------------------------------ typed cards
    void enterMovesFocusAndRegionalExit()
    {
        // Adds regional 7 and reopens QueryReg so the lookup can see the new row.
        DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?1,?2)"), {7, QStringLiteral("Centro")});
        DM->QueryReg->close();
        DM->QueryReg->open();
        // "007" is read as a number: after Enter the field shows "7", the label shows the
        // regional's name, and the query is positioned on code 7.
        typeEnter("EditReg", QStringLiteral("007"));
        QCOMPARE(QApplication::focusWidget(), w("EditLoteAt"));
        QCOMPARE(edit("EditReg")->text(), QStringLiteral("7"));
        QCOMPARE(label("LabelReg")->text(), QStringLiteral("Centro"));
        QCOMPARE(DM->QueryReg->fieldByName("CODREG").asInteger(), 7);
        typeEnter("EditLoteAt", QStringLiteral("3"));
        QCOMPARE(QApplication::focusWidget(), w("EditOrdem"));
        // An empty entry field still moves the focus on, to the card field.
        typeEnter("EditOrdem", QString());
        QCOMPARE(QApplication::focusWidget(), w("EditVal"));
        // Text that is not a number turns into "0" and the regional label is cleared.
        typeEnter("EditReg", QStringLiteral("abc"));
        QCOMPARE(edit("EditReg")->text(), QStringLiteral("0"));
        QCOMPARE(label("LabelReg")->text(), QString());
        // A number with no regional row also leaves the label empty.
        typeEnter("EditReg", QStringLiteral("99"));
        QCOMPARE(label("LabelReg")->text(), QString());
    }

    void typedCard_withoutPassword()
    {
        setField("EditReg", QStringLiteral("99"));
        setField("EditLoteAt", QStringLiteral("3"));
        // Card 12345 in its digit form with a leading zero: digitCalculator shows that 12345's
        // digit is 5.
        typeCard(QStringLiteral("0123455"));
        QCOMPARE(movementNumbers(), QList<int>{12345});
        // A taken card plays beep.wav exactly once.
        QCOMPARE(m_fx->sounds.played, QStringList{"beep.wav"});
        QCOMPARE(edit("EditVal")->text(), QString());
        QCOMPARE(QApplication::focusWidget(), w("EditVal"));
        // The batch stays as set. The entry was empty, which goes in as 0, and the field then
        // shows the next entry, 1.
        QCOMPARE(edit("EditLoteAt")->text(), QStringLiteral("3"));
        QCOMPARE(edit("EditOrdem")->text(), QStringLiteral("1"));
        DM->TableVal->first();
        QCOMPARE(DM->TableVal->fieldByName("Lan").asInteger(), 0);
        // Regional 99 is stored even though it has no row in REGIONAIS.
        QCOMPARE(DM->TableVal->fieldByName("Regional").asInteger(), 99);
        QCOMPARE(w<QTableView>("GridVal")->model()->rowCount(), 1);
        typeCard(withDigit(10));
        DM->TableVal->locate("Numero", {10});
        // The second card takes the entry the field showed after the first one.
        QCOMPARE(DM->TableVal->fieldByName("Lan").asInteger(), 1);
    }

    // A card typed on a full disk is not taken: the box says so, the file and
    // the movement keep the cards they had (also over the batch roll-over),
    // the fields stay as typed, and Enter again once there is room takes it.
    void typedCard_fullDisk_data()
    {
        // Each row gives the entry the card is typed at, and the batch and entry fields after it
        // is finally taken. Entry 5 is followed by 6 in the same batch; entry 100 rolls over to
        // entry 1 of batch 4.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("batchAfter");
        QTest::addColumn<QString>("entryAfter");
        QTest::newRow("next entry") << QStringLiteral("5") << QStringLiteral("3") << QStringLiteral("6");
        QTest::newRow("batch roll-over") << QStringLiteral("100") << QStringLiteral("4") << QStringLiteral("1");
    }
    void typedCard_fullDisk()
    {
        QFETCH(QString, entry);
        QFETCH(QString, batchAfter);
        QFETCH(QString, entryAfter);
        setField("EditLoteAt", QStringLiteral("3"));
        setField("EditOrdem", QStringLiteral("1"));
        typeCard(withDigit(10));
        typeCard(withDigit(11));
        QFile file(QStringLiteral("Validadas.cds"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes before the failure, to prove afterwards that nothing in it changed.
        const QByteArray before = file.readAll();
        file.close();
        setField("EditOrdem", entry);
        {
            // For this scope the file may not grow beyond its present size, so writing card 12
            // fails. Leaving the scope lifts the limit and ends the box collection.
            FileSizeLimit full(before.size());
            BoxAnswerer boxes;
            typeCard(withDigit(12));
            QCOMPARE(boxes.seen.size(), 1);
            const QString text = boxes.seen[0].text;
            QVERIFY2(text.contains(QStringLiteral("Validadas.cds")), qPrintable(text));
            QVERIFY2(text.endsWith(QStringLiteral("A cartela 12 não foi registrada; digite-a de novo quando houver espaço.")),
                     qPrintable(text));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the same file; 510 shows the movement table is still open after the
        // failure.
        QCOMPARE(file.readAll(), before);
        file.close();
        QVERIFY(DM->TableVal->active());
        QCOMPARE(movementNumbers(), (QList<int>{10, 11}));
        QCOMPARE(w<QTableView>("GridVal")->model()->rowCount(), 2);
        // The card field keeps the card, so Enter alone can try again; the batch and entry fields
        // keep what was typed.
        QCOMPARE(edit("EditVal")->text(), withDigit(12));
        QCOMPARE(edit("EditLoteAt")->text(), QStringLiteral("3"));
        QCOMPARE(edit("EditOrdem")->text(), entry);
        // Room again: Enter takes the card, with the batch and entry it was typed with.
        reactivate();
        // Enter with the text already in place, after the box has taken the focus away and given
        // it back.
        edit("EditVal")->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(edit("EditVal"), Qt::Key_Return);
        QList<int> onDisk = fileNumbers(QStringLiteral("Validadas.cds"));
        // Sorted so the check does not depend on the order the file stores records in.
        std::sort(onDisk.begin(), onDisk.end());
        QCOMPARE(onDisk, (QList<int>{10, 11, 12}));
        QVERIFY(DM->TableVal->locate("Numero", {12}));
        QCOMPARE(DM->TableVal->fieldByName("Lote").asInteger(), 3);
        // Compared as strings because `entry` is the typed text: 5 or 100.
        QCOMPARE(DM->TableVal->fieldByName("Lan").asString(), entry);
        QCOMPARE(edit("EditLoteAt")->text(), batchAfter);
        QCOMPARE(edit("EditOrdem")->text(), entryAfter);
    }

    // Every accepted card is on disk at once, before the window or the program closes.
    void typedCard_onDiskAtOnce()
    {
        typeCard(withDigit(12));
        typeCard(withDigit(500));
        // A separate table opened on the file while the window still holds it, so the check reads
        // the disk and not the window's memory.
        Table onDisk;
        onDisk.setFileName(QStringLiteral("Validadas.cds"));
        onDisk.open();
        QCOMPARE(onDisk.recordCount(), 2);
        QVERIFY(onDisk.locate(QStringLiteral("Numero"), {500}));
    }

    void typedCard_messages_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("title");
        // "123454" is card 12345 with the digit 4, while its right digit is 5.
        QTest::newRow("wrong digit") << false << "123454" << "Verificação do dígito";
        // An 11-digit coded form is refused while no password is set.
        QTest::newRow("11 digits without password") << false << "12345012345" << "Senha de autenticação";
        // With a password set, the plain digit form is refused in its turn.
        QTest::newRow("digit form with password") << true << "123455" << "Senha de autenticação";
        QTest::newRow("wrong code") << true << "wrongcode" << "Código de autenticação inválido";
    }
    void typedCard_messages()
    {
        QFETCH(bool, password);
        QFETCH(QString, card);
        QFETCH(QString, title);
        if (password)
            wsenhacart = kSenha;
        if (card == QLatin1String("wrongcode")) {
            // Starts from the right code for 12345 and replaces its last five characters with
            // "11111", or with "22222" when the code already ends in "11111", so the result is
            // surely wrong.
            const QString good = coded(12345);
            card = good.left(6) + (good.right(5) == QLatin1String("11111") ? "22222" : "11111");
        }
        // Answers the next box with "OK" and records its title and text.
        auto box = answerNextBox(QStringLiteral("OK"));
        typeCard(card);
        QVERIFY(box->seen);
        QCOMPARE(box->title, title);
        QVERIFY(movementNumbers().isEmpty());
        // A refused card stays in the field as typed, and no sound is played.
        QCOMPARE(edit("EditVal")->text(), card);
        QVERIFY(m_fx->sounds.played.isEmpty());
    }

    void typedCard_codeFormWithPassword()
    {
        wsenhacart = kSenha;
        typeCard(coded(1234));
        QCOMPARE(movementNumbers(), QList<int>{1234});
        DM->TableVal->first();
        // The code stored with the card is the one CodAut gives for the number, the password and
        // the current Copia.
        QCOMPARE(DM->TableVal->fieldByName("CodAut").asString(), CodAut(1234, kSenha, Copia));
    }

    void typedCard_conversionErrorBox()
    {
        auto box = answerNextBox(QStringLiteral("OK"));
        // A letter in the card makes the number conversion fail.
        typeCard(QStringLiteral("12a455"));
        QVERIFY(box->seen);
        // A failed conversion is reported under the program's general box title.
        QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
        QVERIFY(movementNumbers().isEmpty());
    }

    void typedCard_rollOver9999()
    {
        // Batch 9999 at entry 100, the last entry of the last valid batch.
        setField("EditLoteAt", QStringLiteral("9999"));
        setField("EditOrdem", QStringLiteral("100"));
        typeCard(withDigit(10));
        // Taking card 10 rolls the batch over to 10000 and the entry back to 1.
        QCOMPARE(edit("EditLoteAt")->text(), QStringLiteral("10000"));
        QCOMPARE(edit("EditOrdem")->text(), QStringLiteral("1"));
        QCOMPARE(fileNumbers(QStringLiteral("Validadas.cds")), QList<int>{10});   // written at the roll-over
        // The next card finds batch 10000 outside 0 to 9999 and is refused with a box.
        auto box = answerNextBox(QStringLiteral("OK"));
        typeCard(withDigit(11));
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Número de lote inválido inválido"));
        QCOMPARE(box->text, QStringLiteral("O número do lote deve ser de 0 a 9999. "));
        QCOMPARE(movementNumbers(), QList<int>{10});
        // The window's batch global follows the field to 10000.
        QCOMPARE(UnitVal::wlote, 10000);
        // Coming back from the box is not an activation: the fields stay.
        reactivate();
        // Unlike opening the window, getting the focus back after a box leaves every field as it
        // was.
        QCOMPARE(edit("EditLoteAt")->text(), QStringLiteral("10000"));
        QCOMPARE(edit("EditVal")->text(), withDigit(11));
    }

    void typedCard_inMovementThenRemoved()
    {
        // Batch 2, entry 9: card 500 goes in at entry 9 and the entry field then shows 10.
        setField("EditLoteAt", QStringLiteral("2"));
        setField("EditOrdem", QStringLiteral("9"));
        typeCard(withDigit(500));
        QCOMPARE(edit("EditOrdem")->text(), QStringLiteral("10"));
        // The same card typed again opens the removal panel, which shows where the card is (batch
        // 2, entry 9) instead of adding it twice.
        typeCard(withDigit(500));
        QVERIFY(w("PanelDel")->isVisible());
        QCOMPARE(label("LabelLote")->text(), QStringLiteral("2"));
        QCOMPARE(label("LabelLan")->text(), QStringLiteral("9"));
        QCOMPARE(QApplication::focusWidget(), w("EditDel"));
        QCOMPARE(movementNumbers(), QList<int>{500});
        QTest::keyClicks(edit("EditDel"), QStringLiteral("exclui"));
        // The removal field turns what is typed into capitals.
        QCOMPARE(edit("EditDel")->text(), QStringLiteral("EXCLUI"));
        // "EXCLUI" followed by Enter confirms the removal.
        QTest::keyClick(edit("EditDel"), Qt::Key_Return);
        QVERIFY(!w("PanelDel")->isVisible());
        QCOMPARE(QApplication::focusWidget(), w("EditVal"));
        QVERIFY(movementNumbers().isEmpty());
        QVERIFY(fileNumbers(QStringLiteral("Validadas.cds")).isEmpty());   // gone from the file at once
        // The entry field goes back to the removed card's entry, and the card stays in its field,
        // so a plain Enter puts it back at entry 9.
        QCOMPARE(edit("EditOrdem")->text(), QStringLiteral("9"));
        QCOMPARE(edit("EditVal")->text(), withDigit(500));   // Enter adds it again at entry 9
        QTest::keyClick(edit("EditVal"), Qt::Key_Return);
        DM->TableVal->first();
        QCOMPARE(DM->TableVal->fieldByName("Lan").asInteger(), 9);
    }

    void typedCard_removalNotConfirmed()
    {
        typeCard(withDigit(500));
        typeCard(withDigit(500));
        // "EXCLUIR" is not the confirming word, so the removal does not happen.
        QTest::keyClicks(edit("EditDel"), QStringLiteral("EXCLUIR"));
        // Moving the focus away closes the panel, as a click elsewhere would, and the card stays
        // in the movement.
        button("ButtonSalva")->setFocus(Qt::MouseFocusReason);   // clicking elsewhere leaves the field
        QVERIFY(!w("PanelDel")->isVisible());
        QCOMPARE(movementNumbers(), QList<int>{500});
    }

    void digitCalculator()
    {
        setField("EditVal", QStringLiteral("12345"));
        auto box = answerNextBox(QStringLiteral("OK"));
        button("ButtonDigito")->click();
        QVERIFY(box->seen);
        // The box gives the dg11 digit of the typed number; the field itself is left unchanged.
        QCOMPARE(box->text, QStringLiteral("O dígito da cartela 12345 é 5"));
        QCOMPARE(box->title, QStringLiteral("Cálculo do dígito da cartela"));
        QCOMPARE(edit("EditVal")->text(), QStringLiteral("12345"));
        // After the box closes, the focus returns to the card field.
        reactivate();
        QCOMPARE(QApplication::focusWidget(), w("EditVal"));
    }

    void activationEmptiesFieldsKeepsRegional()
    {
        setField("EditReg", QStringLiteral("5"));
        typeCard(withDigit(10));
        // Saved straight into the database; QueryVal is reopened so the count on PanelCV sees it.
        saveDirect(11, 1, 1);
        DM->QueryVal->close();
        DM->QueryVal->open();
        // Hiding and showing again is a new activation of the window.
        FormVal->hide();
        openWindow();
        // The regional is kept across activations while batch and entry are emptied; the movement
        // in memory is kept too.
        QCOMPARE(edit("EditReg")->text(), QStringLiteral("5"));
        QCOMPARE(edit("EditLoteAt")->text(), QString());
        QCOMPARE(edit("EditOrdem")->text(), QString());
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 1"));
        QCOMPARE(movementNumbers(), QList<int>{10});
    }

    // ------------------------------------------------------------ saving
    void save_plainCards()
    {
        typeCard(withDigit(10));
        typeCard(withDigit(11));
        typeCard(withDigit(12));
        // Saving moves all three plain cards from the movement into VALIDADAS.
        button("ButtonSalva")->click();
        QVERIFY(movementNumbers().isEmpty());
        QCOMPARE(savedCount(), 3);
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 3"));
        QCOMPARE(w<QTableView>("GridValidadas")->model()->rowCount(), 3);
        // The saved cards leave the movement file at once.
        QVERIFY(fileNumbers(QStringLiteral("Validadas.cds")).isEmpty());
    }

    void save_codedCardWithoutPassword()
    {
        wsenhacart = kSenha;
        // Cards 10 and 11 are typed in coded form while the password is set; card 12 is typed
        // plain after the password is cleared.
        typeCard(coded(10));
        typeCard(coded(11));
        wsenhacart.clear();
        typeCard(withDigit(12));
        auto box = answerNextBox(QStringLiteral("OK"));
        // With no password, the save takes only the plain card and keeps the coded ones in the
        // movement, with a box saying so.
        button("ButtonSalva")->click();
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Validação SEM senha de autenticação"));
        QCOMPARE(movementNumbers(), (QList<int>{10, 11}));
        QCOMPARE(savedCount(), 1);
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 1"));
    }

    // Cards whose save was committed but not yet taken out of the movement
    // file (the program ended in between) leave it at the next save, which
    // says how many.
    void save_cardsSavedAlreadyLeaveTheMovement()
    {
        setField("EditLoteAt", QStringLiteral("2"));
        setField("EditOrdem", QStringLiteral("1"));
        typeCard(withDigit(10));
        typeCard(withDigit(11));
        // Rows matching the typed cards are written straight into the database, as if an earlier
        // save had been committed.
        saveDirect(10, 2, 1);
        saveDirect(11, 2, 2);
        auto box = answerNextBox(QStringLiteral("OK"));
        // The save counts both cards as already saved: it takes them out of the movement and the
        // file without saving them again, and the total stays 2.
        button("ButtonSalva")->click();
        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("2 cartelas já estavam salvas e foram retiradas do movimento."));
        QCOMPARE(box->title, QStringLiteral("Salvar o movimento"));
        QVERIFY(movementNumbers().isEmpty());
        QVERIFY(fileNumbers(QStringLiteral("Validadas.cds")).isEmpty());
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 2"));
    }

    // The database takes the cards but the movement file cannot be written
    // again without them (here it is write-protected): the box says how many
    // cards are saved, so that they are not typed again, and why the file was
    // not written, without advising to wait for room on the disk.
    void save_savedButMovementNotRewritten()
    {
        QString text;
        QFile::Permissions rights;
        // Leaves the movement file write-protected during the save and returns the one box text.
        saveWithMovementFileProtected(text, rights);
        // Rights are restored before any check, so a failure below cannot leave the folder with a
        // file nobody can write.
        QVERIFY(QFile::setPermissions(QStringLiteral("Validadas.cds"), rights));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(text.startsWith(QStringLiteral("3 cartelas foram salvas no banco de dados, mas o arquivo do "
                                                "movimento não pôde ser regravado sem elas. Não as digite de novo")),
                 qPrintable(text));
        // The box gives the reason the file could not be written: it is write-protected.
        QVERIFY2(text.contains(QStringLiteral("protegido contra gravação")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("quando houver espaço")), qPrintable(text));
        // The database holds all three cards even though the file was not rewritten.
        QCOMPARE(savedCount(), 3);
        QCOMPARE(movementNumbers(), (QList<int>{10, 11, 12}));   // as the file still holds them
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 3"));
    }

    // The same refused rewrite: memory goes back to what the file holds, so
    // the saved cards stay in the movement (the box says so), nothing is
    // left to write at the exit, a fresh start shows what the window shows,
    // and the next save takes them out as saved already.
    void save_movementNotRewrittenStaysAsItsFile()
    {
        QString text;
        QFile::Permissions rights;
        // Here the rights are restored only after the checks, because the rewrite must still be
        // refused while memory is compared with the file.
        saveWithMovementFileProtected(text, rights);
        QFile file(QStringLiteral("Validadas.cds"));
        if (QTest::currentTestFailed()) {
            file.setPermissions(rights);
            return;
        }
        QVERIFY2(text.contains(QStringLiteral("Elas continuam no movimento; o próximo \"Salvar o movimento\" as "
                                              "retira dele sem salvá-las duas vezes.")),
                 qPrintable(text));
        const QList<int> cards{10, 11, 12};
        QCOMPARE(movementNumbers(), cards);
        // Memory and file hold the same three cards in the same order.
        QCOMPARE(fileNumbers(QStringLiteral("Validadas.cds")), cards);
        QCOMPARE(savedCount(), 3);
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 3"));
        QVERIFY(!DM->TableVal->modified());   // the exit has nothing to write or ask
        {
            // A start after a crash now shows the same.
            const CardsView restart = startAfterACrash(m_fx->folder.path(), QString());
            // A start made afterwards from the fixture's folder sees the same three saved cards
            // and the same movement as the open window.
            QCOMPARE(restart.saved, 3);
            QCOMPARE(restart.movement, cards);
        }
        // Writing is allowed again; the window gets the focus back as it would when the box
        // closes.
        QVERIFY(file.setPermissions(rights));
        reactivate();
        auto box = answerNextBox(QStringLiteral("OK"));
        // This save finds all three cards saved already and takes them out of both memory and
        // file, leaving the count at 3.
        button("ButtonSalva")->click();
        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("3 cartelas já estavam salvas e foram retiradas do movimento."));
        QVERIFY(movementNumbers().isEmpty());
        QVERIFY(fileNumbers(QStringLiteral("Validadas.cds")).isEmpty());
        QCOMPARE(savedCount(), 3);
    }

    // ------------------------------------------------------------ range
    void range_panelAndComplete()
    {
        // The range button opens the range panel with the focus on the first card field.
        button("BottonVF")->click();
        QVERIFY(w("PanelFaixa")->isVisible());
        QCOMPARE(QApplication::focusWidget(), w("EditCI"));
        // Enter on the regional field sends the focus to EditCI, not further.
        typeEnter("EditRG", QStringLiteral("4"));
        QCOMPARE(QApplication::focusWidget(), w("EditCI"));
        typeEnter("EditCI", QStringLiteral("10"));
        typeEnter("EditCF", QStringLiteral("12"));
        // The field chain ends on the confirm button, which Return presses.
        QCOMPARE(QApplication::focusWidget(), w("ButtonFaixaConfirma"));
        QTest::keyClick(button("ButtonFaixaConfirma"), Qt::Key_Return);
        // Cards 10 to 12 inclusive are three cards, all saved.
        QCOMPARE(savedCount(), 3);
        QVERIFY(!w("PanelFaixa")->isVisible());
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 3"));
    }

    void range_stops_data()
    {
        QTest::addColumn<bool>("inMovement");
        QTest::addColumn<QString>("text");
        // The box names the batch and entry where the card is found, in the movement or in the
        // saved list.
        QTest::newRow("card in the movement") << true << "Cartela já validada nesta operação. Lote=2. Ordem=5";
        QTest::newRow("saved card") << false << "Cartela já validada e salva. Lote=7. Ordem=3";
    }
    void range_stops()
    {
        QFETCH(bool, inMovement);
        QFETCH(QString, text);
        // Card 15 lies inside the range 10 to 20 and is either in the movement at batch 2, entry
        // 5, or saved at batch 7, entry 3.
        if (inMovement) {
            setField("EditLoteAt", QStringLiteral("2"));
            setField("EditOrdem", QStringLiteral("5"));
            typeCard(withDigit(15));
        } else {
            saveDirect(15, 7, 3);
            DM->QueryVal->close();
            DM->QueryVal->open();
        }
        clickPanel("PanelCV");
        // PanelCV's text after one click, to show afterwards that the stop leaves the saved list
        // alone.
        const QString before = label("PanelCV")->text();
        button("BottonVF")->click();
        setField("EditCI", QStringLiteral("10"));
        setField("EditCF", QStringLiteral("20"));
        auto box = answerNextBox(QStringLiteral("OK"));
        button("ButtonFaixaConfirma")->click();
        QVERIFY(box->seen);
        QCOMPARE(box->text, text);
        QCOMPARE(box->title, QStringLiteral("Verificação da validação"));
        QVERIFY(w("PanelFaixa")->isVisible());
        // Cards 10 to 14 are saved before the stop at 15 and stay saved: 5 rows, plus the row
        // saved directly for 15 in the saved case, 6.
        QCOMPARE(savedCount(), inMovement ? 5 : 6);
        clickPanel("PanelCV");
        QCOMPARE(label("PanelCV")->text(), before);   // the saved list was not reopened
    }

    // A long range shows how far the saving went, and the window is not
    // prepared again when the progress window goes.
    void range_longShowsProgress()
    {
        // No delay, so the progress window appears as soon as the work starts.
        Progress::setShowDelay(0);
        QStringList seen;
        QTimer watch;
        watch.setInterval(0);
        // Interval 0 runs the check whenever events are processed during the work, recording each
        // distinct label the progress window shows.
        connect(&watch, &QTimer::timeout, [&seen] {
            if (auto *d = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
                if (d->isVisible() && !seen.contains(d->labelText()))
                    seen << d->labelText();
        });
        watch.start();
        button("BottonVF")->click();
        setField("EditCI", QStringLiteral("1"));
        setField("EditCF", QStringLiteral("30000"));
        button("ButtonFaixaConfirma")->click();
        watch.stop();
        // The delay is set back to 1000 so later tests behave as usual.
        Progress::setShowDelay(1000);
        QCOMPARE(savedCount(), 30000);
        QVERIFY2(!seen.isEmpty(), "no progress window");
        QVERIFY2(seen.first().startsWith(QStringLiteral("Gravando a cartela ")), qPrintable(seen.first()));
        // The label counts against the range's size, 30000.
        QVERIFY(seen.first().endsWith(QStringLiteral(" de 30000…")));
        // No progress window is left open afterwards, and 868 shows the range panel closed.
        QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
        QVERIFY(!w("PanelFaixa")->isVisible());
    }

    void range_refused()
    {
        button("BottonVF")->click();
        setField("EditCI", QStringLiteral("9"));
        // The final card, 5, is below the initial one, 9.
        setField("EditCF", QStringLiteral("5"));
        auto box = answerNextBox(QStringLiteral("OK"));
        button("ButtonFaixaConfirma")->click();
        QCOMPARE(box->text, QStringLiteral("Número da cartela final menor que a inicial. "));
        QCOMPARE(savedCount(), 0);
        // A refused range keeps the panel open for a correction; Desiste closes it.
        QVERIFY(w("PanelFaixa")->isVisible());
        button("ButtonFaixaDesiste")->click();
        QVERIFY(!w("PanelFaixa")->isVisible());
    }

    // While the movement is saved or a range validated, the progress window
    // stays (Esc and a close request do nothing) and every command that
    // changes the cards, fired meanwhile (here by a timer inside the work),
    // is refused: the work ends as it would alone.
    void longWork_secondCommandRefused_data()
    {
        // Each row is either the movement save or a range, together with the command fired while
        // that work runs.
        QTest::addColumn<bool>("saving");   // the movement save, else a range
        QTest::addColumn<QString>("second");
        // "import": the "Importar" button; "import file": the file field left
        // with Enter; "save import": "Salvar as N cartelas importadas".
        for (const char *second : {"card", "delete", "batch", "discard", "range", "import", "import file", "save import"})
            QTest::newRow(qPrintable(QStringLiteral("save, then %1").arg(QLatin1String(second)))) << true << second;
        // Here save is one of the second commands, since the range is the first work.
        for (const char *second : {"card", "save", "range", "import", "import file", "save import"})
            QTest::newRow(qPrintable(QStringLiteral("range, then %1").arg(QLatin1String(second)))) << false << second;
    }
    void longWork_secondCommandRefused()
    {
        QFETCH(bool, saving);
        QFETCH(QString, second);
        // 300 movement cards and a range of 3000 cards, both large enough for the progress window
        // to appear.
        constexpr int kMovement = 300, kRange = 3000;
        for (int i = 0; i < kMovement; ++i) {
            Table *t = DM->TableVal;
            t->append();
            // Cards 10000 to 10299 in batch 4, entries 0 to 99, so none lies in the range 1 to
            // 3000.
            t->fieldByName("Numero").setAsInteger(10000 + i);
            t->fieldByName("Digito").setAsInteger(dg11(QString::number(10000 + i)).toInt());
            t->fieldByName("Lote").setAsInteger(4);
            t->fieldByName("Lan").setAsInteger(i % 100);
            t->fieldByName("CodAut").setAsString(QString());
            t->fieldByName("Regional").setAsInteger(0);
            t->post();
        }
        // The file is written to match the memory table, as if the cards had been typed.
        DM->TableVal->saveToFile();
        // The window's globals for the last card, batch and entry are set to fixed values as the
        // work begins.
        UnitVal::aa = 10005;
        UnitVal::wlote = 4;
        UnitVal::wlan = 6;

        // An import file of 20 cards; open in the import table beforehand
        // except where the second command is the one that opens it.
        constexpr int kImported = 20;
        // "save import" does not begin with "import", so it is checked on its own.
        const bool importing = second.startsWith(QLatin1String("import")) || second == QLatin1String("save import");
        const QString importPath = m_fx->folder.file(QStringLiteral("externa.cds"));
        if (importing) {
            QList<int> cards;
            for (int i = 0; i < kImported; ++i)
                cards << 30000 + i;
            writeImportFile(QStringLiteral("externa.cds"), cards);
            // For "import file" the second command itself opens the file, so the table stays
            // closed beforehand.
            if (second != QLatin1String("import file")) {
                setField("EditArquivo", importPath);
                FormVal->EditArquivoExit();
                QVERIFY(DM->TableImp->active());
            }
        }

        // Each command is started through its handler or button directly, since the progress
        // window is modal while the work runs; the last branch is the range.
        auto fire = [this, &second, &importPath] {
            if (second == QLatin1String("card")) {
                setField("EditVal", withDigit(500));
                FormVal->SaiEnterV();
            } else if (second == QLatin1String("delete")) {
                setField("EditDel", QStringLiteral("EXCLUI"));
                FormVal->EditDelExit();
            } else if (second == QLatin1String("batch")) {
                setField("EditNumLote", QStringLiteral("4"));
                setField("EditDelLote", QStringLiteral("EXCLUI"));
                FormVal->EditDelLoteExit();
            } else if (second == QLatin1String("discard")) {
                setField("EditDesc", QStringLiteral("DESCARTAR"));
                button("ButtonDescConfirma")->click();
            } else if (second == QLatin1String("save")) {
                button("ButtonSalva")->click();
            } else if (second == QLatin1String("import")) {
                button("ButtonImp")->click();
            } else if (second == QLatin1String("import file")) {
                setField("EditArquivo", importPath);
                FormVal->EditArquivoExit();
            } else if (second == QLatin1String("save import")) {
                FormVal->PanelImportarClick();
            } else {
                // A range from 20000 to 20010, which lies outside the movement and the first
                // range, so isSaved(20000) shows whether it ran.
                setField("EditCI", QStringLiteral("20000"));
                setField("EditCF", QStringLiteral("20010"));
                button("ButtonFaixaConfirma")->click();
            }
        };
        bool fired = false, stayed = false;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            auto *d = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            // Fires only once, and only while the progress window is open and visible.
            if (fired || !d || !d->isVisible())
                return;
            fired = true;
            // Esc and a close request are sent first; `stayed` records whether the window is still
            // the visible active modal after both.
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
            stayed = d->isVisible() && QApplication::activeModalWidget() == d;
            fire();
        });

        Progress::setShowDelay(0);
        // Collects every box, so any box shown by a refused command is counted.
        BoxAnswerer boxes;
        watch.start();
        if (saving) {
            button("ButtonSalva")->click();
        } else {
            button("BottonVF")->click();
            setField("EditCI", QStringLiteral("1"));
            setField("EditCF", QString::number(kRange));
            button("ButtonFaixaConfirma")->click();
        }
        watch.stop();
        Progress::setShowDelay(1000);

        QVERIFY(fired);
        QVERIFY(stayed);
        // Refusals are silent: no box appears at all.
        QCOMPARE(boxes.seen.size(), 0);
        QVERIFY(!qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()));
        // Neither the second range nor the second card got through.
        QVERIFY(!isSaved(20000));
        QVERIFY(!movementNumbers().contains(500));
        if (importing) {
            // The import table stays as it was: open with all its cards, or closed.
            QCOMPARE(DM->TableImp->active(), second != QLatin1String("import file"));
            if (DM->TableImp->active())
                QCOMPARE(DM->TableImp->recordCount(), kImported);
            QVERIFY(!isSaved(30000));
        }
        if (saving) {
            // The save ends as it would alone: every movement card saved and both memory and file
            // empty.
            QCOMPARE(savedCount(), kMovement);
            QVERIFY(movementNumbers().isEmpty());
            QVERIFY(fileNumbers(QStringLiteral("Validadas.cds")).isEmpty());
            QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: %1").arg(kMovement));
        } else {
            // The range saved its 3000 cards and left the 300 movement cards in memory and in the
            // file.
            QCOMPARE(savedCount(), kRange);
            QCOMPARE(movementNumbers().size(), kMovement);
            QCOMPARE(fileNumbers(QStringLiteral("Validadas.cds")).size(), kMovement);
            QVERIFY(!w("PanelFaixa")->isVisible());
        }
    }

    // ------------------------------------------------------------ import
    void import_200Rows50Saved()
    {
        QList<int> cards;
        // Cards 2000 to 2199, written to the import file with regional 2.
        for (int i = 0; i < 200; ++i)
            cards << 2000 + i;
        const QString path = writeImportFile(QStringLiteral("outra.cds"), cards, 2);
        // Every fourth card (2000, 2004, … 2196) is saved beforehand at batch 1, entry 1, unlike
        // the file's rows, which are in batch 5.
        for (int i = 0; i < 50; ++i)
            saveDirect(2000 + i * 4, 1, 1);

        button("ButtonImp")->click();
        QVERIFY(w("PanelImp")->isVisible());
        // Cancelling the dialog the first time: the empty name cannot be opened.
        TFormVal::openDialogHook = [](QWidget *) { return QString(); };
        // Answers the box shown when the empty name cannot be opened.
        auto box = answerNextBox(QStringLiteral("OK"));
        button("ButtonSelImp")->click();
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
        QCOMPARE(label("PanelImportar")->text(), QStringLiteral("Salvar cartelas importadas"));

        // The dialog now returns the import file; the caption counts its 200 rows and the import
        // grid shows them.
        TFormVal::openDialogHook = [path](QWidget *) { return path; };
        button("ButtonSelImp")->click();
        QCOMPARE(edit("EditArquivo")->text(), path);
        QCOMPARE(label("PanelImportar")->text(), QStringLiteral("Salvar as 200 cartelas importadas"));
        QCOMPARE(w<QTableView>("DBGrid1")->model()->rowCount(), 200);
        // Cancelled now: the previous name stays and is opened again.
        TFormVal::openDialogHook = [](QWidget *) { return QString(); };
        // A cancelled dialog keeps the earlier name in the field and opens that file again.
        button("ButtonSelImp")->click();
        QCOMPARE(edit("EditArquivo")->text(), path);

        clickPanel("PanelImportar");
        // 150 cards are added to the 50 saved before, so 200 in all, and the progress bar reaches
        // 100.
        QCOMPARE(savedCount(), 200);
        QCOMPARE(w<QProgressBar>("PBImp")->value(), 100);
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Cartelas validadas: 200"));
        // 50 rows stay in the table and the file, starting with card 2000, one of those saved
        // beforehand at a different batch and entry; the caption counts them.
        QCOMPARE(label("PanelImportar")->text(), QStringLiteral("Salvar as 50 cartelas importadas"));
        QCOMPARE(DM->TableImp->recordCount(), 50);
        // The file lets the saved rows go at once.
        QCOMPARE(fileNumbers(path).size(), 50);
        // Sai hides the panel but leaves the import table open.
        button("ButtonSaiImp")->click();
        QVERIFY(!w("PanelImp")->isVisible());
        QVERIFY(DM->TableImp->active());
        // The next "Importar" closes the table: the file keeps the 50 not saved.
        button("ButtonImp")->click();
        QVERIFY(!DM->TableImp->active());
        QCOMPARE(fileNumbers(path).size(), 50);
        // The next Importar closes the table, and the file still holds the 50 rows, card 2000
        // first.
        QCOMPARE(fileNumbers(path).first(), 2000);
    }

    // The import file cannot be written again after its rows were saved
    // (here it is write-protected): the box says so, once.
    void import_fileNotRewrittenIsTold()
    {
        const QString path = writeImportFile(QStringLiteral("outra.cds"), {10, 11});
        QFile file(path);
        // Stored so the file can be made writable again at the end.
        const QFile::Permissions rights = file.permissions();
        button("ButtonImp")->click();
        TFormVal::openDialogHook = [path](QWidget *) { return path; };
        button("ButtonSelImp")->click();
        QCOMPARE(label("PanelImportar")->text(), QStringLiteral("Salvar as 2 cartelas importadas"));
        // Protected only after the file was opened and counted, so only the rewrite after the save
        // fails.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            BoxAnswerer boxes;
            clickPanel("PanelImportar");
            QCOMPARE(boxes.seen.size(), 1);
            const QString text = boxes.seen[0].text;
            QVERIFY2(text.startsWith(QStringLiteral("2 cartelas foram salvas no banco de dados, mas o arquivo importado "
                                                    "não pôde ser regravado sem elas")),
                     qPrintable(text));
            // The box names the file that could not be rewritten.
            QVERIFY2(text.contains(QStringLiteral("outra.cds")), qPrintable(text));
        }
        QCOMPARE(savedCount(), 2);
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Cartelas validadas: 2"));
        // Told once: the next "Importar" closes the table without a box.
        {
            BoxAnswerer boxes;
            button("ButtonImp")->click();
            // The failure was already reported, so closing the table shows no box.
            QVERIFY(boxes.none());
        }
        QVERIFY(file.setPermissions(rights));
        QVERIFY(!DM->TableImp->active());
        // The file keeps both rows, since it could never be rewritten.
        QCOMPARE(fileNumbers(path), (QList<int>{10, 11}));
    }

    // Rows of the file that were already saved (an earlier import saved
    // them, but the file could not let them go) are taken out at the save;
    // after every save the caption counts the rows the file still holds.
    void import_captionCountsRowsLeft_data()
    {
        QTest::addColumn<QList<int>>("inFile");
        // These rows are saved at batch 5 with the card's last two digits as entry, the values the
        // import file gives them.
        QTest::addColumn<QList<int>>("saved");   // saved before, as this file holds them
        QTest::addColumn<QString>("caption");    // after the save
        // The caption's singular form is used when one row is left.
        QTest::newRow("all already saved") << QList<int>{10, 11, 12} << QList<int>{10, 11, 12}
                                           << "Salvar as 0 cartelas importadas";
        QTest::newRow("one already saved, one outside the bank")
            << QList<int>{10, 11, 100000} << QList<int>{10} << "Salvar a cartela importada";
        QTest::newRow("none already saved") << QList<int>{10, 11, 12} << QList<int>{} << "Salvar as 0 cartelas importadas";
        QTest::newRow("none already saved, one outside the bank")
            << QList<int>{10, 11, 100000} << QList<int>{} << "Salvar a cartela importada";
    }
    void import_captionCountsRowsLeft()
    {
        QFETCH(QList<int>, inFile);
        QFETCH(QList<int>, saved);
        QFETCH(QString, caption);
        const QString path = writeImportFile(QStringLiteral("outra.cds"), inFile);
        for (int n : saved)
            saveDirect(n, 5, n % 100);
        button("ButtonImp")->click();
        TFormVal::openDialogHook = [path](QWidget *) { return path; };
        button("ButtonSelImp")->click();
        // Before the save, the caption counts every row of the file.
        QCOMPARE(label("PanelImportar")->text(), QStringLiteral("Salvar as %1 cartelas importadas").arg(inFile.size()));
        {
            BoxAnswerer boxes;
            clickPanel("PanelImportar");
            // A box is shown only when some rows were already saved.
            QCOMPARE(boxes.seen.size(), saved.isEmpty() ? 0 : 1);
        }
        // Only card 100000 stays; every other row leaves the table and the file.
        const int left = inFile.contains(100000) ? 1 : 0;
        QCOMPARE(DM->TableImp->recordCount(), left);
        QCOMPARE(fileNumbers(path).size(), left);
        QCOMPARE(label("PanelImportar")->text(), caption);
        // Every row except the one left ends up saved, whether by this save or before it.
        QCOMPARE(savedCount(), int(inFile.size()) - left);
    }

    void import_withoutFileOpen()
    {
        button("ButtonImp")->click();
        auto box = answerNextBox(QStringLiteral("OK"));
        // Saving with no import file open shows a box under the general title and saves nothing.
        clickPanel("PanelImportar");
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
        QCOMPARE(savedCount(), 0);
    }

    // ------------------------------------------------------------ discard, batch, find, remove
    void discard_movement()
    {
        typeCard(withDigit(10));
        typeCard(withDigit(11));
        saveDirect(12, 1, 1);
        // Answering "Não" to the question keeps the discard panel closed.
        auto no = answerNextBox(QStringLiteral("Não"));
        button("ButtonDelMov")->click();
        QVERIFY(no->seen);
        QCOMPARE(no->text, QStringLiteral("Descartar o movimento significa apagar todoo movimento digitado. Confirma?"));
        QCOMPARE(no->title, QStringLiteral("Descartar o movimento."));
        QVERIFY(!w("PanelDelMov")->isVisible());

        auto yes = answerNextBox(QStringLiteral("Sim"));
        button("ButtonDelMov")->click();
        QVERIFY(w("PanelDelMov")->isVisible());
        QLineEdit *e = edit("EditDesc");
        e->setFocus(Qt::OtherFocusReason);
        // Typed in lower case, shown in capitals.
        QTest::keyClicks(e, QStringLiteral("descart"));
        QCOMPARE(e->text(), QStringLiteral("DESCART"));
        // The field is not red while the word is incomplete.
        QVERIFY(e->palette().color(QPalette::Base) != QColor(255, 0, 0));
        auto wrong = answerNextBox(QStringLiteral("OK"));
        // An incomplete word gets the "Texto inválido" box, and both cards stay.
        button("ButtonDescConfirma")->click();
        QCOMPARE(wrong->title, QStringLiteral("Texto inválido"));
        QCOMPARE(wrong->text, QStringLiteral("Tem que digitar DESCARTAR para confirmar. "));
        QCOMPARE(movementNumbers().size(), 2);
        QTest::keyClicks(e, QStringLiteral("ar"));
        // The full word DESCARTAR turns the field's background red.
        QCOMPARE(e->palette().color(QPalette::Base), QColor(255, 0, 0));
        button("ButtonDescConfirma")->click();
        QVERIFY(!w("PanelDelMov")->isVisible());
        QVERIFY(movementNumbers().isEmpty());
        QVERIFY(fileNumbers(QStringLiteral("Validadas.cds")).isEmpty());
        // Discarding empties the movement and its file, but the card saved in the database stays.
        QCOMPARE(savedCount(), 1);
        // The "Sim" answer is needed only for its side effect; its fields are not checked.
        Q_UNUSED(yes);
    }

    void removeBatch()
    {
        setField("EditLoteAt", QStringLiteral("2"));
        // Card 10 goes into batch 2, cards 11 and 12 into batch 3.
        typeCard(withDigit(10));
        setField("EditLoteAt", QStringLiteral("3"));
        typeCard(withDigit(11));
        typeCard(withDigit(12));
        button("ButtonDelLote")->click();
        QVERIFY(w("PanelDelLote")->isVisible());
        QCOMPARE(QApplication::focusWidget(), w("EditNumLote"));
        // Enter on the batch number moves on to the confirming field, where "exclui" is turned
        // into capitals and confirmed.
        QTest::keyClicks(edit("EditNumLote"), QStringLiteral("3"));
        QTest::keyClick(edit("EditNumLote"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w("EditDelLote"));
        QTest::keyClicks(edit("EditDelLote"), QStringLiteral("exclui"));
        QTest::keyClick(edit("EditDelLote"), Qt::Key_Return);
        QVERIFY(!w("PanelDelLote")->isVisible());
        QCOMPARE(QApplication::focusWidget(), w("EditVal"));
        // Only batch 3 leaves, from memory and file alike.
        QCOMPARE(movementNumbers(), QList<int>{10});
        QCOMPARE(fileNumbers(QStringLiteral("Validadas.cds")), QList<int>{10});   // gone from the file at once
    }

    void findAndRemoveSavedCard()
    {
        saveDirect(10, 1, 1);
        saveDirect(1234, 4, 7);
        saveDirect(12, 9, 9);
        // Reopened so the saved grid lists the three rows written straight into the database.
        DM->QueryVal->close();
        DM->QueryVal->open();
        button("ButtonLoc")->click();
        QVERIFY(w("PanelLocaliza")->isVisible());
        QCOMPARE(QApplication::focusWidget(), w("EditLocCartela"));
        QTest::keyClicks(edit("EditLocCartela"), QStringLiteral("1234"));
        button("ButtonLocaliza")->click();
        // Finding 1234 moves the saved grid's current row to it, row 1.
        QCOMPARE(w<QTableView>("GridValidadas")->currentIndex().row(), 1);
        // "12X" is not a card number, so nothing is found and the current row stays on 1234.
        setField("EditLocCartela", QStringLiteral("12X"));
        auto box = answerNextBox(QStringLiteral("OK"));
        button("ButtonLocaliza")->click();
        QCOMPARE(box->title, QStringLiteral("Localização de cartela"));
        QCOMPARE(box->text, QStringLiteral("Número de cartela não encontrado. Cartela não validada. "));
        QCOMPARE(w<QTableView>("GridValidadas")->currentIndex().row(), 1);
        reactivate();
        button("ButtonLocSai")->click();
        QVERIFY(!w("PanelLocaliza")->isVisible());

        // Removal acts on the grid's current row: card 1234 with its dg11 digit, batch 4, entry 7.
        button("ButtonRem")->click();
        QVERIFY(w("PanelDelVal")->isVisible());
        QCOMPARE(label("LabelCartval")->text(), QStringLiteral("1234-") + dg11(QStringLiteral("1234")));
        QCOMPARE(label("LabelLoteVal")->text(), QStringLiteral("4"));
        QCOMPARE(label("LabelLanVal")->text(), QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), w("EditDelVal"));
        QTest::keyClicks(edit("EditDelVal"), QStringLiteral("exclui"));
        QTest::keyClick(edit("EditDelVal"), Qt::Key_Return);
        QVERIFY(!w("PanelDelVal")->isVisible());
        // Two saved rows are left, and no row for 1234.
        QCOMPARE(savedCount(), 2);
        QVERIFY(DM->DBRegLoc.select(QStringLiteral("SELECT 1 FROM VALIDADAS WHERE NUMERO=1234")).rows.empty());
        QCOMPARE(label("PanelCV")->text(), QStringLiteral("Validações salvas: 2"));
    }

    void removeSavedCard_emptyListDoesNothing()
    {
        // With no saved card there is nothing to remove, so the panel does not open.
        button("ButtonRem")->click();
        QVERIFY(!w("PanelDelVal")->isVisible());
    }
};

// The test runner needs a QApplication, which QTEST_MAIN creates; the moc file supplies the
// Q_OBJECT code for this class.
QTEST_MAIN(TestFormVal)
#include "tst_form_val.moc"
