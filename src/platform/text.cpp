/*
 * Trims the ends of texts, upper-cases typed input in place, builds pixel-sized fonts, and fits a
 * one-line text to its box by moving or narrowing it.
 */
#include "text.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>

QString TrimBlanks(const QString &text, TrimmedChars which)
{
    const auto trimmed = [which](QChar c) {
        // In BlanksAndControls mode any code up to 32 counts, tabs and newlines included.
        return which == TrimmedChars::Spaces ? c == QLatin1Char(' ') : c.unicode() <= 32;
    };
    qsizetype b = 0, e = text.size();
    while (b < e && trimmed(text[b]))
        ++b;
    // Stops at b, so an all-blank text yields an empty string.
    while (e > b && trimmed(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

QValidator::State UpperCaseValidator::validate(QString &input, int &) const
{
    // Changing characters in place keeps the length, so pos needs no change.
    for (QChar &c : input)
        c = c.toUpper();
    return Acceptable;
}

QFont pixelFont(const QString &family, int pixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont tahoma(int pixels, bool bold)
{
    return pixelFont(QStringLiteral("Tahoma"), pixels, bold);
}

void setPixelFont(QWidget *w, int pixels, bool bold)
{
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

TextLinePlacement placeTextLine(const QRectF &line, double textWidth, Qt::Alignment wanted, double leftMargin)
{
    if (textWidth <= line.width())
        return {line, wanted};
    const Qt::Alignment vertical = wanted & Qt::AlignVertical_Mask;
    return {QRectF(line.left() + leftMargin, line.top(), textWidth, line.height()), vertical | Qt::AlignLeft};
}

QFont narrowedToFit(QFont font, const QString &text, double width, int minStretch)
{
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    if (textWidth > width && textWidth > 0) {
        const int stretch = font.stretch() > 0 ? font.stretch() : 100;
        // Scales by the fit ratio, never below minStretch nor above the current stretch: stretch
        // 100, width 80, text 200 gives 40, raised to 60.
        font.setStretch(std::min(stretch, std::max(minStretch, int(stretch * width / textWidth))));
    }
    return font;
}
