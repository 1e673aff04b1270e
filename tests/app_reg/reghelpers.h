#pragma once
// Helpers for the regional tests: rows of REGIONAIS straight from the
// database, seeding it, and answering message boxes (BoxAnswerer).
#include "data/UnitDM.h"
#include "support/boxes.h"

#include <QPair>

// REGIONAIS as stored, ascending by code.
inline QList<QPair<int, QString>> storedRegionals()
{
    QList<QPair<int, QString>> out;
    const ResultSet rs = DM->DBRegLoc.select(QStringLiteral("SELECT CODREG, REGIONAL FROM REGIONAIS ORDER BY CODREG"));
    for (const auto &row : rs.rows)
        out.append({row.at(0).toInt(), row.at(1).toString()});
    return out;
}

// Adds regionals straight into the database and reloads the query.
inline void seedRegionals(const QList<QPair<int, QString>> &rows)
{
    for (const auto &r : rows)
        DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {r.first, r.second});
    DM->QueryReg->close();
    DM->QueryReg->open();
}

inline int currentCode()
{
    return DM->QueryReg->isEmpty() ? 0 : DM->QueryReg->fieldByName(QStringLiteral("CODREG")).asInteger();
}
