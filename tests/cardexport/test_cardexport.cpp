// The card export's rules without the window: names, header, order of the
// cards, the values of a card, encoding and the whole file.
#include "UnitCart.h"

#include "common/UnitProc.h"
#include "data/cardexport.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cardexport;

namespace {

// Card 1 of the bank, as the committed bank table holds it.
const char kCard1Row[] =
    "020306070814232531344344586167141528353610172126324262667274"
    "121930353738394748525559636875071825545505111318202746515457"
    "010409222829333641454953566473222650666715162440506065697071";

// The example row of the card-row rules, with its groups spelled out.
const char kExampleRow[] =
    "040917222532404144454857596673010725505112142124293061646970"
    "061516193336373956586067727475235257647002070820424651525565"
    "011013272831343547495053546268081228367403051118232638436371";

// Splits one header or record line into its values, relying on no value holding a ';'. A line
// "\"1\";\"2\";" gives three pieces, the last empty, so the result is the two quoted values.
QList<QByteArray> valuesOf(const QByteArray &line)
{
    // Every value is "...";  splitting on ';' leaves an empty piece at the end.
    QList<QByteArray> parts = line.split(';');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

QByteArray unquoted(const QByteArray &v)
{
    // Anything not quoted at both ends comes back wrapped in a "<not quoted: ...>" marker. A
    // comparison against plain digits then fails and shows the raw bytes instead of passing.
    if (v.size() < 2 || !v.startsWith('"') || !v.endsWith('"'))
        return QByteArray("<not quoted: ") + v + '>';
    return v.mid(1, v.size() - 2);
}

// The file's lines without their CR LF; fails the test when a line end is not CR LF.
QList<QByteArray> fileLines(const QString &path, bool *crlf)
{
    QFile f(path);
    // An unreadable file gives no lines and leaves *crlf as the caller set it, so callers start it
    // at false.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    *crlf = all.endsWith("\r\n") && all.count('\n') == all.count("\r\n") && all.count('\r') == all.count("\r\n");
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Drops the last byte of each line, taken to be the CR. When *crlf is false the result is not
    // meaningful, and the caller's check on crlf comes first.
    for (QByteArray &l : lines)
        l.chop(1);   // the CR
    return lines;
}

// Reads the card number of each card on a record: the first value of every block of
// kColumnsPerCard values, unquoted and parsed, so a line with two cards gives for example {7, 8}.
QList<int> cardsOfLine(const QByteArray &line)
{
    const QList<QByteArray> values = valuesOf(line);
    QList<int> cards;
    for (int i = 0; i < values.size(); i += kColumnsPerCard)
        cards << unquoted(values[i]).toInt();
    return cards;
}

} // namespace

class TestCardExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void columnNames();
    void header_data();
    void header();

    void cardsPerRecord_data();
    void cardsPerRecord();
    void wholeNumber_data();
    void wholeNumber();
    void wholeNumberRejects_data();
    void wholeNumberRejects();
    void order();
    void range_data();
    void range();

    void cardOrder_data();
    void cardOrder();
    void pileOrderKeepsEveryCardOnce();

    void knownCardFieldByField_data();
    void knownCardFieldByField();
    void exampleRowGroups();
    void missingRowIsRefused();

    void ansi_data();
    void ansi();

    void file_data();
    void file();
    void fileReplacedWhole();
    void failedCodeKeepsEarlierFile();
    void unwritableFolder();
    void rangeOutsideBankNeverRead();

    void helpText();

private:
    // One temporary folder for the whole run. The file tests all write CARTGRAF.CSV there, each
    // overwriting the last, and the folder goes away when the test object is destroyed.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("CARTGRAF.CSV")); }
};

// Runs once before all tests. It loads the card bank that the other tests read through Cartela,
// and pins card 1 to kCard1Row so that expectations built from that constant match what the export
// reads.
void TestCardExport::initTestCase()
{
    fillCardBank();
    QVERIFY(m_dir.isValid());
    QCOMPARE(QByteArray(Cartela[1].text().data(), int(Cartela[1].text().size())), QByteArray(kCard1Row));
}

// There are 95 names: five card fields, then for each of the three chances 5 Cin, 10 Dez and 15
// Qui. Chance A sits at positions 6-35, B at 36-65 and C at 66-95.
void TestCardExport::columnNames()
{
    const QStringList &n = cardColumnNames();
    QCOMPARE(n.size(), 95);
    QCOMPARE(n.mid(0, 6), (QStringList{"Cartela", "Digito", "CBarra", "CodAut", "CBarra3de9", "SCin1"}));
    // Positions 1-based as the file's layout gives them.
    const QList<QPair<int, QString>> at = {{10, "SCin5"},  {11, "SDez1"},  {20, "SDez10"}, {21, "SQui1"},
                                            {35, "SQui15"}, {36, "DCin1"},  {41, "DDez1"},  {51, "DQui1"},
                                            {65, "DQui15"}, {66, "TCin1"},  {71, "TDez1"},  {80, "TDez10"},
                                            {81, "TQui1"},  {95, "TQui15"}};
    for (const auto &[pos, name] : at)
        QCOMPARE(n[pos - 1], name);
    // The set has as many entries as the list only if no name repeats.
    QCOMPARE(QSet<QString>(n.begin(), n.end()).size(), 95);
}

void TestCardExport::header_data()
{
    QTest::addColumn<int>("perRecord");
    for (int l = 1; l <= 6; ++l)
        QTest::addRow("L=%d", l) << l;
}

void TestCardExport::header()
{
    QFETCH(int, perRecord);
    const QByteArray h = headerLine(perRecord);
    QVERIFY(!h.contains('"'));
    QVERIFY(!h.contains('\r') && !h.contains('\n'));
    QVERIFY(h.endsWith(';'));
    const QList<QByteArray> names = valuesOf(h);
    QCOMPARE(names.size(), 95 * perRecord);
    // With one card per record the names carry no suffix. The 95 names total 506 characters, plus
    // 95 semicolons, which gives 601.
    if (perRecord == 1) {
        QCOMPARE(h.size(), 601);
        QVERIFY(h.startsWith("Cartela;Digito;CBarra;CodAut;CBarra3de9;SCin1;SCin2;SCin3;SCin4;SCin5;SDez1;"));
        QVERIFY(h.endsWith("TQui14;TQui15;"));
        return;
    }
    // With more cards, each name gets its place letter, adding 95 characters per card: 601 + 95 =
    // 696 per card, so 3 cards give 2088.
    QCOMPARE(h.size(), 696 * perRecord);
    QVERIFY(h.startsWith("CartelaA;DigitoA;CBarraA;CodAutA;CBarra3de9A;SCin1A;"));
    QVERIFY(h.contains("TQui15A;CartelaB;DigitoB;CBarraB;CodAutB;CBarra3de9B;"));
    for (int place = 0; place < perRecord; ++place) {
        const char letter = char('A' + place);
        for (int c = 0; c < 95; ++c) {
            const QByteArray &name = names[place * 95 + c];
            QCOMPARE(name, cardColumnNames()[c].toLatin1() + letter);
        }
    }
    QVERIFY(h.endsWith(QByteArray("TQui15") + char('A' + perRecord - 1) + ';'));
}

// Numbers out of range are clamped to 1..6. Text that is not a plain integer (trailing blank,
// letter, decimal, int overflow) falls back to 1 instead.
void TestCardExport::cardsPerRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("4") << "4" << 4;
    QTest::newRow("6") << "6" << 6;
    QTest::newRow("7: taken as 6") << "7" << 6;
    QTest::newRow("250") << "250" << 6;
    QTest::newRow("leading blanks") << "  3" << 3;
    QTest::newRow("trailing blank: not a number") << "2 " << 1;
    QTest::newRow("letter") << "a" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("0: taken as 1") << "0" << 1;
    QTest::newRow("negative: taken as 1") << "-3" << 1;
    QTest::newRow("decimal") << "2.5" << 1;
    // This is larger than an int, so it counts as unparsable and yields 1, not the 6 that a large
    // valid number gives.
    QTest::newRow("too big for a number") << "99999999999" << 1;
}

void TestCardExport::cardsPerRecord()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(cardsPerRecordFromText(text), expected);
}

// Blank or empty text counts as 0. Blanks and tabs on either side are trimmed before parsing.
void TestCardExport::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks") << "   " << 0;
    QTest::newRow("plain") << "101" << 101;
    QTest::newRow("blanks around") << "  12 " << 12;
    QTest::newRow("leading zeros") << "00012" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("tab around") << "\t7\t" << 7;
}

void TestCardExport::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(wholeNumberFromText(text), expected);
}

// The message quotes the text after trimming, so " 1x " is reported as '1x'. 3000000000 exceeds an
// int and is refused the same way as letters.
void TestCardExport::wholeNumberRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc" << "'abc' não é um valor inteiro válido.";
    QTest::newRow("blanks around letters") << " 1x " << "'1x' não é um valor inteiro válido.";
    QTest::newRow("blank inside") << "1 2" << "'1 2' não é um valor inteiro válido.";
    QTest::newRow("decimal") << "1,5" << "'1,5' não é um valor inteiro válido.";
    QTest::newRow("too big") << "3000000000" << "'3000000000' não é um valor inteiro válido.";
}

void TestCardExport::wholeNumberRejects()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The test fails if no exception comes; an exception of another type propagates and fails the
    // test too.
    try {
        wholeNumberFromText(text);
        QFAIL("no conversion error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), message);
    }
}

// Pile order takes effect only with more than one card per record and the pile option set. With
// one card per record both orders give the same sequence.
void TestCardExport::order()
{
    QCOMPARE(effectiveOrder(1, true), Order::Sequential);
    QCOMPARE(effectiveOrder(1, false), Order::Sequential);
    QCOMPARE(effectiveOrder(2, true), Order::Pile);
    QCOMPARE(effectiveOrder(6, true), Order::Pile);
    QCOMPARE(effectiveOrder(6, false), Order::Sequential);
}

// Bank cards run from 1 to 99999. An empty title means checkRange returns nothing. A negative
// quantity is accepted even when the first card lies outside the bank.
void TestCardExport::range_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("title");   // empty: accepted
    QTest::newRow("whole bank") << 1 << 99999 << "";
    QTest::newRow("last card") << 99999 << 1 << "";
    QTest::newRow("negative quantity") << 5 << -3 << "";
    // 99990 + 11 - 1 = 100000 passes the last card, and the refusal text must name the 10 cards
    // that remain from 99990.
    QTest::newRow("past the bank") << 99990 << 11 << "Quantidade inválida";
    QTest::newRow("far past the bank") << 2 << 2147483647 << "Quantidade inválida";
    QTest::newRow("first card negative") << -4 << 10 << "Cartela inicial inválida";
    QTest::newRow("first card past the bank") << 100000 << 1 << "Cartela inicial inválida";
    QTest::newRow("first card past the bank, negative quantity") << 100000 << -1 << "";
}

void TestCardExport::range()
{
    QFETCH(int, first);
    QFETCH(int, quantity);
    QFETCH(QString, title);
    const auto refusal = checkRange(first, quantity);
    if (title.isEmpty()) {
        QVERIFY(!refusal);
        return;
    }
    QVERIFY(refusal);
    QCOMPARE(refusal->title, title);
    QVERIFY(!refusal->text.isEmpty());
    // Only the quantity refusal is checked for the count of cards left, which is 99999 - first +
    // 1.
    if (title == QLatin1String("Quantidade inválida"))
        QVERIFY2(refusal->text.contains(QString::number(99999 - first + 1)), qPrintable(refusal->text));
}

// In pile order the range is cut into perRecord piles of consecutive cards, with the earlier piles
// one card longer when the count does not divide evenly. Record k takes the k-th card of each
// pile.
void TestCardExport::cardOrder_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("perRecord");
    QTest::addColumn<bool>("pile");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("sequential 12 by 4") << 101 << 12 << 4 << false
                                        << QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
    QTest::newRow("pile 12 by 4") << 101 << 12 << 4 << true
                                  << QList<int>{101, 104, 107, 110, 102, 105, 108, 111, 103, 106, 109, 112};
    QTest::newRow("pile 6 by 3") << 1 << 6 << 3 << true << QList<int>{1, 3, 5, 2, 4, 6};
    QTest::newRow("pile, one per record") << 10 << 3 << 1 << true << QList<int>{10, 11, 12};
    // 7 cards in 3 piles give sizes 3, 2 and 2: piles 1-3, 4-5 and 6-7. The records are {1,4,6},
    // {2,5,7} and {3}, and flattening them gives the expected list.
    QTest::newRow("pile 7 by 3: longer first pile") << 1 << 7 << 3 << true << QList<int>{1, 4, 6, 2, 5, 7, 3};
    QTest::newRow("pile 8 by 3") << 1 << 8 << 3 << true << QList<int>{1, 4, 7, 2, 5, 8, 3, 6};
    // Only 2 cards for 4 places: each pile holds one card, and the single record holds 50 and 51.
    QTest::newRow("pile, fewer cards than places") << 50 << 2 << 4 << true << QList<int>{50, 51};
    QTest::newRow("sequential 7 by 3") << 1 << 7 << 3 << false << QList<int>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("negative quantity") << 1 << -2 << 3 << true << QList<int>{};
    QTest::newRow("pile 6 by 6") << 99994 << 6 << 6 << true << QList<int>{99994, 99995, 99996, 99997, 99998, 99999};
}

void TestCardExport::cardOrder()
{
    QFETCH(int, first);
    QFETCH(int, quantity);
    QFETCH(int, perRecord);
    QFETCH(bool, pile);
    QFETCH(QList<int>, expected);
    const std::vector<int> got = cardexport::cardOrder(first, quantity, perRecord, pile ? Order::Pile : Order::Sequential);
    QCOMPARE(QList<int>(got.begin(), got.end()), expected);
}

void TestCardExport::pileOrderKeepsEveryCardOnce()
{
    // For every quantity and places: each card once; stacks cut by place are
    // runs of consecutive cards, ascending, the first starting at the first card.
    for (int places = 2; places <= 6; ++places) {
        for (int n = 1; n <= 40; ++n) {
            const std::vector<int> got = cardexport::cardOrder(500, n, places, Order::Pile);
            QCOMPARE(int(got.size()), n);
            std::vector<int> sorted = got;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i)
                QCOMPARE(sorted[i], 500 + i);
            // Dealing the output round-robin by position t % places rebuilds the piles. Reading
            // them in turn must give 500, 501, ... with no gap, which checks both the pile sizes
            // and their order.
            std::vector<std::vector<int>> stacks(places);
            for (size_t t = 0; t < got.size(); ++t)
                stacks[t % places].push_back(got[t]);
            int next = 500;
            for (const auto &stack : stacks)
                for (int card : stack)
                    QCOMPARE(card, next++);
        }
    }
}

void TestCardExport::knownCardFieldByField_data()
{
    QTest::addColumn<QString>("code");
    // The code here is any five characters; it only changes the width of three fields.
    QTest::newRow("no password") << "";
    QTest::newRow("with code") << "89445";
}

void TestCardExport::knownCardFieldByField()
{
    QFETCH(QString, code);
    QByteArray line;
    appendCardValues(line, 1, Cartela[1].text(), code);
    // 95 values, each with two quotes and a semicolon, cost 285 bytes. The content is 5 + 1 + 6 +
    // 0 + 8 characters plus 90 two-digit numbers, 200 in all, giving 485. A five-character code
    // adds 5 each to CBarra, CodAut and CBarra3de9, giving 500.
    QCOMPARE(line.size(), code.isEmpty() ? 485 : 500);
    QVERIFY(line.endsWith("\";"));
    const QList<QByteArray> raw = valuesOf(line);
    QCOMPARE(raw.size(), 95);
    QList<QByteArray> v;
    for (const QByteArray &r : raw)
        v << unquoted(r);

    const QByteArray c = code.toLatin1();
    QCOMPARE(v[0], QByteArray("00001"));
    QCOMPARE(v[1], QByteArray("9"));   // dg11 of 1
    // CBarra is the card number and check digit followed by the code. CBarra3de9 is the same text
    // wrapped in '*' for the 3of9 barcode font.
    QCOMPARE(v[2], "000019" + c);
    QCOMPARE(v[3], c);
    QCOMPARE(v[4], "*000019" + c + "*");

    // Chance A of card 1: Qui 02 03 06 07 08 14 23 25 31 34 43 44 58 61 67,
    // Cin 14 15 28 35 36, Dez 10 17 21 26 32 42 62 66 72 74; the file puts Cin, Dez, Qui.
    const QList<QByteArray> chanceA = {"14", "15", "28", "35", "36", "10", "17", "21", "26", "32",
                                       "42", "62", "66", "72", "74", "02", "03", "06", "07", "08",
                                       "14", "23", "25", "31", "34", "43", "44", "58", "61", "67"};
    QCOMPARE(v.mid(5, 30), chanceA);
    // Chances B and C from the row's digits: Qui at 1-30, Cin 31-40, Dez 41-60 of each chance.
    const QByteArray row(kCard1Row);
    // Each chance takes 60 digits of the bank row. The expectation is built from the raw digit
    // pairs in their stored order, regrouped as Cin, Dez, Qui.
    for (int chance = 1; chance <= 2; ++chance) {
        const QByteArray part = row.mid(60 * chance, 60);
        QList<QByteArray> expected;
        for (int i = 30; i < 40; i += 2)
            expected << part.mid(i, 2);
        for (int i = 40; i < 60; i += 2)
            expected << part.mid(i, 2);
        for (int i = 0; i < 30; i += 2)
            expected << part.mid(i, 2);
        QCOMPARE(v.mid(5 + 30 * chance, 30), expected);
    }
    QCOMPARE(v[35], QByteArray("07"));    // DCin1
    QCOMPARE(v[94], QByteArray("73"));    // TQui15
}

// Passes a row directly instead of reading the bank, with card 12345 and no code, so CBarra is
// 12345 followed by its check digit 5.
void TestCardExport::exampleRowGroups()
{
    QByteArray line;
    appendCardValues(line, 12345, std::string_view(kExampleRow, 180), QString());
    QList<QByteArray> v;
    for (const QByteArray &r : valuesOf(line))
        v << unquoted(r);
    QCOMPARE(v[0], QByteArray("12345"));
    QCOMPARE(v[1], QByteArray("5"));
    QCOMPARE(v[2], QByteArray("123455"));
    QCOMPARE(v[4], QByteArray("*123455*"));
    // Joins count consecutive values with blanks so that a whole group compares as one string.
    auto group = [&v](int from, int count) {
        QByteArray s;
        for (int i = 0; i < count; ++i)
            s += v[from + i] + ' ';
        return s.trimmed();
    };
    QCOMPARE(group(5, 5), QByteArray("01 07 25 50 51"));
    QCOMPARE(group(10, 10), QByteArray("12 14 21 24 29 30 61 64 69 70"));
    QCOMPARE(group(20, 15), QByteArray("04 09 17 22 25 32 40 41 44 45 48 57 59 66 73"));
    QCOMPARE(group(35, 5), QByteArray("23 52 57 64 70"));
    QCOMPARE(group(40, 10), QByteArray("02 07 08 20 42 46 51 52 55 65"));
    QCOMPARE(group(50, 15), QByteArray("06 15 16 19 33 36 37 39 56 58 60 67 72 74 75"));
    QCOMPARE(group(65, 5), QByteArray("08 12 28 36 74"));
    QCOMPARE(group(70, 10), QByteArray("03 05 11 18 23 26 38 43 63 71"));
    QCOMPARE(group(80, 15), QByteArray("01 10 13 27 28 31 34 35 47 49 50 53 54 62 68"));
}

// A card with no row is refused with AppError rather than producing a line of empty values.
void TestCardExport::missingRowIsRefused()
{
    QByteArray line;
    QVERIFY_THROWS_EXCEPTION(AppError, appendCardValues(line, 100000, std::string_view(), QString()));
}

// The expected bytes are those of the Windows-1252 code page, where the euro is 0x80. Characters
// it lacks become '?', and a character outside the basic plane gives a single '?', not one per
// surrogate.
void TestCardExport::ansi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "Cartela;\"00001\"" << QByteArray("Cartela;\"00001\"");
    QTest::newRow("accents") << "Geração" << QByteArray("Gera\xe7\xe3o");
    QTest::newRow("euro") << QString(QChar(0x20AC)) << QByteArray("\x80");
    QTest::newRow("outside the code page") << QString(QChar(0x4E2D)) << QByteArray("?");
    QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U0001F600") << QByteArray("?");
}

void TestCardExport::ansi()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toAnsi(text), bytes);
}

void TestCardExport::file_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("perRecord");
    QTest::addColumn<bool>("pile");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QList<QList<int>>>("records");
    QTest::newRow("one per record") << 1 << 3 << 1 << true << "" << QList<QList<int>>{{1}, {2}, {3}};
    QTest::newRow("sequential 7 by 3") << 1 << 7 << 3 << false << ""
                                       << QList<QList<int>>{{1, 2, 3}, {4, 5, 6}, {7}};
    QTest::newRow("pile 6 by 3") << 1 << 6 << 3 << true << "" << QList<QList<int>>{{1, 3, 5}, {2, 4, 6}};
    QTest::newRow("pile 6 by 3, password") << 1 << 6 << 3 << true << "ABCDE"
                                           << QList<QList<int>>{{1, 3, 5}, {2, 4, 6}};
    QTest::newRow("six per record, last cards") << 99994 << 6 << 6 << false << "Z9 *!"
                                                << QList<QList<int>>{{99994, 99995, 99996, 99997, 99998, 99999}};
    QTest::newRow("negative quantity: header alone") << 5 << -4 << 2 << true << "" << QList<QList<int>>{};
}

// Writes a real file through writeFile and checks it byte by byte. The checks are CR LF line ends,
// the header, no UTF-8 byte order mark, one line per record, and each line equal to what
// appendCardValues builds for the same cards.
void TestCardExport::file()
{
    QFETCH(int, first);
    QFETCH(int, quantity);
    QFETCH(int, perRecord);
    QFETCH(bool, pile);
    QFETCH(QString, senha);
    QFETCH(QList<QList<int>>, records);

    Request r;
    r.first = first;
    r.quantity = quantity;
    r.cardsPerRecord = perRecord;
    r.order = effectiveOrder(perRecord, pile);
    r.senha = senha;
    // The installation number passed to CodAut below is the same 1, so the codes in the file can
    // be recomputed.
    r.copia = 1;
    writeFile(path(), r);

    bool crlf = false;
    const QList<QByteArray> lines = fileLines(path(), &crlf);
    QVERIFY(crlf);
    QCOMPARE(lines.size(), 1 + records.size());
    QCOMPARE(lines[0], headerLine(perRecord));
    QVERIFY(!lines[0].startsWith("\xef\xbb\xbf"));
    const int perCard = senha.isEmpty() ? 485 : 500;
    for (int i = 0; i < records.size(); ++i) {
        const QByteArray &line = lines[i + 1];
        QCOMPARE(cardsOfLine(line), records[i]);
        // Each card takes 485 bytes without a code and 500 with one, so a record's length follows
        // from its card count.
        QCOMPARE(line.size(), perCard * records[i].size());
        QVERIFY(line.endsWith(';'));
        // Only printable ASCII bytes may appear in a record line.
        for (char ch : line)
            QVERIFY(uchar(ch) >= 32 && uchar(ch) < 128);
        // Each card's values as the rule builds them from its bank row.
        QByteArray expected;
        for (int card : records[i])
            appendCardValues(expected, card, Cartela[card].text(),
                             senha.isEmpty() ? QString() : CodAut(card, senha, 1));
        QCOMPARE(line, expected);
        // The code fields.
        const QList<QByteArray> v = valuesOf(line);
        for (int k = 0; k < records[i].size(); ++k) {
            const int card = records[i][k];
            const QByteArray code = unquoted(v[k * 95 + 3]);
            QCOMPARE(code.size(), senha.isEmpty() ? 0 : 5);
            // Without a code, CBarra is 6 characters (five-digit card plus check digit) and
            // CBarra3de9 is 8 (plus two '*'). A five-character code adds 5 to each.
            QCOMPARE(unquoted(v[k * 95 + 2]).size(), senha.isEmpty() ? 6 : 11);
            QCOMPARE(unquoted(v[k * 95 + 4]).size(), senha.isEmpty() ? 8 : 13);
            if (!senha.isEmpty())
                QCOMPARE(QString::fromLatin1(code), CodAut(card, senha, 1));
        }
    }
    // A single file in the folder shows that writeFile left no temporary file behind.
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1);   // no temporary left
}

// Writes a file of 40 records, then a shorter file over it. This shows the new file replaces the
// old one entirely rather than overwriting only its start.
void TestCardExport::fileReplacedWhole()
{
    Request big;
    big.first = 1;
    big.quantity = 40;
    big.cardsPerRecord = 1;
    writeFile(path(), big);
    const qint64 bigSize = QFileInfo(path()).size();

    Request small;
    small.first = 7;
    small.quantity = 2;
    small.cardsPerRecord = 2;
    small.order = Order::Pile;
    writeFile(path(), small);
    bool crlf = false;
    const QList<QByteArray> lines = fileLines(path(), &crlf);
    QVERIFY(crlf);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(cardsOfLine(lines[1]), (QList<int>{7, 8}));
    // The header for 2 cards per record is 696 * 2 bytes and the record of two cards is 485 * 2,
    // each line followed by a 2-byte CR LF.
    QCOMPARE(QFileInfo(path()).size(), qint64(696 * 2 + 2 + 485 * 2 + 2));
    QVERIFY(QFileInfo(path()).size() < bigSize);
}

// The bad request fails while computing codes. The earlier file's bytes and the folder's single
// entry must survive, so writeFile may not touch the target before every line is built.
void TestCardExport::failedCodeKeepsEarlierFile()
{
    Request ok;
    ok.first = 3;
    ok.quantity = 2;
    writeFile(path(), ok);
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // An installation number of four digits cannot key the code.
    Request bad = ok;
    // Ten cards from card 3 stay inside the bank, so the failure comes from the code and not from
    // the range rules.
    bad.quantity = 10;
    bad.senha = QStringLiteral("ABCDE");
    bad.copia = 1234;
    QVERIFY_THROWS_EXCEPTION(EConvertError, writeFile(path(), bad));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("CARTGRAF.CSV")});
}

// The folder does not exist, so the file cannot be created. The EFileError message has to name the
// file so the user can tell which path failed.
void TestCardExport::unwritableFolder()
{
    Request r;
    r.first = 1;
    r.quantity = 1;
    const QString missing = m_dir.filePath(QStringLiteral("no-such-folder/CARTGRAF.CSV"));
    try {
        writeFile(missing, r);
        QFAIL("no file error");
    } catch (const EFileError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("CARTGRAF.CSV")), qPrintable(e.message()));
    }
}

// Both ranges break the range rules: 99999 + 2 passes the last card, and card 0 is below the
// first. writeFile must throw before creating the target file.
void TestCardExport::rangeOutsideBankNeverRead()
{
    Request r;
    r.first = 99999;
    r.quantity = 2;
    QVERIFY_THROWS_EXCEPTION(AppError, writeFile(m_dir.filePath(QStringLiteral("other.csv")), r));
    r.first = 0;
    r.quantity = 1;
    QVERIFY_THROWS_EXCEPTION(AppError, writeFile(m_dir.filePath(QStringLiteral("other.csv")), r));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("other.csv"))));
}

// Checks key phrases of the Portuguese help text. The literals are UTF-8 source text converted
// with fromUtf8, so the accented letters compare correctly.
void TestCardExport::helpText()
{
    const QString t = cardexport::helpText();
    QVERIFY(t.startsWith(QStringLiteral("Definição dos campos do arquivo CARTGRAF.CSV:\n")));
    for (const char *s : {"Dígito da cartela", "Código de barras da cartela",
                          "Código de barras da cartela para fonte 3of9_new.ttf", "CHANCE SIMPLES (Chance A)",
                          "DUPLA CHANCE (Chances A e B)", "TRIPLA CHANCE (Chances A, B e C)",
                          "O CARTGRAF permite até 6 cartelas por registro(por linha).",
                          "Se fizer, por exemplo 4 cartelas por registro, os sufixos seriam A B C e D."})
        QVERIFY2(t.contains(QString::fromUtf8(s)), s);
}

// Builds a main on QCoreApplication, since the export needs no widgets.
QTEST_GUILESS_MAIN(TestCardExport)
#include "test_cardexport.moc"
