#pragma once
// Card validation: how a sold card gets into the draw. Plain rules over the
// movement table, the saved-validations query and the database connection,
// without widgets; the validation window (UnitVal) calls them and shows what
// they report.
//
//  - The typed card: its two input forms (11 characters: number, digit and
//    authentication code; any other length: number and check digit), the
//    checks in their order, the batch/entry numbering and the batch roll-over.
//  - Saving movement rows and imported rows into VALIDADAS: one decision per
//    row, one transaction, a row leaves its table only after its insert went
//    in and was committed.
//  - Range validation: the checks, the stop at the first card already in the
//    movement or saved, one transaction for the cards before the stop.
//  - Removing a typed card or a batch, discarding the movement, finding a
//    saved card.
#include "platform/database.h"
#include "platform/table.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace validation {

// An information box to show: its text and its title.
struct Notice {
    QString text;
    QString title;
    bool operator==(const Notice &) const = default;
};

// ---------------------------------------------------------------- texts

Notice needPasswordNotice();        // 11 characters while no password is set
Notice wrongCodeNotice();           // 11 characters, code differs
Notice needCodeFormNotice();        // other length while a password is set
Notice wrongDigitNotice();          // check digit differs
Notice badBatchNotice();            // batch outside 0..9999
Notice entryTakenNotice();          // batch (not 0) and entry already in the movement
Notice hasCodeNoPasswordNotice();   // save: a row carries a code, no password set
Notice noCodeWithPasswordNotice();  // save: a row carries no code, a password is set
Notice discardQuestion();           // "descartar o movimento" question (Yes/No, No default)
Notice discardWordNotice();         // "Confirma" without DESCARTAR
Notice cardNotFoundNotice();        // finding a saved card that is not there

// "Validações salvas: " + count (the saved-count panel).
QString savedCountCaption(int count);
// "Cartelas validadas: " + count (the saved-count panel after an import).
QString importedCountCaption(int count);
// "Salvar as " + n + " cartelas importadas", or "Salvar a cartela importada"
// for one (the import command panel).
QString importCommandCaption(int rows);

// ---------------------------------------------------------------- small rules

// A field read as a whole number; 0 when the text is not one.
int wholeNumberOr0(const QString &text);
// The confirmation word typed, trimmed, equals the word ("EXCLUI").
bool confirms(const QString &typed, const QString &word);
// The discard word must match exactly, blanks included.
bool discardConfirmed(const QString &typed);
// Card numbers of the bank: 1..99,999.
bool isCard(long long n);

// ---------------------------------------------------------------- typed card

// The result of reading the typed card (before the movement is consulted).
struct TypedCard {
    enum Status {
        Empty,           // nothing typed: nothing happens
        NeedPassword,    // 11 characters, no password: notice
        WrongCode,       // 11 characters, code differs: notice
        NeedCodeForm,    // any other length, password set: notice
        WrongDigit,      // check digit differs: notice
        OutOfRange,      // card number outside 1..99,999: silent stop
        Card,            // a card to place into the movement
    };
    Status status = Empty;
    bool elevenDigitForm = false;
    // Whether the typed number becomes the last card read (state.aa), which
    // happens once its check digit or code is right, even when the number is
    // out of range; an 11-digit number out of range stops before that.
    bool setsLastCard = false;
    int number = 0;          // the card number read (0 when not one)
    QString numberText;      // the characters taken as the number
    int digit = 0;           // dg11 of the number text (Card only)
    QString code;            // verified code (11-digit form), empty otherwise
    std::optional<Notice> notice() const;
};

// Reads the typed text by its length and the password state. Raises
// EConvertError when the number part is not a whole number (or holds a
// non-digit) and when the code cannot be computed (installation number).
TypedCard readTypedCard(const QString &text, const QString &senha, int copia);

// The unit-level values of the validation window: the last card typed, the
// batch in force and the next entry. 0 when the program starts.
struct TypedState {
    int aa = 0;
    int wlote = 0;
    int wlan = 0;
};

// The texts of the window's fields that a typed card reads.
struct TypedFields {
    QString regional;   // EditReg
    QString batch;      // EditLoteAt
    QString entry;      // EditOrdem
    QString card;       // EditVal
};

struct TypedResult {
    enum Kind {
        Nothing,       // silent stop: fields and movement unchanged
        Message,       // stop with `notice`
        InMovement,    // the card is already in the movement: removal panel
        Added,         // the card was appended to the movement
    };
    Kind kind = Nothing;
    Notice notice;          // Message
    QString lote, lan;      // InMovement: that record's batch and entry
    bool rolledOver = false;   // Added: entry 100 taken, the batch moved on;
                               // the movement must be written (rewriteMovement)
};

// The whole typed card, in its order: read and check the text, look for the
// card in the movement, take the batch and entry, append the record and move
// the numbering on. `beforeAppend` runs right before the record is appended
// (the beep). Raises as readTypedCard does; nothing is added then.
TypedResult enterTypedCard(DataSet &movement, TypedState &state, const TypedFields &fields,
                           const QString &senha, int copia, const std::function<void()> &beforeAppend = {});

// The batch roll-over's write: closes the movement (writing its file) and
// opens it again.
void rewriteMovement(Table &movement);

// Puts the card enterTypedCard just added (`added`) on disk: the movement's
// file is written, on a roll-over by rewriteMovement. A card that cannot
// reach the disk is not taken: its record leaves the movement again (so the
// movement is what the file holds), the batch and entry in `state` go back to
// the card's own, and EFileError is raised with the write failure followed by
// typedCardNotRecordedSentence. A file written whose folder the disk did not
// confirm holds the card: it stays taken, with the numbering moved on, and
// EUnconfirmedWrite is raised saying that the card was recorded.
void recordTypedCard(Table &movement, TypedState &state, const TypedResult &added);

// "A cartela N não foi registrada; digite-a de novo ..." with what to do
// first: wait for room on a full disk ("quando houver espaço"), free the
// writing of a write-protected file or medium, or mend the failure named.
QString typedCardNotRecordedSentence(int card, const EFileError &failure);

// The check-digit calculator: nothing for an empty text, otherwise the notice
// "O dígito da cartela <s> é <d>". Raises EConvertError for a non-digit.
std::optional<Notice> digitCalculator(const QString &text);

// Name of the regional with that code in the regional query (which is left
// on that row), or empty when none has it.
QString regionalName(DataSet &regionals, int code);

// ---------------------------------------------------------------- saving rows

// What happens to one movement or import row.
enum class RowAction {
    Insert,
    KeepHasCode,     // carries a code while no password is set (notice)
    KeepNoCode,      // carries no code while a password is set (notice)
    KeepWrongCode,   // its code differs from the one computed now
    KeepUnreadable,  // a value cannot be read, or the number is not a card
};

// The decision for a row's number and code under the password state.
// Raises EConvertError when the code cannot be computed.
RowAction decideRow(int numero, const QString &code, const QString &senha, int copia);

struct SaveReport {
    int rows = 0;        // rows looked at
    int inserted = 0;    // rows inserted (and taken out of their table)
    int alreadySaved = 0;   // movement rows found saved as they stand, taken out
    std::optional<Notice> notice;   // at most one per save
    // The code of a row could not be computed: the save stopped there (the
    // rows before it were saved), the caller shows the error after the
    // notice and does not refresh the saved list.
    std::exception_ptr error;
    // The saved rows are in the database but the table's file could not be
    // written after them: the caller refreshes the saved list, then shows it.
    // Its message says first how many rows are saved (so they are not typed
    // again), then the write failure. The import table stays marked changed,
    // so its next write tries again; the movement takes the saved rows back
    // instead (see saveMovement). When `error` is set too, its message tells
    // both failures and fileError is empty.
    std::exception_ptr fileError;
    // Set when the save's commit failed (ECommitFailed): the database was
    // settled (opened again as a restart would open it), and `inserted` is
    // what it holds of this save: CommitOutcome::NotMade, nothing;
    // MadeUnconfirmed, rows a restart shows saved although the disk did not
    // confirm them; Unknown, the database could not be settled. Every row
    // then stays in its table (what the disk did not confirm may yet be
    // lost), and commitFailure is the failure's message. saveMovement and
    // saveImport tell it: in fileError when rows were saved (the caller
    // refreshes the saved list first), in `error` otherwise.
    std::optional<CommitOutcome> commit;
    QString commitFailure;
    // Rows found saved already (rowsAlreadySaved) that stay in their table,
    // because the database's part could not be made lasting on the disk
    // (Connection::makeCommitsLasting failed: why, in heldBackFailure).
    // saveMovement and saveImport tell it after the rest, in fileError (or
    // `error` when set): the rows are saved but stay until the disk confirms.
    int heldBack = 0;
    QString heldBackFailure;
};

// Saves the rows of a movement-layout dataset into VALIDADAS, in the
// dataset's order. Rows to insert go in one transaction; a row the database
// refuses (a card saved before) stays, without a message; any other database
// failure rolls everything back and is raised, leaving every row in place.
// Only after the commit are the saved rows deleted from the dataset; a
// commit that failed is reported in SaveReport::commit instead.
// `progress(visited, count)` is called for every row looked at.
SaveReport saveRows(DataSet &rows, Connection &db, const QString &senha, int copia,
                    const std::function<void(int, int)> &progress = {});

// The rows of a movement-layout dataset that VALIDADAS already holds as they
// stand: the same card, batch, entry and code (an empty code matches a saved
// row without one). A crash between a save's commit and the rewrite of the
// movement file leaves such rows behind. A card saved with other data is a
// card typed again and is not among them. 0-based rows, ascending; a row
// whose values cannot be read is not among them.
std::vector<int> rowsAlreadySaved(DataSet &rows, Connection &db);

// The sentence that says how many movement rows were found saved already
// and taken out ("N cartelas já estavam salvas e foram retiradas do movimento.").
QString alreadySavedSentence(int count);
// The same for the rows of an import file ("... retiradas do arquivo importado.").
QString alreadySavedInImportSentence(int count);

// What a failed rewrite after a save means: "N cartelas foram salvas no banco
// de dados, mas o arquivo do movimento não pôde ser regravado sem elas. Não
// as digite de novo: ..." (the movement), and the same for an import file.
QString movementNotRewrittenSentence(int saved);
QString importNotRewrittenSentence(int saved);

// "Salvar o movimento": the movement's file is written first (so a typed
// card is on disk before it goes to the database), then saveRows; the rows
// left that were saved already as they stand (rowsAlreadySaved) are taken
// out too, once the database's part is lasting on the disk (a commit the
// disk did not confirm may have put them there; while the disk does not
// confirm it they stay: SaveReport::heldBack), and the end-of-save notice
// says how many (the sentence follows the inconsistency notice when there
// is one). Then the file is written
// again, so that the saved cards leave it at once (a crash later must not
// bring them back into the movement); the database has synced its commit
// by then. When that write is refused (the file stays as it was), the
// movement takes back the rows it held before the save, as the file holds
// them, so nothing is left to write at the exit; fileError says that the
// saved cards stay in the movement until the next save takes them out as
// saved already (and the notice no longer counts rows taken out). A file
// written without them that the disk did not confirm holds what the
// movement holds: fileError is then an EUnconfirmedWrite, the disk's doubt
// followed by "N cartelas foram salvas no banco de dados e retiradas do
// movimento; ...".
// When the database part fails after the first write of the file
// failed, the error raised (or SaveReport::error) tells both failures.
// A commit that failed leaves every card in the movement and its file as
// they were, and says what the database holds (SaveReport::commit).
SaveReport saveMovement(Table &movement, Connection &db, const QString &senha, int copia,
                        const std::function<void(int, int)> &progress = {});

// ---------------------------------------------------------------- import

// Checks that an opened import table is a movement: the fields Numero,
// Digito, Lote, Lan and Regional as integers (CodAut is optional). Raises
// EDatabaseError naming what is wrong.
void checkImportLayout(const DataSet &table);

// Largest import file accepted; a file above it is refused before it is read
// (a whole movement of every card of the bank is a few megabytes).
constexpr qint64 kMaxImportFileBytes = 32LL * 1024 * 1024;

// Closing the import table (before the next import, at the exit). The import
// file is the operator's, not the show's: it is written back only when saving
// took rows out of it and it is still there (saveImport writes it at once; a
// write that failed then is tried once more here); a failure to write it never
// blocks anything: the table is closed anyway and the failure comes back as
// the text to show (empty when there is nothing to say, also when saveImport
// told that failure already). An unchanged table, or one whose file has gone
// (a stick pulled out), closes without writing.
QString closeImportFile(Table &import);

// Opening an import file: the import table is closed as closeImportFile does
// (its warning comes back in `closeWarning`), pointed at the file and opened.
// Refused with a clear message, the file untouched: a file the program holds
// open itself (its own movement, event, ... the same file however it is reached), a
// file larger than kMaxImportFileBytes (before reading it), a file that
// cannot be read, is not one of our dataset files or is not a movement.
// Returns the number of rows loaded.
int openImportFile(Table &import, const QString &fileName, QString *closeWarning = nullptr);

// Saving the imported rows: as saveRows; raises when no file is open. Then,
// as for the movement, the rows already saved as they stand leave the table
// once the database's part is lasting on the disk (SaveReport::heldBack
// otherwise), with the count said (alreadySavedInImportSentence), and the import file is
// written at once without the saved rows (not made again when it has gone);
// a failed write comes back in fileError (importNotRewrittenSentence first;
// for one written but not confirmed, the disk's doubt, then what was taken out).
SaveReport saveImport(Table &import, Connection &db, const QString &senha, int copia,
                      const std::function<void(int, int)> &progress = {});

// ---------------------------------------------------------------- range

struct RangeResult {
    std::optional<Notice> refusal;   // the range was refused: nothing saved
    int inserted = 0;                // cards saved
    // The cards were saved by a commit whose sync failed: the database,
    // opened again, holds them, but the disk did not confirm them. The text
    // to show once the saved list is refreshed.
    QString unconfirmed;
    std::optional<Notice> stop;      // a card of the range was in the movement or saved
    bool complete() const { return !refusal && !stop; }
};

// Range validation from the texts of the range panel. The cards before the
// first one found in the saved list (as last opened) or in the movement (a
// card in both is named as saved) are saved in one transaction with batch 0,
// entry 0 and no code. A database failure commits the cards before it and is
// raised. A commit that failed is settled first (ECommitFailed): when the
// database, opened again, holds none of the cards, or could not be opened
// again, EDatabaseError says so; when it holds them, they count as saved and
// `unconfirmed` says the disk did not confirm them.
// `progress` hears (cards saved, cards to save) as the saving goes on.
RangeResult validateRange(const QString &regionalText, const QString &firstText, const QString &lastText,
                          DataSet &movement, DataSet &savedList, Connection &db,
                          const std::function<void(int, int)> &progress = {});

// ---------------------------------------------------------------- removals

// Removing the card last typed (aa) from the movement after "EXCLUI". When it
// was the entry typed last in the batch in force, the next card takes its
// entry. Returns false when the card is not in the movement.
bool removeTypedCard(DataSet &movement, TypedState &state);

// Removing every entry of the batch typed in `batchText` from the movement.
// Returns how many entries left; 0 for a text that is not a whole number or a
// batch not in the movement.
int removeBatch(DataSet &movement, const QString &batchText);

// Discarding the movement: every record deleted, then the (empty) file written.
void discardMovement(Table &movement);

// The saved list's current row, for "Retirar cartela".
struct SavedCard {
    int numero = 0;
    QString label;    // Numero + "-" + Digito
    QString lote;
    QString lan;
};
std::optional<SavedCard> currentSavedCard(DataSet &savedList);

// "Retirar cartela": the saved card leaves VALIDADAS. Returns an empty text
// when the removal was committed. A commit that failed is settled first
// (ECommitFailed): when the database, opened again, no longer holds the
// card, it is removed, and the text returned says that the disk did not
// confirm it (the caller refreshes the saved list, then shows it); when the
// database still holds it, or could not be opened again, EDatabaseError
// says so, the outcome first.
QString removeSavedCard(Connection &db, const SavedCard &card);

// Moves the saved list to the card typed (without its digit); false when the
// text is not a whole number or the card is not in the list.
bool findSavedCard(DataSet &savedList, const QString &text);

// Statements of this module (bound values only).
QString insertRowSQL();
QString insertRangeSQL();
QString deleteSavedSQL();

} // namespace validation
