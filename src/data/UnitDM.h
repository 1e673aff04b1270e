#pragma once
// The data module: the show's tables, files, the local database and its
// queries, owned for the whole run. DataModuleCreate prepares everything
// before the first window exists, and runs again after erase-all.
#include "platform/database.h"
#include "platform/datasource.h"
#include "platform/table.h"

#include <QObject>

class TDM : public QObject {
    Q_OBJECT
public:
    // Opens the database (DBRegLoc) with the key, then runs DataModuleCreate.
    // A database that cannot be opened raises EDatabaseError: the program
    // must not go on. A failure inside DataModuleCreate is shown in the
    // standard error box and creation goes on; once the operator has closed
    // that box, the notices of damaged files it held are not told again.
    explicit TDM(const QByteArray &databaseKey, QObject *parent = nullptr);
    ~TDM() override;   // closes (and so writes) every table still open

    // The creation step: creates missing files with their fields, carries an
    // old movement file over, creates or upgrades the database tables and
    // leaves the main tables and queries open. Raises on failure. What the
    // operator must be told of the start (files that could not be read,
    // created or carried over, or were written unconfirmed, and the notices
    // of damaged files that an earlier run kept and nobody saw, see
    // pendingnotice.h) is raised as one EFileError once all the rest is ready.
    void DataModuleCreate();

    // Runs one statement through SQLExeRL with bound values.
    void execSQL(const QString &sql, const QVariantList &params = {});

    // File-backed tables.
    // The event and prize tables write their file at every post and delete
    // (write-through); a change the disk refuses is undone and raises.
    Table *TableDados;    // "dados.cds": Data, Chances
    Table *TablePre;      // "premios.cds": Premio, NomePremio, Dezenas; index Premio
    Table *TableSort;     // "Sorteio.cds": 156 fields; index Premio
    Table *TableVal;      // "Validadas.cds": the movement; index Lote;Lan;Numero
    Table *TableOldVal;   // "OldVali.cds": old movement, start-up only
    Table *TableRod;      // "RodaSorte.cds": lucky-spin results; index PremioRod
    Table *TableGanha;    // winners of the selected prize; index Numero
    Table *TableOrd;      // "ordem.cds": balls in draw order; index Hora
    Table *TableApr;      // "apresenta.cds": presentation picture
    Table *TableImp;      // an imported movement file; index Lote;Lan;Numero

    // Local database and its queries.
    Connection DBRegLoc;
    Query *SQLExeRL;      // runs one statement at a time
    Query *QueryVal;      // SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;
    Query *QueryReg;      // SELECT * FROM REGIONAIS;
    Query *QueryGiro;     // the lucky spin's candidates

    // Data sources the windows' grids and edits are bound to.
    DataSource *DataPre;        // TablePre
    DataSource *DataTableVal;   // TableVal (the movement)
    DataSource *DataVal;        // QueryVal (the saved validations)
    DataSource *DataImp;        // TableImp
    DataSource *DataGanha;      // TableGanha
    DataSource *DataRod;        // TableRod
    DataSource *DataReg;        // QueryReg

    // Field definitions of the files the module creates (also used by
    // other windows when they rebuild a file).
    static void defineDados(Table *t);
    static void definePremios(Table *t);
    static void defineSorteio(Table *t);
    static void defineValidadas(Table *t);
    static void defineRodaSorte(Table *t);

    // The message for an old movement that could not be carried over.
    static QString oldMovementFailureText(const QString &reason);

    // The local database's file, in the working folder.
    static QString databaseFileName();

signals:
    // The prize table's cursor moved (TablePreAfterScroll); the event window listens.
    void TablePreAfterScroll();

private:
    // The start's preparation, after an interrupted erase is finished (never
    // on a database this start made).
    void prepareAtStart(bool databaseMade);
    // The database is missing: when the folder holds a show, the notice
    // that a new, empty one is made, kept until seen; else empty.
    static QString missingDatabaseNotice();
    static bool folderHoldsAShow();
    // The steps of DataModuleCreate. What the operator must be told is
    // added to the notes, or kept in OldMovement for the end.
    struct OldMovement {
        QString failure;       // the carry-over failed: both files stay
        QString unconfirmed;   // carried, the disk did not confirm it
    };
    void openShowFiles(QStringList &startupNotes);
    void renewEmptyMovement();
    OldMovement prepareMovement(QStringList &startupNotes);
    void openSpinResults(QStringList &startupNotes);
    void prepareDatabaseTables();
    void reportStartNotes(QStringList startupNotes, const OldMovement &old);
    void dropDamagedOldMovement(QStringList &notes);
    void joinOldMovements();
    void carryOldMovement();
};

// The data files the program writes in its working folder under fixed
// names, with the winners files of prizes 1 to 20 (every prize has one:
// "ganha" + prize number + ".cds").
QStringList workingFolderDataFiles();

// Removes from `folder` the scratch files that a write cut short (a power
// cut) left beside the program's data files (the winners files of every
// prize included) and their damaged copies: exactly the durable writer's
// scratch names (".Validadas.cds.quelvo-tmp-a1B2c3"), for the name the data
// file is written under, letter case included. Nothing else goes: other
// files, names that differ in case and subfolders stay. Returns the names
// removed.
QStringList removeLeftoverScratchFiles(const QString &folder);

// The one data module of the program (null until created).
extern TDM *DM;
