// The windows' file dialogs open where the names, sizes, types and the side
// bar can be read, and a name typed and confirmed with Enter leaves no
// completion list on the screen.
#include "app/UnitSorteio.h"
#include "app/UnitVal.h"
#include "app/UnitVar.h"
#include "offscreen_screen.h"
#include "platform/report.h"
#include "support/controls.h"
#include "support/fixture.h"
#include "support/modal.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// The widest cell of a column, as the view draws it.
int cellsWidth(QAbstractItemView *view, int column)
{
    return view->sizeHintForColumn(column);
}

// One gray band of 100 units, enough for the preview to build a page and offer to save it.
class OnePageReport : public Report {
public:
    void render(ReportWriter &w) override
    {
        w.band(100, [](QPainter &p, const QRectF &r) { p.fillRect(r, Qt::gray); });
    }
};

// Saved as one of the three pictures, so the name column has to widen to show this long name
// whole.
const QString kLongName = QStringLiteral("apresentacao-do-bingo-da-quermesse-de-dezembro.jpg");

} // namespace

// Opens each window's real file dialog through the button the user presses. While the dialog is
// open, it checks the dialog's size, column widths and side bar, and how the completion popup
// behaves after Enter.
class TestFileDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<ShowFixture> m_fx;
    QString m_pictures;   // a folder the dialogs have not looked into yet

    // Opens one window's file dialog and hands it to `inside`.
    void openDialog(const QString &which, std::function<void(QFileDialog *)> inside)
    {
        BoxAnswerer boxes;   // a cancelled choice may be answered with a notice
        // The flag is shared with the modal watcher, and the guard sets it when openDialog
        // returns. The watcher then stops looking whether or not a dialog ever appeared.
        auto stop = std::make_shared<bool>(false);
        auto stopped = qScopeGuard([stop] { *stop = true; });
        // The watcher is started before the click because the click opens a modal dialog and does
        // not return until it closes; `inside` runs while the dialog is up.
        lookForModal<QFileDialog>(500, std::move(inside), stop);
        if (which == QLatin1String("layout")) {
            // Each branch clears that window's dialog hook before pressing its button, since these
            // checks need the real QFileDialog.
            TFormVar::setOpenDialogHook(nullptr);
            FormVar->show();
            control<QPushButton>(FormVar, "ButtonFilesFundo")->click();
        } else if (which == QLatin1String("draw")) {
            FormSorteio->LimpaSorteio();
            FormSorteio->show();
            control<QPushButton>(FormSorteio, "ButtonFilesApresenta")->click();
        } else if (which == QLatin1String("import")) {
            TFormVal::openDialogHook = nullptr;
            FormVal->show();
            control<QPushButton>(FormVal, "ButtonSelImp")->click();
        } else {
            // Any other `which` builds a one-page report preview and asks it to save, which opens
            // the save dialog.
            OnePageReport report;
            ReportPreviewDialog preview(report);
            QVERIFY(preview.build());
            setReportSaveNameHook(nullptr);
            preview.save();
        }
    }

private slots:
    void initTestCase()
    {
        InitShowApplication();   // Portuguese dialogs and the program's type faces
    }
    void init()
    {
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
        // Each test gets a fresh folder holding three 40 x 30 JPEG pictures, so the detail view
        // has exactly three rows to measure.
        m_pictures = m_fx->folder.file(QStringLiteral("imagens"));
        QVERIFY(QDir().mkpath(m_pictures));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        for (const QString &name : {QStringLiteral("foto1.jpg"), QStringLiteral("foto2.jpg"), kLongName})
            QVERIFY(picture.save(m_pictures + QLatin1Char('/') + name, "JPG"));
    }
    void cleanup()
    {
        // Every window left visible is hidden before the fixture goes, so nothing shown by one
        // test carries into the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->hide();
        m_fx.reset();
    }

    void readableSize_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::newRow("layout editor's picture") << "layout" << QStringLiteral("Abrir");
        // An empty title skips the title check for that dialog.
        QTest::newRow("draw window's presentation picture") << "draw" << QString();
        QTest::newRow("validation's import") << "import" << QString();
        QTest::newRow("report's save") << "report" << QStringLiteral("Salvar relatório");
    }
    void readableSize()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        // The size limits below assume the 1280 x 1024 offscreen screen, so a different screen
        // fails here first.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
        bool seen = false;
        openDialog(which, [&](QFileDialog *dialog) {
            seen = true;
            // The dialog is rejected on every way out of the lambda, a failed QVERIFY included, so
            // the modal click returns.
            auto close = qScopeGuard([dialog] { dialog->reject(); });
            if (!title.isEmpty())
                QCOMPARE(dialog->windowTitle(), title);
            QVERIFY2(dialog->width() >= 800 && dialog->height() >= 500,
                     qPrintable(QStringLiteral("%1 x %2").arg(dialog->width()).arg(dialog->height())));
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));   // the same dialog on every desktop
            QVERIFY(dialog->frameGeometry().width() <= 1280 && dialog->frameGeometry().height() <= 1024);

            // Every column of the detail view whole, the long name included.
            const QStringList filters = dialog->nameFilters();
            // The dialog is moved to the picture folder and shown every file, so all three
            // pictures are listed whatever filter the window set.
            dialog->setDirectory(m_pictures);
            dialog->setNameFilter(QStringLiteral("*"));
            auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(tree && tree->isVisible());
            // QTRY is used because QFileSystemModel fills its rows asynchronously after the folder
            // changes.
            QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 3);
            QHeaderView *h = tree->header();
            QTRY_VERIFY(h->sectionSize(0) >= cellsWidth(tree, 0));
            int total = 0;
            for (int c = 0; c < h->count(); ++c) {
                // Each column must be at least as wide as both its header's size hint and its
                // widest cell.
                const int wanted = qMax(h->sectionSizeHint(c), cellsWidth(tree, c));
                QTRY_VERIFY2(h->sectionSize(c) >= wanted,
                             qPrintable(QStringLiteral("column %1: %2 px for %3").arg(c).arg(h->sectionSize(c)).arg(wanted)));
                // Hidden columns add nothing. The visible ones together must fit the viewport, so
                // no column is cut off at the right edge.
                total += h->isSectionHidden(c) ? 0 : h->sectionSize(c);
            }
            QVERIFY2(total <= tree->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(total).arg(tree->viewport()->width())));
            const int nameText = tree->fontMetrics().horizontalAdvance(kLongName);
            // The name column must hold the long name's text plus the width of its icon.
            QVERIFY2(h->sectionSize(0) >= nameText + tree->iconSize().width(),
                     qPrintable(QStringLiteral("%1 px for a name of %2").arg(h->sectionSize(0)).arg(nameText)));

            // The side bar's places whole.
            auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
            QVERIFY(sidebar && sidebar->isVisible());
            QVERIFY2(sidebar->viewport()->width() >= cellsWidth(sidebar, 0),
                     qPrintable(QStringLiteral("%1 px for %2").arg(sidebar->viewport()->width()).arg(cellsWidth(sidebar, 0))));

            const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
            if (!shots.isEmpty()) {
                // Screenshots are taken only when the variable names a folder, with the window's
                // own filters restored and given time to refilter.
                dialog->setNameFilters(filters);
                QTest::qWait(200);   // the list filtered again
                dialog->grab().save(shots + QStringLiteral("/filedialog_%1.png").arg(which));
            }
        });
        // Without this check, a dialog that never opened would pass, because none of the lambda's
        // checks would have run.
        QVERIFY(seen);
    }

    // A name typed, its completion list open, then Enter: the dialog takes
    // the file and the list goes with it.
    void noCompletionListAfterEnter_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("layout editor's picture") << "layout";
        QTest::newRow("draw window's presentation picture") << "draw";
    }
    void noCompletionListAfterEnter()
    {
        QFETCH(QString, which);
        // The spy is created inside the lambda once the model is found, but it is read after the
        // dialog closes, so it is held out here.
        std::unique_ptr<QSignalSpy> loaded;
        QString chosen;
        openDialog(which, [&](QFileDialog *dialog) {
            auto *model = dialog->findChild<QFileSystemModel *>();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // The dialog is rejected only if still shown, because Enter is expected to have
            // accepted and closed it already.
            auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            QVERIFY(model && name && name->completer());
            loaded = std::make_unique<QSignalSpy>(model, &QFileSystemModel::directoryLoaded);
            dialog->setDirectory(m_pictures);
            name->setFocus();
            name->clear();
            // Typed until the field holds the name (the dialog may complete
            // it on the way), the list of matches open under it.
            for (const QChar c : QStringLiteral("foto1.jpg"))
                if (name->text() != QLatin1String("foto1.jpg"))
                    QTest::keyClicks(name, QString(c));
            // The popup must be open before Enter, or the case under test never arises.
            QVERIFY(name->completer()->popup()->isVisible());
            QTest::keyClick(name, Qt::Key_Return);
            // The chosen file is read only if Enter accepted and closed the dialog; otherwise
            // `chosen` stays empty and the comparison below fails.
            if (!dialog->isVisible() && dialog->result() == QDialog::Accepted)
                chosen = dialog->selectedFiles().value(0);
        });
        // A null spy means the lambda stopped before creating it.
        QVERIFY(loaded);
        QCOMPARE(QFileInfo(chosen).fileName(), QStringLiteral("foto1.jpg"));
        // Nor does it come back once the folder's listing arrives.
        const auto listed = [&] {
            for (const QList<QVariant> &args : std::as_const(*loaded))
                if (QFileInfo(args.value(0).toString()) == QFileInfo(m_pictures))
                    return true;
            return false;
        };
        QTRY_VERIFY(listed());
        // Pending events run first, so a popup reopened by the late listing would be shown before
        // the checks.
        QCoreApplication::processEvents();
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY2(!popup, popup ? qPrintable(popup->metaObject()->className()) : "");
        // Any visible top-level Qt::Popup also fails, which catches a popup that is shown without
        // being the active one.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!(w->isVisible() && w->windowType() == Qt::Popup), qPrintable(w->metaObject()->className()));
    }
};

QUELVO_MENU_TEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
