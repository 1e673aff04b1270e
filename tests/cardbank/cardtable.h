#pragma once
// Test helpers of the card bank: the committed bank table and an
// independent check of the row and bank rules.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cardtest {

inline QString tablePath()
{
    const QByteArray src = qgetenv("QUELVO_SOURCE_DIR");
    if (!src.isEmpty())
        return QString::fromLocal8Bit(src) + QStringLiteral("/src/cardbank/data/cards.txt");
#ifdef QUELVO_CARD_TABLE
    return QStringLiteral(QUELVO_CARD_TABLE);
#else
    return QString();
#endif
}

// The committed table: one row per line, card order. `rows` views point into
// `text`, which must outlive them.
struct Table {
    QByteArray text;
    std::vector<std::string_view> rows;
    QString error;
};

inline Table loadTable()
{
    Table t;
    const QString path = tablePath();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        t.error = QStringLiteral("cannot open the card table '%1'").arg(path);
        return t;
    }
    t.text = f.readAll();
    const char *p = t.text.constData();
    const char *end = p + t.text.size();
    t.rows.reserve(100000);
    while (p < end) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', end - p));
        const char *lineEnd = nl ? nl : end;
        std::string_view line(p, lineEnd - p);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        t.rows.push_back(line);
        p = nl ? nl + 1 : end;
    }
    return t;
}

// ---- row rules ----------------------------------------------------------

enum class RowFault {
    None,
    Length,        // not 180 characters
    NotDigit,      // a character is not a decimal digit
    OutOfRange,    // a number outside 01..75
    NotAscending,  // a group not strictly ascending
    Partition,     // Qui and Dez groups do not hold 1..75 exactly once
    CinShared,     // a number in two Cin groups of the row
};

inline int numberAt(std::string_view row, int digit) // digit from 1
{
    return (row[digit - 1] - '0') * 10 + (row[digit] - '0');
}

using Mask = unsigned __int128;

// Group g of chance c (0..2): g = 0 Qui, 1 Cin, 2 Dez.
inline int groupStart(int c, int g) { return 60 * c + (g == 0 ? 1 : g == 1 ? 31 : 41); }
inline int groupSize(int g) { return g == 0 ? 15 : g == 1 ? 5 : 10; }

inline Mask groupMask(std::string_view row, int c, int g)
{
    Mask m = 0;
    for (int k = 0; k < groupSize(g); ++k)
        m |= Mask(1) << numberAt(row, groupStart(c, g) + 2 * k);
    return m;
}

inline RowFault rowFault(std::string_view row)
{
    if (row.size() != 180)
        return RowFault::Length;
    for (char ch : row)
        if (ch < '0' || ch > '9')
            return RowFault::NotDigit;
    for (int d = 1; d < 180; d += 2) {
        const int n = numberAt(row, d);
        if (n < 1 || n > 75)
            return RowFault::OutOfRange;
    }
    for (int c = 0; c < 3; ++c)
        for (int g = 0; g < 3; ++g)
            for (int k = 1; k < groupSize(g); ++k) {
                const int p = groupStart(c, g) + 2 * k;
                if (numberAt(row, p) <= numberAt(row, p - 2))
                    return RowFault::NotAscending;
            }
    int seen[76] = {};
    for (int c = 0; c < 3; ++c)
        for (int g : {0, 2})
            for (int k = 0; k < groupSize(g); ++k)
                ++seen[numberAt(row, groupStart(c, g) + 2 * k)];
    for (int n = 1; n <= 75; ++n)
        if (seen[n] != 1)
            return RowFault::Partition;
    const Mask a = groupMask(row, 0, 1), b = groupMask(row, 1, 1), c = groupMask(row, 2, 1);
    if ((a & b) || (a & c) || (b & c))
        return RowFault::CinShared;
    return RowFault::None;
}

// ---- bank rules -----------------------------------------------------------

enum BankRepeat : unsigned {
    RepeatRow = 1,
    RepeatChance = 2,
    RepeatQui = 4,
    RepeatDez = 8,
    RepeatCin = 16,
};

struct MaskHash {
    std::size_t operator()(Mask m) const
    {
        const std::uint64_t lo = std::uint64_t(m), hi = std::uint64_t(m >> 64);
        const std::uint64_t h = lo * 0x9E3779B97F4A7C15ULL ^ (hi + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        return std::size_t(h ^ (h >> 31));
    }
};

struct BankCheck {
    unsigned repeats = 0;   // BankRepeat flags found
    long firstRow = 0;      // 1-based row where the first repeat was found
    QString firstWhat;
};

// Whether any two rows, chances (in any position), Qui, Dez or Cin groups
// (in any position) of the given rows are equal. Rows must obey the row rules.
inline BankCheck checkBank(const std::vector<std::string_view> &rows)
{
    BankCheck r;
    std::unordered_set<std::string_view> rowSet, chanceSet;
    std::unordered_set<Mask, MaskHash> qui, dez, cin;
    rowSet.reserve(rows.size());
    chanceSet.reserve(3 * rows.size());
    qui.reserve(3 * rows.size());
    dez.reserve(3 * rows.size());
    cin.reserve(3 * rows.size());
    auto note = [&](unsigned flag, long row, const char *what) {
        if (!r.repeats) {
            r.firstRow = row;
            r.firstWhat = QString::fromLatin1(what);
        }
        r.repeats |= flag;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view row = rows[i];
        const long n = long(i) + 1;
        if (!rowSet.insert(row).second)
            note(RepeatRow, n, "row");
        for (int c = 0; c < 3; ++c) {
            if (!chanceSet.insert(row.substr(60 * c, 60)).second)
                note(RepeatChance, n, "chance");
            if (!qui.insert(groupMask(row, c, 0)).second)
                note(RepeatQui, n, "Qui group");
            if (!cin.insert(groupMask(row, c, 1)).second)
                note(RepeatCin, n, "Cin group");
            if (!dez.insert(groupMask(row, c, 2)).second)
                note(RepeatDez, n, "Dez group");
        }
    }
    return r;
}

// A row from its nine groups, given as "04 09 17 ..." in the order
// Qui A, Cin A, Dez A, Qui B, Cin B, Dez B, Qui C, Cin C, Dez C.
inline std::string rowFromGroups(const QStringList &groups)
{
    std::string s;
    for (const QString &g : groups)
        s += g.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QString()).toStdString();
    return s;
}

} // namespace cardtest
