#pragma once
// Files that are replaced whole or not at all, and only count as written once
// their data is on the disk: the data goes to a scratch file beside the target,
// is flushed and synced (fsync), and only then renamed over the old file; the
// folder is synced after the rename. On any failure before the rename the old
// file stays as it was and no scratch file is left behind. A folder that
// cannot be synced after it (the medium pulled out) leaves the new file in
// place, unconfirmed: that is told apart (EUnconfirmedWrite, errors.h), since
// the change has then happened.
//
// A DurableFile is a QIODevice, so text streams and the PDF writer can write
// through it. Write errors are remembered (the first one wins) and reported by
// commit(), which raises EFileError with a Portuguese reason (and, when the
// system gave one, its error number: EFileError::sysErrno()).
#include <QIODevice>
#include <QString>

class DurableFile : public QIODevice {
public:
    // `path` is the file to replace; `displayName` names it in messages
    // (its role or its bare name; the path when empty).
    explicit DurableFile(QString path, QString displayName = QString());
    ~DurableFile() override;   // an uncommitted file is cancelled

    // Creates the scratch file; raises EFileError on failure, and for a
    // file the program may not write or that is read-only (its mode has no
    // write right), which is then left as it is. A replaced file keeps its
    // permission bits, and its owner and group when the program may set them
    // (when it runs as root).
    void openForWriting();
    // Writes everything or raises EFileError (also when not open).
    void writeAll(const QByteArray &bytes);
    // Flushes, syncs and renames into place; raises EFileError (after
    // cancelling) when any write failed or the data could not reach the disk,
    // and when the file is not open (never opened, committed or cancelled):
    // the target is then untouched. Once renamed, a folder that cannot be
    // synced raises EUnconfirmedWrite: the target holds the new content.
    void commit();
    // Drops the scratch file; the old file is untouched.
    void cancel();

    bool failed() const { return m_errno != 0; }
    QString path() const { return m_path; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool flushBuffer();
    void requireOpen();
    [[noreturn]] void fail(int err);
    [[noreturn]] void failSync(int err);   // a failed fsync
    // `err`: the system's error number behind the reason, 0 when none.
    [[noreturn]] void failWith(const QString &reason, int err = 0);

    QString m_path;
    QString m_display;
    QString m_target;     // where the rename goes (a link's target when the path is a link)
    QByteArray m_tmpPath; // the scratch file, local encoding
    QByteArray m_buffer;
    int m_fd = -1;
    int m_errno = 0;
};

// Replaces `path` with `bytes` through a DurableFile; raises EFileError
// (EUnconfirmedWrite once `path` holds `bytes`, unconfirmed).
void writeFileDurably(const QString &path, const QByteArray &bytes, const QString &displayName = QString());

// Syncs a folder, so that files made, renamed or deleted in it last through a
// power cut. Returns 0, or the system's error number; a file system that
// cannot sync folders (EINVAL) counts as synced.
int syncFolder(const QString &folder);

// The file a scratch file of a DurableFile stands for: "dados.cds" for
// ".dados.cds.quelvo-tmp-a1B2c3" (six letters or digits, the rest exactly so,
// letter case included); empty for any other name.
QString scratchFileTarget(const QString &fileName);
