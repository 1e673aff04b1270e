#pragma once
// The lucky spin ("Giro da sorte"): choosing the candidates of a regional,
// drawing a saved validation that no earlier spin took, and the record each
// spin leaves in the results table ("RodaSorte.cds"). No widgets here; the
// window reads the fields, calls these and shows what they give.
#include "platform/dataset.h"
#include "platform/errors.h"

#include <QList>

#include <QSet>
#include <QString>
#include <QVariantList>
#include <array>
#include <optional>

namespace luckyspin {

// Attempts a spin makes before giving up on a set whose cards were all spun.
constexpr int kMaxAttempts = 1000;
// Passes of random digits shown before each true digit, and the wait of each.
constexpr int kRevealPasses = 7;
constexpr int kRevealWaitMs = 100;

// An information box: text and title.
struct Notice {
    QString text;
    QString title;
};

// ---------------------------------------------------------------- regional

// The regional code typed: a whole number, else 0 (an empty text included).
int regionalCode(const QString &text);

// The caption under the regional field: "Qualquer regional" for 0, else the
// name of the regional with that code, or "Regional não cadastrada" when none
// has it. The look-up leaves the regional list on the row found.
QString regionalCaption(DataSet &regionals, int code);

// The candidates of a regional choice: every saved validation for 0, else
// those of that regional code; ascending card number.
struct Statement {
    QString sql;
    QVariantList params;
};
Statement candidateStatement(int code);

// The box after a regional choice with that many candidates.
Notice candidatesNotice(int count);
// The box of "Sorteia" when no regional with candidates has been chosen.
Notice noCandidatesNotice();

// ---------------------------------------------------------------- cards

// A card number as the spin writes it: six digits with leading zeros, "-",
// and the check digit of those six digits ("012345-5"). A number outside
// 0..999,999 raises EConvertError.
QString cardNumberText(int numero);

// The six digits of a card number (leftmost first) and its check digit.
struct SpinDigits {
    std::array<QString, 6> s;
    QString sdig;
};
SpinDigits spinDigits(int numero);

// A saved validation as a spin reads it.
struct Candidate {
    int numero = 0;
    int lote = 0;       // 0: no batch
    int lan = 0;
    int regional = 0;   // 0: no regional
};
// The candidate on a 0-based row of the candidates query (NUMERO, LOTE, LAN,
// REGIONAL; an empty value reads as 0). A value that is not a whole number
// raises EConvertError; a missing column EDatabaseError.
Candidate candidateAt(const DataSet &candidates, int row);

// ---------------------------------------------------------------- the draw

// The card number texts recorded in the results table.
QSet<QString> spunNumbers(const DataSet &spins);

// Draws among the first `count` candidates (clamped to the rows there are):
// up to kMaxAttempts times r = Random(count) + 1, the r-th candidate; the
// first whose card was not spun yet is taken. Returns its 0-based row, or
// nothing when every attempt drew a card spun already (or there is none).
std::optional<int> drawCandidate(const DataSet &candidates, int count, const DataSet &spins);

// ---------------------------------------------------------------- results

// One spin's record in the results table.
struct SpinRecord {
    int premioRod = 0;
    QString numero;               // NNNNNN-D
    std::array<QString, 6> s;     // S1..S6
    QString sdig;
    QString lote;                 // decimal, "0" for none
    QString lan;
    int regional = 0;
};

// The next spin number: the last spin's number plus 1; 1 for an empty table.
int nextSpinNumber(const DataSet &spins);
// The record of spin `premioRod` of that candidate.
SpinRecord makeSpinRecord(int premioRod, const Candidate &c);
// Appends and posts the record; it becomes the table's current record.
void appendSpin(DataSet &spins, const SpinRecord &r);
// The table's current record. With no spin (or an unreadable spin number)
// raises EConvertError, as reading the number fails.
SpinRecord currentSpin(DataSet &spins);

// Caption of the spin-number button: "3°".
QString spinCaption(int premioRod);

// ---------------------------------------------------------------- spins not written

// The spins of the table that its file does not hold (every one when the
// file cannot be read), in spin order.
QList<SpinRecord> spinsNotInFile(const DataSet &spins, const QString &fileName = QStringLiteral("RodaSorte.cds"));
// "O 3o. giro (cartela 012345-5) está só na memória." (or "Os 3o. e 4o.
// giros (cartelas ...) estão ..."), for the spins given (at least one).
QString spinsOnlyInMemoryText(const QList<SpinRecord> &spins);
// The box of a spin whose file could not be written (`failure`): the
// failure, then that the spins not in the file (at least one) stay on
// screen, in memory only, and are written at the next spin or at the exit,
// and what to do for that.
QString spinsNotWrittenText(const QList<SpinRecord> &spins, const EFileError &failure);

} // namespace luckyspin
