#pragma once
// Notices the operator must see, kept on the disk until seen. A damaged data
// file that is copied aside and started anew changes the show (an empty
// movement, a draw back at its start): the word of it is kept before the
// file is replaced, so that a crash or a power cut before the operator has
// closed its box does not silence it, and every start tells it again until
// a box holding it has been closed.
//
// They are kept in one file of the working folder (pendingNoticesFileName),
// written whole by the durable writer; the file goes once none is left.
#include <QString>
#include <QStringList>

// The file that holds them, a bare name in the working folder.
QString pendingNoticesFileName();

// Keeps `text` under `key` (the bare name of the damaged file's copy, one
// notice per damage: the same key again replaces it). Raises EFileError when
// the notice could not be written, and what it tells of must then not be
// done; EUnconfirmedWrite when it was written but the disk did not confirm
// the folder: it is in place all the same, and counts as kept.
void keepNoticeUntilSeen(const QString &key, const QString &text);

// Drops the notice under `key`: what it told of was not done after all. A
// failure leaves it for the next start, which keeps it again or tells it.
void dropNotice(const QString &key);

// A notices file that holds nothing readable as notices (an empty file,
// garbage) is set aside when it is first read, as a damaged data file is: its
// bytes are kept beside it ("<name>.danificado", ...) and the file starts
// again holding the word of it, a notice like the others. While no copy can
// be made the file stays as it is and no notice can be kept (keepNoticeUntilSeen
// raises). Reads the file, and returns what this run found of that for the
// operator (the copy and what may have been lost, or why nothing could be
// done), once; empty when there is nothing to tell.
QString noticesFileDamage();

// The notices that earlier runs of the program kept and nobody saw, oldest
// first, without those this run has kept again.
QStringList noticesFromEarlierRuns();

// A box showing `shownText` was closed by the operator: every notice whose
// text it holds was seen and goes. One that cannot go is told again at the
// next start.
void noticesSeen(const QString &shownText);
