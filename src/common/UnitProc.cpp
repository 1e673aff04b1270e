/*
 * Shared routines: a mod-11 check digit, a wait that keeps handling events, an Interleaved 2 of 5
 * barcode image and card authentication codes. CodAut takes a card's row from the card bank and
 * passes it to CodAutForRow, which turns five combined numbers into one dg11 digit each.
 * installationNumberRefusal gives the one refusal text raised by both requireCodesCanBeMade and
 * CodAutForRow when copiaUsable rejects the installation number.
 */
#include "UnitProc.h"

#include "UnitCart.h"
#include "platform/errors.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <QTimer>

QString dg11(const QString &text)
{
    const QString t = TrimBlanks(text);
    int sum = 0;
    int weight = 2;
    // Weights cycle 2..9 starting at the rightmost digit. For example, "123" gives 3*2 + 2*3 + 1*4
    // = 16, and 16 mod 11 = 5, so the result is "6". Empty text sums to 0 and gives "0".
    for (int i = t.size() - 1; i >= 0; --i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(c));
        sum += (c.unicode() - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    if (r <= 1)
        return QStringLiteral("0");
    return QString::number(11 - r);
}

void Delay(int ms)
{
    if (ms <= 0)
        return;
    // Waits in an event loop instead of spinning: events are handled as they
    // come, and the processor is free in between.
    QElapsedTimer clock;
    clock.start();
    const quint32 wanted = static_cast<quint32>(ms);
    // After each wake-up the clock is read again and only the time still remaining is waited, so
    // the total wait is at least ms.
    for (;;) {
        const quint32 elapsed = static_cast<quint32>(clock.elapsed());
        if (elapsed >= wanted)
            return;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(wanted - elapsed), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

std::optional<QImage> Codbarra(const QString &text)
{
    // Element widths of digits 0-9: 'w' wide, 'n' narrow.
    static const char *const patterns[10] = {
        "nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
        "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn",
    };
    QByteArray digits;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        digits.append(char(c.unicode()));
    }
    // Digits are encoded in pairs, so an odd count gets a leading zero, which leaves the value
    // unchanged.
    if (digits.size() % 2 == 1)
        digits.prepend('0');

    QByteArray elements = "nnnn";   // start: bar, space, bar, space
    // The first digit of a pair sets the widths of five bars and the second sets the widths of the
    // five spaces between them, taken alternately.
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const char *bars = patterns[digits[i] - '0'];
        const char *spaces = patterns[digits[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            elements.append(bars[k]);
            elements.append(spaces[k]);
        }
    }
    elements.append("wnn");         // stop: wide bar, space, bar

    // Each digit pattern has two wide and three narrow elements, so it is 9 px. "12" therefore
    // gives 4 (start) + 18 + 5 (stop) = 27 px.
    int width = 0;
    for (char e : elements)
        width += e == 'w' ? 3 : 1;
    // Two colours, one bit a pixel: white 0, black 1. Every row is the same,
    // so the first is laid down and copied.
    QImage img(width, 50, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    uchar *row = img.scanLine(0);
    // The row is zeroed first so that every space stays white, colour index 0.
    std::fill(row, row + img.bytesPerLine(), uchar(0));
    int x = 0;
    for (int j = 0; j < elements.size(); ++j) {
        const int w = elements[j] == 'w' ? 3 : 1;
        if (j % 2 == 0)   // odd element counted from 1: bar
            for (int k = x; k < x + w; ++k)
                row[k >> 3] |= uchar(0x80 >> (k & 7));
        x += w;
    }
    for (int y = 1; y < img.height(); ++y)
        std::copy(row, row + img.bytesPerLine(), img.scanLine(y));
    return img;
}

QString installationNumberRefusal(int copia)
{
    return QStringLiteral("Os códigos de autenticação das cartelas não podem ser calculados: o número de "
                          "instalação (Copia=%1) deve ser 1 ou ter pelo menos cinco dígitos. No arquivo %2 da "
                          "pasta do sistema, na seção [Instalacao], escreva Copia= seguido do número de "
                          "instalação com pelo menos cinco dígitos (ou Copia=1 se a instalação não tem número) "
                          "e abra o sistema de novo.")
        .arg(copia)
        .arg(settingsFileName());
}

void requireCodesCanBeMade(const QString &senha, int copia)
{
    // An empty password means no codes are wanted, so nothing is checked.
    if (!senha.isEmpty() && !copiaUsable(copia))
        throw EConvertError(installationNumberRefusal(copia));
}

QString CodAutForRow(const QString &row, const QString &senha, int copia)
{
    if (!copiaUsable(copia))
        throw EConvertError(installationNumberRefusal(copia));
    const QString key = copia == 1 ? QStringLiteral("98797") : QString::number(copia);
    // Raises the refusal when position i lies past the end of the key text or holds a non-digit,
    // such as a minus sign.
    auto keyDigit = [&key, copia](int i) {   // i from 1
        if (i > key.size() || key[i - 1] < QLatin1Char('0') || key[i - 1] > QLatin1Char('9'))
            throw EConvertError(installationNumberRefusal(copia));
        return key[i - 1].unicode() - '0';
    };
    auto num = [&row](int p) { return StrToInt(row.mid(p - 1, 2)); };
    auto code = [&senha](int i) { return int(senha.at(i - 1).unicode()); };
    // Checked before any code() call, which reads characters 1 to 5.
    if (senha.size() < 5)
        throw EConvertError(QStringLiteral("Senha de autenticação inválida."));

    // Each value adds one key digit to a row number times a password character code. Each value
    // then yields exactly one dg11 digit, so the code is five characters long.
    const int x1 = keyDigit(3) + num(15) * code(2);
    const int x2 = keyDigit(2) + num(5) * code(5);
    const int x3 = keyDigit(4) + num(25) * code(3);
    const int x4 = keyDigit(1) + num(9) * code(4);
    const int x5 = keyDigit(5) + num(21) * code(1);
    return dg11(QString::number(x1)) + dg11(QString::number(x2)) + dg11(QString::number(x3))
         + dg11(QString::number(x4)) + dg11(QString::number(x5));
}

QString CodAut(int card, const QString &senha, int copia)
{
    // The row holds ASCII digits, so Latin-1 decoding keeps them unchanged.
    const std::string_view row = cardSubstr(card, 1, kRowLength);
    return CodAutForRow(QString::fromLatin1(row.data(), int(row.size())), senha, copia);
}
