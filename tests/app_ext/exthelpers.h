/*
 * Prepares a show folder and database for the erase tests. Prize files are written with a
 * standalone Table before the data module reads them. The remaining helpers act on the global DM,
 * so a fixture must have created it first. fillShowData leaves the fixed data that Start::whole in
 * the crash test checks for.
 */
#pragma once
// Helpers for the event window's tests: seeding data files and the database,
// and answering message boxes (BoxAnswerer).
#include "data/UnitDM.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/eventdata.h"

#include <QDate>
#include <QFile>

// One prize row, passed field by field to setPrizeFields.
struct PrizeRow {
    int premio;
    QString nome;
    int dezenas;
};

// Writes "premios.cds" with these prizes into a folder (before the data module opens it).
inline void writePrizeFile(const QString &folder, const QList<PrizeRow> &prizes)
{
    Table t;
    t.setFileName(folder + QStringLiteral("/premios.cds"));
    // The schema must be defined before createDataSet, or the table has no fields to fill.
    TDM::definePremios(&t);
    t.createDataSet();
    for (const PrizeRow &p : prizes) {
        t.append();
        setPrizeFields(t, p.premio, p.nome, p.dezenas);
        t.post();
    }
    // Closing the table writes its rows to the file.
    t.close();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // If the file cannot be opened, nothing is written and no error is reported.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline int countRows(const QString &table)
{
    // COUNT(*) returns one row with one column. The table name is concatenated into the SQL, so
    // pass only a fixed table name.
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM ") + table).rows.at(0).at(0).toInt();
}

inline void addValidated(int numero, int lote, int lan, int regional = 0)
{
    // DIGITO is always 1 and CODAUT is always "ABCDE". Only the number, batch, LAN and regional
    // vary.
    DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,?,?,?,?,?)"),
                {numero, 1, lote, lan, QStringLiteral("ABCDE"), regional});
}

inline void addRegional(int code, const QString &name)
{
    DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {code, name});
}

// Fills every erasable table with something, so an erase has work to do.
inline void fillShowData()
{
    // Edits the existing event record instead of appending a new one.
    DM->TableDados->edit();
    DM->TableDados->fieldByName(QStringLiteral("Data")).setAsDate(QDate(2020, 1, 2));
    DM->TableDados->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Tripla chance"));
    DM->TableDados->post();
    for (int i = 1; i <= 3; ++i)
        addPrize(i, 15, QStringLiteral("Prêmio %1").arg(i));
    DM->TableSort->append();
    DM->TableSort->fieldByName(QStringLiteral("Premio")).setAsInteger(1);
    DM->TableSort->fieldByName(QStringLiteral("Situacao")).setAsString(QStringLiteral("Encerrado"));
    DM->TableSort->post();
    DM->TableVal->append();
    DM->TableVal->fieldByName(QStringLiteral("Numero")).setAsInteger(123);
    DM->TableVal->fieldByName(QStringLiteral("Lote")).setAsInteger(1);
    DM->TableVal->fieldByName(QStringLiteral("Lan")).setAsInteger(1);
    DM->TableVal->post();
    DM->TableRod->append();
    DM->TableRod->fieldByName(QStringLiteral("PremioRod")).setAsInteger(1);
    DM->TableRod->post();
    // Two cards in regional 7, which is named Centro below. After an erase, VALIDADAS should drop
    // from 2 to 0 while REGIONAIS keeps its 1 row.
    addValidated(10, 1, 1, 7);
    addValidated(11, 1, 2, 7);
    addRegional(7, QStringLiteral("Centro"));
}

// fillShowData, with every erasable table's file written.
inline void fillAndSaveShowData()
{
    fillShowData();
    // TableGanha is not saved here.
    for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort, DM->TableVal, DM->TableRod})
        t->saveToFile();
}
