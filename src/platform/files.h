#pragma once
// Files of the working folder, named by bare names and matched without regard
// to letter case (the data files were always written and read that way).
#include <QString>

// The existing entry of the current folder whose name matches `bareName`
// without regard to case (an exact match wins); the plain name when none
// does. Names with a folder part (absolute or relative) come back unchanged.
QString resolveFile(const QString &bareName);

// Whether a regular file of that name exists.
bool fileExists(const QString &name);

// Deletes the file; false when it does not exist or cannot be deleted.
bool deleteFile(const QString &name);

// Renames `from` to `to` (in the same folder for bare names); false when the
// source is missing, a file named `to` already exists, or the rename fails.
bool renameFile(const QString &from, const QString &to);
