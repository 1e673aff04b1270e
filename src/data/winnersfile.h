#pragma once
// The winners file of a prize ("ganha" + prize number + ".cds") as the winner
// scan builds it: one row per complete chance, in the scan's order, carrying
// over the personal data the reports window took. Also what it takes to build
// it away from the draw window: the validated cards, the balls called in a
// draw-state record, and whether a file still lists the winners of those balls.
#include "common/winnerscan.h"
#include "data/drawreport.h"
#include "platform/dataset.h"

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
