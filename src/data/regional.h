#pragma once
// The regional sales points: the rows of REGIONAIS (code CODREG, name
// REGIONAL) as the regional table window keeps them. Plain rules over the
// data module's regional query and a statement runner, without widgets; the
// window (UnitReg) reads its edits, asks its questions and calls these.
//
//  - A code is a whole number from 1 to 2147483647 typed with or without
//    blanks around it; anything else reads as 0 and is refused, with a
//    message saying what the field accepts (an empty field only takes the
//    focus back).
//  - A name is stored as typed, trimmed of blanks, with no length limit (the
//    engine keeps the text whole); it may be empty and need not be unique.
//  - Every change is one statement with its values bound as parameters, so a
//    name holding quotes or SQL keywords is stored as plain text. After a
//    change the query is closed and opened again to show the table as it
//    now stands.
#include "platform/database.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace regional {

// A question box to ask: its text, its title and its flags (36: Yes/No, Yes
// by default).
struct Question {
    QString text;
    QString title;
    int flags = 36;
    bool operator==(const Question &) const = default;
};

Question updateQuestion();   // saving a code that is already in the table
Question deleteQuestion();   // deleting the current row

// Runs one statement with bound values (the data module's execSQL).
using StatementRunner = std::function<void(const QString &sql, const QVariantList &params)>;

// ---------------------------------------------------------------- small rules

// The code typed: trimmed of blanks, as a whole number; 0 when the text is
// empty or not a whole number ("012" is 12).
int codeFromText(const QString &text);
// Codes the table accepts: above 0 (0 stands for "no regional" elsewhere).
bool isValidCode(int code);
// The message for a refused code, an empty (or blank) field included: what
// the field accepts. Nothing for a code the table accepts.
struct Notice {
    QString text;
    QString title;
};
std::optional<Notice> codeRefusal(const QString &codeText);
// The name typed, trimmed of leading and trailing blanks.
QString nameFromText(const QString &text);

// The statements, with their parameters in order.
QString insertStatement();   // ?1 code, ?2 name
QString updateStatement();   // ?1 name, ?2 code
QString deleteStatement();   // ?1 code

// ---------------------------------------------------------------- commands

// Closes and opens the query again (it then stands on its first row).
void reload(DataSet &regionals);

struct SaveResult {
    enum Kind {
        BadCode,     // code 0 or less: nothing done, the query untouched
        Inserted,    // a new regional
        Updated,     // an existing code, its name replaced (question answered Yes)
        Kept,        // an existing code, question answered No: no statement ran
    };
    Kind kind = BadCode;
    int code = 0;
    // Inserted or Updated by a commit the disk did not confirm, although the
    // database, opened again, holds the change: the text to show.
    QString unconfirmed;
};

// Saves the typed code and name: a new code is inserted; for a code already
// in the query `confirmUpdate` is asked and, on Yes, its name replaced. In
// every case but BadCode the query is reloaded and stands on the code's row.
// A statement the database refuses raises (ESQLError) and the query is left
// as it was, not reloaded.
// A commit that failed (ECommitFailed) left the database opened again as a
// restart opens it: the query is reloaded there, and what it holds is told.
// The change it holds comes back with `unconfirmed` said; one it does not
// hold, or a database that could not be opened again, raises EDatabaseError
// saying so, the outcome first.
SaveResult saveRegional(DataSet &regionals, const StatementRunner &run, const QString &codeText,
                        const QString &nameText, const std::function<bool()> &confirmUpdate);

// Deletes the query's current row (whatever the window's edits show) and
// reloads the query, which then stands on its first row. Returns the code
// deleted. An empty (or closed) query raises EDatabaseError: there is no
// current code, and nothing changes.
// A commit that failed is settled as for saveRegional: a deletion the
// database, opened again, holds is said in `unconfirmed` (raised as
// EUnconfirmedWrite when no text is asked for); one it does not hold raises
// EDatabaseError.
int deleteCurrentRegional(DataSet &regionals, const StatementRunner &run, QString *unconfirmed = nullptr);

// The message of that failure.
QString noCurrentRegionalMessage();

// ---------------------------------------------------------------- report

struct Row {
    QString code;
    QString name;
    bool operator==(const Row &) const = default;
};

// The query's rows in the list's order, as the report prints them, read
// without moving the query's current row.
std::vector<Row> snapshot(const DataSet &regionals);

} // namespace regional
