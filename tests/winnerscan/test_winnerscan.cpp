/*
 * Checks the card-entry store TCValiE, BallSet and scanWinners against the position rule that
 * places each chance's groups inside a 180-character card row. Fixed cases cover the entry text
 * layout, group extraction from the example row, the ball count at which scanning starts, and how
 * the number of chances played limits which chances count. A randomized case replays whole draws
 * ball by ball over 2,000 bank cards and requires the same tallies and winner order as naiveScan.
 * The card bank is filled once, guarded by a static flag shared by every data row, and RandSeed is
 * set per row so each draw repeats exactly.
 */
#include "common/winnerscan.h"
#include "platform/random.h"
#include "UnitCart.h"

#include <QtTest>
#include <string>

namespace {

// The example row of the card bank's documentation.
const char *const kRow =
    "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
    "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371";

// Straightforward count by the position rule, for comparison.
struct Naive {
    int c3 = 0, c2 = 0, c1 = 0, c0 = 0;
    std::vector<std::pair<int, int>> winners;
};

// Returns empty tallies until `sorteadas` reaches `dezenas - 3`, since before that every chance
// lacks more than 3; for 5 numbers the second ball is the first counted.
Naive naiveScan(const std::vector<std::string> &rows, const bool drawn[76], int sorteadas, int dezenas, int chances)
{
    Naive r;
    if (sorteadas < dezenas - 3)
        return r;
    // Each chance spans 60 characters: 15 numbers from offset 1, 5 from 31, 10 from 41. For 5
    // numbers, chance 2, k=1: pos = 31+60+0 = 91, which in kRow reads "23".
    const int start = dezenas == 5 ? 31 : dezenas == 10 ? 41 : 1;
    for (size_t m = 0; m < rows.size(); ++m) {
        for (int c = 1; c <= chances; ++c) {
            int hit = 0;
            for (int k = 1; k <= dezenas; ++k) {
                const int pos = start + 60 * (c - 1) + 2 * (k - 1);
                // Positions are 1-based, so the substring starts at pos-1; each number is two
                // zero-padded digits.
                const int n = std::stoi(rows[m].substr(size_t(pos - 1), 2));
                if (drawn[n])
                    ++hit;
            }
            // A chance lacking 4 or more lands in no bucket.
            const int missing = dezenas - hit;
            if (missing == 3) ++r.c3;
            if (missing == 2) ++r.c2;
            if (missing == 1) ++r.c1;
            if (missing == 0) {
                ++r.c0;
                // Winners are recorded as 1-based entry index and chance, ordered by entry then
                // chance; scanWinners must produce the same order.
                r.winners.push_back({int(m) + 1, c});
            }
        }
    }
    return r;
}

// Index 0 of `drawn` is unused; only balls 1..75 are copied.
BallSet setOf(const bool drawn[76])
{
    BallSet s;
    for (int n = 1; n <= 75; ++n)
        if (drawn[n])
            s.add(n);
    return s;
}

} // namespace

class TestWinnerScan : public QObject {
    Q_OBJECT
private slots:
    void ballSet_edges();
    void entry_text_data();
    void entry_text();
    void entry_refusesShortRow();
    void groups_followPositionRule_data();
    void groups_followPositionRule();
    void threshold_data();
    void threshold();
    void chanceLackingFourCountsNowhere();
    void tripleChance_twoWinnersOfOneCard();
    void randomDraws_matchNaiveCount_data();
    void randomDraws_matchNaiveCount();
};

// Exercises both ends of 1..75, the neighbours 64 and 65, out-of-range adds that must not raise
// the count, and removal lowering it.
void TestWinnerScan::ballSet_edges()
{
    BallSet s;
    s.add(1);
    s.add(64);
    s.add(65);
    s.add(75);
    s.add(0);    // not balls: ignored
    s.add(76);
    QCOMPARE(s.count(), 4);
    QVERIFY(s.contains(64) && s.contains(65) && s.contains(75) && !s.contains(63));
    s.remove(65);
    QVERIFY(!s.contains(65));
    QCOMPARE(s.count(), 3);
}

void TestWinnerScan::entry_text_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("lote");
    QTest::addColumn<int>("lan");
    QTest::addColumn<QString>("tail");
    // The tail zero-pads number to 6 digits, batch to 4 and entry to 3: 1234 gives "001234", 7
    // gives "0007", 12 gives "012".
    QTest::newRow("plain") << 1234 << 7 << 12 << "0012340007012";
    QTest::newRow("no batch") << 99999 << 0 << 0 << "0999990000000";
    QTest::newRow("largest") << 5 << 9999 << 100 << "0000059999100";
}

void TestWinnerScan::entry_text()
{
    QFETCH(int, numero);
    QFETCH(int, lote);
    QFETCH(int, lan);
    QFETCH(QString, tail);
    TCValiE t;
    QVERIFY(t.add(kRow, numero, lote, lan, 3));
    QCOMPARE(t.count(), 1);
    const std::string_view e = t.entry(1);
    // 193 characters = the 180-character row plus the 13-character tail.
    QCOMPARE(int(e.size()), 193);
    QCOMPARE(std::string(e.substr(0, 180)), std::string(kRow));
    // characters 181-193: number (6), batch (4), entry (3)
    QCOMPARE(QString::fromLatin1(e.substr(180).data(), 13), tail);
    // The last argument to add is returned by regional.
    QCOMPARE(t.regional(1), 3);
}

void TestWinnerScan::entry_refusesShortRow()
{
    TCValiE t;
    // One character short of a full row is refused, as is an empty view, and nothing is stored.
    QVERIFY(!t.add(std::string_view(kRow, 179), 1, 0, 0, 0));
    QVERIFY(!t.add(std::string_view(), 1, 0, 0, 0));
    QCOMPARE(t.count(), 0);
}

void TestWinnerScan::groups_followPositionRule_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<int>("chance");
    QTest::addColumn<QList<int>>("numbers");
    // Expected numbers are read from kRow at the offsets naiveScan computes.
    QTest::newRow("Cin A") << 5 << 1 << QList<int>{1, 7, 25, 50, 51};
    QTest::newRow("Cin B") << 5 << 2 << QList<int>{23, 52, 57, 64, 70};
    QTest::newRow("Dez C") << 10 << 3 << QList<int>{3, 5, 11, 18, 23, 26, 38, 43, 63, 71};
    QTest::newRow("Qui A") << 15 << 1 << QList<int>{4, 9, 17, 22, 25, 32, 40, 41, 44, 45, 48, 57, 59, 66, 73};
    QTest::newRow("Qui C") << 15 << 3 << QList<int>{1, 10, 13, 27, 28, 31, 34, 35, 47, 49, 50, 53, 54, 62, 68};
}

void TestWinnerScan::groups_followPositionRule()
{
    QFETCH(int, dezenas);
    QFETCH(int, chance);
    QFETCH(QList<int>, numbers);
    TCValiE t;
    QVERIFY(t.add(kRow, 1, 0, 0, 0));
    BallSet expected;
    for (int n : numbers)
        expected.add(n);
    QVERIFY(t.group(dezenas, chance, 1) == expected);
}

void TestWinnerScan::threshold_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<int>("sorteadas");
    QTest::addColumn<bool>("counted");
    // Counting starts at `dezenas - 3` balls: 2 for 5, 7 for 10, 12 for 15.
    QTest::newRow("5: first ball") << 5 << 1 << false;
    QTest::newRow("5: second ball") << 5 << 2 << true;
    QTest::newRow("10: 6th") << 10 << 6 << false;
    QTest::newRow("10: 7th") << 10 << 7 << true;
    QTest::newRow("15: 11th") << 15 << 11 << false;
    QTest::newRow("15: 12th") << 15 << 12 << true;
}

void TestWinnerScan::threshold()
{
    QFETCH(int, dezenas);
    QFETCH(int, sorteadas);
    QFETCH(bool, counted);
    TCValiE t;
    t.add(kRow, 1, 0, 0, 0);
    // `sorteadas` numbers of chance A's group are drawn.
    BallSet drawn;
    // Takes the lowest `sorteadas` numbers of chance A's group, so chance A lacks `dezenas -
    // sorteadas`; at the threshold that is 3, so exactly one bucket is filled.
    for (int n = 1, k = 0; n <= 75 && k < sorteadas; ++n)
        if (t.group(dezenas, 1, 1).contains(n)) {
            drawn.add(n);
            ++k;
        }
    const ScanResult r = scanWinners(t, drawn, sorteadas, dezenas, 1);
    QCOMPARE(r.counted, counted);
    if (counted)
        QCOMPARE(r.c3 + r.c2 + r.c1 + r.c0, 1);   // chance A lacks 3 or fewer
    else
        QCOMPARE(r.c3 + r.c2 + r.c1 + r.c0, 0);
}

void TestWinnerScan::chanceLackingFourCountsNowhere()
{
    TCValiE t;
    t.add(kRow, 1, 0, 0, 0);
    BallSet drawn;
    // Chance A then lacks 4, while the 14 balls drawn pass the threshold of 12.
    for (int n : {4, 9, 17, 22, 25, 32, 40, 41, 44, 45, 48})   // 11 of chance A's 15
        drawn.add(n);
    for (int n : {2, 3, 5})   // reach the threshold with balls outside the group
        drawn.add(n);
    const ScanResult r = scanWinners(t, drawn, drawn.count(), 15, 1);
    QVERIFY(r.counted);
    QCOMPARE(r.c3 + r.c2 + r.c1 + r.c0, 0);
}

void TestWinnerScan::tripleChance_twoWinnersOfOneCard()
{
    TCValiE t;
    t.add(kRow, 1, 0, 0, 0);
    BallSet drawn;
    // The first five are chance A's 5-number group, the last five chance C's.
    for (int n : {1, 7, 25, 50, 51, 8, 12, 28, 36, 74})   // Cin of A and of C
        drawn.add(n);
    ScanResult r = scanWinners(t, drawn, drawn.count(), 5, 3);
    QCOMPARE(r.c0, 2);
    QCOMPARE(int(r.winners.size()), 2);
    QCOMPARE(r.winners[0].chance, 1);
    QCOMPARE(r.winners[1].chance, 3);
    // Chance B (23 52 57 64 70) holds none of them: it lacks 5.
    QCOMPARE(r.c3 + r.c2 + r.c1, 0);
    // Played with two chances, C does not count.
    r = scanWinners(t, drawn, drawn.count(), 5, 2);
    QCOMPARE(r.c0, 1);
    // An unknown chance mode counts no chance.
    r = scanWinners(t, drawn, drawn.count(), 5, 0);
    QCOMPARE(r.c0, 0);
}

void TestWinnerScan::randomDraws_matchNaiveCount_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<int>("chances");
    for (int d : {5, 10, 15})
        for (int c : {1, 2, 3})
            QTest::newRow(qPrintable(QStringLiteral("%1 numbers, %2 chance(s)").arg(d).arg(c))) << d << c;
}

void TestWinnerScan::randomDraws_matchNaiveCount()
{
    QFETCH(int, dezenas);
    QFETCH(int, chances);
    // Static, so fillCardBank runs once across all nine data rows.
    static bool filled = false;
    if (!filled) {
        fillCardBank();
        filled = true;
    }
    // 2,000 cards of the bank, the whole draw ball by ball.
    std::vector<std::string> rows;
    TCValiE t;
    // Steps of 50 give 2,000 cards; TCValiE numbers entries 1-based in insertion order, matching
    // naiveScan's m+1.
    for (int n = 1; n <= 99999; n += 50) {
        rows.emplace_back(Cartela[n].text());
        QVERIFY(t.add(Cartela[n].text(), n, n % 10000, n % 101, 0));
    }
    // A distinct seed per data row keeps each draw reproducible.
    RandSeed = 12345u + std::uint32_t(dezenas * 10 + chances);
    bool drawn[76] = {};
    int sorteadas = 0;
    while (sorteadas < 75) {
        int ball;
        // Redraws until an undrawn ball comes up, so all 75 balls are drawn once each.
        do
            ball = Random(75) + 1;
        while (drawn[ball]);
        drawn[ball] = true;
        ++sorteadas;
        // Compared after every ball, so the threshold crossing and each move between buckets is
        // checked.
        const Naive expected = naiveScan(rows, drawn, sorteadas, dezenas, chances);
        const ScanResult got = scanWinners(t, setOf(drawn), sorteadas, dezenas, chances);
        QCOMPARE(got.c3, expected.c3);
        QCOMPARE(got.c2, expected.c2);
        QCOMPARE(got.c1, expected.c1);
        QCOMPARE(got.c0, expected.c0);
        QCOMPARE(int(got.winners.size()), int(expected.winners.size()));
        for (size_t i = 0; i < got.winners.size(); ++i) {
            QCOMPARE(got.winners[i].entry, expected.winners[i].first);
            QCOMPARE(got.winners[i].chance, expected.winners[i].second);
        }
    }
}

// Builds a main that runs the tests under QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestWinnerScan)
#include "test_winnerscan.moc"
