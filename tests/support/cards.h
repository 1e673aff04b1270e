#pragma once
// Cards for tests: the bank filled once per process, and a card typed with its check digit.
#include "common/UnitProc.h"
#include "support/fixture.h"
#include "UnitCart.h"

#include <QString>
#include <QtTest>

// Makes sure card n is in the bank (the whole bank is filled once).
inline void needCard(int n)
{
    ensureCardBankFilled();
    QVERIFY2(Cartela[n].length == kRowLength, "the card bank must hold the card");
}

// Card n as typed without a password: its number followed by its check digit.
inline QString withDigit(int n)
{
    const QString s = QString::number(n);
    return s + dg11(s);
}
