#pragma once
// The card export: the text file "CARTGRAF.CSV" that a page-layout program
// merges into cards of the operator's own design. A header line of column
// names, then one line per record of 1 to 6 cards; each card as its number,
// check digit, two barcode texts, authentication code and all 90 numbers.
//
// Plain rules without widgets; the main window's export panel reads its
// fields, calls these and shows what they report.
//
//  - Every value stands between double quotes and is followed by ";", names
//    are followed by ";" without quotes, so every line ends with ";".
//  - Lines end with CR LF, the last one too; text in the ANSI code page
//    (Windows-1252), no byte-order mark. Every character written is ASCII.
//  - One card takes 95 columns: Cartela, Digito, CBarra, CodAut, CBarra3de9,
//    then the 5-, 10- and 15-number groups (Cin, Dez, Qui) of chances A, B
//    and C (prefixes S, D, T). With 2 or more cards per record every column
//    name carries the letter A..F of the card's place in the record.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

namespace cardexport {

inline constexpr int kMaxCardsPerRecord = 6;
inline constexpr int kColumnsPerCard = 95;

// The file's bare name, written in the working folder.
QString fileName();

// The help text of the export panel: what each column of the file holds.
QString helpText();

// The message shown after a successful export, and its title.
QString successText();
QString successTitle();

enum class Order {
    Sequential,   // records take the cards in ascending order
    Pile,         // records take one card from each of L piles (see cardOrder)
};

// ---------------------------------------------------------------- the panel's fields

// Cards per record from the text of its field: a whole number, leading
// blanks allowed; a trailing blank or any other text makes it 1; a value
// above 6 is taken as 6, one below 1 as 1.
int cardsPerRecordFromText(const QString &text);

// First card or quantity from the text of its field: blanks around it are
// dropped; empty text is 0; any other text must be a whole number
// (EConvertError with the conversion's own message otherwise).
int wholeNumberFromText(const QString &text);

// Whether pile order applies: 2 or more cards per record and "Pilha" chosen.
Order effectiveOrder(int cardsPerRecord, bool pileChosen);

// A range the export refuses, as an information box (text and title).
struct Refusal {
    QString text;
    QString title;
    bool operator==(const Refusal &) const = default;
};
// The range first .. first + quantity - 1 must lie inside the card bank
// (1..99,999). A first card below 1 is refused; so is a range that runs past
// the last card. A quantity below 1 reads no card and is not refused (the
// file then holds the header alone). Call only with first and quantity not 0.
std::optional<Refusal> checkRange(int first, int quantity);

// ---------------------------------------------------------------- layout

// The 95 column names of one card, without letter.
const QStringList &cardColumnNames();

// The header line for L cards per record (1..6), without its line end: the
// 95 names each followed by ";" for L = 1; for L >= 2 the 95 names with the
// letter of each place, A to the L-th letter, appended.
QByteArray headerLine(int cardsPerRecord);

// The card numbers of the range in the order they fill the records; record
// r is the run of L numbers starting at r * L (the last may be shorter).
//
// Sequential: first, first + 1, ..., first + quantity - 1.
// Pile: the range is laid out as L piles of consecutive cards and record r
// takes the r-th card of every pile, pile by pile. With quantity = L * q the
// piles hold q cards each: record r is first + r, first + r + q, ...,
// first + r + (L - 1) * q. When quantity is not a multiple of L, the first
// (quantity mod L) piles hold one card more than the others, so that every
// pile stays a run of consecutive cards in ascending order, only the last
// record is short, and every card of the range comes exactly once.
// A quantity below 1 gives no card.
std::vector<int> cardOrder(int first, int quantity, int cardsPerRecord, Order order);

// The 95 values of one card, each quoted and followed by ";", appended to
// `line`. `row` is the card's 180-digit row; `codAut` its authentication
// code (empty while no password is set). A row that is not 180 characters
// raises AppError (a card missing from the bank is never written).
void appendCardValues(QByteArray &line, int card, std::string_view row, const QString &codAut);

// Text in the ANSI code page (Windows-1252); characters it lacks become "?".
QByteArray toAnsi(const QString &text);

// ---------------------------------------------------------------- the export

struct Request {
    int first = 0;
    int quantity = 0;
    int cardsPerRecord = 1;
    Order order = Order::Sequential;   // as effectiveOrder gave it
    QString senha;                     // card-authentication password ("" = none)
    int copia = 1;                     // installation number, the code's key
};

// Writes the whole file at `path`: header, then one line per record, each
// ended by CR LF. The file is written to a temporary file beside it and put
// in place only when complete, so a failure (EFileError when it cannot be
// written) leaves any earlier file as it was and no partial file behind. A
// password with an installation number that cannot key the codes is refused
// before the file is touched (EConvertError, installationNumberRefusal()).
// Cards are read from the card bank; the range must have passed checkRange.
void writeFile(const QString &path, const Request &request);

} // namespace cardexport
