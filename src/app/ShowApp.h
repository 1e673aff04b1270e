#pragma once
// The program's start-up and end: single-instance check, the data module and
// the windows in their fixed order, the message loop, and the write-back of
// the tables at exit.
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class FolderLock;
class QObject;
class QString;

// The whole run: returns the exit code (0 also when another instance runs,
// 1 when there is no graphical session or the working folder cannot be read).
int RunShow(int argc, char **argv);

// Takes the working folder for this run. When another copy of the program
// holds it (one from another session: a copy of this session has ended
// silently before), or when this user may not read the folder, so that it
// cannot be locked, says so in a box and on the standard error (naming the
// rights to give in the second case, as a refusal), and returns the status
// this copy must end with, having written nothing: 0 when another copy holds
// the folder, 1 for a folder it may not read. Empty when this copy holds the
// folder. A write-protected folder locks all the same; one on a file system
// without locks is no reason to stop here.
std::optional<int> ClaimWorkingFolder(FolderLock &lock);

// Application-wide preparation, once the application object exists and
// before any window is made: names, Qt's own texts in Portuguese, type faces
// the machine lacks mapped to installed look-alikes, and the random
// generator's seed.
void InitShowApplication();

// Installs Qt's Brazilian Portuguese translations from Qt's translations
// folder (once per application object); returns how many were found. None
// found is no error: those texts then stay in English.
int LoadQtTranslations();
// The same from a given folder, every time it is called.
int InstallQtTranslations(const QString &folder);

// Creates the data module and every window, each once, in the fixed order
// (tests call this on an existing application object). Returns false when
// the database could not be opened (the message was shown); nothing else is
// created then.
bool CreateShowObjects();
// Destroys the windows and the data module (tables still open are written back).
void DestroyShowObjects();

// Called with each object right after CreateShowObjects has made it (tests
// follow the creation order with it); empty by default.
void SetShowObjectObserver(std::function<void(QObject *)> observer);

// Tells RunShow's message loop to stop (the exit's last step). Outside that
// loop (tests driving the windows themselves) it does nothing. The windows
// are not asked to close: none of their own closing steps runs.
void StopShowLoop();

// The exit's write-back: closes the movement, event, prize and winners tables
// (each written to its file when it changed or its file is missing), then
// every other table of the data module that is still open. A table that is
// not open is left alone. A table whose file was written but not confirmed
// by the disk is closed all the same: its message is kept, and the exit goes
// on. A table whose file cannot be written holds in memory only what the
// operator made since: it stays open, the others are closed all the same,
// and the exit asks what to do (ExitTables). The ball-order work file is the
// exception: rebuilt from the draw state at every selection, it is closed
// without writing.
class Table;
struct ExitTables {
    QStringList unconfirmed;          // messages of files written but not confirmed
    std::vector<Table *> closed;      // closed by the write-back, in order
    std::vector<Table *> unwritten;   // still open: their files could not be written
    QStringList unwrittenLines;       // one per table of `unwritten`: what is only in memory, and why
};
ExitTables CloseTablesForExit();
// The exit stopped after all: the tables it closed are opened again (the
// program goes on as it was; a file that cannot be read is told by the next
// command that needs it).
void ReopenTablesAfterExitStopped(const ExitTables &tables);
// What a table of the data module holds that its file cannot: a sentence for
// the operator ("Os prêmios cadastrados", "O 3o. giro (cartela ...)").
QString UnwrittenContentOf(const Table *t);
