#pragma once
// File-backed table: loads its dataset file on open, writes it back on close
// when it changed or the file is missing. The file is ours: a self-describing
// JSON document (field definitions + rows), written atomically.
#include "dataset.h"

class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);
    ~Table() override;   // closes (and so writes) an open table

    // Bare file name in the working folder (matched without regard to case),
    // or a full path (import files chosen by the user).
    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }

    // Field definitions used by createDataSet().
    void clearFieldDefs();
    void addFieldDef(const QString &name, FieldType type, int size = 0);

    // Empty table in memory with the defined fields, active, marked changed
    // (so close() writes the file).
    void createDataSet();

    // Loads the file. Missing, damaged or foreign files raise EDatabaseError
    // with a clear message; the table then stays closed.
    void open() override;
    // Writes the file when changed or missing (atomically), then closes.
    // A write failure raises EFileError and leaves the table open.
    void close() override;
    // Writes the file now without closing.
    void saveToFile();

    // The values of `fields` in the rows of a table file where at least one
    // of the `anyOf` fields holds a value (not null, not empty text), in the
    // file's order, read without loading the whole table into memory. A
    // field the file lacks reads as null. A missing file, or one that is not
    // a table file, raises EDatabaseError as open() does; of the values, only
    // those read are checked.
    static QList<QVariantList> readRowsWithValues(const QString &fileName, const QStringList &fields,
                                                  const QStringList &anyOf);

private:
    QString m_fileName;
    std::vector<FieldDef> m_pendingDefs;
};
