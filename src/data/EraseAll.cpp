#include "EraseAll.h"

#include "UnitDM.h"
#include "platform/database.h"
#include "platform/durablefile.h"
#include "platform/files.h"
#include "platform/syserror.h"
#include "platform/table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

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

void refuseWhileEraseUnderWay()
{
    if (!eraseAllInterrupted())
        return;
    throw EFileError(QStringLiteral("O Zera tudo ainda não foi concluído: o arquivo '%1' continua na pasta de "
                                    "trabalho, e a próxima abertura do programa termina de apagar os dados da "
                                    "extração, com o que for registrado até lá. Por isso nada pode ser registrado "
                                    "agora. Corrija o problema que o Zera tudo informou e execute-o de novo, ou "
                                    "feche o programa e abra-o de novo.")
                         .arg(eraseAllMarkName()));
}

QStringList eraseAllFileNames()
{
    QStringList names{QStringLiteral("Validadas.cds"), QStringLiteral("Sorteio.cds"), QStringLiteral("RodaSorte.cds")};
    for (int prize = 1; prize <= 20; ++prize)
        names << QStringLiteral("ganha%1.cds").arg(prize);
    names << QStringLiteral("premios.cds") << QStringLiteral("dados.cds");
    return names;
}

namespace {

// The operator's message for a refused emptying of the validated cards.
QString eraseAllDatabaseFailureText(const QString &databaseError)
{
    return QStringLiteral("As cartelas validadas não puderam ser apagadas do banco de dados:\n%1\n\n"
                          "Nada foi apagado: a extração continua como estava. Use Zera tudo de novo.")
        .arg(databaseError);
}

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

// The sold cards erased by a commit the disk did not confirm, and not made
// lasting since: a power cut may bring them back, and only the next start,
// with the mark, erases them for good.
QString erasedUnconfirmedText(const QString &failure, const QString &confirmFailure)
{
    QString text = QStringLiteral("As cartelas validadas foram apagadas do banco de dados, mas o disco não confirmou a "
                                  "gravação, nem numa nova tentativa; os arquivos da extração foram apagados. Numa "
                                  "falta de energia as cartelas validadas podem voltar: o Zera tudo fica marcado e é "
                                  "concluído na próxima abertura do programa. Feche o programa, corrija o problema e "
                                  "abra-o de novo antes de cadastrar a nova extração.\n\n%1")
                       .arg(failure);
    if (!confirmFailure.isEmpty() && confirmFailure != failure)
        text += QStringLiteral("\n\n") + confirmFailure;
    return text;
}

// The database could not be opened again after the commit failed.
QString erasedUnknownText(const QString &failure)
{
    return QStringLiteral("Não se sabe se as cartelas validadas foram apagadas: o banco de dados não confirmou a "
                          "gravação e não pôde ser aberto de novo. O Zera tudo fica marcado para ser concluído na "
                          "próxima abertura do programa: feche o programa, corrija o problema e abra-o de novo.\n\n%1")
        .arg(failure);
}

// A show file that is there and could not be deleted: the erase stopped at it.
QString fileNotDeletedText(const QString &name, int error, const QStringList &left)
{
    return QStringLiteral("O Zera tudo não pôde apagar o arquivo '%1': %2. Ele parou nesse arquivo, e continuam na "
                          "pasta de trabalho: %3. O Zera tudo fica marcado para ser concluído na próxima abertura do "
                          "programa: feche o programa, corrija o problema e abra-o de novo.")
        .arg(name, errnoPhrase(error), left.join(QStringLiteral(", ")));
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

// How the erase of the sold cards went. Neither text set: the commit is
// made (and, once the database is confirmed below, lasting).
struct SoldCardsErase {
    QString unknown;       // the database could not say whether they are gone
    QString unconfirmed;   // gone, by a commit the disk did not confirm
};

// The sold cards, in one statement: from here on they can never enter a
// draw, whatever stops the erase later. A commit whose sync failed is
// settled by the database, opened again as a restart would open it: what it
// holds then decides. When it cannot be opened again, nobody knows.
SoldCardsErase eraseSoldCards(TDM &dm, bool resumed)
{
    SoldCardsErase result;
    try {
        dm.execSQL(QStringLiteral("DELETE FROM VALIDADAS;"));
    } catch (const ECommitFailed &e) {
        const CommitOutcome erased = settledOutcome(e, [&dm] {
            return dm.DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS;")).rows.at(0).at(0).toInt() == 0;
        });
        if (erased == CommitOutcome::NotMade)
            refuseErase(e.message(), resumed);
        else if (erased == CommitOutcome::Unknown)
            result.unknown = e.message();
        else
            result.unconfirmed = e.message();
    } catch (const AppError &e) {
        refuseErase(e.message(), resumed);
    }
    return result;
}

// The saved validations' query shows the emptied table (left closed when
// the database is not known).
void reloadSavedValidations(TDM &dm, bool databaseKnown)
{
    try {
        dm.QueryVal->close();
        if (databaseKnown)
            dm.QueryVal->open();
    } catch (const AppError &) {
        // The preparation opens it again (and reports a lasting failure).
    }
}

// The show's files deleted, in the order of eraseAllFileNames(); the event
// file last. Their tables' content is being erased: they are closed
// without writing. A file that is not there is passed over; one that is
// there and cannot be deleted stops the deletions.
struct FilesErase {
    QStringList deleted;
    QString failure;   // the file that could not be deleted, and why
};

FilesErase deleteShowFiles(TDM &dm, const std::function<void(const QString &)> &done)
{
    for (Table *t : {dm.TableVal, dm.TableSort, dm.TableRod, dm.TableGanha, dm.TablePre, dm.TableDados})
        t->closeWithoutWriting();
    FilesErase result;
    const QStringList names = eraseAllFileNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &file = names[i];
        if (!fileExists(file)) {
            done(file);
            continue;
        }
        if (::unlink(QFile::encodeName(resolveFile(file)).constData()) != 0) {
            const int error = errno;
            QStringList left;
            for (qsizetype j = i; j < names.size(); ++j)
                if (fileExists(names[j]))
                    left << resolveFile(names[j]);
            result.failure = fileNotDeletedText(file, error, left);
            return result;
        }
        result.deleted << file;
        done(file);
    }
    return result;
}

// Fresh files, as at a first start; returns its failure, told of the files
// this erase deleted (empty when there was none).
QString prepareAfresh(TDM &dm, const QStringList &deleted, int *sysErrno)
{
    try {
        dm.DataModuleCreate();
    } catch (const AppError &e) {
        const auto *file = dynamic_cast<const EFileError *>(&e);
        *sysErrno = file ? file->sysErrno() : 0;
        return preparationFailureText(e.message(), deleted);
    }
    return QString();
}

// Whether the database's part of the erase is on the disk for good: every
// commit of its log made lasting. Returns why not (empty when it is).
QString confirmDatabase(TDM &dm)
{
    try {
        dm.DBRegLoc.makeCommitsLasting();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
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

    const SoldCardsErase cards = eraseSoldCards(dm, resumed);
    done(QStringLiteral("VALIDADAS"));
    reloadSavedValidations(dm, cards.unknown.isEmpty());

    const FilesErase files = deleteShowFiles(dm, done);
    syncWorkingFolder();

    int preparationErrno = 0;
    const QString preparationFailure = prepareAfresh(dm, files.deleted, &preparationErrno);

    // The mark goes once the show's files are gone and the database's part
    // is on the disk for good, even when the preparation failed: a later
    // start prepares what is missing, and must not erase what the operator
    // does meanwhile. Anything less keeps it, and the next start finishes
    // the erase.
    const QString notConfirmed = cards.unknown.isEmpty() ? confirmDatabase(dm) : QString();
    auto withPreparation = [&preparationFailure](const QString &text) {
        return preparationFailure.isEmpty() ? text : text + QStringLiteral("\n\n") + preparationFailure;
    };
    if (!files.failure.isEmpty()) {
        QString text = files.failure;
        if (!cards.unknown.isEmpty())
            text += QStringLiteral("\n\n") + erasedUnknownText(cards.unknown);
        throw EFileError(withPreparation(text));
    }
    if (!cards.unknown.isEmpty())
        throw EDatabaseError(withPreparation(erasedUnknownText(cards.unknown)));
    EraseAllOutcome outcome;
    if (!notConfirmed.isEmpty()) {
        outcome.notice = erasedUnconfirmedText(cards.unconfirmed.isEmpty() ? notConfirmed : cards.unconfirmed,
                                               notConfirmed);
        if (!preparationFailure.isEmpty())
            throw EDatabaseError(withPreparation(outcome.notice));
        return outcome;
    }
    try {
        clearMark();
    } catch (const AppError &e) {
        throw EFileError(withPreparation(e.message()));
    }
    if (!preparationFailure.isEmpty())
        throw EFileError(preparationFailure, preparationErrno);
    return outcome;
}

QString finishInterruptedEraseAll(TDM &dm, bool databaseJustMade)
{
    if (!eraseAllInterrupted())
        return QString();
    if (databaseJustMade) {
        // The sold cards to erase are in the database that is missing: an
        // erase finished on the new, empty one would leave them validated.
        QString message = QStringLiteral(
            "O último Zera tudo foi interrompido antes de terminar (o programa fechou ou faltou energia no meio), e o "
            "banco de dados RegShow.db não estava na pasta de trabalho. O Zera tudo não foi concluído no banco de "
            "dados novo, vazio, que foi criado. Se o arquivo RegShow.db foi movido, feche o programa, coloque-o de "
            "volta na pasta de trabalho e abra o programa de novo: o Zera tudo é concluído na abertura. Se ele não "
            "existe mais, use o Zera tudo de novo.");
        try {
            dm.DataModuleCreate();
        } catch (const AppError &p) {
            message += QStringLiteral("\n\n") + p.message();
        }
        throw EFileError(message);
    }
    const QString finished =
        QStringLiteral("O último Zera tudo foi interrompido antes de terminar (o programa fechou ou faltou energia no "
                       "meio). Ele foi concluído agora: a extração, os prêmios, o sorteio, o movimento, a roda da sorte "
                       "e as cartelas validadas foram apagados, como tinha sido pedido.");
    try {
        // An erase whose database part the disk does not confirm is not finished.
        if (const EraseAllOutcome outcome = EraseAllShowData(dm); !outcome.notice.isEmpty())
            throw EDatabaseError(outcome.notice);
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
