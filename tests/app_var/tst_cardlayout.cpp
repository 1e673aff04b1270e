// The card layout's rules without widgets: defaults and sizes, the layout
// file, the issued-card record, the issue range, the per-card values and the
// card sheet's detail band.
#include "common/UnitProc.h"
#include "data/cardlayout.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/table.h"
#include "support/fixture.h"
#include "UnitCart.h"

#include <QFile>
#include <QtTest>
#include <cstring>

using namespace cardlayout;

namespace {

// The example row that obeys every row rule.
const char kExampleRow[] =
    "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
    "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371";

// Puts a row into a bank slot for the lifetime of the object.
class SlotOverride {
public:
    // Saves the whole slot before overwriting it, so the destructor can put back both the digits
    // and the length. The row is copied for kRowLength characters with no terminator, so it must
    // hold at least that many.
    SlotOverride(int card, const char *row) : m_card(card), m_saved(Cartela[card])
    {
        std::memcpy(Cartela[card].digits, row, kRowLength);
        Cartela[card].length = kRowLength;
    }
    // Restoring on scope exit keeps later tests, such as recordFollowsBank, reading the bank as
    // ensureCardBankFilled() left it.
    ~SlotOverride() { Cartela[m_card] = m_saved; }
private:
    int m_card;
    TCartelaSlot m_saved;
};

// Every field set here differs from the values checked in defaults(), so a round trip catches any
// field that is written or read wrongly. The negative lefts test the sign, 255 is pure red and
// 16711680 pure blue under colorFromValue.
CardLayout changedLayout()
{
    CardLayout l = defaultLayout();
    for (int i = 0; i < kPrizeSquares; ++i)
        l.quadro[i] = Spot{100 + i, -5 - i};
    l.cart = {Spot{1, 2}, Spot{3, 4}};
    l.bc = {Spot{500, 600}, Spot{-7, 8}};
    l.cor = 255;
    l.corFonte = 16711680;
    l.umaPorFolha = true;
    l.suprimeDescricao = true;
    l.suprimeGrade = true;
    l.fundo = QStringLiteral("C:/Imagens/fundo.jpg");
    return l;
}

// Creates a throwaway data file only to read back the layout file's field definitions, then
// deletes it. defineLayoutFields must run before createDataSet, and the file lands in the current
// folder.
std::vector<FieldDef> layoutDefs()
{
    Table t;
    defineLayoutFields(t);
    t.setFileName(QStringLiteral("defs.cds"));
    t.createDataSet();
    const std::vector<FieldDef> defs = t.fieldDefs();
    t.close();
    QFile::remove(QStringLiteral("defs.cds"));
    return defs;
}

// A layout file made field by field (older formats, damaged values): every
// integer field holds 7, the texts those of changedLayout() unless given.
void writeRawLayout(const QString &file, const QStringList &skip, const QHash<QString, QString> &texts = {})
{
    Table t;
    t.setFileName(file);
    // Each defined field is added again as text of the same size, unless skipped; the match
    // against skip is case-sensitive. Storing integers as text is what lets a test put "verde"
    // into Cor.
    for (const FieldDef &d : layoutDefs())
        if (!skip.contains(d.name))
            t.addFieldDef(d.name, FieldType::String, d.size);
    // A text whose key is in skip (ignoring case) and not yet a field is added as a 150-character
    // text field. This is how fieldNamesIgnoreCase drops DESCRP and adds DescrP in its place.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (t.fieldIndex(it.key()) < 0 && skip.contains(it.key(), Qt::CaseInsensitive))
            t.addFieldDef(it.key(), FieldType::String, 150);
    t.createDataSet();
    t.append();
    const CardLayout l = changedLayout();
    // Values are chosen in order: a given text first, then the colours and background of
    // changedLayout(), CPF "1" and "Sim" for the two flags; every other field gets "7". So any
    // position read from such a file is Spot{7, 7}.
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QString name = t.fields(i).name();
        QString v = QStringLiteral("7");
        if (texts.contains(name)) v = texts[name];
        else if (name == QLatin1String("Cor")) v = QString::number(l.cor);
        else if (name == QLatin1String("CorFonte")) v = QString::number(l.corFonte);
        else if (name == QLatin1String("CPF")) v = QStringLiteral("1");
        else if (name == QLatin1String("DESCRP") || name == QLatin1String("GRADE")) v = QStringLiteral("Sim");
        else if (name == QLatin1String("CFundo")) v = l.fundo;
        t.fields(i).setAsString(v);
    }
    t.post();
    t.close();
}

// loadLayout gets the table with only its file name set, so opening, reading and closing are its
// own job; start is what comes back for anything not read.
LayoutRead loadFrom(const QString &file, const CardLayout &start = defaultLayout())
{
    Table t;
    t.setFileName(file);
    return loadLayout(t, start);
}

// Opens the file and lists its current record as "name=value" in field order, so a test can
// compare the exact stored texts.
QStringList recordOf(const QString &file)
{
    Table t;
    t.setFileName(file);
    t.open();
    QStringList out;
    for (int i = 0; i < t.fieldCount(); ++i)
        out << t.fields(i).name() + QLatin1Char('=') + t.fields(i).asString();
    t.close();
    return out;
}

// i counts from 1. The other squares are value-initialised, so their first member is false.
std::array<PrizeSquare, kPrizeSquares> onePrize(int i, int dezenas, const QString &nome = QStringLiteral("Moto"))
{
    std::array<PrizeSquare, kPrizeSquares> p{};
    p[i - 1] = PrizeSquare{true, dezenas, nome};
    return p;
}

// The sheet hides an item by moving it to kOffPage or beyond, so an item counts as printed when
// both its left and its top are below that value. Negative positions still count as on the page.
bool onPage(const QRect &r) { return r.left() < kOffPage && r.top() < kOffPage; }

} // namespace

class TestCardLayout : public QObject {
    Q_OBJECT
private slots:
    // Fills the card bank once, before any test reads Cartela through cardRecordValues or
    // cardSubstr.
    void initTestCase() { ensureCardBankFilled(); }

    void defaults()
    {
        // A Spot is top first, then left; defaultFileContents shows Q1Top=30 and Q1Left=11 for the
        // first square.
        const CardLayout l = defaultLayout();
        const Spot squares[8] = {{30, 11}, {30, 98}, {30, 186}, {128, 11}, {128, 98}, {128, 186}, {227, 11}, {227, 98}};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(l.quadro[i], squares[i]);
        QCOMPARE(l.cart[0], (Spot{330, 18}));
        QCOMPARE(l.cart[1], (Spot{360, 18}));
        // The barcodes stand right of the authentication lines.
        QCOMPARE(l.bc[0], (Spot{330, 150}));
        QCOMPARE(l.bc[1], (Spot{360, 150}));
        // The value packs red in the low byte, green in the second and blue in the third: 12639424
        // is 0xC0DCC0, which gives red 192, green 220, blue 192.
        QCOMPARE(l.cor, 12639424);
        QCOMPARE(colorFromValue(l.cor), QColor(192, 220, 192));
        QCOMPARE(l.corFonte, 0);
        QVERIFY(!l.umaPorFolha && !l.suprimeDescricao && !l.suprimeGrade);
        QVERIFY(l.fundo.isEmpty());
    }

    void colorValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red in the low byte") << 255 << QColor(255, 0, 0);
        QTest::newRow("blue in the third byte") << 16711680 << QColor(0, 0, 255);
        QTest::newRow("light green") << 12639424 << QColor(192, 220, 192);
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
    }
    // Checks both directions, so for these values colorValue is the exact inverse of
    // colorFromValue.
    void colorValues()
    {
        QFETCH(int, value);
        QFETCH(QColor, color);
        QCOMPARE(colorFromValue(value), color);
        QCOMPARE(colorValue(color), value);
    }

    // The mode text must match exactly. Lower-case "tripla chance" falls back to the single-chance
    // width, and each extra chance adds 90: 75, 165, 255.
    void previewSizes_data()
    {
        QTest::addColumn<QString>("chances");
        QTest::addColumn<int>("width");
        QTest::newRow("Única") << QStringLiteral("Única") << 75;
        QTest::newRow("Dupla") << QStringLiteral("Dupla chance") << 165;
        QTest::newRow("Tripla") << QStringLiteral("Tripla chance") << 255;
        QTest::newRow("other text") << QStringLiteral("tripla chance") << 75;
    }
    void previewSizes()
    {
        QFETCH(QString, chances);
        QFETCH(int, width);
        QCOMPARE(previewSquareWidth(chanceModeOf(chances)), width);
    }

    // Heights grow by 15 for each row of five numbers: 5 gives 33, 10 gives 48, 15 gives 63. Any
    // other count, 0 included, gives no height.
    void squareHeights()
    {
        QCOMPARE(previewSquareHeight(5), std::optional<int>(33));
        QCOMPARE(previewSquareHeight(10), std::optional<int>(48));
        QCOMPARE(previewSquareHeight(15), std::optional<int>(63));
        QVERIFY(!previewSquareHeight(7));
        QVERIFY(!previewSquareHeight(0));
        QCOMPARE(sheetSize(true), QSize(395, 560));
        QCOMPARE(sheetSize(false), QSize(280, 395));
        QCOMPARE(kInitialSheetSize, QSize(437, 607));
    }

    // ---- Layout file ----

    void layoutRoundTrip()
    {
        ScratchFolder folder;
        Table t;
        t.setFileName(layoutFileName());
        const CardLayout l = changedLayout();
        // writeLayout leaves the table closed, and the file it writes is named variantes.CDS.
        writeLayout(t, l);
        QVERIFY(!t.active());
        QVERIFY(fileExists(QStringLiteral("variantes.CDS")));
        const LayoutRead r = loadLayout(t, defaultLayout());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // Both flags are set only when the file holds the sheet format and the background.
        QVERIFY(r.sheetFormatRead && r.fundoRead);
        QCOMPARE(r.layout, l);
        QVERIFY(!t.active());
    }

    // The 30 fields are 8 squares, 2 number spots and 2 barcode spots at two fields each (24),
    // then Cor, CorFonte, CPF, DESCRP, GRADE and CFundo. Colours are stored in decimal, false
    // flags as "Não", and a layout without one card per sheet as CPF=2.
    void defaultFileContents()
    {
        ScratchFolder folder;
        Table t;
        t.setFileName(layoutFileName());
        writeLayout(t, defaultLayout());
        const QStringList rec = recordOf(layoutFileName());
        QCOMPARE(rec.size(), 30);
        const QStringList expected = {
            "Q1Top=30", "Q1Left=11", "Q2Top=30", "Q2Left=98", "Q3Top=30", "Q3Left=186", "Q4Top=128", "Q4Left=11",
            "Q5Top=128", "Q5Left=98", "Q6Top=128", "Q6Left=186", "Q7Top=227", "Q7Left=11", "Q8Top=227", "Q8Left=98",
            "Cart1Top=330", "Cart1Left=18", "Cart2Top=360", "Cart2Left=18",
            "BC1Top=330", "BC1Left=150", "BC2Top=360", "BC2Left=150",
            "Cor=12639424", "CorFonte=0", "CPF=2", "DESCRP=Não", "GRADE=Não", "CFundo=",
        };
        QCOMPARE(rec, expected);
    }

    void rewriteReplacesWholeFile()
    {
        ScratchFolder folder;
        Table t;
        t.setFileName(layoutFileName());
        writeLayout(t, changedLayout());
        // Writing the default after the changed layout must leave one record whose CPF is "2".
        // That proves the old record is replaced and not kept beside the new one.
        writeLayout(t, defaultLayout());
        Table check;
        check.setFileName(layoutFileName());
        check.open();
        QCOMPARE(check.recordCount(), 1);
        QCOMPARE(check.fieldByName(QStringLiteral("CPF")).asString(), QStringLiteral("2"));
        check.close();
    }

    // A file that does not exist is not an error: start comes back unchanged and neither flag is
    // set.
    void missingFileKeepsStart()
    {
        ScratchFolder folder;
        const CardLayout start = changedLayout();
        const LayoutRead r = loadFrom(layoutFileName(), start);
        QVERIFY(r.error.isEmpty());
        QVERIFY(!r.sheetFormatRead && !r.fundoRead);
        QCOMPARE(r.layout, start);
    }

    // Losing any one of the four barcode fields leaves both barcode spots at their defaults. A
    // file without GRADE leaves suprimeGrade false. Neither case counts as an error, and the rest
    // of the file is still read.
    void olderFilesLoad_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("bcRead");
        QTest::addColumn<bool>("gradeRead");
        QTest::newRow("no barcode spots") << QStringList{"BC1Top", "BC1Left", "BC2Top", "BC2Left"} << false << true;
        QTest::newRow("one barcode field missing") << QStringList{"BC2Left"} << false << true;
        QTest::newRow("no grid flag") << QStringList{"GRADE"} << true << false;
        QTest::newRow("neither") << QStringList{"BC1Top", "BC1Left", "BC2Top", "BC2Left", "GRADE"} << false << false;
    }
    void olderFilesLoad()
    {
        QFETCH(QStringList, missing);
        QFETCH(bool, bcRead);
        QFETCH(bool, gradeRead);
        ScratchFolder folder;
        writeRawLayout(layoutFileName(), missing);
        const LayoutRead r = loadFrom(layoutFileName());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.layout.bc[0], bcRead ? (Spot{7, 7}) : defaultLayout().bc[0]);
        QCOMPARE(r.layout.bc[1], bcRead ? (Spot{7, 7}) : defaultLayout().bc[1]);
        QCOMPARE(r.layout.suprimeGrade, gradeRead);
        QCOMPARE(r.layout.cart[1], (Spot{7, 7}));
        QVERIFY(r.layout.umaPorFolha && r.layout.suprimeDescricao);
        QCOMPARE(r.layout.fundo, changedLayout().fundo);
        QVERIFY(r.fundoRead);
    }

    // Reading stops at the first fault and reports an error. Spots are taken whole, so Q5Top
    // missing keeps squares 1 to 4 as read and square 5 onward as start. A missing Cart2Top still
    // lets Cart1 be read. Unlike the barcodes and GRADE, a missing CPF or CFundo is a fault. A
    // colour that is not a number, or is empty, is also a fault.
    void faultStopsReading_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("badField");
        QTest::addColumn<QString>("badText");
        QTest::addColumn<int>("squaresRead");    // prize squares whose top and left were read
        QTest::addColumn<bool>("cartRead");
        QTest::addColumn<bool>("corRead");
        QTest::addColumn<bool>("sheetRead");
        QTest::newRow("prize field missing") << QStringList{"Q5Top"} << QString() << QString() << 4 << false << false << false;
        QTest::newRow("number spot missing") << QStringList{"Cart2Top"} << QString() << QString() << 8 << true << false << false;
        QTest::newRow("colour not a number") << QStringList{} << QStringLiteral("Cor") << QStringLiteral("verde") << 8 << true << false << false;
        QTest::newRow("font colour empty") << QStringList{} << QStringLiteral("CorFonte") << QString() << 8 << true << true << false;
        QTest::newRow("no sheet format") << QStringList{"CPF"} << QString() << QString() << 8 << true << true << false;
        QTest::newRow("no background") << QStringList{"CFundo"} << QString() << QString() << 8 << true << true << true;
    }
    void faultStopsReading()
    {
        QFETCH(QStringList, missing);
        QFETCH(QString, badField);
        QFETCH(QString, badText);
        QFETCH(int, squaresRead);
        QFETCH(bool, cartRead);
        QFETCH(bool, corRead);
        QFETCH(bool, sheetRead);
        ScratchFolder folder;
        QHash<QString, QString> texts;
        if (!badField.isEmpty())
            texts.insert(badField, badText);
        writeRawLayout(layoutFileName(), missing, texts);
        const CardLayout start = defaultLayout();
        const LayoutRead r = loadFrom(layoutFileName(), start);
        // Every row of the table has to report an error, including the one where only the
        // background is absent.
        QVERIFY(!r.error.isEmpty());
        for (int i = 0; i < kPrizeSquares; ++i)
            QCOMPARE(r.layout.quadro[i], i < squaresRead ? (Spot{7, 7}) : start.quadro[i]);
        QCOMPARE(r.layout.cart[0], cartRead ? (Spot{7, 7}) : start.cart[0]);
        QCOMPARE(r.layout.cor, corRead ? changedLayout().cor : start.cor);
        QCOMPARE(r.sheetFormatRead, sheetRead);
        // CPF is written as "1", so umaPorFolha is true exactly when the sheet format was reached;
        // start has it false.
        QCOMPARE(r.layout.umaPorFolha, sheetRead);
        QVERIFY(!r.fundoRead);
        QCOMPARE(r.layout.fundo, start.fundo);
    }

    // DESCRP, GRADE and CPF are left out and written again under other letter cases, so the loader
    // has to find fields without regard to case.
    void fieldNamesIgnoreCase()
    {
        ScratchFolder folder;
        writeRawLayout(layoutFileName(), {"DESCRP", "GRADE", "CPF"},
                       {{"DescrP", "Sim"}, {"grade", "Sim"}, {"cpf", "1"}});
        const LayoutRead r = loadFrom(layoutFileName());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(r.layout.suprimeDescricao && r.layout.suprimeGrade && r.layout.umaPorFolha);
    }

    // Only CPF "1" sets one card per sheet, and only the exact text "Sim" sets the two flags.
    // Lower-case "sim", "x" and the empty text all read as false without an error, even though
    // field names ignore case.
    void flagsAreExactTexts_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("uma");
        QTest::addColumn<bool>("set");
        QTest::newRow("1 / Sim") << "1" << "Sim" << true << true;
        QTest::newRow("2 / Não") << "2" << "Não" << false << false;
        QTest::newRow("other / lower case") << "x" << "sim" << false << false;
        QTest::newRow("empty") << "" << "" << false << false;
    }
    void flagsAreExactTexts()
    {
        QFETCH(QString, cpf);
        QFETCH(QString, flag);
        QFETCH(bool, uma);
        QFETCH(bool, set);
        ScratchFolder folder;
        writeRawLayout(layoutFileName(), {}, {{"CPF", cpf}, {"DESCRP", flag}, {"GRADE", flag}});
        CardLayout start = defaultLayout();
        // start holds the opposite of the expected value, so a matching result proves the loader
        // overwrote it and did not keep start.
        start.umaPorFolha = !uma;
        const LayoutRead r = loadFrom(layoutFileName(), start);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.layout.umaPorFolha, uma);
        QCOMPARE(r.layout.suprimeDescricao, set);
        QCOMPARE(r.layout.suprimeGrade, set);
    }

    // A file with the right fields but no record, and a file that is not data at all, both give an
    // error and leave start and both flags untouched. This differs from a file that does not
    // exist.
    void damagedOrEmptyFile_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("damaged") << false;
        QTest::newRow("no record") << true;
    }
    void damagedOrEmptyFile()
    {
        QFETCH(bool, empty);
        ScratchFolder folder;
        if (empty) {
            Table t;
            t.setFileName(layoutFileName());
            defineLayoutFields(t);
            t.createDataSet();
            t.close();
        } else {
            QFile f(layoutFileName());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x01\x02 not a data file");
        }
        const CardLayout start = defaultLayout();
        const LayoutRead r = loadFrom(layoutFileName(), start);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.layout, start);
        QVERIFY(!r.sheetFormatRead && !r.fundoRead);
    }

    void longBackgroundPathRefused()
    {
        ScratchFolder folder;
        Table t;
        t.setFileName(layoutFileName());
        writeLayout(t, defaultLayout());
        CardLayout l = changedLayout();
        l.fundo = QString(151, QLatin1Char('a'));
        // 151 characters are refused with EConvertError, and the file written just before still
        // loads as the default layout. Exactly 150 characters are accepted and read back whole.
        QVERIFY_THROWS_EXCEPTION(EConvertError, writeLayout(t, l));
        const LayoutRead r = loadFrom(layoutFileName());
        QCOMPARE(r.layout, defaultLayout());   // the old file stays
        l.fundo = QString(150, QLatin1Char('a'));
        writeLayout(t, l);
        QCOMPARE(loadFrom(layoutFileName()).layout.fundo, l.fundo);
    }

    // ---- Issued-card table ----

    void groupFieldNames_data()
    {
        QTest::addColumn<int>("chance");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("name");
        QTest::newRow("SQui7") << 1 << int(Group::Qui) << 7 << "SQui7";
        QTest::newRow("DCin2") << 2 << int(Group::Cin) << 2 << "DCin2";
        QTest::newRow("TDez10") << 3 << int(Group::Dez) << 10 << "TDez10";
    }
    void groupFieldNames()
    {
        QFETCH(int, chance);
        QFETCH(int, group);
        QFETCH(int, k);
        QFETCH(QString, name);
        QCOMPARE(groupFieldName(chance, Group(group), k), name);
    }

    // 91 fields are Numero plus 3 chances of 5 + 10 + 15 numbers. Each chance starts at 1 + 30 ×
    // (chance − 1) and runs Cin, Dez, Qui, so DQui1 is at 31 + 5 + 10 = 46 and TQui15 at 61 + 15 +
    // 14 = 90.
    void fieldOrder()
    {
        const QStringList &n = issuedCardFieldNames();
        QCOMPARE(n.size(), 91);
        QCOMPARE(n[0], QStringLiteral("Numero"));
        QCOMPARE(n[1], QStringLiteral("SCin1"));
        QCOMPARE(n[5], QStringLiteral("SCin5"));
        QCOMPARE(n[6], QStringLiteral("SDez1"));
        QCOMPARE(n[15], QStringLiteral("SDez10"));
        QCOMPARE(n[16], QStringLiteral("SQui1"));
        QCOMPARE(n[30], QStringLiteral("SQui15"));
        QCOMPARE(n[31], QStringLiteral("DCin1"));
        QCOMPARE(n[46], QStringLiteral("DQui1"));
        QCOMPARE(n[61], QStringLiteral("TCin1"));
        QCOMPARE(n[66], QStringLiteral("TDez1"));
        QCOMPARE(n[90], QStringLiteral("TQui15"));
        ScratchFolder folder;
        Table t;
        defineIssuedCardFields(t);
        t.setFileName(QStringLiteral("x.cds"));
        t.createDataSet();
        QCOMPARE(t.fieldCount(), 91);
        // Numero takes the 7 characters of "00001-9". Each number takes 2, and all fields are
        // text.
        QCOMPARE(t.fieldDefs()[0].size, 7);
        QCOMPARE(t.fieldDefs()[90].size, 2);
        QVERIFY(t.fieldDefs()[45].type == FieldType::String);
    }

    // The number is five zero-padded digits, a dash and one check digit from dg11. For 99999 the
    // test compares against dg11 itself, not a fixed digit.
    void cardNumbers_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "00001-9";
        QTest::newRow("6") << 6 << "00006-0";
        QTest::newRow("12345") << 12345 << "12345-5";
        QTest::newRow("99999") << 99999 << QStringLiteral("99999-") + dg11(QStringLiteral("99999"));
    }
    void cardNumbers()
    {
        QFETCH(int, card);
        QFETCH(QString, text);
        QCOMPARE(cardNumberText(card), text);
    }

    void recordFromExampleRow()
    {
        // The row is made of two-digit numbers, and each chance takes 60 characters in the order
        // Qui, Cin, Dez. So SQui1 is characters 0–1 ("04"), SCin1 starts after 15 numbers at
        // character 30 ("01"), and SDez1 at character 40 ("12"). The record's own order is Cin,
        // Dez, Qui.
        SlotOverride slot(7, kExampleRow);
        const QStringList v = cardRecordValues(7);
        const QStringList &n = issuedCardFieldNames();
        QCOMPARE(v.size(), 91);
        auto at = [&](const char *f) { return v[n.indexOf(QLatin1String(f))]; };
        QCOMPARE(at("Numero"), QStringLiteral("00007-") + dg11(QStringLiteral("7")));
        QCOMPARE(at("SQui1"), QStringLiteral("04"));
        QCOMPARE(at("SQui15"), QStringLiteral("73"));
        QCOMPARE(at("SCin1"), QStringLiteral("01"));
        QCOMPARE(at("SCin5"), QStringLiteral("51"));
        QCOMPARE(at("SDez1"), QStringLiteral("12"));
        QCOMPARE(at("SDez10"), QStringLiteral("70"));
        QCOMPARE(at("DQui15"), QStringLiteral("75"));
        QCOMPARE(at("DCin3"), QStringLiteral("57"));
        QCOMPARE(at("DDez2"), QStringLiteral("07"));
        QCOMPARE(at("TQui1"), QStringLiteral("01"));
        QCOMPARE(at("TCin5"), QStringLiteral("74"));
        QCOMPARE(at("TDez10"), QStringLiteral("71"));
    }

    // The loops run chance, then Cin, Dez, Qui, then k, which is the field order of the record. So
    // f, starting after Numero, steps through the record in line with them. Cards 1 and 99999 are
    // the ends of the bank.
    void recordFollowsBank()
    {
        for (int card : {1, 4242, 99999}) {
            const QStringList v = cardRecordValues(card);
            int f = 1;
            for (int chance = 1; chance <= 3; ++chance)
                for (Group g : {Group::Cin, Group::Dez, Group::Qui})
                    for (int k = 1; k <= groupSize(g); ++k, ++f) {
                        const std::string_view s = cardSubstr(card, numberPosition(chance, groupStart(g), k), 2);
                        QCOMPARE(v[f], QString::fromLatin1(s.data(), int(s.size())));
                        QCOMPARE(v[f].size(), 2);
                    }
        }
    }

    // Blanks are trimmed, and an empty or blank text counts as 0 rather than an error. Negatives
    // pass, while letters, decimals and values too big for int throw EConvertError.
    void issueCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("fails");
        QTest::newRow("plain") << "12" << 12 << false;
        QTest::newRow("blanks") << "  40 " << 40 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("blanks only") << "   " << 0 << false;
        QTest::newRow("negative") << "-3" << -3 << false;
        QTest::newRow("letters") << "1a" << 0 << true;
        QTest::newRow("decimal") << "1.5" << 0 << true;
        QTest::newRow("too big") << "99999999999" << 0 << true;
    }
    void issueCounts()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, fails);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(EConvertError, readIssueCount(text));
        else
            QCOMPARE(readIssueCount(text), value);
    }

    // last is first + quantity − 1: 99998 and 2 give 99999, which is Ok, but 99998 and 3 reach
    // 100000, which is outside the bank. A zero first or zero quantity gives Nothing. A negative
    // quantity gives Empty with last = first − 1, and this is checked before the bank bounds, so
    // first 100000 still gives Empty. Two INT_MAX values give OutsideBank without wrapping.
    void issueRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("last");
        QTest::newRow("first 0") << 0 << 5 << int(RangeCheck::Nothing) << 0;
        QTest::newRow("quantity 0") << 5 << 0 << int(RangeCheck::Nothing) << 0;
        QTest::newRow("1 to 3") << 1 << 3 << int(RangeCheck::Ok) << 3;
        QTest::newRow("one card") << 500 << 1 << int(RangeCheck::Ok) << 500;
        QTest::newRow("to the bank's end") << 99998 << 2 << int(RangeCheck::Ok) << 99999;
        QTest::newRow("past the bank's end") << 99998 << 3 << int(RangeCheck::OutsideBank) << 0;
        QTest::newRow("negative first") << -1 << 3 << int(RangeCheck::OutsideBank) << 0;
        QTest::newRow("no overflow") << 2147483647 << 2147483647 << int(RangeCheck::OutsideBank) << 0;
        QTest::newRow("negative quantity") << 5 << -2 << int(RangeCheck::Empty) << 4;
        QTest::newRow("negative quantity off the bank") << 100000 << -1 << int(RangeCheck::Empty) << 99999;
    }
    void issueRange()
    {
        QFETCH(int, first);
        QFETCH(int, quantity);
        QFETCH(int, check);
        QFETCH(int, last);
        const IssueRange r = checkIssueRange(first, quantity);
        QCOMPARE(int(r.check), check);
        // last is only defined for Ok and Empty.
        if (r.check == RangeCheck::Ok || r.check == RangeCheck::Empty)
            QCOMPARE(r.last, last);
    }

    // ---- Per-card step ----

    void extras_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<int>("copia");
        QTest::addColumn<bool>("coded");
        QTest::newRow("no password") << QString() << 1 << false;
        QTest::newRow("password, no installation number") << QStringLiteral("AB3 Z") << 1 << true;
        QTest::newRow("password, installation number") << QStringLiteral("QW3RT") << 1234567 << true;
        QTest::newRow("installation number too short") << QStringLiteral("QW3RT") << 1234 << false;
    }
    void extras()
    {
        QFETCH(QString, senha);
        QFETCH(int, copia);
        QFETCH(bool, coded);
        const int card = 321;
        const QString numero = cardNumberText(card);
        const CardExtras e = cardExtras(numero, senha, copia);
        QVERIFY(e.barcode.has_value());
        if (coded) {
            const QString code = CodAut(card, senha, copia);
            QCOMPARE(e.senhaLine, QStringLiteral("Autenticação:") + code);
            QCOMPARE(e.barcode->width(), Codbarra(numero.left(5) + numero.mid(6, 1) + code)->width());
            QCOMPARE(e.barcode->width(), 9 * 12 + 9);   // 11 digits, encoded as 12
            // The barcode digits are the five card digits and the check digit, with the dash at
            // index 5 skipped, followed by the code.
            QCOMPARE(*e.barcode, *Codbarra(QStringLiteral("00321") + numero.mid(6, 1) + code));
        } else {
            QVERIFY(e.senhaLine.isEmpty());
            // Six digits cost 9 each plus 9 more: 9 × 6 + 9 = 63.
            QCOMPARE(e.barcode->width(), 9 * 6 + 9);
            QCOMPARE(*e.barcode, *Codbarra(QStringLiteral("00321") + numero.mid(6, 1)));
        }
    }

    // An empty number gives no line and no barcode at all. Card 0 gets no authentication line even
    // with a password, but still gets the plain six-digit barcode of width 63.
    void extrasOfBlankRecord()
    {
        const CardExtras e = cardExtras(QString(), QStringLiteral("QW3RT"), 1);
        QVERIFY(e.senhaLine.isEmpty());
        QVERIFY(!e.barcode);
        const CardExtras outside = cardExtras(QStringLiteral("00000-0"), QStringLiteral("QW3RT"), 1);
        QVERIFY(outside.senhaLine.isEmpty());
        QCOMPARE(outside.barcode->width(), 63);
    }

    // ---- Detail band ----

    void sheetFormat_data()
    {
        QTest::addColumn<bool>("uma");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("band");
        QTest::newRow("one card") << true << false << 1 << 1120;
        QTest::newRow("two cards") << false << true << 2 << 792;
    }
    // One card per sheet prints portrait in one column with a 1120 band; otherwise the sheet is
    // landscape with two columns and a 792 band.
    void sheetFormat()
    {
        QFETCH(bool, uma);
        QFETCH(bool, landscape);
        QFETCH(int, columns);
        QFETCH(int, band);
        CardLayout l = defaultLayout();
        l.umaPorFolha = uma;
        const CardSheet s = layOutCardSheet(l, QStringLiteral("Única"), {});
        QCOMPARE(s.landscape, landscape);
        QCOMPARE(s.columns, columns);
        QCOMPARE(s.bandHeight, band);
    }

    // A spot {top, left} prints at (2 × left, 2 × top), and the password sits 90 further right.
    // cart[0] {330, 18} gives the number at (36, 660) and the password at (126, 660). The negative
    // top of cart[1] stays negative, and the barcodes double the same way.
    void spotsPrintAtTwice()
    {
        CardLayout l = defaultLayout();
        l.cart = {Spot{330, 18}, Spot{-10, 400}};
        l.bc = {Spot{12, 34}, Spot{360, 74}};
        const CardSheet s = layOutCardSheet(l, QStringLiteral("Única"), {});
        QCOMPARE(s.num[0], QPoint(36, 660));
        QCOMPARE(s.senha[0], QPoint(126, 660));
        QCOMPARE(s.num[1], QPoint(800, -20));
        QCOMPARE(s.senha[1], QPoint(890, -20));
        QCOMPARE(s.imb[0], QPoint(68, 24));
        QCOMPARE(s.imb[1], QPoint(148, 720));
    }

    // Square 1 at {30, 11} doubles to (22, 60). The title is 136 wide (5 cells of 27, plus 1) and
    // 17 high, the line is just below at 77, and the cells start at (23, 97), that is 1 right and
    // 37 down, in rows of five of 27 × 25.
    void unicaFivePrize()
    {
        const CardSheet s = layOutCardSheet(defaultLayout(), QStringLiteral("Única"), onePrize(1, 5, QStringLiteral("TV")));
        QCOMPARE(s.titles[0].rect, QRect(22, 60, 136, 17));
        QCOMPARE(s.titles[0].caption, QStringLiteral("1° Prêmio"));
        QCOMPARE(s.lines[0].rect, QRect(22, 77, 136, 17));
        QCOMPARE(s.lines[0].caption, QStringLiteral("TV"));
        QVERIFY(s.lines[0].consolas);
        const int lefts[5] = {23, 50, 77, 104, 131};
        for (int k = 1; k <= 5; ++k) {
            // A cell name is CA, CB or CC for the chance, then the two-digit prize and the
            // two-digit number, as in CA0103.
            const SheetCell *c = s.cell(QStringLiteral("CA01%1").arg(k, 2, 10, QLatin1Char('0')));
            QVERIFY(c);
            QCOMPARE(c->rect, QRect(lefts[k - 1], 97, 27, 25));
            QCOMPARE(c->field, QStringLiteral("SCin%1").arg(k));
        }
        for (int k = 6; k <= 15; ++k)
            QVERIFY(!onPage(s.cell(QStringLiteral("CA01%1").arg(k, 2, 10, QLatin1Char('0')))->rect));
        for (int k = 1; k <= 15; ++k) {
            QVERIFY(!onPage(s.cell(QStringLiteral("CB01%1").arg(k, 2, 10, QLatin1Char('0')))->rect));
            QVERIFY(!onPage(s.cell(QStringLiteral("CC01%1").arg(k, 2, 10, QLatin1Char('0')))->rect));
        }
        // Every other prize is hidden: nothing of it on the page.
        for (int i = 2; i <= 8; ++i) {
            QVERIFY(!onPage(s.titles[i - 1].rect));
            QVERIFY(!onPage(s.lines[i - 1].rect));
        }
        // Cells exist for all 3 chances × 8 prizes × 15 numbers, even hidden ones.
        QCOMPARE(s.cells.size(), size_t(360));
        QCOMPARE(s.frameWidth, 1);
        QCOMPARE(s.labelBack, QColor(192, 220, 192));
        QCOMPARE(s.labelFont, QColor(0, 0, 0));
    }

    void chanceModes_data()
    {
        QTest::addColumn<QString>("chances");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("bPrinted");
        QTest::addColumn<bool>("cPrinted");
        QTest::newRow("Dupla") << "Dupla chance" << 306 << true << false;
        QTest::newRow("Tripla") << "Tripla chance" << 476 << true << true;
    }
    void chanceModes()
    {
        QFETCH(QString, chances);
        QFETCH(int, width);
        QFETCH(bool, bPrinted);
        QFETCH(bool, cPrinted);
        // Once a second chance is in use, the prize name joins the title and the line shows the
        // chance header in the other font. Each further chance adds 170 to the title width (136,
        // 306, 476) and moves its cells 170 right.
        const CardSheet s = layOutCardSheet(defaultLayout(), chances, onePrize(4, 15, QStringLiteral("Carro")));
        QCOMPARE(s.titles[3].caption, QStringLiteral("4° Prêmio - Carro"));
        QCOMPARE(s.lines[3].caption, chanceHeader());
        QCOMPARE(s.lines[3].caption, QStringLiteral("     Chance A                Chance B                Chance C"));
        QVERIFY(!s.lines[3].consolas);
        QCOMPARE(s.titles[3].rect.width(), width);
        // Square 4 at {128, 11} doubles to (22, 256). Cell k sits in row (k − 1) / 5 and column (k
        // − 1) % 5, so k = 7 is at (22 + 1 + 27, 256 + 37 + 25).
        const int x = 22, y = 256;
        for (int k = 1; k <= 15; ++k) {
            const int r = (k - 1) / 5, c = (k - 1) % 5;
            const QString kk = QStringLiteral("04%1").arg(k, 2, 10, QLatin1Char('0'));
            const SheetCell *a = s.cell(QStringLiteral("CA") + kk);
            QCOMPARE(a->rect, QRect(x + 1 + 27 * c, y + 37 + 25 * r, 27, 25));
            QCOMPARE(a->field, QStringLiteral("SQui%1").arg(k));
            const SheetCell *b = s.cell(QStringLiteral("CB") + kk);
            QCOMPARE(onPage(b->rect), bPrinted);
            if (bPrinted)
                QCOMPARE(b->rect.left(), a->rect.left() + 170);
            QCOMPARE(b->field, QStringLiteral("DQui%1").arg(k));
            const SheetCell *cc = s.cell(QStringLiteral("CC") + kk);
            QCOMPARE(onPage(cc->rect), cPrinted);
            if (cPrinted)
                QCOMPARE(cc->rect.left(), a->rect.left() + 340);
            QCOMPARE(cc->field, QStringLiteral("TQui%1").arg(k));
        }
    }

    // A ten-number prize prints its first ten cells bound to SDez1 to SDez10; cells 11 to 15 are
    // hidden and bound to nothing.
    void tenPrizeRows()
    {
        const CardSheet s = layOutCardSheet(defaultLayout(), QStringLiteral("Única"), onePrize(2, 10));
        for (int k = 1; k <= 15; ++k) {
            const SheetCell *c = s.cell(QStringLiteral("CA02%1").arg(k, 2, 10, QLatin1Char('0')));
            QCOMPARE(onPage(c->rect), k <= 10);
            QCOMPARE(c->field, k <= 10 ? QStringLiteral("SDez%1").arg(k) : QString());   // the table has no SDez11
        }
    }

    // For seven numbers the title still prints and no cell is bound to a field, yet the first ten
    // cells stay on the page.
    void otherSizeHasNoNumbers()
    {
        const CardSheet s = layOutCardSheet(defaultLayout(), QStringLiteral("Única"), onePrize(1, 7));
        QVERIFY(onPage(s.titles[0].rect));
        for (int k = 1; k <= 15; ++k) {
            const SheetCell *c = s.cell(QStringLiteral("CA01%1").arg(k, 2, 10, QLatin1Char('0')));
            QVERIFY(c->field.isEmpty());
            QCOMPARE(onPage(c->rect), k <= 10);
        }
    }

    void suppressFlags()
    {
        CardLayout l = defaultLayout();
        l.suprimeDescricao = true;
        l.suprimeGrade = true;
        l.cor = 255;
        l.corFonte = 16711680;
        // The plain sheet is the reference for where the cells sit when nothing is suppressed.
        const CardSheet plain = layOutCardSheet(defaultLayout(), QStringLiteral("Única"), onePrize(1, 5));
        const CardSheet s = layOutCardSheet(l, QStringLiteral("Única"), onePrize(1, 5));
        // suprimeDescricao hides the title and the line but leaves the cells where they were, and
        // suprimeGrade takes the frame to width 0. The label colours follow cor and corFonte.
        QVERIFY(!onPage(s.titles[0].rect));
        QVERIFY(!onPage(s.lines[0].rect));
        QCOMPARE(s.cell(QStringLiteral("CA0103"))->rect, plain.cell(QStringLiteral("CA0103"))->rect);
        QCOMPARE(s.frameWidth, 0);
        QCOMPARE(s.labelBack, QColor(255, 0, 0));
        QCOMPARE(s.labelFont, QColor(0, 0, 255));
    }

    // Square {−10, −20} doubles to (−40, −20), and cell 1 follows at 1 right and 37 down, giving
    // (−39, 17). Nothing is clamped to the page.
    void negativePositionsPrintAtTwice()
    {
        CardLayout l = defaultLayout();
        l.quadro[0] = Spot{-10, -20};
        const CardSheet s = layOutCardSheet(l, QStringLiteral("Única"), onePrize(1, 15));
        QCOMPARE(s.titles[0].rect.topLeft(), QPoint(-40, -20));
        QCOMPARE(s.cell(QStringLiteral("CA0101"))->rect.topLeft(), QPoint(-39, 17));
    }

    // ---- Pictures ----

    void backgrounds()
    {
        ScratchFolder folder;
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(QStringLiteral("grid.jpg"), "JPG"));
        QVERIFY(img.save(QStringLiteral("Fundo.JPG"), "JPG"));
        QFile bad(QStringLiteral("bad.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        QVERIFY(sheetBackground(QStringLiteral("grid.jpg")).isNull());
        QVERIFY(sheetBackground(QString()).isNull());
        QVERIFY(!sheetBackground(QStringLiteral("GRID.JPG")).isNull());   // only the exact name means none
        QVERIFY(!sheetBackground(folder.file(QStringLiteral("grid.jpg"))).isNull());
        QCOMPARE(sheetBackground(QStringLiteral("fundo.jpg")).size(), QSize(20, 10));
        QVERIFY(sheetBackground(QStringLiteral("bad.jpg")).isNull());
        QVERIFY(sheetBackground(QStringLiteral("missing.jpg")).isNull());
        QVERIFY(!loadPicture(QStringLiteral("grid.jpg")).isNull());
        // loadPicture of a folder gives a null image.
        QVERIFY(loadPicture(folder.path()).isNull());   // a folder is no picture
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestCardLayout)
#include "tst_cardlayout.moc"
