// The 100 fill routines of the card bank and the start-up fill.
//
// Each routine owns a constant slice of rows, already in slot form (length
// byte 180, then the 180 digits: 181 bytes per card), embedded from the
// committed table at build time (see CMakeLists.txt, symbol
// quelvo_rows_<routine>). A routine copies its rows into its own stretch of
// slots in ascending card order, one whole-slot copy per card: no parsing,
// no checks, no allocation, nothing read at run time.
#include "UnitCart.h"

#include <cstring>

namespace {

// One whole-slot copy (length byte and 180 characters) per card, in
// ascending card order.
inline void copyRows(const TCartelaSlot *rows, int first, int last)
{
    // n - first turns card n into its index in the routine's slice, so the first card of the range
    // reads row 0; Cartela[n] itself maps to slot[n - 1]. Each memcpy moves sizeof(TCartelaSlot),
    // the length byte and the 180 digits, which the static_asserts in UnitCart.h pin at 181 bytes,
    // so one embedded row lands exactly on one slot. Example: cart1000 copies row 0 into card 1001
    // and row 999 into card 2000.
    for (int n = first; n <= last; ++n)
        std::memcpy(&Cartela[n], &rows[n - first], sizeof(TCartelaSlot));
}

} // namespace

// routine, first card, last card
#define QUELVO_CART_FILL(name, first, last)                                    \
    extern "C" const TCartelaSlot quelvo_rows_##name[(last) - (first) + 1];    \
    static_assert((first) >= 1 && (first) <= (last) && (last) <= kCardCount); \
    void name() { copyRows(quelvo_rows_##name, (first), (last)); }

// Each use declares the embedded array with last - first + 1 entries, rejects at compile time a
// range that is reversed or leaves 1..99,999, and defines the routine that copies it; cart0001
// thus covers cards 1..1000 with 1000 rows. The ranges below meet end to end, but not all hold
// 1000 rows: cart3000 stops at 3999, cart4000 runs 4000..5000 with 1001 rows, and cart99000 ends
// at 99,999 with 999 rows, so each embedded table must match its routine's own range, not a round
// thousand.
QUELVO_CART_FILL(cart0001, 1, 1000)
QUELVO_CART_FILL(cart1000, 1001, 2000)
QUELVO_CART_FILL(cart2000, 2001, 3000)
QUELVO_CART_FILL(cart3000, 3001, 3999)
QUELVO_CART_FILL(cart4000, 4000, 5000)
QUELVO_CART_FILL(cart5000, 5001, 6000)
QUELVO_CART_FILL(cart6000, 6001, 7000)
QUELVO_CART_FILL(cart7000, 7001, 8000)
QUELVO_CART_FILL(cart8000, 8001, 9000)
QUELVO_CART_FILL(cart9000, 9001, 10000)
QUELVO_CART_FILL(cart10000, 10001, 11000)
QUELVO_CART_FILL(cart11000, 11001, 12000)
QUELVO_CART_FILL(cart12000, 12001, 13000)
QUELVO_CART_FILL(cart13000, 13001, 14000)
QUELVO_CART_FILL(cart14000, 14001, 15000)
QUELVO_CART_FILL(cart15000, 15001, 16000)
QUELVO_CART_FILL(cart16000, 16001, 17000)
QUELVO_CART_FILL(cart17000, 17001, 18000)
QUELVO_CART_FILL(cart18000, 18001, 19000)
QUELVO_CART_FILL(cart19000, 19001, 20000)
QUELVO_CART_FILL(cart20000, 20001, 21000)
QUELVO_CART_FILL(cart21000, 21001, 22000)
QUELVO_CART_FILL(cart22000, 22001, 23000)
QUELVO_CART_FILL(cart23000, 23001, 24000)
QUELVO_CART_FILL(cart24000, 24001, 25000)
QUELVO_CART_FILL(cart25000, 25001, 26000)
QUELVO_CART_FILL(cart26000, 26001, 27000)
QUELVO_CART_FILL(cart27000, 27001, 28000)
QUELVO_CART_FILL(cart28000, 28001, 29000)
QUELVO_CART_FILL(cart29000, 29001, 30000)
QUELVO_CART_FILL(cart30000, 30001, 31000)
QUELVO_CART_FILL(cart31000, 31001, 32000)
QUELVO_CART_FILL(cart32000, 32001, 33000)
QUELVO_CART_FILL(cart33000, 33001, 34000)
QUELVO_CART_FILL(cart34000, 34001, 35000)
QUELVO_CART_FILL(cart35000, 35001, 36000)
QUELVO_CART_FILL(cart36000, 36001, 37000)
QUELVO_CART_FILL(cart37000, 37001, 38000)
QUELVO_CART_FILL(cart38000, 38001, 39000)
QUELVO_CART_FILL(cart39000, 39001, 40000)
QUELVO_CART_FILL(cart40000, 40001, 41000)
QUELVO_CART_FILL(cart41000, 41001, 42000)
QUELVO_CART_FILL(cart42000, 42001, 43000)
QUELVO_CART_FILL(cart43000, 43001, 44000)
QUELVO_CART_FILL(cart44000, 44001, 45000)
QUELVO_CART_FILL(cart45000, 45001, 46000)
QUELVO_CART_FILL(cart46000, 46001, 47000)
QUELVO_CART_FILL(cart47000, 47001, 48000)
QUELVO_CART_FILL(cart48000, 48001, 49000)
QUELVO_CART_FILL(cart49000, 49001, 50000)
QUELVO_CART_FILL(cart50000, 50001, 51000)
QUELVO_CART_FILL(cart51000, 51001, 52000)
QUELVO_CART_FILL(cart52000, 52001, 53000)
QUELVO_CART_FILL(cart53000, 53001, 54000)
QUELVO_CART_FILL(cart54000, 54001, 55000)
QUELVO_CART_FILL(cart55000, 55001, 56000)
QUELVO_CART_FILL(cart56000, 56001, 57000)
QUELVO_CART_FILL(cart57000, 57001, 58000)
QUELVO_CART_FILL(cart58000, 58001, 59000)
QUELVO_CART_FILL(cart59000, 59001, 60000)
QUELVO_CART_FILL(cart60000, 60001, 61000)
QUELVO_CART_FILL(cart61000, 61001, 62000)
QUELVO_CART_FILL(cart62000, 62001, 63000)
QUELVO_CART_FILL(cart63000, 63001, 64000)
QUELVO_CART_FILL(cart64000, 64001, 65000)
QUELVO_CART_FILL(cart65000, 65001, 66000)
QUELVO_CART_FILL(cart66000, 66001, 67000)
QUELVO_CART_FILL(cart67000, 67001, 68000)
QUELVO_CART_FILL(cart68000, 68001, 69000)
QUELVO_CART_FILL(cart69000, 69001, 70000)
QUELVO_CART_FILL(cart70000, 70001, 71000)
QUELVO_CART_FILL(cart71000, 71001, 72000)
QUELVO_CART_FILL(cart72000, 72001, 73000)
QUELVO_CART_FILL(cart73000, 73001, 74000)
QUELVO_CART_FILL(cart74000, 74001, 75000)
QUELVO_CART_FILL(cart75000, 75001, 76000)
QUELVO_CART_FILL(cart76000, 76001, 77000)
QUELVO_CART_FILL(cart77000, 77001, 78000)
QUELVO_CART_FILL(cart78000, 78001, 79000)
QUELVO_CART_FILL(cart79000, 79001, 80000)
QUELVO_CART_FILL(cart80000, 80001, 81000)
QUELVO_CART_FILL(cart81000, 81001, 82000)
QUELVO_CART_FILL(cart82000, 82001, 83000)
QUELVO_CART_FILL(cart83000, 83001, 84000)
QUELVO_CART_FILL(cart84000, 84001, 85000)
QUELVO_CART_FILL(cart85000, 85001, 86000)
QUELVO_CART_FILL(cart86000, 86001, 87000)
QUELVO_CART_FILL(cart87000, 87001, 88000)
QUELVO_CART_FILL(cart88000, 88001, 89000)
QUELVO_CART_FILL(cart89000, 89001, 90000)
QUELVO_CART_FILL(cart90000, 90001, 91000)
QUELVO_CART_FILL(cart91000, 91001, 92000)
QUELVO_CART_FILL(cart92000, 92001, 93000)
QUELVO_CART_FILL(cart93000, 93001, 94000)
QUELVO_CART_FILL(cart94000, 94001, 95000)
QUELVO_CART_FILL(cart95000, 95001, 96000)
QUELVO_CART_FILL(cart96000, 96001, 97000)
QUELVO_CART_FILL(cart97000, 97001, 98000)
QUELVO_CART_FILL(cart98000, 98001, 99000)
QUELVO_CART_FILL(cart99000, 99001, 99999)

#undef QUELVO_CART_FILL

void fillCardBank()
{
    // Every routine writes only its own range and the ranges do not overlap, so each card slot is
    // written by exactly one call, in the ascending order the header asks for. After the last call
    // slots 1..99,999 hold length 180 and slot 100,000 keeps the zero it had from static
    // initialisation. A second run copies the same constant bytes again.
    cart0001();
    // Cards 1001..2000; from here each routine's name is the thousand just below its first card,
    // except cart4000.
    cart1000();
    cart2000();
    // Cards 3001..3999, 999 rows.
    cart3000();
    // Cards 4000..5000, 1001 rows; card 4000 comes from here, not from cart3000.
    cart4000();
    // Cards 5001..6000; from here to cart98000 each routine copies exactly 1000 rows.
    cart5000();
    cart6000();
    cart7000();
    cart8000();
    cart9000();
    cart10000();
    cart11000();
    cart12000();
    cart13000();
    cart14000();
    cart15000();
    cart16000();
    cart17000();
    cart18000();
    cart19000();
    cart20000();
    cart21000();
    cart22000();
    cart23000();
    cart24000();
    cart25000();
    cart26000();
    cart27000();
    cart28000();
    cart29000();
    cart30000();
    cart31000();
    cart32000();
    cart33000();
    cart34000();
    cart35000();
    cart36000();
    cart37000();
    cart38000();
    cart39000();
    cart40000();
    cart41000();
    cart42000();
    cart43000();
    cart44000();
    cart45000();
    cart46000();
    cart47000();
    cart48000();
    cart49000();
    cart50000();
    cart51000();
    cart52000();
    cart53000();
    cart54000();
    cart55000();
    cart56000();
    cart57000();
    cart58000();
    cart59000();
    cart60000();
    cart61000();
    cart62000();
    cart63000();
    cart64000();
    cart65000();
    cart66000();
    cart67000();
    cart68000();
    cart69000();
    cart70000();
    cart71000();
    cart72000();
    cart73000();
    cart74000();
    cart75000();
    cart76000();
    cart77000();
    cart78000();
    cart79000();
    cart80000();
    cart81000();
    cart82000();
    cart83000();
    cart84000();
    cart85000();
    cart86000();
    cart87000();
    cart88000();
    cart89000();
    cart90000();
    cart91000();
    cart92000();
    cart93000();
    cart94000();
    cart95000();
    cart96000();
    cart97000();
    cart98000();
    // Cards 99,001..99,999, 999 rows; nothing fills slot 100,000, so cardSubstr on it returns
    // empty.
    cart99000();
}
