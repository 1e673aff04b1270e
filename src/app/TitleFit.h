#pragma once
// Fitting a one-line title into a label of fixed width by making its type
// smaller, no more than needed; and a label that wraps a long name whole.
#include <QFont>
#include <QLabel>
#include <QString>

// The largest pixel size from `largest` down to `smallest` at which `text`,
// in `font` (family, weight and style kept), is no wider than `width` pixels;
// `smallest` when even that is too wide (the label then shows the start of
// the text).
int fittingPixelSize(const QFont &font, const QString &text, int width, int largest, int smallest);

// A label for a name that must show whole over its lines: with word wrap on,
// a plain text breaks at its blanks where it can and inside a word where it
// must (a regional's name of 30 letters without a blank), and anywhere a line
// is full when breaking at the blanks would take more lines than the label
// holds. Everything else draws as in any label.
class WrappingLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool wraps() const;
};
