#pragma once
// Erase-all: brings the working folder back to an empty show. Deletes the
// event, prize, draw-state, movement and lucky-spin files and the winners
// files of prizes 1 to 20, empties the saved validations (VALIDADAS), then
// lets the data module prepare fresh files as at a first start. Regional
// sales points, the card layout, the presentation file and every other file
// of the folder stay.
#include <QString>
#include <QStringList>

class TDM;

// The files erase-all deletes, in the order it deletes them:
// "Validadas.cds", "Sorteio.cds", "premios.cds", "RodaSorte.cds",
// "dados.cds", then "ganha1.cds" ... "ganha20.cds".
QStringList eraseAllFileNames();

struct EraseAllOutcome {
    // Empty when "DELETE FROM VALIDADAS;" ran; otherwise the database's
    // message. The files are gone and fresh ones prepared either way, but the
    // validated cards are still in the database.
    QString databaseError;
    bool databaseCleared() const { return databaseError.isEmpty(); }
};

// Runs the erase on the data module, in this order:
//  1. closes the movement, draw-state, prize, lucky-spin and event tables one
//     by one, each followed by the delete of its file, then closes the
//     winners table and deletes "ganha1.cds" to "ganha20.cds"; a file that is
//     missing or cannot be deleted is passed over;
//  2. runs "DELETE FROM VALIDADAS;" and closes and reopens QueryVal;
//  3. runs the data module's preparation (DataModuleCreate) again.
// A failure of step 2 does not stop step 3; it comes back in the outcome.
// A failure of step 3 raises (with the database failure of step 2, if any,
// named in the same message).
EraseAllOutcome EraseAllShowData(TDM &dm);

// The operator's message for a failed emptying of the validated cards.
QString eraseAllDatabaseFailureText(const QString &databaseError);
