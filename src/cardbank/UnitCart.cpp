/*
 * Defines the card bank and its bounded substring reader.
 */
#include "UnitCart.h"

#include <cstring>

// Zero-initialised: every slot starts empty.
TCartela Cartela;

std::string_view cardSubstr(int card, int pos, int len)
{
    if (card < 1 || card > kBankSlots || pos < 1 || len <= 0)
        return {};
    const TCartelaSlot &slot = Cartela[card];
    if (pos > slot.length)
        return {};
    // Example: length 180, pos 175, len 10 gives avail 6, so six digits.
    int avail = slot.length - (pos - 1);
    return std::string_view(slot.digits + pos - 1, len < avail ? len : avail);
}

void clearCardBankForTests()
{
    std::memset(&Cartela, 0, sizeof Cartela);
}
