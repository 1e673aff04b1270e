// The card-export panel of the main window: its controls, the order panel,
// the export through "Gera" with its messages, and the file it leaves.
#include "app/ShowApp.h"
#include "app/UnitMenu.h"
#include "app_menu/offscreen_screen.h"
#include "common/UnitProc.h"
#include "data/cardexport.h"
#include "support/boxes.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Every test reaches the export panel's widgets by object name through this lookup on the main
// window FormMenu.
template <typename T>
T *child(const char *name)
{
    return control<T>(FormMenu, name);
}

// A simulated left click, so the button's clicked handlers run as they would for an operator.
void click(const char *name)
{
    QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
}

// The export is expected in the process's current directory under this exact upper-case name;
// tests read, seed and check this path.
QString exportPath()
{
    return QDir::current().filePath(QStringLiteral("CARTGRAF.CSV"));
}

// A file that cannot be opened yields empty bytes, so a missing file compares as empty instead of
// stopping the test here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Truncates and writes known bytes, so a test can later check that a failed export left them
// untouched.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lines of the file without CR LF; `crlf` tells whether every line ended so.
QList<QByteArray> lines(const QByteArray &all, bool *crlf)
{
    *crlf = all.endsWith("\r\n") && all.count('\n') == all.count("\r\n");
    // The final CR LF leaves an empty piece after the split, which is dropped. Each remaining
    // piece then loses its last byte, the CR; for example "a\r\nb\r\n" gives "a\r", "b\r", "" and
    // ends as "a", "b". Chopping one byte is right only when crlf is true, which the tests verify.
    QList<QByteArray> out = all.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &l : out)
        l.chop(1);
    return out;
}

// Card numbers of a record line: the first value of every 95.
QList<int> cardsOf(const QByteArray &line)
{
    // Each record line ends with ';', so the split leaves an empty last piece, removed before
    // counting fields.
    QList<QByteArray> v = line.split(';');
    v.removeLast();
    QList<int> cards;
    // The card value is quoted, so mid drops the first and last characters: "\"12\"" gives 12.
    // With 190 fields the cards come from fields 0 and 95.
    for (int i = 0; i < v.size(); i += 95)
        cards << v[i].mid(1, v[i].size() - 2).toInt();
    return cards;
}

using Records = QList<QList<int>>;

} // namespace

// Each test starts on a fresh fixture with the export panel open and ends with the password, Copia
// and the fixture reset, so globals one test changes do not reach the next.
class TestAppExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void startState();
    void orderPanelFollowsField_data();
    void orderPanelFollowsField();
    void orderPanelFollowsTyping();

    void exportFile_data();
    void exportFile();
    void badInput_data();
    void badInput();
    void nothingToExport_data();
    void nothingToExport();
    void codeCannotBeComputed();
    void secondExportReplacesWholeFile();
    void otherLetterCaseIsReplaced();
    void fieldsKeepTheirTexts();

    void screenshot();

private:
    void fill(const QString &first, const QString &quantity, const QString &perRecord, bool pile);
    // Created in init and destroyed in cleanup, once per test function and data row.
    std::unique_ptr<ShowFixture> m_show;
};

void TestAppExport::initTestCase()
{
    InitShowApplication();
}

void TestAppExport::init()
{
    m_show = std::make_unique<ShowFixture>();
    QVERIFY(m_show->ok);
    FormMenu->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormMenu));
    // ButtonGer opens the export panel; every test relies on PanelTexto being shown before it
    // touches its controls.
    click("ButtonGer");
    QVERIFY(child<QFrame>("PanelTexto")->isVisible());
}

void TestAppExport::cleanup()
{
    // exportFile and codeCannotBeComputed change these program globals; they are restored before
    // the fixture goes.
    wsenhacart.clear();
    Copia = 1;
    m_show.reset();
}

// setText emits textChanged but not textEdited, so whatever follows EditCRG must react to
// textChanged. The order radio is set even while the order panel is hidden.
void TestAppExport::fill(const QString &first, const QString &quantity, const QString &perRecord, bool pile)
{
    child<QLineEdit>("EditCIG")->setText(first);
    child<QLineEdit>("EditQuantG")->setText(quantity);
    child<QLineEdit>("EditCRG")->setText(perRecord);
    child<QRadioButton>(pile ? "RBPilha" : "RBSeq")->setChecked(true);
}

void TestAppExport::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // The text column defaults to empty, which is what the edits without a starting text must
    // show.
    auto row = [](const char *n, const char *p, QRect g, const QString &t = QString()) {
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(p) << g << t;
    };
    row("Memo1", "PanelTexto", {14, 8, 451, 575});
    row("EditCIG", "PanelTexto", {480, 57, 68, 21});
    row("EditQuantG", "PanelTexto", {480, 108, 68, 21});
    row("EditCRG", "PanelTexto", {480, 165, 68, 21}, "1");
    row("LabelCIG", "PanelTexto", {480, 35, 200, 16}, "Cartela inicial");
    row("LabelQuantG", "PanelTexto", {480, 91, 200, 16}, "Quantidade");
    row("LabelCRG", "PanelTexto", {480, 148, 200, 16}, "Cartelas por registro(1 a 6)");
    row("PanelPilha", "PanelTexto", {493, 216, 141, 89});
    row("LabelOrdem", "PanelPilha", {10, 8, 125, 16}, "Ordem de geração:");
    row("RBSeq", "PanelPilha", {14, 32, 120, 20}, "Sequencial");
    row("RBPilha", "PanelPilha", {14, 58, 120, 20}, "Pilha");
    row("ButtonGera", "PanelTexto", {476, 343, 75, 38}, "Gera");
    row("ButtonSai", "PanelTexto", {582, 343, 75, 38}, "Sai");
}

void TestAppExport::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    auto *w = FormMenu->findChild<QWidget *>(name);
    QVERIFY(w);
    // Parents are compared by object name, so the order controls must sit inside PanelPilha, not
    // directly on PanelTexto.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(b->text(), text);
        // A button's text must fit: its advance, plus the icon width and a 4-pixel gap when there
        // is an icon, plus 8 pixels of margin. For example a 30-pixel text with a 16-pixel icon
        // needs 30 + 16 + 4 + 8 = 58, within a 75-pixel button.
        const int needed = QFontMetrics(b->font()).horizontalAdvance(b->text())
                           + (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 8;
        QVERIFY(needed <= b->width());
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        QCOMPARE(l->text(), text);
        // Labels must use a 13-pixel font and show their whole text within their own width.
        QCOMPARE(l->font().pixelSize(), 13);
        QVERIFY(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->width());
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(e->text(), text);
    }
}

void TestAppExport::startState()
{
    // Labels name their edits; the buttons carry pictures.
    QCOMPARE(child<QLabel>("LabelCIG")->buddy(), child<QLineEdit>("EditCIG"));
    QCOMPARE(child<QLabel>("LabelQuantG")->buddy(), child<QLineEdit>("EditQuantG"));
    QCOMPARE(child<QLabel>("LabelCRG")->buddy(), child<QLineEdit>("EditCRG"));
    QVERIFY(!child<QPushButton>("ButtonGera")->icon().isNull());
    QVERIFY(!child<QPushButton>("ButtonGera")->accessibleName().isEmpty());
    // The order panel is hidden, "Pilha" chosen.
    QVERIFY(!child<QFrame>("PanelPilha")->isVisible());
    QVERIFY(child<QRadioButton>("RBPilha")->isChecked());
    QVERIFY(!child<QRadioButton>("RBSeq")->isChecked());
    // The help text: editable, its first line as the file's definition.
    auto *memo = child<QPlainTextEdit>("Memo1");
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->toPlainText().split(QLatin1Char('\n')).first(),
             QStringLiteral("Definição dos campos do arquivo CARTGRAF.CSV:"));
    QCOMPARE(memo->toPlainText(), cardexport::helpText());
    // The edits start empty, the cards-per-record field at 1.
    QVERIFY(child<QLineEdit>("EditCIG")->text().isEmpty());
    // EditCRG's starting "1" is already checked by the controls rows.
    QVERIFY(child<QLineEdit>("EditQuantG")->text().isEmpty());
}

void TestAppExport::orderPanelFollowsField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    // Only "1", even with blanks around it, hides the order panel; "01", "2 ", a letter and empty
    // text all show it.
    QTest::newRow("1") << "1" << false;
    QTest::newRow("1 with blanks") << " 1  " << false;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("7") << "7" << true;
    QTest::newRow("letter") << "a" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("01") << "01" << true;
    QTest::newRow("2 and a blank") << "2 " << true;
}

void TestAppExport::orderPanelFollowsField()
{
    QFETCH(QString, text);
    QFETCH(bool, shown);
    child<QLineEdit>("EditCRG")->setText(text);
    // setText alone drives the panel's visibility, with no focus change or key press.
    QCOMPARE(child<QFrame>("PanelPilha")->isVisible(), shown);
}

void TestAppExport::orderPanelFollowsTyping()
{
    auto *crg = child<QLineEdit>("EditCRG");
    auto *pilha = child<QFrame>("PanelPilha");
    crg->setFocus();
    crg->selectAll();
    // Typing replaces the selected "1" with "3"; Backspace then leaves empty text, which still
    // shows the panel, and typing "1" hides it again.
    typeText(crg, QStringLiteral("3"));
    QCOMPARE(crg->text(), QStringLiteral("3"));
    QVERIFY(pilha->isVisible());
    QTest::keyClick(crg, Qt::Key_Backspace);
    QVERIFY(pilha->isVisible());   // empty text
    typeText(crg, QStringLiteral("1"));
    QVERIFY(!pilha->isVisible());
    // Leaving the field changes nothing.
    child<QLineEdit>("EditCIG")->setFocus();
    QVERIFY(!pilha->isVisible());
}

void TestAppExport::exportFile_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("perRecord");
    QTest::addColumn<bool>("pile");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("headerPlaces");
    QTest::addColumn<Records>("records");
    // Pilha stays checked, but with one card per record the order changes nothing.
    QTest::newRow("one per record, Pilha still chosen") << "1" << "3" << "1" << true << "" << 1
                                                        << Records{{1}, {2}, {3}};
    // Per record is clamped to 6, giving two records that are filled slot by slot while they have
    // room: 10 and 11 in the first slots, 12 and 13 in the second, then 14 to 17 in the first
    // record only.
    QTest::newRow("7 per record taken as 6") << "10" << "8" << "7" << true << "" << 6
                                             << Records{{10, 12, 14, 15, 16, 17}, {11, 13}};
    QTest::newRow("letter: one per record") << "5" << "2" << "a" << true << "" << 1 << Records{{5}, {6}};
    QTest::newRow("2 and a blank: one per record") << "5" << "2" << "2 " << true << "" << 1 << Records{{5}, {6}};
    // Sequential fills each record in turn: 1 2 3, then 4 5 6, then 7 alone.
    QTest::newRow("sequential 7 by 3") << "1" << "7" << "3" << false << "" << 3 << Records{{1, 2, 3}, {4, 5, 6}, {7}};
    QTest::newRow("pile 6 by 3") << "1" << "6" << "3" << true << "" << 3 << Records{{1, 3, 5}, {2, 4, 6}};
    QTest::newRow("pile 6 by 3, password") << "1" << "6" << "3" << true << "ABCDE" << 3
                                           << Records{{1, 3, 5}, {2, 4, 6}};
    // Pile deals across the three records: slot one takes 101, 102, 103, slot two 104, 105, 106,
    // and so on.
    QTest::newRow("pile 12 by 4") << "101" << "12" << "4" << true << "" << 4
                                  << Records{{101, 104, 107, 110}, {102, 105, 108, 111}, {103, 106, 109, 112}};
    QTest::newRow("blanks around numbers") << " 20 " << " 2" << " 1" << true << "" << 1 << Records{{20}, {21}};
    // A negative quantity still writes the file and the success message, with no record lines.
    QTest::newRow("negative quantity: header alone") << "1" << "-3" << "1" << true << "" << 1 << Records{};
    QTest::newRow("0 per record taken as 1") << "3" << "2" << "0" << true << "" << 1 << Records{{3}, {4}};
    // The range may end exactly at card 99999.
    QTest::newRow("last cards of the bank") << "99998" << "2" << "2" << false << "QW3RT" << 2
                                            << Records{{99998, 99999}};
}

void TestAppExport::exportFile()
{
    QFETCH(QString, first);
    QFETCH(QString, quantity);
    QFETCH(QString, perRecord);
    QFETCH(bool, pile);
    QFETCH(QString, senha);
    QFETCH(int, headerPlaces);
    QFETCH(Records, records);

    wsenhacart = senha;
    fill(first, quantity, perRecord, pile);
    {
        BoxAnswerer boxes;
        click("ButtonGera");
        // QTRY_COMPARE keeps processing events until the size matches or its timeout expires,
        // which gives the box time to appear and be answered.
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Arquivo gerado"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Arquivo CARTGRAF.CSV gerado com sucesso na pasta do programa."));
    }
    bool crlf = false;
    const QList<QByteArray> l = lines(readAll(exportPath()), &crlf);
    QVERIFY(crlf);
    QCOMPARE(l.size(), 1 + records.size());
    QCOMPARE(l[0], cardexport::headerLine(headerPlaces));
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(cardsOf(l[i + 1]), records[i]);
        // A record line takes 485 bytes per card without a password and 500 with one, CR LF
        // excluded. Example: three cards without a password give 1455 bytes.
        QCOMPARE(l[i + 1].size(), (senha.isEmpty() ? 485 : 500) * records[i].size());
        if (!senha.isEmpty()) {
            // CodAut of the first card of the line, keyed by the installation number.
            const QByteArray code = l[i + 1].split(';')[3];
            QCOMPARE(code, '"' + CodAut(records[i][0], senha, Copia).toLatin1() + '"');
        }
    }
    // The fields keep what was typed.
    QCOMPARE(child<QLineEdit>("EditCIG")->text(), first);
    QCOMPARE(child<QLineEdit>("EditCRG")->text(), perRecord);
}

void TestAppExport::badInput_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString app = QStringLiteral(" QuelvoShow ");
    // The blanks around the title are part of the expected text.
    QTest::newRow("first card not a number") << "abc" << "5" << app << "'abc' não é um valor inteiro válido.";
    // The message quotes the value with its surrounding blanks removed.
    QTest::newRow("quantity not a number") << "5" << " 1x " << app << "'1x' não é um valor inteiro válido.";
    // When both values are bad, only the first card's error is reported.
    QTest::newRow("both: the first card's error") << "1.5" << "zz" << app << "'1.5' não é um valor inteiro válido.";
    QTest::newRow("first card not a number, quantity empty") << "abc" << "" << app
                                                              << "'abc' não é um valor inteiro válido.";
    QTest::newRow("first card past the bank") << "100000" << "1" << "Cartela inicial inválida" << "";
    QTest::newRow("negative first card") << "-5" << "3" << "Cartela inicial inválida" << "";
    // 99990 plus 20 cards would end at 100009, past 99999.
    QTest::newRow("range past the bank") << "99990" << "20" << "Quantidade inválida" << "";
}

void TestAppExport::badInput()
{
    QFETCH(QString, first);
    QFETCH(QString, quantity);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The seeded file proves that a refused export leaves the old contents in place.
    writeAll(exportPath(), "earlier file\r\n");
    fill(first, quantity, QStringLiteral("2"), true);
    BoxAnswerer boxes;
    click("ButtonGera");
    QTRY_COMPARE(boxes.seen.size(), 1);
    // A short wait after the first box gives any later success message time to show before the
    // count is checked again.
    QTest::qWait(50);
    QCOMPARE(boxes.seen.size(), 1);   // no success message after it
    QCOMPARE(boxes.seen[0].title, title);
    if (!text.isEmpty())
        QCOMPARE(boxes.seen[0].text, text);
    else
        QVERIFY(!boxes.seen[0].text.isEmpty());
    QCOMPARE(readAll(exportPath()), QByteArray("earlier file\r\n"));
}

// Empty, blank or zero values end the export silently: no box and no file.
void TestAppExport::nothingToExport_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("quantity");
    QTest::newRow("both empty") << "" << "";
    QTest::newRow("blanks") << "  " << " ";
    QTest::newRow("first card empty") << "" << "5";
    QTest::newRow("first card 0") << "0" << "5";
    QTest::newRow("quantity empty") << "5" << "";
    // "000" counts as zero.
    QTest::newRow("quantity 0") << "5" << "000";
}

void TestAppExport::nothingToExport()
{
    QFETCH(QString, first);
    QFETCH(QString, quantity);
    fill(first, quantity, QStringLiteral("1"), true);
    BoxAnswerer boxes;
    click("ButtonGera");
    QTest::qWait(50);
    QVERIFY(boxes.none());
    QVERIFY(!QFile::exists(exportPath()));
}

void TestAppExport::codeCannotBeComputed()
{
    writeAll(exportPath(), "earlier file\r\n");
    wsenhacart = QStringLiteral("ABCDE");
    Copia = 1234;   // four digits cannot key the code
    fill(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"), true);
    BoxAnswerer boxes;
    click("ButtonGera");
    QTRY_COMPARE(boxes.seen.size(), 1);
    QTest::qWait(50);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral(" QuelvoShow "));
    QCOMPARE(readAll(exportPath()), QByteArray("earlier file\r\n"));
    // Hidden files are listed too, so the refused export may leave no other file whose name
    // contains CARTGRAF.
    QCOMPARE(QDir::current().entryList({QStringLiteral("*CARTGRAF*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("CARTGRAF.CSV")});
}

void TestAppExport::secondExportReplacesWholeFile()
{
    fill(QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("1"), true);
    {
        BoxAnswerer boxes;
        click("ButtonGera");
        QTRY_COMPARE(boxes.seen.size(), 1);
    }
    bool crlf = false;
    // 30 cards at one per record give the header plus 30 lines.
    QCOMPARE(lines(readAll(exportPath()), &crlf).size(), 31);
    fill(QStringLiteral("40"), QStringLiteral("1"), QStringLiteral("1"), true);
    {
        BoxAnswerer boxes;
        click("ButtonGera");
        QTRY_COMPARE(boxes.seen.size(), 1);
    }
    const QByteArray all = readAll(exportPath());
    const QList<QByteArray> l = lines(all, &crlf);
    QVERIFY(crlf);
    QCOMPARE(l.size(), 2);
    QCOMPARE(cardsOf(l[1]), QList<int>{40});
    // Header of 601 bytes for one card place, one 485-byte record, each with CR LF, totalling
    // 1090. None of the longer first file may remain.
    QCOMPARE(all.size(), 601 + 2 + 485 + 2);
}

void TestAppExport::otherLetterCaseIsReplaced()
{
    // The file named in other letters is the same file for the operator.
    writeAll(QDir::current().filePath(QStringLiteral("cartgraf.csv")), "old\r\n");
    fill(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), true);
    BoxAnswerer boxes;
    click("ButtonGera");
    QTRY_COMPARE(boxes.seen.size(), 1);
    // After the export exactly one file with either extension case may remain, and it must hold
    // the new header.
    const QStringList csv = QDir::current().entryList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")}, QDir::Files);
    QCOMPARE(csv.size(), 1);
    QVERIFY(readAll(QDir::current().filePath(csv[0])).startsWith("Cartela;"));
}

void TestAppExport::fieldsKeepTheirTexts()
{
    fill(QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("4"), false);
    // Sai hides the panel and Ger opens it again; the texts, the order choice and the order panel
    // shown for "4" must all survive.
    click("ButtonSai");
    QVERIFY(!child<QFrame>("PanelTexto")->isVisible());
    click("ButtonGer");
    QVERIFY(child<QFrame>("PanelTexto")->isVisible());
    QCOMPARE(child<QLineEdit>("EditCIG")->text(), QStringLiteral("7"));
    QCOMPARE(child<QLineEdit>("EditQuantG")->text(), QStringLiteral("9"));
    QCOMPARE(child<QLineEdit>("EditCRG")->text(), QStringLiteral("4"));
    QVERIFY(child<QFrame>("PanelPilha")->isVisible());
    QVERIFY(child<QRadioButton>("RBSeq")->isChecked());
}

void TestAppExport::screenshot()
{
    QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    // Skipped unless the variable names a directory; the 12-by-4 pile fill leaves the order panel
    // visible in the picture.
    if (dir.isEmpty())
        QSKIP("QUELVO_SCREENSHOT_DIR not set");
    fill(QStringLiteral("101"), QStringLiteral("12"), QStringLiteral("4"), true);
    QVERIFY(FormMenu->grab().save(dir + QStringLiteral("/menu-export.png")));
}

QUELVO_MENU_TEST_MAIN(TestAppExport)
#include "test_app_export.moc"
