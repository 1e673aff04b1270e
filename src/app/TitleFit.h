#pragma once
// Fitting a one-line title into a label of fixed width by making its type
// smaller, no more than needed.
#include <QFont>
#include <QString>

// The largest pixel size from `largest` down to `smallest` at which `text`,
// in `font` (family, weight and style kept), is no wider than `width` pixels;
// `smallest` when even that is too wide (the label then shows the start of
// the text).
int fittingPixelSize(const QFont &font, const QString &text, int width, int largest, int smallest);
