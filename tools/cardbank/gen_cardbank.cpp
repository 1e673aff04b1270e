// gen_cardbank: makes the card bank table, the 99,999 rows that the program
// carries as constant data (src/cardbank/data/cards.txt).
//
// Run once by hand; the build never runs it. The output depends only on the
// seed: the random source and every draw below are defined in this file, so
// the same seed gives the same table with any compiler or library.
//
//   g++ -O2 -std=c++20 -o /tmp/gen_cardbank tools/cardbank/gen_cardbank.cpp
//   /tmp/gen_cardbank src/cardbank/data/cards.txt            # default seed
//   /tmp/gen_cardbank out.txt --seed 12345 --rows 99999
//
// Row layout (180 digits, 90 two-digit numbers 01..75): chances A, B, C of
// 60 digits each; inside a chance Qui (15 numbers), Cin (5), Dez (10); every
// group ascending.
//
// How a row is drawn:
//   - a uniform random permutation of 1..75 is cut into Qui A, Qui B, Qui C
//     (15 each) and Dez A, Dez B, Dez C (10 each): a uniform partition of
//     1..75 into the six groups;
//   - independently, 15 distinct numbers are drawn uniformly from 1..75 and
//     cut into Cin A, Cin B, Cin C (5 each).
// A row is rejected and drawn again whole when it would repeat, anywhere in
// the table and in any chance position, a row, a chance (60 digits), a Qui
// group, a Dez group or a Cin group already taken. Rejection keeps every
// accepted row uniform among the rows still allowed.
//
// At the end the table is checked again from its text and the figures of
// its distribution are printed.

#include <algorithm>
#include <array>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kNumbers = 75;
constexpr int kRowDigits = 180;
constexpr int kDefaultRows = 99999;
constexpr std::uint64_t kDefaultSeed = 0x51E1C0CA27E1A5ULL;

// ---- random source: xoshiro256** seeded through splitmix64 -------------

struct Rng {
    std::uint64_t s[4];

    explicit Rng(std::uint64_t seed)
    {
        for (auto &w : s) {
            seed += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            w = z ^ (z >> 31);
        }
    }

    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }

    // Uniform integer in [0, n), without bias (rejection on the top bits).
    std::uint32_t below(std::uint32_t n)
    {
        const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % n);
        std::uint64_t x;
        do {
            x = next();
        } while (x >= limit);
        return static_cast<std::uint32_t>(x % n);
    }
};

// ---- groups as 75-bit sets ------------------------------------------------

struct Mask {
    std::uint64_t lo = 0, hi = 0;
    void set(int n) { (n <= 64 ? lo : hi) |= std::uint64_t(1) << ((n - 1) % 64); }
    bool has(int n) const { return ((n <= 64 ? lo : hi) >> ((n - 1) % 64)) & 1; }
    bool operator==(const Mask &o) const { return lo == o.lo && hi == o.hi; }
};

struct MaskHash {
    std::size_t operator()(const Mask &m) const
    {
        std::uint64_t h = m.lo * 0x9E3779B97F4A7C15ULL ^ (m.hi + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

template <std::size_t N>
Mask maskOf(const std::array<int, N> &g)
{
    Mask m;
    for (int n : g)
        m.set(n);
    return m;
}

struct Chance {
    std::array<int, 15> qui;
    std::array<int, 5> cin;
    std::array<int, 10> dez;
};

struct Row {
    std::array<Chance, 3> ch;
};

void put2(std::string &s, int n)
{
    s.push_back(char('0' + n / 10));
    s.push_back(char('0' + n % 10));
}

std::string chanceText(const Chance &c)
{
    std::string s;
    s.reserve(60);
    for (int n : c.qui) put2(s, n);
    for (int n : c.cin) put2(s, n);
    for (int n : c.dez) put2(s, n);
    return s;
}

Row drawRow(Rng &rng)
{
    Row r;
    std::array<int, kNumbers> perm;
    for (int i = 0; i < kNumbers; ++i)
        perm[i] = i + 1;
    // Full Fisher-Yates: uniform permutation of 1..75.
    for (int i = kNumbers - 1; i > 0; --i)
        std::swap(perm[i], perm[rng.below(i + 1)]);
    for (int c = 0; c < 3; ++c) {
        std::copy_n(perm.begin() + 15 * c, 15, r.ch[c].qui.begin());
        std::copy_n(perm.begin() + 45 + 10 * c, 10, r.ch[c].dez.begin());
    }
    // Independent draw of 15 distinct numbers for the Cin groups.
    std::array<int, kNumbers> pool;
    for (int i = 0; i < kNumbers; ++i)
        pool[i] = i + 1;
    for (int i = 0; i < 15; ++i)
        std::swap(pool[i], pool[i + rng.below(kNumbers - i)]);
    for (int c = 0; c < 3; ++c)
        std::copy_n(pool.begin() + 5 * c, 5, r.ch[c].cin.begin());
    for (auto &c : r.ch) {
        std::sort(c.qui.begin(), c.qui.end());
        std::sort(c.cin.begin(), c.cin.end());
        std::sort(c.dez.begin(), c.dez.end());
    }
    return r;
}

// ---- parsing and checking of the written text ----------------------------

bool parseRow(const std::string &line, Row &r, std::string &why)
{
    if (line.size() != kRowDigits) {
        why = "length " + std::to_string(line.size());
        return false;
    }
    for (char ch : line)
        if (ch < '0' || ch > '9') {
            why = "non-digit character";
            return false;
        }
    auto num = [&](int pos) { return (line[pos] - '0') * 10 + (line[pos + 1] - '0'); };
    for (int c = 0; c < 3; ++c) {
        const int base = 60 * c;
        for (int k = 0; k < 15; ++k) r.ch[c].qui[k] = num(base + 2 * k);
        for (int k = 0; k < 5; ++k) r.ch[c].cin[k] = num(base + 30 + 2 * k);
        for (int k = 0; k < 10; ++k) r.ch[c].dez[k] = num(base + 40 + 2 * k);
    }
    return true;
}

template <std::size_t N>
bool ascendingInRange(const std::array<int, N> &g)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (g[i] < 1 || g[i] > kNumbers)
            return false;
        if (i > 0 && g[i] <= g[i - 1])
            return false;
    }
    return true;
}

bool rowRulesHold(const Row &r, std::string &why)
{
    int seen[kNumbers + 1] = {};
    int cinSeen[kNumbers + 1] = {};
    for (const auto &c : r.ch) {
        if (!ascendingInRange(c.qui) || !ascendingInRange(c.cin) || !ascendingInRange(c.dez)) {
            why = "group out of range or not ascending";
            return false;
        }
        for (int n : c.qui) ++seen[n];
        for (int n : c.dez) ++seen[n];
        for (int n : c.cin) ++cinSeen[n];
    }
    for (int n = 1; n <= kNumbers; ++n) {
        if (seen[n] != 1) {
            why = "Qui/Dez groups do not hold " + std::to_string(n) + " exactly once";
            return false;
        }
        if (cinSeen[n] > 1) {
            why = "Cin number " + std::to_string(n) + " in two Cin groups";
            return false;
        }
    }
    return true;
}

// ---- output ----------------------------------------------------------------

bool writeAtomically(const std::string &path, const std::vector<std::string> &lines)
{
    const std::string tmp = path + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot create %s\n", tmp.c_str());
        return false;
    }
    bool ok = true;
    for (const auto &l : lines) {
        ok = ok && std::fwrite(l.data(), 1, l.size(), f) == l.size();
        ok = ok && std::fputc('\n', f) != EOF;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// ---- distribution figures --------------------------------------------------

void printFigures(const std::vector<Row> &rows)
{
    const double nRows = double(rows.size());
    const char *kind[3] = {"Qui", "Cin", "Dez"};
    const int size[3] = {15, 5, 10};
    const char chanceName[3] = {'A', 'B', 'C'};

    // Each number per group (chance x kind).
    std::printf("\nOccurrences of each number per group (expected = rows x size / 75):\n");
    std::array<std::array<std::array<long, kNumbers + 1>, 3>, 3> cnt{};
    std::array<long, kNumbers + 1> total{};
    for (const auto &r : rows)
        for (int c = 0; c < 3; ++c) {
            for (int n : r.ch[c].qui) ++cnt[c][0][n], ++total[n];
            for (int n : r.ch[c].cin) ++cnt[c][1][n], ++total[n];
            for (int n : r.ch[c].dez) ++cnt[c][2][n], ++total[n];
        }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            const double expected = nRows * size[k] / kNumbers;
            long mn = LONG_MAX, mx = 0;
            double chi2 = 0;
            for (int n = 1; n <= kNumbers; ++n) {
                mn = std::min(mn, cnt[c][k][n]);
                mx = std::max(mx, cnt[c][k][n]);
                chi2 += (cnt[c][k][n] - expected) * (cnt[c][k][n] - expected) / expected;
            }
            std::printf("  %s %c: expected %.1f, min %ld, max %ld, chi-square %.1f (74 degrees of freedom)\n",
                        kind[k], chanceName[c], expected, mn, mx, chi2);
        }
    long tmn = LONG_MAX, tmx = 0;
    for (int n = 1; n <= kNumbers; ++n) {
        tmn = std::min(tmn, total[n]);
        tmx = std::max(tmx, total[n]);
    }
    std::printf("  every number in the whole table: min %ld, max %ld (about %.0f expected)\n",
                tmn, tmx, nRows * 90 / kNumbers);

    // Pair co-occurrence in one Qui/Dez group of a row.
    static long pair[kNumbers + 1][kNumbers + 1];
    std::memset(pair, 0, sizeof pair);
    auto addPairs = [&](const int *g, int len) {
        for (int i = 0; i < len; ++i)
            for (int j = i + 1; j < len; ++j)
                ++pair[g[i]][g[j]];
    };
    for (const auto &r : rows)
        for (const auto &c : r.ch) {
            addPairs(c.qui.data(), 15);
            addPairs(c.dez.data(), 10);
        }
    double pmn = 1, pmx = 0, psum = 0;
    int npairs = 0;
    for (int a = 1; a <= kNumbers; ++a)
        for (int b = a + 1; b <= kNumbers; ++b) {
            const double f = pair[a][b] / nRows;
            pmn = std::min(pmn, f);
            pmx = std::max(pmx, f);
            psum += f;
            ++npairs;
        }
    std::printf("\nTwo numbers in one Qui/Dez group of a row (expected 16.2%%): mean %.2f%%, min %.2f%%, max %.2f%% over %d pairs\n",
                100 * psum / npairs, 100 * pmn, 100 * pmx, npairs);

    // Cin against the Qui and Dez groups of its own chance.
    long sharedQui = 0, sharedDez = 0, chancesTouching = 0, cinOwn = 0;
    std::array<long, 6> shareHist{};
    for (const auto &r : rows)
        for (const auto &c : r.ch) {
            const Mask q = maskOf(c.qui), d = maskOf(c.dez);
            int sq = 0, sd = 0;
            for (int n : c.cin) {
                sq += q.has(n);
                sd += d.has(n);
            }
            sharedQui += sq;
            sharedDez += sd;
            cinOwn += sq + sd;
            chancesTouching += (sq + sd) > 0;
            ++shareHist[sq];
        }
    const double nChances = 3 * nRows;
    std::printf("Cin numbers shared with the own Qui group: mean %.3f (expected 1.000)\n", sharedQui / nChances);
    std::printf("Cin numbers shared with the own Dez group: mean %.3f (expected 0.667)\n", sharedDez / nChances);
    std::printf("Chances with a Cin number in their own Qui or Dez: %.2f%% (expected 87.72%%)\n",
                100 * chancesTouching / nChances);
    std::printf("Cin numbers lying in their own chance's Qui/Dez: %.2f%% (expected 33.33%%)\n",
                100 * cinOwn / (5 * nChances));
    std::printf("Chances by Cin numbers shared with own Qui: 0:%ld 1:%ld 2:%ld 3:%ld 4:%ld 5:%ld\n",
                shareHist[0], shareHist[1], shareHist[2], shareHist[3], shareHist[4], shareHist[5]);

    // Near-equal Cin groups: pairs sharing exactly four numbers. Two distinct
    // groups share at most one four-number subset, so counting groups per
    // subset counts the pairs.
    std::unordered_map<std::uint64_t, std::uint32_t> sub4;
    sub4.reserve(rows.size() * 15 * 2);
    for (const auto &r : rows)
        for (const auto &c : r.ch)
            for (int skip = 0; skip < 5; ++skip) {
                std::uint64_t key = 0;
                for (int i = 0; i < 5; ++i)
                    if (i != skip)
                        key = key * 128 + std::uint64_t(c.cin[i]);
                ++sub4[key];
            }
    long long near = 0;
    for (const auto &[k, v] : sub4)
        near += (long long)v * (v - 1) / 2;
    const double g = nChances;
    const double expectedNear = g * (g - 1) / 2 * (5.0 * 70) / 17259390.0;
    std::printf("Cin group pairs sharing four numbers: %lld (free choice gives about %.0f)\n", near, expectedNear);

    // Bands of the Qui groups and neighbouring rows.
    std::array<long, 16> band{};
    for (const auto &r : rows)
        for (const auto &c : r.ch) {
            int inBand = 0;
            for (int n : c.qui)
                inBand += n <= 15;
            ++band[inBand];
        }
    std::printf("Qui groups by count of numbers 1-15:");
    for (int i = 0; i < 16; ++i)
        if (band[i])
            std::printf(" %d:%ld", i, band[i]);
    std::printf("\n");
    double neighbour = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Mask a = maskOf(rows[i - 1].ch[0].qui);
        for (int n : rows[i].ch[0].qui)
            neighbour += a.has(n);
    }
    std::printf("Qui A numbers shared by neighbouring rows: mean %.3f (unrelated rows: 3.000)\n",
                neighbour / (nRows - 1));
}

} // namespace

int main(int argc, char **argv)
{
    std::string out;
    std::uint64_t seed = kDefaultSeed;
    long nRows = kDefaultRows;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 0);
        else if (a == "--rows" && i + 1 < argc)
            nRows = std::strtol(argv[++i], nullptr, 10);
        else if (!a.empty() && a[0] != '-' && out.empty())
            out = a;
        else {
            std::fprintf(stderr, "usage: %s OUTPUT [--seed N] [--rows N]\n", argv[0]);
            return 2;
        }
    }
    if (out.empty() || nRows < 1 || nRows > 1000000) {
        std::fprintf(stderr, "usage: %s OUTPUT [--seed N] [--rows N]\n", argv[0]);
        return 2;
    }

    Rng rng(seed);
    std::unordered_set<Mask, MaskHash> quiSet, dezSet, cinSet;
    std::unordered_set<std::string> chanceSet, rowSet;
    quiSet.reserve(3 * nRows);
    dezSet.reserve(3 * nRows);
    cinSet.reserve(3 * nRows);
    chanceSet.reserve(3 * nRows);
    rowSet.reserve(nRows);

    std::vector<Row> rows;
    std::vector<std::string> lines;
    rows.reserve(nRows);
    lines.reserve(nRows);
    long rejQui = 0, rejDez = 0, rejCin = 0, rejChance = 0, rejRow = 0;

    while (long(rows.size()) < nRows) {
        const Row r = drawRow(rng);
        std::array<Mask, 3> q, d, c;
        std::array<std::string, 3> t;
        for (int i = 0; i < 3; ++i) {
            q[i] = maskOf(r.ch[i].qui);
            d[i] = maskOf(r.ch[i].dez);
            c[i] = maskOf(r.ch[i].cin);
            t[i] = chanceText(r.ch[i]);
        }
        const std::string line = t[0] + t[1] + t[2];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            if (quiSet.count(q[i])) { ++rejQui; ok = false; }
            else if (dezSet.count(d[i])) { ++rejDez; ok = false; }
            else if (cinSet.count(c[i])) { ++rejCin; ok = false; }
            else if (chanceSet.count(t[i])) { ++rejChance; ok = false; }
        }
        // Inside one row the groups of a kind are disjoint and so distinct,
        // but the three chances' texts are compared as well.
        if (ok && (t[0] == t[1] || t[0] == t[2] || t[1] == t[2])) { ++rejChance; ok = false; }
        if (ok && rowSet.count(line)) { ++rejRow; ok = false; }
        if (!ok)
            continue;
        for (int i = 0; i < 3; ++i) {
            quiSet.insert(q[i]);
            dezSet.insert(d[i]);
            cinSet.insert(c[i]);
            chanceSet.insert(t[i]);
        }
        rowSet.insert(line);
        rows.push_back(r);
        lines.push_back(line);
    }

    std::printf("seed 0x%" PRIx64 ", %ld rows\n", seed, nRows);
    std::printf("rows drawn again: Qui %ld, Dez %ld, Cin %ld, chance %ld, row %ld\n",
                rejQui, rejDez, rejCin, rejChance, rejRow);

    // Check the text once more, from scratch, before writing it.
    {
        std::unordered_set<Mask, MaskHash> qs, ds, cs;
        std::unordered_set<std::string> chs, rs;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Row r;
            std::string why;
            if (!parseRow(lines[i], r, why) || !rowRulesHold(r, why)) {
                std::fprintf(stderr, "row %zu breaks a rule: %s\n", i + 1, why.c_str());
                return 1;
            }
            for (int c = 0; c < 3; ++c) {
                if (!qs.insert(maskOf(r.ch[c].qui)).second || !ds.insert(maskOf(r.ch[c].dez)).second
                    || !cs.insert(maskOf(r.ch[c].cin)).second
                    || !chs.insert(lines[i].substr(60 * c, 60)).second) {
                    std::fprintf(stderr, "row %zu repeats a group or chance\n", i + 1);
                    return 1;
                }
            }
            if (!rs.insert(lines[i]).second) {
                std::fprintf(stderr, "row %zu repeats a row\n", i + 1);
                return 1;
            }
        }
        std::printf("check: every row obeys the row rules; no row, chance, Qui, Dez or Cin group repeats\n");
    }

    printFigures(rows);

    if (!writeAtomically(out, lines))
        return 1;
    std::printf("\nwritten: %s\n", out.c_str());
    return 0;
}
