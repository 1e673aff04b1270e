#include "EraseAll.h"

#include "UnitDM.h"
#include "platform/database.h"
#include "platform/durablefile.h"
#include "platform/files.h"
#include "platform/syserror.h"
#include "platform/table.h"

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

namespace {

// The sold cards could not be erased and the database still holds them.
// Begun now, the erase stops with nothing erased: the mark goes again. A
// resumed erase keeps its mark (the next start tries again) and says
// nothing of the rest, which an earlier try may have erased.
[[noreturn]] void refuseErase(const QString &failure, bool resumed)
{
    if (resumed)
        throw EDatabaseError(QStringLiteral("As cartelas validadas não puderam ser apagadas do banco de dados:\n%1")
                                 .arg(failure));
    try {
        clearMark();
    } catch (const AppError &) {
        if (eraseAllInterrupted())
            throw EDatabaseError(
                QStringLiteral("As cartelas validadas não puderam ser apagadas do banco de dados:\n%1\n\nNada foi "
                               "apagado agora, mas o arquivo '%2' não pôde ser apagado: na próxima abertura o programa "
                               "vai terminar o Zera tudo e apagar os dados da extração. Apague esse arquivo antes de "
                               "abrir o programa de novo se a extração deve ficar.")
                    .arg(failure, eraseAllMarkName()));
    }
    throw EDatabaseError(eraseAllDatabaseFailureText(failure));
}

// The sold cards erased by a commit the disk did not confirm.
QString erasedUnconfirmedText(const QString &failure)
{
    return QStringLiteral("As cartelas validadas foram apagadas do banco de dados, mas o disco não confirmou a "
                          "gravação; o banco de dados, aberto de novo, está sem elas, e o Zera tudo foi concluído. "
                          "Numa falta de energia elas podem voltar: se as cartelas validadas aparecerem de novo, use o "
                          "Zera tudo mais uma vez.\n\n%1")
        .arg(failure);
}

// The database could not be opened again after the commit failed.
QString erasedUnknownText(const QString &failure)
{
    return QStringLiteral("Não se sabe se as cartelas validadas foram apagadas: o banco de dados não confirmou a "
                          "gravação e não pôde ser aberto de novo. Os arquivos da extração foram apagados, e o Zera "
                          "tudo fica marcado para ser concluído na próxima abertura do programa: feche o programa, "
                          "corrija o problema e abra-o de novo.\n\n%1")
        .arg(failure);
}

// The preparation's failure, told of the files this erase deleted: a file
// it could not create anew had been there, and what it held is erased.
QString preparationFailureText(QString text, const QStringList &deleted)
{
    for (const QString &name : deleted)
        text.replace(missingFileNotCreatedSentence(name),
                     QStringLiteral("O arquivo '%1' foi apagado pelo Zera tudo, com tudo o que tinha, mas um arquivo "
                                    "novo, vazio, não pôde ser criado no lugar dele.")
                         .arg(name));
    return text;
}

} // namespace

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
    // never enter a draw, whatever stops the erase later. A commit whose
    // sync failed is settled by the database, opened again as a restart
    // would open it: what it holds then decides. When it cannot be opened
    // again, nobody knows: the erase goes on and its mark stays, so that the
    // next start finishes it.
    EraseAllOutcome outcome;
    QString databaseUnknown;
    try {
        dm.execSQL(QStringLiteral("DELETE FROM VALIDADAS;"));
    } catch (const ECommitFailed &e) {
        if (!e.reopened()) {
            databaseUnknown = e.message();
        } else {
            int left = -1;
            try {
                left = dm.DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS;")).rows.at(0).at(0).toInt();
            } catch (const AppError &) {
            }
            if (left > 0)
                refuseErase(e.message(), resumed);
            if (left < 0)
                databaseUnknown = e.message();
            else
                outcome.notice = erasedUnconfirmedText(e.message());
        }
    } catch (const AppError &e) {
        refuseErase(e.message(), resumed);
    }
    done(QStringLiteral("VALIDADAS"));
    try {
        dm.QueryVal->close();
        if (databaseUnknown.isEmpty())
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
    QStringList deleted;
    for (const QString &file : eraseAllFileNames()) {
        if (file == QLatin1String("premios.cds"))
            dm.TablePre->closeWithoutWriting();
        else if (file == QLatin1String("dados.cds"))
            dm.TableDados->closeWithoutWriting();
        if (deleteFile(file))
            deleted << file;
        done(file);
    }
    syncWorkingFolder();

    // Fresh files, as at a first start. Once the show's files are gone the
    // mark goes too, even when the preparation fails: a later start prepares
    // what is missing, and must not erase what the operator does meanwhile.
    // Only a database whose sold cards may still be there keeps it.
    try {
        dm.DataModuleCreate();
    } catch (const AppError &e) {
        const QString told = preparationFailureText(e.message(), deleted);
        if (!databaseUnknown.isEmpty())
            throw EDatabaseError(erasedUnknownText(databaseUnknown) + QStringLiteral("\n\n") + told);
        try {
            clearMark();
        } catch (const AppError &) {
        }
        if (told == e.message())
            throw;
        const auto *file = dynamic_cast<const EFileError *>(&e);
        throw EFileError(told, file ? file->sysErrno() : 0);
    } catch (...) {
        if (databaseUnknown.isEmpty()) {
            try {
                clearMark();
            } catch (const AppError &) {
            }
        }
        throw;
    }
    if (!databaseUnknown.isEmpty())
        throw EDatabaseError(erasedUnknownText(databaseUnknown));
    clearMark();
    return outcome;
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
