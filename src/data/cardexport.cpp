// UnitCart.h first: its slot table must not meet Qt's keyword macros.
#include "UnitCart.h"

#include "cardexport.h"

#include "common/UnitProc.h"
#include "platform/durablefile.h"
#include "platform/errors.h"
#include "platform/text.h"


#include <algorithm>

namespace cardexport {

namespace {

// Every line ends with this pair, the header and the last record included.
const char kLineEnd[] = "\r\n";

// Where each group starts inside a chance, in the order the file writes them.
struct Group {
    // The column stem that joins a chance prefix and a 1-based index, e.g. 'S' + "Cin" + 1 gives
    // SCin1.
    const char *name;
    int start;   // first digit inside the chance (1-based)
    int count;   // numbers in the group
};
// cardColumnNames and appendCardValues both walk this table in the same order, which keeps each
// name above its value; the counts add up to 30 numbers per chance.
constexpr Group kGroups[3] = {{"Cin", kCinStart, 5}, {"Dez", kDezStart, 10}, {"Qui", kQuiStart, 15}};
// One prefix per chance, A to C. The chance loop 1..3 in appendCardValues follows this same order.
constexpr char kChancePrefix[3] = {'S', 'D', 'T'};

// The text of a field as a whole number, the way the cards-per-record field
// reads it: leading blanks allowed, nothing after the digits.
bool wholeNumberLeadingBlanks(const QString &text, int &value)
{
    // Skips every leading character with a code of 32 or below (blanks and control characters), so
    // "  4" leaves "4".
    qsizetype b = 0;
    while (b < text.size() && text[b].unicode() <= 32)
        ++b;
    const QString rest = text.mid(b);
    // An empty remainder or a trailing blank fails. "4 " gives false, and the caller then falls
    // back to 1.
    if (rest.isEmpty() || rest.back().unicode() <= 32)
        return false;
    bool ok = false;
    // Base-10 conversion fails on any other text and on values outside int. A sign still passes:
    // "-3" gives -3, which the caller raises to 1. `value` is only written on success.
    const int v = rest.toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

// Characters of Windows-1252 between 0x80 and 0x9F (0 where it has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Maps one UTF-16 unit to a Windows-1252 byte. ASCII and 0xA0..0xFF become the same byte, table
// hits become 0x80 plus their index, and everything else becomes '?'. The zero holes in the table
// are skipped so they never match.
char ansiByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == c)
            return char(0x80 + i);
    return '?';
}

// Copies the bytes as they are between quotes and adds the closing ";". Every value of a card goes
// through here.
void appendQuoted(QByteArray &line, const char *data, qsizetype size)
{
    line.append('"');
    line.append(data, size);
    line.append("\";", 2);
}

void appendQuoted(QByteArray &line, const QByteArray &value)
{
    appendQuoted(line, value.constData(), value.size());
}

} // namespace

// The same name is handed to DurableFile in writeFile.
QString fileName()
{
    return QStringLiteral("CARTGRAF.CSV");
}

QString helpText()
{
    return QStringLiteral(
        "Definição dos campos do arquivo CARTGRAF.CSV:\n"
        "\n"
        "Cartela - Número da cartela. É um número único, também nas cartelas de dupla e de tripla chance.\n"
        "Digito - Dígito da cartela\n"
        "CBarra - Código de barras da cartela\n"
        "CodAut - Código de autenticação da cartela (vazio quando não há senha de autenticação)\n"
        "CBarra3de9 - Código de barras da cartela para fonte 3of9_new.ttf\n"
        "\n"
        "Números de cada chance: Cin (quina, 5 números), Dez (dezena, 10 números) e Qui (15 números).\n"
        "\n"
        "CHANCE SIMPLES (Chance A)\n"
        "SCin1 a SCin5, SDez1 a SDez10, SQui1 a SQui15\n"
        "\n"
        "DUPLA CHANCE (Chances A e B)\n"
        "Os campos da chance A e mais:\n"
        "DCin1 a DCin5, DDez1 a DDez10, DQui1 a DQui15\n"
        "\n"
        "TRIPLA CHANCE (Chances A, B e C)\n"
        "Os campos das chances A e B e mais:\n"
        "TCin1 a TCin5, TDez1 a TDez10, TQui1 a TQui15\n"
        "\n"
        "O arquivo sempre traz as três chances de cada cartela; use as que o seu evento joga.\n"
        "\n"
        "O CARTGRAF permite até 6 cartelas por registro(por linha).\n"
        "Com 1 cartela por registro os nomes dos campos não têm sufixo.\n"
        "Com 2 ou mais cartelas por registro cada nome de campo recebe no fim a letra da posição "
        "da cartela no registro, de A a F. Se fizer, por exemplo 4 cartelas por registro, os sufixos "
        "seriam A B C e D. Ex.: CartelaA, CartelaB, CartelaC e CartelaD.\n"
        "\n"
        "Ordem de geração (2 ou mais cartelas por registro):\n"
        "Sequencial - cada registro traz cartelas seguidas.\n"
        "Pilha - as cartelas formam uma pilha por posição; cortadas as folhas, cada pilha fica em ordem.");
}

QString successText()
{
    return QStringLiteral("Arquivo CARTGRAF.CSV gerado com sucesso na pasta do programa.");
}

QString successTitle()
{
    return QStringLiteral("Arquivo gerado");
}

// Examples: "9" gives 6, "0" gives 1, "x" gives 1, and "  3" gives 3.
int cardsPerRecordFromText(const QString &text)
{
    int value = 1;
    if (!wholeNumberLeadingBlanks(text, value))
        return 1;
    if (value > kMaxCardsPerRecord)
        return kMaxCardsPerRecord;
    if (value < 1)
        return 1;
    return value;
}

// An error quotes the trimmed text, e.g. "' 12a '" is reported as '12a'. An all-blank field counts
// as 0 rather than as an error.
int wholeNumberFromText(const QString &text)
{
    const QString t = TrimBlanks(text);
    if (t.isEmpty())
        return 0;
    int value = 0;
    if (!TryStrToInt(t, value))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(t));
    return value;
}

Order effectiveOrder(int cardsPerRecord, bool pileChosen)
{
    // With one card per record both orders give the same sequence, so Pile is reported only when
    // it changes something.
    return cardsPerRecord >= 2 && pileChosen ? Order::Pile : Order::Sequential;
}

std::optional<Refusal> checkRange(int first, int quantity)
{
    // A first card below 1 is refused whatever the quantity.
    if (first < 1)
        return Refusal{QStringLiteral("A cartela inicial deve ser um número de 1 a %1.").arg(kCardCount),
                       QStringLiteral("Cartela inicial inválida")};
    if (quantity < 1)
        return std::nullopt;
    // Computed in long long so that first + quantity cannot overflow int.
    const long long last = static_cast<long long>(first) + quantity - 1;
    if (last > kCardCount) {
        // The largest quantity that still fits. With the bank's 99,999 cards, first 99,990 and
        // quantity 20 give last 100,009 and most 10.
        const long long most = static_cast<long long>(kCardCount) - first + 1;
        // Only when first is past the last card; that is refused with the same text as a first
        // card below 1.
        if (most < 1)
            return Refusal{QStringLiteral("A cartela inicial deve ser um número de 1 a %1.").arg(kCardCount),
                           QStringLiteral("Cartela inicial inválida")};
        return Refusal{QStringLiteral("A faixa de cartelas passaria da última cartela do banco (%1).\n"
                                      "A partir da cartela %2 a quantidade máxima é %3.")
                           .arg(kCardCount)
                           .arg(first)
                           .arg(most),
                       QStringLiteral("Quantidade inválida")};
    }
    return std::nullopt;
}

const QStringList &cardColumnNames()
{
    // Built once on the first call: 5 fixed names, then 3 prefixes × 30 numbers = 90, for 95 in
    // all.
    static const QStringList names = [] {
        QStringList n = {QStringLiteral("Cartela"), QStringLiteral("Digito"), QStringLiteral("CBarra"),
                         QStringLiteral("CodAut"), QStringLiteral("CBarra3de9")};
        for (char prefix : kChancePrefix)
            for (const Group &g : kGroups)
                for (int k = 1; k <= g.count; ++k)
                    n << QStringLiteral("%1%2%3").arg(QLatin1Char(prefix)).arg(QLatin1String(g.name)).arg(k);
        return n;
    }();
    return names;
}

QByteArray headerLine(int cardsPerRecord)
{
    // Clamped to 1..6. The letter is added only when there is more than one place, so L = 2 gives
    // CartelaA … then CartelaB …; the result is converted with toAnsi.
    const int places = qBound(1, cardsPerRecord, kMaxCardsPerRecord);
    QString line;
    for (int place = 0; place < places; ++place) {
        for (const QString &name : cardColumnNames()) {
            line += name;
            if (places > 1)
                line += QLatin1Char(char('A' + place));
            line += QLatin1Char(';');
        }
    }
    return toAnsi(line);
}

std::vector<int> cardOrder(int first, int quantity, int cardsPerRecord, Order order)
{
    std::vector<int> cards;
    if (quantity < 1)
        return cards;
    cards.reserve(size_t(quantity));
    const int places = qBound(1, cardsPerRecord, kMaxCardsPerRecord);
    // One place makes pile order the same as sequential, so that case takes the simple run.
    if (order == Order::Sequential || places == 1) {
        for (int t = 0; t < quantity; ++t)
            cards.push_back(first + t);
        return cards;
    }
    // L piles: the first `longer` piles hold q + 1 cards, the others q.
    const int q = quantity / places;
    const int longer = quantity % places;
    // Each earlier pile adds q cards, plus one if it is among the longer piles; for m = 2 above
    // that is 1 + 4 + 1 = 6.
    auto pileStart = [&](int m) { return first + m * q + std::min(m, longer); };
    // The number of records equals the size of the longest pile.
    const int records = q + (longer > 0 ? 1 : 0);
    for (int r = 0; r < records; ++r) {
        for (int m = 0; m < places; ++m) {
            const int pileSize = q + (m < longer ? 1 : 0);
            // Shorter piles add nothing to the last record, so only that record is short.
            if (r < pileSize)
                cards.push_back(pileStart(m) + r);
        }
    }
    return cards;
}

void appendCardValues(QByteArray &line, int card, std::string_view row, const QString &codAut)
{
    // Checked first, so a bad row raises before anything is appended to `line`.
    if (int(row.size()) != kRowLength)
        throw AppError(QStringLiteral("A cartela %1 não está no banco de cartelas.").arg(card));
    // Padded to five digits, e.g. 42 gives "00042"; the check digit is computed from the unpadded
    // number.
    const QByteArray cartela = QByteArray::number(card).rightJustified(5, '0');
    const QByteArray digito = dg11(QString::number(card)).toLatin1();
    const QByteArray code = toAnsi(codAut);
    const QByteArray cbarra = cartela + digito + code;
    appendQuoted(line, cartela);
    appendQuoted(line, digito);
    appendQuoted(line, cbarra);
    appendQuoted(line, code);
    // The barcode text wrapped in '*', the start/stop mark that 3 of 9 barcode fonts expect.
    appendQuoted(line, '*' + cbarra + '*');
    for (int chance = 1; chance <= 3; ++chance)
        for (const Group &g : kGroups)
            for (int k = 1; k <= g.count; ++k)
                appendQuoted(line, row.data() + numberPosition(chance, g.start, k) - 1, 2);
}

QByteArray toAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair becomes a single '?' instead of two. A lone surrogate falls through to
        // ansiByte, which also gives '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');   // one character outside the code page
            ++i;
            continue;
        }
        out.append(ansiByte(c.unicode()));
    }
    return out;
}

void writeFile(const QString &path, const Request &request)
{
    const int places = qBound(1, request.cardsPerRecord, kMaxCardsPerRecord);
    // The bank is never read outside its cards, whatever the caller checked.
    if (request.quantity >= 1) {
        const long long last = static_cast<long long>(request.first) + request.quantity - 1;
        if (!isCardNumber(request.first) || !isCardNumber(last))
            throw AppError(QStringLiteral("A faixa de cartelas %1 a %2 sai do banco de cartelas (1 a %3).")
                               .arg(request.first)
                               .arg(last)
                               .arg(kCardCount));
    }
    // Codes wanted but no key for them: refused before the file is touched.
    requireCodesCanBeMade(request.senha, request.copia);
    const std::vector<int> cards = cardOrder(request.first, request.quantity, places, request.order);

    DurableFile file(path, fileName());
    file.openForWriting();
    auto put = [&](const QByteArray &bytes) { file.writeAll(bytes); };

    put(headerLine(places) + kLineEnd);
    QByteArray line;
    line.reserve(places * 500 + 2);
    int inRecord = 0;
    for (size_t t = 0; t < cards.size(); ++t) {
        const int card = cards[t];
        // A code is computed for each card only when a password is set; otherwise CodAut and
        // CBarra's tail stay empty.
        const QString code = request.senha.isEmpty() ? QString() : CodAut(card, request.senha, request.copia);
        appendCardValues(line, card, Cartela[card].text(), code);
        // Flushes when the record holds L cards or the last card is reached, so a short final
        // record still ends with CR LF.
        if (++inRecord == places || t + 1 == cards.size()) {
            line.append(kLineEnd);
            put(line);
            line.clear();
            inRecord = 0;
        }
    }
    // Reached only after every record is written; an AppError from a card is thrown before this
    // point.
    file.commit();
}

} // namespace cardexport
