#include "regional.h"

#include "data/validation.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <limits>

namespace regional {

namespace {

const QString kCode = QStringLiteral("CODREG");
const QString kName = QStringLiteral("REGIONAL");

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
    return TryStrToInt(TrimBlanks(text), v) ? v : 0;
}

bool isValidCode(int code)
{
    return code > 0;
}

std::optional<Notice> codeRefusal(const QString &codeText)
{
    const QString typed = TrimBlanks(codeText);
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
    regionals.close();
    regionals.open();
}

SaveResult saveRegional(DataSet &regionals, const StatementRunner &run, const QString &codeText,
                        const QString &nameText, const std::function<bool()> &confirmUpdate)
{
    SaveResult result;
    result.code = codeFromText(codeText);
    if (!isValidCode(result.code))
        return result;
    const QString name = nameFromText(nameText);
    if (!regionals.locate(kCode, {result.code})) {
        run(insertStatement(), {result.code, name});
        result.kind = SaveResult::Inserted;
    } else if (confirmUpdate()) {
        run(updateStatement(), {name, result.code});
        result.kind = SaveResult::Updated;
    } else {
        result.kind = SaveResult::Kept;
    }
    reload(regionals);
    regionals.locate(kCode, {result.code});
    return result;
}

QString noCurrentRegionalMessage()
{
    return QStringLiteral("Não há regional para deletar: a tabela das regionais está vazia.");
}

int deleteCurrentRegional(DataSet &regionals, const StatementRunner &run)
{
    if (regionals.active() && regionals.currentRow() < 0)
        throw EDatabaseError(noCurrentRegionalMessage());
    const Field f = regionals.fieldByName(kCode);   // raises on a closed query
    if (f.isNull())
        throw EDatabaseError(noCurrentRegionalMessage());
    const int code = f.asInteger();
    run(deleteStatement(), {code});
    reload(regionals);
    return code;
}

std::vector<Row> snapshot(const DataSet &regionals)
{
    std::vector<Row> rows;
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
