#pragma once
// Small text helpers shared by the windows and the rules.
#include <QFont>
#include <QRectF>
#include <QString>
#include <QValidator>

class QWidget;

// Which characters TrimBlanks takes off the ends of a text.
enum class TrimmedChars {
    BlanksAndControls,   // blanks and control characters (codes up to 32)
    Spaces,              // the space only
};
// The text without those characters at its ends.
QString TrimBlanks(const QString &text, TrimmedChars which = TrimmedChars::BlanksAndControls);

// Edits that turn letters to upper case as they are typed or pasted, one
// character for one, so the cursor stays where it was.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A font of the given family and pixel height.
QFont pixelFont(const QString &family, int pixels, bool bold = false);

// Tahoma, the face the windows are laid out for, at the given pixel height.
QFont tahoma(int pixels, bool bold = false);

// Gives the widget its font at the given pixel height and weight; the family
// stays the one it has.
void setPixelFont(QWidget *w, int pixels, bool bold = false);

// Where a one-line text is drawn in its line, given the text's width and the
// wanted alignment. A text that fits keeps the line and the alignment; a
// wider one starts at the line's left edge (moved in by `leftMargin`, to clear
// a frame), in a box as wide as the text, so that clipped to the line it
// loses only its end. The vertical alignment is kept either way.
struct TextLinePlacement {
    QRectF rect;
    Qt::Alignment align;
};
TextLinePlacement placeTextLine(const QRectF &line, double textWidth, Qt::Alignment wanted,
                                double leftMargin = 0);

// The font narrowed (its stretch lowered, down to minStretch percent) so
// that the text fits the width; unchanged when it fits already.
QFont narrowedToFit(QFont font, const QString &text, double width, int minStretch = 60);
