// The committed card bank table: every row obeys the row rules, no row,
// chance or group repeats anywhere in the bank, and the rows are spread as
// independent uniform random draws under those rules would spread them.
#include "cardtable.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <unordered_map>

using namespace cardtest;

// Registers RowFault as a Qt meta-type so it can serve as a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(cardtest::RowFault)

namespace {

// A row that obeys the rules, by groups (Qui, Cin, Dez of A, then B, then C).
const QStringList kExampleGroups = {
    "04 09 17 22 25 32 40 41 44 45 48 57 59 66 73", "01 07 25 50 51", "12 14 21 24 29 30 61 64 69 70",
    "06 15 16 19 33 36 37 39 56 58 60 67 72 74 75", "23 52 57 64 70", "02 07 08 20 42 46 51 52 55 65",
    "01 10 13 27 28 31 34 35 47 49 50 53 54 62 68", "08 12 28 36 74", "03 05 11 18 23 26 38 43 63 71",
};
// Each chance takes 15 + 5 + 10 = 30 two-digit numbers, which is 60 digits, and three chances make
// 180. rowRules_data checks that rowFromGroups rebuilds exactly this string from kExampleGroups.
const char *const kExampleRow =
    "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
    "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371";

// Copies the example groups, replaces the one at index group (a Group value) with the given
// space-separated numbers, and rebuilds the row. Each bad case therefore differs from a valid row
// in one group only.
std::string exampleWith(int group, const QString &numbers)
{
    QStringList g = kExampleGroups;
    g[group] = numbers;
    return rowFromGroups(g);
}

// Indexes into the nine groups, in the order they appear in kExampleGroups and in the row.
enum Group { QuiA, CinA, DezA, QuiB, CinB, DezB, QuiC, CinC, DezC };

} // namespace

class TestCardBankTable : public QObject {
    Q_OBJECT

    Table m_table;

private slots:
    // Every test relies on m_table. A load error stops the run here with the loader's message.
    void initTestCase()
    {
        m_table = loadTable();
        QVERIFY2(m_table.error.isEmpty(), qPrintable(m_table.error));
    }

    // The rule check itself: rows known to be good pass, and each kind of
    // damage is named for what it is.
    void rowRules_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<RowFault>("fault");

        // The compare inside the data function confirms rowFromGroups reproduces kExampleRow. Rows
        // built by exampleWith are then the example row with one group changed.
        const std::string ex = kExampleRow;
        QTest::newRow("example row") << QByteArray(kExampleRow) << RowFault::None;
        QCOMPARE(rowFromGroups(kExampleGroups), ex);
        QTest::newRow("example row of slot 20,001")
            << QByteArray("0914172025324446474955647071731214153750152127294145566265750207081213163436425253596167"
                          "72072644487201103031354348505874031118222428333738406063666869202555616404050619232639515457")
            << RowFault::None;
        QTest::newRow("example row of slot 40,000")
            << QByteArray("0615172024262829323334515354610715232425020408454655626774750311141922253741495760636568"
                          "71092133404707102131364347526672051213162327353850565859697073111236467301091830394042444864")
            << RowFault::None;
        QTest::newRow("example row of block 4")
            << QByteArray::fromStdString(rowFromGroups({
                   "03 04 08 16 19 21 34 35 38 39 46 56 59 65 71", "10 29 64 69 75", "01 02 14 18 36 43 50 57 66 67",
                   "07 09 15 24 29 32 40 44 45 47 53 54 63 69 70", "37 55 57 58 68", "05 20 22 26 27 52 60 61 64 73",
                   "11 12 13 17 25 28 30 31 33 48 49 62 68 74 75", "30 47 52 56 65", "06 10 23 37 41 42 51 55 58 72"}))
            << RowFault::None;
        QTest::newRow("example row of block 5")
            << QByteArray::fromStdString(rowFromGroups({
                   "01 02 11 25 29 30 43 45 48 52 55 63 71 73 75", "18 49 55 67 73", "07 09 10 14 17 18 26 38 39 61",
                   "03 12 13 16 24 37 42 50 51 53 57 60 65 66 72", "06 16 40 64 66", "19 23 27 34 36 46 54 56 58 64",
                   "04 05 08 15 28 31 33 40 41 44 47 67 68 70 74", "07 21 22 24 65", "06 20 21 22 32 35 49 59 62 69"}))
            << RowFault::None;
        // A Cin group may lie wholly inside its own Qui group, and the row is still valid.
        QTest::newRow("Cin all inside its own Qui")
            << QByteArray::fromStdString(exampleWith(CinA, "04 09 17 22 25")) << RowFault::None;

        // Length is checked over the whole string: 179, 181 and 0 digits are all Length faults.
        QTest::newRow("179 digits") << QByteArray::fromStdString(ex.substr(0, 179)) << RowFault::Length;
        QTest::newRow("181 digits") << QByteArray::fromStdString(ex + "1") << RowFault::Length;
        QTest::newRow("empty") << QByteArray() << RowFault::Length;
        QTest::newRow("blank inside")
            << QByteArray::fromStdString(std::string(ex).replace(100, 1, " ")) << RowFault::NotDigit;
        // Numbers run from 01 to 75. A 00 at the start and a 76 in the last two digits are both
        // OutOfRange.
        QTest::newRow("number 00") << QByteArray::fromStdString("00" + ex.substr(2)) << RowFault::OutOfRange;
        QTest::newRow("number 76")
            << QByteArray::fromStdString(ex.substr(0, 178) + "76") << RowFault::OutOfRange;
        QTest::newRow("Qui not ascending")
            << QByteArray::fromStdString(exampleWith(QuiA, "09 04 17 22 25 32 40 41 44 45 48 57 59 66 73"))
            << RowFault::NotAscending;
        // A repeat inside a group is reported as NotAscending, so groups must be strictly
        // increasing.
        QTest::newRow("Cin repeats a number")
            << QByteArray::fromStdString(exampleWith(CinB, "23 52 52 64 70")) << RowFault::NotAscending;
        QTest::newRow("Dez not ascending")
            << QByteArray::fromStdString(exampleWith(DezC, "03 05 11 18 23 26 38 43 71 63"))
            << RowFault::NotAscending;
        // The three Qui and three Dez groups hold 3 × (15 + 10) = 75 numbers, as many as the range
        // 1 to 75. Dez A changing 12 to 13, which Qui C already holds, is a Partition fault. So is
        // Qui B taking Dez B's 07 in place of 15.
        QTest::newRow("Dez takes a number of another Qui")
            << QByteArray::fromStdString(exampleWith(DezA, "13 14 21 24 29 30 61 64 69 70")) << RowFault::Partition;
        QTest::newRow("Qui and Dez of one chance share")
            << QByteArray::fromStdString(exampleWith(QuiB, "06 07 16 19 33 36 37 39 56 58 60 67 72 74 75"))
            << RowFault::Partition;
        // Cin B taking 01, which Cin A already holds, is a CinShared fault. Sharing a number with
        // a Qui group is allowed.
        QTest::newRow("Cin number in two Cin groups")
            << QByteArray::fromStdString(exampleWith(CinB, "01 52 57 64 70")) << RowFault::CinShared;
    }

    void rowRules()
    {
        QFETCH(QByteArray, row);
        QFETCH(RowFault, fault);
        QCOMPARE(rowFault(std::string_view(row.constData(), row.size())), fault);
    }

    // The bank check itself: each kind of repeat is found, in any position.
    void bankRepeats_data()
    {
        // repeats is the bitmask of Repeat flags that checkBank reports for the whole list.
        QTest::addColumn<QList<QByteArray>>("rows");
        QTest::addColumn<unsigned>("repeats");

        const QByteArray a = kExampleRow;
        const QByteArray b = "0914172025324446474955647071731214153750152127294145566265750207081213163436425253596167"
                             "72072644487201103031354348505874031118222428333738406063666869202555616404050619232639515457";
        // a with chances B, A, C: a valid row whose chances and groups all stand in a.
        const QByteArray aMoved = a.mid(60, 60) + a.mid(0, 60) + a.mid(120, 60);
        // b with its Cin A replaced by a's Cin C.
        const QByteArray bCin = b.left(30) + "0812283674" + b.mid(40);
        // a with 04, 06 and 01 moved round its Qui groups and new Cin groups:
        // only its Dez groups stand in a.
        QStringList g = kExampleGroups;
        // Qui A trades 04 for 01, Qui B trades 06 for 04 and Qui C trades 01 for 06. The partition
        // still holds, so aDez is a valid row, yet none of its Qui groups equals one of a's.
        g[QuiA] = "01 09 17 22 25 32 40 41 44 45 48 57 59 66 73";
        g[QuiB] = "04 15 16 19 33 36 37 39 56 58 60 67 72 74 75";
        g[QuiC] = "06 10 13 27 28 31 34 35 47 49 50 53 54 62 68";
        g[CinA] = "02 03 05 06 11";
        g[CinB] = "13 14 15 16 17";
        g[CinC] = "18 19 20 21 22";
        const QByteArray aDez = QByteArray::fromStdString(rowFromGroups(g));

        // The same row twice sets all five flags. a with its chances reordered repeats every
        // chance and group but not the row, so chances are compared regardless of position. bCin
        // is caught on its Cin alone, although that group moved from chance C to chance A.
        QTest::newRow("distinct rows") << QList<QByteArray>{a, b} << 0u;
        QTest::newRow("same row twice") << QList<QByteArray>{a, b, a}
                                        << unsigned(RepeatRow | RepeatChance | RepeatQui | RepeatDez | RepeatCin);
        QTest::newRow("chances in other positions")
            << QList<QByteArray>{a, aMoved} << unsigned(RepeatChance | RepeatQui | RepeatDez | RepeatCin);
        QTest::newRow("Cin in another position") << QList<QByteArray>{a, bCin} << unsigned(RepeatCin);
        QTest::newRow("Dez groups only") << QList<QByteArray>{a, aDez} << unsigned(RepeatDez);
    }

    // Each input is first checked to be a valid row, so a non-zero result comes from a repeat and
    // not from damaged input.
    void bankRepeats()
    {
        QFETCH(QList<QByteArray>, rows);
        QFETCH(unsigned, repeats);
        std::vector<std::string_view> views;
        for (const QByteArray &r : rows) {
            QCOMPARE(rowFault(std::string_view(r.constData(), r.size())), RowFault::None);
            views.emplace_back(r.constData(), r.size());
        }
        QCOMPARE(checkBank(views).repeats, repeats);
    }

    // One row per card, 99,999 in all. The text must end in a line break and use \n only.
    void tableHoldsEveryCard()
    {
        QCOMPARE(m_table.rows.size(), std::size_t(99999));
        QVERIFY2(m_table.text.endsWith('\n'), "the table ends with a line break");
        QVERIFY2(!m_table.text.contains('\r'), "the table has plain line breaks");
    }

    // The failure message gives the 1-based row number, which is the card number, and the numeric
    // RowFault value.
    void everyRowObeysTheRowRules()
    {
        for (std::size_t i = 0; i < m_table.rows.size(); ++i) {
            const RowFault f = rowFault(m_table.rows[i]);
            if (f != RowFault::None)
                QFAIL(qPrintable(QStringLiteral("row %1 breaks row rule %2").arg(i + 1).arg(int(f))));
        }
    }

    void nothingRepeatsAcrossTheBank()
    {
        // checkBank reports the first offending row and what it repeats; both are used only in the
        // failure message.
        const BankCheck c = checkBank(m_table.rows);
        QVERIFY2(c.repeats == 0,
                 qPrintable(QStringLiteral("row %1 repeats a %2").arg(c.firstRow).arg(c.firstWhat)));
    }

    // Figures of the spread; the bounds are many standard deviations wide, so
    // only a table with a real structure (bands, fixed counts, tied groups,
    // sorted rows) fails them.
    void rowsAreSpreadAsUniformDraws()
    {
        const auto &rows = m_table.rows;
        const double nRows = double(rows.size());
        const double nChances = 3 * nRows;
        QCOMPARE(rows.size(), std::size_t(99999));

        // Every number in every group of every chance about equally often.
        static long count[3][3][76];
        std::memset(count, 0, sizeof count);
        for (auto row : rows)
            for (int c = 0; c < 3; ++c)
                for (int g = 0; g < 3; ++g)
                    for (int k = 0; k < groupSize(g); ++k)
                        ++count[c][g][numberAt(row, groupStart(c, g) + 2 * k)];
        const char *kind[3] = {"Qui", "Cin", "Dez"};
        for (int c = 0; c < 3; ++c)
            for (int g = 0; g < 3; ++g) {
                // A number lands in a group of size s with probability s/75. That gives 99,999 ×
                // 15 / 75 ≈ 19,999.8 for Qui, ≈ 6,666.6 for Cin and ≈ 13,333.2 for Dez. Min and
                // max must stay within 5 %, and chi-square over 75 cells must stay under 150.
                const double expected = nRows * groupSize(g) / 75;
                long mn = count[c][g][1], mx = mn;
                double chi2 = 0;
                for (int n = 1; n <= 75; ++n) {
                    mn = std::min(mn, count[c][g][n]);
                    mx = std::max(mx, count[c][g][n]);
                    chi2 += (count[c][g][n] - expected) * (count[c][g][n] - expected) / expected;
                }
                qInfo("%s %c: each number %ld..%ld times (expected %.1f), chi-square %.1f on 74 degrees",
                      kind[g], 'A' + c, mn, mx, expected, chi2);
                QVERIFY(mn > expected * 0.95 && mx < expected * 1.05);
                QVERIFY(chi2 < 150);
            }
        // Over all nine groups each row holds 90 numbers, so each of the 75 numbers is expected
        // 99,999 × 90 / 75 ≈ 119,999 times. The bounds allow ±2.5 %.
        long tmn = LONG_MAX, tmx = 0;
        for (int n = 1; n <= 75; ++n) {
            long t = 0;
            for (int c = 0; c < 3; ++c)
                for (int g = 0; g < 3; ++g)
                    t += count[c][g][n];
            tmn = std::min(tmn, t);
            tmx = std::max(tmx, t);
        }
        qInfo("every number in the whole bank: %ld..%ld times (expected about 120,000)", tmn, tmx);
        QVERIFY(tmn > 117000 && tmx < 123000);

        // Two numbers share one Qui/Dez group in about 16.2 % of rows, every pair.
        static long pair[76][76];
        // pair[a][b], with a < b, counts groups holding both numbers. A given pair falls in one
        // group of size s with probability s(s−1)/(75 × 74): 210/5550 for Qui and 90/5550 for Dez.
        // A chance's Qui and Dez are disjoint, so per row 3 × 300/5550 ≈ 0.162.
        std::memset(pair, 0, sizeof pair);
        int nums[15];
        for (auto row : rows)
            for (int c = 0; c < 3; ++c)
                for (int g : {0, 2}) {
                    const int size = groupSize(g);
                    for (int k = 0; k < size; ++k)
                        nums[k] = numberAt(row, groupStart(c, g) + 2 * k);
                    for (int i = 0; i < size; ++i)
                        for (int j = i + 1; j < size; ++j)
                            ++pair[nums[i]][nums[j]];
                }
        // The average runs over all 75 × 74 / 2 = 2,775 pairs, and every single pair must lie
        // between 15 % and 17.5 %.
        double pmn = 1, pmx = 0, psum = 0;
        for (int a = 1; a <= 75; ++a)
            for (int b = a + 1; b <= 75; ++b) {
                const double f = pair[a][b] / nRows;
                pmn = std::min(pmn, f);
                pmx = std::max(pmx, f);
                psum += f;
            }
        qInfo("two numbers in one Qui/Dez group: %.2f%% of rows on average, %.2f%%..%.2f%% per pair (expected 16.2%%)",
              100 * psum / 2775, 100 * pmn, 100 * pmx);
        QVERIFY(pmn > 0.15 && pmx < 0.175);

        // Cin groups apart from the row's partition.
        long sharedQui = 0, sharedDez = 0, touching = 0;
        // Cin is expected to hold 5 × 15/75 = 1 number of its own Qui and 5 × 10/75 ≈ 0.667 of its
        // own Dez. It misses both only if all 5 come from the other 50 numbers: C(50,5)/C(75,5) ≈
        // 0.1228, so 87.72 % touch.
        for (auto row : rows)
            for (int c = 0; c < 3; ++c) {
                const Mask q = groupMask(row, c, 0), d = groupMask(row, c, 2), ci = groupMask(row, c, 1);
                // Each mask is counted in two halves, the low and the high 64 bits, so bits above
                // 63 are counted too.
                const int sq = std::popcount(std::uint64_t(q & ci)) + std::popcount(std::uint64_t((q & ci) >> 64));
                const int sd = std::popcount(std::uint64_t(d & ci)) + std::popcount(std::uint64_t((d & ci) >> 64));
                sharedQui += sq;
                sharedDez += sd;
                touching += (sq + sd) > 0;
            }
        qInfo("Cin numbers also in the own Qui group: %.3f per chance (expected 1)", sharedQui / nChances);
        qInfo("Cin numbers also in the own Dez group: %.3f per chance (expected 0.667)", sharedDez / nChances);
        qInfo("chances with a Cin number in their own Qui or Dez: %.2f%% (expected 87.7%%)",
              100 * touching / nChances);
        QVERIFY(std::abs(sharedQui / nChances - 1.0) < 0.02);
        QVERIFY(std::abs(sharedDez / nChances - 2.0 / 3) < 0.02);
        QVERIFY(std::abs(touching / nChances - 0.8772) < 0.01);

        // Near-equal Cin groups (four of five numbers shared) as often as
        // among free choices: about 912,500 pairs.
        std::unordered_map<std::uint32_t, std::uint32_t> four;
        // Each Cin group yields five keys, one for each number left out. That is 15 keys per row,
        // and the reserve doubles it for room.
        four.reserve(rows.size() * 15 * 2);
        for (auto row : rows)
            for (int c = 0; c < 3; ++c)
                for (int skip = 0; skip < 5; ++skip) {
                    // The four remaining numbers are packed in base 76 in row order. 76^4 =
                    // 33,362,176 fits in 32 bits, and because groups ascend, equal four-number
                    // sets give equal keys.
                    std::uint32_t key = 0;
                    for (int k = 0; k < 5; ++k)
                        if (k != skip)
                            key = key * 76 + std::uint32_t(numberAt(row, groupStart(c, 1) + 2 * k));
                    ++four[key];
                }
        // k groups with one key make k(k−1)/2 pairs. Two random 5-sets share exactly four numbers
        // with probability 5 × 70 / C(75,5) ≈ 2.03e-5. Over the ≈ 4.5e10 pairs among 299,997 Cin
        // groups, that is about 912,500.
        long long near = 0;
        for (const auto &kv : four)
            near += (long long)kv.second * (kv.second - 1) / 2;
        qInfo("Cin group pairs sharing four numbers: %lld (free choice gives about 912,500)", near);
        QVERIFY(near > 880000 && near < 945000);

        // No order between neighbouring rows, nor between the chances of a row.
        long ascendingRows = 0, ascendingChances = 0;
        double neighbourShared = 0;
        // Rows and chances are compared as strings; every number has two digits, so string order
        // is numeric order. Unrelated rows come in either order half the time, and two unrelated
        // Qui A groups share 15 × 15 / 75 = 3 numbers on average.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ascendingChances += rows[i].substr(0, 60) < rows[i].substr(60, 60);
            if (i == 0)
                continue;
            ascendingRows += rows[i - 1] < rows[i];
            const Mask prev = groupMask(rows[i - 1], 0, 0), cur = groupMask(rows[i], 0, 0);
            neighbourShared += std::popcount(std::uint64_t(prev & cur)) + std::popcount(std::uint64_t((prev & cur) >> 64));
        }
        qInfo("neighbouring rows in ascending order: %.2f%%; chance A before chance B: %.2f%%; "
              "Qui A numbers shared by neighbouring rows: %.3f (unrelated rows: 3)",
              100.0 * ascendingRows / (nRows - 1), 100.0 * ascendingChances / nRows, neighbourShared / (nRows - 1));
        QVERIFY(std::abs(double(ascendingRows) / (nRows - 1) - 0.5) < 0.02);
        QVERIFY(std::abs(double(ascendingChances) / nRows - 0.5) < 0.02);
        QVERIFY(std::abs(neighbourShared / (nRows - 1) - 3.0) < 0.05);
    }
};

QTEST_GUILESS_MAIN(TestCardBankTable)
#include "test_cardbank_table.moc"
