#pragma once
// A fresh working folder, made current for the lifetime of the object.
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

class ScratchFolder {
public:
    ScratchFolder() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~ScratchFolder() { QDir::setCurrent(m_old); }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Every name in the folder, hidden ones too, sorted.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }
private:
    QTemporaryDir m_dir;
    QString m_old;
};
