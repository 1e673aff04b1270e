#include "EraseAll.h"

#include "UnitDM.h"
#include "platform/files.h"

namespace {

// Closes a table before its file goes. Closing writes a changed table; when
// that write fails the table is closed without writing instead: its content
// is being erased, and an open table would keep the preparation from
// creating the fresh file.
void closeForErase(Table *t)
{
    try {
        t->close();
    } catch (const AppError &) {
        const QString name = t->fileName();
        t->setFileName(QString());   // a table without a file name closes without writing
        try {
            t->close();
        } catch (const AppError &) {
        }
        t->setFileName(name);
    }
}

} // namespace

QStringList eraseAllFileNames()
{
    QStringList names{QStringLiteral("Validadas.cds"), QStringLiteral("Sorteio.cds"), QStringLiteral("premios.cds"),
                      QStringLiteral("RodaSorte.cds"), QStringLiteral("dados.cds")};
    for (int prize = 1; prize <= 20; ++prize)
        names << QStringLiteral("ganha%1.cds").arg(prize);
    return names;
}

QString eraseAllDatabaseFailureText(const QString &databaseError)
{
    return QStringLiteral("Os arquivos da extração foram apagados, mas as cartelas validadas não puderam ser "
                          "apagadas do banco de dados:\n%1\n\nAs cartelas validadas continuam registradas. "
                          "Use Zera tudo de novo para apagá-las.")
        .arg(databaseError);
}

EraseAllOutcome EraseAllShowData(TDM &dm)
{
    EraseAllOutcome outcome;

    // 1. The show's files, each table closed before its file is deleted.
    const std::pair<Table *, const char *> files[] = {
        {dm.TableVal, "Validadas.cds"}, {dm.TableSort, "Sorteio.cds"}, {dm.TablePre, "premios.cds"},
        {dm.TableRod, "RodaSorte.cds"}, {dm.TableDados, "dados.cds"},
    };
    for (const auto &[table, file] : files) {
        closeForErase(table);
        deleteFile(QString::fromLatin1(file));
    }
    closeForErase(dm.TableGanha);
    for (int prize = 1; prize <= 20; ++prize)
        deleteFile(QStringLiteral("ganha%1.cds").arg(prize));

    // 2. The validated cards.
    try {
        dm.execSQL(QStringLiteral("DELETE FROM VALIDADAS;"));
    } catch (const AppError &e) {
        outcome.databaseError = e.message();
    }
    try {
        dm.QueryVal->close();
        dm.QueryVal->open();
    } catch (const AppError &) {
        // The preparation below opens it again (and reports a lasting failure).
    }

    // 3. Fresh files, as at a first start.
    try {
        dm.DataModuleCreate();
    } catch (const AppError &e) {
        if (outcome.databaseCleared())
            throw;
        throw EDatabaseError(eraseAllDatabaseFailureText(outcome.databaseError) + QStringLiteral("\n\n")
                             + e.message());
    }
    return outcome;
}
