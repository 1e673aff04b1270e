#pragma once
// The printed card's layout and the card sheets, without widgets.
//
// The layout: where the twelve elements stand on the half-scale preview
// (eight prize squares, two number spots, two barcode spots), the colours of
// the prize labels, the two suppress flags, one or two cards per A4 sheet and
// the background picture. It travels from one run to the next in the layout
// file "Variantes.cds" (one record).
//
// The card issue: the issued-card table "Cartelas.cds" (one record per card:
// its number with check digit and its 90 numbers), the detail band of the
// card sheet laid out from the layout and the event, and the per-card values
// (authentication line and barcode).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class Table;

namespace cardlayout {

constexpr int kPrizeSquares = 8;   // prizes 1 to 8 have a square on the card

// Top and left of an element on the preview sheet, in preview pixels.
struct Spot {
    int top = 0;
    int left = 0;
    friend bool operator==(const Spot &, const Spot &) = default;
};

// Colour values are 32-bit Windows colour values: 0x00BBGGRR.
constexpr int kDefaultLabelColor = 12639424;   // C0DCC0: light green
constexpr int kDefaultFontColor = 0;           // black
QColor colorFromValue(int value);
int colorValue(const QColor &color);

// The background path that means "no background" (as does an empty path).
inline QString gridFileName() { return QStringLiteral("grid.jpg"); }
// Longest background path the layout file holds.
constexpr int kMaxBackgroundPath = 150;

struct CardLayout {
    std::array<Spot, kPrizeSquares> quadro;   // BQuadro1..8
    std::array<Spot, 2> cart;                  // Cart1, Cart2: card number + authentication line
    std::array<Spot, 2> bc;                    // BC1, BC2: barcode
    int cor = kDefaultLabelColor;              // label background (ShapeCor)
    int corFonte = kDefaultFontColor;          // label text (ShapeCorFonte)
    bool umaPorFolha = false;                  // RB1pf; two cards per sheet by default
    bool suprimeDescricao = false;             // CBDescr
    bool suprimeGrade = false;                 // CBGrade
    QString fundo;                             // EditImagemFundo: background picture path
    friend bool operator==(const CardLayout &, const CardLayout &) = default;
};
// The layout of a first start (no layout file).
CardLayout defaultLayout();

// Preview sheet sizes.
constexpr QSize kInitialSheetSize(437, 607);   // before any sheet format is applied
QSize sheetSize(bool umaPorFolha);             // 395 x 560 for one card, 280 x 395 for two
constexpr QSize kSpotSize(50, 20);             // number and barcode spots on the preview

// The event's chance mode. A text other than the three known ones counts as
// "Única" (chance A only).
enum class ChanceMode { Unica, Dupla, Tripla };
ChanceMode chanceModeOf(const QString &chances);
// Width of a prize square on the preview: 75, 165 or 255.
int previewSquareWidth(ChanceMode mode);
// Height of a prize square on the preview by prize size: 33, 48 or 63;
// none for any other size (the square keeps its height).
std::optional<int> previewSquareHeight(int dezenas);

// ---- The layout file "Variantes.cds" ----

inline QString layoutFileName() { return QStringLiteral("Variantes.cds"); }
// The 30 fields in file order.
void defineLayoutFields(Table &t);

// Outcome of reading a layout record. The record is taken field by field in
// a fixed order; a fault stops the reading there: what was read before it
// stays in `layout`, the rest keeps the starting values, and `error` tells
// what went wrong. The barcode spots and the grid flag may be missing (older
// files) without a fault.
struct LayoutRead {
    CardLayout layout;
    bool sheetFormatRead = false;   // CPF was read: the sheet format is to be applied
    bool fundoRead = false;         // CFundo was read: its picture is to be loaded
    QString error;                  // empty when the whole record was read
};
// Reads the current record of an open layout table over `start`.
LayoutRead readLayoutRecord(Table &t, const CardLayout &start);
// Opens the layout table (its file name set), reads its record and closes
// it. A missing file is not a fault (it gives `start` back with nothing
// read); a damaged one is.
LayoutRead loadLayout(Table &t, const CardLayout &start);
// Rebuilds the layout table with its 30 fields and the layout as its one
// record and closes it, which writes the file whole (atomically: a failed
// write leaves the old file as it was). Raises EFileError on failure. A
// background path longer than the field is refused with EConvertError.
void writeLayout(Table &t, const CardLayout &layout);

// ---- The issued-card table "Cartelas.cds" ----

inline QString issuedCardFileName() { return QStringLiteral("Cartelas.cds"); }

enum class Group { Cin, Dez, Qui };
int groupSize(Group g);                 // 5, 10, 15
int groupStart(Group g);                // digit where the group starts inside a chance: 31, 41, 1
QString groupName(Group g);             // "Cin", "Dez", "Qui"
std::optional<Group> groupForPrize(int dezenas);   // 5 Cin, 10 Dez, 15 Qui
// Field name of number k (from 1) of a group of chance 1..3: "SQui7", "DCin2", "TDez10".
QString groupFieldName(int chance, Group g, int k);

// The 91 field names in table order: Numero, then for chances A, B, C the
// groups Cin, Dez, Qui, each number by number.
const QStringList &issuedCardFieldNames();
void defineIssuedCardFields(Table &t);
// "NNNNN-D": the five-digit card number and its check digit.
QString cardNumberText(int card);
// The 91 values of card n's record in field order; the numbers as the row
// stores them ("01".."75"). n must be a card number of the filled bank.
QStringList cardRecordValues(int card);

// Reading the issue's first card and quantity: blanks around are dropped;
// empty gives 0; anything else must be a whole number (EConvertError).
int readIssueCount(const QString &text);

enum class RangeCheck {
    Nothing,       // first card or quantity 0: nothing to issue
    Empty,         // a negative quantity: no card (an empty sheet)
    OutsideBank,   // some card of the range is not in the bank (1..99,999)
    Ok,
};
struct IssueRange {
    RangeCheck check = RangeCheck::Nothing;
    int first = 0;
    int last = 0;   // first + quantity - 1 (meaningful for Ok)
};
IssueRange checkIssueRange(int first, int quantity);

// ---- The per-card step ----

// What one card shows besides its numbers: the authentication line (both
// spots) and the barcode picture (both spots). Each part is worked out on its
// own; a part that cannot be worked out is left empty, and the card never
// shows another card's values.
struct CardExtras {
    QString senhaLine;                 // "Autenticação:" + code, or empty
    std::optional<QImage> barcode;     // none: no barcode
};
// From the record's Numero ("NNNNN-D"), the card-authentication password and
// the installation number.
CardExtras cardExtras(const QString &numero, const QString &senha, int copia);

// ---- The card sheet's detail band ----

// Print units are 1/96 inch; a preview position prints at twice its value.
constexpr int kOffPage = 2000;               // an element moved this far does not print
constexpr int kCellWidth = 27, kCellHeight = 25;
constexpr int kLabelHeight = 17;
constexpr QSize kNumSize(74, 20);
constexpr int kSenhaHeight = 19;
constexpr int kSenhaOffset = 90;             // authentication line: this far right of the number
constexpr QSize kBarcodeBox(120, 24);
// The type of the card number and of the authentication line: Arial 12 pt.
QFont cardNumberFont();
// The authentication line's box at its place: as wide as its text in that
// type, kSenhaHeight high.
QRectF senhaBox(const QPoint &at, const QString &line);
constexpr int kChanceBStep = 170, kChanceCStep = 340;
int printedLabelWidth(ChanceMode mode);      // 136, 306, 476

// What the issue takes from the prize table for each square.
struct PrizeSquare {
    bool shown = false;   // the square was visible (the prize existed at the last activation)
    int dezenas = 0;
    QString nome;
};

struct SheetLabel {
    QString name;       // LP1.. / LabelP1..
    QRect rect;
    QString caption;
    bool consolas = false;   // the second lines of prizes 1 to 3 are set in Consolas
};
struct SheetCell {
    QString name;       // CA0101 .. CC0815
    QRect rect;
    QString field;      // data field shown; empty when the table has none for it
};

struct CardSheet {
    bool umaPorFolha = false;
    bool landscape = true;
    int columns = 2;
    int bandHeight = 792;
    QColor labelBack;
    QColor labelFont;
    int frameWidth = 1;                        // of the number cells
    std::array<SheetLabel, kPrizeSquares> titles;   // LP1..LP8
    std::array<SheetLabel, kPrizeSquares> lines;    // LabelP1..LabelP8
    std::vector<SheetCell> cells;              // 360: CA0101..CA0815, CB.., CC.. per prize
    std::array<QPoint, 2> num;                 // Num1, Num2 (top-left)
    std::array<QPoint, 2> senha;               // Senha1, Senha2 (top-left)
    std::array<QPoint, 2> imb;                 // ImB1, ImB2 (top-left)

    const SheetCell *cell(const QString &name) const;
};
// The chance header of the second line when two or three chances play.
QString chanceHeader();
// Lays the detail band out from the layout, the event's chance mode and the
// eight squares.
CardSheet layOutCardSheet(const CardLayout &layout, const QString &chances,
                          const std::array<PrizeSquare, kPrizeSquares> &prizes);

// Loads a picture by path (bare names in the working folder, matched without
// regard to case); a null image when it cannot be loaded (an empty path too).
QImage loadPicture(const QString &path);
// The background to print: none for an empty path or exactly "grid.jpg",
// otherwise the picture at the path when it loads.
QImage sheetBackground(const QString &fundo);

} // namespace cardlayout
