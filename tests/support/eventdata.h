#pragma once
// The event's chances and prizes, stored in the open data module's tables
// as the event window stores them. Used by tests and benchmarks alike.
#include "data/UnitDM.h"
#include "platform/table.h"

#include <QString>

// Sets the event's "Chances" ("Única", "Dupla chance", "Tripla chance").
inline void setChances(const QString &chances)
{
    Table *t = DM->TableDados;
    t->first();
    t->edit();
    t->fieldByName(QStringLiteral("Chances")).setAsString(chances);
    t->post();
}

// A prize's own fields (number, name, how many numbers) in the record being
// edited, in a prize table or a draw state.
inline void setPrizeFields(DataSet &t, int premio, const QString &nome, int dezenas)
{
    t.fieldByName(QStringLiteral("Premio")).setAsInteger(premio);
    t.fieldByName(QStringLiteral("NomePremio")).setAsString(nome);
    t.fieldByName(QStringLiteral("Dezenas")).setAsInteger(dezenas);
}

// Adds a prize: its number, how many numbers it takes, its name.
inline void addPrize(int premio, int dezenas, const QString &nome = QStringLiteral("Prêmio"))
{
    Table *t = DM->TablePre;
    t->append();
    setPrizeFields(*t, premio, nome, dezenas);
    t->post();
}
