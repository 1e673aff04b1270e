/*
 * Turns the saved validations and the results table into the steps of a lucky spin. A regional
 * code picks the candidate query. drawCandidate then chooses a row whose card text is not yet in
 * the results table, makeSpinRecord builds that card's record and appendSpin posts it. The card
 * text NNNNNN-D made by cardNumberText is the shared key: spunNumbers compares each candidate's
 * text with the Numero values that earlier records got from the same function. spinsNotInFile
 * compares the table in memory with its file by spin number, and the message helpers word the
 * result in the singular or the plural.
 */
#include "luckyspin.h"

#include "common/UnitProc.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "platform/table.h"

#include <algorithm>

namespace luckyspin {

namespace {

// Field names of the results table, shared by the writer (appendSpin) and the readers
// (currentSpin, spunNumbers, nextSpinNumber, spinsNotInFile), so records are read back under the
// names they were written with.
const QString kPremioRod = QStringLiteral("PremioRod");
const QString kNumero = QStringLiteral("Numero");
const QString kSDig = QStringLiteral("SDig");
const QString kLote = QStringLiteral("Lote");
const QString kLan = QStringLiteral("Lan");
const QString kRegional = QStringLiteral("Regional");

QString digitFieldName(int i)
{
    // Index 0..5 maps to S1..S6: digitFieldName(0) is "S1".
    return QStringLiteral("S%1").arg(i + 1);
}

int columnOf(const DataSet &ds, const QString &name)
{
    // A missing column becomes an EDatabaseError that names it, instead of a negative index
    // reaching valueAt.
    const int c = ds.fieldIndex(name);
    if (c < 0)
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return c;
}

// A stored value as a whole number: empty reads 0, text must be a number.
int wholeNumber(const QVariant &v)
{
    if (v.isNull())
        return 0;
    // An Int value is taken as it is. Anything else goes through its text, so a blank text reads 0
    // like a null: "  " gives 0 and "42" gives 42.
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    const QString text = v.toString();
    if (text.trimmed().isEmpty())
        return 0;
    return StrToInt(text);
}

} // namespace

// ---------------------------------------------------------------- regional

int regionalCode(const QString &text)
{
    int v = 0;
    // Text that TryStrToInt rejects reads 0, the same code as "any regional", so "abc" selects
    // every candidate.
    return TryStrToInt(text, v) ? v : 0;
}

// Only 0 stands for every regional. A negative code is looked up like any
// other (so it reads "Regional não cadastrada" unless one has it) and the
// candidates are filtered on it: label and candidates always agree.
QString regionalCaption(DataSet &regionals, int code)
{
    if (code == 0)
        return QStringLiteral("Qualquer regional");
    if (regionals.locate(QStringLiteral("CODREG"), {code}))
        return regionals.fieldByName(QStringLiteral("REGIONAL")).asString();
    return QStringLiteral("Regional não cadastrada");
}

// The code is bound, never written into the text. The order is spelt out:
// card number, the key of VALIDADAS, which is the order the table gives
// without one, whatever the database may later choose for a plain scan.
Statement candidateStatement(int code)
{
    // Without a WHERE clause the whole VALIDADAS table is the candidate set, so no parameters are
    // bound.
    if (code == 0)
        return {QStringLiteral("SELECT * FROM VALIDADAS ORDER BY NUMERO;"), {}};
    return {QStringLiteral("SELECT * FROM VALIDADAS WHERE REGIONAL = ? ORDER BY NUMERO;"), {code}};
}

Notice candidatesNotice(int count)
{
    // A count of 0 or below gives the refusal box titled "Não gira".
    if (count > 0)
        return {QString::number(count) + QStringLiteral(" cartelas validadas nesta regional."),
                QStringLiteral("Cartelas para o Giro")};
    return {QStringLiteral("Não há cartelas validadas nesta regional."), QStringLiteral("Não gira")};
}

Notice noCandidatesNotice()
{
    return {QStringLiteral("Não há cartelas validadas para sortear."), QStringLiteral("Valide cartelas")};
}

// ---------------------------------------------------------------- cards

QString cardNumberText(int numero)
{
    // The range check comes first because above 999999 the zero padding would give more than six
    // digits, and the positions spinDigits reads would shift.
    if (numero < 0 || numero > 999999)
        throw EConvertError(QStringLiteral("A cartela %1 não tem seis algarismos.").arg(numero));
    // For example, 12345 becomes "012345"; the part after the dash is whatever dg11 returns for
    // those six digits.
    const QString six = QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
    return six + QLatin1Char('-') + dg11(six);
}

SpinDigits spinDigits(int numero)
{
    const QString text = cardNumberText(numero);
    SpinDigits d;
    // Positions 0..5 hold the six digits and position 6 holds the dash, so mid(7, 1) takes the
    // first character after the dash.
    for (int i = 0; i < 6; ++i)
        d.s[i] = text.mid(i, 1);
    d.sdig = text.mid(7, 1);
    return d;
}

Candidate candidateAt(const DataSet &candidates, int row)
{
    Candidate c;
    // Each column is looked up by name on every call, so the query's column order does not matter;
    // a missing column raises before any value is read.
    c.numero = wholeNumber(candidates.valueAt(row, columnOf(candidates, QStringLiteral("NUMERO"))));
    c.lote = wholeNumber(candidates.valueAt(row, columnOf(candidates, QStringLiteral("LOTE"))));
    c.lan = wholeNumber(candidates.valueAt(row, columnOf(candidates, QStringLiteral("LAN"))));
    c.regional = wholeNumber(candidates.valueAt(row, columnOf(candidates, QStringLiteral("REGIONAL"))));
    return c;
}

// ---------------------------------------------------------------- the draw

QSet<QString> spunNumbers(const DataSet &spins)
{
    // Collects the Numero text of every record in the NNNNNN-D form that makeSpinRecord stores, so
    // it can be compared directly with cardNumberText of a candidate.
    QSet<QString> out;
    const int c = columnOf(spins, kNumero);
    for (int i = 0; i < spins.recordCount(); ++i)
        out.insert(spins.valueAt(i, c).toString());
    return out;
}

std::optional<int> drawCandidate(const DataSet &candidates, int count, const DataSet &spins)
{
    const int rows = candidates.recordCount();
    // With nothing to draw from, it returns before the results table is even read.
    if (count <= 0 || rows == 0)
        return std::nullopt;
    const QSet<QString> spun = spunNumbers(spins);
    const int numero = columnOf(candidates, QStringLiteral("NUMERO"));
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // With count 10 and 8 rows, a draw of r = 10 lands on row 7, the last one.
        const int r = Random(count) + 1;
        const int row = std::min(r, rows) - 1;   // moving past the last row stays on it
        // The candidate's number is rewritten as NNNNNN-D to match the stored texts, and a number
        // outside 0..999999 raises EConvertError here. A card that was already spun only uses up
        // an attempt; after kMaxAttempts misses the draw gives up even if unspun cards remain.
        const QString text = cardNumberText(wholeNumber(candidates.valueAt(row, numero)));
        if (!spun.contains(text))
            return row;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- results

int nextSpinNumber(const DataSet &spins)
{
    // Takes the highest PremioRod over all rows rather than the last row's value, so row order
    // does not change the answer: numbers 1, 3, 2 give 4. A value toInt cannot read counts as 0.
    const int c = columnOf(spins, kPremioRod);
    int last = 0;
    for (int i = 0; i < spins.recordCount(); ++i)
        last = std::max(last, spins.valueAt(i, c).toInt());
    return last + 1;
}

SpinRecord makeSpinRecord(int premioRod, const Candidate &c)
{
    SpinRecord r;
    r.premioRod = premioRod;
    // Numero and the digits both come from the same six-digit text, so S1..S6 and SDig agree with
    // Numero.
    r.numero = cardNumberText(c.numero);
    const SpinDigits d = spinDigits(c.numero);
    r.s = d.s;
    r.sdig = d.sdig;
    // Lote and Lan are stored as decimal text, so a candidate without a batch writes "0".
    r.lote = QString::number(c.lote);
    r.lan = QString::number(c.lan);
    r.regional = c.regional;
    return r;
}

void appendSpin(DataSet &spins, const SpinRecord &r)
{
    spins.append();
    try {
        spins.fieldByName(kPremioRod).setAsInteger(r.premioRod);
        spins.fieldByName(kNumero).setAsString(r.numero);
        for (int i = 0; i < 6; ++i)
            spins.fieldByName(digitFieldName(i)).setAsString(r.s[i]);
        spins.fieldByName(kSDig).setAsString(r.sdig);
        spins.fieldByName(kLote).setAsString(r.lote);
        spins.fieldByName(kLan).setAsString(r.lan);
        spins.fieldByName(kRegional).setAsInteger(r.regional);
        spins.post();
    } catch (...) {
        spins.cancel();
        throw;
    }
}

SpinRecord currentSpin(DataSet &spins)
{
    SpinRecord r;
    // PremioRod is read as text and converted with StrToInt, so an empty field (no current spin)
    // raises instead of reading 0.
    r.premioRod = StrToInt(spins.fieldByName(kPremioRod).asString());
    r.numero = spins.fieldByName(kNumero).asString();
    for (int i = 0; i < 6; ++i)
        r.s[i] = spins.fieldByName(digitFieldName(i)).asString();
    r.sdig = spins.fieldByName(kSDig).asString();
    r.lote = spins.fieldByName(kLote).asString();
    r.lan = spins.fieldByName(kLan).asString();
    r.regional = spins.fieldByName(kRegional).asInteger();
    return r;
}

QString spinCaption(int premioRod)
{
    // Puts a degree sign after the number: 3 gives "3°".
    return QString::number(premioRod) + QStringLiteral("°");
}

// ---------------------------------------------------------------- spins not written

QList<SpinRecord> spinsNotInFile(const DataSet &spins, const QString &fileName)
{
    QSet<int> inFile;
    // Only the spin numbers found in the file are kept. A spin counts as written when its number
    // is there, whatever card the file holds for it. A read failure leaves the set empty, so every
    // spin in memory is reported.
    try {
        for (const QVariantList &row : Table::readRowsWithValues(fileName, {kPremioRod}, {kNumero}))
            inFile.insert(row.value(0).toInt());
    } catch (const AppError &) {
        // A file that cannot be read holds none of them.
    }
    const int premioRod = columnOf(spins, kPremioRod);
    const int numero = columnOf(spins, kNumero);
    QList<SpinRecord> out;
    for (int i = 0; i < spins.recordCount(); ++i) {
        if (inFile.contains(spins.valueAt(i, premioRod).toInt()))
            continue;
        // Only PremioRod and Numero are filled; the other fields keep their defaults, because the
        // messages use just these two.
        SpinRecord r;
        r.premioRod = spins.valueAt(i, premioRod).toInt();
        r.numero = spins.valueAt(i, numero).toString();
        out << r;
    }
    return out;
}

namespace {

// "O 3o. giro (cartela 012345-5)", "Os 3o. e 4o. giros (cartelas 012345-5 e
// 000077-0)": ordinals as every message writes them.
QString spinsSubject(const QList<SpinRecord> &spins)
{
    QStringList numbers, cards;
    for (const SpinRecord &r : spins) {
        numbers << QString::number(r.premioRod) + QStringLiteral("o.");
        cards << r.numero;
    }
    // Joins with commas and puts " e " before the last item: three items give "3o., 4o. e 5o.",
    // and a single item is returned alone.
    auto joined = [](QStringList items) {
        if (items.size() < 2)
            return items.value(0);
        const QString last = items.takeLast();
        return items.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
    };
    if (spins.size() == 1)
        return QStringLiteral("O %1 giro (cartela %2)").arg(numbers.value(0), cards.value(0));
    return QStringLiteral("Os %1 giros (cartelas %2)").arg(joined(numbers), joined(cards));
}

} // namespace

QString spinsOnlyInMemoryText(const QList<SpinRecord> &spins)
{
    // The verb agrees with the count: "está" for one spin, "estão" otherwise.
    return spinsSubject(spins)
           + (spins.size() == 1 ? QStringLiteral(" está só na memória.") : QStringLiteral(" estão só na memória."));
}

QString spinsNotWrittenText(const QList<SpinRecord> &spins, const EFileError &failure)
{
    const bool one = spins.size() == 1;
    // The failure's own message comes first, then a blank line, then the subject and the singular
    // or plural sentence, whose %1 takes writeAdvice's text for that failure.
    return failure.message() + QStringLiteral("\n\n")
           + spinsSubject(spins)
           + (one ? QStringLiteral(" continua na tela, mas está só na memória: o arquivo 'RodaSorte.cds' não o tem. "
                                   "Ele será gravado no próximo giro ou na saída do programa; para isso, %1.")
                  : QStringLiteral(" continuam na tela, mas estão só na memória: o arquivo 'RodaSorte.cds' não os "
                                   "tem. Eles serão gravados no próximo giro ou na saída do programa; para isso, %1."))
                 .arg(writeAdvice(failure));
}

} // namespace luckyspin
