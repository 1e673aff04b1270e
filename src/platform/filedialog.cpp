#include "filedialog.h"

#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QTreeView>

namespace {

// Room for the side bar, the four columns and a long name; never more than
// most of the screen.
QSize readableSize(const QWidget *dialog)
{
    const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    QSize size(880, 560);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    return size;
}

void makeReadable(QFileDialog *dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setSizeGripEnabled(true);
    dialog->resize(readableSize(dialog));

    // The side bar keeps room for its places, whatever width Qt's saved
    // settings give it.
    if (auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar")))
        sidebar->setMinimumWidth(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth());
    // Size, type and date as wide as their contents; the name takes the rest.
    if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *h = tree->header();
        h->setStretchLastSection(false);
        h->setSectionResizeMode(QHeaderView::ResizeToContents);
        h->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    // A completion list still open when the dialog closes would stay on the
    // screen and take the next click.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter *c : dialog->findChildren<QCompleter *>())
            if (c->popup()->isVisible())
                c->popup()->hide();
    });
}

} // namespace

QFileDialog *NewFileDialog(QWidget *parent, const QString &caption, const QString &filter)
{
    auto *dialog = new QFileDialog(parent, caption, QString(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    makeReadable(dialog);
    return dialog;
}

// Shows the dialog at a readable size; the file chosen, or empty when none was.
static QString chosenFile(QFileDialog &dialog)
{
    makeReadable(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString AskOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return chosenFile(dialog);
}

QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    QFileDialog dialog(parent, caption, proposed, filter);   // in the working folder unless it names another
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return chosenFile(dialog);
}
