#pragma once
// Message boxes as the show's windows use them, and the standard error box.
#include <QString>
#include <functional>

class QWidget;

// Flags and answers of the classic message box call.
enum : int {
    MB_OK_INFO = 64,          // information, OK
    MB_YESNO_QUESTION = 36,   // question, Yes/No, Yes by default
    MB_YESNO_DEFNO = 292,     // question, Yes/No, No by default
    ID_OK = 1,
    ID_YES = 6,
    ID_NO = 7,
};

// Shows a modal box with Portuguese buttons ("OK", "Sim", "Não"); returns
// ID_OK, ID_YES or ID_NO. Closing a question box with Esc answers No.
int MessageBox(const QString &text, const QString &caption, int flags);

// The application title, " QuelvoShow ", that heads the standard error box.
QString applicationTitle();

// The standard error box: title is the application title, text the error's own message.
void showErrorBox(const QString &message);

// Runs a command; any error it does not handle ends it with the standard error
// box, and the program goes on. Returns false when the command failed.
bool runGuarded(const std::function<void()> &command);
