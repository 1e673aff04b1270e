#pragma once
// The table of validated cards that the draw reads (Cvali) and the winner
// scan over it: plain data and functions, no widgets, no database.
//
// Every entry keeps its 193-character text (the 180-digit card row, the card
// number in 6 digits, the batch in 4, the entry in 3) and, worked out once
// when the entry is added, the numbers of each group of each chance as a
// 75-bit set, so that a scan is a few bit operations per chance.
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of balls 1..75: bit (n - 1) of the 128-bit pair.
struct BallSet {
    std::uint64_t lo = 0;   // balls 1..64
    std::uint64_t hi = 0;   // balls 65..75

    static constexpr bool isBall(int n) { return n >= 1 && n <= 75; }
    void add(int n)
    {
        if (!isBall(n))
            return;
        if (n <= 64)
            lo |= std::uint64_t(1) << (n - 1);
        else
            hi |= std::uint64_t(1) << (n - 65);
    }
    void remove(int n)
    {
        if (!isBall(n))
            return;
        if (n <= 64)
            lo &= ~(std::uint64_t(1) << (n - 1));
        else
            hi &= ~(std::uint64_t(1) << (n - 65));
    }
    bool contains(int n) const
    {
        if (!isBall(n))
            return false;
        return n <= 64 ? (lo >> (n - 1)) & 1 : (hi >> (n - 65)) & 1;
    }
    int count() const { return std::popcount(lo) + std::popcount(hi); }
    int countIn(const BallSet &other) const
    {
        return std::popcount(lo & other.lo) + std::popcount(hi & other.hi);
    }
    bool operator==(const BallSet &) const = default;
};

// Whether a prize of `dezenas` numbers can be drawn: 5, 10 or 15.
constexpr bool isPrizeSize(int dezenas)
{
    return dezenas == 5 || dezenas == 10 || dezenas == 15;
}

// Prize size (5, 10, 15) to the first digit of its group inside chance A
// (Cin 31, Dez 41, Qui 1); chance B adds 60, chance C 120.
constexpr int groupStartDigit(int dezenas)
{
    return dezenas == 5 ? 31 : dezenas == 10 ? 41 : 1;
}

constexpr int kCValiEntryLength = 193;
constexpr int kCValiCapacity = 100000;

// The table of validated cards, entries 1..count().
class TCValiE {
public:
    void clear();
    void reserve(int n);
    int count() const { return int(m_numero.size()); }

    // Adds a card. `row` is its 180-digit card row; numero, lote and lan are
    // written into the entry as the last 6, 4 and 3 digits of number +
    // 1,000,000, batch + 10,000 and entry + 1,000. `regional` is kept beside
    // the entry for the winners file. Returns false (nothing added) when the
    // row is not 180 characters long or the table is full.
    bool add(std::string_view row, int numero, int lote, int lan, int regional);

    // The 193-character entry m (1-based).
    std::string_view entry(int m) const
    {
        return std::string_view(m_text.data() + std::size_t(m - 1) * kCValiEntryLength, kCValiEntryLength);
    }
    int numero(int m) const { return m_numero[std::size_t(m - 1)]; }
    int lote(int m) const { return m_lote[std::size_t(m - 1)]; }
    int lan(int m) const { return m_lan[std::size_t(m - 1)]; }
    int regional(int m) const { return m_regional[std::size_t(m - 1)]; }

    // Numbers of the group of prize size `dezenas` (5, 10, 15) in chance
    // `chance` (1..3) of entry m.
    const BallSet &group(int dezenas, int chance, int m) const
    {
        return m_groups[groupIndex(dezenas)][std::size_t(m - 1) * 3 + std::size_t(chance - 1)];
    }
    // All groups of one prize size, three per entry (A, B, C), in entry order.
    const std::vector<BallSet> &groups(int dezenas) const { return m_groups[groupIndex(dezenas)]; }

    static constexpr int groupIndex(int dezenas) { return dezenas == 5 ? 0 : dezenas == 10 ? 1 : 2; }

private:
    std::string m_text;                       // count() * 193 characters
    std::vector<int> m_numero, m_lote, m_lan, m_regional;
    std::array<std::vector<BallSet>, 3> m_groups;   // by prize size: 5, 10, 15
};

// One complete chance found by a scan.
struct ScanWinner {
    int entry = 0;    // 1-based entry of the table
    int chance = 0;   // 1 = A, 2 = B, 3 = C
};

struct ScanResult {
    int c3 = 0, c2 = 0, c1 = 0, c0 = 0;   // chances lacking 3, 2, 1 and 0 numbers
    std::vector<ScanWinner> winners;      // entry order, chance A before B before C
    bool counted = false;                 // the threshold was reached and the cards looked at
};

// The winner scan's count. `drawn` holds the drawn balls, `sorteadas` their
// number; `dezenas` is the prize size (5, 10 or 15) and `chances` the chances
// played per card (1..3; others count no chance). Cards are looked at only
// when sorteadas >= dezenas - 3; below that every chance lacks more than 3.
ScanResult scanWinners(const TCValiE &cards, const BallSet &drawn, int sorteadas, int dezenas, int chances);
