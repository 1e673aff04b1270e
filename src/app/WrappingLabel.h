#pragma once
// A label that shows a long name whole over its lines.
#include <QLabel>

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
