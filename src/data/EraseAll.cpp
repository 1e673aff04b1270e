#include "EraseAll.h"

#include "UnitDM.h"
#include "platform/files.h"

QStringList eraseAllFileNames()
{
    QStringList names{QStringLiteral("Validadas.cds"), QStringLiteral("Sorteio.cds"), QStringLiteral("RodaSorte.cds")};
    for (int prize = 1; prize <= 20; ++prize)
        names << QStringLiteral("ganha%1.cds").arg(prize);
    names << QStringLiteral("premios.cds") << QStringLiteral("dados.cds");
    return names;
}

QString eraseAllDatabaseFailureText(const QString &databaseError)
{
    return QStringLiteral("As cartelas validadas não puderam ser apagadas do banco de dados:\n%1\n\n"
                          "Nada foi apagado: a extração continua como estava. Use Zera tudo de novo.")
        .arg(databaseError);
}

EraseAllOutcome EraseAllShowData(TDM &dm, const std::function<void(const QString &)> &afterStep)
{
    auto done = [&afterStep](const QString &what) {
        if (afterStep)
            afterStep(what);
    };

    // 1. The sold cards, first and in one statement: from here on they can
    // never enter a draw, whatever stops the erase later.
    try {
        dm.execSQL(QStringLiteral("DELETE FROM VALIDADAS;"));
    } catch (const AppError &e) {
        throw EDatabaseError(eraseAllDatabaseFailureText(e.message()));
    }
    done(QStringLiteral("VALIDADAS"));
    try {
        dm.QueryVal->close();
        dm.QueryVal->open();
    } catch (const AppError &) {
        // The preparation below opens it again (and reports a lasting failure).
    }

    // 2. The show's files; the event file last. A table's content is being
    // erased: it is closed without writing.
    Table *const tableOf[] = {dm.TableVal, dm.TableSort, dm.TableRod};
    for (Table *t : tableOf)
        t->closeWithoutWriting();
    dm.TableGanha->closeWithoutWriting();
    for (const QString &file : eraseAllFileNames()) {
        if (file == QLatin1String("premios.cds"))
            dm.TablePre->closeWithoutWriting();
        else if (file == QLatin1String("dados.cds"))
            dm.TableDados->closeWithoutWriting();
        deleteFile(file);
        done(file);
    }

    // 3. Fresh files, as at a first start.
    dm.DataModuleCreate();
    return {};
}
