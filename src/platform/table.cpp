/*
 * Keeps a Table's records in a JSON file and guards that file's bytes. open parses the file, may
 * set rows aside through a row filter, and activates the DataSet. saveToFile serializes the rows
 * into a DurableFile, putting the aside rows back in their places, and close writes only when
 * something changed or the file is missing. A file that cannot be parsed is copied beside itself
 * before anything may replace it. writeNewStart builds a fresh table in memory and writes it once.
 * readRowsWithValues scans rows without loading a table.
 */
#include "table.h"
#include "durablefile.h"

#include "files.h"
#include "pendingnotice.h"
#include "syserror.h"

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMap>
#include <QSet>
#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>

namespace {

// parse rejects any file whose format value differs from this tag.
const char *const kFormat = "quelvoshow-dataset";
// parse accepts only this version and reports any other number as unsupported.
constexpr int kVersion = 1;

// These three names are the only type names parse accepts back.
const char *typeKey(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return "integer";
    case FieldType::Date: return "date";
    case FieldType::String: return "string";
    }
    return "string";
}

void appendInt(QByteArray &out, qint64 v)
{
    // 24 bytes hold any qint64 (at most 19 digits plus a sign), so to_chars always has room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(res.ptr - buf));
}

void appendJsonString(QByteArray &out, const QString &s)
{
    // Plain printable ASCII, the usual case, goes straight in.
    const qsizetype n = s.size();
    const QChar *p = s.constData();
    bool plain = true;
    // One pass checks whether every char is printable ASCII other than a quote or backslash. Such
    // a string needs no escaping and no UTF-8 conversion, so abc is written as "abc" by copying
    // bytes.
    for (qsizetype i = 0; i < n && plain; ++i) {
        const char16_t c = p[i].unicode();
        plain = c >= 0x20 && c < 0x7f && c != u'"' && c != u'\\';
    }
    if (plain) {
        const qsizetype at = out.size();
        // The array grows once, by the length plus two quotes, and the bytes are filled in place.
        out.resize(at + n + 2);
        char *d = out.data() + at;
        *d++ = '"';
        for (qsizetype i = 0; i < n; ++i)
            *d++ = char(p[i].unicode());
        *d = '"';
        return;
    }
    // All other strings are escaped byte by byte over their UTF-8 form. Bytes of 0x80 and above
    // fall to the default branch and are copied unchanged.
    const QByteArray u = s.toUtf8();
    out.append('"');
    for (const char c : u) {
        const unsigned char uc = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default:
            if (uc < 0x20) {
                static const char hex[] = "0123456789abcdef";
                const char esc[6] = {'\\', 'u', '0', '0', hex[uc >> 4], hex[uc & 15]};
                out.append(esc, 6);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void appendDate(QByteArray &out, const QDate &d)
{
    // yyyy-MM-dd, the years of the calendar only (0001-9999).
    char buf[16];
    // Each digit comes from division, so small numbers are zero-padded, e.g. year 42, month 3, day
    // 7 gives "0042-03-07". serialize calls this only for years 1 to 9999.
    const int y = d.year(), m = d.month(), day = d.day();
    buf[0] = '"';
    buf[1] = char('0' + (y / 1000) % 10);
    buf[2] = char('0' + (y / 100) % 10);
    buf[3] = char('0' + (y / 10) % 10);
    buf[4] = char('0' + y % 10);
    buf[5] = '-';
    buf[6] = char('0' + m / 10);
    buf[7] = char('0' + m % 10);
    buf[8] = '-';
    buf[9] = char('0' + day / 10);
    buf[10] = char('0' + day % 10);
    buf[11] = '"';
    out.append(buf, 12);
}

// Writes the document in pieces: `flush` takes the text so far whenever it
// passes about a megabyte, so that a large table never sits in memory twice.
// Rows set aside (`aside`, each after that many of `rows`) are written in
// their places among them.
void serialize(const std::vector<FieldDef> &defs, const RecordList &rows,
               const std::vector<std::pair<int, DataSet::Record>> &aside,
               const std::function<void(QByteArray &)> &flush)
{
    // Pieces are about 1 MiB. The extra 64 KiB of reserve covers the row that pushes the text past
    // the threshold before it is flushed.
    constexpr int kPiece = 1 << 20;
    QByteArray out;
    out.reserve(kPiece + 64 * 1024);
    out.append("{\"format\":\"");
    out.append(kFormat);
    out.append("\",\"version\":");
    appendInt(out, kVersion);
    out.append(",\"fields\":[");
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i)
            out.append(',');
        out.append("\n{\"name\":");
        appendJsonString(out, defs[i].name);
        out.append(",\"type\":\"");
        out.append(typeKey(defs[i].type));
        out.append("\",\"size\":");
        appendInt(out, defs[i].size);
        out.append('}');
    }
    out.append("],\"rows\":[");
    bool firstRow = true;
    auto writeRow = [&](const DataSet::Record &rec) {
        out.append(firstRow ? "\n[" : ",\n[");
        firstRow = false;
        for (size_t c = 0; c < defs.size(); ++c) {
            if (c)
                out.append(',');
            const QVariant &v = rec[c];
            if (v.isNull()) {
                out.append("null", 4);
                continue;
            }
            switch (defs[c].type) {
            case FieldType::Integer:
                // An Int variant is read in place with no conversion; any other type goes through
                // toInt.
                appendInt(out, v.typeId() == QMetaType::Int ? *static_cast<const int *>(v.constData()) : v.toInt());
                break;
            case FieldType::Date: {
                const QDate d = v.toDate();
                // An invalid date, or one outside years 1 to 9999, is written as null, so every
                // date written fits the four-digit yyyy-MM-dd form parse reads.
                if (d.isValid() && d.year() >= 1 && d.year() <= 9999)
                    appendDate(out, d);
                else
                    out.append("null", 4);
                break;
            }
            case FieldType::String:
                if (v.typeId() == QMetaType::QString)
                    appendJsonString(out, *static_cast<const QString *>(v.constData()));
                else
                    appendJsonString(out, v.toString());
                break;
            }
        }
        out.append(']');
        // Checked only after a whole row is appended, so a piece may exceed kPiece by one row's
        // text.
        if (out.size() >= kPiece) {
            flush(out);
            out.resize(0);   // keeps the buffer for the next piece
        }
    };
    size_t nextAside = 0;
    int held = 0;
    // Relies on aside being sorted by position, as open builds it. An entry at position k is
    // written after k held rows. E.g. entries at 0 and 2 around held rows A and B give aside0, A,
    // B, aside2; the last call writes the entries past the final held row.
    auto writeAsideUpTo = [&](int before) {
        for (; nextAside < aside.size() && aside[nextAside].first <= before; ++nextAside)
            writeRow(aside[nextAside].second);
    };
    rows.forEach([&](const DataSet::Record &rec) {
        writeAsideUpTo(held++);
        writeRow(rec);
    });
    writeAsideUpTo(std::numeric_limits<int>::max());
    out.append("\n]}\n");
    flush(out);
}

// Every content fault found by parse ends here as an EDatabaseError naming the file. open catches
// it to decide about keeping a copy.
[[noreturn]] void damaged(const QString &file, const QString &detail)
{
    throw EDatabaseError(QStringLiteral("O arquivo '%1' está danificado ou não é um arquivo de dados deste programa: %2.")
                             .arg(file, detail));
}

// Why the file's text could not be read: a file cut short (a write that
// never finished) or one whose content is not ours. The parser's own text
// goes only into the detail, with the byte where it stopped.
QString unreadableContent(const QByteArray &bytes, const QJsonParseError &err)
{
    // A file of only whitespace is reported as empty, whatever error the parser gave.
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("o arquivo está vazio");
    QString phrase = QStringLiteral("conteúdo ilegível");
    switch (err.error) {
    case QJsonParseError::UnterminatedObject:
    case QJsonParseError::UnterminatedArray:
    case QJsonParseError::UnterminatedString:
    case QJsonParseError::MissingObject:
        phrase = QStringLiteral("o arquivo está incompleto (cortado no meio da gravação)");
        break;
    default:
        // An error at or past the last byte means the text stopped early, except for trailing
        // garbage after a complete document.
        if (err.offset >= bytes.size() && err.error != QJsonParseError::GarbageAtEnd)
            phrase = QStringLiteral("o arquivo está incompleto (cortado no meio da gravação)");
        break;
    }
    return withDetail(phrase, QStringLiteral("%1, byte %2").arg(err.errorString()).arg(err.offset));
}

void parse(const QByteArray &bytes, const QString &file, std::vector<FieldDef> &defs,
           std::vector<DataSet::Record> &rows)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // The checks go from outer to inner: valid JSON, then an object, then the format tag, then the
    // version, then the field and row arrays.
    if (err.error != QJsonParseError::NoError)
        damaged(file, unreadableContent(bytes, err));
    if (!doc.isObject())
        damaged(file, QStringLiteral("formato desconhecido"));
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat))
        damaged(file, QStringLiteral("formato desconhecido"));
    const QJsonValue ver = root.value(QLatin1String("version"));
    // The version must be a JSON number equal to kVersion. toInteger(-1) gives -1 for a
    // non-integer, and -1 never matches.
    if (!ver.isDouble() || ver.toInteger(-1) != kVersion)
        damaged(file, QStringLiteral("versão %1 não suportada").arg(ver.toVariant().toString()));
    const QJsonValue fieldsVal = root.value(QLatin1String("fields"));
    const QJsonValue rowsVal = root.value(QLatin1String("rows"));
    if (!fieldsVal.isArray() || !rowsVal.isArray())
        damaged(file, QStringLiteral("lista de campos ou de registros ausente"));

    const QJsonArray fields = fieldsVal.toArray();
    if (fields.isEmpty())
        damaged(file, QStringLiteral("nenhum campo definido"));
    defs.clear();
    defs.reserve(size_t(fields.size()));
    // Names are trimmed and compared lowercased, so "Nome" and " nome" count as the same field and
    // the file is rejected.
    QStringList seen;
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonValue fv = fields.at(i);
        if (!fv.isObject())
            damaged(file, QStringLiteral("definição do campo %1 inválida").arg(i + 1));
        const QJsonObject fo = fv.toObject();
        FieldDef d;
        d.name = fo.value(QLatin1String("name")).toString().trimmed();
        if (d.name.isEmpty())
            damaged(file, QStringLiteral("campo %1 sem nome").arg(i + 1));
        if (seen.contains(d.name.toLower()))
            damaged(file, QStringLiteral("campo '%1' repetido").arg(d.name));
        seen << d.name.toLower();
        const QString type = fo.value(QLatin1String("type")).toString();
        if (type == QLatin1String("integer"))
            d.type = FieldType::Integer;
        else if (type == QLatin1String("date"))
            d.type = FieldType::Date;
        else if (type == QLatin1String("string"))
            d.type = FieldType::String;
        else
            damaged(file, QStringLiteral("campo '%1' de tipo desconhecido '%2'").arg(d.name, type));
        const QJsonValue sz = fo.value(QLatin1String("size"));
        // size is optional. If it is absent or null, the FieldDef default stays. A value that is
        // present must be a whole number from 0 to 1,000,000.
        if (!sz.isUndefined() && !sz.isNull()) {
            const qint64 s = sz.toInteger(-1);
            if (!sz.isDouble() || s < 0 || s > 1000000)
                damaged(file, QStringLiteral("tamanho do campo '%1' inválido").arg(d.name));
            d.size = int(s);
        }
        defs.push_back(d);
    }

    const QJsonArray rowArray = rowsVal.toArray();
    const size_t width = defs.size();
    rows.clear();
    rows.reserve(size_t(rowArray.size()));
    int rowNo = 0;
    for (const QJsonValue rv : rowArray) {
        ++rowNo;
        if (!rv.isArray())
            damaged(file, QStringLiteral("registro %1 inválido").arg(rowNo));
        const QJsonArray cells = rv.toArray();
        // Every row must be an array with exactly one cell per field. A null cell leaves its
        // QVariant empty.
        if (size_t(cells.size()) != width)
            damaged(file, QStringLiteral("registro %1 com %2 valores em vez de %3").arg(rowNo).arg(cells.size()).arg(width));
        DataSet::Record rec(width);
        for (size_t c = 0; c < width; ++c) {
            const QJsonValue cv = cells.at(int(c));
            if (cv.isNull())
                continue;
            const FieldDef &d = defs[c];
            bool ok = false;
            switch (d.type) {
            case FieldType::Integer:
                if (cv.isDouble()) {
                    const double x = cv.toDouble();
                    // An integer cell must be a whole number within int range, so 3.5 or 3e10
                    // marks the file as damaged.
                    if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max()
                        && x == double(qint64(x))) {
                        rec[c] = int(qint64(x));
                        ok = true;
                    }
                }
                break;
            case FieldType::Date:
                if (cv.isString()) {
                    // A date must match yyyy-MM-dd and be a real calendar day, or the file counts
                    // as damaged.
                    const QDate dt = QDate::fromString(cv.toString(), QStringLiteral("yyyy-MM-dd"));
                    if (dt.isValid()) {
                        rec[c] = dt;
                        ok = true;
                    }
                }
                break;
            case FieldType::String:
                if (cv.isString()) {
                    const QString s = cv.toString();
                    // A size of zero or less means no limit. A longer string is rejected, not cut.
                    if (d.size <= 0 || s.size() <= d.size) {
                        rec[c] = s;
                        ok = true;
                    }
                }
                break;
            }
            if (!ok)
                damaged(file, QStringLiteral("registro %1, campo '%2': valor inválido").arg(rowNo).arg(d.name));
        }
        rows.push_back(std::move(rec));
    }
}

// Every table in existence (one user-interface thread).
std::vector<const Table *> &liveTables()
{
    // Shared by every Table: the constructor adds, the destructor removes, and fileHeldOpen walks
    // the list.
    static std::vector<const Table *> tables;
    return tables;
}

// Damaged files whose copy is still to be made, by absolute path.
QSet<QString> &damagedNotKept()
{
    // Filled when copying a damaged file fails. While the file exists, saveToFile will not write
    // over a path in this set without first making the copy.
    static QSet<QString> paths;
    return paths;
}

// Damaged files left on the disk as they were, by absolute path: the line
// that tells the operator so.
QMap<QString, QString> &damagedLeftAsIs()
{
    // saveToFile removes the entry once it writes the file. damagedFilesLeftAsTheyAre reports only
    // paths that still hold a file.
    static QMap<QString, QString> notes;
    return notes;
}

QString absoluteOf(const QString &name)
{
    // This is the key for the shared sets: the resolved absolute path. A relative and an absolute
    // spelling of the same location therefore share one entry.
    return QFileInfo(resolveFile(name)).absoluteFilePath();
}

bool hasFolderPart(const QString &name)
{
    // Either separator counts, so a name such as sub/x or sub\x has a folder part.
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

} // namespace

QString writeAdvice(const EFileError &e)
{
    // Advice follows the error kind. Anything that is neither a full disk nor write protection
    // gets the general advice.
    if (e.noSpace())
        return QStringLiteral("libere espaço no disco");
    if (e.writeProtected())
        return QStringLiteral("libere a gravação do arquivo e da pasta de trabalho (proteção contra gravação ou "
                              "permissão)");
    return QStringLiteral("corrija o problema");
}

QString keepDamagedCopy(const QString &name)
{
    const QString path = resolveFile(name);
    // path is what is read; key is the absolute form stored in damagedNotKept.
    const QString key = absoluteOf(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // errno is saved right after the failed open, before another call can change it.
        const int err = errno;
        damagedNotKept().insert(key);
        throw EFileError(QStringLiteral("Não foi possível guardar uma cópia do arquivo danificado '%1': %2.")
                             .arg(name, readFailureReason(path, err)), err);
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        damagedNotKept().insert(key);
        throw EFileError(QStringLiteral("Não foi possível guardar uma cópia do arquivo danificado '%1': %2.")
                             .arg(name, fileErrorReason(f)));
    }
    f.close();
    QString copy;
    // Candidates are the path plus ".danificado", then ".danificado2" and so on up to 999. The
    // first free name is used. A candidate with the same bytes as the file already is the copy, so
    // nothing is written and the mark is cleared.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = path + QStringLiteral(".danificado") + (n > 1 ? QString::number(n) : QString());
        QFile existing(candidate);
        if (!existing.exists()) {
            copy = candidate;
            break;
        }
        // Sizes are compared first, so a candidate is read whole only when the lengths match.
        if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes) {
            damagedNotKept().remove(key);
            return candidate;   // kept already
        }
    }
    // Every candidate name holds different content, so the file stays marked as not kept and the
    // caller must not replace it.
    if (copy.isEmpty()) {
        damagedNotKept().insert(key);
        throw EFileError(QStringLiteral("Não foi possível guardar uma cópia do arquivo danificado '%1': já há cópias "
                                        "demais ao lado dele.").arg(name));
    }
    try {
        // On failure the path stays in damagedNotKept, and the error is rethrown with this file's
        // name and the original errno.
        writeFileDurably(copy, bytes, QFileInfo(copy).fileName());
    } catch (const EFileError &e) {
        damagedNotKept().insert(key);
        throw EFileError(QStringLiteral("Não foi possível guardar uma cópia do arquivo danificado '%1'. %2")
                             .arg(name, e.message()), e.sysErrno());
    }
    damagedNotKept().remove(key);
    return copy;
}

bool damagedFileNotKept(const QString &name)
{
    // The emptiness test avoids resolving the path in the usual case, when no damaged file is
    // pending.
    return !damagedNotKept().isEmpty() && damagedNotKept().contains(absoluteOf(name));
}

QStringList damagedFilesLeftAsTheyAre()
{
    QStringList out;
    // A note whose path no longer holds a regular file is left out.
    for (auto it = damagedLeftAsIs().cbegin(); it != damagedLeftAsIs().cend(); ++it)
        if (QFileInfo(it.key()).isFile())
            out << it.value();
    return out;
}

Table::Table(QObject *parent) : DataSet(parent)
{
    liveTables().push_back(this);
}

Table::~Table()
{
    auto &tables = liveTables();
    // The table leaves the list first, so fileHeldOpen never sees a table that is being destroyed.
    // An open table is then closed, which may write; any failure is only logged, because the
    // destructor must not throw.
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
    if (!active())
        return;
    try {
        close();
    } catch (const std::exception &e) {
        qWarning("Tabela '%s' não gravada ao ser destruída: %s", qUtf8Printable(m_fileName), e.what());
    }
}

void Table::clearFieldDefs()
{
    m_pendingDefs.clear();
}

void Table::addFieldDef(const QString &name, FieldType type, int size)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    // Only string fields keep a size; other types always get 0.
    d.size = type == FieldType::String ? size : 0;
    m_pendingDefs.push_back(d);
}

void Table::createDataSet()
{
    if (active())
        throw EDatabaseError(errorPrefix()
                             + QStringLiteral("Não é possível criar a tabela: ela já está aberta."));
    if (m_pendingDefs.empty())
        throw EDatabaseError(errorPrefix() + QStringLiteral("Não é possível criar a tabela: nenhum campo definido."));
    QStringList seen;
    // These are the same name checks parse makes, so the defs of a created table pass them when
    // read back.
    for (const FieldDef &d : m_pendingDefs) {
        const QString key = d.name.trimmed().toLower();
        if (key.isEmpty())
            throw EDatabaseError(errorPrefix() + QStringLiteral("Não é possível criar a tabela: campo sem nome."));
        if (seen.contains(key))
            throw EDatabaseError(errorPrefix()
                                 + QStringLiteral("Não é possível criar a tabela: campo '%1' repetido.").arg(d.name));
        seen << key;
    }
    setFieldDefsInternal(m_pendingDefs);
    setRecordsInternal({});
    m_aside.clear();
    m_unwrittenNewStart.reset();
    m_writeRefused = false;
    // -1 marks the file's row count as unknown. Marking the table modified makes close write the
    // new table.
    m_fileRows = -1;
    m_whyClosed.clear();
    activate();
    setModified(true);
}

void Table::setFileName(const QString &name)
{
    // The same file: the same text, or the same bare name in another case.
    const bool same = name == m_fileName
                      || (!hasFolderPart(name) && !hasFolderPart(m_fileName)
                          && name.compare(m_fileName, Qt::CaseInsensitive) == 0);
    m_fileName = name;
    if (same)
        return;
    m_rowFilter = nullptr;
    m_writeThrough = false;
}

QString Table::errorPrefix() const
{
    // Only the last part of the path is shown. An empty or blank name gives no prefix.
    const QString name = QFileInfo(m_fileName.trimmed()).fileName();
    return name.isEmpty() ? QString() : QStringLiteral("Arquivo '%1': ").arg(name);
}

void Table::open()
{
    if (active())
        return;
    m_whyClosed.clear();
    const QString name = m_fileName;
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Não foi possível abrir a tabela: nome do arquivo não informado."));
    const QString path = resolveFile(name);
    const QFileInfo fi(path);
    // Both checks report through readFailureReason, which tells apart a missing file, a missing
    // folder and a folder in its place.
    if (!fi.exists())
        throw EDatabaseError(QStringLiteral("Não foi possível ler o arquivo '%1': %2.").arg(name, readFailureReason(path)));
    if (!fi.isFile())
        throw EDatabaseError(QStringLiteral("Não foi possível ler o arquivo '%1': %2.").arg(name, readFailureReason(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // errno is saved before anything else can change it.
        const int err = errno;
        throw EDatabaseError(QStringLiteral("Não foi possível ler o arquivo '%1': %2.").arg(name, readFailureReason(path, err)));
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EDatabaseError(QStringLiteral("Não foi possível ler o arquivo '%1': %2.").arg(name, fileErrorReason(f)));
    f.close();

    std::vector<FieldDef> defs;
    std::vector<Record> rows;
    try {
        parse(bytes, name, defs, rows);
    } catch (const EDatabaseError &e) {
        // The file cannot serve this table: its bytes must survive whatever
        // is written over it later. A file of the working folder is copied
        // aside at once (and the message says where); one chosen elsewhere
        // only when something is about to replace it.
        if (hasFolderPart(name)) {
            // saveToFile will try to make the copy before it writes over this path.
            damagedNotKept().insert(absoluteOf(name));
            throw;
        }
        QString kept, copy;
        try {
            // Only the copy's file name is reported, since keepDamagedCopy puts it beside the
            // file.
            copy = QFileInfo(keepDamagedCopy(name)).fileName();
            kept = QStringLiteral(" Uma cópia do arquivo como estava foi guardada em '%1'.").arg(copy);
        } catch (const EFileError &copyError) {
            kept = QStringLiteral(" %1 O arquivo não será substituído enquanto a cópia não puder ser feita: %2 "
                                  "ou copie o arquivo para outro lugar.")
                       .arg(copyError.message(),
                            copyError.writeProtected() || copyError.noSpace() ? writeAdvice(copyError)
                                                                                : QStringLiteral("libere espaço no disco"));
            // Until then the table stays closed, and whatever needs it says why.
            m_whyClosed = e.message() + kept;
            damagedLeftAsIs().insert(absoluteOf(name),
                                     QStringLiteral("'%1': continua danificado, como estava; não foi possível guardar "
                                                    "uma cópia dele.").arg(name));
        }
        // Both outcomes end in EDamagedFile. An empty copy name tells callers such as
        // openRenewingDamaged that nothing may be written over the file yet.
        throw EDamagedFile(e.message() + kept, copy);
    }
    m_aside.clear();
    m_unwrittenNewStart.reset();
    m_writeRefused = false;
    // Counted before filtering, so this is the number of rows the file holds, aside rows included.
    // settleAfterRefusedWrite compares against it.
    m_fileRows = int(rows.size());
    if (m_rowFilter) {
        // The filter is asked once for a test that fits these fields; a null test keeps every row.
        // A rejected row is set aside with the number of held rows before it. E.g. rows A, B, C
        // with B rejected give held A, C and aside (1, B), which serialize writes back between A
        // and C.
        const RowTest holds = m_rowFilter(defs);
        std::vector<Record> held;
        held.reserve(rows.size());
        for (Record &r : rows) {
            if (!holds || holds(r))
                held.push_back(std::move(r));
            else
                m_aside.emplace_back(int(held.size()), std::move(r));
        }
        rows = std::move(held);
    }
    setFieldDefsInternal(defs);
    setRecordsInternal(std::move(rows));
    try {
        activate();   // an index field missing from the file raises here
    } catch (...) {
        // Without this, the aside rows of a failed open would remain with the table.
        m_aside.clear();
        throw;
    }
    // The file's fields become the pending defs, so createDataSet without new defs reuses them.
    m_pendingDefs = std::move(defs);
}

// Returns an empty string when the file opens normally. When the file is damaged and a copy was
// kept, the table is rebuilt through renew and written, and the operator's message comes back.
// With no copy, the error passes on.
QString openRenewingDamaged(Table &t, const std::function<void(Table &)> &renew, const QString &whatToRedo)
{
    try {
        t.open();
        return QString();
    } catch (const EDamagedFile &e) {
        if (e.copy().isEmpty())
            throw;   // nothing may be written over it yet
        const QString renewed = e.message()
                                + QStringLiteral(" A cópia guarda tudo o que o arquivo tinha; o arquivo foi criado de "
                                                 "novo e o programa segue com ele. %1").arg(whatToRedo);
        bool noticeKept = false;
        return t.writeNewStart(
            renew,
            [&] {
                // The word of it is on the disk before the file is replaced:
                // a crash before the operator has seen it leaves it to the
                // next start.
                try {
                    keepNoticeUntilSeen(e.copy(), renewed);
                } catch (const EUnconfirmedWrite &) {
                    // In place; the new file's own folder sync confirms it too.
                }
                // Set only after the notice is stored, so the refusal handler knows whether the
                // write of the notice or of the new file was refused.
                noticeKept = true;
            },
            [&](const QString &doubt) {
                // The new file is in place; a doubt says the disk did not confirm it.
                return doubt.isEmpty() ? renewed : renewed + QLatin1Char(' ') + doubt;
            },
            [&](const EFileError &writeError) {
                // The damaged file stays.
                if (noticeKept)
                    dropNotice(e.copy());
                const QString name = t.fileName();
                damagedLeftAsIs().insert(absoluteOf(name),
                                         QStringLiteral("'%1': continua danificado, como estava; a cópia do que ele "
                                                        "tinha está em '%2'.").arg(name, e.copy()));
                if (!noticeKept) {
                    // The new file was never tried: the notice of the damage
                    // is written first, and that write was refused.
                    return e.message()
                           + QStringLiteral(" A cópia guarda tudo o que o arquivo tinha. Um arquivo novo não foi "
                                            "gravado no lugar dele, porque antes o aviso deste dano, repetido a cada "
                                            "abertura até ser visto, tem de ser guardado no arquivo de avisos '%1', e "
                                            "ele não pôde ser gravado. %2 O arquivo danificado fica como está. %3 "
                                            "Enquanto o aviso não puder ser guardado, nada do que for mudado em '%4' "
                                            "será guardado: %5 e abra o programa de novo.")
                                 .arg(pendingNoticesFileName(), writeError.message(), whatToRedo, name,
                                      writeAdvice(writeError));
                }
                return e.message()
                       + QStringLiteral(" A cópia guarda tudo o que o arquivo tinha. Um arquivo novo não pôde ser "
                                        "gravado no lugar dele. %1 O arquivo danificado fica como está. %2 Enquanto o "
                                        "arquivo não puder ser gravado, nada do que for mudado nele será guardado: %3 "
                                        "e abra o programa de novo.")
                             .arg(writeError.message(), whatToRedo, writeAdvice(writeError));
            });
    }
}

QString createMissingFile(Table &t, const std::function<void(Table &)> &create)
{
    // There is no step before the write. A clean write returns an empty string; an unconfirmed one
    // returns the doubt; a refused one returns the message built below.
    return t.writeNewStart(
        create, nullptr,
        [](const QString &doubt) { return doubt; },   // a doubt: in place, the disk did not confirm it
        [&t](const EFileError &writeError) {
            return missingFileNotCreatedSentence(t.fileName())
                   + QStringLiteral(" %1 O programa segue com ele só na memória, e nada do que for mudado nele será "
                                    "guardado enquanto ele não puder ser gravado: %2 e abra o programa de novo.")
                         .arg(writeError.message(), writeAdvice(writeError));
        });
}

QString missingFileNotCreatedSentence(const QString &name)
{
    return QStringLiteral("O arquivo '%1' não existia e não pôde ser criado.").arg(name);
}

QString Table::writeNewStart(const std::function<void(Table &)> &build, const std::function<void()> &beforeWrite,
                             const std::function<QString(const QString &)> &written,
                             const std::function<QString(const EFileError &)> &refused)
{
    // The new start is made whole in memory first; only then is it
    // written, once.
    buildNewStart(build);
    try {
        if (beforeWrite)
            beforeWrite();
        // beforeWrite runs inside the try, so an EFileError it throws counts as a refused write
        // and saveToFile is never reached.
        saveToFile();
    } catch (const EUnconfirmedWrite &unconfirmed) {
        // Caught before EFileError, so an unconfirmed write is reported as written rather than
        // refused.
        return written(unconfirmed.message());
    } catch (const EFileError &writeError) {
        // The table holds the new start in memory only, and closing it
        // writes nothing.
        holdAsUnwrittenNewStart();
        return refused(writeError);
    }
    return written(QString());
}

void Table::buildNewStart(const std::function<void(Table &)> &build)
{
    // Write-through is off while build runs, so each change is not saved on its own. The flag is
    // restored both on success and before a failure is rethrown; a failing build closes the table
    // without writing.
    const bool writeThrough = m_writeThrough;
    m_writeThrough = false;
    try {
        build(*this);
    } catch (...) {
        m_writeThrough = writeThrough;
        closeWithoutWriting();
        throw;
    }
    m_writeThrough = writeThrough;
}

void Table::holdAsUnwrittenNewStart()
{
    std::vector<Record> held;
    // Every record is copied; holdsUnwrittenNewStart later compares the table against this copy.
    recordsInternal().forEach([&held](const Record &r) { held.push_back(r); });
    m_unwrittenNewStart = std::move(held);
}

bool Table::fileHeldOpen(const QString &path, const Table *except)
{
    // The file itself (device and inode), whatever way it is reached: a
    // link, a hard link, a bind mount or another path to the same folder.
    struct stat target {};
    // A path that cannot be stat'ed counts as held by no table.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    for (const Table *t : liveTables()) {
        // Skips the asking table, closed tables and tables with a blank name.
        if (t == except || !t->active() || t->m_fileName.trimmed().isEmpty())
            continue;
        struct stat held {};
        if (::stat(QFile::encodeName(resolveFile(t->m_fileName)).constData(), &held) == 0
            && held.st_dev == target.st_dev && held.st_ino == target.st_ino)
            return true;
    }
    return false;
}

void Table::closeWithoutWriting()
{
    if (!active())
        return;
    // A pending edit or insert is cancelled. Then all file-tracking state is reset, and nothing is
    // saved.
    if (state() == Edit || state() == Insert)
        cancelInternal(false);
    deactivate();
    m_aside.clear();
    m_unwrittenNewStart.reset();
    m_writeRefused = false;
}

bool Table::holdsUnwrittenNewStart() const
{
    // True only while nothing is set aside and the records equal the held new start in count and
    // order. Any later change makes it false, so close writes again.
    if (!active() || !m_unwrittenNewStart || !m_aside.empty())
        return false;
    const RecordList &held = recordsInternal();
    if (size_t(held.size()) != m_unwrittenNewStart->size())
        return false;
    for (int i = 0; i < held.size(); ++i)
        if (held[i] != (*m_unwrittenNewStart)[size_t(i)])
            return false;
    return true;
}

void Table::saveToFile()
{
    checkActive();
    if (m_fileName.trimmed().isEmpty())
        throw EFileError(QStringLiteral("Não foi possível gravar a tabela: nome do arquivo não informado."));
    const QString path = resolveFile(m_fileName);
    // If an earlier copy of this damaged file failed, the copy is tried again. Should it fail, the
    // throw stops the write; if it succeeds, the write goes on. When the file is gone there is
    // nothing to keep, so the mark is dropped.
    if (damagedFileNotKept(m_fileName)) {
        if (QFileInfo::exists(path))
            keepDamagedCopy(m_fileName);   // raises: the damaged file stays as it is
        else
            damagedNotKept().remove(absoluteOf(m_fileName));
    }
    // Once the file is renamed into place it holds the records, whether or
    // not the disk then confirms the folder.
    auto fileHoldsTheRecords = [this] {
        setModified(false);
        m_writeRefused = false;
        // The file now holds the held rows plus the aside rows.
        m_fileRows = recordsInternal().size() + int(m_aside.size());
        m_unwrittenNewStart.reset();
        if (!damagedLeftAsIs().isEmpty())
            damagedLeftAsIs().remove(absoluteOf(m_fileName));
    };
    try {
        DurableFile file(path, m_fileName);
        // Pieces pass straight from serialize to the file, and commit ends the write. An
        // EUnconfirmedWrite from any of these still marks the table as written before it is
        // rethrown.
        file.openForWriting();
        serialize(fieldDefs(), recordsInternal(), m_aside, [&file](QByteArray &piece) { file.writeAll(piece); });
        file.commit();
    } catch (const EUnconfirmedWrite &) {
        fileHoldsTheRecords();
        throw;
    } catch (const EFileError &) {
        // The file stays as it was. What the table holds may be just that
        // (the same records written again); then there is nothing to write.
        m_writeRefused = true;
        settleAfterRefusedWrite();
        throw;
    }
    fileHoldsTheRecords();
}

bool Table::fileHoldsTheseRecords() const
{
    // A file that cannot be read counts as different.
    QFile f(resolveFile(m_fileName));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    // The file's bytes against what a write would put there, piece by
    // piece; the first difference ends the comparison.
    struct Differs {};
    qsizetype at = 0;
    try {
        // Re-serializes and checks each piece against the next bytes of the file; a thrown Differs
        // stops at the first mismatch. A final check requires the pieces to cover the file
        // exactly, so extra trailing bytes count as different.
        serialize(fieldDefs(), recordsInternal(), m_aside, [&bytes, &at](QByteArray &piece) {
            if (piece.size() > bytes.size() - at || QByteArrayView(bytes).sliced(at, piece.size()) != piece)
                throw Differs{};
            at += piece.size();
        });
    } catch (const Differs &) {
        return false;
    }
    return at == bytes.size();
}

void Table::settleAfterRefusedWrite()
{
    // Acts only after a refused write, on an open, modified table that has a file name.
    if (!m_writeRefused || !active() || !modified() || m_fileName.trimmed().isEmpty())
        return;
    // Back to the new start that could not be written is back to what the
    // disk holds, too: closing writes nothing of it.
    const bool sameCount = m_fileRows < 0 || m_fileRows == recordsInternal().size() + int(m_aside.size());
    if (holdsUnwrittenNewStart() || (sameCount && fileHoldsTheseRecords())) {
        setModified(false);
        m_writeRefused = false;
    }
}

void Table::changeMade()
{
    // With write-through on, every change is saved at once, and its EFileError reaches the caller.
    if (m_writeThrough && !m_fileName.trimmed().isEmpty())
        saveToFile();
}

void Table::changeKept()
{
    // A change that undoes what a refused write could not store leaves the
    // records as the file holds them.
    settleAfterRefusedWrite();
}

void Table::close()
{
    if (!active())
        return;
    if (state() == Edit || state() == Insert)
        cancelInternal(false);   // an edit that was not posted is dropped
    auto closeNow = [this] {
        deactivate();
        m_aside.clear();
        m_unwrittenNewStart.reset();
        m_writeRefused = false;
    };
    // Writes when the table changed or its file is missing. It does not write when the records are
    // just the new start whose write was already refused.
    if (!m_fileName.trimmed().isEmpty() && (modified() || !fileExists(m_fileName)) && !holdsUnwrittenNewStart()) {
        try {
            saveToFile();   // raises EFileError; the table then stays open
        } catch (const EUnconfirmedWrite &) {
            closeNow();     // the file holds the records: closed, and told
            throw;
        } catch (const EFileError &) {
            // Refused; but a file that holds these very records needs no write.
            if (modified() || !fileExists(m_fileName))
                throw;
        }
    }
    closeNow();
}

namespace {

// A table file as this program writes it: the header, then one row per line.
// Finds each row's cells without decoding them, and decodes only the cells
// asked for, in the rows that hold a value in one of the `anyOf` cells.
// False when the file is not laid out that way (the caller then reads it
// whole, which also reports a damaged file).
bool scanRows(const QByteArray &bytes, const QString &name, const QStringList &fields, const QStringList &anyOf,
              QList<QVariantList> &out)
{
    static const QByteArray kRows = QByteArrayLiteral(",\"rows\":[");
    const qsizetype at = bytes.indexOf(kRows);
    if (at < 0)
        return false;
    std::vector<FieldDef> defs;
    std::vector<DataSet::Record> none;
    try {
        // The header before the rows is parsed alone, closed with an empty rows array, which
        // checks format, version and fields.
        parse(bytes.left(at) + QByteArrayLiteral(",\"rows\":[]}"), name, defs, none);
    } catch (const AppError &) {
        // Any fault makes the scan give up, so the full read reports it instead.
        return false;
    }
    // Names match ignoring case after trimming. An unknown field name gives -1 and a null cell in
    // every result row; unknown anyOf names are dropped.
    auto indexOf = [&defs](const QString &f) {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(f.trimmed(), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    std::vector<int> wanted, tested;
    for (const QString &f : fields)
        wanted.push_back(indexOf(f));
    for (const QString &f : anyOf)
        if (const int i = indexOf(f); i >= 0)
            tested.push_back(i);

    const char *p = bytes.constData() + at + kRows.size();
    const char *const end = bytes.constData() + bytes.size();
    const size_t width = defs.size();
    std::vector<std::pair<const char *, const char *>> cells;
    cells.reserve(width);
    auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    // Each row must be a bracketed array of scalar cells. An unclosed row, a wrong cell count, or
    // a [ or { outside text abandons the scan.
    for (;;) {
        while (p < end && (isBlank(*p) || *p == ','))
            ++p;
        if (p >= end)
            return false;
        if (*p == ']')
            break;
        if (*p != '[')
            return false;
        ++p;
        cells.clear();
        const char *cell = p;
        bool inText = false, closed = false;
        for (; p < end; ++p) {
            const char c = *p;
            if (inText) {
                // Inside text a backslash skips the next byte, so an escaped quote does not end
                // the string.
                if (c == '\\')
                    ++p;
                else if (c == '"')
                    inText = false;
            } else if (c == '"') {
                inText = true;
            } else if (c == ',' || c == ']') {
                // A cell is the raw, untrimmed byte range up to a comma or the closing bracket.
                cells.emplace_back(cell, p);
                cell = p + 1;
                if (c == ']') {
                    closed = true;
                    ++p;
                    break;
                }
            } else if (c == '[' || c == '{') {
                return false;
            }
        }
        if (!closed || cells.size() != width)
            return false;
        bool any = false;
        for (int i : tested) {
            QByteArrayView v(cells[size_t(i)].first, cells[size_t(i)].second);
            v = v.trimmed();
            // A row is kept when any tested cell is neither null nor an empty string. With no
            // tested fields, no row is kept.
            any = any || (v != "null" && v != "\"\"");
        }
        if (!any)
            continue;
        // The cells asked for, decoded as a one-row document.
        QByteArray doc("[");
        for (size_t k = 0; k < wanted.size(); ++k) {
            if (k)
                doc += ',';
            if (wanted[k] < 0)
                doc += "null";
            else
                doc.append(cells[size_t(wanted[k])].first, cells[size_t(wanted[k])].second - cells[size_t(wanted[k])].first);
        }
        doc += ']';
        QJsonParseError err{};
        const QJsonDocument d = QJsonDocument::fromJson(doc, &err);
        if (err.error != QJsonParseError::NoError || !d.isArray())
            return false;
        const QJsonArray values = d.array();
        QVariantList row;
        for (size_t k = 0; k < wanted.size(); ++k) {
            const QJsonValue v = values.at(qsizetype(k));
            // Values are typed by the field's declared type. A mismatch, e.g. a number in a string
            // or date field, abandons the scan.
            if (v.isNull() || wanted[k] < 0)
                row << QVariant();
            else if (defs[size_t(wanted[k])].type == FieldType::Integer && v.isDouble())
                row << QVariant(int(v.toInteger()));
            else if (defs[size_t(wanted[k])].type == FieldType::Date && v.isString())
                row << QVariant(QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd")));
            else if (v.isString())
                row << QVariant(v.toString());
            else
                return false;
        }
        out << row;
    }
    return true;
}

} // namespace

QList<QVariantList> Table::readRowsWithValues(const QString &fileName, const QStringList &fields, const QStringList &anyOf)
{
    {
        QFile f(resolveFile(fileName));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            QList<QVariantList> out;
            // A file that opens and scans cleanly is answered from the scan; anything else falls
            // through to a full read.
            if (f.error() == QFileDevice::NoError && scanRows(bytes, fileName, fields, anyOf, out))
                return out;
        }
    }
    // Any other layout: the table read whole (which reports a missing or
    // damaged file).
    Table t;
    t.setFileName(fileName);
    t.open();
    std::vector<int> wanted, tested;
    for (const QString &f : fields)
        wanted.push_back(t.fieldIndex(f));
    for (const QString &f : anyOf)
        if (const int i = t.fieldIndex(f); i >= 0)
            tested.push_back(i);
    QList<QVariantList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const Record &rec = t.recordAt(r);
        bool any = false;
        for (int i : tested)
            any = any || (!rec[size_t(i)].isNull() && !rec[size_t(i)].toString().isEmpty());
        if (!any)
            continue;
        QVariantList row;
        for (int i : wanted)
            row << (i >= 0 ? rec[size_t(i)] : QVariant());
        out << row;
    }
    t.close();
    return out;
}
