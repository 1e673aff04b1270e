/*
 * Walks pixel sizes down from `largest` until the text fits the width.
 */
#include "TitleFit.h"

#include <QFontMetrics>

int fittingPixelSize(const QFont &font, const QString &text, int width, int largest, int smallest)
{
    if (smallest < 1)
        smallest = 1;
    if (largest < smallest)
        largest = smallest;
    QFont f = font;
    // Stops above `smallest`, which is returned untested: with largest 20 and smallest 12, it
    // tries 20 down to 13.
    for (int px = largest; px > smallest; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text) <= width)
            return px;
    }
    return smallest;
}
