#include "UnitDM.h"

#include "EraseAll.h"
#include "cardexport.h"
#include "cardlayout.h"
#include "drawreport.h"
#include "platform/durablefile.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/pendingnotice.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

TDM *DM = nullptr;

namespace {

Table *makeTable(QObject *owner, const char *objectName, const QString &file, const QString &index)
{
    auto *t = new Table(owner);
    t->setObjectName(QString::fromLatin1(objectName));
    t->setFileName(file);
    if (!index.isEmpty())
        t->setIndexFieldNames(index);
    return t;
}

Query *makeQuery(QObject *owner, const char *objectName, Connection *c, const QString &sql)
{
    auto *q = new Query(owner);
    q->setObjectName(QString::fromLatin1(objectName));
    q->setConnection(c);
    q->setSQL(sql);
    return q;
}

// A new table in memory, as its file starts: its fields, no record.
template <void (*define)(Table *)>
void createNewEmpty(Table *t)
{
    define(t);
    t->createDataSet();
}

// The new event record: today's date and "Única".
void createNewDados(Table *t)
{
    TDM::defineDados(t);
    t->createDataSet();
    t->append();
    t->fieldByName(QStringLiteral("Data")).setAsDate(QDate::currentDate());
    t->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Única"));
    t->post();
}

} // namespace

QStringList workingFolderDataFiles()
{
    QStringList names{QStringLiteral("dados.cds"),     QStringLiteral("premios.cds"),   QStringLiteral("Sorteio.cds"),
                      QStringLiteral("Validadas.cds"), QStringLiteral("OldVali.cds"),   QStringLiteral("RodaSorte.cds"),
                      QStringLiteral("apresenta.cds"), ordemFileName(),                 todosGFileName(),
                      cardlayout::layoutFileName(),    cardlayout::issuedCardFileName(), cardexport::fileName(),
                      eraseAllMarkName(),              pendingNoticesFileName()};
    for (int premio = 1; premio <= 20; ++premio)
        names << ganhaFileName(premio);
    return names;
}

QStringList removeLeftoverScratchFiles(const QString &folder)
{
    QHash<QString, QString> spelling;   // lower case -> the program's own spelling
    for (const QString &name : workingFolderDataFiles())
        spelling.insert(name.toLower(), name);
    // The winners file of any prize, "ganha" + prize number + ".cds".
    static const QRegularExpression winners(QStringLiteral("^ganha[1-9][0-9]*\\.cds$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // A damaged file's copy: "<name>.danificado", "<name>.danificado2", ... up to 999.
    static const QRegularExpression damagedCopy(QStringLiteral("^(.+)\\.danificado(?:[2-9]|[1-9][0-9]{1,2})?$"));
    QDir dir(folder);
    const QStringList present = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QSet<QString> presentSet(present.begin(), present.end());
    // A data file is written under the program's spelling of its name, or
    // under the name of the entry that differs from it only in letter case
    // when only that one is there (files of the working folder are found
    // regardless of case).
    auto writtenName = [&](const QString &name) {
        const QString lower = name.toLower();
        const QString own = winners.match(name).hasMatch() ? lower : spelling.value(lower);
        if (own.isEmpty())
            return false;
        return name == own || (presentSet.contains(name) && !presentSet.contains(own));
    };
    QStringList removed;
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QString target = scratchFileTarget(entry);
        if (target.isEmpty())
            continue;
        if (const QRegularExpressionMatch m = damagedCopy.match(target); m.hasMatch())
            target = m.captured(1);
        if (writtenName(target) && QFile::remove(dir.filePath(entry)))
            removed << entry;
    }
    return removed;
}

TDM::TDM(const QByteArray &databaseKey, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    TableDados = makeTable(this, "TableDados", QStringLiteral("dados.cds"), QString());
    TablePre = makeTable(this, "TablePre", QStringLiteral("premios.cds"), QStringLiteral("Premio"));
    TableSort = makeTable(this, "TableSort", QStringLiteral("Sorteio.cds"), QStringLiteral("Premio"));
    TableVal = makeTable(this, "TableVal", QStringLiteral("Validadas.cds"), QStringLiteral("Lote;Lan;Numero"));
    TableOldVal = makeTable(this, "TableOldVal", QStringLiteral("OldVali.cds"), QStringLiteral("Lote;Lan;Numero"));
    TableRod = makeTable(this, "TableRod", QStringLiteral("RodaSorte.cds"), QStringLiteral("PremioRod"));
    TableGanha = makeTable(this, "TableGanha", QStringLiteral("ganha1.cds"), QStringLiteral("Numero"));
    TableOrd = makeTable(this, "TableOrd", QStringLiteral("ordem.cds"), QStringLiteral("Hora"));
    TableApr = makeTable(this, "TableApr", QStringLiteral("apresenta.cds"), QString());
    TableImp = makeTable(this, "TableImp", QString(), QStringLiteral("Lote;Lan;Numero"));
    // The event and the prizes reach the disk at every change: a crash in the
    // middle of the show must not bring back an event without its prizes.
    TableDados->setWriteThrough(true);
    TablePre->setWriteThrough(true);

    SQLExeRL = makeQuery(this, "SQLExeRL", &DBRegLoc, QString());
    QueryVal = makeQuery(this, "QueryVal", &DBRegLoc, QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;"));
    QueryReg = makeQuery(this, "QueryReg", &DBRegLoc, QStringLiteral("SELECT * FROM REGIONAIS;"));
    QueryGiro = makeQuery(this, "QueryGiro", &DBRegLoc, QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;"));

    auto source = [this](const char *name, DataSet *ds) {
        auto *d = new DataSource(ds, this);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    DataPre = source("DataPre", TablePre);
    DataTableVal = source("DataTableVal", TableVal);
    DataVal = source("DataVal", QueryVal);
    DataImp = source("DataImp", TableImp);
    DataGanha = source("DataGanha", TableGanha);
    DataRod = source("DataRod", TableRod);
    DataReg = source("DataReg", QueryReg);

    connect(TablePre, &DataSet::afterScroll, this, &TDM::TablePreAfterScroll);

    // A power cut in the middle of a write leaves its scratch file behind.
    removeLeftoverScratchFiles(QDir::currentPath());

    // The connection opens as the module comes into being, making a new,
    // empty database when there is none (a first start needs it); a
    // database that cannot be opened stops the start-up (the caller ends
    // the program). A show without its database is told.
    const bool databaseMade = !fileExists(databaseFileName());
    const QString databaseMissing = databaseMade ? missingDatabaseNotice() : QString();
    DBRegLoc.open(resolveFile(databaseFileName()), databaseKey);

    // A failure of the preparation is shown and start-up goes on.
    QString told;
    runGuarded([this, &told, databaseMade, &databaseMissing] {
        try {
            prepareAtStart(databaseMade);
            if (!databaseMissing.isEmpty())
                throw EFileError(databaseMissing);
        } catch (const AppError &e) {
            told = e.message();
            if (databaseMissing.isEmpty() || told == databaseMissing)
                throw;
            told = databaseMissing + QStringLiteral("\n\n") + told;
            throw EFileError(told);
        }
    });
    // The operator has closed the box: the notices it held are not told again.
    noticesSeen(told);
}

QString TDM::databaseFileName()
{
    return QStringLiteral("RegShow.db");
}

void TDM::prepareAtStart(bool databaseMade)
{
    // An erase that a crash cut short is finished first (it prepares the
    // files itself), and the operator is told.
    const QString finished = finishInterruptedEraseAll(*this, databaseMade);
    if (finished.isEmpty())
        DataModuleCreate();
    else
        MessageBox(finished, QStringLiteral("Zera tudo concluído"), MB_OK_INFO);
}

QString TDM::missingDatabaseNotice()
{
    if (!folderHoldsAShow())
        return QString();
    const QString text = QStringLiteral(
        "O banco de dados %1 não estava na pasta de trabalho, que guarda os dados de uma extração. Um banco de dados "
        "novo, vazio, foi criado: as cartelas validadas e as regionais desta extração não estão nele. Se o arquivo %1 "
        "foi movido ou renomeado, feche o programa, coloque-o de volta na pasta de trabalho e abra o programa de "
        "novo.").arg(databaseFileName());
    // Kept until seen: a start after a crash finds the new database and
    // could not tell it again.
    try {
        keepNoticeUntilSeen(databaseFileName(), text);
    } catch (const AppError &) {
        // Told by this start all the same.
    }
    return text;
}

bool TDM::folderHoldsAShow()
{
    // A show under way: an erase, winners, prizes, a draw, spins or cards
    // typed into the movement (which only a start with its database made).
    if (eraseAllInterrupted())
        return true;
    for (int premio = 1; premio <= 20; ++premio)
        if (fileExists(ganhaFileName(premio)))
            return true;
    for (const char *name : {"premios.cds", "Sorteio.cds", "RodaSorte.cds", "Validadas.cds"}) {
        if (!fileExists(QLatin1String(name)))
            continue;
        Table t;
        t.setFileName(QLatin1String(name));
        try {
            t.open();
            const bool records = !t.isEmpty();
            t.closeWithoutWriting();
            if (records)
                return true;
        } catch (const AppError &) {
            // A damaged file is told by the preparation.
        }
    }
    return false;
}

TDM::~TDM()
{
    // Every table still open is written back, each on its own.
    // The import file is not the show's: it is never written here.
    TableImp->closeWithoutWriting();
    for (Table *t : {TableVal, TableDados, TablePre, TableGanha, TableSort, TableRod,
                     TableOrd, TableApr, TableOldVal}) {
        try {
            if (t->active())
                t->close();
        } catch (const AppError &) {
            // Nothing more can be done at this point of the exit.
        }
    }
    DBRegLoc.close();
    if (DM == this)
        DM = nullptr;
}

void TDM::defineDados(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("Data"), FieldType::Date);
    t->addFieldDef(QStringLiteral("Chances"), FieldType::String, 13);
}

void TDM::definePremios(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("NomePremio"), FieldType::String, 60);
    t->addFieldDef(QStringLiteral("Dezenas"), FieldType::Integer);
}

// The draw state: a prize's fields, then how its draw went.
void TDM::defineSorteio(Table *t)
{
    definePremios(t);
    t->addFieldDef(QStringLiteral("Situacao"), FieldType::String, 20);
    t->addFieldDef(QStringLiteral("Ganhadores"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Pedras"), FieldType::String, 225);
    for (int ball = 1; ball <= 75; ++ball) {
        t->addFieldDef(QStringLiteral("D%1").arg(ball), FieldType::String, 1);
        t->addFieldDef(QStringLiteral("H%1").arg(ball), FieldType::String, 10);
    }
}

void TDM::defineValidadas(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Digito"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Lan"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("CodAut"), FieldType::String, 5);
    t->addFieldDef(QStringLiteral("Regional"), FieldType::Integer);
}

void TDM::defineRodaSorte(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("PremioRod"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Numero"), FieldType::String, 8);
    for (int i = 1; i <= 6; ++i)
        t->addFieldDef(QStringLiteral("S%1").arg(i), FieldType::String, 1);
    t->addFieldDef(QStringLiteral("SDig"), FieldType::String, 1);
    t->addFieldDef(QStringLiteral("Lote"), FieldType::String, 4);
    t->addFieldDef(QStringLiteral("Lan"), FieldType::String, 3);
    t->addFieldDef(QStringLiteral("Regional"), FieldType::Integer);
}

void TDM::execSQL(const QString &sql, const QVariantList &params)
{
    SQLExeRL->setSQL(sql);
    SQLExeRL->setParams(params);
    SQLExeRL->execSQL();
}

namespace {

// A missing file of a table is made anew (when it cannot be, the table holds
// the new start in memory); what the operator must hear of it is noted.
void createIfMissing(QStringList &notes, Table *t, void (*fresh)(Table *))
{
    if (fileExists(t->fileName()))
        return;
    try {
        const QString note = createMissingFile(*t, [fresh](Table &table) { fresh(&table); });
        if (!note.isEmpty())
            notes << note;
    } catch (const AppError &e) {
        notes << e.message();
    }
}

// Opens the table's file; a damaged one starts anew (see openRenewingDamaged).
void openOrNote(QStringList &notes, Table *t, void (*fresh)(Table *), const QString &whatToRedo)
{
    try {
        const QString renewed = openRenewingDamaged(*t, [fresh](Table &table) { fresh(&table); }, whatToRedo);
        if (!renewed.isEmpty())
            notes << renewed;
    } catch (const AppError &e) {
        notes << e.message();
    }
}

} // namespace

void TDM::DataModuleCreate()
{
    // A file that exists but cannot be read leaves its table closed, so that
    // nothing is written over it; the rest of the preparation still runs and
    // the failure is reported at its end. A damaged one whose bytes the table
    // kept aside starts anew, as a new file would, so that the show goes on;
    // what it held must be typed again, and the report at the end says so.
    // A new start that cannot be written stops nothing either: the table
    // holds it in memory, the damaged file stays (or the missing one stays
    // missing), and the report says why. Every such note (and a file
    // written whose folder the disk did not confirm) is collected here.
    QStringList startupNotes;
    openShowFiles(startupNotes);
    renewEmptyMovement();
    const OldMovement old = prepareMovement(startupNotes);
    openSpinResults(startupNotes);
    prepareDatabaseTables();
    reportStartNotes(startupNotes, old);
}

// The event record (dados.cds), the prizes (premios.cds) and the draw
// state (Sorteio.cds).
void TDM::openShowFiles(QStringList &startupNotes)
{
    // The event record, dados.cds.
    createIfMissing(startupNotes, TableDados, createNewDados);
    openOrNote(startupNotes, TableDados, createNewDados,
               QStringLiteral("A extração voltou à data de hoje e à chance \"Única\": informe de novo a data e as "
                              "chances da extração."));

    // The prizes, premios.cds.
    createIfMissing(startupNotes, TablePre, createNewEmpty<definePremios>);
    openOrNote(startupNotes, TablePre, createNewEmpty<definePremios>,
               QStringLiteral("A lista de prêmios começou vazia: os prêmios precisam ser cadastrados de novo."));

    // The draw state, Sorteio.cds.
    createIfMissing(startupNotes, TableSort, createNewEmpty<defineSorteio>);
    openOrNote(startupNotes, TableSort, createNewEmpty<defineSorteio>,
               QStringLiteral("O sorteio começou do início: os prêmios precisam ser selecionados e as pedras já "
                              "sorteadas chamadas de novo."));
}

void TDM::renewEmptyMovement()
{
    // An empty movement file (Validadas.cds) is made anew, empty, in the
    // current shape; every failure is ignored. It is written over the old
    // one, so the file keeps its owner, group and rights, and a file that
    // cannot be written stays as it was.
    try {
        TableVal->open();
        const bool empty = TableVal->isEmpty();
        TableVal->closeWithoutWriting();
        if (empty) {
            createNewEmpty<defineValidadas>(TableVal);
            try {
                TableVal->close();
            } catch (...) {
                TableVal->closeWithoutWriting();
                throw;
            }
        }
    } catch (const AppError &) {
    }
}

// The movement (Validadas.cds), with an old movement carried over.
TDM::OldMovement TDM::prepareMovement(QStringList &startupNotes)
{
    // A movement file of the old format (no CodAut) is set aside for the
    // carry-over. When an earlier carry-over left "OldVali.cds" behind, the
    // two old movements are joined in it first: neither is lost. A failure
    // here keeps both files as they are, lets the rest of the preparation
    // run and is reported at its end.
    OldMovement old;
    bool movementUnreadable = false;
    if (fileExists(QStringLiteral("OldVali.cds")))
        dropDamagedOldMovement(startupNotes);
    if (fileExists(QStringLiteral("Validadas.cds"))) {
        openOrNote(startupNotes, TableVal, createNewEmpty<defineValidadas>,
                   QStringLiteral("O movimento começou vazio: as cartelas que estavam nele precisam ser digitadas "
                                  "de novo."));
        movementUnreadable = !TableVal->active();
        if (!movementUnreadable && !TableVal->findField(QStringLiteral("CodAut")).isValid()) {
            TableVal->closeWithoutWriting();
            try {
                if (fileExists(QStringLiteral("OldVali.cds")))
                    joinOldMovements();
                else if (!renameFile(QStringLiteral("Validadas.cds"), QStringLiteral("OldVali.cds")))
                    throw EFileError(QStringLiteral("não foi possível renomear Validadas.cds para OldVali.cds."));
            } catch (const AppError &e) {
                old.failure = e.message();
            }
        }
    }

    // A new, empty movement when none is left.
    createIfMissing(startupNotes, TableVal, createNewEmpty<defineValidadas>);

    // Carry the old movement over. A card already in the movement (an
    // earlier carry-over stopped before the old file went) is not added twice.
    if (old.failure.isEmpty() && !movementUnreadable && TableVal->active()
        && fileExists(QStringLiteral("OldVali.cds"))) {
        try {
            carryOldMovement();
        } catch (const EUnconfirmedWrite &e) {
            // The movement's file holds the carried cards; the disk did not
            // confirm it, so the old file stays for the next start.
            old.unconfirmed = unconfirmedButRecorded(
                e.message(), QStringLiteral("As cartelas do movimento de validação antigo foram registradas no "
                                            "movimento atual; não as digite de novo. O arquivo OldVali.cds foi "
                                            "mantido: na próxima abertura ele é conferido com o movimento, sem "
                                            "repetir cartelas, e então apagado."));
        } catch (const AppError &e) {
            old.failure = e.message();
        }
    }
    return old;
}

// The lucky-spin results, RodaSorte.cds.
void TDM::openSpinResults(QStringList &startupNotes)
{
    createIfMissing(startupNotes, TableRod, createNewEmpty<defineRodaSorte>);
    openOrNote(startupNotes, TableRod, createNewEmpty<defineRodaSorte>,
               QStringLiteral("Os resultados da roda da sorte começaram vazios: os giros que estavam nele não "
                              "aparecem mais."));
}

// The saved validations and the regionals in the database.
void TDM::prepareDatabaseTables()
{
    // RegShow.db must be connected (it opens with the module).
    if (!DBRegLoc.connected())
        throw EDatabaseError(DBRegLoc.notOpenText());

    // The saved validations (VALIDADAS), a table made when missing.
    try {
        QueryVal->open();
    } catch (const EDatabaseError &) {
        execSQL(QStringLiteral("CREATE TABLE VALIDADAS (NUMERO INTEGER ,DIGITO INTEGER ,LOTE INTEGER ,LAN INTEGER, "
                               "CODAUT CHAR(5), REGIONAL INTEGER DEFAULT 0,PRIMARY KEY(NUMERO));"));
        QueryVal->open();
    }

    // A VALIDADAS table without the authentication code gets the column.
    if (!QueryVal->findField(QStringLiteral("CodAut")).isValid()) {
        execSQL(QStringLiteral("ALTER TABLE VALIDADAS ADD CODAUT CHAR(5) DEFAULT \"\";"));
        QueryVal->close();
        QueryVal->open();
    }

    // One without the regional code gets it too (a failure here is ignored).
    if (!QueryVal->findField(QStringLiteral("Regional")).isValid()) {
        try {
            QueryVal->close();
            execSQL(QStringLiteral("ALTER TABLE VALIDADAS ADD REGIONAL INTEGER DEFAULT 0;"));
        } catch (const AppError &) {
        }
        try {
            QueryVal->open();
        } catch (const AppError &) {
        }
    }

    // The regional sales points (REGIONAIS), a table made when missing.
    try {
        QueryReg->open();
    } catch (const EDatabaseError &) {
        execSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS REGIONAIS (CODREG INTEGER ,REGIONAL CHAR(30) ,PRIMARY KEY(CODREG));"));
        QueryReg->open();
    }
}

void TDM::reportStartNotes(QStringList startupNotes, const OldMovement &old)
{
    // The start-up notes (what could not be read, created or carried over,
    // or was written unconfirmed) are reported once all the rest is ready,
    // after the notices of damaged files that an earlier run kept and
    // nobody saw (it ended before its box was closed).
    QStringList notSeen;
    for (const QString &notice : noticesFromEarlierRuns())
        notSeen << QStringLiteral("Aviso de uma abertura anterior, repetido porque o programa terminou antes de ele "
                                  "ser fechado:\n") + notice;
    if (const QString damage = noticesFileDamage(); !damage.isEmpty())
        notSeen.prepend(damage);
    startupNotes = notSeen + startupNotes;
    if (!old.unconfirmed.isEmpty())
        startupNotes << old.unconfirmed;
    if (!old.failure.isEmpty())
        startupNotes << oldMovementFailureText(old.failure);
    if (!startupNotes.isEmpty())
        throw EFileError(startupNotes.join(QStringLiteral("\n\n")));
}

QString TDM::oldMovementFailureText(const QString &reason)
{
    return QStringLiteral("O movimento de validação antigo não pôde ser passado para o movimento atual: %1\n\n"
                          "Os arquivos Validadas.cds e OldVali.cds foram mantidos como estavam e nenhuma cartela "
                          "foi perdida. Feche o programa, libere espaço no disco ou corrija a permissão da pasta de "
                          "trabalho e abra o programa de novo: a passagem é feita na abertura. Se o erro continuar, "
                          "guarde uma cópia dos dois arquivos antes de qualquer outra coisa.")
        .arg(reason);
}

void TDM::dropDamagedOldMovement(QStringList &notes)
{
    // An old movement that cannot be read cannot be carried over: once its
    // bytes are kept aside it goes, and its cards must be typed again.
    try {
        TableOldVal->open();
        TableOldVal->closeWithoutWriting();
    } catch (const EDamagedFile &e) {
        if (e.copy().isEmpty())
            return;   // the carry-over reports it
        const QString note = e.message()
                             + QStringLiteral(" A cópia guarda tudo o que o arquivo tinha; o movimento antigo foi "
                                              "deixado de lado: as cartelas dele precisam ser digitadas de novo.");
        // The word of it is on the disk before the file goes: a crash
        // before the operator has seen it leaves it to the next start.
        try {
            keepNoticeUntilSeen(e.copy(), note);
        } catch (const EUnconfirmedWrite &) {
            // In place.
        } catch (const EFileError &) {
            return;   // the file stays, and the carry-over reports it
        }
        if (!deleteFile(QStringLiteral("OldVali.cds"))) {
            dropNotice(e.copy());
            return;   // the carry-over reports it
        }
        notes << note;
    } catch (const AppError &) {
        // Unreadable for another reason: the carry-over reports it.
    }
}

void TDM::joinOldMovements()
{
    // Both "Validadas.cds" (old format) and "OldVali.cds" hold old movements:
    // the records of the first that the second lacks are added to it, it is
    // written, and only then does the first go.
    Table current;
    current.setFileName(QStringLiteral("Validadas.cds"));
    current.open();
    TableOldVal->open();
    try {
        QSet<int> held;
        const int oldNumero = TableOldVal->fieldIndex(QStringLiteral("Numero"));
        for (int i = 0, n = TableOldVal->recordCount(); i < n; ++i)
            held.insert(TableOldVal->valueAt(i, oldNumero).toInt());
        const int curNumero = current.fieldIndex(QStringLiteral("Numero"));
        const QStringList names{QStringLiteral("Numero"), QStringLiteral("Digito"), QStringLiteral("Lote"),
                                QStringLiteral("Lan")};
        for (int i = 0, n = current.recordCount(); i < n; ++i) {
            if (held.contains(current.valueAt(i, curNumero).toInt()))
                continue;
            TableOldVal->append();
            for (const QString &name : names) {
                const int col = current.fieldIndex(name);
                if (col >= 0 && TableOldVal->fieldIndex(name) >= 0)
                    TableOldVal->fieldByName(name).setValue(current.valueAt(i, col));
            }
            TableOldVal->post();
        }
        TableOldVal->saveToFile();
    } catch (...) {
        TableOldVal->closeWithoutWriting();
        current.closeWithoutWriting();
        throw;
    }
    TableOldVal->closeWithoutWriting();
    current.closeWithoutWriting();
    if (!deleteFile(QStringLiteral("Validadas.cds")))
        throw EFileError(QStringLiteral("o arquivo Validadas.cds (do formato antigo) não pôde ser apagado depois "
                                        "de copiado para OldVali.cds."));
}

void TDM::carryOldMovement()
{
    // A movement that could not be created is held in memory only.
    const bool inMemoryOnly = TableVal->holdsUnwrittenNewStart();
    TableOldVal->open();
    QList<int> carried;
    QSet<int> held;
    const int valNumero = TableVal->fieldIndex(QStringLiteral("Numero"));
    for (int i = 0, n = TableVal->recordCount(); i < n; ++i)
        held.insert(TableVal->valueAt(i, valNumero).toInt());
    TableOldVal->first();
    while (!TableOldVal->eof()) {
        try {
            const QVariant numero = TableOldVal->fieldByName(QStringLiteral("Numero")).value();
            const QVariant digito = TableOldVal->fieldByName(QStringLiteral("Digito")).value();
            const QVariant lote = TableOldVal->fieldByName(QStringLiteral("Lote")).value();
            const QVariant lan = TableOldVal->fieldByName(QStringLiteral("Lan")).value();
            if (!held.contains(numero.toInt())) {
                TableVal->append();
                TableVal->fieldByName(QStringLiteral("Numero")).setValue(numero);
                TableVal->fieldByName(QStringLiteral("Digito")).setValue(digito);
                TableVal->fieldByName(QStringLiteral("Lote")).setValue(lote);
                TableVal->fieldByName(QStringLiteral("Lan")).setValue(lan);
                TableVal->post();
                held.insert(numero.toInt());
                carried << numero.toInt();
            }
        } catch (const AppError &) {
            if (TableVal->state() == DataSet::Insert || TableVal->state() == DataSet::Edit)
                TableVal->cancel();
        }
        TableOldVal->next();
    }
    TableOldVal->closeWithoutWriting();
    // The carried records must not depend on the next close: write them now,
    // before the old file goes, so a crash in between loses nothing. One the
    // disk did not confirm is in the file; the old file stays all the same.
    try {
        TableVal->saveToFile();
    } catch (const EUnconfirmedWrite &) {
        throw;
    } catch (const EFileError &) {
        // Not written: the movement goes back to what its file holds, and
        // the old cards wait in OldVali.cds for the next start, so that
        // closing has nothing of them to write.
        if (inMemoryOnly) {
            for (const int numero : std::as_const(carried))
                if (TableVal->locate(QStringLiteral("Numero"), {numero}))
                    TableVal->deleteRecord();
        } else {
            TableVal->closeWithoutWriting();
            TableVal->open();
        }
        throw;
    }
    if (!deleteFile(QStringLiteral("OldVali.cds")))
        throw EFileError(QStringLiteral("o arquivo OldVali.cds não pôde ser apagado depois de passado para "
                                        "Validadas.cds (as cartelas dele já estão no movimento)."));
}
