#pragma once
// Errors that end a command. Any of these that no handler catches is shown in
// the standard error box (see msgbox.h: runGuarded) and the program goes on.
#include <QString>
#include <exception>

class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that is not a valid whole number (or date) where one was needed.
class EConvertError : public AppError { using AppError::AppError; };
// Table, query or database failures.
class EDatabaseError : public AppError { using AppError::AppError; };
// Files that cannot be read or written. The system's error number behind a
// failure, when known (0 otherwise), tells a full disk from a file or medium
// that refuses writing, so that a message can say what to do.
class EFileError : public AppError {
public:
    explicit EFileError(QString message, int sysErrno = 0) : AppError(std::move(message)), m_errno(sysErrno) {}
    int sysErrno() const { return m_errno; }
    // No room left: a full disk or medium, a quota, a file size limit.
    bool noSpace() const;
    // Writing refused: a read-only file, no permission, a write-protected medium.
    bool writeProtected() const;
private:
    int m_errno;
};
// A file that was written and renamed into place, but whose folder the disk
// did not confirm afterwards (its sync failed: a medium being pulled out).
// The file holds the new content, yet it may not survive a power cut or the
// removal of the medium. Unlike any other EFileError the change has happened:
// whoever made it keeps it (memory stays as the file holds it) and tells the
// operator that it was recorded but not confirmed by the disk.
class EUnconfirmedWrite : public EFileError { using EFileError::EFileError; };
// The operator's message for such a change: the disk's doubt (the message
// of the EUnconfirmedWrite), then what the window recorded all the same
// ("A pedra 07 foi marcada.").
QString unconfirmedButRecorded(const QString &doubt, const QString &recorded);

// Text to whole number, the strict way: blanks around it allowed, anything
// else that is not a signed 32-bit integer raises EConvertError.
int StrToInt(const QString &text);
// How TryStrToInt takes the characters around the number.
enum class IntText {
    Trimmed,         // blanks on either side
    // Spaces before it only, nothing after: a typed ball, where a tab or a
    // no-break space pasted in front, or anything behind, makes it no ball.
    LeadingSpaces,
};
// Same, returning false instead of raising.
bool TryStrToInt(const QString &text, int &value, IntText form = IntText::Trimmed);
