/*
 * Holds the edit rules of the regional table without widgets. Typed texts are trimmed and checked,
 * the insert, update and delete statements go through a runner the caller supplies, and the query
 * is then closed and reopened so it shows the change. saveRegional locates the code first to
 * choose between insert and update (asking before an update), then reloads and locates the code
 * again. When a commit fails, settleChange reloads and checks whether the change is present: it
 * returns a warning for a change that was made but not confirmed, and raises for one that was not
 * made or could not be checked. snapshot copies the rows into plain text pairs.
 */
#include "regional.h"

#include "data/validation.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <limits>

namespace regional {

namespace {

// Column names of REGIONAIS as the query returns them, used by locate and fieldByName.
const QString kCode = QStringLiteral("CODREG");
const QString kName = QStringLiteral("REGIONAL");

// What a change of the table is, for the texts told after a failed commit.
struct Change {
    QString made;      // "A regional 12 foi gravada, mas o disco não confirmou ..."
    QString notMade;   // "A regional 12 não foi gravada"
    QString unknown;   // "Não se sabe se a regional 12 foi gravada"
};

// A change whose commit failed: the connection was opened again as a
// restart opens it (or could not be). The query is reloaded there and
// `holds` tells whether it has the change. Returns the text to show for a
// change it holds; raises EDatabaseError for one it does not hold, or when
// the outcome cannot be read.
QString settleChange(DataSet &regionals, const ECommitFailed &failure, const Change &change,
                     const std::function<bool()> &holds)
{
    // The check is handed to settledOutcome as a lambda. It reloads first so the query reflects
    // the database as reopened, then asks `holds`.
    const CommitOutcome outcome = settledOutcome(failure, [&] {
        reload(regionals);
        return holds();
    });
    // The three texts are given in the order not made, made, unknown; tell receives the outcome
    // and the failure's message to choose and build the text.
    const QString text = CommitTexts{
        change.notMade + QStringLiteral(": o banco de dados não confirmou a gravação e, aberto de novo, continua como "
                                        "estava. Tente de novo depois de corrigir o problema."),
        change.made,
        change.unknown + QStringLiteral(": o banco de dados não confirmou a gravação e não pôde ser aberto de novo. "
                                        "Feche o programa, corrija o problema e abra-o de novo; depois confira a "
                                        "tabela das regionais."),
    }.tell(outcome, failure.message());
    // Only a change that was made but not confirmed returns normally. The other outcomes become
    // EDatabaseError, so a caller never treats a change that was not made as done.
    if (outcome != CommitOutcome::MadeUnconfirmed)
        throw EDatabaseError(text);
    return text;
}

// Whether the query has the code with that name.
bool holdsRegional(DataSet &regionals, int code, const QString &name)
{
    // Both the code and the exact name must match, so after a failed update a row still carrying
    // the old name counts as not holding the change.
    return regionals.locate(kCode, {code}) && regionals.fieldByName(kName).asString() == name;
}

} // namespace

Question updateQuestion()
{
    return {QStringLiteral("Atualiza mesmo o texto do registro? "), QStringLiteral("Atualiza do registro"), 36};
}

Question deleteQuestion()
{
    return {QStringLiteral("Deleta mesmo o registro? "), QStringLiteral("Deleção de registro"), 36};
}

int codeFromText(const QString &text)
{
    int v = 0;
    // Blanks are trimmed before parsing. Text that is not a whole number reads 0, which
    // isValidCode then refuses.
    return TryStrToInt(TrimBlanks(text), v) ? v : 0;
}

bool isValidCode(int code)
{
    // Zero and negatives are refused, so 0 also serves as "no valid code".
    return code > 0;
}

std::optional<Notice> codeRefusal(const QString &codeText)
{
    const QString typed = TrimBlanks(codeText);
    // " 12 " passes. An empty text gets the not-typed wording; "-3" or "abc" gets the not-accepted
    // wording, which quotes what was typed.
    if (!typed.isEmpty() && isValidCode(codeFromText(typed)))
        return std::nullopt;
    const QString what = typed.isEmpty() ? QStringLiteral("O código da regional não foi digitado")
                                         : QStringLiteral("O código \"%1\" não foi aceito").arg(typed);
    return Notice{what + QStringLiteral(": o código da regional deve ser um número inteiro de 1 a %1, só com algarismos.")
                             .arg(std::numeric_limits<int>::max()),
                  QStringLiteral("Código da regional")};
}

QString nameFromText(const QString &text)
{
    return TrimBlanks(text);
}

QString insertStatement()
{
    // The placeholders are numbered: the insert binds code then name, the update binds name then
    // code, and saveRegional passes its values in those orders.
    return QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?1,?2);");
}

QString updateStatement()
{
    return QStringLiteral("UPDATE REGIONAIS SET REGIONAL=?1 WHERE CODREG=?2;");
}

QString deleteStatement()
{
    return QStringLiteral("DELETE FROM REGIONAIS WHERE CODREG=?1;");
}

void reload(DataSet &regionals)
{
    // Closing and opening again is what makes the changes run through the separate runner appear
    // in this query.
    regionals.close();
    regionals.open();
}

SaveResult saveRegional(DataSet &regionals, const StatementRunner &run, const QString &codeText,
                        const QString &nameText, const std::function<bool()> &confirmUpdate)
{
    SaveResult result;
    result.code = codeFromText(codeText);
    // An invalid code returns at once: nothing is located, asked or run, and result.kind keeps its
    // default.
    if (!isValidCode(result.code))
        return result;
    const QString name = nameFromText(nameText);
    const QString code = QString::number(result.code);
    try {
        // confirmUpdate is asked only when the code already exists. The kind is set before run so
        // that, if the commit fails, the catch knows whether to word its texts for an insert or an
        // update; Kept runs no statement, so it never reaches the catch.
        if (!regionals.locate(kCode, {result.code})) {
            result.kind = SaveResult::Inserted;
            run(insertStatement(), {result.code, name});
        } else if (confirmUpdate()) {
            result.kind = SaveResult::Updated;
            run(updateStatement(), {name, result.code});
        } else {
            result.kind = SaveResult::Kept;
        }
    } catch (const ECommitFailed &e) {
        const Change change = result.kind == SaveResult::Inserted
            ? Change{QStringLiteral("A regional %1 foi gravada, mas o disco não confirmou a gravação; o banco de "
                                    "dados, aberto de novo, a tem. Ela pode se perder numa falta de energia ou se a "
                                    "mídia for retirada: confira a tabela das regionais depois de corrigir o problema.")
                         .arg(code),
                     QStringLiteral("A regional %1 não foi gravada").arg(code),
                     QStringLiteral("Não se sabe se a regional %1 foi gravada").arg(code)}
            : Change{QStringLiteral("O nome da regional %1 foi atualizado, mas o disco não confirmou a gravação; o "
                                    "banco de dados, aberto de novo, tem o nome novo. Ele pode voltar a ser o de antes "
                                    "numa falta de energia ou se a mídia for retirada: confira a tabela das regionais "
                                    "depois de corrigir o problema.")
                         .arg(code),
                     QStringLiteral("O nome da regional %1 não foi atualizado").arg(code),
                     QStringLiteral("Não se sabe se o nome da regional %1 foi atualizado").arg(code)};
        // For an update the check looks for the new name. If settleChange raises, the reload and
        // locate below are skipped.
        result.unconfirmed = settleChange(regionals, e, change, [&] { return holdsRegional(regionals, result.code, name); });
    }
    // Leaves the reloaded query on the saved code for every kind, Kept included.
    reload(regionals);
    regionals.locate(kCode, {result.code});
    return result;
}

QString noCurrentRegionalMessage()
{
    return QStringLiteral("Não há regional para deletar: a tabela das regionais está vazia.");
}

int deleteCurrentRegional(DataSet &regionals, const StatementRunner &run, QString *unconfirmed)
{
    // An open query with no current row means an empty table, and reading the code there would not
    // name the problem.
    if (regionals.active() && regionals.currentRow() < 0)
        throw EDatabaseError(noCurrentRegionalMessage());
    const Field f = regionals.fieldByName(kCode);   // raises on a closed query
    if (f.isNull())
        throw EDatabaseError(noCurrentRegionalMessage());
    const int code = f.asInteger();
    try {
        run(deleteStatement(), {code});
    } catch (const ECommitFailed &e) {
        const QString c = QString::number(code);
        // Here the change counts as held when the code can no longer be located.
        const QString told = settleChange(regionals, e,
                                          {QStringLiteral("A regional %1 foi deletada, mas o disco não confirmou a "
                                                          "gravação; o banco de dados, aberto de novo, já não a tem. "
                                                          "Ela pode voltar numa falta de energia ou se a mídia for "
                                                          "retirada: confira a tabela das regionais depois de corrigir "
                                                          "o problema.")
                                               .arg(c),
                                           QStringLiteral("A regional %1 não foi deletada").arg(c),
                                           QStringLiteral("Não se sabe se a regional %1 foi deletada").arg(c)},
                                          [&] { return !regionals.locate(kCode, {code}); });
        // This line is reached only when settleChange returned, meaning the delete was made but
        // not confirmed. Without an out-parameter the warning is raised as EUnconfirmedWrite; with
        // one it is stored and the code is returned as for a normal delete.
        reload(regionals);
        if (!unconfirmed)
            throw EUnconfirmedWrite(told);
        *unconfirmed = told;
        return code;
    }
    reload(regionals);
    return code;
}

std::vector<Row> snapshot(const DataSet &regionals)
{
    std::vector<Row> rows;
    // A missing column does not raise: its values come out empty, and so do null values.
    const int codeCol = regionals.fieldIndex(kCode);
    const int nameCol = regionals.fieldIndex(kName);
    const int n = regionals.recordCount();
    rows.reserve(size_t(n));
    auto text = [](const QVariant &v) { return v.isNull() ? QString() : v.toString(); };
    for (int r = 0; r < n; ++r)
        rows.push_back({codeCol < 0 ? QString() : text(regionals.valueAt(r, codeCol)),
                        nameCol < 0 ? QString() : text(regionals.valueAt(r, nameCol))});
    return rows;
}

} // namespace regional
