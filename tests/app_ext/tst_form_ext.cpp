// The event window: event record, prize commands, the prize fields filled by
// the prize table's moves, hints, and the erase-all panel.
#include "app/UnitExt.h"
#include "app/UnitMenu.h"
#include "exthelpers.h"
#include "platform/busy.h"
#include "platform/datasource.h"
#include "support/controls.h"
#include "support/diskfull.h"
#include "support/fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QStyleOptionFrame>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Selects the item that matches exactly, or no item when there is none (findText gives -1), and
// only then sets the edit text. Setting the index rewrites the edit text, so this order leaves the
// field showing the given text either way, listed or not.
void setComboTextForTest(QComboBox *combo, const QString &text)
{
    const int i = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(i);
    combo->setEditText(text);
}

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray bytesOf(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Preparer for start: writes prizes 1 Carro 15, 2 Moto 10 and 3 TV 5 into the data folder.
// changeThroughWindow and the disk tests assume exactly this set.
void prepareThreePrizes(const QString &folder)
{
    writePrizeFile(folder, {{1, "Carro", 15}, {2, "Moto", 10}, {3, "TV", 5}});
}
} // namespace

// Each test slot builds a fresh fixture with start, works on the global FormExt and DM objects
// through the helpers below, and cleanup tears it down. Slots with a _data partner run once per
// data row, so their fixture is rebuilt for every row.
class TestFormExt : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after every test function and every data row. It hides the window before
    // the fixture is destroyed.
    void cleanup();

    void layoutAndLists();
    void activationShowsEventRecord();
    void dateStoredOnLeaving();
    // Each row gives the typed mode, whether it is accepted, and what the event record holds
    // afterwards.
    void chanceMode_data();
    void chanceMode();

    void newPrizeOnEmptyTable();
    void twoNewPrizes();
    void numberingAfterDelete_data();
    void numberingAfterDelete();
    void deleteAnsweredNo();
    void saveChecks_data();
    void saveChecks();
    void staleFieldsAtFirstShowing();
    void deleteAtFirstShowingTakesMarkedPrize();
    void deletingOnlyPrizeKeepsFields();
    void saveAfterLastPrizeDeletedCreatesNothing();
    void deleteOnEmptyTableShowsErrorBox();
    void fieldsShowingAnotherPrizeAreNotSaved();
    void otherWindowsMovesFillFields();
    void hints();
    void hintsFitTheirPanel_data();
    void hintsFitTheirPanel();
    void typedTextStaysAsTyped_data();
    void typedTextStaysAsTyped();
    void listsStillOfferTheChoices();
    void fieldTextsFit_data();
    void fieldTextsFit();
    void newPrizeNameIsSelected();
    void editsAreNamedByTheirCaptions();
    void tabOrder();
    void commandPanelsByKeyboard();
    void changesReachTheDiskAtOnce_data();
    void changesReachTheDiskAtOnce();
    void refusedChangeIsNotTaken_data();
    void refusedChangeIsNotTaken();
    void unchangedFieldWritesNothing_data();
    void unchangedFieldWritesNothing();

    void eraseQuestionNo();
    void eraseConfirmTyping();
    void eraseRefusedTexts_data();
    void eraseRefusedTexts();
    void eraseTextsAskAgain();
    void eraseDesisteAndReopen();
    void erasePanelSurvivesClosing();
    void eraseAll();
    void eraseDatabaseFailureIsShown();
    void eraseRefusedWhileOtherWorkRuns();

private:
    // Builds the fixture with all windows. prepare gets the data folder and writes files there
    // before the program starts. Tests that expect start-up boxes create their BoxAnswerer before
    // calling this.
    void start(std::function<void(const QString &)> prepare = {});
    void showWindow();
    // Looks up a child of FormExt by object name through control<T>; every field accessor below
    // goes through it.
    template <typename T> T *w(const char *name) { return control<T>(FormExt, name); }
    QLineEdit *editNP() { return w<QLineEdit>("EditNP"); }
    QLineEdit *editNome() { return w<QLineEdit>("EditNomePremio"); }
    QComboBox *comboDez() { return w<QComboBox>("ComboDezenas"); }
    QComboBox *comboChances() { return w<QComboBox>("ComboChances"); }
    QLabel *hint() { return w<QLabel>("PanelHint"); }
    QWidget *zera() { return w<QWidget>("PanelZera"); }
    QLineEdit *editZera() { return w<QLineEdit>("EditZera"); }
    // The offscreen platform gives the activation back to no window after a
    // message box closes; a desktop gives it back to this window.
    void ensureActive() { QVERIFY(makeActive(FormExt)); }
    // Makes the window active first, because a message box closed earlier can leave no window
    // active. The mouse click lands at the widget's centre, which is QTest's default.
    void click(const char *name)
    {
        ensureActive();
        QTest::mouseClick(w<QWidget>(name), Qt::LeftButton);
    }
    void clickGridRow(int row);
    void moveFocusTo(QWidget *target);
    // Makes one change of the event or of the prizes through the window
    // ("date", "chance", "new prize", "save prize", "delete prize"), the
    // prizes being 1 Carro, 2 Moto and 3 TV. The caller answers the boxes
    // (the delete's question with "Sim": deleteAnswers).
    void changeThroughWindow(const QString &change);
    // Only the delete asks a question, so this list is both the answers given and the number of
    // question boxes expected. For example, "delete prize" gives {"Sim"} (one box) and "date"
    // gives an empty list (none).
    static QStringList deleteAnswers(const QString &change)
    {
        return change == QLatin1String("delete prize") ? QStringList{QStringLiteral("Sim")} : QStringList();
    }
    QList<int> prizeNumbers();
    // Base colour of the erase field's active palette. The tests compare it with pure red, which
    // they expect only while the field reads exactly ZERA TUDO.
    QColor zeraColour() { return editZera()->palette().color(QPalette::Active, QPalette::Base); }

    // Owned per test: created by start and destroyed in cleanup.
    std::unique_ptr<ShowFixture> m_fx;
};

void TestFormExt::start(std::function<void(const QString &)> prepare)
{
    // The fixture is replaced on every call, so a test that calls start twice begins again from a
    // new one.
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, std::move(prepare));
    QVERIFY(m_fx->ok);
    QVERIFY(FormExt);
}

void TestFormExt::cleanup()
{
    // FormExt may be null when start failed before the window existed.
    if (FormExt)
        FormExt->hide();
    m_fx.reset();
}

void TestFormExt::showWindow()
{
    QVERIFY(showActive(FormExt));
}

// visualRect is in viewport coordinates, which is why the click goes to the viewport and not to
// the view. Rows are zero-based: row 1 is prize 2 in the three-prize set. Column 1 is the
// description column.
void TestFormExt::clickGridRow(int row)
{
    auto *grid = w<QTableView>("GridPremios");
    const QRect r = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// The focus is set with TabFocusReason, as a keyboard move would give, so the window's focus
// handlers see it as a real entry. The check confirms the focus ended up inside FormExt and not in
// another window.
void TestFormExt::moveFocusTo(QWidget *target)
{
    ensureActive();
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, FormExt);
}

// Reads column 0 (the prize number) of each record by row index, in the table's order, without
// moving the cursor.
QList<int> TestFormExt::prizeNumbers()
{
    QList<int> out;
    for (int i = 0; i < DM->TablePre->recordCount(); ++i)
        out << DM->TablePre->valueAt(i, 0).toInt();
    return out;
}

// Every branch ends by leaving a field or clicking a command, because those are the moments the
// window writes. Each branch matches one row of changesReachTheDiskAtOnce_data.
void TestFormExt::changeThroughWindow(const QString &change)
{
    if (change == QLatin1String("date")) {
        auto *date = w<QDateEdit>("EditData");
        moveFocusTo(date);
        date->setDate(QDate(2031, 5, 17));
        comboChances()->setFocus(Qt::TabFocusReason);   // leaving the date stores it
    } else if (change == QLatin1String("chance")) {
        moveFocusTo(comboChances());
        comboChances()->setEditText(QStringLiteral("Tripla chance"));
        editNome()->setFocus(Qt::TabFocusReason);   // leaving the mode stores it
    } else if (change == QLatin1String("new prize")) {
        click("PanelNP");
    } else if (change == QLatin1String("save prize")) {
        // Row 1 is prize 2, Moto. Renaming it Bicicleta with size 5 gives the expected disk row
        // "2|Bicicleta|5".
        clickGridRow(1);
        editNome()->setText(QStringLiteral("Bicicleta"));
        comboDez()->setEditText(QStringLiteral("5"));
        click("PanelGP");
    } else if (change == QLatin1String("delete prize")) {
        // Deleting row 1 removes prize 2, which leaves "1|Carro|15" and "3|TV|5".
        clickGridRow(1);
        click("PanelEP");   // the question is answered by the caller
    } else {
        QFAIL("unknown change");
    }
}

// ---------------------------------------------------------------------------

void TestFormExt::layoutAndLists()
{
    start();
    QCOMPARE(FormExt->windowTitle(), QStringLiteral("Cadastro da extração"));
    // The exact window size is checked, so any layout change has to keep it.
    QCOMPARE(FormExt->size(), QSize(549, 689));
    QCOMPARE(comboDez()->count(), 3);
    QCOMPARE(comboDez()->itemText(0), QStringLiteral("5"));
    QCOMPARE(comboDez()->itemText(2), QStringLiteral("15"));
    QCOMPARE(comboChances()->count(), 3);
    QCOMPARE(comboChances()->itemText(0), QStringLiteral("Única"));
    QCOMPARE(comboChances()->itemText(1), QStringLiteral("Dupla chance"));
    QCOMPARE(comboChances()->itemText(2), QStringLiteral("Tripla chance"));
    QVERIFY(!editNP()->isEnabled());
    QVERIFY(!zera()->isVisibleTo(FormExt));
    QCOMPARE(hint()->text(), QString());
    // Each pair is "image:panel". The image must cover its panel exactly and carry a pixmap, and
    // the pair text is the failure message.
    for (const char *pair : {"ImageData:PanelData", "ImageChance:PanelChance", "ImagePre:PanelPre",
                             "ImagePremio:PanelPremio", "ImageDes:PanelDes", "ImageDez:PanelDez", "ImageNP:PanelNP",
                             "ImageGP:PanelGP", "ImageEP:PanelEP", "ImageHint:PanelHint", "ImageZT:PanelZT"}) {
        const QStringList names = QString::fromLatin1(pair).split(':');
        auto *image = w<QLabel>(names[0].toLatin1().constData());
        QWidget *panel = w<QWidget>(names[1].toLatin1().constData());
        QCOMPARE(image->geometry(), panel->geometry());
        QVERIFY2(!image->pixmap().isNull(), pair);
    }
    // captions and panels are parallel by index: captions[i] is the expected text of panels[i].
    const QStringList captions{"Data", "Chance", "Prêmio", "Descrição", "Dezenas", "Premiação", "Novo prêmio",
                               "Gravar prêmio", "Excluir prêmio"};
    const char *panels[] = {"PanelData", "PanelChance", "PanelPremio", "PanelDes", "PanelDez", "PanelPre",
                            "PanelNP", "PanelGP", "PanelEP"};
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(w<QLabel>(panels[i])->text(), captions[i]);
    QCOMPARE(w<QLabel>("Label1")->text(), QStringLiteral("Zera"));
    QCOMPARE(w<QLabel>("Label2")->text(), QStringLiteral("tudo"));
    auto *grid = w<QTableView>("GridPremios");
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Prêmio"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Dezenas"));
    // The name caption is the buddy of the name field, so its shortcut moves the focus there.
    QCOMPARE(w<QLabel>("PanelDes")->buddy(), editNome());
}

void TestFormExt::activationShowsEventRecord()
{
    start();
    // The record is written straight into DM before the window is shown, so the window must read
    // it when it is activated, not when it is built.
    DM->TableDados->edit();
    DM->TableDados->fieldByName("Data").setAsDate(QDate(2030, 3, 4));
    DM->TableDados->fieldByName("Chances").setAsString("Tripla chance");
    DM->TableDados->post();
    showWindow();
    QCOMPARE(w<QDateEdit>("EditData")->date(), QDate(2030, 3, 4));
    QCOMPARE(comboChances()->currentText(), QStringLiteral("Tripla chance"));

    // Each showing refreshes the event record; the prize fields keep what they showed.
    editNome()->setText("sobra");
    FormExt->hide();
    DM->TableDados->edit();
    DM->TableDados->fieldByName("Chances").setAsString("Dupla chance");
    DM->TableDados->post();
    showWindow();
    QCOMPARE(comboChances()->currentText(), QStringLiteral("Dupla chance"));
    QCOMPARE(editNome()->text(), QStringLiteral("sobra"));
}

void TestFormExt::dateStoredOnLeaving()
{
    start();
    showWindow();
    auto *date = w<QDateEdit>("EditData");
    moveFocusTo(date);
    date->setDate(QDate(2031, 5, 17));
    // Moving the focus away from the date is what stores it. The record count stays 1 because the
    // event table is edited in place and no row is appended.
    moveFocusTo(comboChances());
    QCOMPARE(DM->TableDados->fieldByName("Data").asDate(), QDate(2031, 5, 17));
    QCOMPARE(DM->TableDados->recordCount(), 1);

    // Closing the window with a date just typed keeps it too.
    moveFocusTo(date);
    date->setDate(QDate(2032, 6, 18));
    // Closing the window while the date still has the focus must store the date as well.
    FormExt->reject();
    QCOMPARE(DM->TableDados->fieldByName("Data").asDate(), QDate(2032, 6, 18));
}

void TestFormExt::chanceMode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    QTest::newRow("única") << "Única" << true << "Única";
    QTest::newRow("dupla") << "Dupla chance" << true << "Dupla chance";
    QTest::newRow("tripla") << "Tripla chance" << true << "Tripla chance";
    // Tabs, blanks and control characters around the text are dropped. A trailing non-breaking
    // space is kept, so that row is refused. Matching is exact in case, accents and length.
    QTest::newRow("blanks around") << "  Dupla chance  " << true << "Dupla chance";
    QTest::newRow("control characters around") << "\tDupla chance\x01" << true << "Dupla chance";
    QTest::newRow("non-breaking blank after") << QStringLiteral("Dupla chance\u00A0") << false << "Única";
    QTest::newRow("small letters") << "dupla chance" << false << "Única";
    QTest::newRow("shortened") << "Dupla" << false << "Única";
    QTest::newRow("capital Chance") << "Dupla Chance" << false << "Única";
    QTest::newRow("no accent") << "Unica" << false << "Única";
    // A refused mode leaves the record at Única, the value it held before the test typed anything.
    QTest::newRow("empty") << "" << false << "Única";
}

void TestFormExt::chanceMode()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    start();
    showWindow();
    moveFocusTo(comboChances());
    comboChances()->setEditText(typed);
    // The answerer is created after typing but before the focus leaves, because leaving the field
    // is what triggers the check and its box.
    BoxAnswerer boxes;
    editNome()->setFocus(Qt::TabFocusReason);
    // QTRY_COMPARE waits up to its timeout, so a box that comes from a later step of the event
    // loop is still counted.
    QTRY_COMPARE(boxes.seen.size(), accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(boxes.only().title, QStringLiteral("Número de chances"));
        QCOMPARE(boxes.only().text, QStringLiteral("O número de chances deve ser igual a Única,Dupla ou Tripla chance. "));
        QCOMPARE(comboChances()->currentText(), typed);   // the field keeps the refused text
    }
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), stored);
}

void TestFormExt::newPrizeOnEmptyTable()
{
    start();
    showWindow();
    click("PanelNP");
    // A new prize on an empty table gets number 1, the placeholder name and size 15. It is posted
    // at once (Browse state), and the focus goes to the name field with that field's hint.
    QCOMPARE(DM->TablePre->recordCount(), 1);
    QCOMPARE(DM->TablePre->fieldByName("Premio").asInteger(), 1);
    QCOMPARE(DM->TablePre->fieldByName("NomePremio").asString(), QStringLiteral("Descreva o prêmio"));
    QCOMPARE(DM->TablePre->fieldByName("Dezenas").asInteger(), 15);
    QCOMPARE(DM->TablePre->state(), DataSet::Browse);
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
    QCOMPARE(editNome()->text(), QStringLiteral("Descreva o prêmio"));
    QCOMPARE(comboDez()->currentText(), QStringLiteral("15"));
    QCOMPARE(QApplication::focusWidget(), editNome());
    QCOMPARE(hint()->text(), QStringLiteral("Entre com a descrição(nome) do prêmio"));
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 1);
}

void TestFormExt::twoNewPrizes()
{
    start();
    showWindow();
    click("PanelNP");
    click("PanelNP");
    // Each new prize takes the next number, and the fields follow the newest one, so EditNP reads
    // 2.
    QCOMPARE(prizeNumbers(), (QList<int>{1, 2}));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(DM->TablePre->valueAt(i, 1).toString(), QStringLiteral("Descreva o prêmio"));
        QCOMPARE(DM->TablePre->valueAt(i, 2).toInt(), 15);
    }
    QCOMPARE(editNP()->text(), QStringLiteral("2"));
}

void TestFormExt::numberingAfterDelete_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("after");
    // The next number is one above the highest left. Deleting 2 from {1,2,3} leaves {1,3}, and the
    // new prize is 4. Deleting 3 leaves {1,2}, so 3 is used again. Deleting 1 leaves {2,3}, and
    // the new prize is 4.
    QTest::newRow("middle: gap kept") << 2 << QList<int>{1, 3, 4};
    QTest::newRow("highest: number reused") << 3 << QList<int>{1, 2, 3};
    QTest::newRow("first") << 1 << QList<int>{2, 3, 4};
}

void TestFormExt::numberingAfterDelete()
{
    QFETCH(int, deleted);
    QFETCH(QList<int>, after);
    start();
    showWindow();
    for (int i = 0; i < 3; ++i)
        click("PanelNP");
    // Rows are zero-based, so the prize numbered `deleted` is at row deleted - 1 and the fields
    // show its number after the click.
    clickGridRow(deleted - 1);
    QCOMPARE(editNP()->text(), QString::number(deleted));
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelEP");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.only().title, QStringLiteral("Exclusão de prêmio."));
        // The question quotes the prize number followed by "o." and the name, here the placeholder
        // because nothing was renamed. The default button is Não, so Enter alone never deletes.
        QCOMPARE(boxes.only().text, QStringLiteral("Exclui mesmo o %1o. prêmio? Descreva o prêmio").arg(deleted));
        QCOMPARE(boxes.only().defaultButton, QStringLiteral("Não"));
    }
    // The cursor went to the following prize (the preceding one after the highest) and the fields follow it.
    const int expectedCurrent = deleted == 3 ? 2 : deleted + 1;
    QCOMPARE(DM->TablePre->fieldByName("Premio").asInteger(), expectedCurrent);
    QCOMPARE(editNP()->text(), QString::number(expectedCurrent));
    click("PanelNP");
    QCOMPARE(prizeNumbers(), after);
}

void TestFormExt::deleteAnsweredNo()
{
    start();
    showWindow();
    click("PanelNP");
    // The name is never saved, yet the question quotes the field text with its blanks trimmed: "
    // Carro " becomes "Carro".
    editNome()->setText("  Carro ");
    BoxAnswerer boxes({"Não"});
    click("PanelEP");
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.only().text, QStringLiteral("Exclui mesmo o 1o. prêmio? Carro"));
    QCOMPARE(DM->TablePre->recordCount(), 1);
}

void TestFormExt::saveChecks_data()
{
    QTest::addColumn<QString>("dezenas");
    QTest::addColumn<QString>("name");
    // An empty title means a successful save with no box. The stored columns then hold what the
    // fields carried; otherwise they still hold the new prize's placeholder and 15.
    QTest::addColumn<QString>("title");     // empty: saved
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<int>("storedDezenas");
    const QString sizeTitle = "Número de dezenas inválido";
    const QString sizeText = "O número de dezenas de um prêmios deve ser 5, 10 ou 15. ";
    const QString nameTitle = "Descrição do prêmio inválida";
    const QString nameText = "A descrição do prêmio está em branco";
    const QString untouched = "Descreva o prêmio";
    QTest::newRow("saved") << "10" << "Carro" << "" << "" << "Carro" << 10;
    QTest::newRow("size 5") << "5" << "Moto" << "" << "" << "Moto" << 5;
    QTest::newRow("name trimmed") << "15" << "   Casa na praia  " << "" << "" << "Casa na praia" << 15;
    // A name of 70 characters is stored cut to its first 60.
    QTest::newRow("name of 70 cut to 60") << "15" << QString(70, 'x') << "" << "" << QString(60, 'x') << 15;
    QTest::newRow("size 12") << "12" << "Carro" << sizeTitle << sizeText << untouched << 15;
    QTest::newRow("size as a word") << "dez" << "Carro" << sizeTitle << sizeText << untouched << 15;
    QTest::newRow("size empty") << "" << "Carro" << sizeTitle << sizeText << untouched << 15;
    // The size is checked before the name: size 7 with a blank name shows only the size box.
    QTest::newRow("wrong size and blank name") << "7" << "  " << sizeTitle << sizeText << untouched << 15;
    QTest::newRow("blank name") << "10" << "   " << nameTitle << nameText << untouched << 15;
}

void TestFormExt::saveChecks()
{
    QFETCH(QString, dezenas);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    QFETCH(int, storedDezenas);
    start();
    showWindow();
    // Two prizes are created so the test can see that a save touches only prize 1 (row 0) and
    // leaves the second one as it was.
    click("PanelNP");
    click("PanelNP");
    clickGridRow(0);
    editNome()->setText(name);
    comboDez()->setEditText(dezenas);
    BoxAnswerer boxes;
    click("PanelGP");
    QCOMPARE(boxes.seen.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(boxes.only().title, title);
        QCOMPARE(boxes.only().text, message);
        // A refused save clears the hint. A successful one shows "Prêmio salvo".
        QCOMPARE(hint()->text(), QString());
    } else {
        QCOMPARE(hint()->text(), QStringLiteral("Prêmio salvo"));
    }
    QCOMPARE(DM->TablePre->recordCount(), 2);
    QCOMPARE(DM->TablePre->valueAt(0, 0).toInt(), 1);
    QCOMPARE(DM->TablePre->valueAt(0, 1).toString(), storedName);
    QCOMPARE(DM->TablePre->valueAt(0, 2).toInt(), storedDezenas);
    QCOMPARE(DM->TablePre->valueAt(1, 1).toString(), QStringLiteral("Descreva o prêmio"));   // the other prize untouched
}

void TestFormExt::staleFieldsAtFirstShowing()
{
    start([](const QString &folder) {
        writePrizeFile(folder, {{1, "Carro", 15}, {2, "Moto", 10}, {3, "TV", 5}});
    });
    showWindow();
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 3);
    // At the first showing the grid holds all three prizes, but no grid move has filled the fields
    // yet, so EditNP is empty.
    QCOMPARE(editNP()->text(), QString());
    editNome()->setText("Bicicleta");
    comboDez()->setEditText("5");
    {
        BoxAnswerer boxes;
        // With no prize number in the field there is nothing to save into. A box explains this,
        // and prize 1 keeps Carro.
        click("PanelGP");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.only().title, QStringLiteral("Sem prêmio a salvar"));
        QCOMPARE(boxes.only().text, QStringLiteral("Primeiro clique em Novo Prêmio para criar o número do prêmio. "));
    }
    QCOMPARE(DM->TablePre->valueAt(0, 1).toString(), QStringLiteral("Carro"));

    // A click on the grid fills the fields from prize 2, and the save then writes into that prize
    // under number 2.
    clickGridRow(1);
    QCOMPARE(editNP()->text(), QStringLiteral("2"));
    QCOMPARE(editNome()->text(), QStringLiteral("Moto"));
    QCOMPARE(comboDez()->currentText(), QStringLiteral("10"));
    editNome()->setText("Bicicleta");
    click("PanelGP");
    QCOMPARE(DM->TablePre->valueAt(1, 1).toString(), QStringLiteral("Bicicleta"));
    QCOMPARE(DM->TablePre->valueAt(1, 0).toInt(), 2);
}

void TestFormExt::deleteAtFirstShowingTakesMarkedPrize()
{
    start([](const QString &folder) {
        writePrizeFile(folder, {{1, "Carro", 15}, {2, "Moto", 10}});
    });
    showWindow();
    BoxAnswerer boxes({"Sim"});
    click("PanelEP");
    QCOMPARE(boxes.seen.size(), 1);
    // The fields are still empty, so the question shows no number and no name. Answering Sim still
    // deletes the marked first prize.
    QCOMPARE(boxes.only().text, QStringLiteral("Exclui mesmo o o. prêmio? "));
    QCOMPARE(prizeNumbers(), QList<int>{2});
    // Deleting moved the cursor to prize 2, and that move filled the fields.
    QCOMPARE(editNP()->text(), QStringLiteral("2"));   // the delete moved the cursor, which filled the fields
}

void TestFormExt::deletingOnlyPrizeKeepsFields()
{
    start();
    showWindow();
    click("PanelNP");
    editNome()->setText("Carro");
    click("PanelGP");
    BoxAnswerer boxes({"Sim"});
    click("PanelEP");
    // Deleting the only prize empties the table, but the fields keep showing it, since no record
    // is left to fill them from.
    QVERIFY(DM->TablePre->isEmpty());
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
    QCOMPARE(editNome()->text(), QStringLiteral("Carro"));
    QCOMPARE(comboDez()->currentText(), QStringLiteral("15"));
}

void TestFormExt::saveAfterLastPrizeDeletedCreatesNothing()
{
    // The fields still show the deleted prize: there is nothing to save into,
    // and no prize without a number may appear.
    start();
    showWindow();
    click("PanelNP");
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelEP");
    }
    QVERIFY(DM->TablePre->isEmpty());
    BoxAnswerer boxes;
    click("PanelGP");
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.only().title, QStringLiteral("Sem prêmio a salvar"));
    QVERIFY(DM->TablePre->isEmpty());
    QCOMPARE(DM->TablePre->state(), DataSet::Browse);
    // Closing and reopening reads the file again, so an empty table here means no pending append
    // was written when the table closed.
    DM->TablePre->close();   // nothing pending reaches the file either
    DM->TablePre->open();
    QVERIFY(DM->TablePre->isEmpty());
    QCOMPARE(hint()->text(), QString());
    // With the table empty again, the next new prize starts numbering from 1.
    click("PanelNP");
    QCOMPARE(prizeNumbers(), QList<int>{1});
}

void TestFormExt::deleteOnEmptyTableShowsErrorBox()
{
    start();
    showWindow();
    // Sim answers the delete question. OK answers the error box that follows, because there is no
    // record to delete.
    BoxAnswerer boxes({"Sim", "OK"});
    click("PanelEP");
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[1].title, QStringLiteral(" QuelvoShow "));
    QVERIFY(DM->TablePre->isEmpty());
}

void TestFormExt::fieldsShowingAnotherPrizeAreNotSaved()
{
    // Another window moved the prize table to its end: the fields still show
    // prize 1 while prize 3 is marked. Neither command may act on prize 3 in
    // prize 1's name.
    start([](const QString &folder) {
        writePrizeFile(folder, {{1, "Carro", 15}, {2, "Moto", 10}, {3, "TV", 5}});
    });
    showWindow();
    // Two clicks make sure the fields are filled by a real grid move to prize 1, whatever row was
    // current before.
    clickGridRow(1);
    clickGridRow(0);
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
    // last() moves the cursor to prize 3 without refilling the fields (as
    // otherWindowsMovesFillFields checks), so the fields and the cursor now disagree.
    DM->TablePre->last();
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
    QCOMPARE(DM->TablePre->fieldByName("Premio").asInteger(), 3);
    {
        BoxAnswerer boxes;
        // The save is refused because the field number (1) is not the marked prize (3), and TV
        // stays stored unchanged.
        click("PanelGP");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.only().title, QStringLiteral("Sem prêmio a salvar"));
        QCOMPARE(DM->TablePre->valueAt(2, 1).toString(), QStringLiteral("TV"));
    }
    {
        BoxAnswerer boxes({"Não"});
        click("PanelEP");
        QCOMPARE(boxes.seen.size(), 1);
        // The delete question names the marked prize 3 TV, not the prize the fields show.
        // Answering Não keeps all three.
        QCOMPARE(boxes.only().text, QStringLiteral("Exclui mesmo o 3o. prêmio? TV"));
        QCOMPARE(DM->TablePre->recordCount(), 3);
    }
}

void TestFormExt::otherWindowsMovesFillFields()
{
    start([](const QString &folder) {
        writePrizeFile(folder, {{1, "Carro", 15}, {2, "Moto", 10}, {3, "TV", 5}});
    });
    // The table is moved without showing the window: moves made elsewhere still fill the fields.
    DM->TablePre->locate("Premio", {2});
    QCOMPARE(editNP()->text(), QStringLiteral("2"));
    QCOMPARE(editNome()->text(), QStringLiteral("Moto"));
    QCOMPARE(comboDez()->currentText(), QStringLiteral("10"));
    // Moves to the end leave the fields alone.
    DM->TablePre->last();
    QCOMPARE(editNP()->text(), QStringLiteral("2"));
    DM->TablePre->first();
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
    // A prize without a size leaves the size field as it was; without a name, the name field is emptied.
    DM->TablePre->append();
    DM->TablePre->fieldByName("Premio").setAsInteger(9);
    DM->TablePre->post();
    // The cursor goes back to prize 1 first, so the size field holds prize 1's 15 when the locate
    // reaches prize 9, which has no size. The 15 checked below is therefore left over from prize
    // 1.
    DM->TablePre->first();
    DM->TablePre->locate("Premio", {9});
    QCOMPARE(editNP()->text(), QStringLiteral("9"));
    QCOMPARE(editNome()->text(), QString());
    QCOMPARE(comboDez()->currentText(), QStringLiteral("15"));
    // Reopening the table fills them from the first prize.
    DM->TablePre->close();
    DM->TablePre->open();
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
}

void TestFormExt::hints()
{
    start();
    showWindow();
    // QTRY because the first hint appears when the window's focus settles after activation, which
    // may take an extra turn of the event loop.
    QTRY_COMPARE(hint()->text(), QStringLiteral("Entre com a data do sorteio"));
    const std::pair<const char *, QString> cases[] = {
        {"ComboChances", "Entre com o número de chances: Única,Dupla ou Tripla Chance"},
        {"EditNomePremio", "Entre com a descrição(nome) do prêmio"},
        {"ComboDezenas", "Número de dezenas na cartela: 5, 10 ou 15."},
        {"GridPremios", ""},
        {"PanelNP", "Inserir um novo prêmio para sorteio"},
        {"PanelGP", "Salvar os dados editados do prêmio"},
        {"PanelEP", "Excluir o prêmio marcado na tabela dos prêmios"},
        {"EditData", "Entre com a data do sorteio"},
    };
    // Each entry is a fresh focus move. The grid has no hint and clears the line.
    for (const auto &[name, text] : cases) {
        moveFocusTo(w<QWidget>(name));
        QCOMPARE(hint()->text(), text);
    }
    // A message box and back is no new entry: the hint stays as the command left it.
    moveFocusTo(w<QWidget>("PanelGP"));
    {
        BoxAnswerer boxes;
        click("PanelGP");
        QCOMPARE(boxes.seen.size(), 1);
    }
    ensureActive();
    QCOMPARE(QApplication::focusWidget(), w<QWidget>("PanelGP"));
    // The refused save cleared the hint. Getting the focus back after the box must not restore the
    // panel's own hint.
    QCOMPARE(hint()->text(), QString());

    // The erase panel and its field.
    {
        BoxAnswerer yes({"Sim"});
        // Opening the erase panel leaves the hint empty. The erase field has no hint of its own,
        // so entering it clears the line.
        click("PanelZT");
        QCOMPARE(yes.seen.size(), 1);
    }
    QCOMPARE(hint()->text(), QString());
    moveFocusTo(editNome());
    QCOMPARE(hint()->text(), QStringLiteral("Entre com a descrição(nome) do prêmio"));
    moveFocusTo(editZera());
    QCOMPARE(QApplication::focusWidget(), editZera());
    QCOMPARE(hint()->text(), QString());
}

void TestFormExt::hintsFitTheirPanel_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << "EditData" << "Entre com a data do sorteio";
    QTest::newRow("chances") << "ComboChances" << "Entre com o número de chances: Única,Dupla ou Tripla Chance";
    QTest::newRow("name") << "EditNomePremio" << "Entre com a descrição(nome) do prêmio";
    QTest::newRow("size") << "ComboDezenas" << "Número de dezenas na cartela: 5, 10 ou 15.";
    QTest::newRow("new prize") << "PanelNP" << "Inserir um novo prêmio para sorteio";
    QTest::newRow("save prize") << "PanelGP" << "Salvar os dados editados do prêmio";
    QTest::newRow("delete prize") << "PanelEP" << "Excluir o prêmio marcado na tabela dos prêmios";
}

// Every help line is shown whole, on one line, in the largest type (up to the
// usual 21 pixels) that lets it fit.
void TestFormExt::hintsFitTheirPanel()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    start();
    showWindow();
    // The grid clears the hint first, so entering the tested control is a real change of hint and
    // its type size is chosen anew.
    moveFocusTo(w<QWidget>("GridPremios"));
    moveFocusTo(w<QWidget>(control.toLatin1().constData()));
    QCOMPARE(hint()->text(), text);
    const int room = hint()->contentsRect().width();
    const QFont font = hint()->font();
    QVERIFY2(QFontMetrics(font).horizontalAdvance(text) <= room,
             qPrintable(QStringLiteral("%1 px of text in %2 px").arg(QFontMetrics(font).horizontalAdvance(text)).arg(room)));
    QVERIFY(!hint()->wordWrap());
    QVERIFY(font.pixelSize() <= 21);
    // Below 21 pixels, one pixel more must no longer fit, allowing 8 pixels of slack. For example,
    // in a room of 410 px, text measuring 400 px at size 20 passes only if size 21 measures more
    // than 402 px.
    if (font.pixelSize() < 21) {
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        QVERIFY2(QFontMetrics(larger).horizontalAdvance(text) > room - 8, "smaller type than the line needs");
    }
    // When the screenshot variable names a folder, a picture of the window with this hint is saved
    // there. Otherwise nothing is written.
    const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
    if (!shots.isEmpty())
        FormExt->grab().save(shots + QStringLiteral("/ext_hint_%1.png").arg(control));
    // Back to a short line: the usual type again.
    moveFocusTo(w<QWidget>("EditData"));
    QCOMPARE(hint()->font().pixelSize(), 21);
}

void TestFormExt::typedTextStaysAsTyped_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");   // empty: accepted
    QTest::addColumn<QString>("stored");
    const QString chancesTitle = "Número de chances";
    const QString sizeTitle = "Número de dezenas inválido";
    QTest::newRow("Dupla not completed") << "ComboChances" << "Dupla" << chancesTitle << "Única";
    QTest::newRow("Tripla not completed") << "ComboChances" << "Tripla" << chancesTitle << "Única";
    QTest::newRow("small letters not matched") << "ComboChances" << "dupla chance" << chancesTitle << "Única";
    QTest::newRow("whole mode typed") << "ComboChances" << "Tripla chance" << "" << "Tripla chance";
    // Typing "1" into the size field must not be completed to "10", so the save is refused and the
    // new prize keeps 15.
    QTest::newRow("1 not turned into 10") << "ComboDezenas" << "1" << sizeTitle << "15";
    QTest::newRow("10 typed") << "ComboDezenas" << "10" << "" << "10";
    QTest::newRow("5 typed") << "ComboDezenas" << "5" << "" << "5";
}

// Typing into the two drop-down fields: the text stays exactly as typed, so
// a shortened word is refused instead of being completed and stored.
void TestFormExt::typedTextStaysAsTyped()
{
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, stored);
    start();
    showWindow();
    // The new prize gives the size field a record to save into and sets the chance field aside
    // from any prize.
    click("PanelNP");   // a prize of 15 to save into
    auto *box = w<QComboBox>(combo.toLatin1().constData());
    moveFocusTo(box);
    // The field is emptied by selecting everything and pressing Delete. Then the text is typed key
    // by key, as a user would, so any completion would appear.
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    QCOMPARE(box->currentText(), typed);
    // No selected text is left after typing, meaning no completion was proposed behind the cursor.
    QCOMPARE(box->lineEdit()->selectedText(), QString());

    BoxAnswerer boxes;
    // The chance mode is checked when the focus leaves the field. The size is checked only when
    // the prize is saved.
    if (combo == "ComboChances") {
        editNome()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(boxes.seen.size(), title.isEmpty() ? 0 : 1);
        QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), stored);
    } else {
        click("PanelGP");
        QCOMPARE(boxes.seen.size(), title.isEmpty() ? 0 : 1);
        QCOMPARE(DM->TablePre->fieldByName("Dezenas").asString(), stored);
    }
    if (!title.isEmpty())
        QCOMPARE(boxes.only().title, title);
    // Refused or accepted, the field still shows exactly what was typed.
    QCOMPARE(box->currentText(), typed);
}

void TestFormExt::fieldTextsFit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    for (const QString &mode : {QStringLiteral("Única"), QStringLiteral("Dupla chance"), QStringLiteral("Tripla chance")})
        QTest::newRow(qPrintable(mode)) << "ComboChances" << mode;
    QTest::newRow("size 15") << "ComboDezenas" << "15";
    QTest::newRow("prize number") << "EditNP" << "999";
}

// The chance modes, the sizes and a prize number show whole in their fields.
void TestFormExt::fieldTextsFit()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    start();
    showWindow();
    QWidget *f = w<QWidget>(field.toLatin1().constData());
    int room = 0;
    if (auto *combo = qobject_cast<QComboBox *>(f)) {
        setComboTextForTest(combo, text);
        // For example, with a line edit 80 px wide, the room is 76 px, and "Tripla chance" must
        // measure at most that in the field's font.
        room = combo->lineEdit()->width() - 4;   // the edit keeps 2 pixels clear on each side
        QCOMPARE(combo->currentText(), text);
    } else {
        auto *edit = qobject_cast<QLineEdit *>(f);
        edit->setText(text);
        // A plain edit's text room comes from the style's contents rectangle for this frame, less
        // the same 2 pixels on each side.
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
        room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() - 4;
    }
    const int needed = f->fontMetrics().horizontalAdvance(text);
    QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 px of text in %2 px").arg(needed).arg(room)));
    const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
    // A screenshot is saved only for the longest mode, and only when the screenshot variable is
    // set.
    if (!shots.isEmpty() && text == QLatin1String("Tripla chance"))
        FormExt->grab().save(shots + QStringLiteral("/ext_tripla.png"));
}

void TestFormExt::listsStillOfferTheChoices()
{
    start();
    showWindow();
    moveFocusTo(comboChances());
    // With no item and no text, the first Down selects the first item, Única, and the second Down
    // selects Dupla chance.
    comboChances()->setCurrentIndex(-1);
    comboChances()->setEditText(QString());
    QTest::keyClick(comboChances(), Qt::Key_Down);
    QCOMPARE(comboChances()->currentText(), QStringLiteral("Única"));
    QTest::keyClick(comboChances(), Qt::Key_Down);
    QCOMPARE(comboChances()->currentText(), QStringLiteral("Dupla chance"));
    BoxAnswerer boxes;
    moveFocusTo(editNome());
    // Choosing from the list with the arrow keys is a valid entry: leaving the field shows no box
    // and stores the chosen mode.
    QVERIFY(boxes.none());
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Dupla chance"));

    click("PanelNP");
    moveFocusTo(comboDez());
    // The new prize's size is 15, the last item, so Up selects 10, and the save stores it with no
    // box.
    QTest::keyClick(comboDez(), Qt::Key_Up);
    QCOMPARE(comboDez()->currentText(), QStringLiteral("10"));
    click("PanelGP");
    QVERIFY(boxes.none());
    QCOMPARE(DM->TablePre->fieldByName("Dezenas").asInteger(), 10);
}

// After "Novo prêmio" the placeholder name is selected, so the name typed
// next replaces it.
void TestFormExt::newPrizeNameIsSelected()
{
    start();
    showWindow();
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            editNome()->setCursorPosition(0);   // the second prize is new again, whatever the field showed
        click("PanelNP");
        QCOMPARE(QApplication::focusWidget(), editNome());
        QCOMPARE(editNome()->selectedText(), QStringLiteral("Descreva o prêmio"));
        const QString name = i == 0 ? QStringLiteral("Carro") : QStringLiteral("Moto");
        // The typed name replaces the selected placeholder entirely, and saving stores just that
        // name.
        QTest::keyClicks(editNome(), name);
        QCOMPARE(editNome()->text(), name);
        BoxAnswerer boxes;
        click("PanelGP");
        QVERIFY(boxes.none());
        QCOMPARE(DM->TablePre->fieldByName("NomePremio").asString(), name);
    }
}

// Every field is announced by its caption, and every command panel has a name.
void TestFormExt::editsAreNamedByTheirCaptions()
{
    start();
    showWindow();
    QList<QWidget *> fields;
    for (QWidget *f : FormExt->findChildren<QWidget *>()) {
        // The inner line edits of drop-down fields and of the date picker (a QAbstractSpinBox) are
        // skipped, so each field counts once.
        if (qobject_cast<QLineEdit *>(f)
            && (qobject_cast<QComboBox *>(f->parentWidget()) || qobject_cast<QAbstractSpinBox *>(f->parentWidget())))
            continue;   // the edit inside a drop-down field or the date picker
        if (qobject_cast<QLineEdit *>(f) || qobject_cast<QComboBox *>(f) || qobject_cast<QAbstractSpinBox *>(f))
            fields << f;
    }
    // The count of fields on the window, hidden erase field included, is fixed at 6, so adding a
    // field means giving it a caption and changing this number.
    QCOMPARE(fields.size(), 6);
    for (QWidget *f : fields) {
        QLabel *caption = nullptr;
        // Every label is searched. If several labels share the same buddy, the last one found is
        // the one checked.
        for (QLabel *l : FormExt->findChildren<QLabel *>())
            if (l->buddy() == f)
                caption = l;
        QVERIFY2(caption, qPrintable(f->objectName()));
        QVERIFY2(!caption->text().isEmpty(), qPrintable(f->objectName()));
    }
    for (const char *name : {"PanelNP", "PanelGP", "PanelEP", "PanelZT"})
        QVERIFY2(!w<QWidget>(name)->accessibleName().isEmpty(), name);
}

void TestFormExt::tabOrder()
{
    start();
    showWindow();
    moveFocusTo(w<QWidget>("EditData"));
    const char *order[] = {"ComboChances", "EditNomePremio", "ComboDezenas", "GridPremios"};
    for (const char *name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *expected = w<QWidget>(name);
        QWidget *f = QApplication::focusWidget();
        // The focus may land inside a drop-down field's own editor, so a child of the expected
        // control also passes.
        QVERIFY2(f == expected || expected->isAncestorOf(f), name);
    }
    // With the erase panel open, its field and buttons follow the grid.
    BoxAnswerer yes({"Sim"});
    click("PanelZT");
    // The panel opens without taking the focus (eraseConfirmTyping checks this), so the test
    // starts the Tab walk from the grid.
    moveFocusTo(w<QWidget>("GridPremios"));
    for (const char *name : {"EditZera", "ButtonZeraConfirma", "ButtonZeraDesiste"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w<QWidget>(name));
    }
}

void TestFormExt::commandPanelsByKeyboard()
{
    start();
    showWindow();
    QWidget *np = w<QWidget>("PanelNP");
    QVERIFY(np->focusPolicy() & Qt::TabFocus);
    QVERIFY(!np->accessibleName().isEmpty());
    moveFocusTo(np);
    // Space on the focused panel runs the command. The focus is moved back before Return because a
    // new prize moves the focus to the name field.
    QTest::keyClick(np, Qt::Key_Space);
    QCOMPARE(DM->TablePre->recordCount(), 1);
    moveFocusTo(np);
    QTest::keyClick(np, Qt::Key_Return);
    QCOMPARE(DM->TablePre->recordCount(), 2);
}

// ---------------------------------------------------------------------------
// Erase-all

void TestFormExt::eraseQuestionNo()
{
    start();
    // fillShowData gives the show three prizes and two validated cards, as the erase tests expect
    // before and after a refused erase.
    fillShowData();
    showWindow();
    {
        BoxAnswerer boxes({"Não"});
        click("PanelZT");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.only().title, QStringLiteral("Zerar todos os dados do sistema."));
        QCOMPARE(boxes.only().text, QStringLiteral("Zerar os dados significa apagar todos os arquivos. Confirma?"));
        // The default answer is Não, so Enter alone does not open the erase panel.
        QCOMPARE(boxes.only().defaultButton, QStringLiteral("Não"));
    }
    QVERIFY(!zera()->isVisible());
    QCOMPARE(DM->TablePre->recordCount(), 3);
    // The labels start it too.
    BoxAnswerer more({"Não", "Não"});
    // Label1 and Label2 ("Zera" and "tudo") each ask the same question as the panel.
    click("Label1");
    click("Label2");
    QCOMPARE(more.seen.size(), 2);
}

void TestFormExt::eraseConfirmTyping()
{
    start();
    showWindow();
    QWidget *before = QApplication::focusWidget();
    BoxAnswerer boxes({"Sim"});
    click("PanelZT");
    QVERIFY(zera()->isVisible());
    QCOMPARE(editZera()->text(), QString());
    // Opening the panel does not move the focus into it.
    QVERIFY(!zera()->isAncestorOf(QApplication::focusWidget()));
    Q_UNUSED(before);
    const QColor normal = zeraColour();
    QVERIFY(normal != QColor(255, 0, 0));
    // Typed letters appear in capitals. The colour stays normal until the text is exactly ZERA
    // TUDO, and one more character turns it back.
    QTest::keyClicks(editZera(), "zera tud");
    QCOMPARE(editZera()->text(), QStringLiteral("ZERA TUD"));
    QCOMPARE(zeraColour(), normal);
    QTest::keyClicks(editZera(), "o");
    QCOMPARE(editZera()->text(), QStringLiteral("ZERA TUDO"));
    QCOMPARE(zeraColour(), QColor(255, 0, 0));
    QTest::keyClick(editZera(), Qt::Key_Space);
    QCOMPARE(zeraColour(), normal);
}

void TestFormExt::eraseRefusedTexts_data()
{
    QTest::addColumn<QString>("typed");
    // The text must match exactly, with no trimming: an extra blank anywhere refuses it.
    QTest::newRow("trailing blank") << "ZERA TUDO ";
    QTest::newRow("two blanks") << "ZERA  TUDO";
    QTest::newRow("leading blank") << " ZERA TUDO";
    QTest::newRow("empty") << "";
    QTest::newRow("other words") << "ZERA";
}

void TestFormExt::eraseRefusedTexts()
{
    QFETCH(QString, typed);
    start();
    fillShowData();
    showWindow();
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    // setText bypasses typing, so the text is stored just as given and no capitals are applied.
    editZera()->setText(typed);
    QVERIFY(zeraColour() != QColor(255, 0, 0));
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>("ButtonZeraConfirma"), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.only().title, QStringLiteral("Texto inválido"));
    QCOMPARE(boxes.only().text, QStringLiteral("Tem que digitar ZERA TUDO para confirmar. "));
    // After a refusal the panel stays open, the text stays as given, and nothing is erased: three
    // prizes and two validated cards remain.
    QVERIFY(zera()->isVisible());
    QCOMPARE(editZera()->text(), typed);
    QCOMPARE(DM->TablePre->recordCount(), 3);
    QCOMPARE(countRows("VALIDADAS"), 2);
}

void TestFormExt::eraseTextsAskAgain()
{
    start();
    showWindow();
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    QTest::keyClicks(editZera(), "zera tudo");
    QCOMPARE(zeraColour(), QColor(255, 0, 0));
    // Each of the four labels asks again. Answering Não keeps the typed text.
    for (const char *label : {"Label3", "Label4", "Label5", "Label6"}) {
        BoxAnswerer boxes({"Não"});
        click(label);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(editZera()->text(), QStringLiteral("ZERA TUDO"));
    }
    BoxAnswerer boxes({"Sim"});
    // Answering Sim clears the text and its red colour, but the panel stays open for another try.
    click("Label6");
    QCOMPARE(editZera()->text(), QString());
    QVERIFY(zeraColour() != QColor(255, 0, 0));
    QVERIFY(zera()->isVisible());
}

void TestFormExt::eraseDesisteAndReopen()
{
    start();
    showWindow();
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    QTest::keyClicks(editZera(), "zera");
    // Desiste hides the panel but leaves its text. Only reopening the panel clears it.
    QTest::mouseClick(w<QPushButton>("ButtonZeraDesiste"), Qt::LeftButton);
    QVERIFY(!zera()->isVisible());
    QCOMPARE(editZera()->text(), QStringLiteral("ZERA"));
    BoxAnswerer boxes({"Sim"});
    click("PanelZT");
    QVERIFY(zera()->isVisible());
    QCOMPARE(editZera()->text(), QString());
}

void TestFormExt::erasePanelSurvivesClosing()
{
    start();
    showWindow();
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    QTest::keyClicks(editZera(), "zera t");
    // Closing the window keeps the panel open and its half-typed text, and both show again with
    // the window.
    FormExt->reject();
    QVERIFY(!FormExt->isVisible());
    showWindow();
    QVERIFY(zera()->isVisible());
    QCOMPARE(editZera()->text(), QStringLiteral("ZERA T"));
}

void TestFormExt::eraseAll()
{
    // The layout and draw windows report the stand-in layout and presentation
    // files as damaged at start-up (and make them anew).
    {
        // The answerer is created before start so the boxes shown at start-up are answered and
        // counted.
        BoxAnswerer damaged;
        start([](const QString &folder) {
            writeBytes(folder + "/Variantes.cds", "layout");
            writeBytes(folder + "/apresenta.cds", "picture");
            writeBytes(folder + "/ganha2.cds", "winners");
            writeBytes(folder + "/ganha21.cds", "winners");
        });
        QCOMPARE(damaged.seen.size(), 2);
    }
    fillShowData();
    showWindow();
    // Prize 2 is shown in the fields before the erase, so the empty fields afterwards show that
    // the erase cleared them.
    clickGridRow(1);
    QCOMPARE(editNP()->text(), QStringLiteral("2"));
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    QTest::keyClicks(editZera(), "zera tudo");
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>("ButtonZeraConfirma"), Qt::LeftButton);
    // A valid confirmation erases everything without showing any box.
    QCOMPARE(boxes.seen.size(), 0);

    QVERIFY(!zera()->isVisible());
    // After the erase, the event is reset to today and Única, and every prize field is empty.
    QCOMPARE(w<QDateEdit>("EditData")->date(), QDate::currentDate());
    QCOMPARE(comboChances()->currentText(), QStringLiteral("Única"));
    QCOMPARE(editNP()->text(), QString());
    QCOMPARE(editNome()->text(), QString());
    QCOMPARE(comboDez()->currentText(), QString());
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 0);
    QCOMPARE(countRows("VALIDADAS"), 0);
    // REGIONAIS keeps its one row while VALIDADAS is emptied. Among the files, the layout and
    // presentation files and ganha21.cds remain, while ganha2.cds is removed.
    QCOMPARE(countRows("REGIONAIS"), 1);
    QVERIFY(DM->TableVal->isEmpty());
    QVERIFY(DM->TableRod->isEmpty());
    QVERIFY(DM->TableSort->isEmpty());
    QCOMPARE(DM->TableDados->fieldByName("Chances").asString(), QStringLiteral("Única"));
    QVERIFY(QFile::exists("Variantes.cds"));
    QVERIFY(QFile::exists("apresenta.cds"));
    QVERIFY(QFile::exists("ganha21.cds"));
    QVERIFY(!QFile::exists("ganha2.cds"));

    // Prize numbering starts again from 1 after the erase.
    click("PanelNP");
    QCOMPARE(prizeNumbers(), QList<int>{1});
}

void TestFormExt::eraseDatabaseFailureIsShown()
{
    start();
    fillShowData();
    // The trigger aborts every delete on VALIDADAS with the message 'cartelas presas', so the
    // erase fails at that table.
    DM->execSQL("CREATE TRIGGER keep_cards BEFORE DELETE ON VALIDADAS BEGIN SELECT RAISE(ABORT, 'cartelas presas'); END;");
    showWindow();
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    editZera()->setText("ZERA TUDO");
    // The fields are set by hand so the test can see that a failed erase leaves them unchanged.
    editNP()->setText(QStringLiteral("1"));
    editNome()->setText(QStringLiteral("Carro"));
    const QString nameBefore = editNome()->text();
    const QString numberBefore = editNP()->text();
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>("ButtonZeraConfirma"), Qt::LeftButton);
    QCOMPARE(boxes.seen.size(), 1);
    // The box names the table that failed, quotes the database message, and says nothing was
    // erased.
    QVERIFY2(boxes.only().text.contains("cartelas validadas não puderam ser apagadas"), qPrintable(boxes.only().text));
    QVERIFY(boxes.only().text.contains("cartelas presas"));
    QVERIFY(boxes.only().text.contains("Nada foi apagado"));
    // Nothing was erased: the show is whole, and the fields still show it.
    QVERIFY(!DM->TablePre->isEmpty());
    QCOMPARE(countRows("VALIDADAS"), 2);
    QCOMPARE(editNome()->text(), nameBefore);
    QCOMPARE(editNP()->text(), numberBefore);
}

// Every change of the event and of the prizes is in its file as soon as it
// is made: a kill of the program right after it, with the tables still open,
// finds it there.
void TestFormExt::changesReachTheDiskAtOnce_data()
{
    // Only the "date" change sets a date, so every other row expects today's date, written as the
    // tables write it.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("dados");
    QTest::addColumn<QStringList>("premios");
    const QStringList prizes{"1|Carro|15", "2|Moto|10", "3|TV|5"};
    QTest::newRow("date") << "date" << QStringList{"2031-05-17|Única"} << prizes;
    QTest::newRow("chance mode") << "chance" << QStringList{today + "|Tripla chance"} << prizes;
    QTest::newRow("new prize") << "new prize" << QStringList{today + "|Única"}
                               << (prizes + QStringList{"4|Descreva o prêmio|15"});
    QTest::newRow("prize saved") << "save prize" << QStringList{today + "|Única"}
                                 << QStringList{"1|Carro|15", "2|Bicicleta|5", "3|TV|5"};
    QTest::newRow("prize deleted") << "delete prize" << QStringList{today + "|Única"}
                                   << QStringList{"1|Carro|15", "3|TV|5"};
}

void TestFormExt::changesReachTheDiskAtOnce()
{
    QFETCH(QString, change);
    QFETCH(QStringList, dados);
    QFETCH(QStringList, premios);
    start(prepareThreePrizes);
    showWindow();
    {
        BoxAnswerer boxes(deleteAnswers(change));
        changeThroughWindow(change);
        // The only box allowed is the delete question, answered Sim.
        QCOMPARE(boxes.seen.size(), deleteAnswers(change).size());
    }
    // rowsOnDisk reads the file, while rowTexts reads the open table. Both must match the expected
    // rows.
    QCOMPARE(rowsOnDisk(QStringLiteral("dados.cds")), dados);
    QCOMPARE(rowsOnDisk(QStringLiteral("premios.cds")), premios);
    // And the window's tables hold the same, with nothing left to write.
    QCOMPARE(rowTexts(*DM->TableDados), dados);
    QCOMPARE(rowTexts(*DM->TablePre), premios);
    // Nothing is left unwritten in either table.
    QVERIFY(!DM->TableDados->modified());
    QVERIFY(!DM->TablePre->modified());
}

// A change the disk refuses, full or with the file write-protected, is not
// taken: the file and the table stay as they were, the message says the
// change was not recorded, and the program can still be closed.
void TestFormExt::refusedChangeIsNotTaken_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("notRecorded");
    const struct {
        const char *change, *file, *notRecorded;
    } changes[] = {
        {"date", "dados.cds", "A data do sorteio não foi registrada."},
        {"chance", "dados.cds", "O número de chances não foi registrado."},
        {"new prize", "premios.cds", "O novo prêmio não foi registrado."},
        {"save prize", "premios.cds", "As alterações do prêmio não foram registradas."},
        {"delete prize", "premios.cds", "O prêmio não foi excluído."},
    };
    // Ten rows: each of the five changes is tried once on a full disk and once on a
    // write-protected file, named for example "date, full disk".
    for (const bool readOnly : {false, true})
        for (const auto &c : changes)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(c.change),
                                                                  readOnly ? "write-protected" : "full disk")))
                << QString::fromLatin1(c.change) << readOnly << QString::fromLatin1(c.file)
                << QString::fromUtf8(c.notRecorded);
}

void TestFormExt::refusedChangeIsNotTaken()
{
    QFETCH(QString, change);
    QFETCH(bool, readOnly);
    QFETCH(QString, file);
    QFETCH(QString, notRecorded);
    start(prepareThreePrizes);
    showWindow();
    // The grid is clicked before the snapshots are taken, so the "before" state already includes
    // that move.
    clickGridRow(0);
    const QByteArray dadosBefore = bytesOf(QStringLiteral("dados.cds"));
    const QByteArray premiosBefore = bytesOf(QStringLiteral("premios.cds"));
    const QStringList dadosRows = rowTexts(*DM->TableDados);
    const QStringList premiosRows = rowTexts(*DM->TablePre);

    // Whatever happens below, the guard gives the owner read and write rights back when the test
    // leaves this scope, even after a failed QVERIFY.
    auto writable = qScopeGuard([] {
        for (const char *name : {"dados.cds", "premios.cds"})
            QFile::setPermissions(QString::fromLatin1(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    if (readOnly) {
        for (const char *name : {"dados.cds", "premios.cds"})
            QVERIFY(QFile::setPermissions(QString::fromLatin1(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    {
        // The size limit lives only until the end of this block, so the checks after it read the
        // files normally.
        std::unique_ptr<FileSizeLimit> full;
        if (!readOnly)
            full = std::make_unique<FileSizeLimit>(0);
        BoxAnswerer boxes(deleteAnswers(change));
        changeThroughWindow(change);
        // One box more than the answers: the write error, which comes last.
        QTRY_COMPARE(boxes.seen.size(), deleteAnswers(change).size() + 1);
        QCOMPARE(boxes.seen.last().title, QStringLiteral(" QuelvoShow "));
        const QString text = boxes.seen.last().text;
        // The message starts with the file name, gives the reason, and ends with what was not
        // recorded. It must not promise a later write.
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(readOnly ? QStringLiteral("protegido contra gravação") : QStringLiteral("disco cheio")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(notRecorded), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("quando houver espaço")), qPrintable(text));
    }
    // Nothing changed, on the disk or in the tables.
    QCOMPARE(bytesOf(QStringLiteral("dados.cds")), dadosBefore);
    QCOMPARE(bytesOf(QStringLiteral("premios.cds")), premiosBefore);
    QCOMPARE(rowTexts(*DM->TableDados), dadosRows);
    QCOMPARE(rowTexts(*DM->TablePre), premiosRows);
    // Both tables are back in Browse state with no pending change, so nothing is left to write
    // later.
    for (Table *t : {DM->TableDados, DM->TablePre}) {
        QCOMPARE(t->state(), DataSet::Browse);
        QVERIFY(!t->modified());
    }
    // The fields show what stays.
    QCOMPARE(w<QDateEdit>("EditData")->date(), QDate::currentDate());
    QCOMPARE(comboChances()->currentText(), QStringLiteral("Única"));
    // The fields show the unchanged event, and a refused prize save never reports "Prêmio salvo".
    QVERIFY(hint()->text() != QStringLiteral("Prêmio salvo"));

    // The program closes, the files still refusing to be written.
    FormExt->hide();
    FormMenu->show();
    // Only the closing question may appear, even though the files still refuse writes, and
    // premios.cds keeps its old bytes.
    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(FormMenu->close());
    QCOMPARE(boxes.seen.size(), 1);   // the question only
    QCOMPARE(bytesOf(QStringLiteral("premios.cds")), premiosBefore);
}

// Leaving the date or the chance mode as it was writes nothing. After a
// damaged, write-protected event file whose new start is held in memory only,
// the first "Novo prêmio" (the focus leaving the field) adds the prize with
// no word of the event file, which stays as it is.
void TestFormExt::unchangedFieldWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("date") << "EditData";
    QTest::newRow("chance mode") << "ComboChances";
}

void TestFormExt::unchangedFieldWritesNothing()
{
    QFETCH(QString, field);
    // The guard is created before start so that, after start makes dados.cds write-protected, it
    // is always made writable again when the test ends.
    auto writable = qScopeGuard([] {
        QFile::setPermissions(QStringLiteral("dados.cds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    {
        BoxAnswerer startBoxes;
        start([](const QString &folder) {
            const QString dados = folder + QStringLiteral("/dados.cds");
            // The event file is written as a file that has been cut short and is then
            // write-protected, so the program reports it as damaged at start-up and cannot write
            // its new start.
            writeBytes(dados, QByteArrayLiteral("{\"fields\": [{\"name\": \"Da"));
            QVERIFY(QFile::setPermissions(dados, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        });
        // One box covers both the damage and the failed write.
        QCOMPARE(startBoxes.seen.size(), 1);   // the damage, and that the new start could not be written
    }
    // The new event record is held in memory only, which is the state this test needs.
    QVERIFY(DM->TableDados->holdsUnwrittenNewStart());
    const QByteArray dadosBefore = bytesOf(QStringLiteral("dados.cds"));
    {
        BoxAnswerer boxes;
        showWindow();
        moveFocusTo(w<QWidget>(qPrintable(field)));
        click("PanelNP");
        // The short wait lets any write triggered by the focus leaving the field run before the
        // check.
        QTest::qWait(20);
        // seen.value(0) gives an empty entry when no box appeared, so the failure message is safe
        // to build either way.
        QVERIFY2(boxes.none(), qPrintable(boxes.seen.value(0).text));
    }
    // The prize is added and written even though the event file cannot be written.
    QCOMPARE(rowTexts(*DM->TablePre), QStringList{"1|Descreva o prêmio|15"});
    QCOMPARE(rowsOnDisk(QStringLiteral("premios.cds")), QStringList{"1|Descreva o prêmio|15"});
    QCOMPARE(editNP()->text(), QStringLiteral("1"));
    QCOMPARE(bytesOf(QStringLiteral("dados.cds")), dadosBefore);
    // The event file keeps its bytes, and the new start is still held in memory only.
    QVERIFY(DM->TableDados->holdsUnwrittenNewStart());

    // Closing the window from the unchanged field writes nothing either.
    {
        BoxAnswerer boxes;
        moveFocusTo(w<QWidget>(qPrintable(field)));
        FormExt->reject();
        QTest::qWait(20);
        QVERIFY2(boxes.none(), qPrintable(boxes.seen.value(0).text));
    }
    // Closing from the same field also leaves the event file as it was.
    QCOMPARE(bytesOf(QStringLiteral("dados.cds")), dadosBefore);
}

// "Zera tudo" does not start inside other long work: nothing is erased.
void TestFormExt::eraseRefusedWhileOtherWorkRuns()
{
    start();
    fillShowData();
    showWindow();
    {
        BoxAnswerer boxes({"Sim"});
        click("PanelZT");
    }
    editZera()->setText("ZERA TUDO");
    {
        // While otherWork exists, other long work counts as running. Pressing Confirma then shows
        // no box and erases nothing: two validated cards and the prizes remain.
        BusyWork otherWork;
        BoxAnswerer boxes;
        QTest::mouseClick(w<QPushButton>("ButtonZeraConfirma"), Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 0);
    }
    QCOMPARE(countRows("VALIDADAS"), 2);
    QVERIFY(!DM->TablePre->isEmpty());
}

// Builds the application object and runs every private slot in order, each data row separately.
QTEST_MAIN(TestFormExt)
#include "tst_form_ext.moc"
