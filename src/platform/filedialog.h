#pragma once
// Qt's own file dialog (the same on every desktop, in Portuguese), opened at a
// size where the names, sizes, types and the side bar can be read.
#include <QString>

class QFileDialog;
class QWidget;

// A file dialog owned by `parent`, for a window that keeps it; opens files.
QFileDialog *NewFileDialog(QWidget *parent, const QString &caption = QString(), const QString &filter = QString());

// Asks for an existing file; empty when cancelled.
QString AskOpenFileName(QWidget *parent, const QString &caption = QString(), const QString &filter = QString());

// Asks for a name to save under, `proposed` at first; empty when cancelled.
QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
