#pragma once
// Cards for tests: the bank filled once per process, a card typed with its
// check digit, and the numbers a chance of a card plays.
#include "common/UnitProc.h"
#include "support/fixture.h"
#include "UnitCart.h"

#include <QList>
#include <QString>
#include <QtTest>

#include <string>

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

// The numbers a chance (1 to 3) of a card plays for a prize of 5, 10 or 15
// numbers, read from the card row by the position rule (not by the program's
// own functions, so that a fault there shows).
inline QList<int> groupOf(int card, int dezenas, int chance)
{
    const int start = dezenas == 5 ? 31 : dezenas == 10 ? 41 : 1;
    QList<int> out;
    for (int k = 1; k <= dezenas; ++k) {
        const std::string_view two = cardSubstr(card, start + 60 * (chance - 1) + 2 * (k - 1), 2);
        out << std::stoi(std::string(two));
    }
    return out;
}
