#pragma once
// The winners file of a prize ("ganha" + prize number + ".cds") as the winner
// scan builds it: one row per complete chance, in the scan's order, carrying
// over the personal data the reports window took. Also the validated cards as
// the draw reads them, the balls called in a draw-state record, and which
// rows of a winners file stand for those balls.
#include "common/winnerscan.h"
#include "data/drawreport.h"
#include "platform/dataset.h"
#include "platform/table.h"

#include <QList>
#include <QString>
#include <vector>

// Columns of a winners row: the order of defineGanhaFields.
namespace GanhaColumn {
enum : int {
    Numero = 0,
    N1 = 1,          // N1 .. N15 follow one another
    Lote = 16,
    Lan = 17,
    Pontos = 18,
    Nome = 19,       // the six personal fields, in the order of WinnersPersonalData
    Regional = 25,
    Count = 26,
};
}

// Text of a winner's card in the winners file: the card number in 6 digits,
// "-", its check digit, one blank, then the chance letter (A, B, C) when the
// event plays two or three chances.
QString winnerCardText(int numero, int chance, int chances);

// The rows of a prize's winners file after a scan of `cards` for a prize of
// `dezenas` numbers and `chances` chances per card: one per winner of `scan`,
// in its order, each with GanhaColumn::Count fields. A winner found in
// `personal` (by its card text) gets the personal data it had.
std::vector<DataSet::Record> winnersRows(const TCValiE &cards, const ScanResult &scan, int dezenas, int chances,
                                         const WinnersPersonalData &personal);

// The personal data in the rows of a winners table in memory (the same as in
// its file): only the rows that hold some.
WinnersPersonalData winnersPersonalDataOf(const DataSet &ganha);

// ---- Away from the draw window -------------------------------------------

// A validated card that the draw cannot play (its number is no card of the bank).
struct SkippedCard {
    QString numero;   // as stored
    int lote = 0;
    int lan = 0;
};

// The validated cards of a VALIDADAS query (NUMERO, LOTE, LAN, REGIONAL) in
// its row order, each with its row of the card bank, into `cards` (emptied
// first). Gives the rows left out because their number is no card of the bank.
QList<SkippedCard> loadValidatedCards(const DataSet &validadas, TCValiE &cards);

// Chances per card of an event's chance mode ("Única", "Dupla chance",
// "Tripla chance"): 1, 2, 3; 0 for any other text.
int chancesOfMode(const QString &mode);

// The balls called in the current record of a draw state (D<n> "S").
BallSet calledBalls(const DataSet &sort);

// Which rows of a prize's winners file stand for the called balls `called`
// (for Table::setRowFilter): a row does when it lists numbers (N1 .. N15,
// the group of its card's chance as the draw wrote it) and every one of
// them is called. A winners file may be ahead of the draw state, never
// behind it (the draw window's order of writing, told above its winner
// scan): its rows that this test refuses are what is not true yet. A file
// without the N fields is held whole (it is no winners file, and is refused
// as such).
Table::RowFilter calledWinnersFilter(const BallSet &called);
