#pragma once
// A small file system of its own for a test, when the test runs as root: a
// tmpfs of a given size (a nearly full disk with exactly that much room) in a
// fresh folder, which can also be made read-only (a write-protected stick or
// share). Unmounted when the object goes. Without root ok() is false: the
// test falls back to diskfull.h or skips.
#include <QDir>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

class TinyFs {
public:
    explicit TinyFs(qint64 bytes)
        : m_options(QByteArrayLiteral("size=") + QByteArray::number(bytes) + QByteArrayLiteral(",mode=0777"))
    {
        if (geteuid() != 0 || !m_dir.isValid())
            return;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                            m_options.constData()) == 0;
    }
    ~TinyFs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TinyFs(const TinyFs &) = delete;
    TinyFs &operator=(const TinyFs &) = delete;

    bool ok() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Makes the whole file system read-only (true) or writable again.
    bool setReadOnly(bool readOnly)
    {
        if (!m_mounted)
            return false;
        unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", flags,
                       m_options.constData()) == 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_options;
    bool m_mounted = false;
};
