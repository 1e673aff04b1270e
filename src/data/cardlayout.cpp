/*
 * Turns the card layout into the files and the printed sheet it drives. The layout goes into and
 * out of the one-record layout table through defineLayoutFields, writeLayout and readLayoutRecord,
 * which share the field names built by prizeField and the "Sim"/"Não" texts. The issued-card
 * table's 91 field names come from the same chance and group loops that cardRecordValues walks, so
 * a record's values line up with issuedCardFieldNames position by position. layOutCardSheet
 * doubles each preview spot into print units. It hides unplayed chances, descriptions, hidden
 * prizes and unused cells by pushing them kOffPage away, and binds each number cell to the table
 * field groupFieldName names.
 */
#include "cardlayout.h"

#include <algorithm>

#include "common/UnitProc.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/report.h"
#include "platform/table.h"
#include "UnitCart.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>

#include <cmath>

namespace cardlayout {

QColor colorFromValue(int value)
{
    // Red is in the low byte, then green, then blue; the top byte is dropped. For
    // kDefaultLabelColor, 12639424 is 0xC0DCC0, which gives red 192, green 220 and blue 192.
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int colorValue(const QColor &color)
{
    // This reverses colorFromValue. Alpha is not kept, so a colour read back through
    // colorFromValue is opaque.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

CardLayout defaultLayout()
{
    CardLayout l;
    // All positions are preview pixels; layOutCardSheet prints them at twice their value.
    l.quadro = {Spot{30, 11}, Spot{30, 98}, Spot{30, 186}, Spot{128, 11},
                Spot{128, 98}, Spot{128, 186}, Spot{227, 11}, Spot{227, 98}};
    l.cart = {Spot{330, 18}, Spot{360, 18}};
    // The barcodes stand clear of the authentication line printed right of
    // each card number ("Autenticação:" and five digits end near 270 units).
    l.bc = {Spot{330, 150}, Spot{360, 150}};
    return l;
}

QSize sheetSize(bool umaPorFolha)
{
    return umaPorFolha ? QSize(395, 560) : QSize(280, 395);
}

ChanceMode chanceModeOf(const QString &chances)
{
    // The match is exact and case-sensitive, so any other spelling falls through to Unica.
    if (chances == QLatin1String("Dupla chance"))
        return ChanceMode::Dupla;
    if (chances == QLatin1String("Tripla chance"))
        return ChanceMode::Tripla;
    return ChanceMode::Unica;
}

int previewSquareWidth(ChanceMode mode)
{
    switch (mode) {
    case ChanceMode::Dupla: return 165;
    case ChanceMode::Tripla: return 255;
    // Unica breaks out of the switch so that it shares the final return with any value outside the
    // enum.
    case ChanceMode::Unica: break;
    }
    return 75;
}

std::optional<int> previewSquareHeight(int dezenas)
{
    switch (dezenas) {
    case 5: return 33;
    case 10: return 48;
    case 15: return 63;
    // Any other size gives no height, and the caller keeps the square's current height.
    default: return std::nullopt;
    }
}

// ---- Layout file ----

namespace {

QString prizeField(int i, const char *what)
{
    // Builds names such as "Q3Top" and "Q3Left". Defining, reading and writing all use this one
    // helper, so the three stay in step.
    return QStringLiteral("Q%1%2").arg(i).arg(QLatin1String(what));
}

const QString kSim = QStringLiteral("Sim");
const QString kNao = QStringLiteral("Não");

} // namespace

void defineLayoutFields(Table &t)
{
    // Clearing first lets the table be redefined without duplicate definitions. The order is 16
    // prize fields, 8 spot fields, then six text fields, 30 in all, and this is the order of the
    // file.
    t.clearFieldDefs();
    for (int i = 1; i <= kPrizeSquares; ++i) {
        t.addFieldDef(prizeField(i, "Top"), FieldType::Integer);
        t.addFieldDef(prizeField(i, "Left"), FieldType::Integer);
    }
    for (const char *name : {"Cart1Top", "Cart1Left", "Cart2Top", "Cart2Left", "BC1Top", "BC1Left", "BC2Top", "BC2Left"})
        t.addFieldDef(QLatin1String(name), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Cor"), FieldType::String, 20);
    t.addFieldDef(QStringLiteral("CorFonte"), FieldType::String, 20);
    t.addFieldDef(QStringLiteral("CPF"), FieldType::String, 1);
    t.addFieldDef(QStringLiteral("DESCRP"), FieldType::String, 3);
    t.addFieldDef(QStringLiteral("GRADE"), FieldType::String, 3);
    t.addFieldDef(QStringLiteral("CFundo"), FieldType::String, kMaxBackgroundPath);
}

LayoutRead readLayoutRecord(Table &t, const CardLayout &start)
{
    LayoutRead r;
    r.layout = start;
    CardLayout &l = r.layout;
    // A stored position is a preview position, printed at twice its value.
    // Anything beyond kOffPage either way lies off every page already, so a
    // value past it (a damaged or hand-edited file) is taken as kOffPage:
    // the element stays off the page and no arithmetic on it can overflow.
    auto integer = [&t](const QString &name) {
        // A stored 5000 becomes 2000 and -9000 becomes -2000. Even doubled for printing, the
        // largest value is 4000, well inside int.
        return std::clamp(t.fieldByName(name).asInteger(), -kOffPage, kOffPage);
    };
    auto text = [&t](const QString &name) { return t.fieldByName(name).asString(); };
    try {
        // An empty table is reported through the outer catch, so the result keeps start unchanged
        // and only error is set.
        if (t.isEmpty())
            throw EDatabaseError(QStringLiteral("O arquivo de leiaute das cartelas (%1) não tem registro.").arg(t.fileName()));
        // Prize squares.
        for (int i = 1; i <= kPrizeSquares; ++i) {
            l.quadro[i - 1].top = integer(prizeField(i, "Top"));
            l.quadro[i - 1].left = integer(prizeField(i, "Left"));
        }
        // Barcode spots, all or none (older files have none).
        try {
            // Both spots are read into a local array first. A missing field then leaves both at
            // their start values instead of mixing read and unread ones.
            const std::array<Spot, 2> bc = {Spot{integer(QStringLiteral("BC1Top")), integer(QStringLiteral("BC1Left"))},
                                            Spot{integer(QStringLiteral("BC2Top")), integer(QStringLiteral("BC2Left"))}};
            l.bc = bc;
        } catch (const AppError &) {
            // The spots keep their places.
        }
        // Number spots.
        l.cart[0].top = integer(QStringLiteral("Cart1Top"));
        l.cart[0].left = integer(QStringLiteral("Cart1Left"));
        l.cart[1].top = integer(QStringLiteral("Cart2Top"));
        l.cart[1].left = integer(QStringLiteral("Cart2Left"));
        // Colours.
        l.cor = StrToInt(text(QStringLiteral("Cor")));
        l.corFonte = StrToInt(text(QStringLiteral("CorFonte")));
        // Sheet format.
        l.umaPorFolha = text(QStringLiteral("CPF")) == QLatin1String("1");
        // This is set only after CPF was read, so the caller applies the sheet format just when
        // the reading reached this field.
        r.sheetFormatRead = true;
        // Descriptions.
        l.suprimeDescricao = text(QStringLiteral("DescrP")) == kSim;
        // Grid (older files have none).
        try {
            l.suprimeGrade = text(QStringLiteral("Grade")) == kSim;
        } catch (const AppError &) {
        }
        // Background picture.
        l.fundo = text(QStringLiteral("CFundo"));
        // This is set only when the whole record was read, and it tells the caller to load the
        // picture.
        r.fundoRead = true;
    } catch (const AppError &e) {
        r.error = e.message();
    }
    return r;
}

LayoutRead loadLayout(Table &t, const CardLayout &start)
{
    LayoutRead r;
    r.layout = start;
    // A missing file is not an error: start comes back with both read flags false.
    if (!fileExists(t.fileName()))
        return r;
    try {
        // Closing first makes the open start fresh even when the table was already open.
        t.close();
        t.open();
    } catch (const AppError &e) {
        r.error = e.message();
        return r;
    }
    // The result replaces r whole, flags and error included.
    r = readLayoutRecord(t, start);
    try {
        t.close();   // unchanged: nothing is written
    } catch (const AppError &) {
    }
    return r;
}

void writeLayout(Table &t, const CardLayout &l)
{
    // The check runs before the table is touched, so a refused path leaves the existing file
    // unchanged.
    if (l.fundo.size() > kMaxBackgroundPath)
        throw EConvertError(QStringLiteral("O caminho da imagem de fundo tem mais de %1 caracteres e não pode ser gravado.")
                                .arg(kMaxBackgroundPath));
    t.close();
    // The definitions are rebuilt on every write. The file therefore always gets all 30 fields,
    // even when the old file lacked the barcode or grid fields.
    defineLayoutFields(t);
    t.createDataSet();
    t.append();
    for (int i = 1; i <= kPrizeSquares; ++i) {
        t.fieldByName(prizeField(i, "Top")).setAsInteger(l.quadro[i - 1].top);
        t.fieldByName(prizeField(i, "Left")).setAsInteger(l.quadro[i - 1].left);
    }
    t.fieldByName(QStringLiteral("Cart1Top")).setAsInteger(l.cart[0].top);
    t.fieldByName(QStringLiteral("Cart1Left")).setAsInteger(l.cart[0].left);
    t.fieldByName(QStringLiteral("Cart2Top")).setAsInteger(l.cart[1].top);
    t.fieldByName(QStringLiteral("Cart2Left")).setAsInteger(l.cart[1].left);
    t.fieldByName(QStringLiteral("BC1Top")).setAsInteger(l.bc[0].top);
    t.fieldByName(QStringLiteral("BC1Left")).setAsInteger(l.bc[0].left);
    t.fieldByName(QStringLiteral("BC2Top")).setAsInteger(l.bc[1].top);
    t.fieldByName(QStringLiteral("BC2Left")).setAsInteger(l.bc[1].left);
    t.fieldByName(QStringLiteral("Cor")).setAsString(QString::number(l.cor));
    t.fieldByName(QStringLiteral("CorFonte")).setAsString(QString::number(l.corFonte));
    t.fieldByName(QStringLiteral("CFundo")).setAsString(l.fundo);
    // "1" means one card per sheet and "2" means two, matching the test in readLayoutRecord.
    t.fieldByName(QStringLiteral("CPF")).setAsString(l.umaPorFolha ? QStringLiteral("1") : QStringLiteral("2"));
    t.fieldByName(QStringLiteral("DESCRP")).setAsString(l.suprimeDescricao ? kSim : kNao);
    t.fieldByName(QStringLiteral("GRADE")).setAsString(l.suprimeGrade ? kSim : kNao);
    t.post();
    t.close();   // writes the whole file at once, replacing the old one
}

// ---- Issued-card table ----

int groupSize(Group g)
{
    // Any group other than Cin and Dez counts as Qui.
    return g == Group::Cin ? 5 : g == Group::Dez ? 10 : 15;
}

int groupStart(Group g)
{
    return g == Group::Cin ? kCinStart : g == Group::Dez ? kDezStart : kQuiStart;
}

QString groupName(Group g)
{
    return g == Group::Cin ? QStringLiteral("Cin") : g == Group::Dez ? QStringLiteral("Dez") : QStringLiteral("Qui");
}

std::optional<Group> groupForPrize(int dezenas)
{
    switch (dezenas) {
    case 5: return Group::Cin;
    case 10: return Group::Dez;
    case 15: return Group::Qui;
    default: return std::nullopt;
    }
}

namespace {
QChar chancePrefix(int chance)
{
    // Chance 1 gives S, chance 2 gives D and any other value gives T.
    return chance == 1 ? QLatin1Char('S') : chance == 2 ? QLatin1Char('D') : QLatin1Char('T');
}
// Fixes the group order Cin, Dez, Qui, which the field names and the record values both follow.
constexpr Group kTableGroups[3] = {Group::Cin, Group::Dez, Group::Qui};
} // namespace

QString groupFieldName(int chance, Group g, int k)
{
    return chancePrefix(chance) + groupName(g) + QString::number(k);
}

const QStringList &issuedCardFieldNames()
{
    // Built once: "Numero", then 5 + 10 + 15 names per chance, so 1 + 3 × 30 = 91 names, running
    // "SCin1" .. "SCin5", "SDez1" .. "TQui15".
    static const QStringList names = [] {
        QStringList n{QStringLiteral("Numero")};
        for (int chance = 1; chance <= 3; ++chance)
            for (Group g : kTableGroups)
                for (int k = 1; k <= groupSize(g); ++k)
                    n << groupFieldName(chance, g, k);
        return n;
    }();
    return names;
}

void defineIssuedCardFields(Table &t)
{
    t.clearFieldDefs();
    const QStringList &names = issuedCardFieldNames();
    // Numero holds "NNNNN-D", seven characters; each number field holds two characters.
    t.addFieldDef(names[0], FieldType::String, 7);
    for (int i = 1; i < names.size(); ++i)
        t.addFieldDef(names[i], FieldType::String, 2);
}

QString cardNumberText(int card)
{
    const QString n = QString::number(card);
    // For card 42 this is "00042-" followed by the check digit that dg11 gives for the unpadded
    // text "42".
    return QStringLiteral("%1").arg(card, 5, 10, QLatin1Char('0')) + QLatin1Char('-') + dg11(n);
}

QStringList cardRecordValues(int card)
{
    QStringList v;
    v.reserve(91);
    v << cardNumberText(card);
    // These are the same loops in the same order as issuedCardFieldNames, so value i belongs to
    // field i.
    for (int chance = 1; chance <= 3; ++chance)
        for (Group g : kTableGroups)
            for (int k = 1; k <= groupSize(g); ++k) {
                // Takes two characters of the card's text at the position of number k of this
                // group in this chance.
                const std::string_view s = cardSubstr(card, numberPosition(chance, groupStart(g), k), 2);
                v << QString::fromLatin1(s.data(), int(s.size()));
            }
    return v;
}

int readIssueCount(const QString &text)
{
    const QString t = text.trimmed();
    // Blanks alone count as empty and give 0.
    return t.isEmpty() ? 0 : StrToInt(t);
}

IssueRange checkIssueRange(int first, int quantity)
{
    IssueRange r;
    r.first = first;
    // A first card or quantity of 0 returns Nothing with last 0. This is tested before the sign of
    // quantity.
    if (first == 0 || quantity == 0)
        return r;
    // The sum is computed in 64 bits so that it cannot overflow int. For first 99990 and quantity
    // 20, last is 100009, and the range is OutsideBank.
    const qint64 last = qint64(first) + qint64(quantity) - 1;
    if (quantity < 0) {
        r.check = RangeCheck::Empty;
        // last is set to first - 1, so a loop from first to last runs no times.
        r.last = first - 1;
        return r;
    }
    if (!isCardNumber(first) || !isCardNumber(last)) {
        r.check = RangeCheck::OutsideBank;
        return r;
    }
    r.check = RangeCheck::Ok;
    r.last = int(last);
    return r;
}

// ---- Per-card step ----

CardExtras cardExtras(const QString &numero, const QString &senha, int copia)
{
    CardExtras e;
    QString code;
    // Without a password there is no authentication line, and the barcode carries no code.
    if (!senha.isEmpty()) {
        try {
            // The first five characters of "NNNNN-D" are the card number.
            const int n = StrToInt(numero.left(5));
            if (!isCardNumber(n))
                throw EConvertError(QStringLiteral("Cartela fora do banco."));
            code = CodAut(n, senha, copia);
            e.senhaLine = QStringLiteral("Autenticação:") + code;
        } catch (const AppError &) {
            // Any fault while working out the code leaves the line empty and the barcode without a
            // code, so no partial value is shown.
            code.clear();
        }
    }
    // A Numero shorter than "NNNNN-D" gives no barcode. For "00042-7" the barcode text is "000427"
    // followed by the code, if any.
    if (numero.size() >= 7) {
        const QString digit = numero.mid(6, 1);
        e.barcode = Codbarra(numero.left(5) + digit + code);
    }
    return e;
}

// ---- Card sheet ----

int printedLabelWidth(ChanceMode mode)
{
    switch (mode) {
    case ChanceMode::Dupla: return 306;
    case ChanceMode::Tripla: return 476;
    case ChanceMode::Unica: break;
    }
    return 136;
}

QFont cardNumberFont()
{
    return reportFont(QStringLiteral("Arial"), 16);   // 12 points in report units
}

QRectF senhaBox(const QPoint &at, const QString &line)
{
    const double width = QFontMetricsF(cardNumberFont()).horizontalAdvance(line);
    // The text width is rounded up and one unit is added so the last glyph stays inside the box; a
    // width of 120.3 gives 122.
    return QRectF(QPointF(at), QSizeF(std::ceil(width) + 1, kSenhaHeight));
}

const SheetCell *CardSheet::cell(const QString &name) const
{
    // A linear search that returns the first cell with that name, or null when none matches.
    for (const SheetCell &c : cells)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString chanceHeader()
{
    return QStringLiteral("     Chance A                Chance B                Chance C");
}

CardSheet layOutCardSheet(const CardLayout &layout, const QString &chances,
                          const std::array<PrizeSquare, kPrizeSquares> &prizes)
{
    CardSheet s;
    // One card per sheet prints portrait in one column with a 1120-unit band. Two cards print
    // landscape in two columns with a 792-unit band.
    s.umaPorFolha = layout.umaPorFolha;
    s.landscape = !layout.umaPorFolha;
    s.columns = layout.umaPorFolha ? 1 : 2;
    s.bandHeight = layout.umaPorFolha ? 1120 : 792;
    s.labelBack = colorFromValue(layout.cor);
    s.labelFont = colorFromValue(layout.corFonte);
    // A suppressed grid gives the number cells no frame.
    s.frameWidth = layout.suprimeGrade ? 0 : 1;

    for (int j = 0; j < 2; ++j) {
        // Preview spots double into print units. The authentication line sits kSenhaOffset to the
        // right of the number, at the same height.
        s.num[j] = QPoint(2 * layout.cart[j].left, 2 * layout.cart[j].top);
        s.senha[j] = QPoint(2 * layout.cart[j].left + kSenhaOffset, 2 * layout.cart[j].top);
        s.imb[j] = QPoint(2 * layout.bc[j].left, 2 * layout.bc[j].top);
    }

    const ChanceMode mode = chanceModeOf(chances);
    const int w = printedLabelWidth(mode);
    // Unplayed chances keep their cells but are shifted kOffPage right so they do not print: Unica
    // hides B and C, and Dupla hides C.
    const int offsetB = mode == ChanceMode::Unica ? kOffPage : 0;
    const int offsetC = mode == ChanceMode::Tripla ? 0 : kOffPage;
    // Suppressed descriptions move both label lines of every square off the page.
    const int offsetDescr = layout.suprimeDescricao ? kOffPage : 0;
    const QStringList &fields = issuedCardFieldNames();

    s.cells.reserve(3 * kPrizeSquares * 15);
    for (int i = 1; i <= kPrizeSquares; ++i) {
        const PrizeSquare &p = prizes[i - 1];
        // A hidden square starts off the page with size 0, so all its labels and cells stay off
        // the page and none of them gets a field.
        int x = kOffPage, y = kOffPage;
        int size = 0;
        QString descricao;
        if (p.shown) {
            size = p.dezenas;
            x = 2 * layout.quadro[i - 1].left;
            y = 2 * layout.quadro[i - 1].top;
            descricao = p.nome;
        }
        // Only sizes 5, 10 and 15 give a group. Cells of any other size are laid out but bound to
        // no field.
        const std::optional<Group> group = p.shown ? groupForPrize(size) : std::nullopt;

        SheetLabel &title = s.titles[i - 1];
        title.name = QStringLiteral("LP%1").arg(i);
        title.rect = QRect(x + offsetDescr, y, w, kLabelHeight);
        // With a single chance, the title is only the prize number and the description goes on the
        // second line. With more chances, the description joins the title and the second line
        // carries the chance header.
        title.caption = mode == ChanceMode::Unica ? QStringLiteral("%1° Prêmio").arg(i)
                                                  : QStringLiteral("%1° Prêmio - %2").arg(i).arg(descricao);
        SheetLabel &line = s.lines[i - 1];
        line.name = QStringLiteral("LabelP%1").arg(i);
        line.rect = QRect(x + offsetDescr, y + kLabelHeight, w, kLabelHeight);
        line.caption = mode == ChanceMode::Unica ? descricao : chanceHeader();
        line.consolas = i <= 3;

        for (int k = 1; k <= 15; ++k) {
            // Cells run five to a row. For k = 7 this gives row 1, column 1, so its top is y + 37
            // + 25 and its left is x + 1 + 27.
            const int row = (k - 1) / 5, col = (k - 1) % 5;
            // Numbers past the prize size move off the page: size 5 hides 6..15, size 10 hides
            // 11..15 and size 15 hides none.
            const bool beyond = (k >= 6 && k <= 10 && size == 5) || (k >= 11 && size < 15);
            const int h = beyond ? kOffPage : 0;
            const int top = y + 37 + kCellHeight * row;
            const int left = x + h + 1 + kCellWidth * col;
            // The chance B and C columns sit a fixed step to the right of chance A, plus their own
            // off-page shift.
            const int lefts[3] = {left, left + kChanceBStep + offsetB, left + kChanceCStep + offsetC};
            static const char *const prefixes[3] = {"CA", "CB", "CC"};
            for (int chance = 1; chance <= 3; ++chance) {
                SheetCell c;
                // Names take the form "CB0307": the chance prefix, a two-digit prize and a
                // two-digit number.
                c.name = QStringLiteral("%1%2%3").arg(QLatin1String(prefixes[chance - 1]))
                             .arg(i, 2, 10, QLatin1Char('0')).arg(k, 2, 10, QLatin1Char('0'));
                c.rect = QRect(lefts[chance - 1], top, kCellWidth, kCellHeight);
                if (group) {
                    const QString f = groupFieldName(chance, *group, k);
                    // A field is bound only when the issued-card table defines it.
                    if (fields.contains(f))
                        c.field = f;
                }
                s.cells.push_back(c);
            }
        }
    }
    return s;
}

QImage loadPicture(const QString &path)
{
    // An empty or blank path gives a null image without touching the file system.
    if (path.trimmed().isEmpty())
        return {};
    const QString resolved = resolveFile(path);
    if (!QFileInfo(resolved).isFile())
        return {};
    QImageReader reader(resolved);
    // The reader applies the picture's stored orientation and picks the format from the content,
    // not from the extension.
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QImage sheetBackground(const QString &fundo)
{
    // The comparison is exact and case-sensitive; an empty path also gives a null image through
    // loadPicture.
    if (fundo == gridFileName())
        return {};
    return loadPicture(fundo);
}

} // namespace cardlayout
