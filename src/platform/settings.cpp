/*
 * Reads the installation settings file. loadInstallationSettings finds and opens it;
 * parseInstallationSettings turns the bytes into text with decode, then walks the lines, keeping
 * only key=value lines inside the Instalacao section and cutting each value with valueOf. A key
 * given twice keeps its last value. No problem stops the load: each one becomes a Portuguese
 * sentence in problems, and the default stays in place.
 */
#include "settings.h"
#include "errors.h"
#include "files.h"
#include "text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

// Blanks and control characters, the way the settings are trimmed.
bool isBlank(QChar c)
{
    // Counts every code unit from 0 through the space as blank, so tabs and carriage returns are
    // blanks too.
    return c.unicode() <= 32;
}

// The text of the file: UTF-8 (or Latin-1), or UTF-16 as a text editor
// saves it ("Unicode"), with or without its byte-order mark. Null when the
// bytes are none of these.
QString decode(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::optional<QStringDecoder::Encoding> utf16;
    if (bytes.startsWith("\xFF\xFE")) {
        utf16 = QStringDecoder::Utf16LE;
        bytes.remove(0, 2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        utf16 = QStringDecoder::Utf16BE;
        bytes.remove(0, 2);
    } else if (bytes.size() >= 2 && bytes.contains('\0')) {
        // No mark: ASCII text in UTF-16 has its zero bytes all on one side.
        qsizetype even = 0, odd = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0')
                ++(i % 2 ? odd : even);
        if (odd > 0 && even == 0)
            utf16 = QStringDecoder::Utf16LE;
        else if (even > 0 && odd == 0)
            utf16 = QStringDecoder::Utf16BE;
    }
    if (utf16) {
        QStringDecoder decoder(*utf16);
        const QString text = decoder(bytes);
        // A decoded NUL character means the content is not text, so it is rejected like bytes that
        // cannot be decoded.
        if (decoder.hasError() || text.contains(QChar(0)))
            return QString();
        // Keeps a null result meaning only "not text" to the caller: text that is present but
        // empty comes back as an empty, non-null string.
        return text.isNull() ? QStringLiteral("") : text;
    }
    if (bytes.contains('\0'))
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Latin-1 accepts any byte, so invalid UTF-8 still yields text here instead of failing.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.isNull() ? QStringLiteral("") : text;
}

// The value part of "key=value": quoted exactly, or up to an inline comment.
QString valueOf(const QString &raw)
{
    QString v = raw;
    qsizetype start = 0;
    while (start < v.size() && isBlank(v[start]))
        ++start;
    v = v.mid(start);
    if (v.startsWith(QLatin1Char('"'))) {
        // A quoted value ends at the next quote, and anything after it is ignored: `  "a;b" x`
        // gives `a;b`.
        const qsizetype end = v.indexOf(QLatin1Char('"'), 1);
        if (end > 0)
            return v.mid(1, end - 1);
        return v.mid(1);   // no closing quote: the rest of the line
    }
    // A value that starts with ';' is wholly a comment, so it is empty.
    if (v.startsWith(QLatin1Char(';')))
        return QString();
    // Starts at 1 because v[0] is neither blank nor ';'. A ';' starts a comment only after a
    // blank: "abc;d" stays whole, and "abc ;d" becomes "abc".
    for (qsizetype i = 1; i < v.size(); ++i) {
        if (v[i] == QLatin1Char(';') && isBlank(v[i - 1])) {
            v.truncate(i);
            break;
        }
    }
    return TrimBlanks(v);
}

} // namespace

QString settingsFileName()
{
    return QStringLiteral("QuelvoShow.ini");
}

bool copiaUsable(int copia)
{
    // Rejects 0, negative numbers and 2 through 9999.
    return copia == 1 || copia >= 10000;
}

InstallationSettings parseInstallationSettings(const QByteArray &fileContents)
{
    InstallationSettings s;
    QString copiaText, nomeCliente, chave;
    bool haveCopia = false, haveNome = false, haveChave = false;

    bool inSection = false;
    const QString text = decode(fileContents);
    if (text.isNull()) {
        s.problems << QStringLiteral("O arquivo %1 não pôde ser lido: o texto não está em UTF-8, Latin-1 nem "
                                     "UTF-16. Salve-o de novo como texto UTF-8; foram usados os valores padrão.")
                          .arg(settingsFileName());
        return s;
    }
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = TrimBlanks(line);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // A header with no ']' takes the rest of the line as its name, so "[Instalacao" still
            // opens the section.
            const QString name = TrimBlanks(line.mid(1, end < 0 ? -1 : end - 1));
            // Each header sets this flag again, so entries under any later section are skipped.
            inSection = name.compare(QLatin1String("Instalacao"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines with an empty key, such as "=x".
        if (eq <= 0)
            continue;
        const QString key = TrimBlanks(line.left(eq));
        const QString value = valueOf(line.mid(eq + 1));
        if (key.compare(QLatin1String("Copia"), Qt::CaseInsensitive) == 0) {
            copiaText = value;
            haveCopia = true;
        } else if (key.compare(QLatin1String("NomeCliente"), Qt::CaseInsensitive) == 0) {
            nomeCliente = value;
            haveNome = true;
        } else if (key.compare(QLatin1String("ChaveBanco"), Qt::CaseInsensitive) == 0) {
            chave = value;
            haveChave = true;
        }
    }

    // An empty Copia keeps the default of 1 without a problem. A number that is not usable is
    // still stored, with its problem noted.
    if (haveCopia && !copiaText.isEmpty()) {
        int copia = 1;
        // On a parse failure s.copia is never assigned, so it stays 1.
        if (!TryStrToInt(copiaText, copia)) {
            s.problems << QStringLiteral("O número de instalação (Copia) do arquivo %1 não é um número inteiro "
                                         "válido: \"%2\". O sistema seguirá sem número de instalação.")
                              .arg(settingsFileName(), copiaText);
        } else {
            s.copia = copia;
            if (!copiaUsable(copia))
                s.problems << QStringLiteral("O número de instalação (Copia) do arquivo %1 deve ser 1 ou ter "
                                             "pelo menos cinco dígitos: \"%2\". Os códigos de autenticação das "
                                             "cartelas não poderão ser calculados.")
                                  .arg(settingsFileName(), copiaText);
        }
    }
    if (haveNome)
        s.nomeCliente = nomeCliente;
    // An empty ChaveBanco keeps the default key, while NomeCliente is taken even when empty.
    if (haveChave && !chave.isEmpty())
        s.databaseKey = chave.toUtf8();
    return s;
}

InstallationSettings loadInstallationSettings()
{
    const QString path = resolveFile(settingsFileName());
    // A missing file gives the defaults with no problem; a path that exists but is a folder or
    // cannot be opened adds one.
    if (!QFileInfo::exists(path))
        return InstallationSettings();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        InstallationSettings s;
        s.problems << QStringLiteral("O arquivo %1 não pôde ser lido; foram usados os valores padrão.")
                          .arg(settingsFileName());
        return s;
    }
    return parseInstallationSettings(f.readAll());
}
