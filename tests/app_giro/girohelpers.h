#pragma once
// Shared by the lucky-spin tests: saved validations and regionals put
// straight into the database, and an independent copy of the program's
// generator to foresee what a seeded spin draws.
#include "common/UnitProc.h"
#include "data/UnitDM.h"

#include <QString>
#include <cstdint>

namespace giro_test {

inline void saveValidation(int numero, int lote = 0, int lan = 0, int regional = 0)
{
    DM->DBRegLoc.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) VALUES (?, ?, ?, ?, ?, ?)"),
                      {numero, dg11(QString::number(numero)).toInt(), lote, lan, QString(), regional});
}

inline void addRegional(int code, const QString &name)
{
    DM->DBRegLoc.exec(QStringLiteral("INSERT INTO REGIONAIS (CODREG, REGIONAL) VALUES (?, ?)"), {code, name});
    DM->QueryReg->close();
    DM->QueryReg->open();
}

// seed := seed * 134775813 + 1; value = high 32 bits of n * seed.
struct Generator {
    std::uint32_t seed;
    int next(int n)
    {
        seed = seed * 134775813u + 1u;
        return int((std::uint64_t(std::uint32_t(n)) * seed) >> 32);
    }
    void skip(int steps)
    {
        for (int i = 0; i < steps; ++i)
            next(1);
    }
};

} // namespace giro_test
