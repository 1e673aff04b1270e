#pragma once
// The card bank: 100,000 fixed-width slots numbered from 1; slot n holds the
// 180-digit row of card n. Filled once at start-up by the 100 fill routines,
// read-only afterwards.
#include <cstdint>
#include <string_view>

constexpr int kCardCount = 99999;     // filled slots 1..99,999
constexpr int kBankSlots = 100000;    // slot 100,000 stays empty
constexpr int kRowLength = 180;

struct TCartelaSlot {
    std::uint8_t length;       // 0 (empty) or 180
    char digits[kRowLength];
    std::string_view text() const { return std::string_view(digits, length); }
};
// A slot is the length byte followed by the 180 characters, nothing between
// or after: the fill copies ready-made 181-byte slot images into it.
static_assert(sizeof(TCartelaSlot) == 1 + kRowLength, "a slot is 181 bytes, no padding");
static_assert(alignof(TCartelaSlot) == 1, "a slot has no alignment padding");

struct TCartela {
    // Not named "slots": Qt defines that word as a macro.
    TCartelaSlot slot[kBankSlots];
    TCartelaSlot &operator[](int n) { return slot[n - 1]; }
    const TCartelaSlot &operator[](int n) const { return slot[n - 1]; }
};

static_assert(sizeof(TCartela) == sizeof(TCartelaSlot) * kBankSlots, "the bank is its slots, nothing else");

extern TCartela Cartela;

// Fill routines, in the order they must be called.
void cart0001();
#define QUELVO_CART_DECL(k) void cart##k##000();
QUELVO_CART_DECL(1) QUELVO_CART_DECL(2) QUELVO_CART_DECL(3) QUELVO_CART_DECL(4)
QUELVO_CART_DECL(5) QUELVO_CART_DECL(6) QUELVO_CART_DECL(7) QUELVO_CART_DECL(8)
QUELVO_CART_DECL(9) QUELVO_CART_DECL(10) QUELVO_CART_DECL(11) QUELVO_CART_DECL(12)
QUELVO_CART_DECL(13) QUELVO_CART_DECL(14) QUELVO_CART_DECL(15) QUELVO_CART_DECL(16)
QUELVO_CART_DECL(17) QUELVO_CART_DECL(18) QUELVO_CART_DECL(19) QUELVO_CART_DECL(20)
QUELVO_CART_DECL(21) QUELVO_CART_DECL(22) QUELVO_CART_DECL(23) QUELVO_CART_DECL(24)
QUELVO_CART_DECL(25) QUELVO_CART_DECL(26) QUELVO_CART_DECL(27) QUELVO_CART_DECL(28)
QUELVO_CART_DECL(29) QUELVO_CART_DECL(30) QUELVO_CART_DECL(31) QUELVO_CART_DECL(32)
QUELVO_CART_DECL(33) QUELVO_CART_DECL(34) QUELVO_CART_DECL(35) QUELVO_CART_DECL(36)
QUELVO_CART_DECL(37) QUELVO_CART_DECL(38) QUELVO_CART_DECL(39) QUELVO_CART_DECL(40)
QUELVO_CART_DECL(41) QUELVO_CART_DECL(42) QUELVO_CART_DECL(43) QUELVO_CART_DECL(44)
QUELVO_CART_DECL(45) QUELVO_CART_DECL(46) QUELVO_CART_DECL(47) QUELVO_CART_DECL(48)
QUELVO_CART_DECL(49) QUELVO_CART_DECL(50) QUELVO_CART_DECL(51) QUELVO_CART_DECL(52)
QUELVO_CART_DECL(53) QUELVO_CART_DECL(54) QUELVO_CART_DECL(55) QUELVO_CART_DECL(56)
QUELVO_CART_DECL(57) QUELVO_CART_DECL(58) QUELVO_CART_DECL(59) QUELVO_CART_DECL(60)
QUELVO_CART_DECL(61) QUELVO_CART_DECL(62) QUELVO_CART_DECL(63) QUELVO_CART_DECL(64)
QUELVO_CART_DECL(65) QUELVO_CART_DECL(66) QUELVO_CART_DECL(67) QUELVO_CART_DECL(68)
QUELVO_CART_DECL(69) QUELVO_CART_DECL(70) QUELVO_CART_DECL(71) QUELVO_CART_DECL(72)
QUELVO_CART_DECL(73) QUELVO_CART_DECL(74) QUELVO_CART_DECL(75) QUELVO_CART_DECL(76)
QUELVO_CART_DECL(77) QUELVO_CART_DECL(78) QUELVO_CART_DECL(79) QUELVO_CART_DECL(80)
QUELVO_CART_DECL(81) QUELVO_CART_DECL(82) QUELVO_CART_DECL(83) QUELVO_CART_DECL(84)
QUELVO_CART_DECL(85) QUELVO_CART_DECL(86) QUELVO_CART_DECL(87) QUELVO_CART_DECL(88)
QUELVO_CART_DECL(89) QUELVO_CART_DECL(90) QUELVO_CART_DECL(91) QUELVO_CART_DECL(92)
QUELVO_CART_DECL(93) QUELVO_CART_DECL(94) QUELVO_CART_DECL(95) QUELVO_CART_DECL(96)
QUELVO_CART_DECL(97) QUELVO_CART_DECL(98) QUELVO_CART_DECL(99)
#undef QUELVO_CART_DECL

// Calls the 100 fill routines once each, in ascending order.
void fillCardBank();

// Empties every slot (length 0, no characters), as at program load. The
// program never calls it: it lets tests run the fill routines on a clean bank.
void clearCardBankForTests();

// Reading rules. Positions are 1-based digits of the row.
// A substring that starts past the row's end is empty; one that runs past it is cut.
std::string_view cardSubstr(int card, int pos, int len);
// Group starts inside a chance: Qui 1, Cin 31, Dez 41; prize size 5/10/15 -> Cin/Dez/Qui.
constexpr int kQuiStart = 1, kCinStart = 31, kDezStart = 41;
constexpr int groupStartForPrize(int dezenas) { return dezenas == 5 ? kCinStart : dezenas == 10 ? kDezStart : kQuiStart; }
// First digit of number k (from 1) of the group starting at s (1/31/41) of chance c (1..3).
constexpr int numberPosition(int chance, int s, int k) { return 60 * (chance - 1) + s + 2 * (k - 1); }
// Whether n is a card number the bank may be read for (1..99,999).
constexpr bool isCardNumber(long long n) { return n >= 1 && n <= kCardCount; }
