// The fill of the card bank: each routine writes exactly its own stretch of
// slots, whole, with the committed table's rows; together they fill slots 1
// to 99,999 once each and leave slot 100,000 empty; and the reading rules
// over a filled slot.
#include "UnitCart.h"
#include "cardtable.h"

#include <QtTest>

#include <cstring>
#include <vector>

using namespace cardtest;

namespace {

// One routine entry: a fill function and the inclusive range first..last of card numbers it must
// write. The name doubles as the data-row tag and is what routineIndex searches for.
struct Routine {
    const char *name;
    void (*fill)();
    int first;
    int last;
};

// The 100 fill routines in calling order, with the cards each one fills.
const Routine kRoutines[] = {
    {"cart0001", &cart0001, 1, 1000},
    {"cart1000", &cart1000, 1001, 2000},
    {"cart2000", &cart2000, 2001, 3000},
    {"cart3000", &cart3000, 3001, 3999},
    {"cart4000", &cart4000, 4000, 5000},
    {"cart5000", &cart5000, 5001, 6000},
    {"cart6000", &cart6000, 6001, 7000},
    {"cart7000", &cart7000, 7001, 8000},
    {"cart8000", &cart8000, 8001, 9000},
    {"cart9000", &cart9000, 9001, 10000},
    {"cart10000", &cart10000, 10001, 11000},
    {"cart11000", &cart11000, 11001, 12000},
    {"cart12000", &cart12000, 12001, 13000},
    {"cart13000", &cart13000, 13001, 14000},
    {"cart14000", &cart14000, 14001, 15000},
    {"cart15000", &cart15000, 15001, 16000},
    {"cart16000", &cart16000, 16001, 17000},
    {"cart17000", &cart17000, 17001, 18000},
    {"cart18000", &cart18000, 18001, 19000},
    {"cart19000", &cart19000, 19001, 20000},
    {"cart20000", &cart20000, 20001, 21000},
    {"cart21000", &cart21000, 21001, 22000},
    {"cart22000", &cart22000, 22001, 23000},
    {"cart23000", &cart23000, 23001, 24000},
    {"cart24000", &cart24000, 24001, 25000},
    {"cart25000", &cart25000, 25001, 26000},
    {"cart26000", &cart26000, 26001, 27000},
    {"cart27000", &cart27000, 27001, 28000},
    {"cart28000", &cart28000, 28001, 29000},
    {"cart29000", &cart29000, 29001, 30000},
    {"cart30000", &cart30000, 30001, 31000},
    {"cart31000", &cart31000, 31001, 32000},
    {"cart32000", &cart32000, 32001, 33000},
    {"cart33000", &cart33000, 33001, 34000},
    {"cart34000", &cart34000, 34001, 35000},
    {"cart35000", &cart35000, 35001, 36000},
    {"cart36000", &cart36000, 36001, 37000},
    {"cart37000", &cart37000, 37001, 38000},
    {"cart38000", &cart38000, 38001, 39000},
    {"cart39000", &cart39000, 39001, 40000},
    {"cart40000", &cart40000, 40001, 41000},
    {"cart41000", &cart41000, 41001, 42000},
    {"cart42000", &cart42000, 42001, 43000},
    {"cart43000", &cart43000, 43001, 44000},
    {"cart44000", &cart44000, 44001, 45000},
    {"cart45000", &cart45000, 45001, 46000},
    {"cart46000", &cart46000, 46001, 47000},
    {"cart47000", &cart47000, 47001, 48000},
    {"cart48000", &cart48000, 48001, 49000},
    {"cart49000", &cart49000, 49001, 50000},
    {"cart50000", &cart50000, 50001, 51000},
    {"cart51000", &cart51000, 51001, 52000},
    {"cart52000", &cart52000, 52001, 53000},
    {"cart53000", &cart53000, 53001, 54000},
    {"cart54000", &cart54000, 54001, 55000},
    {"cart55000", &cart55000, 55001, 56000},
    {"cart56000", &cart56000, 56001, 57000},
    {"cart57000", &cart57000, 57001, 58000},
    {"cart58000", &cart58000, 58001, 59000},
    {"cart59000", &cart59000, 59001, 60000},
    {"cart60000", &cart60000, 60001, 61000},
    {"cart61000", &cart61000, 61001, 62000},
    {"cart62000", &cart62000, 62001, 63000},
    {"cart63000", &cart63000, 63001, 64000},
    {"cart64000", &cart64000, 64001, 65000},
    {"cart65000", &cart65000, 65001, 66000},
    {"cart66000", &cart66000, 66001, 67000},
    {"cart67000", &cart67000, 67001, 68000},
    {"cart68000", &cart68000, 68001, 69000},
    {"cart69000", &cart69000, 69001, 70000},
    {"cart70000", &cart70000, 70001, 71000},
    {"cart71000", &cart71000, 71001, 72000},
    {"cart72000", &cart72000, 72001, 73000},
    {"cart73000", &cart73000, 73001, 74000},
    {"cart74000", &cart74000, 74001, 75000},
    {"cart75000", &cart75000, 75001, 76000},
    {"cart76000", &cart76000, 76001, 77000},
    {"cart77000", &cart77000, 77001, 78000},
    {"cart78000", &cart78000, 78001, 79000},
    {"cart79000", &cart79000, 79001, 80000},
    {"cart80000", &cart80000, 80001, 81000},
    {"cart81000", &cart81000, 81001, 82000},
    {"cart82000", &cart82000, 82001, 83000},
    {"cart83000", &cart83000, 83001, 84000},
    {"cart84000", &cart84000, 84001, 85000},
    {"cart85000", &cart85000, 85001, 86000},
    {"cart86000", &cart86000, 86001, 87000},
    {"cart87000", &cart87000, 87001, 88000},
    {"cart88000", &cart88000, 88001, 89000},
    {"cart89000", &cart89000, 89001, 90000},
    {"cart90000", &cart90000, 90001, 91000},
    {"cart91000", &cart91000, 91001, 92000},
    {"cart92000", &cart92000, 92001, 93000},
    {"cart93000", &cart93000, 93001, 94000},
    {"cart94000", &cart94000, 94001, 95000},
    {"cart95000", &cart95000, 95001, 96000},
    {"cart96000", &cart96000, 96001, 97000},
    {"cart97000", &cart97000, 97001, 98000},
    {"cart98000", &cart98000, 98001, 99000},
    {"cart99000", &cart99000, 99001, 99999},
};
// The count is taken from the array itself, so the static_assert fails if an entry is added or
// dropped. The stretches still have to meet at the seams the seams test checks, such as the uneven
// 3,999/4,000 and the last card 99,999.
constexpr int kRoutineCount = int(sizeof kRoutines / sizeof kRoutines[0]);
static_assert(kRoutineCount == 100);

// Linear search by exact name. It returns the index into kRoutines, or -1 when no entry matches,
// and seams checks for -1 before indexing.
int routineIndex(const QString &name)
{
    for (int i = 0; i < kRoutineCount; ++i)
        if (name == QLatin1String(kRoutines[i].name))
            return i;
    return -1;
}

// The same 180-digit row the table test builds from its example groups. putText writes it into a
// slot, so the reading and position rules run on known content instead of on table rows.
const char *const kExampleRow =
    "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
    "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371";

// Byte copy of the whole Cartela array. sameAs compares against it with memcmp, so any differing
// byte counts as a change, even in digits past a slot's length.
std::vector<unsigned char> snapshot()
{
    std::vector<unsigned char> s(sizeof Cartela);
    std::memcpy(s.data(), &Cartela, sizeof Cartela);
    return s;
}

bool sameAs(const std::vector<unsigned char> &s)
{
    return std::memcmp(s.data(), &Cartela, sizeof Cartela) == 0;
}

// Sets length to text.size() and overwrites only that many leading digit bytes; the rest of the
// slot keeps whatever it held. slotIsWrittenWhole relies on this leftover content to show that a
// routine rewrites every byte.
void putText(int card, const std::string &text)
{
    Cartela[card].length = std::uint8_t(text.size());
    std::memcpy(Cartela[card].digits, text.data(), text.size());
}

} // namespace

class TestCardBankFill : public QObject {
    Q_OBJECT

    Table m_table;
    std::vector<unsigned char> m_filled; // the bank after fillCardBank()
    std::vector<int> m_owner;            // routine that wrote each slot, -1 none
    std::vector<int> m_writes;           // routines that wrote each slot

    // Slot n is paired with rows[n - 1] because cards count from 1 and table rows from 0. The slot
    // counts only with length exactly 180 and identical text, so a short or partly written slot
    // fails.
    bool holdsTableRow(int card) const
    {
        return Cartela[card].length == 180 && Cartela[card].text() == m_table.rows[std::size_t(card) - 1];
    }

private slots:
    // initTestCase runs once before all test functions. The load-state check therefore has to come
    // first, before anything here writes the global bank.
    void initTestCase()
    {
        // At program load every slot is empty.
        for (int n = 1; n <= kBankSlots; ++n)
            if (Cartela[n].length != 0)
                QFAIL(qPrintable(QStringLiteral("slot %1 is not empty at load").arg(n)));

        m_table = loadTable();
        QVERIFY2(m_table.error.isEmpty(), qPrintable(m_table.error));
        QCOMPARE(m_table.rows.size(), std::size_t(kCardCount));

        // Which routine writes which slot: each one run alone on an empty bank.
        m_owner.assign(kBankSlots + 1, -1);
        // Every slot starts with zero writes and owner -1. Index 0 is allocated but never used,
        // since cards count from 1.
        m_writes.assign(kBankSlots + 1, 0);
        for (int r = 0; r < kRoutineCount; ++r) {
            // Any slot that is non-empty afterwards was written by this routine alone. m_owner
            // keeps only the last routine seen, so it means something only where m_writes is 1,
            // which everySlotIsWrittenByOneRoutine checks.
            clearCardBankForTests();
            kRoutines[r].fill();
            for (int n = 1; n <= kBankSlots; ++n)
                if (Cartela[n].length != 0) {
                    m_owner[n] = r;
                    ++m_writes[n];
                }
        }

        // Reference bank built from an empty bank by one fillCardBank call.
        // callingAgainChangesNothing, anyOrderGivesTheSameBank and slotIsWrittenWhole all compare
        // against it.
        clearCardBankForTests();
        fillCardBank();
        m_filled = snapshot();
    }

    // Runs before every test function, so each one starts from an empty bank whatever the previous
    // test wrote.
    void init() { clearCardBankForTests(); }

    void fillHoldsTheTableInCardOrder()
    {
        fillCardBank();
        for (int n = 1; n <= kCardCount; ++n)
            if (!holdsTableRow(n))
                QFAIL(qPrintable(QStringLiteral("slot %1 does not hold row %1 of the table").arg(n)));
        // Slot 100,000 lies past the last card. After a full fill it has length 0 and empty text,
        // and a read from it returns nothing.
        QCOMPARE(int(Cartela[kBankSlots].length), 0);
        QVERIFY(Cartela[kBankSlots].text().empty());
        QVERIFY(cardSubstr(kBankSlots, 1, 2).empty());
    }

    // Uses the counts from initTestCase. A 0 means no routine writes the card; a 2 means two
    // neighbouring stretches overlap.
    void everySlotIsWrittenByOneRoutine()
    {
        for (int n = 1; n <= kCardCount; ++n)
            if (m_writes[n] != 1)
                QFAIL(qPrintable(QStringLiteral("slot %1 is written by %2 routines").arg(n).arg(m_writes[n])));
        QCOMPARE(m_writes[kBankSlots], 0);
    }

    void routineFillsItsStretch_data()
    {
        QTest::addColumn<int>("index");
        for (int r = 0; r < kRoutineCount; ++r)
            QTest::newRow(kRoutines[r].name) << r;
    }

    // Runs one routine on an empty bank and checks every slot. Inside first..last each slot must
    // hold its table row, and outside each must still be empty. For cart3000, slots 3,001 to 3,999
    // must be filled while 4,000 stays empty.
    void routineFillsItsStretch()
    {
        QFETCH(int, index);
        const Routine &r = kRoutines[index];
        r.fill();
        for (int n = 1; n <= kBankSlots; ++n) {
            const bool mine = n >= r.first && n <= r.last;
            if (mine && !holdsTableRow(n))
                QFAIL(qPrintable(QStringLiteral("slot %1 does not hold its row").arg(n)));
            if (!mine && Cartela[n].length != 0)
                QFAIL(qPrintable(QStringLiteral("slot %1 is outside the stretch but written").arg(n)));
        }
    }

    // Cards on both sides of stretch boundaries, each paired with the routine expected to own it.
    // The uneven boundary at 3,999/4,000 and the final card 99,999 are included.
    void seams_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("routine");
        QTest::newRow("1") << 1 << "cart0001";
        QTest::newRow("1,000") << 1000 << "cart0001";
        QTest::newRow("1,001") << 1001 << "cart1000";
        QTest::newRow("3,000") << 3000 << "cart2000";
        QTest::newRow("3,001") << 3001 << "cart3000";
        QTest::newRow("3,999") << 3999 << "cart3000";
        QTest::newRow("4,000") << 4000 << "cart4000";
        QTest::newRow("5,000") << 5000 << "cart4000";
        QTest::newRow("5,001") << 5001 << "cart5000";
        QTest::newRow("20,000") << 20000 << "cart19000";
        QTest::newRow("20,001") << 20001 << "cart20000";
        QTest::newRow("40,000") << 40000 << "cart39000";
        QTest::newRow("40,001") << 40001 << "cart40000";
        QTest::newRow("60,000") << 60000 << "cart59000";
        QTest::newRow("60,001") << 60001 << "cart60000";
        QTest::newRow("61,000") << 61000 << "cart60000";
        QTest::newRow("61,001") << 61001 << "cart61000";
        QTest::newRow("80,000") << 80000 << "cart79000";
        QTest::newRow("80,001") << 80001 << "cart80000";
        QTest::newRow("99,000") << 99000 << "cart98000";
        QTest::newRow("99,001") << 99001 << "cart99000";
        QTest::newRow("99,999") << 99999 << "cart99000";
    }

    void seams()
    {
        QFETCH(int, card);
        QFETCH(QString, routine);
        const int r = routineIndex(routine);
        QVERIFY(r >= 0);
        // First checks the ownership found in initTestCase. It then runs that routine on the
        // cleared bank to confirm it writes the right row, not just some text.
        QCOMPARE(m_owner[card], r);
        kRoutines[r].fill();
        QVERIFY(holdsTableRow(card));
    }

    // After the routines of one block have run, the block's cards are in
    // and the neighbouring slots are still empty.
    void blocks_data()
    {
        QTest::addColumn<int>("firstRoutine");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("block 1") << 0 << 1 << 20000;
        QTest::newRow("block 2") << 20 << 20001 << 40000;
        QTest::newRow("block 3") << 40 << 40001 << 60000;
        QTest::newRow("block 4") << 60 << 60001 << 80000;
        QTest::newRow("block 5") << 80 << 80001 << 99999;
    }

    // Runs the 20 consecutive routines starting at firstRoutine. For block 2 that is entries 20 to
    // 39, which must fill exactly 20,001 to 40,000. Only the length 180 is checked here, not the
    // content.
    void blocks()
    {
        QFETCH(int, firstRoutine);
        QFETCH(int, first);
        QFETCH(int, last);
        for (int r = firstRoutine; r < firstRoutine + 20; ++r)
            kRoutines[r].fill();
        for (int n = 1; n <= kBankSlots; ++n) {
            const bool inBlock = n >= first && n <= last;
            if (inBlock != (Cartela[n].length == 180))
                QFAIL(qPrintable(QStringLiteral("slot %1 %2").arg(n).arg(inBlock ? "is empty" : "is written")));
        }
    }

    // init has cleared the bank, so the first fillCardBank must reproduce the snapshot. Later
    // calls of single routines, and of the whole fill on a full bank, must leave every byte as it
    // was.
    void callingAgainChangesNothing()
    {
        fillCardBank();
        QVERIFY(sameAs(m_filled));
        cart0001();
        cart4000();
        cart40000();
        cart99000();
        QVERIFY(sameAs(m_filled));
        fillCardBank();
        QVERIFY(sameAs(m_filled));
    }

    // Calls the routines from last to first. Matching the snapshot shows that no routine's output
    // depends on what earlier routines wrote.
    void anyOrderGivesTheSameBank()
    {
        for (int r = kRoutineCount - 1; r >= 0; --r)
            kRoutines[r].fill();
        QVERIFY(sameAs(m_filled));
    }

    // A slot gets its whole row, length and all 180 characters, whatever it
    // held; slots beside the stretch keep what they held.
    void slotIsWrittenWhole()
    {
        // Slots 60,000 and 61,001 lie just outside cart60000's stretch of 60,001 to 61,000 and
        // must keep their hand-written text. The three slots inside start shorter, full-length or
        // one digit short, and must end byte-equal to the snapshot.
        putText(60000, "123");
        putText(60001, "12345");
        putText(60002, std::string(180, '9'));
        putText(61000, std::string(179, '0'));
        putText(61001, "42");
        cart60000();
        for (int n : {60001, 60002, 61000}) {
            QVERIFY(holdsTableRow(n));
            // The snapshot is indexed so that slot n starts (n - 1) slot sizes in. The whole slot
            // must match, length byte and all digits.
            QCOMPARE(std::memcmp(&Cartela[n], &m_filled[std::size_t(n - 1) * sizeof(TCartelaSlot)],
                                 sizeof(TCartelaSlot)),
                     0);
        }
        QCOMPARE(Cartela[60000].text(), std::string_view("123"));
        QCOMPARE(Cartela[61001].text(), std::string_view("42"));
    }

    // Positions count from 1 within the 180-digit row, and reads are clipped at the row end. From
    // 171 for 20 digits gives the last 10; from 180 for 2 gives only the final digit; from 181
    // onward, or with length 0, the read is empty.
    void readingRules_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("len");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray row = kExampleRow;
        // Qui A fills digits 1 to 30, so Cin A starts at 31. Chance C starts at digit 121, so Qui
        // C number 15 sits at 121 + 2 × 14 = 149.
        QTest::newRow("Cin A number 1") << 31 << 2 << QByteArray("01");
        QTest::newRow("Qui C number 15") << 149 << 2 << QByteArray("68");
        QTest::newRow("Dez C number 10") << 179 << 2 << QByteArray("71");
        QTest::newRow("5-number prize over chance B") << 91 << 10 << QByteArray("2352576470");
        QTest::newRow("whole row") << 1 << 180 << row;
        QTest::newRow("runs past the end") << 171 << 20 << row.mid(170);
        QTest::newRow("starts at 180") << 180 << 2 << QByteArray("1");
        QTest::newRow("starts at 181") << 181 << 1 << QByteArray();
        QTest::newRow("starts at 182") << 182 << 2 << QByteArray();
        QTest::newRow("starts far beyond") << 100000 << 2 << QByteArray();
        QTest::newRow("no characters") << 1 << 0 << QByteArray();
    }

    // Writes the example row into slot 7 of the cleared bank. Comparing bytes checks both the
    // content and the clipped length.
    void readingRules()
    {
        QFETCH(int, pos);
        QFETCH(int, len);
        QFETCH(QByteArray, expected);
        putText(7, kExampleRow);
        const std::string_view got = cardSubstr(7, pos, len);
        QCOMPARE(QByteArray(got.data(), qsizetype(got.size())), expected);
    }

    // Maps a chance (1 to 3), a prize that picks the group (5 Cin, 10 Dez, 15 Qui) and a 1-based
    // index k to the digit where that number starts. Dez A 1: chance A starts at 1, and Dez
    // follows 30 Qui and 10 Cin digits, giving 41.
    void positionRule_data()
    {
        QTest::addColumn<int>("chance");
        QTest::addColumn<int>("prize");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("digit");
        QTest::addColumn<int>("number");
        QTest::newRow("Cin A 1") << 1 << 5 << 1 << 31 << 1;
        QTest::newRow("Qui C 15") << 3 << 15 << 15 << 149 << 68;
        QTest::newRow("Dez C 10") << 3 << 10 << 10 << 179 << 71;
        QTest::newRow("Dez A 1") << 1 << 10 << 1 << 41 << 12;
        QTest::newRow("Cin B 1") << 2 << 5 << 1 << 91 << 23;
        QTest::newRow("Cin B 2") << 2 << 5 << 2 << 93 << 52;
        QTest::newRow("Cin B 3") << 2 << 5 << 3 << 95 << 57;
        QTest::newRow("Cin B 4") << 2 << 5 << 4 << 97 << 64;
        QTest::newRow("Cin B 5") << 2 << 5 << 5 << 99 << 70;
        QTest::newRow("Qui B 1") << 2 << 15 << 1 << 61 << 6;
        QTest::newRow("Cin C 5") << 3 << 5 << 5 << 159 << 74;
        // The five numbers of the authentication code: Qui A 8, 3, 13, 5, 11.
        QTest::newRow("Qui A 8") << 1 << 15 << 8 << 15 << 41;
        QTest::newRow("Qui A 3") << 1 << 15 << 3 << 5 << 17;
        QTest::newRow("Qui A 13") << 1 << 15 << 13 << 25 << 59;
        QTest::newRow("Qui A 5") << 1 << 15 << 5 << 9 << 25;
        QTest::newRow("Qui A 11") << 1 << 15 << 11 << 21 << 48;
    }

    void positionRule()
    {
        QFETCH(int, chance);
        QFETCH(int, prize);
        QFETCH(int, k);
        QFETCH(int, digit);
        QFETCH(int, number);
        putText(99999, kExampleRow);
        const int p = numberPosition(chance, groupStartForPrize(prize), k);
        QCOMPARE(p, digit);
        const std::string_view two = cardSubstr(99999, p, 2);
        // The two digits at that position are parsed as a number: "01" gives 1 and "68" gives 68,
        // so leading zeros do no harm.
        QCOMPARE(QByteArray(two.data(), qsizetype(two.size())).toInt(), number);
    }

    void emptySlotAndOutsideReads_data()
    {
        QTest::addColumn<int>("card");
        QTest::newRow("slot 100,000") << 100000;
        QTest::newRow("card 0") << 0;
        QTest::newRow("card -1") << -1;
        QTest::newRow("card 100,001") << 100001;
    }

    // Slot 100,000 stays empty after a full fill, and cards 0, -1 and 100,001 lie outside the
    // bank. Each read returns empty, for a short or a full-length request alike.
    void emptySlotAndOutsideReads()
    {
        QFETCH(int, card);
        fillCardBank();
        QVERIFY(cardSubstr(card, 1, 2).empty());
        QVERIFY(cardSubstr(card, 1, 180).empty());
        bool ok = true;
        const std::string_view s = cardSubstr(card, 1, 2);
        // toInt on an empty array sets ok to false. That is how a caller that parses a read can
        // tell an empty result from a number.
        QByteArray(s.data(), qsizetype(s.size())).toInt(&ok);
        QVERIFY(!ok); // converting an empty read to a number fails
    }

    // Only 1 to 99,999 are card numbers; 0 and 100,000 are the bounds just outside. The
    // 10,000,000,000 case lies beyond the range of a 32-bit int and must still be rejected.
    void cardNumbers_data()
    {
        QTest::addColumn<qlonglong>("n");
        QTest::addColumn<bool>("card");
        QTest::newRow("0") << 0LL << false;
        QTest::newRow("1") << 1LL << true;
        QTest::newRow("99,999") << 99999LL << true;
        QTest::newRow("100,000") << 100000LL << false;
        QTest::newRow("-1") << -1LL << false;
        QTest::newRow("huge") << 10000000000LL << false;
    }

    void cardNumbers()
    {
        QFETCH(qlonglong, n);
        QFETCH(bool, card);
        QCOMPARE(isCardNumber(n), card);
    }
};

QTEST_GUILESS_MAIN(TestCardBankFill)
#include "test_cardbank_fill.moc"
