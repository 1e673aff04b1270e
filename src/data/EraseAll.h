#pragma once
// Erase-all: brings the working folder back to an empty show. Empties the
// saved validations (VALIDADAS), deletes the movement, draw-state,
// lucky-spin, winners (prizes 1 to 20), prize and event files, then lets the
// data module prepare fresh files as at a first start. Regional sales
// points, the card layout, the presentation file and every other file of
// the folder stay.
//
// An interruption (a crash, a power cut) never leaves a half-erased show
// unnoticed: before its first step the erase marks itself on the disk (a
// small file of its own in the working folder, see eraseAllMarkName()), and
// it clears the mark at its end. A start that finds the mark finishes the
// erase and says so. Within the erase the sold cards go first, in one
// statement, and the event file last.
#include <QString>
#include <QStringList>

#include <functional>

class TDM;

// The file that marks an erase under way, in the working folder.
QString eraseAllMarkName();
// Whether an erase was started and never finished (its mark is there).
bool eraseAllInterrupted();

// Raises EFileError while an erase is under way (its mark is in the
// folder: the disk did not confirm its end, or something stopped it). The
// next start finishes that erase, and would take along whatever is
// recorded meanwhile: nothing new is recorded until the erase is run again
// to its end, or a start finished it.
void refuseWhileEraseUnderWay();

// The files erase-all deletes, in the order it deletes them:
// "Validadas.cds", "Sorteio.cds", "RodaSorte.cds", "ganha1.cds" ...
// "ganha20.cds", "premios.cds", then "dados.cds".
QStringList eraseAllFileNames();

struct EraseAllOutcome {
    // The erase went all the way, with something to tell: the sold cards
    // were erased, but the disk did not confirm it; the mark stays.
    QString notice;
};

// Runs the erase on the data module, in this order:
//  - writes the mark (through the durable writer); when it cannot be
//    written, raises EFileError and nothing is erased;
//  - runs "DELETE FROM VALIDADAS;" and closes and reopens QueryVal (left
//    closed when the outcome is not known); when the database refuses,
//    raises EDatabaseError and nothing at all is erased
//    (the mark goes again, unless an earlier erase had left it). A commit
//    whose sync failed is settled first (ECommitFailed): the database,
//    opened again, still holding sold cards is a refusal; without them the
//    erase goes on; when it cannot be opened again the erase goes on, but
//    the mark stays and EDatabaseError says why (the next start finishes
//    the erase);
//  - closes each table without writing it and deletes its file, in the
//    order of eraseAllFileNames(); a file that is missing is passed over;
//    one that is there and cannot be deleted stops the deletions: the mark
//    stays and, after the steps below, EFileError names the file and why;
//    then syncs the folder, so that the deletions are on the disk;
//  - runs the data module's preparation (DataModuleCreate) again; a file
//    the erase deleted that cannot be made anew is told as such;
//  - makes the database's part last (Connection::makeCommitsLasting); while the disk
//    does not confirm it the mark stays, and `notice` says so (a power cut
//    may bring the sold cards back, and the next start erases them);
//  - removes the mark and syncs the folder (also when the preparation
//    failed: what the erase had to take away is gone by then).
// `afterStep`, when given, is called after the statement and after each
// file (deleted or not there) with what was just done ("VALIDADAS" or the
// file's name).
EraseAllOutcome EraseAllShowData(TDM &dm, const std::function<void(const QString &)> &afterStep = {});

// At start-up, before the data module's preparation: when an erase was
// interrupted, finishes it (EraseAllShowData, which prepares the files) and
// returns the operator's message saying so; otherwise returns an empty text
// and does nothing. When the erase cannot be finished, or the database was
// just made by this start (`databaseJustMade`: the sold cards to erase are
// in the file that is missing), the preparation runs all the same, the
// mark stays for the next start, and EFileError is raised with a message
// that says so.
QString finishInterruptedEraseAll(TDM &dm, bool databaseJustMade);
