#pragma once
// Portuguese phrases for what the system says when a file or the database
// fails. A message shows the phrase first; the system's own text may follow
// only as a detail in parentheses, never alone.
#include <QString>

class QFileDevice;
class QImageReader;

// The Portuguese phrase for a C library error number (errno), e.g. ENOSPC ->
// "disco cheio". Unknown numbers give a general phrase.
QString errnoPhrase(int err);

// The phrase for a failed sync (fsync) of a written file or of its folder:
// EINVAL there means the medium cannot confirm that the data reached it,
// not a bad file name; other numbers as errnoPhrase.
QString syncFailurePhrase(int err);

// "<phrase> (detalhe: <system text>)"; the phrase alone when the system text
// is empty or says the same.
QString withDetail(const QString &phrase, const QString &systemText);

// The Portuguese reason a file device failed. `savedErrno` is errno taken
// right after the failing call (0 when unknown): it is the most precise
// source; otherwise the device's error kind and the path decide.
QString fileErrorReason(const QFileDevice &device, int savedErrno = 0);

// Why the folder of the file at `path` cannot be reached: "a pasta do
// arquivo não existe", or, when a part of the path is a file, the phrase
// for ENOTDIR.
QString folderOfFileMissingPhrase(const QString &path);

// Why opening `path` for reading failed, judged from the path itself
// (missing file, missing folder, a folder in its place, no permission).
QString readFailureReason(const QString &path, int savedErrno = 0);

// Why a picture could not be read: a missing file, a damaged picture or a
// format the program does not read.
QString imageFailureReason(const QImageReader &reader);
