#include "winnerscan.h"


namespace {

// Two characters of a row as a ball number; 0 when they are not two digits.
int twoDigits(std::string_view row, std::size_t pos)
{
    if (pos + 1 >= row.size())
        return 0;
    const char a = row[pos], b = row[pos + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return 0;
    return (a - '0') * 10 + (b - '0');
}

BallSet groupSet(std::string_view row, int firstDigit, int size)
{
    BallSet s;
    for (int k = 0; k < size; ++k)
        s.add(twoDigits(row, std::size_t(firstDigit - 1 + 2 * k)));
    return s;
}

// Last `width` digits of value (value >= 0 after the offset) into out.
void lastDigits(char *out, long long value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

long long nonNegative(long long v)
{
    return v < 0 ? -v : v;
}

} // namespace

void TCValiE::clear()
{
    m_text.clear();
    m_numero.clear();
    m_lote.clear();
    m_lan.clear();
    m_regional.clear();
    for (auto &g : m_groups)
        g.clear();
}

void TCValiE::reserve(int n)
{
    if (n <= 0)
        return;
    if (n > kCValiCapacity)
        n = kCValiCapacity;
    m_text.reserve(std::size_t(n) * kCValiEntryLength);
    m_numero.reserve(std::size_t(n));
    m_lote.reserve(std::size_t(n));
    m_lan.reserve(std::size_t(n));
    m_regional.reserve(std::size_t(n));
    for (auto &g : m_groups)
        g.reserve(std::size_t(n) * 3);
}

bool TCValiE::add(std::string_view row, int numero, int lote, int lan, int regional)
{
    if (row.size() != 180 || count() >= kCValiCapacity)
        return false;
    char tail[13];
    lastDigits(tail, 1000000LL + nonNegative(numero), 6);
    lastDigits(tail + 6, 10000LL + nonNegative(lote), 4);
    lastDigits(tail + 10, 1000LL + nonNegative(lan), 3);
    m_text.append(row);
    m_text.append(tail, 13);
    m_numero.push_back(numero);
    m_lote.push_back(lote);
    m_lan.push_back(lan);
    m_regional.push_back(regional);
    static constexpr int sizes[3] = {5, 10, 15};
    for (int g = 0; g < 3; ++g) {
        const int start = groupStartDigit(sizes[g]);
        for (int chance = 0; chance < 3; ++chance)
            m_groups[std::size_t(g)].push_back(groupSet(row, start + 60 * chance, sizes[g]));
    }
    return true;
}

namespace {

// The card loop. Compiled twice: once for processors with a population-count
// instruction (every x86-64 made in the last fifteen years), chosen at run
// time, and once for the plain instruction set.
template <int Chances>
inline void countChances(const BallSet *groups, int n, const BallSet &drawn, int dezenas, int histogram[16],
                         std::vector<ScanWinner> &winners)
{
    for (int m = 0; m < n; ++m) {
        const BallSet *card = groups + std::size_t(m) * 3;
        for (int c = 0; c < Chances; ++c) {
            // Missing numbers: the group's size less its drawn numbers (a
            // number that is no ball can never be drawn, so it stays missing).
            const int missing = dezenas - card[c].countIn(drawn);
            ++histogram[missing];
            if (missing == 0) [[unlikely]]
                winners.push_back(ScanWinner{m + 1, c + 1});
        }
    }
}

// The loop for the event's number of chances; inlined into each build of it.
[[gnu::always_inline]] inline void countByChances(const BallSet *groups, int n, const BallSet &drawn, int dezenas,
                                                  int chances, int histogram[16], std::vector<ScanWinner> &winners)
{
    switch (chances) {
    case 1: countChances<1>(groups, n, drawn, dezenas, histogram, winners); break;
    case 2: countChances<2>(groups, n, drawn, dezenas, histogram, winners); break;
    default: countChances<3>(groups, n, drawn, dezenas, histogram, winners); break;
    }
}

void countAll(const BallSet *groups, int n, const BallSet &drawn, int dezenas, int chances, int histogram[16],
              std::vector<ScanWinner> &winners)
{
    countByChances(groups, n, drawn, dezenas, chances, histogram, winners);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("popcnt")))
void countAllPopcnt(const BallSet *groups, int n, const BallSet &drawn, int dezenas, int chances, int histogram[16],
                    std::vector<ScanWinner> &winners)
{
    countByChances(groups, n, drawn, dezenas, chances, histogram, winners);
}

bool hasPopcnt()
{
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
#endif

} // namespace

ScanResult scanWinners(const TCValiE &cards, const BallSet &drawn, int sorteadas, int dezenas, int chances)
{
    ScanResult r;
    if (!isPrizeSize(dezenas))
        return r;
    if (sorteadas < dezenas - 3)
        return r;
    r.counted = true;
    if (chances < 1 || chances > 3)
        return r;

    const BallSet *groups = cards.groups(dezenas).data();
    const int n = cards.count();
    int histogram[16] = {};
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (hasPopcnt())
        countAllPopcnt(groups, n, drawn, dezenas, chances, histogram, r.winners);
    else
#endif
        countAll(groups, n, drawn, dezenas, chances, histogram, r.winners);
    r.c3 = histogram[3];
    r.c2 = histogram[2];
    r.c1 = histogram[1];
    r.c0 = histogram[0];
    return r;
}
