#pragma once
// Routines the windows share: check digit, wait, barcode, authentication code.
#include "platform/text.h"

#include <QImage>
#include <QString>
#include <optional>

// Check digit of a number's decimal digits (blanks/control characters around
// it allowed): weights 2..9 repeating from the rightmost digit; "0" when the
// sum mod 11 is 0 or 1, else 11 - remainder. A non-digit inside raises EConvertError.
QString dg11(const QString &text);

// Waits ms milliseconds while the application goes on handling events.
// ms <= 0 returns at once without handling any.
void Delay(int ms);

// Interleaved 2 of 5 barcode of a digit string: narrow 1 px, wide 3 px, 50 px
// high, 9 px per digit (odd counts get a leading 0) + 9 for start and stop.
// A character that is not a digit gives no image. The picture has two
// colours (white 0, black 1), one bit a pixel.
std::optional<QImage> Codbarra(const QString &text);

// Authentication code of card n: five check digits from the password's
// characters, the key text's first five digits and five numbers of chance A's
// 15-number group. The key text is "98797" when copia is 1, else the decimal
// text of copia; an installation number that cannot key the code (see
// copiaUsable()) raises EConvertError with installationNumberRefusal().
// senha must have 5 characters; the card must be filled in the bank.
QString CodAut(int card, const QString &senha, int copia);
// The same over a given 180-digit row (for tests and callers holding a copy).
QString CodAutForRow(const QString &row, const QString &senha, int copia);

// What every command that makes or checks authentication codes says when the
// installation number cannot key them: why, and what to set in the settings
// file. One text for all of them.
QString installationNumberRefusal(int copia);
// Raises EConvertError with that text when a password is set (codes are
// wanted) and the installation number cannot key them; nothing otherwise.
void requireCodesCanBeMade(const QString &senha, int copia);
