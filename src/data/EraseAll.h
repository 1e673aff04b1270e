#pragma once
// Erase-all: brings the working folder back to an empty show. Empties the
// saved validations (VALIDADAS), deletes the movement, draw-state,
// lucky-spin, winners (prizes 1 to 20), prize and event files, then lets the
// data module prepare fresh files as at a first start. Regional sales
// points, the card layout, the presentation file and every other file of
// the folder stay.
//
// The order makes an interruption (a crash, a power cut) safe: the sold
// cards go first, in one statement, and the event file last. Stopped before
// the sold cards went, the show is whole; stopped after, the event and its
// prizes are still there although the sold cards are gone, which shows the
// erase did not finish, and a second erase completes it.
#include <QString>
#include <QStringList>

#include <functional>

class TDM;

// The files erase-all deletes, in the order it deletes them:
// "Validadas.cds", "Sorteio.cds", "RodaSorte.cds", "ganha1.cds" ...
// "ganha20.cds", "premios.cds", then "dados.cds".
QStringList eraseAllFileNames();

struct EraseAllOutcome {
    // Kept for callers that report a database failure after the files went;
    // with the sold cards erased first it is always empty (a database
    // failure now stops the erase before anything else, and is raised).
    QString databaseError;
    bool databaseCleared() const { return databaseError.isEmpty(); }
};

// Runs the erase on the data module, in this order:
//  1. runs "DELETE FROM VALIDADAS;" and closes and reopens QueryVal; when the
//     database refuses, raises EDatabaseError and nothing at all is erased;
//  2. closes each table without writing it and deletes its file, in the
//     order of eraseAllFileNames() (the winners table before "ganha1.cds");
//     a file that is missing or cannot be deleted is passed over;
//  3. runs the data module's preparation (DataModuleCreate) again.
// `afterStep`, when given, is called after the statement and after each
// file with what was just done ("VALIDADAS" or the file's name).
EraseAllOutcome EraseAllShowData(TDM &dm, const std::function<void(const QString &)> &afterStep = {});

// The operator's message for a failed emptying of the validated cards.
QString eraseAllDatabaseFailureText(const QString &databaseError);
