/*
 * Keeps a table of typed records (Integer, Date or String fields) in memory, with a cursor, an
 * edit buffer and an optional sort order given by index field names. Values are turned into their
 * stored form (int, QDate, QString, or an invalid QVariant for null) when they are set. Field
 * reads them back through the data set and converts them on the way out. The state moves between
 * Inactive, Browse, Edit and Insert, and every move or new edit first posts or drops the pending
 * one. post() and deleteRecord() change the records first and then call changeMade(): an
 * EUnconfirmedWrite keeps the change, and any other exception undoes it exactly.
 */
#include "dataset.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Returned by recordAt() for a row out of range, so the caller always gets a reference to
// something that lives on.
const DataSet::Record kEmptyRecord;

// Tries three layouts in turn: two-digit day and month, then one- or two-digit day and month, then
// ISO year-month-day. When none parses, ok is false and the invalid date is returned.
QDate parseDate(const QString &text, bool &ok)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    ok = d.isValid();
    return d;
}

// QByteArray and QChar count as text, so they are parsed like QString rather than refused.
bool isTextVariant(const QVariant &v)
{
    const int id = v.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

// Bool is integral here, so true stored in an Integer field becomes 1.
bool isIntegralVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloatVariant(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Converts a value to what a field of the type stores: int, QDate, QString or
// null. `cut` applies the text size (setting) or not (locate keys).
QVariant convertForField(const FieldDef &def, const QVariant &v, bool cut)
{
    // Both a null and an invalid variant become the invalid QVariant, the one stored form of null
    // in every field type.
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (def.type) {
    case FieldType::Integer: {
        // Text that is blank or only spaces is null in an Integer field; any other text goes
        // through StrToInt.
        if (isTextVariant(v)) {
            const QString t = v.toString();
            if (t.trimmed().isEmpty())
                return QVariant();
            return QVariant(StrToInt(t));
        }
        if (isIntegralVariant(v)) {
            bool ok = false;
            const qlonglong x = v.toLongLong(&ok);
            // Only values within int range are kept: qlonglong 3000000000 is above 2147483647 and
            // raises.
            if (ok && x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())
                return QVariant(int(x));
            // For unsigned types the message shows the variant's own text rather than the
            // converted x.
            if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
                throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(v.toString()));
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(x));
        }
        // A double is taken only when it has no fraction and fits int: 42.0 stores 42, while 42.5
        // raises.
        if (isFloatVariant(v)) {
            const double d = v.toDouble();
            if (d == double(qint64(d)) && d >= std::numeric_limits<int>::min()
                && d <= std::numeric_limits<int>::max())
                return QVariant(int(d));
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(v.toString()));
        }
        // Any other type, a QDate for instance, cannot go into an Integer field.
        throw EConvertError(QStringLiteral("Campo '%1': valor do tipo %2 não pode ser gravado num campo inteiro.")
                                .arg(def.name, QString::fromLatin1(v.typeName())));
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate) {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(d) : QVariant();
        }
        // Only the date part of a QDateTime is kept; an invalid date becomes null.
        if (v.typeId() == QMetaType::QDateTime) {
            const QDate d = v.toDateTime().date();
            return d.isValid() ? QVariant(d) : QVariant();
        }
        // Blank text is null; other text must parse by one of parseDate's layouts or raise.
        if (isTextVariant(v)) {
            const QString t = v.toString();
            if (t.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            const QDate d = parseDate(t, ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(t));
            return QVariant(d);
        }
        throw EConvertError(QStringLiteral("Campo '%1': valor do tipo %2 não pode ser gravado num campo data.")
                                .arg(def.name, QString::fromLatin1(v.typeName())));
    }
    // A String field stores a QDate as dd/MM/yyyy text, which parseDate reads back. Text is cut
    // only when cut is set and the size is positive: size 5 turns "abcdefg" into "abcde".
    case FieldType::String: {
        QString t;
        if (v.typeId() == QMetaType::QDate)
            t = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        else
            t = v.toString();
        if (cut && def.size > 0 && t.size() > def.size)
            t.truncate(def.size);
        return QVariant(t);
    }
    }
    // Reached only for a type value outside the three cases above.
    return QVariant();
}

// Stored values are int, QDate or QString, or an invalid QVariant for null:
// read them in place.
inline int intOf(const QVariant &v)
{
    // Reads the int straight from the variant's storage when it holds one, and converts anything
    // else with toInt().
    return v.typeId() == QMetaType::Int ? *static_cast<const int *>(v.constData()) : v.toInt();
}

inline qint64 dayOf(const QVariant &v)
{
    // Dates are ordered by Julian day number.
    return v.typeId() == QMetaType::QDate ? static_cast<const QDate *>(v.constData())->toJulianDay()
                                          : v.toDate().toJulianDay();
}

// Ordering of stored values of one field type. Nulls first; for text a null
// equals the empty text.
int compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    // A null text points at the static empty string, so it compares equal to "". A non-QString
    // value is converted into a local copy first. The comparison is case-sensitive and is reduced
    // to -1, 0 or 1.
    if (type == FieldType::String) {
        static const QString empty;
        QString ta, tb;
        const QString *sa = &empty, *sb = &empty;
        if (a.isValid()) {
            if (a.typeId() == QMetaType::QString)
                sa = static_cast<const QString *>(a.constData());
            else
                sa = &(ta = a.toString());
        }
        if (b.isValid()) {
            if (b.typeId() == QMetaType::QString)
                sb = static_cast<const QString *>(b.constData());
            else
                sb = &(tb = b.toString());
        }
        const int c = QString::compare(*sa, *sb, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // For Integer and Date fields a null comes before every value, and two nulls are equal.
    const bool na = !a.isValid(), nb = !b.isValid();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (type == FieldType::Integer) {
        const int x = intOf(a), y = intOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const qint64 x = dayOf(a), y = dayOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QStringList splitNames(const QString &names)
{
    QStringList out;
    // Splits "name; code ;" into "name" and "code", dropping blank parts; their order is kept.
    for (const QString &part : names.split(QLatin1Char(';'))) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- Field

const FieldDef &Field::def() const
{
    // A default-constructed Field has no data set, so any use of it raises here, as does an index
    // beyond the current field count.
    if (!m_ds || m_index < 0 || m_index >= m_ds->fieldCount())
        throw EDatabaseError(QStringLiteral("Campo inválido."));
    return m_ds->m_defs[size_t(m_index)];
}

bool Field::isNull() const
{
    // Goes through value(), so on a closed data set this raises instead of answering true.
    return value().isNull();
}

QVariant Field::value() const
{
    // Called only for its check; the definition itself is not needed here.
    def();
    return m_ds->fieldValue(m_index);
}

int Field::asInteger() const
{
    const FieldDef &d = def();
    const QVariant v = m_ds->fieldValue(m_index);
    // Null reads as 0 for every type; a Date field raises only when it holds a value.
    if (v.isNull())
        return 0;
    switch (d.type) {
    case FieldType::Integer:
        if (v.typeId() == QMetaType::Int)
            return *static_cast<const int *>(v.constData());
        return StrToInt(v.toString());   // a value a query gave in another form
    case FieldType::String: return StrToInt(v.toString());
    case FieldType::Date:
        throw EConvertError(QStringLiteral("O campo '%1' é do tipo data e não pode ser lido como inteiro.").arg(d.name));
    }
    return 0;
}

QString Field::asString() const
{
    const FieldDef &d = def();
    const QVariant v = m_ds->fieldValue(m_index);
    // Null reads as an empty QString whatever the field type.
    if (v.isNull())
        return QString();
    switch (d.type) {
    case FieldType::Integer:
        return v.typeId() == QMetaType::Int ? QString::number(*static_cast<const int *>(v.constData())) : v.toString();
    // Uses the same dd/MM/yyyy layout that convertForField writes into String fields.
    case FieldType::Date: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::String: return v.toString();
    }
    return QString();
}

QDate Field::asDate() const
{
    const FieldDef &d = def();
    const QVariant v = m_ds->fieldValue(m_index);
    if (v.isNull())
        return QDate();
    switch (d.type) {
    case FieldType::Date: return v.toDate();
    // A String field read as a date: blank text gives an invalid QDate, and other text must parse
    // or raise.
    case FieldType::String: {
        const QString t = v.toString();
        if (t.trimmed().isEmpty())
            return QDate();
        bool ok = false;
        const QDate date = parseDate(t, ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(t));
        return date;
    }
    case FieldType::Integer:
        throw EConvertError(QStringLiteral("O campo '%1' é do tipo inteiro e não pode ser lido como data.").arg(d.name));
    }
    return QDate();
}

void Field::setValue(const QVariant &v)
{
    // Checks the field before the data set checks its own state.
    def();
    m_ds->setFieldValue(m_index, v);
}

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

QString DataSet::errorPrefix() const
{
    // Every error message this class raises starts with this text; it is empty here.
    return QString();
}

void DataSet::checkActive() const
{
    // Only Inactive counts as closed: Browse, Edit and Insert all pass. When whyClosed() gives a
    // reason, it is appended after a space.
    if (m_state == Inactive) {
        const QString why = whyClosed();
        throw EDatabaseError(errorPrefix() + QStringLiteral("Conjunto de dados fechado.")
                             + (why.isEmpty() ? QString() : QLatin1Char(' ') + why));
    }
}

void DataSet::open()
{
    // Opening an open data set reloads nothing; close() first to start over.
    if (active())
        return;
    activate();
}

void DataSet::close()
{
    deactivate();
}

int DataSet::fieldIndex(const QString &name) const
{
    // Names are trimmed and lowercased, the same way setFieldDefsInternal builds the keys, so "
    // Nome" and "nome" find the same field.
    return m_fieldLookup.value(name.trimmed().toLower(), -1);
}

Field DataSet::findField(const QString &name)
{
    const int i = fieldIndex(name);
    // Gives a null Field when the name is unknown; using that Field later raises "Campo inválido".
    return i < 0 ? Field() : Field(this, i);
}

Field DataSet::fieldByName(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0) {
        checkActive();   // a closed data set has no fields: it says why it is closed
        throw EDatabaseError(errorPrefix() + QStringLiteral("Campo '%1' não encontrado.").arg(name));
    }
    return Field(this, i);
}

std::vector<int> DataSet::resolveIndex(const QString &names) const
{
    std::vector<int> cols;
    // The order of the names is the order of sort priority. An unknown name raises, so a partial
    // list is never returned; an empty text gives an empty list, which means no order.
    for (const QString &n : splitNames(names)) {
        const int i = fieldIndex(n);
        if (i < 0)
            throw EDatabaseError(errorPrefix() + QStringLiteral("Campo '%1' não encontrado.").arg(n));
        cols.push_back(i);
    }
    return cols;
}

void DataSet::setIndexFieldNames(const QString &names)
{
    // While closed, only the names are kept; activate() resolves them, and an unknown name then
    // makes the open fail.
    if (!active()) {
        m_indexNames = names;
        m_indexColumns.clear();
        return;
    }
    // Posts the pending edit first, so the sort sees the edited record.
    postIfEditing();
    m_indexColumns = resolveIndex(names);   // may raise; the old order stays
    m_indexNames = names;
    // Sorts by the new columns, then tells views that both the data and the current row may have
    // moved.
    sortRecords();
    changed();
    rowMoved();
}

int DataSet::compareRecords(const Record &a, const Record &b) const
{
    // Compares column by column in index order; no index columns, or all columns equal, gives 0.
    for (int col : m_indexColumns) {
        const int c = compareValues(a[size_t(col)], b[size_t(col)], m_defs[size_t(col)].type);
        if (c != 0)
            return c;
    }
    return 0;
}

namespace {

// One index field of one record, extracted for sorting.
struct SortCell {
    qint64 number = 0;             // integer or Julian day
    const QString *text = nullptr; // text fields; never null
    bool isNull = true;
};

} // namespace

void DataSet::sortRecords()
{
    // With no index, or fewer than two records, nothing can move.
    if (m_indexColumns.empty() || m_records.size() < 2)
        return;
    // The records leave the container so they can be moved; both exits below put them back with
    // assign().
    std::vector<Record> rows = m_records.takeAll();
    const size_t n = rows.size(), k = m_indexColumns.size();

    // Keys side by side, so the sort does not go through QVariant.
    static const QString empty;
    // The keys are laid out row by row: key c of row r sits at r*k+c, so with k=2 the second key
    // of row 3 is at index 7.
    std::vector<SortCell> keys(n * k);
    std::vector<QString> converted;   // texts stored as something else (not expected)
    // push_back can outgrow this reservation when several String columns need converting, so
    // pointers into converted are taken only after the loop.
    converted.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        for (size_t c = 0; c < k; ++c) {
            const int col = m_indexColumns[c];
            const QVariant &v = rows[r][size_t(col)];
            SortCell &cell = keys[r * k + c];
            switch (m_defs[size_t(col)].type) {
            case FieldType::String:
                cell.isNull = false;   // a null text sorts as the empty one
                if (!v.isValid())
                    cell.text = &empty;
                else if (v.typeId() == QMetaType::QString)
                    cell.text = static_cast<const QString *>(v.constData());
                else {
                    converted.push_back(v.toString());
                    cell.text = nullptr;   // resolved below, once the vector is stable
                }
                break;
            case FieldType::Integer:
                cell.isNull = !v.isValid();
                cell.number = cell.isNull ? 0 : intOf(v);
                break;
            case FieldType::Date:
                cell.isNull = !v.isValid();
                cell.number = cell.isNull ? 0 : dayOf(v);
                break;
            }
        }
    }
    // Walks the cells in the same order as the fill above, so the next converted text belongs to
    // the next String cell still without a text. String cells are never null, so isNull does not
    // skip any of them.
    if (!converted.empty()) {
        size_t next = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (!keys[i].isNull && !keys[i].text && m_defs[size_t(m_indexColumns[i % k])].type == FieldType::String)
                keys[i].text = &converted[next++];
    }

    // Compares two row numbers through the key table. Nulls come first and two nulls go on to the
    // next key. A non-null text pointer marks a String column; in the other columns the numbers
    // are compared.
    auto less = [&](int a, int b) {
        const SortCell *ka = &keys[size_t(a) * k], *kb = &keys[size_t(b) * k];
        for (size_t c = 0; c < k; ++c) {
            const SortCell &x = ka[c], &y = kb[c];
            if (x.isNull || y.isNull) {
                if (x.isNull != y.isNull)
                    return x.isNull;
                continue;
            }
            if (x.text) {
                const int cmp = QString::compare(*x.text, *y.text, Qt::CaseSensitive);
                if (cmp != 0)
                    return cmp < 0;
            } else if (x.number != y.number) {
                return x.number < y.number;
            }
        }
        // Equal keys are not "less", so stable_sort keeps them in their earlier order.
        return false;
    };
    // Records that already stand in order (a file written by us, rows
    // added in key order) stay where they are.
    bool inOrder = true;
    // A single pass over neighbours: when no record is smaller than the one before it, the sort
    // and the remapping of the current row are skipped.
    for (size_t i = 1; i < n && inOrder; ++i)
        inOrder = !less(int(i), int(i - 1));
    if (inOrder) {
        m_records.assign(std::move(rows));
        return;
    }
    // Sorts a list of row numbers, so the key table stays where it is, then moves the records into
    // that order.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);

    std::vector<Record> sorted;
    sorted.reserve(n);
    int newCurrent = -1;
    for (size_t i = 0; i < n; ++i) {
        // The current record is followed to its new place: with current 0 and order [2,0,1], it
        // becomes row 1.
        if (order[i] == m_current)
            newCurrent = int(i);
        sorted.push_back(std::move(rows[size_t(order[i])]));
    }
    m_records.assign(std::move(sorted));
    // A cursor of -1 (no current record) stays -1.
    if (m_current >= 0)
        m_current = newCurrent;
}

// Upper bound: after every record whose key is not greater.
int DataSet::insertPosition(const Record &r) const
{
    // Binary search for the first record whose key is greater: keys [1,2,2,3] with a new 2 give
    // position 3, so the new record goes after its equals.
    int lo = 0, hi = m_records.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareRecords(r, m_records[mid]) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int DataSet::recordCount() const
{
    return m_records.size();
}

int DataSet::currentRow() const
{
    // In Insert no stored record is current, so the row is -1 and recNo() is 0.
    if (m_state == Inactive || m_state == Insert)
        return -1;
    return m_current;
}

int DataSet::recNo() const
{
    return currentRow() + 1;
}

void DataSet::rowMoved()
{
    // The signals go out only through these three helpers.
    emit currentRowChanged(currentRow());
}

void DataSet::changed()
{
    emit dataChanged();
}

void DataSet::scrolled()
{
    emit afterScroll();
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    postIfEditing();
    // On an empty data set nothing moves and no signal is sent.
    if (m_records.empty())
        return;
    // recNo is clamped to 1..count: 0 goes to the first record, and 99 with 10 records goes to the
    // last. Staying on the same row sends no signals.
    const int row = std::clamp(recNo, 1, m_records.size()) - 1;
    if (row == m_current)
        return;
    m_current = row;
    m_eof = m_bof = false;
    rowMoved();
    scrolled();
}

void DataSet::first()
{
    checkActive();
    postIfEditing();
    // bof is set even when records exist; eof is set only when there are none. The signals go out
    // even when the cursor was already first.
    m_current = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    rowMoved();
    scrolled();
}

void DataSet::last()
{
    checkActive();
    postIfEditing();
    // On an empty data set this gives -1, and bof is set only then.
    m_current = m_records.size() - 1;
    m_eof = true;
    m_bof = m_records.empty();
    rowMoved();
    scrolled();
}

void DataSet::next()
{
    checkActive();
    postIfEditing();
    // Once at eof, next() does nothing and sends nothing. On the last record it sets eof and sends
    // afterScroll without currentRowChanged.
    if (m_eof)
        return;
    if (m_current + 1 < m_records.size()) {
        ++m_current;
        m_eof = m_bof = false;
        rowMoved();
    } else {
        m_eof = true;
    }
    scrolled();
}

void DataSet::prior()
{
    checkActive();
    postIfEditing();
    // The same as next(), at the other end: on the first record only bof is set.
    if (m_bof)
        return;
    if (m_current > 0) {
        --m_current;
        m_eof = m_bof = false;
        rowMoved();
    } else {
        m_bof = true;
    }
    scrolled();
}

bool DataSet::locate(const QString &keyFields, const QVariantList &values)
{
    checkActive();
    postIfEditing();
    // Unknown names raise, and so does a count of values that differs from the count of fields.
    const std::vector<int> cols = resolveIndex(keyFields);
    if (cols.empty())
        throw EDatabaseError(errorPrefix() + QStringLiteral("Nenhum campo informado para a localização."));
    if (int(cols.size()) != values.size())
        throw EDatabaseError(errorPrefix()
                             + QStringLiteral("Localização com %1 campo(s) e %2 valor(es).").arg(cols.size()).arg(values.size()));
    // The values are converted without cutting, so a key longer than the field's size matches no
    // stored value.
    Record key(cols.size());
    for (size_t i = 0; i < cols.size(); ++i)
        key[i] = convertForField(m_defs[size_t(cols[i])], values[int(i)], false);

    auto matches = [&](const Record &r) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (compareValues(r[size_t(cols[i])], key[i], m_defs[size_t(cols[i])].type) != 0)
                return false;
        return true;
    };

    int found = -1;
    // When the key fields are the leading index fields (in any order) the
    // records are sorted by them: binary search for the first match.
    bool leading = !m_indexColumns.empty() && cols.size() <= m_indexColumns.size();
    std::vector<const QVariant *> keyByIndexPos;
    if (leading) {
        keyByIndexPos.assign(cols.size(), nullptr);
        for (size_t k = 0; k < cols.size() && leading; ++k) {
            const int col = m_indexColumns[k];
            auto it = std::find(cols.begin(), cols.end(), col);
            if (it == cols.end())
                leading = false;
            else
                keyByIndexPos[k] = &key[size_t(it - cols.begin())];
        }
    }
    if (leading) {
        auto cmp = [&](const Record &r) {
            for (size_t k = 0; k < keyByIndexPos.size(); ++k) {
                const int col = m_indexColumns[k];
                const int c = compareValues(r[size_t(col)], *keyByIndexPos[k], m_defs[size_t(col)].type);
                if (c != 0)
                    return c;
            }
            return 0;
        };
        // Lower bound: the first record whose leading key is not less than the key. It is the
        // match only if it compares equal, so this finds the same first match as the linear scan.
        int lo = 0, hi = m_records.size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (cmp(m_records[mid]) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < m_records.size() && cmp(m_records[lo]) == 0)
            found = lo;
    } else {
        int row = 0;
        // The callback returns false at the first match, and row then holds its position.
        m_records.forEachWhile([&](const Record &r) {
            if (matches(r)) {
                found = row;
                return false;
            }
            ++row;
            return true;
        });
    }
    // Without a match the cursor, the flags and the state stay as they were, and no signal goes
    // out.
    if (found < 0)
        return false;
    m_current = found;
    m_eof = m_bof = false;
    rowMoved();
    scrolled();
    return true;
}

QVariant DataSet::fieldValue(int index) const
{
    checkActive();
    if (index < 0 || index >= fieldCount())
        throw EDatabaseError(errorPrefix() + QStringLiteral("Campo inválido."));
    // In Edit and Insert, reads come from the buffer, so values set but not posted show at once.
    if (m_state == Edit || m_state == Insert)
        return m_buffer[size_t(index)];
    // With no current record (an empty data set) every field reads as null.
    if (m_current < 0 || m_current >= m_records.size())
        return QVariant();
    return m_records[m_current][size_t(index)];
}

void DataSet::setFieldValue(int index, const QVariant &v)
{
    checkActive();
    if (m_state != Edit && m_state != Insert)
        throw EDatabaseError(errorPrefix()
                             + QStringLiteral("O conjunto de dados não está em modo de edição ou inserção."));
    if (index < 0 || index >= fieldCount())
        throw EDatabaseError(errorPrefix() + QStringLiteral("Campo inválido."));
    // Conversion errors raise before the buffer changes. A successful set marks the buffer
    // modified even when the value is the same.
    m_buffer[size_t(index)] = convertForField(m_defs[size_t(index)], v, true);
    m_bufferModified = true;
}

void DataSet::edit()
{
    checkActive();
    if (m_state == Edit || m_state == Insert)
        return;
    // Editing an empty data set starts an insert instead.
    if (m_records.empty()) {
        insert();
        return;
    }
    // The buffer starts as a copy of the current record.
    m_buffer = m_records[m_current];
    m_bufferModified = false;
    m_state = Edit;
}

void DataSet::insert()
{
    checkActive();
    postIfEditing();
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferModified = false;
    // Without an index the new record will go before the current one; with no current record it
    // goes at 0.
    m_insertAt = m_current < 0 ? 0 : m_current;
    m_state = Insert;
    rowMoved();
    scrolled();
}

void DataSet::append()
{
    checkActive();
    postIfEditing();
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferModified = false;
    // Append places the new record after the last one and stands at eof.
    m_insertAt = m_records.size();
    m_state = Insert;
    m_eof = true;
    m_bof = false;
    rowMoved();
    scrolled();
}

void DataSet::post()
{
    checkActive();
    if (m_state != Edit && m_state != Insert)
        throw EDatabaseError(errorPrefix()
                             + QStringLiteral("O conjunto de dados não está em modo de edição ou inserção."));
    // What the change replaces, should it have to be undone.
    const State was = m_state;
    const int wasCurrent = m_current, wasInsertAt = m_insertAt;
    const bool wasModified = m_modified, wasBufferModified = m_bufferModified, wasEof = m_eof, wasBof = m_bof;
    Record previous;
    if (was == Edit)
        previous = m_records[m_current];
    Record r = std::move(m_buffer);
    m_buffer.clear();
    if (was == Edit) {
        const int n = m_records.size();
        const int cur = m_current;
        bool inPlace = true;
        // With an index, an edited record stays in its place only if it still fits between its
        // neighbours; otherwise it is taken out and put back at insertPosition. Keys [1,5,9] with
        // 5 edited to 10 put it last, and current becomes 2.
        if (!m_indexColumns.empty()) {
            if (cur > 0 && compareRecords(m_records[cur - 1], r) > 0)
                inPlace = false;
            if (cur + 1 < n && compareRecords(r, m_records[cur + 1]) > 0)
                inPlace = false;
        }
        if (inPlace) {
            m_records[cur] = std::move(r);
        } else {
            m_records.erase(cur);
            const int pos = insertPosition(r);
            m_records.insert(pos, std::move(r));
            m_current = pos;
        }
    } else {
        // Without an index, the insert position is clamped to the current record count.
        const int pos = m_indexColumns.empty() ? std::clamp(m_insertAt, 0, m_records.size())
                                               : insertPosition(r);
        m_records.insert(pos, std::move(r));
        m_current = pos;
    }
    m_state = Browse;
    m_insertAt = -1;
    m_bufferModified = false;
    m_modified = true;
    m_eof = m_bof = false;
    // The records are already updated when changeMade() runs. EUnconfirmedWrite keeps the change,
    // sends the signals and raises again, without changeKept(). Any other exception undoes the
    // change.
    try {
        changeMade();
    } catch (const EUnconfirmedWrite &) {
        // Taken: the file holds it, unconfirmed. Views hear of it as of any
        // post, and the caller of the error.
        changed();
        rowMoved();
        throw;
    } catch (...) {
        // Not taken: the records are as before, and the values given stay
        // in the edit, as before the post.
        m_buffer = m_records[m_current];
        m_records.erase(m_current);
        if (was == Edit)
            m_records.insert(wasCurrent, std::move(previous));
        m_current = wasCurrent;
        m_insertAt = wasInsertAt;
        m_state = was;
        m_bufferModified = wasBufferModified;
        m_modified = wasModified;
        m_eof = wasEof;
        m_bof = wasBof;
        throw;
    }
    changed();
    rowMoved();
    // changeKept() is called only after changeMade() succeeded.
    changeKept();
}

void DataSet::cancelInternal(bool notify)
{
    const State was = m_state;
    // Browse and Inactive have nothing to cancel.
    if (was != Edit && was != Insert)
        return;
    m_buffer.clear();
    m_bufferModified = false;
    m_state = Browse;
    if (was == Edit && notify)
        changed();   // bound editors show the stored values again
    if (was == Insert) {
        const int n = m_records.size();
        if (n == 0)
            m_current = -1;
        else
            m_current = m_insertAt >= n ? n - 1 : std::max(m_insertAt, 0);
        m_insertAt = -1;
        // Both flags are set only when there are no records, and cleared otherwise.
        m_eof = m_bof = (n == 0);
        // postIfEditing passes false because its caller sends its own signals afterwards.
        if (notify) {
            rowMoved();
            scrolled();
        }
    }
}

void DataSet::cancel()
{
    checkActive();
    cancelInternal(true);
}

void DataSet::postIfEditing()
{
    if (m_state != Edit && m_state != Insert)
        return;
    // An untouched buffer is dropped instead of posted, so starting an edit and moving on changes
    // nothing and calls no changeMade().
    if (m_bufferModified)
        post();
    else
        cancelInternal(false);
}

void DataSet::deleteRecord()
{
    checkActive();
    // In Insert the new record is not stored yet, so deleting it only cancels it.
    if (m_state == Insert) {
        cancelInternal(true);
        return;
    }
    // A pending Edit buffer is dropped along with the record; both are kept so a refused delete
    // can restore them.
    if (m_records.empty())
        throw EDatabaseError(errorPrefix() + QStringLiteral("Não é possível excluir: a tabela está vazia."));
    // What the change replaces, should it have to be undone.
    const State wasState = m_state;
    const int wasCurrent = m_current;
    const bool wasModified = m_modified, wasBufferModified = m_bufferModified, wasEof = m_eof, wasBof = m_bof;
    Record wasBuffer = std::move(m_buffer);
    Record removed = m_records[m_current];
    m_buffer.clear();
    m_bufferModified = false;
    m_state = Browse;
    m_records.erase(m_current);
    const int n = m_records.size();
    // The cursor stays at the same index, which is now the next record; deleting the last record
    // makes the one before it current.
    if (m_current >= n)
        m_current = n - 1;
    m_eof = m_bof = (n == 0);
    m_modified = true;
    try {
        // The same handling as in post(): EUnconfirmedWrite keeps the deletion, and any other
        // exception puts the record back at its row with the old state.
        changeMade();
    } catch (const EUnconfirmedWrite &) {
        // Taken: the file holds it, unconfirmed.
        changed();
        rowMoved();
        scrolled();
        throw;
    } catch (...) {
        // Not taken: the record is back in its place and current again.
        m_records.insert(wasCurrent, std::move(removed));
        m_current = wasCurrent;
        m_state = wasState;
        m_buffer = std::move(wasBuffer);
        m_bufferModified = wasBufferModified;
        m_modified = wasModified;
        m_eof = wasEof;
        m_bof = wasBof;
        throw;
    }
    changed();
    rowMoved();
    scrolled();
    changeKept();
}

void DataSet::emptyDataSet()
{
    // Drops a pending edit without posting it, and calls no changeMade(). m_modified and
    // changeKept() follow only when there were records.
    checkActive();
    m_buffer.clear();
    m_bufferModified = false;
    m_insertAt = -1;
    m_state = Browse;
    const bool had = !m_records.empty();
    m_records.clear();
    m_current = -1;
    m_eof = m_bof = true;
    if (had)
        m_modified = true;
    changed();
    rowMoved();
    if (had)
        changeKept();
}

void DataSet::appendRecords(std::vector<Record> records)
{
    checkActive();
    postIfEditing();
    // The pending edit is posted even when no records are given; an empty list sends no signals.
    if (records.empty())
        return;
    const size_t width = m_defs.size();
    for (Record &r : records) {
        // Every record is checked and converted before any joins the data set, so a width or
        // conversion error leaves the records as they were.
        if (r.size() != width)
            throw EDatabaseError(errorPrefix()
                                 + QStringLiteral("Registro com %1 valores em vez de %2.").arg(r.size()).arg(width));
        for (size_t c = 0; c < width; ++c) {
            QVariant &v = r[c];
            if (!v.isValid())
                continue;
            const FieldDef &d = m_defs[c];
            // Values already in their stored form stay as they are.
            if (d.type == FieldType::Integer && v.typeId() == QMetaType::Int)
                continue;
            // Text within the field size is already stored as-is; longer text goes through
            // convertForField to be cut.
            if (d.type == FieldType::String && v.typeId() == QMetaType::QString
                && (d.size <= 0 || static_cast<const QString *>(v.constData())->size() <= d.size))
                continue;
            v = convertForField(d, v, true);
        }
    }
    std::vector<Record> all = m_records.takeAll();
    all.reserve(all.size() + records.size());
    for (Record &r : records)
        all.push_back(std::move(r));
    records = {};
    // The last appended record is made current before the sort, so sortRecords() follows it to its
    // place. No changeMade() is called here.
    m_current = int(all.size()) - 1;
    m_records.assign(std::move(all));
    sortRecords();   // a stable sort: equal keys keep their order; the current record is followed
    m_modified = true;
    m_eof = m_bof = false;
    changed();
    rowMoved();
    scrolled();
    changeKept();
}

QVariant DataSet::valueAt(int row, int column) const
{
    // Reads the stored records directly: no active check, no edit buffer, and null for any
    // position out of range.
    if (row < 0 || row >= m_records.size() || column < 0 || column >= fieldCount())
        return QVariant();
    return m_records[row][size_t(column)];
}

const DataSet::Record &DataSet::recordAt(int row) const
{
    if (row < 0 || row >= m_records.size())
        return kEmptyRecord;
    return m_records[row];
}

void DataSet::setFieldDefsInternal(std::vector<FieldDef> defs)
{
    // Field definitions can change only while the data set is closed.
    if (active())
        throw EDatabaseError(errorPrefix()
                             + QStringLiteral("Não é possível alterar os campos com o conjunto de dados aberto."));
    m_defs = std::move(defs);
    m_fieldLookup.clear();
    for (size_t i = 0; i < m_defs.size(); ++i) {
        const QString key = m_defs[i].name.trimmed().toLower();
        // Names that differ only in case or spaces resolve to the first of them.
        if (!m_fieldLookup.contains(key))
            m_fieldLookup.insert(key, int(i));
    }
    // The old column numbers may not fit the new fields; m_indexNames stays and is resolved at the
    // next activate().
    m_indexColumns.clear();
}

void DataSet::setRecordsInternal(std::vector<Record> records)
{
    if (active())
        throw EDatabaseError(errorPrefix()
                             + QStringLiteral("Não é possível substituir os registros com o conjunto de dados aberto."));
    const size_t width = m_defs.size();
    // Short records are padded with null values and long ones are cut, so every record has one
    // value per field.
    for (Record &r : records)
        if (r.size() != width)
            r.resize(width);
    m_records.assign(std::move(records));
}

void DataSet::activate()
{
    if (active())
        return;
    // An unknown index name leaves the data set Inactive with no records, and raises again.
    try {
        m_indexColumns = resolveIndex(m_indexNames);
    } catch (...) {
        m_records.clear();
        m_indexColumns.clear();
        throw;
    }
    // With -1 during the sort there is no cursor to follow; the first record becomes current
    // afterwards.
    m_current = -1;
    sortRecords();
    m_state = Browse;
    m_buffer.clear();
    m_bufferModified = false;
    m_insertAt = -1;
    m_modified = false;
    m_current = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    changed();
    rowMoved();
    // afterScroll goes out only when there is a record to stand on.
    if (!m_records.empty())
        scrolled();
}

void DataSet::deactivate()
{
    // Already closed with nothing loaded: no signals. Otherwise even records set while closed are
    // dropped.
    if (m_state == Inactive && m_records.empty())
        return;
    m_state = Inactive;
    m_records.clear();
    m_buffer.clear();
    m_bufferModified = false;
    m_insertAt = -1;
    m_current = -1;
    m_eof = m_bof = true;
    m_modified = false;
    changed();
    rowMoved();
}
