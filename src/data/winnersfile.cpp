/*
 * Builds the rows of a prize's winners file from a winner scan over the validated cards. For each
 * winner it writes the card text with its chance letter, the batch and entry read from fixed
 * places of the card's entry, the regional, up to 15 ball texts from that chance's group, and any
 * personal data found under the same card text. It also loads the validated cards from a query,
 * skipping numbers outside the bank, turns a chance-mode text into a count, gathers the called
 * balls, and builds a row filter that keeps winners rows whose listed balls are all called.
 */
#include "winnersfile.h"

#include "common/UnitProc.h"
#include "UnitCart.h"

#include <QStringList>

#include <algorithm>

namespace {

// The numbers "00" .. "75" as shared texts: a winners file holds up to 15 of
// them per row, and hundreds of thousands of rows share these few.
const QString &ballText(std::string_view two)
{
    // Built once, on the first call, and then shared by every row that holds one of these 76
    // texts.
    static const std::vector<QString> texts = [] {
        std::vector<QString> t(76);
        for (int n = 0; n <= 75; ++n)
            t[size_t(n)] = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        return t;
    }();
    // Only two decimal digits up to 75 get a shared text: "07" gives texts[7], while "80" or "9A"
    // fall through.
    if (two.size() == 2 && two[0] >= '0' && two[0] <= '9' && two[1] >= '0' && two[1] <= '9') {
        const int n = (two[0] - '0') * 10 + (two[1] - '0');
        if (n <= 75)
            return texts[size_t(n)];
    }
    // Any other text goes into a per-thread buffer, so the reference stays good only until the
    // next such call on the same thread; winnersRows stores it into the record at once.
    thread_local QString other;
    other = QString::fromLatin1(two.data(), qsizetype(two.size()));
    return other;
}

// A field of digits of a validated-card entry as a number.
int digitsValue(std::string_view digits)
{
    // A character that is not a digit counts as 0, so "0 12" reads as 12.
    int v = 0;
    for (const char c : digits)
        v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    return v;
}

// The card text without its letter, followed by the chance's letter.
QString appendChanceLetter(const QString &cardText, int chance)
{
    QString t;
    t.reserve(cardText.size() + 1);
    t += cardText;
    // Chance 1 gives 'A', 2 gives 'B' and 3 gives 'C'; the letter goes right after the trailing
    // blank of the card text.
    t += QChar(QLatin1Char(char('A' + (chance - 1))));
    return t;
}

} // namespace

QString winnerCardText(int numero, int chance, int chances)
{
    // The sign is dropped, and adding 1,000,000 before keeping the last six characters pads the
    // number with zeros: 4521 becomes "1004521", then "004521".
    const QString six = QString::number(1000000 + (numero < 0 ? -numero : numero) % 1000000).right(6);
    QString text = six + QLatin1Char('-') + dg11(six) + QLatin1Char(' ');
    // No letter is added for a single-chance event or a chance outside 1..3; winnersRows asks for
    // (0, 1) to get the text without a letter, ending in its blank.
    if (chances >= 2 && chance >= 1 && chance <= 3)
        text += QChar(QLatin1Char('A' + (chance - 1)));
    return text;
}

std::vector<DataSet::Record> winnersRows(const TCValiE &cards, const ScanResult &scan, int dezenas, int chances,
                                         const WinnersPersonalData &personal)
{
    std::vector<DataSet::Record> rows;
    rows.reserve(scan.winners.size());
    // The entry's fixed places: batch in characters 187-190, entry in 191-193.
    constexpr size_t kLoteAt = 186, kLoteWidth = 4, kLanAt = 190, kLanWidth = 3;
    // The card's text without the chance letter, once per card.
    int lastEntry = 0;
    QString cardText;
    const int first = groupStartDigit(dezenas);
    for (const ScanWinner &w : scan.winners) {
        // A card's winning chances come one after another in the scan, so the card text is
        // computed only when the entry changes.
        if (w.entry != lastEntry) {
            lastEntry = w.entry;
            cardText = winnerCardText(cards.numero(w.entry), 0, 1);
        }
        DataSet::Record r(static_cast<size_t>(GanhaColumn::Count));
        const QString numero = chances >= 2 ? appendChanceLetter(cardText, w.chance) : cardText;
        const std::string_view e = cards.entry(w.entry);
        r[GanhaColumn::Lote] = digitsValue(e.substr(kLoteAt, kLoteWidth));
        r[GanhaColumn::Lan] = digitsValue(e.substr(kLanAt, kLanWidth));
        r[GanhaColumn::Regional] = cards.regional(w.entry);
        // Each chance's group of numbers starts 60 characters after the previous one;
        // groupStartDigit is 1-based, so a start of 1 and chance 2 give offset 60.
        const size_t start = size_t(first - 1 + 60 * (w.chance - 1));
        for (int k = 0; k < dezenas && k < 15; ++k)
            r[size_t(GanhaColumn::N1 + k)] = ballText(e.substr(start + size_t(2 * k), 2));
        if (!personal.isEmpty()) {
            // The key is the full card text, chance letter included; only non-empty personal
            // values are copied into the row.
            const auto it = personal.constFind(numero);
            if (it != personal.constEnd())
                for (int i = 0; i < 6; ++i)
                    if (!it.value().at(i).isEmpty())
                        r[size_t(GanhaColumn::Nome + i)] = it.value().at(i);
        }
        r[GanhaColumn::Numero] = numero;
        rows.push_back(std::move(r));
    }
    return rows;
}

WinnersPersonalData winnersPersonalDataOf(const DataSet &ganha)
{
    WinnersPersonalData data;
    const int numero = ganha.fieldIndex(QStringLiteral("Numero"));
    // Without a Numero field no row can be keyed, so no personal data is returned.
    if (numero < 0)
        return data;
    std::vector<int> columns;
    for (const QString &f : winnerPersonalFields())
        columns.push_back(ganha.fieldIndex(f));
    for (int row = 0; row < ganha.recordCount(); ++row) {
        const DataSet::Record &r = ganha.recordAt(row);
        bool any = false;
        for (int c : columns)
            any = any || (c >= 0 && !r[size_t(c)].isNull() && !r[size_t(c)].toString().isEmpty());
        if (!any)
            continue;
        QStringList values;
        for (int c : columns)
            values << (c >= 0 ? r[size_t(c)].toString() : QString());
        data.insert(r[size_t(numero)].toString(), values);
    }
    return data;
}

QList<SkippedCard> loadValidatedCards(const DataSet &q, TCValiE &cards)
{
    QList<SkippedCard> skipped;
    cards.clear();
    const int cNumero = q.fieldIndex(QStringLiteral("NUMERO"));
    const int cLote = q.fieldIndex(QStringLiteral("LOTE"));
    const int cLan = q.fieldIndex(QStringLiteral("LAN"));
    const int cReg = q.fieldIndex(QStringLiteral("REGIONAL"));
    // Without NUMERO nothing is loaded and nothing is reported skipped; `cards` is already
    // emptied.
    if (cNumero < 0)
        return skipped;
    const int rows = q.recordCount();
    cards.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QVariant numeroValue = q.valueAt(r, cNumero);
        bool numeric = false;
        const int numero = numeroValue.toInt(&numeric);
        // A missing LOTE, LAN or REGIONAL column reads as 0.
        const int lote = cLote >= 0 ? q.valueAt(r, cLote).toInt() : 0;
        const int lan = cLan >= 0 ? q.valueAt(r, cLan).toInt() : 0;
        // A number outside the bank, or a slot the bank does not hold, has no
        // card numbers to play: it is left out (and named to the operator)
        // rather than read out of range.
        if (!numeric || !isCardNumber(numero)) {
            skipped.append(SkippedCard{numeroValue.toString(), lote, lan});
            continue;
        }
        const int reg = cReg >= 0 ? q.valueAt(r, cReg).toInt() : 0;
        // Cartela is indexed only after isCardNumber accepted the number.
        cards.add(Cartela[numero].text(), numero, lote, lan, reg);
    }
    return skipped;
}

int chancesOfMode(const QString &mode)
{
    // The texts must match exactly, accents and case included.
    if (mode == QStringLiteral("Única"))
        return 1;
    if (mode == QStringLiteral("Dupla chance"))
        return 2;
    if (mode == QStringLiteral("Tripla chance"))
        return 3;
    return 0;
}

BallSet calledBalls(const DataSet &sort)
{
    BallSet called;
    for (const int n : calledBallNumbers(sort))
        called.add(n);
    return called;
}

Table::RowFilter calledWinnersFilter(const BallSet &called)
{
    // The outer function runs once per file layout and finds N1..N15 by case-insensitive name; an
    // empty test means every row is kept.
    return [called](const std::vector<FieldDef> &fields) -> Table::RowTest {
        std::vector<size_t> numbers;
        for (int k = 1; k <= 15; ++k) {
            const QString name = QStringLiteral("N%1").arg(k);
            const auto it = std::find_if(fields.cbegin(), fields.cend(), [&](const FieldDef &f) {
                return f.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == fields.cend())
                return {};   // not a winners file: every row is held
            numbers.push_back(size_t(it - fields.cbegin()));
        }
        return [called, numbers](const DataSet::Record &row) {
            int listed = 0;
            for (const size_t c : numbers) {
                // Missing, null or blank number fields are ignored; one uncalled ball or one
                // non-number text refuses the row, and so does a row with no numbers at all.
                if (c >= row.size() || row[c].isNull())
                    continue;
                const QString text = row[c].toString().trimmed();
                if (text.isEmpty())
                    continue;
                bool ok = false;
                const int n = text.toInt(&ok);
                if (!ok || !called.contains(n))
                    return false;
                ++listed;
            }
            return listed > 0;
        };
    };
}
