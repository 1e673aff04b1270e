/*
 * Turns text into int in two modes: a strict hand-written reader for leading-spaces input, and
 * Qt's trimmed conversion otherwise. It also sorts file errors into groups by their system error
 * number.
 */
#include "errors.h"

#include <cerrno>
#include <limits>

namespace {

// An optional sign and digits, nothing else, within the range of int.
bool readSignedDigits(QStringView text, int &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // An empty text or a sign alone is no number.
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // Bounding v inside the loop keeps long digit runs from overflowing qint64. INT_MAX + 1 is
        // let through so that "-2147483648" can be negated; "+2147483648" is then refused below.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

} // namespace

bool TryStrToInt(const QString &text, int &value, IntText form)
{
    if (form == IntText::LeadingSpaces) {
        qsizetype i = 0;
        while (i < text.size() && text[i] == QLatin1Char(' '))
            ++i;
        // Only spaces are skipped, so a leading tab or anything after the digits fails in
        // readSignedDigits.
        return readSignedDigits(QStringView(text).mid(i), value);
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // toInt fails on out-of-range values, so ok covers overflow too.
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
    return v;
}

bool EFileError::noSpace() const
{
    return m_errno == ENOSPC || m_errno == EFBIG || m_errno == EDQUOT;
}

bool EFileError::writeProtected() const
{
    return m_errno == EACCES || m_errno == EPERM || m_errno == EROFS;
}

QString unconfirmedButRecorded(const QString &doubt, const QString &recorded)
{
    return doubt + QLatin1Char(' ') + recorded;
}
