#pragma once
// In-memory datasets with a cursor: the base of file-backed tables (table.h)
// and of opened SQL queries (database.h).
//
// Engine rules every window relies on:
//  - afterScroll fires when a dataset holding a record is opened, and after
//    every move of the current record: first (also on an empty dataset),
//    last, next, prior, locate (when found), insert/append, delete, cancel of
//    an insert, setRecNo (to another record). next() while eof() and prior()
//    while bof() do not move and do not fire it.
//  - eof() is true for an empty dataset and after next() from the last record
//    (and after last()); bof() likewise at the start (after open and first()).
//    A located, posted or setRecNo'd record clears both; append() sets eof().
//  - Moving off a record in Edit/Insert state posts it first (an insert or
//    edit in which no field was set is simply cancelled).
//  - close() drops an edit that was not posted.
//  - edit() on an empty dataset starts a new record (as insert()).
//  - deleteRecord() on an empty dataset raises EDatabaseError; in Insert
//    state it cancels the insert.
//  - With index field names set, records are kept in ascending order of those
//    fields (nulls first; text by code point, a null text equal to ""); records
//    with equal keys keep the order they were added in; a posted record moves
//    to its place and stays current. post() itself does not fire afterScroll.
//  - open() on an active dataset does nothing.
//  - Reading fields of a closed dataset raises EDatabaseError; with no current
//    record (empty dataset) fields read as null.
//  - The record being inserted is not counted by recordCount() nor shown by
//    recordAt(); recNo() is 0 and currentRow() -1 meanwhile.
#include "errors.h"
#include "recordlist.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

enum class FieldType { Integer, Date, String };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;   // maximum length in characters, text fields only (0: no limit)
};

class DataSet;

// A field of the current record. Cheap to copy; valid while the dataset's
// field list does not change.
class Field {
public:
    Field() = default;
    Field(DataSet *ds, int index) : m_ds(ds), m_index(index) {}

    bool isValid() const { return m_ds != nullptr; }
    int index() const { return m_index; }
    const FieldDef &def() const;
    QString name() const { return def().name; }

    bool isNull() const;
    QVariant value() const;          // null QVariant when never given a value
    int asInteger() const;           // null -> 0; text that is not a number -> EConvertError
    QString asString() const;        // null -> ""; integers in decimal; dates dd/MM/yyyy
    QDate asDate() const;            // null -> invalid date

    // Setting requires Edit or Insert state (EDatabaseError otherwise).
    // Text longer than the field's size is cut to it; text set on an integer
    // field must be a whole number (EConvertError otherwise), on a date field
    // dd/MM/yyyy or yyyy-MM-dd; empty text on an integer or date field clears it.
    // Numbers and dates set on a text field are stored as their text.
    void setValue(const QVariant &v);
    void setAsInteger(int v) { setValue(v); }
    void setAsString(const QString &v) { setValue(v); }
    void setAsDate(const QDate &v) { setValue(v); }
    void clear() { setValue(QVariant()); }

private:
    DataSet *m_ds = nullptr;
    int m_index = -1;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    using Record = std::vector<QVariant>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // Lifecycle; subclasses supply how records are loaded and saved.
    virtual void open();
    virtual void close();
    bool active() const { return m_state != Inactive; }
    State state() const { return m_state; }

    // Field definitions (as defined, or as loaded).
    const std::vector<FieldDef> &fieldDefs() const { return m_defs; }
    int fieldCount() const { return int(m_defs.size()); }
    int fieldIndex(const QString &name) const;          // case-insensitive; -1 when missing
    Field findField(const QString &name);               // invalid Field when missing
    Field fieldByName(const QString &name);             // EDatabaseError when missing
    Field fields(int index) { return Field(this, index); }

    // Order: "A;B;C" ascending. Re-sorts the records when active.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexNames; }

    // Cursor.
    int recordCount() const;           // 0 when closed
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const;                 // 1-based; 0 when empty
    int currentRow() const;            // 0-based; -1 when empty or inserting
    void setRecNo(int recNo);          // clamped to 1..recordCount()
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to the first record (in index order) whose fields equal the values;
    // field names separated by ';'. Text compares exactly (a null text equals
    // ""), numbers by value (given as numbers or as text), a null value matches
    // null fields. Keys that are the leading index fields are found by binary
    // search, others by a scan. Unknown field -> EDatabaseError; a value that
    // cannot be of the field's type -> EConvertError.
    bool locate(const QString &keyFields, const QVariantList &values);

    // Editing.
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    // Removes every record (state Browse afterwards).
    void emptyDataSet();
    // Adds many records at once, as a series of append() and post() would:
    // each goes to its place in the index order (after the records with an
    // equal key, in the order given), values are stored as setting them would
    // store them (text cut to size, numbers as text converted), and the new
    // current record is the last one given. Views hear of it once: a single
    // dataChanged, currentRowChanged and afterScroll, not one per record.
    // A pending edit is posted first. A record of the wrong width, or a value
    // that cannot be of its field's type, raises before anything is added.
    void appendRecords(std::vector<Record> records);

    // Whether records changed since loading (a table then writes itself on close).
    bool modified() const { return m_modified; }

    // Direct read access for grids and scans (row = 0-based index in order);
    // out of range gives a null value / an empty record.
    QVariant valueAt(int row, int column) const;
    const Record &recordAt(int row) const;

signals:
    void afterScroll();
    // Records were added, removed, changed or reordered, or the dataset
    // opened/closed; views reload.
    void dataChanged();
    // The current record moved (0-based row, -1 when none).
    void currentRowChanged(int row);

protected:
    // For subclasses: replace definitions and records (e.g. after loading).
    // Both only while inactive (EDatabaseError otherwise); rows are padded or
    // cut to the field count.
    void setFieldDefsInternal(std::vector<FieldDef> defs);
    void setRecordsInternal(std::vector<Record> records);
    const RecordList &recordsInternal() const { return m_records; }
    void setModified(bool m) { m_modified = m; }
    // Makes the dataset active in Browse state at the first record, firing afterScroll when it holds a record.
    // Sorts by the index fields; an index field that does not exist raises
    // EDatabaseError and leaves the dataset inactive with no records.
    void activate();
    // Makes it Inactive (dropping any pending edit and the records).
    void deactivate();
    void checkActive() const;
    // Why the dataset is closed, when a failed open left it closed for a
    // reason the operator must hear: checkActive() adds it to its error.
    // Empty otherwise.
    virtual QString whyClosed() const { return QString(); }
    // Leaves Edit/Insert without storing the edit; notify fires afterScroll
    // (and currentRowChanged) when an insert was dropped.
    void cancelInternal(bool notify);

    // Runs when post() has stored a record or deleteRecord() has removed one,
    // before views hear of it. When it raises, the change is undone: the
    // records, the current record and the changed mark are as they were (a
    // post leaves the dataset in Edit or Insert with the values it was
    // given), and the error goes on to the caller. EUnconfirmedWrite is the
    // exception: the change has reached the file, so it stays (views hear of
    // it as of any change) and the error goes on to the caller.
    virtual void changeMade() {}
    // Runs once a change marked the records changed and was kept (post,
    // deleteRecord, emptyDataSet, appendRecords), after views heard of it.
    // A subclass that knows what its store holds may drop the mark there.
    virtual void changeKept() {}

    // What heads the dataset's error messages: the file it stands for
    // ("Arquivo 'premios.cds': "), or nothing. Internal names never reach
    // the user.
    virtual QString errorPrefix() const;

private:
    friend class Field;
    QVariant fieldValue(int index) const;
    void setFieldValue(int index, const QVariant &v);
    void sortRecords();
    int insertPosition(const Record &r) const;
    int compareRecords(const Record &a, const Record &b) const;
    std::vector<int> resolveIndex(const QString &names) const;
    void postIfEditing();
    void scrolled();
    void rowMoved();
    void changed();

    std::vector<FieldDef> m_defs;
    RecordList m_records;
    QString m_indexNames;
    std::vector<int> m_indexColumns;
    State m_state = Inactive;
    int m_current = -1;      // 0-based row of the current record, -1 when none
    Record m_buffer;         // edit buffer in Edit/Insert state
    int m_insertAt = -1;     // where an inserted record is shown before posting
    bool m_bufferModified = false;   // a field was set since edit()/insert()
    QHash<QString, int> m_fieldLookup;   // lower-case name -> index
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
};
