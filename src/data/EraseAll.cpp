#include "EraseAll.h"

#include "UnitDM.h"
#include "platform/durablefile.h"
#include "platform/files.h"
#include "platform/syserror.h"

#include <QDateTime>
#include <QDir>

namespace {

// Makes the working folder's entries (files added, renamed or deleted) last
// through a power cut.
void syncWorkingFolder()
{
    if (const int err = syncFolder(QDir::currentPath()); err != 0)
        throw EFileError(QStringLiteral("O Zera tudo não pôde confirmar no disco as mudanças da pasta de trabalho: %1.")
                             .arg(errnoPhrase(err)));
}

void writeMark()
{
    const QByteArray text = QStringLiteral("Zera tudo iniciado em %1. Enquanto este arquivo existir, a próxima abertura "
                                           "do programa termina de apagar os dados da extração.\n")
                                .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                                .toUtf8();
    try {
        writeFileDurably(resolveFile(eraseAllMarkName()), text, eraseAllMarkName());
    } catch (const EUnconfirmedWrite &e) {
        // The mark is in place, but the disk does not confirm the folder:
        // the erase does not go on, and the mark goes again, or the next
        // start would erase what the operator is told stays.
        if (!deleteFile(eraseAllMarkName()))
            throw EFileError(QStringLiteral("%1\n\nNada foi apagado, mas o arquivo '%2' não pôde ser apagado de novo: "
                                            "na próxima abertura o programa vai apagar os dados da extração. Apague "
                                            "esse arquivo antes de abrir o programa de novo se a extração deve ficar.")
                                 .arg(e.message(), eraseAllMarkName()));
        throw EFileError(QStringLiteral("%1\n\nO Zera tudo não continuou: o arquivo '%2' foi apagado de novo e nada "
                                        "foi apagado; a extração continua como estava.")
                             .arg(e.message(), eraseAllMarkName()));
    } catch (const EFileError &e) {
        throw EFileError(QStringLiteral("%1\n\nNada foi apagado: a extração continua como estava.").arg(e.message()));
    }
}

void clearMark()
{
    if (fileExists(eraseAllMarkName()) && !deleteFile(eraseAllMarkName()))
        throw EFileError(QStringLiteral("O arquivo '%1' não pôde ser apagado: na próxima abertura o programa vai "
                                        "apagar de novo os dados da extração.").arg(eraseAllMarkName()));
    syncWorkingFolder();
}

} // namespace

QString eraseAllMarkName()
{
    return QStringLiteral("ZeraTudo.em-andamento");
}

bool eraseAllInterrupted()
{
    return fileExists(eraseAllMarkName());
}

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

    // The mark first: whatever stops the erase from here on, the next start
    // finishes it.
    const bool resumed = eraseAllInterrupted();
    if (!resumed)
        writeMark();

    // The sold cards, first and in one statement: from here on they can
    // never enter a draw, whatever stops the erase later.
    try {
        dm.execSQL(QStringLiteral("DELETE FROM VALIDADAS;"));
    } catch (const AppError &e) {
        if (!resumed) {
            try {
                clearMark();
            } catch (const AppError &) {
                // The next start erases what the operator asked to erase.
            }
        }
        throw EDatabaseError(eraseAllDatabaseFailureText(e.message()));
    }
    done(QStringLiteral("VALIDADAS"));
    try {
        dm.QueryVal->close();
        dm.QueryVal->open();
    } catch (const AppError &) {
        // The preparation below opens it again (and reports a lasting failure).
    }

    // The show's files; the event file last. A table's content is being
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
    syncWorkingFolder();

    // Fresh files, as at a first start. Once the show's files are gone the
    // mark goes too, even when the preparation fails: a later start prepares
    // what is missing, and must not erase what the operator does meanwhile.
    try {
        dm.DataModuleCreate();
    } catch (...) {
        try {
            clearMark();
        } catch (const AppError &) {
        }
        throw;
    }
    clearMark();
    return {};
}

QString finishInterruptedEraseAll(TDM &dm)
{
    if (!eraseAllInterrupted())
        return QString();
    const QString finished =
        QStringLiteral("O último Zera tudo foi interrompido antes de terminar (o programa fechou ou faltou energia no "
                       "meio). Ele foi concluído agora: a extração, os prêmios, o sorteio, o movimento, a roda da sorte "
                       "e as cartelas validadas foram apagados, como tinha sido pedido.");
    try {
        EraseAllShowData(dm);
    } catch (const AppError &e) {
        if (!eraseAllInterrupted())
            throw EFileError(finished + QStringLiteral("\n\n") + e.message());   // only the preparation failed
        QString message =
            QStringLiteral("O último Zera tudo foi interrompido antes de terminar (o programa fechou ou faltou energia "
                           "no meio) e não pôde ser concluído agora:\n%1\n\nOs dados da extração podem estar apagados "
                           "só em parte. Feche o programa, corrija o problema e abra-o de novo: o Zera tudo é concluído "
                           "na abertura.")
                .arg(e.message());
        if (!dm.TableDados->active()) {
            try {
                dm.DataModuleCreate();
            } catch (const AppError &p) {
                message += QStringLiteral("\n\n") + p.message();
            }
        }
        throw EFileError(message);
    }
    return finished;
}
