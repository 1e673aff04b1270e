// The winners rows of a scan: their layout, the card text with its chance
// letter, the numbers of the complete chance, the batch and entry of the
// validated-card entry, the personal data carried over, and which rows stand
// for the called balls.
#include "common/UnitProc.h"
#include "common/winnerscan.h"
#include "data/drawreport.h"
#include "data/winnersfile.h"
#include "platform/table.h"
#include "support/fixture.h"
#include "support/scratch.h"
#include "UnitCart.h"

#include <QtTest>

namespace {

// The example row of the card bank's documentation.
const char *const kRow =
    "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
    "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371";

QStringList numbersOf(const DataSet::Record &r)
{
    QStringList l;
    for (int k = 0; k < 15; ++k)
        l << (r[size_t(GanhaColumn::N1 + k)].isNull() ? QStringLiteral("-") : r[size_t(GanhaColumn::N1 + k)].toString());
    return l;
}

} // namespace

class TestWinnersFile : public QObject {
    Q_OBJECT
private slots:
    void columnsFollowTheFileLayout();
    void cardText_data();
    void cardText();
    void rows_data();
    void rows();
    void personalDataCarriedOver();
    void personalDataKeptWhenFileRebuilt();
    void calledRows_data();
    void calledRows();
};

void TestWinnersFile::columnsFollowTheFileLayout()
{
    Table t;
    defineGanhaFields(&t);
    t.createDataSet();
    QCOMPARE(t.fieldCount(), int(GanhaColumn::Count));
    QCOMPARE(t.fieldIndex(QStringLiteral("Numero")), int(GanhaColumn::Numero));
    for (int k = 1; k <= 15; ++k)
        QCOMPARE(t.fieldIndex(QStringLiteral("N%1").arg(k)), GanhaColumn::N1 + k - 1);
    QCOMPARE(t.fieldIndex(QStringLiteral("Lote")), int(GanhaColumn::Lote));
    QCOMPARE(t.fieldIndex(QStringLiteral("Lan")), int(GanhaColumn::Lan));
    QCOMPARE(t.fieldIndex(QStringLiteral("Pontos")), int(GanhaColumn::Pontos));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(t.fieldIndex(winnerPersonalFields()[i]), GanhaColumn::Nome + i);
    QCOMPARE(t.fieldIndex(QStringLiteral("Regional")), int(GanhaColumn::Regional));
    t.DataSet::close();
}

void TestWinnersFile::cardText_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("chance");
    QTest::addColumn<int>("chances");
    QTest::addColumn<QString>("text");
    const QString dg10 = dg11(QStringLiteral("000010"));
    QTest::newRow("one chance: no letter, ends with the blank") << 10 << 1 << 1 << QStringLiteral("000010-%1 ").arg(dg10);
    QTest::newRow("chance B of two") << 10 << 2 << 2 << QStringLiteral("000010-%1 B").arg(dg10);
    QTest::newRow("chance C of three") << 10 << 3 << 3 << QStringLiteral("000010-%1 C").arg(dg10);
    QTest::newRow("six digits") << 99999 << 1 << 3
                                << QStringLiteral("099999-%1 A").arg(dg11(QStringLiteral("099999")));
}

void TestWinnersFile::cardText()
{
    QFETCH(int, numero);
    QFETCH(int, chance);
    QFETCH(int, chances);
    QFETCH(QString, text);
    QCOMPARE(winnerCardText(numero, chance, chances), text);
}

void TestWinnersFile::rows_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<int>("chances");
    QTest::addColumn<QString>("firstNumbers");   // chance A of the first card, in card order
    QTest::newRow("5, one chance") << 5 << 1 << QStringLiteral("01 07 25 50 51");
    QTest::newRow("10, two chances") << 10 << 2 << QStringLiteral("12 14 21 24 29 30 61 64 69 70");
    QTest::newRow("15, three chances") << 15 << 3 << QStringLiteral("04 09 17 22 25 32 40 41 44 45 48 57 59 66 73");
}

void TestWinnersFile::rows()
{
    QFETCH(int, dezenas);
    QFETCH(int, chances);
    QFETCH(QString, firstNumbers);
    TCValiE cards;
    QVERIFY(cards.add(kRow, 512, 3, 12, 7));
    // A batch and an entry wider than the entry keeps: its last digits count.
    QVERIFY(cards.add(kRow, 89, 12345, 1007, 0));
    BallSet all;
    for (int n = 1; n <= 75; ++n)
        all.add(n);
    const ScanResult scan = scanWinners(cards, all, 75, dezenas, chances);
    QCOMPARE(int(scan.winners.size()), 2 * chances);
    const std::vector<DataSet::Record> rows = winnersRows(cards, scan, dezenas, chances, {});
    QCOMPARE(rows.size(), scan.winners.size());
    QCOMPARE(numbersOf(rows[0]).mid(0, dezenas).join(QLatin1Char(' ')), firstNumbers);
    const int first = groupStartDigit(dezenas);
    for (size_t i = 0; i < rows.size(); ++i) {
        const DataSet::Record &r = rows[i];
        const ScanWinner &w = scan.winners[i];
        QCOMPARE(int(r.size()), int(GanhaColumn::Count));
        const int numero = w.entry == 1 ? 512 : 89;
        QCOMPARE(r[GanhaColumn::Numero].toString(), winnerCardText(numero, w.chance, chances));
        QStringList want;
        for (int k = 0; k < 15; ++k)
            want << (k < dezenas ? QString::fromLatin1(kRow + first - 1 + 60 * (w.chance - 1) + 2 * k, 2) : QStringLiteral("-"));
        QCOMPARE(numbersOf(r), want);
        QCOMPARE(r[GanhaColumn::Lote].toInt(), w.entry == 1 ? 3 : 2345);
        QCOMPARE(r[GanhaColumn::Lan].toInt(), w.entry == 1 ? 12 : 7);
        QCOMPARE(r[GanhaColumn::Regional].toInt(), w.entry == 1 ? 7 : 0);
        QVERIFY(r[GanhaColumn::Pontos].isNull());
        for (int p = 0; p < 6; ++p)
            QVERIFY(r[size_t(GanhaColumn::Nome + p)].isNull());
    }
}

void TestWinnersFile::personalDataCarriedOver()
{
    TCValiE cards;
    QVERIFY(cards.add(kRow, 512, 3, 12, 7));
    BallSet all;
    for (int n = 1; n <= 75; ++n)
        all.add(n);
    const ScanResult scan = scanWinners(cards, all, 75, 5, 2);
    WinnersPersonalData personal;
    // Chance B's winner had a name and a seller; an empty value stays null.
    personal.insert(winnerCardText(512, 2, 2), {QStringLiteral("Maria"), QString(), QString(), QString(),
                                                 QString(), QStringLiteral("Carlos")});
    personal.insert(winnerCardText(999, 1, 2), {QStringLiteral("Outra"), {}, {}, {}, {}, {}});
    const auto rows = winnersRows(cards, scan, 5, 2, personal);
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY(rows[0][GanhaColumn::Nome].isNull());
    QCOMPARE(rows[1][GanhaColumn::Nome].toString(), QStringLiteral("Maria"));
    QVERIFY(rows[1][GanhaColumn::Nome + 1].isNull());
    QCOMPARE(rows[1][GanhaColumn::Nome + 5].toString(), QStringLiteral("Carlos"));

    // Read back from a table in memory: only the rows that hold some data.
    Table t;
    defineGanhaFields(&t);
    t.createDataSet();
    t.appendRecords(std::vector<DataSet::Record>(rows));
    const WinnersPersonalData back = winnersPersonalDataOf(t);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.value(winnerCardText(512, 2, 2)),
             (QStringList{QStringLiteral("Maria"), {}, {}, {}, {}, QStringLiteral("Carlos")}));
    t.DataSet::close();
}

// The winners file of a prize rebuilt as the draw window's scan does: the
// rows of the scan, with what was typed for the winners that stay.
static void rebuildWinnersFile(int premio, const TCValiE &cards, const ScanResult &scan, int dezenas, int chances)
{
    const QString fileName = ganhaFileName(premio);
    const WinnersPersonalData personal = readWinnersPersonalData(fileName);
    Table t;
    t.setFileName(fileName);
    t.setIndexFieldNames(QStringLiteral("Numero"));
    defineGanhaFields(&t);
    t.createDataSet();
    t.appendRecords(winnersRows(cards, scan, dezenas, chances, personal));
    t.saveToFile();
    t.closeWithoutWriting();
}

// The file rebuilt at a later ball: the winners that stay keep what was typed
// for them (an empty value stays empty), a new winner comes without any.
void TestWinnersFile::personalDataKeptWhenFileRebuilt()
{
    ScratchFolder folder;
    TCValiE cards;
    QVERIFY(cards.add(kRow, 512, 3, 12, 7));
    BallSet all;
    for (int n = 1; n <= 75; ++n)
        all.add(n);
    rebuildWinnersFile(2, cards, scanWinners(cards, all, 75, 5, 1), 5, 1);
    {
        Table t;
        t.setFileName(ganhaFileName(2));
        t.open();
        QCOMPARE(t.recordCount(), 1);
        t.first();
        t.edit();
        t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Maria Antônia"));
        t.fieldByName(QStringLiteral("Vendedor")).setAsString(QStringLiteral("Carlos"));
        t.post();
        t.close();
    }

    QVERIFY(cards.add(kRow, 89, 1, 4, 0));
    rebuildWinnersFile(2, cards, scanWinners(cards, all, 75, 5, 1), 5, 1);
    Table t;
    t.setFileName(ganhaFileName(2));
    t.setIndexFieldNames(QStringLiteral("Numero"));
    t.open();
    QCOMPARE(t.recordCount(), 2);
    const auto value = [&t](int row, int column) { return t.valueAt(row, column).toString(); };
    // In Numero order: card 89, then card 512.
    QCOMPARE(value(0, GanhaColumn::Numero), winnerCardText(89, 1, 1));
    QVERIFY(value(0, GanhaColumn::Nome).isEmpty());
    QCOMPARE(value(1, GanhaColumn::Numero), winnerCardText(512, 1, 1));
    QCOMPARE(value(1, GanhaColumn::Nome), QStringLiteral("Maria Antônia"));
    QCOMPARE(value(1, GanhaColumn::Nome + 5), QStringLiteral("Carlos"));
    QVERIFY(value(1, GanhaColumn::Nome + 3).isEmpty());
    t.DataSet::close();
}

void TestWinnersFile::calledRows_data()
{
    QTest::addColumn<QStringList>("numbers");   // N1.. of the row
    QTest::addColumn<bool>("held");
    // Balls 1..20 and 75 are called.
    QTest::newRow("5 numbers, all called") << QStringList{"01", "05", "12", "19", "75"} << true;
    QTest::newRow("10 numbers, all called") << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"} << true;
    QTest::newRow("one number not called") << QStringList{"01", "05", "12", "19", "21"} << false;
    QTest::newRow("the 15th not called") << (QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12",
                                                         "13", "14", "74"}) << false;
    QTest::newRow("no number") << QStringList{} << false;
    QTest::newRow("a number that is no ball") << QStringList{"01", "05", "12", "19", "xx"} << false;
}

// A winners row stands for the called balls when every number it lists is
// called, whatever the prize's size or the card's chance.
void TestWinnersFile::calledRows()
{
    QFETCH(QStringList, numbers);
    QFETCH(bool, held);
    BallSet called;
    for (int n = 1; n <= 20; ++n)
        called.add(n);
    called.add(75);
    Table t;
    defineGanhaFields(&t);
    t.createDataSet();
    const Table::RowTest test = calledWinnersFilter(called)(t.fieldDefs());
    QVERIFY(test);
    DataSet::Record r(static_cast<size_t>(GanhaColumn::Count));
    r[GanhaColumn::Numero] = winnerCardText(512, 2, 2);
    for (int k = 0; k < numbers.size(); ++k)
        r[size_t(GanhaColumn::N1 + k)] = numbers[k];
    r[GanhaColumn::Nome] = QStringLiteral("Maria");
    QCOMPARE(test(r), held);
    t.DataSet::close();

    // A file without the numbers is no winners file: held whole.
    Table other;
    other.addFieldDef(QStringLiteral("Numero"), FieldType::String, 10);
    other.createDataSet();
    QVERIFY(!calledWinnersFilter(called)(other.fieldDefs()));
    other.DataSet::close();
}

QTEST_MAIN(TestWinnersFile)
#include "test_winnersfile.moc"
