// A data file renamed into place whose folder the disk then does not confirm
// (the folder's sync fails with EIO: a medium being pulled out) holds the
// change: the window keeps it, memory is what the file holds, the message
// says it was recorded but not confirmed, and a fresh start over the same
// folder shows what the window showed. A sync that fails before the rename
// (the file's own) still takes nothing.
#include "app/ShowApp.h"
#include "app/UnitExt.h"
#include "app/UnitMenu.h"
#include "app/UnitRel.h"
#include "app/UnitSorteio.h"
#include "app/UnitVal.h"
#include "app_ext/exthelpers.h"
#include "app_rel/relhelpers.h"
#include "common/UnitProc.h"
#include "data/EraseAll.h"
#include "data/UnitDM.h"
#include "platform/durablefile.h"
#include "platform/files.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/cards.h"
#include "support/controls.h"
#include "support/fixture.h"
#include "support/interpose.h"
#include "UnitCart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <cerrno>

namespace {

// Which fsync answers EIO instead of syncing: a folder's (after the rename)
// or a data file's (before it).
enum class Failing { FolderSync, FileSync };

// The syncs of that kind fail while it lives, once `syncsFirst` of them have
// gone through.
struct FailingSync {
    explicit FailingSync(Failing what, int syncsFirst = 0)
        : m_scope([what, left = syncsFirst](const interpose::Event &e) mutable {
              if (e.call != interpose::Call::Fsync || e.folder != (what == Failing::FolderSync))
                  return 0;
              return left-- > 0 ? 0 : EIO;
          })
    {
    }
    interpose::Scope m_scope;
};

const QString kUnconfirmed = QStringLiteral("foi gravado, mas o disco não confirmou a gravação: ");

// What a grid shows, one text per row.
QStringList gridTexts(const QTableView *grid)
{
    QStringList out;
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The program ends and starts again over the same folder.
bool restart()
{
    DestroyShowObjects();
    UnitVal::aa = UnitVal::wlote = UnitVal::wlan = 0;
    return CreateShowObjects();
}

void checkMessage(const QString &text, bool kept, const QString &file, const QString &recorded,
                  const QString &notRecorded)
{
    if (kept) {
        QVERIFY2(text.startsWith(QStringLiteral("O arquivo '%1' ").arg(file) + kUnconfirmed), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("falta de energia")), qPrintable(text));
        QVERIFY2(text.endsWith(recorded), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("não foi")), qPrintable(text));
    } else {
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(file)), qPrintable(text));
        QVERIFY2(text.endsWith(notRecorded), qPrintable(text));
    }
}

} // namespace

class TestUnconfirmedWrite : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void durableFile_data();
    void durableFile();
    void writeThroughTable_data();
    void writeThroughTable();
    void eventWindow_data();
    void eventWindow();
    void eventRecord_data();
    void eventRecord();
    void drawWindowBall_data();
    void drawWindowBall();
    void validationWindowTypedCard_data();
    void validationWindowTypedCard();
    void drawWindowUndo_data();
    void drawWindowUndo();
    void drawWindowSelection_data();
    void drawWindowSelection();
    void drawWindowSelectionLaterFile_data();
    void drawWindowSelectionLaterFile();
    void drawWindowEnable_data();
    void drawWindowEnable();
    void reportsWindowWinner_data();
    void reportsWindowWinner();
    void eraseAllMark_data();
    void eraseAllMark();
    void closingTable_data();
    void closingTable();
    void exitGoesOn();
    void reportsButtonGoesOn();
    void renewedDamagedFile();

private:
    std::unique_ptr<ShowFixture> m_fx;
};

void TestUnconfirmedWrite::cleanup()
{
    setDrawDelay(nullptr);
    if (FormExt)
        FormExt->hide();
    if (FormSorteio)
        FormSorteio->hide();
    if (FormVal)
        FormVal->hide();
    if (FormRel)
        FormRel->hide();
    m_fx.reset();
}

void addFailureRows()
{
    QTest::addColumn<bool>("afterRename");
    QTest::newRow("folder sync fails after the rename") << true;
    QTest::newRow("file sync fails before the rename") << false;
}

// The writer tells the two failures apart: after the rename the file holds
// the new bytes and the error says so; before it the old file stays.
void TestUnconfirmedWrite::durableFile_data()
{
    addFailureRows();
}

void TestUnconfirmedWrite::durableFile()
{
    QFETCH(bool, afterRename);
    ScratchFolder folder;
    writeFileDurably(QStringLiteral("a.txt"), "old", QStringLiteral("a.txt"));
    bool unconfirmed = false;
    QString message;
    {
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        try {
            writeFileDurably(QStringLiteral("a.txt"), "new", QStringLiteral("a.txt"));
            QFAIL("no error");
        } catch (const EUnconfirmedWrite &e) {
            unconfirmed = true;
            message = e.message();
            QCOMPARE(e.sysErrno(), EIO);
        } catch (const EFileError &e) {
            message = e.message();
        }
    }
    QCOMPARE(unconfirmed, afterRename);
    QFile f(QStringLiteral("a.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), afterRename ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("a.txt")});
    checkMessage(message, afterRename, QStringLiteral("a.txt"), QStringLiteral("for retirada."), QString());
}

// A write-through table: a post (new and edited record) and a delete.
void TestUnconfirmedWrite::writeThroughTable_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<QStringList>("after");
    const QStringList before{"1|Carro", "2|Moto"};
    const struct {
        const char *change;
        QStringList changed;
    } changes[] = {{"insert", {"1|Carro", "2|Moto", "3|TV"}}, {"edit", {"1|Carro", "2|Bicicleta"}}, {"delete", {"1|Carro"}}};
    for (const auto &c : changes)
        for (const bool afterRename : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c.change),
                                                                  afterRename ? "after the rename" : "before it")))
                << QString::fromLatin1(c.change) << afterRename << (afterRename ? c.changed : before);
}

void TestUnconfirmedWrite::writeThroughTable()
{
    QFETCH(QString, change);
    QFETCH(bool, afterRename);
    QFETCH(QStringList, after);
    ScratchFolder folder;
    Table t;
    t.setFileName(QStringLiteral("p.cds"));
    t.setIndexFieldNames(QStringLiteral("Premio"));
    t.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Nome"), FieldType::String, 20);
    t.createDataSet();
    for (const auto &[n, name] : {std::pair{1, "Carro"}, std::pair{2, "Moto"}}) {
        t.append();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(n);
        t.fieldByName(QStringLiteral("Nome")).setAsString(QString::fromLatin1(name));
        t.post();
    }
    t.saveToFile();
    t.setWriteThrough(true);
    int views = 0;
    connect(&t, &DataSet::dataChanged, this, [&views] { ++views; });
    bool unconfirmed = false, failed = false;
    {
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        try {
            if (change == QLatin1String("insert")) {
                t.append();
                t.fieldByName(QStringLiteral("Premio")).setAsInteger(3);
                t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("TV"));
                t.post();
            } else {
                QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
                if (change == QLatin1String("edit")) {
                    t.edit();
                    t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Bicicleta"));
                    t.post();
                } else {
                    t.deleteRecord();
                }
            }
        } catch (const EUnconfirmedWrite &) {
            unconfirmed = true;
        } catch (const EFileError &) {
            failed = true;
        }
    }
    QCOMPARE(unconfirmed, afterRename);
    QCOMPARE(failed, !afterRename);
    QCOMPARE(rowTexts(t), after);
    QCOMPARE(rowsOnDisk(QStringLiteral("p.cds")), after);
    QVERIFY(!t.modified());
    // A change that stands is a finished one, and views heard of it.
    if (afterRename) {
        QVERIFY(views > 0);
        QCOMPARE(t.state(), DataSet::Browse);
    }
}

// The event window: a new prize, a prize saved and a prize deleted.
void TestUnconfirmedWrite::eventWindow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("notRecorded");
    const QStringList before{"1|Carro|15", "2|Moto|10", "3|TV|5"};
    const struct {
        const char *change;
        QStringList changed;
        const char *recorded, *notRecorded;
    } changes[] = {
        {"new prize", {"1|Carro|15", "2|Moto|10", "3|TV|5", "4|Descreva o prêmio|15"}, "O novo prêmio foi registrado.",
         "O novo prêmio não foi registrado."},
        {"save prize", {"1|Carro|15", "2|Bicicleta|5", "3|TV|5"}, "As alterações do prêmio foram registradas.",
         "As alterações do prêmio não foram registradas."},
        {"delete prize", {"1|Carro|15", "3|TV|5"}, "O prêmio foi excluído.", "O prêmio não foi excluído."},
    };
    for (const auto &c : changes)
        for (const bool afterRename : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c.change),
                                                                  afterRename ? "after the rename" : "before it")))
                << QString::fromLatin1(c.change) << afterRename << (afterRename ? c.changed : before)
                << QString::fromUtf8(c.recorded) << QString::fromUtf8(c.notRecorded);
}

void TestUnconfirmedWrite::eventWindow()
{
    QFETCH(QString, change);
    QFETCH(bool, afterRename);
    QFETCH(QStringList, after);
    QFETCH(QString, recorded);
    QFETCH(QString, notRecorded);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, [](const QString &folder) {
        writePrizeFile(folder, {{1, "Carro", 15}, {2, "Moto", 10}, {3, "TV", 5}});
    });
    QVERIFY(m_fx->ok);
    QVERIFY(showActive(FormExt));
    auto *grid = control<QTableView>(FormExt, "GridPremios");
    auto clickRow = [grid](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    auto click = [](const char *name) {
        QVERIFY(makeActive(FormExt));
        QTest::mouseClick(control<QWidget>(FormExt, name), Qt::LeftButton);
    };
    // The focus leaves the date before the syncs fail.
    clickRow(1);
    const bool deleting = change == QLatin1String("delete prize");
    {
        BoxAnswerer boxes(deleting ? QStringList{QStringLiteral("Sim")} : QStringList());
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        if (change == QLatin1String("new prize")) {
            click("PanelNP");
        } else if (change == QLatin1String("save prize")) {
            control<QLineEdit>(FormExt, "EditNomePremio")->setText(QStringLiteral("Bicicleta"));
            control<QComboBox>(FormExt, "ComboDezenas")->setEditText(QStringLiteral("5"));
            click("PanelGP");
        } else {
            click("PanelEP");
        }
        QTRY_COMPARE(boxes.seen.size(), deleting ? 2 : 1);
        checkMessage(boxes.seen.last().text, afterRename, QStringLiteral("premios.cds"), recorded, notRecorded);
    }
    // Memory is what the file holds, and the grid shows it.
    QCOMPARE(rowTexts(*DM->TablePre), after);
    QCOMPARE(rowsOnDisk(QStringLiteral("premios.cds")), after);
    QVERIFY(!DM->TablePre->modified());
    const QStringList shown = gridTexts(grid);
    QCOMPARE(shown.size(), after.size());
    // A fresh start shows the same.
    FormExt->hide();
    QVERIFY(restart());
    QVERIFY(showActive(FormExt));
    QCOMPARE(gridTexts(control<QTableView>(FormExt, "GridPremios")), shown);
    QCOMPARE(rowTexts(*DM->TablePre), after);
}

// The event window: the date and the chance mode, stored as the focus
// leaves their fields.
void TestUnconfirmedWrite::eventRecord_data()
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("notRecorded");
    const struct {
        const char *change;
        QStringList changed;
        const char *recorded, *notRecorded;
    } changes[] = {
        {"date", {"2031-05-17|Única"}, "A data do sorteio foi registrada.", "A data do sorteio não foi registrada."},
        {"chance", {today + "|Tripla chance"}, "O número de chances foi registrado.",
         "O número de chances não foi registrado."},
    };
    for (const auto &c : changes)
        for (const bool afterRename : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c.change),
                                                                  afterRename ? "after the rename" : "before it")))
                << QString::fromLatin1(c.change) << afterRename
                << (afterRename ? c.changed : QStringList{today + "|Única"}) << QString::fromUtf8(c.recorded)
                << QString::fromUtf8(c.notRecorded);
}

void TestUnconfirmedWrite::eventRecord()
{
    QFETCH(QString, change);
    QFETCH(bool, afterRename);
    QFETCH(QStringList, after);
    QFETCH(QString, recorded);
    QFETCH(QString, notRecorded);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    QVERIFY(showActive(FormExt));
    auto *date = control<QDateEdit>(FormExt, "EditData");
    auto *chances = control<QComboBox>(FormExt, "ComboChances");
    auto *name = control<QLineEdit>(FormExt, "EditNomePremio");
    auto focusTo = [](QWidget *field) {
        QVERIFY(makeActive(FormExt));
        field->setFocus(Qt::TabFocusReason);
    };
    // The field is changed; leaving it stores the change while the syncs fail.
    QWidget *field = change == QLatin1String("date") ? static_cast<QWidget *>(date) : chances;
    focusTo(field);
    if (field == date)
        date->setDate(QDate(2031, 5, 17));
    else
        chances->setEditText(QStringLiteral("Tripla chance"));
    {
        BoxAnswerer boxes;
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        focusTo(name);
        QTRY_COMPARE(boxes.seen.size(), 1);
        checkMessage(boxes.seen.last().text, afterRename, QStringLiteral("dados.cds"), recorded, notRecorded);
    }
    // Memory is what the file holds.
    QCOMPARE(rowTexts(*DM->TableDados), after);
    QCOMPARE(rowsOnDisk(QStringLiteral("dados.cds")), after);
    QVERIFY(!DM->TableDados->modified());
    // A fresh start shows the same.
    FormExt->hide();
    QVERIFY(restart());
    QCOMPARE(rowTexts(*DM->TableDados), after);
    QVERIFY(showActive(FormExt));
    const QStringList stored = after.constFirst().split(QLatin1Char('|'));
    QCOMPARE(control<QDateEdit>(FormExt, "EditData")->date(), QDate::fromString(stored.at(0), Qt::ISODate));
    QCOMPARE(control<QComboBox>(FormExt, "ComboChances")->currentText(), stored.at(1));
}

namespace {

// Prize 1 of 5 numbers, "Única", with two validated cards; the draw window
// shown with it selected and enabled.
void startDraw()
{
    Table *pre = DM->TablePre;
    pre->append();
    pre->fieldByName(QStringLiteral("Premio")).setAsInteger(1);
    pre->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Moto"));
    pre->fieldByName(QStringLiteral("Dezenas")).setAsInteger(5);
    pre->post();
    std::vector<QVariantList> rows;
    for (const auto &[numero, lan] : {std::pair{10, 1}, std::pair{20, 2}})
        rows.push_back({numero, StrToInt(dg11(QString::number(numero))), 1, lan, QString(), 0});
    DM->DBRegLoc.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          rows);
    DM->QueryVal->close();
    DM->QueryVal->open();
}

// The draw window opened and prize 1 selected (again: "Não" to the restart question).
void selectPrizeOne()
{
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    BoxAnswerer boxes({QStringLiteral("Não")});
    FormSorteio->GridPremiosDblClick();
}

QString drawnOnDisk(int ball)
{
    Table t;
    t.setFileName(QStringLiteral("Sorteio.cds"));
    t.open();
    const QString d = t.locate(QStringLiteral("Premio"), {1}) ? t.fieldByName(QStringLiteral("D%1").arg(ball)).asString()
                                                              : QStringLiteral("<no record>");
    t.closeWithoutWriting();
    return d;
}

// What the board shows: the balls drawn and the last ones called.
QStringList board()
{
    QStringList out;
    for (int n = 1; n <= 75; ++n)
        if (wp[n])
            out << QString::number(n);
    out << QStringLiteral("count %1").arg(wsorteadas);
    for (const char *label : {"LabelUltima", "LabelA", "LabelB", "PanelTC"})
        out << control<QLabel>(FormSorteio, label)->text();
    return out;
}

// The draw window open, prize 1 selected for its draw, no ball called.
void openPrizeOneForDrawing()
{
    setDrawDelay([](int) {});
    startDraw();
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    {
        BoxAnswerer boxes;
        FormSorteio->GridPremiosDblClick();
    }
    QTest::mouseClick(control<QLabel>(FormSorteio, "PanelSel"), Qt::LeftButton);
}

} // namespace

// The draw window: a ball called. It writes the winners file, then the
// draw state: the folder may stop confirming at either.
void TestUnconfirmedWrite::drawWindowBall_data()
{
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<int>("syncsFirst");
    QTest::newRow("both folder syncs fail after their renames") << true << 0;
    QTest::newRow("the draw state's folder sync fails after its rename") << true << 1;
    QTest::newRow("file sync fails before the rename") << false << 0;
}

void TestUnconfirmedWrite::drawWindowBall()
{
    QFETCH(bool, afterRename);
    QFETCH(int, syncsFirst);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    openPrizeOneForDrawing();
    // 5 then 7: their order after a restart does not hang on their times.
    QTest::mouseClick(control<QLabel>(FormSorteio, "P5"), Qt::LeftButton);
    QCOMPARE(wsorteadas, 1);
    {
        BoxAnswerer boxes;
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync, syncsFirst);
        QTest::mouseClick(control<QLabel>(FormSorteio, "P7"), Qt::LeftButton);
        QTRY_COMPARE(boxes.seen.size(), 1);
        // Before the rename the winners file, written first, fails; after it
        // the draw state, written last, is the one the box names.
        const QString ball = control<QLabel>(FormSorteio, "P7")->text();
        checkMessage(boxes.seen[0].text, afterRename, afterRename ? QStringLiteral("Sorteio.cds") : QStringLiteral("ganha1.cds"),
                     QStringLiteral("A pedra %1 foi marcada.").arg(ball),
                     QStringLiteral("A pedra %1 não foi marcada.").arg(ball));
    }
    // Memory, board and file agree.
    QCOMPARE(wp[7], afterRename);
    QCOMPARE(wsorteadas, afterRename ? 2 : 1);
    QVERIFY(DM->TableSort->locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(DM->TableSort->fieldByName(QStringLiteral("D7")).asString() == QLatin1String("S"), afterRename);
    QCOMPARE(drawnOnDisk(7) == QLatin1String("S"), afterRename);
    QCOMPARE(drawnOnDisk(5), QStringLiteral("S"));
    if (afterRename)
        QVERIFY(!DM->TableSort->modified());
    const QStringList shown = board();
    QCOMPARE(shown.contains(QStringLiteral("7")), afterRename);
    // A fresh start, the prize selected again, shows the same board.
    FormSorteio->hide();
    QVERIFY(restart());
    selectPrizeOne();
    QCOMPARE(board(), shown);
}

// The validation window: a typed card.
void TestUnconfirmedWrite::validationWindowTypedCard_data()
{
    addFailureRows();
}

void TestUnconfirmedWrite::validationWindowTypedCard()
{
    QFETCH(bool, afterRename);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    wsenhacart.clear();
    Copia = 1;
    UnitVal::aa = UnitVal::wlote = UnitVal::wlan = 0;
    for (int n : {10, 11})
        needCard(n);
    QVERIFY(showActive(FormVal));
    auto *cardEdit = control<QLineEdit>(FormVal, "EditVal");
    auto type = [](QLineEdit *e, const QString &text) {
        e->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    control<QLineEdit>(FormVal, "EditLoteAt")->setText(QStringLiteral("3"));
    control<QLineEdit>(FormVal, "EditOrdem")->setText(QStringLiteral("1"));
    type(cardEdit, withDigit(10));
    {
        BoxAnswerer boxes;
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        type(cardEdit, withDigit(11));
        QTRY_COMPARE(boxes.seen.size(), 1);
        checkMessage(boxes.seen[0].text, afterRename, QStringLiteral("Validadas.cds"),
                     QStringLiteral("A cartela 11 foi registrada; não a digite de novo."),
                     QStringLiteral("A cartela 11 não foi registrada; digite-a de novo depois de corrigir o problema."));
    }
    const QStringList after = afterRename ? QStringList{"10", "11"} : QStringList{"10"};
    QStringList inMemory, onDisk;
    for (const QString &row : rowTexts(*DM->TableVal))
        inMemory << row.section(QLatin1Char('|'), 0, 0);
    for (const QString &row : rowsOnDisk(QStringLiteral("Validadas.cds")))
        onDisk << row.section(QLatin1Char('|'), 0, 0);
    QCOMPARE(inMemory, after);
    QCOMPARE(onDisk, after);
    // A card taken leaves the field and moves the entry on; one not taken stays.
    QCOMPARE(cardEdit->text(), afterRename ? QString() : withDigit(11));
    QCOMPARE(control<QLineEdit>(FormVal, "EditOrdem")->text(), afterRename ? QStringLiteral("3") : QStringLiteral("2"));
    const QStringList shown = gridTexts(control<QTableView>(FormVal, "GridVal"));
    QCOMPARE(shown.size(), after.size());
    // A fresh start shows the same movement.
    FormVal->hide();
    QVERIFY(restart());
    QVERIFY(showActive(FormVal));
    QCOMPARE(gridTexts(control<QTableView>(FormVal, "GridVal")), shown);
}


// The draw window: the last ball taken back ("Cancelar último número"). It
// writes the draw state, then the winners file: the folder may stop
// confirming at either.
void TestUnconfirmedWrite::drawWindowUndo_data()
{
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<int>("syncsFirst");
    QTest::newRow("both folder syncs fail after their renames") << true << 0;
    QTest::newRow("the winners file's folder sync fails after its rename") << true << 1;
    QTest::newRow("file sync fails before the rename") << false << 0;
}

void TestUnconfirmedWrite::drawWindowUndo()
{
    QFETCH(bool, afterRename);
    QFETCH(int, syncsFirst);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    openPrizeOneForDrawing();
    QTest::mouseClick(control<QLabel>(FormSorteio, "P5"), Qt::LeftButton);
    QTest::mouseClick(control<QLabel>(FormSorteio, "P7"), Qt::LeftButton);
    QCOMPARE(wsorteadas, 2);
    {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync, syncsFirst);
        QTest::mouseClick(control<QLabel>(FormSorteio, "PanelCan"), Qt::LeftButton);
        QTRY_COMPARE(boxes.seen.size(), 2);
        // The draw state, written first, is the one the box names, unless
        // only the winners file's folder went unconfirmed.
        checkMessage(boxes.seen[1].text, afterRename,
                     syncsFirst > 0 ? QStringLiteral("ganha1.cds") : QStringLiteral("Sorteio.cds"),
                     QStringLiteral("A pedra 07 foi desmarcada."), QStringLiteral("A pedra 07 continua marcada."));
    }
    // Memory, board and files agree: an undo in the file stands.
    QCOMPARE(wp[7], !afterRename);
    QCOMPARE(wsorteadas, afterRename ? 1 : 2);
    QVERIFY(DM->TableSort->locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(DM->TableSort->fieldByName(QStringLiteral("D7")).asString() == QLatin1String("S"), !afterRename);
    QCOMPARE(drawnOnDisk(7) == QLatin1String("S"), !afterRename);
    QCOMPARE(drawnOnDisk(5), QStringLiteral("S"));
    if (afterRename)
        QVERIFY(!DM->TableSort->modified());
    QVERIFY(DM->TableGanha->active());
    QCOMPARE(rowTexts(*DM->TableGanha), rowsOnDisk(QStringLiteral("ganha1.cds")));
    QVERIFY(!DM->TableGanha->modified());
    const QStringList shown = board();
    QCOMPARE(shown.contains(QStringLiteral("7")), !afterRename);
    // A fresh start, the prize selected again, shows the same board.
    FormSorteio->hide();
    QVERIFY(restart());
    selectPrizeOne();
    QCOMPARE(board(), shown);
}

namespace {

// A full disk: every write to a file of the working folder fails with ENOSPC.
struct FullDisk {
    FullDisk()
        : m_scope([](const interpose::Event &e) {
              if (e.call != interpose::Call::Write || e.fd <= 2)
                  return 0;
              const QFileInfo file(QString::fromStdString(e.path));
              return file.canonicalPath() == QDir::current().canonicalPath() ? ENOSPC : 0;
          })
    {
    }
    interpose::Scope m_scope;
};

// The draw state of prize 1 as an earlier run left it: `drawn` balls called,
// card 10's five among them, none of card 20's chance.
void plantDrawnPrizeOne(int drawn, const QString &situacao)
{
    QList<int> called = groupOf(10, 5, 1);
    for (int n = 75; called.size() < drawn; --n)
        if (!called.contains(n) && !groupOf(20, 5, 1).contains(n))
            called << n;
    Table *s = DM->TableSort;
    s->append();
    s->fieldByName(QStringLiteral("Premio")).setAsInteger(1);
    s->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Moto"));
    s->fieldByName(QStringLiteral("Dezenas")).setAsInteger(5);
    s->fieldByName(QStringLiteral("Situacao")).setAsString(situacao);
    for (int n = 1; n <= 75; ++n)
        s->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(called.contains(n) ? QStringLiteral("S") : QStringLiteral("N"));
    for (int i = 0; i < called.size(); ++i)
        s->fieldByName(QStringLiteral("H%1").arg(called[i])).setAsString(QTime(10, 0, 0).addSecs(i).toString(QStringLiteral("hh:mm:ss")));
    s->post();
    s->saveToFile();
}

// Prize 1 selected by a double click on the prize list, as the operator does.
void doubleClickPrizeOne()
{
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    auto *grid = control<QTableView>(FormSorteio, "GridPremios");
    const QRect row = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row.center());
}

// What the draw window shows of the selected prize: the board, the
// counters, its state, the enabling panel and the winners in memory.
QStringList drawScreen()
{
    QStringList out = board();
    for (const char *label : {"PanelF3", "PanelF2", "PanelF1", "PanelGanhou", "PanelSituacao", "PanelSel"})
        out << control<QLabel>(FormSorteio, label)->text();
    if (DM->TableGanha->active())
        out << rowTexts(*DM->TableGanha);
    return out;
}

} // namespace

// The draw window: a prize selected while its files cannot be written (a
// full disk, a file the folder's rights keep) or are written and not
// confirmed (the folder's sync fails after the rename). A prize with balls writes its winners file at the selection;
// a prize never drawn, or restarted, its record in the draw state.
void TestUnconfirmedWrite::drawWindowSelection_data()
{
    QTest::addColumn<int>("drawn");          // balls the draw state holds for prize 1
    QTest::addColumn<bool>("again");         // selected already in this run, before the fault
    QTest::addColumn<bool>("restartPrize");  // "Sim" to both restart questions
    QTest::addColumn<QString>("fault");      // "full" disk, "protected" file, or "unconfirmed"
    QTest::addColumn<QString>("file");       // the file the message names
    QTest::addColumn<QString>("told");       // what the message says of the prize
    QTest::addColumn<bool>("selected");      // the prize is selected after it
    QTest::addColumn<int>("balls");          // balls its files hold after it
    const QString goOn = QStringLiteral("o sorteio só pode continuar quando houver espaço no disco: libere espaço "
                                        "antes de chamar a próxima pedra.");
    const QString selectedText = QStringLiteral("O 1o. prêmio foi selecionado.");
    QTest::newRow("first selection, 23 balls, full disk")
        << 23 << false << false << "full" << "ganha1.cds" << goOn << true << 23;
    QTest::newRow("re-selection, 23 balls, full disk")
        << 23 << true << false << "full" << "ganha1.cds" << goOn << true << 23;
    QTest::newRow("re-selection, 23 balls, winners file refused by the folder's rights")
        << 23 << true << false << "protected" << "ganha1.cds"
        << "o sorteio só pode continuar quando o arquivo puder ser gravado: corrija o problema antes de chamar a "
           "próxima pedra." << true << 23;
    QTest::newRow("first selection, 23 balls, winners file unconfirmed")
        << 23 << false << false << "unconfirmed" << "ganha1.cds" << selectedText << true << 23;
    QTest::newRow("re-selection, 23 balls, winners file unconfirmed")
        << 23 << true << false << "unconfirmed" << "ganha1.cds" << selectedText << true << 23;
    QTest::newRow("never drawn, full disk")
        << 0 << false << false << "full" << "Sorteio.cds"
        << "O 1o. prêmio não foi selecionado; libere espaço no disco e selecione-o de novo." << false << 0;
    QTest::newRow("never drawn, draw state unconfirmed")
        << 0 << false << false << "unconfirmed" << "Sorteio.cds" << selectedText << true << 0;
    QTest::newRow("restart of 23 balls, full disk")
        << 23 << false << true << "full" << "Sorteio.cds"
        << "O 1o. prêmio não foi reiniciado e continua como estava; libere espaço no disco e selecione-o de novo."
        << false << 23;
    QTest::newRow("restart of 23 balls, draw state unconfirmed")
        << 23 << false << true << "unconfirmed" << "Sorteio.cds" << "O 1o. prêmio foi reiniciado do zero." << true << 0;
}

void TestUnconfirmedWrite::drawWindowSelection()
{
    QFETCH(int, drawn);
    QFETCH(bool, again);
    QFETCH(bool, restartPrize);
    QFETCH(QString, fault);
    const bool refused = fault != QLatin1String("unconfirmed");
    QFETCH(QString, file);
    QFETCH(QString, told);
    QFETCH(bool, selected);
    QFETCH(int, balls);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    setDrawDelay([](int) {});
    startDraw();
    if (drawn > 0) {
        // An earlier run drew 23 balls: card 10's five complete it, and the
        // winners file was written at its last selection.
        plantDrawnPrizeOne(drawn, QStringLiteral("Encerrado"));
        selectPrizeOne();
        QCOMPARE(rowsOnDisk(QStringLiteral("ganha1.cds")).size(), 1);
        FormSorteio->hide();
        if (!again)
            QVERIFY(restart());
        FormSorteio->LimpaSorteio();
        FormSorteio->show();
        if (again) {
            BoxAnswerer boxes({QStringLiteral("Não")});
            doubleClickPrizeOne();
            QCOMPARE(boxes.seen.size(), 1);
        }
    } else {
        FormSorteio->LimpaSorteio();
        FormSorteio->show();
    }
    const QStringList sortBefore = rowsOnDisk(QStringLiteral("Sorteio.cds"));
    {
        const QStringList answers = restartPrize ? QStringList{"Sim", "Sim"} : QStringList{"Não"};
        BoxAnswerer boxes(answers, QStringLiteral("OK"));
        std::unique_ptr<FullDisk> fullDisk;
        std::unique_ptr<interpose::Scope> failing;
        if (fault == QLatin1String("full"))
            fullDisk = std::make_unique<FullDisk>();
        else if (fault == QLatin1String("protected"))
            failing = std::make_unique<interpose::Scope>(interpose::failRenameTo(file, EACCES));
        else
            failing = std::make_unique<interpose::Scope>(interpose::failFolderSyncAfterRename(file));
        doubleClickPrizeOne();
        // The restart questions for a prize the files hold, then one message.
        const int questions = drawn > 0 ? int(answers.size()) : 0;
        QCOMPARE(boxes.seen.size(), questions + 1);
        if (drawn > 0)
            QCOMPARE(boxes.seen[0].title, QStringLiteral("Pesquisa do prêmio"));
        const QString text = boxes.seen.last().text;
        if (refused) {
            QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(file)), qPrintable(text));
            QVERIFY2(text.endsWith(told), qPrintable(text));
        } else {
            checkMessage(text, true, file, told, QString());
        }
    }
    // The screen shows the prize as its files hold it: every ball, the
    // counters, its state and its winners; memory is what the files hold.
    auto *panelSel = control<QLabel>(FormSorteio, "PanelSel");
    QCOMPARE(panelSel->text(), selected ? QStringLiteral("Habilitar o sorteio do 1o. prêmio: ")
                                        : QStringLiteral("Dê um clique duplo num prêmio para selecionar"));
    QCOMPARE(control<QLabel>(FormSorteio, "PanelTC")->text(), selected ? QString::number(balls) : QString());
    if (selected)
        QCOMPARE(wsorteadas, balls);
    QCOMPARE(control<QWidget>(FormSorteio, "PanelCC")->isEnabled(), selected);
    QCOMPARE(control<QWidget>(FormSorteio, "PanelCan")->isEnabled(), selected);
    QCOMPARE(rowTexts(*DM->TableSort), rowsOnDisk(QStringLiteral("Sorteio.cds")));
    if (refused)
        QCOMPARE(rowsOnDisk(QStringLiteral("Sorteio.cds")), sortBefore);
    // A prize shown as its files hold it leaves nothing for the exit to write.
    if (selected) {
        QVERIFY(!DM->TableSort->modified());
        QVERIFY(!DM->TableOrd->active());
    }
    if (selected && balls > 0) {
        QCOMPARE(control<QLabel>(FormSorteio, "PanelGanhou")->text(), QStringLiteral("1"));
        QCOMPARE(control<QLabel>(FormSorteio, "PanelSituacao")->text(), QStringLiteral("Encerrado"));
        QVERIFY(DM->TableGanha->active());
        QVERIFY(!DM->TableGanha->modified());
        QCOMPARE(rowTexts(*DM->TableGanha), rowsOnDisk(QStringLiteral("ganha1.cds")));
    }
    const QStringList shown = drawScreen();
    // With room again, a fresh start over the same folder shows what the
    // window showed; the next double click asks to restart only a prize
    // that the files hold, and the draw can be enabled.
    FormSorteio->hide();
    QVERIFY(restart());
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    {
        BoxAnswerer boxes({QStringLiteral("Não")});
        doubleClickPrizeOne();
        QCOMPARE(boxes.seen.size(), selected || drawn > 0 ? 1 : 0);
    }
    if (selected)
        QCOMPARE(drawScreen(), shown);
    QCOMPARE(control<QLabel>(FormSorteio, "PanelTC")->text(), QString::number(balls));
    panelSel = control<QLabel>(FormSorteio, "PanelSel");   // the window made anew
    QTest::mouseClick(panelSel, Qt::LeftButton);
    QCOMPARE(panelSel->text(), QStringLiteral("Sorteio habilitado"));
    QVERIFY(control<QWidget>(FormSorteio, "PanelPedras")->isEnabled());
}

// The draw window: a prize whose balls close it selected twice while a file
// written after its winners file is refused: the draw state's "Encerrado",
// or the ball-order file "ordem.cds". Each selection shows the prize, memory
// is what the draw-state file holds, and the ball-order table is closed.
void TestUnconfirmedWrite::drawWindowSelectionLaterFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("situacao");   // the prize's state in memory and on the disk after it
    QTest::newRow("draw state (Encerrado)") << "Sorteio.cds" << "Sorteio iniciado";
    QTest::newRow("ball order") << "ordem.cds" << "Encerrado";
}

void TestUnconfirmedWrite::drawWindowSelectionLaterFile()
{
    QFETCH(QString, file);
    QFETCH(QString, situacao);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    setDrawDelay([](int) {});
    startDraw();
    plantDrawnPrizeOne(23, QStringLiteral("Sorteio iniciado"));
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    interpose::Scope refused(interpose::failRenameTo(file, ENOSPC));
    for (int round = 0; round < 2; ++round) {
        BoxAnswerer boxes({QStringLiteral("Não")}, QStringLiteral("OK"));
        doubleClickPrizeOne();
        QCOMPARE(boxes.seen.size(), 2);
        const QString text = boxes.seen.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(file)), qPrintable(text));
        QCOMPARE(control<QLabel>(FormSorteio, "PanelSel")->text(), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
        QCOMPARE(control<QLabel>(FormSorteio, "PanelTC")->text(), QStringLiteral("23"));
        QCOMPARE(control<QLabel>(FormSorteio, "PanelGanhou")->text(), QStringLiteral("1"));
        QCOMPARE(control<QLabel>(FormSorteio, "PanelSituacao")->text(), situacao);
        QCOMPARE(rowTexts(*DM->TableSort), rowsOnDisk(QStringLiteral("Sorteio.cds")));
        QVERIFY(!DM->TableSort->modified());
        QVERIFY(!DM->TableOrd->active());
    }
}

// The draw window: "Habilitar" writes "Sorteio iniciado" before the ball
// entry opens. Renamed into place and not confirmed, the draw is enabled and
// the box says so; refused, the draw stays as the file holds it.
void TestUnconfirmedWrite::drawWindowEnable_data()
{
    QTest::addColumn<bool>("kept");
    QTest::newRow("folder sync fails after the rename") << true;
    QTest::newRow("rename refused, full disk") << false;
}

void TestUnconfirmedWrite::drawWindowEnable()
{
    QFETCH(bool, kept);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    setDrawDelay([](int) {});
    startDraw();
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    doubleClickPrizeOne();
    auto *panelSel = control<QLabel>(FormSorteio, "PanelSel");
    const QString enableCaption = QStringLiteral("Habilitar o sorteio do 1o. prêmio: ");
    QCOMPARE(panelSel->text(), enableCaption);
    {
        interpose::Scope failing(kept ? interpose::failFolderSyncAfterRename(QStringLiteral("Sorteio.cds"))
                                      : interpose::failRenameTo(QStringLiteral("Sorteio.cds"), ENOSPC));
        BoxAnswerer boxes({}, QStringLiteral("OK"));
        QTest::mouseClick(panelSel, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        checkMessage(boxes.seen[0].text, kept, QStringLiteral("Sorteio.cds"),
                     QStringLiteral("O sorteio do 1o. prêmio foi habilitado."),
                     QStringLiteral("O sorteio do 1o. prêmio não foi habilitado e continua como estava; poderá ser "
                                    "habilitado quando houver espaço no disco: libere espaço e clique de novo em "
                                    "\"Habilitar\"."));
    }
    const QString situacao = kept ? QStringLiteral("Sorteio iniciado") : QStringLiteral("Aguardando");
    QCOMPARE(panelSel->text(), kept ? QStringLiteral("Sorteio habilitado") : enableCaption);
    QCOMPARE(control<QWidget>(FormSorteio, "PanelPedras")->isEnabled(), kept);
    QCOMPARE(control<QWidget>(FormSorteio, "EditNumSort")->isEnabled(), kept);
    QCOMPARE(rowTexts(*DM->TableSort), rowsOnDisk(QStringLiteral("Sorteio.cds")));
    QVERIFY(!DM->TableSort->modified());
    QVERIFY(DM->TableSort->locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(DM->TableSort->fieldByName(QStringLiteral("Situacao")).asString(), situacao);
    // A fresh start finds the prize in the state the window showed.
    FormSorteio->hide();
    QVERIFY(restart());
    QVERIFY(DM->TableSort->locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(DM->TableSort->fieldByName(QStringLiteral("Situacao")).asString(), situacao);
}

// The reports window: a winner's personal data, stored with "Salva".
void TestUnconfirmedWrite::reportsWindowWinner_data()
{
    addFailureRows();
}

void TestUnconfirmedWrite::reportsWindowWinner()
{
    QFETCH(bool, afterRename);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, [](const QString &folder) {
        writeDados(folder, QDate(2025, 3, 15), QStringLiteral("Única"));
        PrizeState prize{1, QStringLiteral("Moto"), 5, {}, {}};
        for (int k = 0; k < 5; ++k)
            prize.balls.insert(1 + 7 * k, QTime(20, 0).addSecs(20 * k).toString(QStringLiteral("hh:mm:ss")));
        writeSorteio(folder, {prize});
        writeGanha(folder, 1, {Winner{QStringLiteral("000089-2 A"), numbersFrom(1, 7, 5), 1, 4, 0}});
    });
    QVERIFY(m_fx->ok);
    QVERIFY(showActive(FormRel));
    const QString file = ganhaFileName(1);
    auto *nome = control<QLineEdit>(FormRel, "DBEditNome");
    QVERIFY(!nome->isReadOnly());
    nome->setFocus();
    nome->selectAll();
    typeText(nome, QStringLiteral("João Inácio"));
    {
        BoxAnswerer boxes;
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        QTest::mouseClick(control<QPushButton>(FormRel, "BitBtn1"), Qt::LeftButton);
        QTRY_COMPARE(boxes.seen.size(), 1);
        checkMessage(boxes.seen[0].text, afterRename, file, QStringLiteral("Os dados do ganhador foram registrados."),
                     QStringLiteral("Os dados do ganhador não foram registrados."));
    }
    auto nameIn = [](const QList<QVariantMap> &rows) {
        return rows.size() == 1 ? rows[0].value("Nome").toString() : QStringLiteral("<%1 rows>").arg(rows.size());
    };
    const QString stored = afterRename ? QStringLiteral("João Inácio") : QString();
    QCOMPARE(nameIn(readRows(file)), stored);
    Table *ganha = FormRel->TableGanha;
    if (afterRename) {
        // Stored: memory is what the file holds.
        QVERIFY(ganha->state() != DataSet::Insert);
        QVERIFY(!ganha->modified());
        QCOMPARE(ganha->recordCount(), 1);
        QCOMPARE(ganha->valueAt(0, ganha->fieldByName(QStringLiteral("Nome")).index()).toString(), stored);
    } else {
        // Not stored: the typing stays, being edited, for another try.
        QCOMPARE(ganha->state(), DataSet::Edit);
        QCOMPARE(nome->text(), QStringLiteral("João Inácio"));
    }
    // A fresh start shows what the file holds.
    FormRel->hide();
    QVERIFY(restart());
    QVERIFY(showActive(FormRel));
    QCOMPARE(control<QLineEdit>(FormRel, "DBEditNome")->text(), stored);
}

// "Zera tudo": its mark renamed into place and not confirmed. The erase
// does not go on and the mark goes again, or, when it cannot go, the box
// says the next start erases, and it does.
void TestUnconfirmedWrite::eraseAllMark_data()
{
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<bool>("markStays");
    QTest::newRow("folder sync fails after the rename") << true << false;
    QTest::newRow("folder sync fails after the rename, the mark cannot be deleted") << true << true;
    QTest::newRow("file sync fails before the rename") << false << false;
}

void TestUnconfirmedWrite::eraseAllMark()
{
    QFETCH(bool, afterRename);
    QFETCH(bool, markStays);
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    fillAndSaveShowData();
    const QStringList prizes = rowTexts(*DM->TablePre);
    QCOMPARE(prizes.size(), 3);
    QVERIFY(showActive(FormExt));
    {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QVERIFY(makeActive(FormExt));
        QTest::mouseClick(control<QWidget>(FormExt, "PanelZT"), Qt::LeftButton);
    }
    control<QLineEdit>(FormExt, "EditZera")->setText(QStringLiteral("ZERA TUDO"));
    const QString mark = eraseAllMarkName();
    {
        BoxAnswerer boxes;
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        // The mark's deletion fails too where it must stay.
        interpose::Scope undeletable(markStays ? interpose::Hook([&mark](const interpose::Event &e) {
            if (e.call == interpose::Call::Unlink && e.name() == mark)
                return EACCES;
            return e.call == interpose::Call::Fsync && e.folder ? EIO : 0;
        }) : interpose::Hook());
        QTest::mouseClick(control<QPushButton>(FormExt, "ButtonZeraConfirma"), Qt::LeftButton);
        QTRY_COMPARE(boxes.seen.size(), 1);
        const QString text = boxes.seen[0].text;
        checkMessage(text.section(QStringLiteral("\n\n"), 0, 0), afterRename, mark, QString(), QString());
        const QString after = text.section(QStringLiteral("\n\n"), 1);
        const QString expected = !afterRename ? QStringLiteral("Nada foi apagado: a extração continua como estava.")
                                 : markStays  ? QStringLiteral("Nada foi apagado, mas o arquivo '%1' não pôde ser apagado de novo: "
                                                               "na próxima abertura o programa vai apagar os dados da extração. "
                                                               "Apague esse arquivo antes de abrir o programa de novo se a "
                                                               "extração deve ficar.").arg(mark)
                                              : QStringLiteral("O Zera tudo não continuou: o arquivo '%1' foi apagado de novo e "
                                                               "nada foi apagado; a extração continua como estava.").arg(mark);
        QCOMPARE(after, expected);
    }
    // Nothing was erased, in memory or on the disk; the mark is there only
    // when the box says so.
    QCOMPARE(eraseAllInterrupted(), markStays);
    QCOMPARE(rowTexts(*DM->TablePre), prizes);
    QCOMPARE(rowsOnDisk(QStringLiteral("premios.cds")), prizes);
    QCOMPARE(countRows("VALIDADAS"), 2);
    QCOMPARE(gridTexts(control<QTableView>(FormExt, "GridPremios")).size(), 3);
    // A fresh start shows what the box said.
    FormExt->hide();
    {
        BoxAnswerer boxes;
        QVERIFY(restart());
    }
    QVERIFY(!eraseAllInterrupted());
    QCOMPARE(rowTexts(*DM->TablePre), markStays ? QStringList() : prizes);
    QCOMPARE(countRows("VALIDADAS"), markStays ? 0 : 2);
}

// A table written when it closes: a file written that the disk did not
// confirm holds the records, so the table is closed all the same and the
// error says so; a write that did not happen leaves it open and changed.
void TestUnconfirmedWrite::closingTable_data()
{
    addFailureRows();
}

void TestUnconfirmedWrite::closingTable()
{
    QFETCH(bool, afterRename);
    ScratchFolder folder;
    Table t;
    t.setFileName(QStringLiteral("p.cds"));
    t.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
    t.createDataSet();
    t.saveToFile();
    t.append();
    t.fieldByName(QStringLiteral("Premio")).setAsInteger(7);
    t.post();
    bool unconfirmed = false, failed = false;
    {
        FailingSync failing(afterRename ? Failing::FolderSync : Failing::FileSync);
        try {
            t.close();
        } catch (const EUnconfirmedWrite &) {
            unconfirmed = true;
        } catch (const EFileError &) {
            failed = true;
        }
    }
    QCOMPARE(unconfirmed, afterRename);
    QCOMPARE(failed, !afterRename);
    QCOMPARE(t.active(), !afterRename);
    QCOMPARE(rowsOnDisk(QStringLiteral("p.cds")), afterRename ? QStringList{"7"} : QStringList{});
    if (!afterRename) {
        QVERIFY(t.modified());
        t.close();   // the disk back: the change is written now
        QCOMPARE(rowsOnDisk(QStringLiteral("p.cds")), QStringList{"7"});
    }
}

// The exit writes a changed winners file whose folder the disk does not
// confirm: the program ends all the same, saying so once, and the file
// holds the change.
void TestUnconfirmedWrite::exitGoesOn()
{
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    Table *ganha = DM->TableGanha;
    if (!ganha->active()) {
        ganha->setFileName(QStringLiteral("ganha1.cds"));
        ganha->clearFieldDefs();
        ganha->addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
        ganha->createDataSet();
    }
    ganha->append();
    ganha->fieldByName(QStringLiteral("Numero")).setAsInteger(12345);
    ganha->post();
    const QString file = ganha->fileName();
    FormMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMenu));
    {
        FailingSync failing(Failing::FolderSync);
        BoxAnswerer boxes({}, QStringLiteral("Sim"));
        QVERIFY(FormMenu->close());
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1].title, QStringLiteral("Sair do sistema de bingo."));
        QVERIFY2(boxes.seen[1].text.contains(kUnconfirmed), qPrintable(boxes.seen[1].text));
        QVERIFY2(boxes.seen[1].text.contains(file), qPrintable(boxes.seen[1].text));
    }
    QVERIFY(!FormMenu->isVisible());
    QVERIFY(!DM->DBRegLoc.connected());
    QCOMPARE(rowsOnDisk(file), QStringList{"12345"});
}

// The reports button writes the draw state before the reports read it; a
// write whose folder the disk does not confirm is told once, the reports open
// all the same, and the tables written first stay open with the change.
void TestUnconfirmedWrite::reportsButtonGoesOn()
{
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(m_fx->ok);
    DM->TableSort->append();
    DM->TableSort->fieldByName(QStringLiteral("Premio")).setAsInteger(3);
    DM->TableSort->post();
    FormMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMenu));
    {
        interpose::Scope pulled(interpose::failFolderSyncAfterRename(QStringLiteral("Sorteio.cds")));
        BoxAnswerer boxes;
        QVERIFY(runModal(FormRel, [] { FormMenu->ButtonRelClick(); }));
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].text.contains(kUnconfirmed), qPrintable(boxes.seen[0].text));
        QVERIFY2(boxes.seen[0].text.contains(QLatin1String("Sorteio.cds")), qPrintable(boxes.seen[0].text));
    }
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort})
        QVERIFY2(t->active(), qPrintable(t->objectName()));
    QCOMPARE(DM->TableSort->recordCount(), 1);
    QVERIFY(!DM->TableSort->modified());
    QCOMPARE(rowsOnDisk(QStringLiteral("Sorteio.cds")).size(), 1);
}

// A damaged file started anew: its copy is kept, then the new file is
// written over it and the disk does not confirm the folder. The new file is
// in place, so it is the table's file from now on, and the message says it
// was made anew and not confirmed (not that it could not be written).
void TestUnconfirmedWrite::renewedDamagedFile()
{
    ScratchFolder folder;
    {
        QFile f(QStringLiteral("p.cds"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write("{\"fields\":[{"), qint64(12));
    }
    Table t;
    t.setFileName(QStringLiteral("p.cds"));
    QString message;
    {
        // The copy's folder sync goes through; the new file's fails.
        FailingSync failing(Failing::FolderSync, 1);
        message = openRenewingDamaged(t, [](Table &table) {
            table.clearFieldDefs();
            table.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
            table.createDataSet();
            table.append();
            table.fieldByName(QStringLiteral("Premio")).setAsInteger(1);
            table.post();
        }, QStringLiteral("Digite os prêmios de novo."));
    }
    QVERIFY2(message.contains(QStringLiteral("o arquivo foi criado de novo")), qPrintable(message));
    QVERIFY2(message.contains(kUnconfirmed), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("não pôde ser gravado")), qPrintable(message));
    QVERIFY(t.active());
    QVERIFY(!t.holdsUnwrittenNewStart());
    QVERIFY(damagedFilesLeftAsTheyAre().isEmpty());
    QCOMPARE(rowsOnDisk(QStringLiteral("p.cds")), QStringList{"1"});
    QVERIFY(QFileInfo::exists(QStringLiteral("p.cds.danificado")));
    t.close();
}

QTEST_MAIN(TestUnconfirmedWrite)
#include "tst_unconfirmed_write.moc"
