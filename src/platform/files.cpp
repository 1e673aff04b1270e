/*
 * Maps bare names onto entries of the current folder without regard to case. The existence check,
 * deletion and renaming all go through that mapping, so a name typed in any case reaches the same
 * file.
 */
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool hasFolderPart(const QString &name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(name);
}

} // namespace

QString resolveFile(const QString &bareName)
{
    // Only bare names are looked up; ".", ".." and names with a folder part are returned
    // unchanged.
    if (bareName.isEmpty() || hasFolderPart(bareName) || bareName == QLatin1String(".")
        || bareName == QLatin1String(".."))
        return bareName;
    // The exact spelling wins before any case-insensitive search.
    if (QFileInfo::exists(bareName))
        return bareName;
    const QStringList entries = QDir::current().entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Entries come sorted by name, so among names differing only in case the first in that order
    // is taken.
    for (const QString &e : entries) {
        if (e.compare(bareName, Qt::CaseInsensitive) == 0)
            return e;
    }
    return bareName;
}

bool fileExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo fi(resolveFile(name));
    return fi.exists() && fi.isFile();
}

bool deleteFile(const QString &name)
{
    if (!fileExists(name))
        return false;
    return QFile::remove(resolveFile(name));
}

bool renameFile(const QString &from, const QString &to)
{
    if (!fileExists(from) || to.isEmpty())
        return false;
    const QString src = resolveFile(from);
    const QString dst = resolveFile(to);
    // Renaming "dados.cds" to "DADOS.CDS" resolves both to the same entry, so this is not treated
    // as a clash.
    const bool sameFile = QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath();
    if (!sameFile && QFileInfo::exists(dst))
        return false;
    // A target named like an existing entry but for case: keep the new spelling.
    return QFile::rename(src, sameFile ? to : dst);
}
