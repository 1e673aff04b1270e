#pragma once
// File-backed table: loads its dataset file on open, writes it back on close
// when it changed or the file is missing. The file is ours: a self-describing
// JSON document (field definitions + rows), written atomically.
#include "dataset.h"

#include <functional>
#include <optional>
#include <utility>

// A table file whose content cannot be read (cut short, empty, foreign or
// mangled), as opposed to one that cannot be opened at all. `copy` names the
// copy of its bytes kept beside it (a bare name), empty when none could be made.
class EDamagedFile : public EDatabaseError {
public:
    EDamagedFile(QString message, QString copy) : EDatabaseError(std::move(message)), m_copy(std::move(copy)) {}
    const QString &copy() const { return m_copy; }
private:
    QString m_copy;
};

class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);
    ~Table() override;   // closes (and so writes) an open table

    // Bare file name in the working folder (matched without regard to case),
    // or a full path (import files chosen by the user). Pointing the table at
    // another file clears the row filter and write-through: both are set for
    // the file they serve, after its name.
    void setFileName(const QString &name);
    QString fileName() const { return m_fileName; }

    // Field definitions used by createDataSet().
    void clearFieldDefs();
    void addFieldDef(const QString &name, FieldType type, int size = 0);

    // Empty table in memory with the defined fields, active, marked changed
    // (so close() writes the file).
    void createDataSet();

    // Loads the file. Missing, damaged or foreign files raise EDatabaseError
    // with a clear message (EDamagedFile for a file of the working folder
    // whose content cannot be read); the table then stays closed. A damaged
    // file whose copy could not be made keeps it closed for that reason: any
    // use of the closed table says so.
    void open() override;
    // Writes the file when changed or missing (atomically), then closes.
    // A write failure raises EFileError and leaves the table open, unless
    // the file already holds these records (see saveToFile); a file
    // written whose folder the disk did not confirm (EUnconfirmedWrite) holds
    // the records, so the table closes all the same and raises it. A table
    // that holds only an unwritten new start (holdsUnwrittenNewStart) writes
    // nothing: the damaged file stays as it is, or the missing one missing.
    void close() override;
    // Writes the file now without closing. Raises EFileError when the file
    // stays as it was; EUnconfirmedWrite when it holds the records but the
    // disk did not confirm it (the table is then no longer marked changed).
    // After a refused write the table stays marked changed only while its
    // records differ from what the file holds: once they are that again
    // (the change undone, or nothing new in it), the mark goes, and closing
    // has nothing to write.
    void saveToFile();

    // Rows of the file that the table leaves aside. With a filter set,
    // open() asks it once, with the file's fields, for the test of a row;
    // the table holds the rows the test accepts and sets the others aside,
    // and every write of the file (saveToFile, close) puts them back where
    // they stood, as they were read. Without a filter it holds every row.
    using RowTest = std::function<bool(const Record &)>;
    using RowFilter = std::function<RowTest(const std::vector<FieldDef> &)>;
    void setRowFilter(RowFilter filter) { m_rowFilter = std::move(filter); }
    // How many rows the last open() set aside (none once closed). For tests
    // only: the program never asks.
    int rowsAside() const { return active() ? int(m_aside.size()) : 0; }
    // Closes without writing anything, whatever changed: for a file that is
    // not the program's own (an import file) or whose content is being
    // thrown away. What was not written is lost.
    void closeWithoutWriting();

    // Write-through: every post() and deleteRecord() writes the file at once
    // (as saveToFile()), so that a change is on the disk as soon as it is
    // made. Either way the records are again what the file holds: a write
    // the disk refuses undoes the change and raises EFileError; a file
    // written whose folder the disk did not confirm keeps it and raises
    // EUnconfirmedWrite (see DataSet::changeMade). Bulk changes
    // (appendRecords, emptyDataSet) are not written by it.
    void setWriteThrough(bool on) { m_writeThrough = on; }

    // Whether the table holds only the new start of a file that could not
    // be written: over a damaged file (see openRenewingDamaged), or in the
    // place of a missing one (see createMissingFile). What is in memory then
    // is nothing the operator made, and what the disk holds (the damaged
    // file, or no file) is all there is to keep. While a change is kept in
    // memory it is false (closing then writes, as for any change); once the
    // records are that new start again it holds again. A write of the file
    // that succeeds ends it for good.
    bool holdsUnwrittenNewStart() const;

    // Whether an open table other than `except` holds the file at `path`
    // (the same file on the disk, however the path reaches it).
    static bool fileHeldOpen(const QString &path, const Table *except = nullptr);

    // The values of `fields` in the rows of a table file where at least one
    // of the `anyOf` fields holds a value (not null, not empty text), in the
    // file's order, read without loading the whole table into memory. A
    // field the file lacks reads as null. A missing file, or one that is not
    // a table file, raises EDatabaseError as open() does; of the values, only
    // those read are checked.
    static QList<QVariantList> readRowsWithValues(const QString &fileName, const QStringList &fields,
                                                  const QStringList &anyOf);

protected:
    QString errorPrefix() const override;
    void changeMade() override;
    void changeKept() override;
    QString whyClosed() const override { return m_whyClosed; }

private:
    friend QString openRenewingDamaged(Table &, const std::function<void(Table &)> &, const QString &);
    friend QString createMissingFile(Table &, const std::function<void(Table &)> &);
    // What openRenewingDamaged and createMissingFile share: builds a new
    // start in memory with `build` (buildNewStart), runs `beforeWrite` (when
    // given), then writes the file once. Returns `written` of the disk's
    // doubt (empty when the write was confirmed). When `beforeWrite` or the
    // write raises EFileError, the table holds the new start in memory only
    // (holdsUnwrittenNewStart) and returns `refused` of that error.
    QString writeNewStart(const std::function<void(Table &)> &build, const std::function<void()> &beforeWrite,
                          const std::function<QString(const QString &)> &written,
                          const std::function<QString(const EFileError &)> &refused);
    // Builds a new start in memory with `build`, nothing written meanwhile
    // (write-through or not); a failure leaves the table closed.
    void buildNewStart(const std::function<void(Table &)> &build);
    // Marks what the table holds as a new start that could not be written.
    void holdAsUnwrittenNewStart();
    // Whether the file holds exactly what writing the table would put in it.
    bool fileHoldsTheseRecords() const;
    // After a refused write: drops the changed mark when the records are
    // what the file holds.
    void settleAfterRefusedWrite();

    QString m_fileName;
    std::vector<FieldDef> m_pendingDefs;
    RowFilter m_rowFilter;
    // The rows set aside, each after the number of held rows that stood
    // before it in the file.
    std::vector<std::pair<int, Record>> m_aside;
    bool m_writeThrough = false;
    // The records of a new start that could not be written, while the disk
    // still holds the damaged file, or no file, in its place.
    std::optional<std::vector<Record>> m_unwrittenNewStart;
    // Why the last open() left the table closed, for the operator.
    QString m_whyClosed;
    // A write of the file was refused (the file stays as it was) since the
    // file last held the records.
    bool m_writeRefused = false;
    // How many rows the file holds (set aside ones included), as last read
    // or written; -1 when not known. A table of another count cannot be
    // what the file holds, which spares reading it after each change.
    int m_fileRows = -1;
};

// What to do so that a file can be written again after `e` refused it, to
// follow "para isso, " or to open an instruction: "libere espaço no disco",
// "libere a gravação do arquivo e da pasta de trabalho (...)", or "corrija o
// problema".
QString writeAdvice(const EFileError &e);

// Damaged data files. A file that a table could not read is never written
// over before its bytes are kept beside it under another name
// ("<name>.danificado", then "<name>.danificado2", ...; an identical copy
// already there is used again). Tables of the working folder keep the copy as
// soon as they meet the damage; a table refuses to write over a damaged file
// whose copy could not be made.
//
// Keeps the copy of `name` and returns the copy's path as given (a bare name
// for a bare name). Raises EFileError, and the file stays marked, when the
// copy cannot be made.
QString keepDamagedCopy(const QString &name);
// Whether `name` is a damaged file whose copy is still to be made.
bool damagedFileNotKept(const QString &name);
// The damaged files of the working folder that stay on the disk as they
// were: those whose copy could not be made, and those whose new start could
// not be written over them. One line each, naming the file and where its
// copy is; a file written or gone since is left out.
QStringList damagedFilesLeftAsTheyAre();

// Opens `t` on its file of the working folder. When the file is damaged and
// its copy was kept, the table starts anew instead: `renew` builds it in
// memory as a new file starts (fields, and the records a new file holds;
// nothing is written meanwhile, write-through or not), it is written over
// the damaged file and stays open. Returns the operator's message for that:
// the damage, where the copy is, and `whatToRedo` (what must be typed
// again); empty when the file was read. Other failures raise as open() does,
// and so does a damaged file whose copy could not be made (it is left as it
// is). When the new file cannot be written, the damaged file and its copy
// stay as they are, the table stays open in memory holding only the new
// start (holdsUnwrittenNewStart: closing it writes nothing), and the message
// says why the file could not be written and that nothing changed in it
// will be kept until it can be. Before the new file is written the message
// is kept on the disk as a notice (pendingnotice.h), told at every start
// until a box showing it is closed; a notice that cannot be kept leaves the
// damaged file as it is, as a new file that cannot be written does.
QString openRenewingDamaged(Table &t, const std::function<void(Table &)> &renew, const QString &whatToRedo);

// Creates the missing file of `t` (a file of the working folder): `create`
// builds it in memory as a new file starts (nothing is written meanwhile,
// write-through or not), it is written once and the table stays open.
// Returns the operator's message: empty when the file was written, the
// disk's doubt when it was written but not confirmed. When it cannot be
// written the table stays open in memory holding only the new start
// (holdsUnwrittenNewStart: closing it writes nothing), and the message names
// the file, says why it could not be created and that nothing changed in it
// will be kept until it can be. A failure of `create` raises.
QString createMissingFile(Table &t, const std::function<void(Table &)> &create);
// The sentence that opens that message: "O arquivo '<name>' não existia e
// não pôde ser criado."
QString missingFileNotCreatedSentence(const QString &name);
