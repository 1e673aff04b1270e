#pragma once
// Small text helpers shared by the windows and the rules.
#include <QFont>
#include <QString>
#include <QValidator>

// The text without the blanks and control characters (codes up to 32) at its ends.
QString TrimBlanks(const QString &text);

// Edits that turn letters to upper case as they are typed or pasted, one
// character for one, so the cursor stays where it was.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A font of the given family and pixel height.
QFont pixelFont(const QString &family, int pixels, bool bold = false);
