// The card layout and issue window driven as the operator drives it: the
// preview and its elements, colours, background, the layout file, and the
// issue with the card sheet it previews.
#include "app/UnitMenu.h"
#include "app/UnitRelCar.h"
#include "app/UnitVar.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/cardlayout.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "support/controls.h"
#include "support/eventdata.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "UnitCart.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace cardlayout;

namespace {

// Counts a pixel as dark when its three channels sum below 200. (60, 60, 60) sums to 180 and is
// dark; (70, 70, 70) sums to 210 and is not. Mid greys are therefore neither dark nor white.
bool dark(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 200; }
// Near-white needs every channel above 245. A tinted pixel such as (250, 250, 244) already fails
// it, and allWhite then returns false.
bool white(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }

// Dark pixels inside a rectangle of a page.
int darkPixels(const QImage &img, const QRect &r)
{
    // Counts only the part of the rectangle that lies on the image. A rectangle wholly off the
    // page intersects to an empty rect whose bottom is above its top, so both loops are skipped
    // and the count is 0.
    int n = 0;
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            n += dark(img.pixel(x, y));
    return n;
}

// Stops at the first pixel that is not near-white. A rectangle with no part on the image gives an
// empty intersection and returns true without reading any pixel.
bool allWhite(const QImage &img, const QRect &r)
{
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (!white(img.pixel(x, y)))
                return false;
    return true;
}

// Opens the table named by layoutFileName() and copies every field of the record it is on into a
// map from field name to text. It closes the table again so the window can write it later. Tests
// check the map's size (30 fields) and single values such as "Q6Top".
QHash<QString, QString> layoutRecord()
{
    Table t;
    t.setFileName(layoutFileName());
    t.open();
    QHash<QString, QString> out;
    for (int i = 0; i < t.fieldCount(); ++i)
        out.insert(t.fields(i).name(), t.fields(i).asString());
    t.close();
    return out;
}

// Writes a solid-colour JPEG of the given size, 60 by 40 by default. A failed save fails the test
// through QVERIFY, which returns only from this helper, so the calling test carries on.
void savePicture(const QString &path, const QColor &color, QSize size = QSize(60, 40))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "JPG"));
}

// Folder that shot() saves its screenshots into, read once from the environment. When the variable
// is unset or empty, no picture is written.
const QString kShotDir = qEnvironmentVariable("QUELVO_SHOTS");

} // namespace

// Drives the issue window FormVar and its sheet window FormRelCar through a fresh fixture per
// test. Report previews and the colour and picture dialogs are caught by hooks, so no dialog waits
// for a person.
class TestFormVar : public QObject {
    Q_OBJECT

private:
    // Holds the windows and working folder of one test; start() creates it and cleanup() drops it.
    std::unique_ptr<ShowFixture> m_fx;
    // Pages the initTestCase preview hook rendered for the last issue that reached a preview.
    std::vector<QImage> m_pages;
    // Number of previews since init(). A value of 0 after an issue means the issue stopped before
    // any report was shown.
    int m_previews = 0;
    // Initial colours the hooked colour dialog was opened with, in call order, so value(0) belongs
    // to the first click.
    QList<QColor> m_colorAsked;
    // Last-file names the hooked picture dialog was handed, in call order.
    QStringList m_lastFileAsked;

    // Finds a child of FormVar by object name through control<T>. The names are those of the
    // window's own widgets, such as "PanelA4" or "EditCI".
    template <typename T = QWidget>
    T *w(const char *name) { return control<T>(FormVar, name); }
    QPushButton *button(const char *name) { return w<QPushButton>(name); }
    QLineEdit *edit(const char *name) { return w<QLineEdit>(name); }
    // Reads a swatch's colour from the Window role of its palette. That is where the tests find
    // the chosen background and font colours.
    QColor swatch(const char *name) { return w<QFrame>(name)->palette().color(QPalette::Window); }
    // Gives an empty size when the preview label holds no pixmap. This lets a test tell "no
    // picture at all" apart from the built-in 498 by 787 grid.
    QSize previewPixmapSize()
    {
        const QPixmap p = w<QLabel>("ImageFundo")->pixmap();
        return p.isNull() ? QSize() : p.size();
    }

    // The prepare callback gets the working folder before the windows are made. Files planted
    // there, such as a grid picture or a damaged layout file, are what the windows find as they
    // start.
    void start(std::function<void(const QString &)> prepare = {})
    {
        m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, std::move(prepare));
        QVERIFY(m_fx->ok);
        QVERIFY(FormVar);
        QVERIFY(FormRelCar);
    }

    void showWindow() { QVERIFY(showActive(FormVar)); }
    void ensureActive() { QVERIFY(makeActive(FormVar)); }
    // Creates the window again over the same folder, as at the next start.
    void restartWindow()
    {
        FormVar->hide();
        delete FormVar;
        QVERIFY(!FormVar);
        FormVar = new TFormVar;
    }
    void closeWindow()
    {
        // close() has to succeed here, because closing is the step that writes the layout file.
        QVERIFY(FormVar->close());
        QVERIFY(!FormVar->isVisible());
    }

    // Drags an element: press at `grab`, move the mouse by `by`, release.
    void drag(QPushButton *b, QPoint grab, QPoint by, Qt::MouseButton mb = Qt::LeftButton)
    {
        // Press, move and release all use widget coordinates. Because the element moves under the
        // mouse, the grabbed point is at `grab` again after the move. Releasing there adds no
        // further step, so the total shift is exactly `by`.
        QTest::mousePress(b, mb, {}, grab);
        QTest::mouseMove(b, grab + by);   // the element follows: the grabbed point is again at `grab`
        QTest::mouseRelease(b, mb, {}, grab);
    }

    void issue(const QString &first, const QString &quantity)
    {
        // Activates the window first so the click reaches it. The two edits are then filled as raw
        // text, so untrimmed, empty or non-numeric input reaches the window exactly as typed.
        ensureActive();
        edit("EditCI")->setText(first);
        edit("EditQT")->setText(quantity);
        QTest::mouseClick(button("ButtonEmite"), Qt::LeftButton);
    }

    // The colour and picture dialogs do not open: what they would have been
    // opened with is kept, and nothing is chosen.
    void recordDialogs()
    {
        // Both hooks keep what they were called with and return no choice, which the window treats
        // like a cancelled dialog. cleanup() installs them again because several tests replace
        // them.
        TFormVar::setColorDialogHook([this](QWidget *, const QColor &initial) -> std::optional<QColor> {
            m_colorAsked << initial;
            return std::nullopt;
        });
        TFormVar::setOpenDialogHook([this](QWidget *, const QString &last) -> std::optional<QString> {
            m_lastFileAsked << last;
            return std::nullopt;
        });
    }

    void shot(const QString &name, const QImage &img)
    {
        // Saves only when QUELVO_SHOTS names a folder. The result of save is not checked, so a
        // failed write never fails a test.
        if (!kShotDir.isEmpty())
            img.save(kShotDir + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        // Counts each preview and renders all its pages into m_pages. Tests that need different
        // handling swap this hook and put the same one back afterwards.
        setReportPreviewHook([this](Report &r) {
            ++m_previews;
            m_pages = RenderReportPages(r);
        });
        recordDialogs();
    }
    void cleanupTestCase()
    {
        // Removes all three hooks so that no closure capturing this object outlives it.
        setReportPreviewHook(nullptr);
        TFormVar::setColorDialogHook(nullptr);
        TFormVar::setOpenDialogHook(nullptr);
    }
    void init()
    {
        // The global password and Copia are reset before each test because both feed the
        // authentication code and barcode of every issued card.
        wsenhacart.clear();
        Copia = 1;
        m_pages.clear();
        m_previews = 0;
        m_colorAsked.clear();
        m_lastFileAsked.clear();
    }
    void cleanup()
    {
        // Restores the recording dialog hooks. FormVar may already be null at this point, after
        // DestroyShowObjects in endingWithoutCloseWritesNothing, so it is hidden only when it
        // still exists.
        recordDialogs();
        if (FormVar)
            FormVar->hide();
        m_fx.reset();
        wsenhacart.clear();
    }

    // ---- Creation ----

    void creation()
    {
        int order = 0, varAt = -1, relCarAt = -1;
        // The observer numbers each object the fixture reports while it creates the windows.
        // FormVar must be ninth and FormRelCar tenth.
        SetShowObjectObserver([&](QObject *o) {
            ++order;
            if (o->objectName() == QLatin1String("FormVar")) varAt = order;
            if (o->objectName() == QLatin1String("FormRelCar")) relCarAt = order;
        });
        start();
        // Cleared so that later starts in this run do not call a closure over locals that are
        // gone.
        SetShowObjectObserver({});
        QCOMPARE(varAt, 9);
        QCOMPARE(relCarAt, 10);
        QCOMPARE(FormVar->objectName(), QStringLiteral("FormVar"));
        QCOMPARE(FormVar->windowTitle(), QStringLiteral("Emissão de cartelas de 15 dezenas, chance simples do QuelvoShow "));
        QVERIFY(!FormVar->isVisible());
        QCOMPARE(FormVar->size(), QSize(793, 647));
        // No layout file exists until the window has been closed once.
        QVERIFY(!fileExists(layoutFileName()));

        const CardLayout d = defaultLayout();
        // A fresh window with no layout file carries defaultLayout() unchanged.
        QCOMPARE(FormVar->layout(), d);
        const char *captions[] = {"1º Prêmio", "2º Prêmio", "3º Prêmio", "4º Prêmio", "5º Prêmio", "6º Prêmio",
                                  "7º Prêmio", "8º Prêmio", "Cartela 1", "Cartela 2", "C.Barra 1", "C.Barra 2"};
        const QList<QPushButton *> elems = FormVar->elements();
        QCOMPARE(elems.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(elems[i]->text(), QString::fromUtf8(captions[i]));
            // Every element carries the hint; only the prize squares show it.
            QCOMPARE(elems[i]->accessibleDescription(), QStringLiteral("Clique e arraste"));
            // accessibleDescription holds the hint on all twelve elements; the tooltip is set only
            // on indexes 0 to 7, the prize squares.
            QCOMPARE(elems[i]->toolTip(), i < 8 ? QStringLiteral("Clique e arraste") : QString());
            QCOMPARE(elems[i]->parentWidget(), w("PanelA4"));
            if (i >= 8)
                QCOMPARE(elems[i]->size(), QSize(50, 20));
        }
        QVERIFY(w<QRadioButton>("RB2pf")->isChecked());
        QVERIFY(!w<QRadioButton>("RB1pf")->isChecked());
        QCOMPARE(w<QRadioButton>("RB1pf")->text(), QStringLiteral("1 cartela por folha"));
        QCOMPARE(w<QRadioButton>("RB2pf")->text(), QStringLiteral("2 cartelas por folha"));
        QVERIFY(!w<QCheckBox>("CBDescr")->isChecked());
        QVERIFY(!w<QCheckBox>("CBGrade")->isChecked());
        QCOMPARE(w<QCheckBox>("CBDescr")->text(), QStringLiteral("Suprime a descrição dos prêmios"));
        QCOMPARE(w<QCheckBox>("CBGrade")->text(), QStringLiteral("Suprime a grade das dezenas"));
        QCOMPARE(w("PanelA4")->size(), kInitialSheetSize);
        QCOMPARE(w("ImageFundo")->size(), kInitialSheetSize);
        // With no grid picture in the working folder, the preview shows the built-in grid at 498
        // by 787.
        QCOMPARE(previewPixmapSize(), QSize(498, 787));   // the built-in grid
        QVERIFY(edit("EditImagemFundo")->isHidden());
        QVERIFY(!edit("EditImagemFundo")->isEnabled());
        QVERIFY(edit("EditImagemFundo")->text().isEmpty());
        QVERIFY(w("PanelFundo")->isHidden());
        // (192, 220, 192) is the default background. layoutFileCreatedAtClose sees it stored as
        // 12639424, that is 192 + 220·256 + 192·65536.
        QCOMPARE(swatch("ShapeCor"), QColor(192, 220, 192));
        QCOMPARE(swatch("ShapeCorFonte"), QColor(0, 0, 0));
        QCOMPARE(button("ButtonEmite")->text(), QStringLiteral("Procede a emissão"));
        QCOMPARE(button("ButtonCor")->text(), QStringLiteral("Cor de fundo"));
        QCOMPARE(button("ButtonCorFonte")->text(), QStringLiteral("Cor da fonte"));
        QCOMPARE(button("ButtonFundo")->text(), QStringLiteral("Imagem de fundo da cartela"));
        QCOMPARE(button("ButtonFilesFundo")->text(), QStringLiteral("Selecionar arquivo de imagem"));
        QCOMPARE(button("ButtonLimpaFundo")->text(), QStringLiteral("Limpar imagem"));
        QCOMPARE(button("ButtonSaiFundo")->text(), QStringLiteral("Sai"));
        QCOMPARE(w<QLabel>("LabelCI")->buddy(), edit("EditCI"));
        QCOMPARE(w<QLabel>("LabelQT")->buddy(), edit("EditQT"));
        QCOMPARE(w<QLabel>("LabelCI")->text(), QStringLiteral("Cartela Inicial:"));
        QCOMPARE(w<QLabel>("LabelQT")->text(), QStringLiteral("Quantidade"));
        QVERIFY(w<QTableView>("GridPremios"));
        QCOMPARE(FormRelCar->objectName(), QStringLiteral("FormRelCar"));
        QVERIFY(!FormRelCar->isVisible());
    }

    void workingFolderGrid()
    {
        // A grid picture saved as "GRID.jpg" is picked up too, and its own size, 40 by 30,
        // replaces the built-in grid.
        start([](const QString &dir) { savePicture(dir + QStringLiteral("/GRID.jpg"), Qt::blue, QSize(40, 30)); });
        QCOMPARE(previewPixmapSize(), QSize(40, 30));
    }

    void unreadableWorkingFolderGrid()
    {
        // A "grid.jpg" that holds text instead of a picture is passed over, and the built-in 498
        // by 787 grid is shown.
        start([](const QString &dir) {
            QFile f(dir + QStringLiteral("/grid.jpg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no picture");
        });
        QCOMPARE(previewPixmapSize(), QSize(498, 787));
    }

    // ---- Activation ----

    void activation_data()
    {
        QTest::addColumn<QString>("chances");
        QTest::addColumn<int>("width");
        // Square width grows by 90 per chance: 75 for one, 165 for two, 255 for three.
        QTest::newRow("Única") << QStringLiteral("Única") << 75;
        QTest::newRow("Dupla") << QStringLiteral("Dupla chance") << 165;
        QTest::newRow("Tripla") << QStringLiteral("Tripla chance") << 255;
    }
    void activation()
    {
        QFETCH(QString, chances);
        QFETCH(int, width);
        start();
        setChances(chances);
        // Prizes 1, 2, 5 and 10 get 5, 10, 15 and 5 numbers. Prize 10 lies outside the eight
        // squares, so only squares 1, 2 and 5 show.
        addPrize(1, 5);
        addPrize(2, 10);
        addPrize(5, 15);
        addPrize(10, 5);
        // The prize table is put on its first record before showing, so the final check sees where
        // activation moved it.
        DM->TablePre->first();
        showWindow();
        QCOMPARE(w<QLabel>("LabelDescr")->text(), QStringLiteral("Dados da extração: ") + chances);
        const std::array<bool, 8> shown = {true, true, false, false, true, false, false, false};
        QCOMPARE(FormVar->prizeSquaresShown(), shown);
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(button(qPrintable(QStringLiteral("BQuadro%1").arg(i)))->width(), width);
        // Heights follow the count of numbers: 33 for 5, 48 for 10, 63 for 15, which is 15 units
        // more per 5 numbers.
        QCOMPARE(button("BQuadro1")->height(), 33);
        QCOMPARE(button("BQuadro2")->height(), 48);
        QCOMPARE(button("BQuadro5")->height(), 63);
        // The prize table stays on the highest prize among 1 to 8.
        QCOMPARE(DM->TablePre->fieldByName(QStringLiteral("Premio")).asInteger(), 5);
    }

    void changesWhileHiddenShowAtNextActivation()
    {
        // Chances and prizes changed while the window is closed must show in the squares when it
        // is shown again.
        start();
        addPrize(1, 5);
        addPrize(2, 15);
        showWindow();
        QCOMPARE(button("BQuadro1")->size(), QSize(75, 33));
        closeWindow();
        setChances(QStringLiteral("Tripla chance"));
        DM->TablePre->locate(QStringLiteral("Premio"), {1});
        DM->TablePre->edit();
        DM->TablePre->fieldByName(QStringLiteral("Dezenas")).setAsInteger(10);
        DM->TablePre->post();
        DM->TablePre->locate(QStringLiteral("Premio"), {2});
        DM->TablePre->edit();
        DM->TablePre->fieldByName(QStringLiteral("Dezenas")).setAsInteger(7);   // not a prize size
        DM->TablePre->post();
        addPrize(3, 5);
        showWindow();
        // Prize 1 now has 10 numbers, so under three chances square 1 becomes 255 wide and 48
        // high.
        QCOMPARE(button("BQuadro1")->size(), QSize(255, 48));
        QCOMPARE(button("BQuadro2")->size(), QSize(255, 63));   // keeps its height
        QVERIFY(!button("BQuadro3")->isHidden());
    }

    void activationAfterOtherWindowNotAfterBox()
    {
        start();
        addPrize(1, 15);
        showWindow();
        QVERIFY(button("BQuadro3")->isHidden());
        addPrize(3, 5);
        // Back from another window of ours: the squares follow the prize table.
        QVERIFY(showActive(FormMenu));
        // Coming back from FormMenu re-reads the prize table, so prize 3, added while the window
        // was open, now shows its square.
        QVERIFY(activateAndWait(FormVar));
        QVERIFY(!button("BQuadro3")->isHidden());
        // Back from a message box: nothing is refreshed.
        addPrize(4, 5);
        auto box = answerNextBox(QStringLiteral("OK"));
        // Both fields are empty, so the issue is refused with a box. The return of focus from that
        // box does not re-read the prizes, and square 4 stays hidden.
        issue(QString(), QString());
        QVERIFY(box->seen);
        ensureActive();
        QVERIFY(button("BQuadro4")->isHidden());
        FormMenu->hide();
    }

    void mainWindowOpensBeside()
    {
        start();
        auto box = answerNextBox(QStringLiteral("OK"));
        // ButtonImpClick is reached by name through the meta-object, so FormMenu must expose it as
        // a slot or invokable. With no prizes, it shows a box instead of the window.
        QMetaObject::invokeMethod(FormMenu, "ButtonImpClick");
        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("Não há prêmios definidos no cadastro da extração."));
        QVERIFY(!FormVar->isVisible());
        addPrize(1, 5);
        QMetaObject::invokeMethod(FormMenu, "ButtonImpClick");
        QVERIFY(FormVar->isVisible());
        // The window opens non-modal, so the main window stays usable beside it.
        QVERIFY(!FormVar->isModal());
    }

    // ---- Dragging ----

    void dragging_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("mouseButton");
        QTest::addColumn<QPoint>("by");
        // The right button drags just as the left one does. A barcode spot may be pushed to a
        // negative position off the sheet, and that position is stored as it is.
        QTest::newRow("prize square, left button") << "BQuadro1" << int(Qt::LeftButton) << QPoint(33, 24);
        QTest::newRow("prize square, right button") << "BQuadro8" << int(Qt::RightButton) << QPoint(-5, 40);
        QTest::newRow("number spot") << "Cart2" << int(Qt::LeftButton) << QPoint(100, -200);
        QTest::newRow("barcode spot off the sheet") << "BC1" << int(Qt::LeftButton) << QPoint(-300, -500);
    }
    void dragging()
    {
        QFETCH(QString, element);
        QFETCH(int, mouseButton);
        QFETCH(QPoint, by);
        start();
        addPrize(1, 5);
        addPrize(8, 5);
        showWindow();
        QPushButton *b = button(qPrintable(element));
        const QPoint before = b->pos();
        drag(b, QPoint(5, 5), by, Qt::MouseButton(mouseButton));
        QCOMPARE(b->pos(), before + by);
        // Capturing is off again once the button is released.
        QVERIFY(!FormVar->Capturing);
        // The last element dragged is kept in UnitVar::quadro.
        QCOMPARE(UnitVar::quadro, b);
        // Being the last child of PanelA4 puts the element above its siblings.
        QCOMPARE(w("PanelA4")->children().constLast(), b);   // brought to the front
        closeWindow();
        const QHash<QString, QString> rec = layoutRecord();
        // Prize squares BQuadro1 to BQuadro8 are stored as Q1 to Q8; the other elements keep their
        // own names. So "BQuadro1" gives "Q1Top" and "Cart2" gives "Cart2Top".
        const QString base = element.startsWith(QLatin1String("BQuadro")) ? QStringLiteral("Q") + element.mid(7) : element;
        QCOMPARE(rec.value(base + QStringLiteral("Top")).toInt(), before.y() + by.y());
        QCOMPARE(rec.value(base + QStringLiteral("Left")).toInt(), before.x() + by.x());
    }

    // Each move shifts the element by the mouse offset from the grabbed point. The press is at
    // (10, 10) and the move to (20, 15) shifts by (10, 5). The grabbed point is then at (10, 10)
    // again, so a move to (13, 10) adds (3, 0) for a total of (13, 5). The release at (11, 12)
    // adds (1, 2) for a total of (14, 7).
    void moveInSteps()
    {
        start();
        addPrize(1, 5);
        showWindow();
        QPushButton *b = button("BQuadro1");
        const QPoint before = b->pos();
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(b, QPoint(20, 15));
        QCOMPARE(b->pos(), before + QPoint(10, 5));
        QVERIFY(FormVar->Capturing);
        QTest::mouseMove(b, QPoint(13, 10));
        QCOMPARE(b->pos(), before + QPoint(13, 5));
        // The release position makes the last move.
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(11, 12));
        QCOMPARE(b->pos(), before + QPoint(14, 7));
        QVERIFY(!FormVar->Capturing);
    }

    void noMoveWithoutPress()
    {
        start();
        showWindow();
        QPushButton *b = button("Cart1");
        const QPoint before = b->pos();
        // Move and release handlers called without a press before them leave the element where it
        // was.
        FormVar->D1MouseMove(b, QPoint(40, 40));
        FormVar->D1MouseUp(b, QPoint(40, 40));
        QCOMPARE(b->pos(), before);
    }

    void hiddenSquareKeepsItsPlace()
    {
        start();
        addPrize(1, 5);
        showWindow();
        QVERIFY(button("BQuadro6")->isHidden());
        closeWindow();
        // A square hidden because it has no prize is still written to the layout file with its
        // default place, 128 from the top and 186 from the left.
        QCOMPARE(layoutRecord().value(QStringLiteral("Q6Top")), QStringLiteral("128"));
        QCOMPARE(layoutRecord().value(QStringLiteral("Q6Left")), QStringLiteral("186"));
    }

    // ---- Sheet format, colours, background ----

    void sheetFormats()
    {
        start();
        showWindow();
        // One card per sheet sizes both the panel and the background to 395 by 560; two per sheet
        // sizes them to 280 by 395. The last choice, two per sheet, is what layout() reports.
        QTest::mouseClick(w("RB1pf"), Qt::LeftButton);
        QCOMPARE(w("PanelA4")->size(), QSize(395, 560));
        QCOMPARE(w("ImageFundo")->size(), QSize(395, 560));
        QTest::mouseClick(w("RB2pf"), Qt::LeftButton);
        QCOMPARE(w("PanelA4")->size(), QSize(280, 395));
        QCOMPARE(w("ImageFundo")->size(), QSize(280, 395));
        QVERIFY(!FormVar->layout().umaPorFolha);
    }

    void colours()
    {
        start();
        showWindow();
        // Each click opens the hooked dialog on the swatch's current colour. A returned colour
        // sets the swatch; no colour leaves it unchanged. The third click opens on red because the
        // first click set it.
        TFormVar::setColorDialogHook([this](QWidget *, const QColor &initial) -> std::optional<QColor> {
            m_colorAsked << initial;
            return QColor(255, 0, 0);
        });
        QTest::mouseClick(button("ButtonCor"), Qt::LeftButton);
        QCOMPARE(swatch("ShapeCor"), QColor(255, 0, 0));
        QCOMPARE(m_colorAsked.value(0), QColor(192, 220, 192));
        TFormVar::setColorDialogHook([this](QWidget *, const QColor &initial) -> std::optional<QColor> {
            m_colorAsked << initial;
            return std::nullopt;   // cancelled
        });
        QTest::mouseClick(button("ButtonCorFonte"), Qt::LeftButton);
        QCOMPARE(m_colorAsked.value(1), QColor(0, 0, 0));
        QCOMPARE(swatch("ShapeCorFonte"), QColor(0, 0, 0));
        QTest::mouseClick(button("ButtonCor"), Qt::LeftButton);
        QCOMPARE(m_colorAsked.value(2), QColor(255, 0, 0));
        QCOMPARE(swatch("ShapeCor"), QColor(255, 0, 0));
        closeWindow();
        // Colours are stored as numbers with red in the lowest byte, so pure red is 255 and black
        // is 0.
        QCOMPARE(layoutRecord().value(QStringLiteral("Cor")), QStringLiteral("255"));
        QCOMPARE(layoutRecord().value(QStringLiteral("CorFonte")), QStringLiteral("0"));
    }

    // The window's own colour dialog, one for both swatches: it opens on the
    // swatch's colour; OK gives the swatch the chosen colour, Cancel leaves it.
    void realColourDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QColor>("initial");
        QTest::addColumn<bool>("accept");
        QTest::newRow("background, OK") << "ButtonCor" << "ShapeCor" << QColor(192, 220, 192) << true;
        QTest::newRow("background, cancel") << "ButtonCor" << "ShapeCor" << QColor(192, 220, 192) << false;
        QTest::newRow("font, OK") << "ButtonCorFonte" << "ShapeCorFonte" << QColor(0, 0, 0) << true;
        QTest::newRow("font, cancel") << "ButtonCorFonte" << "ShapeCorFonte" << QColor(0, 0, 0) << false;
    }
    void realColourDialog()
    {
        QFETCH(QString, button);
        QFETCH(QString, shape);
        QFETCH(QColor, initial);
        QFETCH(bool, accept);
        start();
        showWindow();
        TFormVar::setColorDialogHook(nullptr);
        // The window owns exactly one QColorDialog, and it serves both colour buttons.
        QCOMPARE(FormVar->findChildren<QColorDialog *>().size(), 1);
        QColor opened;
        QString name;
        // whenModalOpens runs once the dialog shows. It records the dialog's name and starting
        // colour, picks blue, then accepts or rejects according to the row.
        whenModalOpens<QColorDialog>([&](QColorDialog *dlg) {
            name = dlg->objectName();
            opened = dlg->currentColor();
            dlg->setCurrentColor(QColor(0, 0, 255));
            accept ? dlg->accept() : dlg->reject();
        });
        // The fetched QString called `button` hides the member function, hence this->button.
        QTest::mouseClick(this->button(button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(name, QStringLiteral("ColorDialog"));
        QCOMPARE(opened, initial);
        QCOMPARE(swatch(shape.toLatin1().constData()), accept ? QColor(0, 0, 255) : initial);
    }

    // The window's own picture dialog: JPEG files, and the working folder
    // stays where the data files are.
    void realPictureDialog()
    {
        start();
        // The picture lies in a subfolder, so choosing it takes the dialog out of the working
        // folder. The current directory must nevertheless be unchanged afterwards.
        const QString sub = m_fx->folder.file(QStringLiteral("imagens"));
        QVERIFY(QDir().mkpath(sub));
        const QString path = sub + QStringLiteral("/fundo.jpg");
        savePicture(path, Qt::red, QSize(30, 50));
        const QString cwd = QDir::currentPath();
        showWindow();
        TFormVar::setOpenDialogHook(nullptr);
        QString name;
        QStringList filters;
        QString suffix;
        whenModalOpens<QFileDialog>([&](QFileDialog *dlg) {
            name = dlg->objectName();
            filters = dlg->nameFilters();
            suffix = dlg->defaultSuffix();
            dlg->setDirectory(sub);
            dlg->selectFile(path);
            static_cast<QDialog *>(dlg)->accept();
        });
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QCOMPARE(name, QStringLiteral("OpenDialogImagem"));
        QCOMPARE(filters, QStringList{QStringLiteral("Arquivos JPEG (*.jpg)")});
        QCOMPARE(suffix, QStringLiteral("jpg"));
        // The paths are compared in canonical form, so the same file spelled differently by the
        // dialog still matches.
        QCOMPARE(QFileInfo(edit("EditImagemFundo")->text()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(previewPixmapSize(), QSize(30, 50));
        QCOMPARE(QDir::currentPath(), cwd);

        // Cancelled: the last file chosen in this run is taken again.
        ensureActive();
        // Clearing puts "grid.jpg" into the edit. A rejected dialog then brings back the picture
        // chosen earlier in this run, 30 by 50.
        QTest::mouseClick(button("ButtonLimpaFundo"), Qt::LeftButton);
        QCOMPARE(edit("EditImagemFundo")->text(), QStringLiteral("grid.jpg"));
        whenModalOpens<QFileDialog>([](QFileDialog *dlg) { dlg->reject(); });
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QCOMPARE(QFileInfo(edit("EditImagemFundo")->text()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(previewPixmapSize(), QSize(30, 50));
    }

    void backgroundPanel()
    {
        start();
        showWindow();
        // The background button shows the panel, and "Sai" hides it again.
        QTest::mouseClick(button("ButtonFundo"), Qt::LeftButton);
        QVERIFY(w("PanelFundo")->isVisible());
        QTest::mouseClick(button("ButtonSaiFundo"), Qt::LeftButton);
        QVERIFY(w("PanelFundo")->isHidden());
    }

    void backgroundChosen()
    {
        start();
        const QString path = m_fx->folder.file(QStringLiteral("fundo.jpg"));
        savePicture(path, Qt::red, QSize(30, 50));
        showWindow();
        // The hook returns the planted picture as if the operator had chosen it. The path appears
        // in the edit, the picture loads into the preview, and the path is written as CFundo at
        // close.
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &) -> std::optional<QString> { return path; });
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QCOMPARE(edit("EditImagemFundo")->text(), path);
        QCOMPARE(previewPixmapSize(), QSize(30, 50));
        closeWindow();
        QCOMPARE(layoutRecord().value(QStringLiteral("CFundo")), path);
    }

    void backgroundNotAPicture()
    {
        start();
        // A file with a .jpg name that holds plain text.
        const QString path = m_fx->folder.file(QStringLiteral("texto.jpg"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("only text");
        }
        showWindow();
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &) -> std::optional<QString> { return path; });
        auto box = answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Imagem inválida"));
        QCOMPARE(box->text, QStringLiteral("O arquivo de imagem não é compatível com o sistema."));
        // After the refusal the edit falls back to "grid.jpg". With no such file in the folder,
        // the preview then holds no pixmap at all.
        QCOMPARE(edit("EditImagemFundo")->text(), QStringLiteral("grid.jpg"));
        QVERIFY(previewPixmapSize().isEmpty());   // no grid either
    }

    void backgroundCancelled()
    {
        start();
        showWindow();
        // Before any file was chosen: the empty name does not load.
        auto box = answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QVERIFY(box->seen);
        QCOMPARE(box->text, QStringLiteral("O arquivo de imagem não é compatível com o sistema."));
        // The empty name fails to load and leaves "grid.jpg" in the edit, just as a file that is
        // not a picture does.
        QCOMPARE(edit("EditImagemFundo")->text(), QStringLiteral("grid.jpg"));
        // After a choice: a cancel takes the last file chosen again.
        const QString path = m_fx->folder.file(QStringLiteral("azul.jpg"));
        savePicture(path, Qt::blue, QSize(20, 20));
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &) -> std::optional<QString> { return path; });
        ensureActive();
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        // Choosing the blue picture and then clearing sets the case up: the edit reads "grid.jpg",
        // but the last file chosen is still azul.jpg.
        QTest::mouseClick(button("ButtonLimpaFundo"), Qt::LeftButton);
        QCOMPARE(edit("EditImagemFundo")->text(), QStringLiteral("grid.jpg"));
        QString asked;
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &last) -> std::optional<QString> {
            asked = last;
            return std::nullopt;
        });
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        // The dialog is opened with the last file chosen, and cancelling it loads that file again,
        // 20 by 20.
        QCOMPARE(asked, path);
        QCOMPARE(edit("EditImagemFundo")->text(), path);
        QCOMPARE(previewPixmapSize(), QSize(20, 20));
    }

    void backgroundPathTooLong()
    {
        start();
        showWindow();
        // "/tmp/" (5) plus 150 'x' plus ".jpg" (4) gives a 159-character path. It is refused
        // before any load: the box names 150, the edit stays empty and the built-in grid remains.
        const QString path = QStringLiteral("/tmp/") + QString(150, QLatin1Char('x')) + QStringLiteral(".jpg");
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &) -> std::optional<QString> { return path; });
        auto box = answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Imagem inválida"));
        QVERIFY(box->text.contains(QStringLiteral("150")));
        QVERIFY(edit("EditImagemFundo")->text().isEmpty());
        QCOMPARE(previewPixmapSize(), QSize(498, 787));
    }

    void clearBackground_data()
    {
        QTest::addColumn<bool>("gridFile");
        // Whether a grid.jpg is in the folder when the clear button is clicked.
        QTest::newRow("grid file in the folder") << true;
        QTest::newRow("no grid file") << false;
    }
    void clearBackground()
    {
        QFETCH(bool, gridFile);
        start();
        showWindow();
        // The file is planted after the window is shown, so a 12 by 19 preview can only come from
        // a load made by the clear button itself.
        if (gridFile)
            savePicture(m_fx->folder.file(QStringLiteral("grid.jpg")), Qt::green, QSize(12, 19));
        QTest::mouseClick(button("ButtonLimpaFundo"), Qt::LeftButton);
        QCOMPARE(edit("EditImagemFundo")->text(), QStringLiteral("grid.jpg"));
        // Without the file the preview is left empty; the built-in grid does not come back.
        QCOMPARE(previewPixmapSize(), gridFile ? QSize(12, 19) : QSize());
    }

    // ---- The layout file ----

    void layoutFileCreatedAtClose()
    {
        start();
        showWindow();
        // The file appears only after the window has been closed.
        QVERIFY(!fileExists(layoutFileName()));
        closeWindow();
        QVERIFY(fileExists(layoutFileName()));
        const QHash<QString, QString> rec = layoutRecord();
        // 30 fields: top and left for 8 squares, 2 number spots and 2 barcode spots make 24, plus
        // Cor, CorFonte, CPF, DESCRP, GRADE and CFundo.
        QCOMPARE(rec.size(), 30);
        // CPF holds the cards per sheet, 2 by default. The two flags are stored as "Sim" or "Não",
        // and 12639424 is the default (192, 220, 192).
        QCOMPARE(rec.value(QStringLiteral("CPF")), QStringLiteral("2"));
        QCOMPARE(rec.value(QStringLiteral("DESCRP")), QStringLiteral("Não"));
        QCOMPARE(rec.value(QStringLiteral("GRADE")), QStringLiteral("Não"));
        QCOMPARE(rec.value(QStringLiteral("Cor")), QStringLiteral("12639424"));
        QCOMPARE(rec.value(QStringLiteral("CorFonte")), QStringLiteral("0"));
        QCOMPARE(rec.value(QStringLiteral("CFundo")), QString());
        QCOMPARE(rec.value(QStringLiteral("Q3Left")), QStringLiteral("186"));
    }

    void endingWithoutCloseWritesNothing()
    {
        start();
        showWindow();
        drag(button("Cart1"), QPoint(3, 3), QPoint(20, 20));
        DestroyShowObjects();   // the program ends with the window open
        // Only closing writes the layout. Tearing the windows down while this one is open leaves
        // no file, and the drag is lost.
        QVERIFY(!fileExists(layoutFileName()));
    }

    void layoutComesBack_data()
    {
        QTest::addColumn<bool>("uma");
        QTest::addColumn<bool>("descr");
        QTest::addColumn<bool>("grade");
        // Each flag on its own, and both flags together with one card per sheet.
        QTest::newRow("one card, both flags") << true << true << true;
        QTest::newRow("only the grid flag") << false << false << true;
        QTest::newRow("only the description flag") << false << true << false;
    }
    void layoutComesBack()
    {
        QFETCH(bool, uma);
        QFETCH(bool, descr);
        QFETCH(bool, grade);
        start();
        addPrize(1, 5);
        showWindow();
        const QString path = m_fx->folder.file(QStringLiteral("fundo.jpg"));
        savePicture(path, Qt::red, QSize(33, 44));
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &) -> std::optional<QString> { return path; });
        // Both colour hooks would give (1, 2, 3), but only the font colour button is clicked, so
        // the background keeps its default.
        TFormVar::setColorDialogHook([](QWidget *, const QColor &) -> std::optional<QColor> { return QColor(1, 2, 3); });
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        QTest::mouseClick(button("ButtonCorFonte"), Qt::LeftButton);
        QTest::mouseClick(w(uma ? "RB1pf" : "RB2pf"), Qt::LeftButton);
        w<QCheckBox>("CBDescr")->setChecked(descr);
        w<QCheckBox>("CBGrade")->setChecked(grade);
        // Moves a square that has a prize, square 7 which has none in this test, and a barcode
        // spot.
        drag(button("BQuadro1"), QPoint(4, 4), QPoint(7, 9));
        drag(button("BQuadro7"), QPoint(4, 4), QPoint(-7, 90));
        drag(button("BC2"), QPoint(4, 4), QPoint(70, 1));
        // The whole layout read back after the restart must equal what the window held before
        // closing, background path and font colour included.
        const CardLayout before = FormVar->layout();
        closeWindow();
        restartWindow();
        QCOMPARE(FormVar->layout(), before);
        QCOMPARE(w<QCheckBox>("CBDescr")->isChecked(), descr);
        QCOMPARE(w<QCheckBox>("CBGrade")->isChecked(), grade);
        QCOMPARE(w<QRadioButton>("RB1pf")->isChecked(), uma);
        QCOMPARE(w("PanelA4")->size(), sheetSize(uma));
        QCOMPARE(swatch("ShapeCorFonte"), QColor(1, 2, 3));
        QCOMPARE(previewPixmapSize(), QSize(33, 44));
    }

    void storedBackgroundMissing()
    {
        start();
        showWindow();
        const QString path = m_fx->folder.file(QStringLiteral("fundo.jpg"));
        savePicture(path, Qt::red);
        TFormVar::setOpenDialogHook([&](QWidget *, const QString &) -> std::optional<QString> { return path; });
        QTest::mouseClick(button("ButtonFilesFundo"), Qt::LeftButton);
        closeWindow();
        // The stored picture is deleted between the two runs.
        QFile::remove(path);
        restartWindow();
        QCOMPARE(edit("EditImagemFundo")->text(), path);   // kept as stored
        QCOMPARE(previewPixmapSize(), QSize(498, 787));    // the grid stays
    }

    void damagedLayoutFile()
    {
        // The box is armed before start(), because the damaged file is read while the window is
        // being created.
        auto box = answerNextBox(QStringLiteral("OK"));
        start([](const QString &dir) {
            QFile f(dir + QStringLiteral("/Variantes.cds"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("garbage, not a table");
        });
        QVERIFY(box->seen);
        // The title has one space on each side.
        QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
        QCOMPARE(FormVar->layout(), defaultLayout());
        QCOMPARE(w("PanelA4")->size(), kInitialSheetSize);
        // Closing writes a complete file over the damaged one.
        showWindow();
        closeWindow();
        QCOMPARE(layoutRecord().size(), 30);   // rewritten whole
    }

    void layoutFileWithBadColour()
    {
        auto box = answerNextBox(QStringLiteral("OK"));
        start([](const QString &dir) {
            const QString old = QDir::currentPath();
            QDir::setCurrent(dir);
            Table t;
            t.setFileName(layoutFileName());
            CardLayout l = defaultLayout();
            // A valid layout with non-default values is written first; CorFonte is then
            // overwritten with text that is not a number.
            l.quadro[0] = Spot{1, 2};
            l.cart[1] = Spot{3, 4};
            l.umaPorFolha = true;
            writeLayout(t, l);
            t.open();
            t.edit();
            t.fieldByName(QStringLiteral("CorFonte")).setAsString(QStringLiteral("preto"));
            t.post();
            t.close();
            // The previous folder is restored so the test process keeps its own current directory.
            QDir::setCurrent(old);
        });
        QVERIFY(box->seen);
        // The box quotes the bad value.
        QVERIFY(box->text.contains(QStringLiteral("preto")));
        const CardLayout l = FormVar->layout();
        // Fields read before CorFonte are kept and the ones after it are not, so the window runs
        // on a half-read layout at the initial sheet size.
        QCOMPARE(l.quadro[0], (Spot{1, 2}));   // read before the fault
        QCOMPARE(l.cart[1], (Spot{3, 4}));
        QVERIFY(!l.umaPorFolha);               // not reached
        QCOMPARE(w("PanelA4")->size(), kInitialSheetSize);
    }

    void olderLayoutFile()
    {
        start([](const QString &dir) {
            const QString old = QDir::currentPath();
            QDir::setCurrent(dir);
            Table t;
            t.setFileName(layoutFileName());
            // A file with only 25 fields, lacking GRADE and the barcode spots, is still read; the
            // missing fields keep their defaults.
            for (const char *f : {"Q1Top", "Q1Left", "Q2Top", "Q2Left", "Q3Top", "Q3Left", "Q4Top", "Q4Left", "Q5Top",
                                  "Q5Left", "Q6Top", "Q6Left", "Q7Top", "Q7Left", "Q8Top", "Q8Left", "Cart1Top",
                                  "Cart1Left", "Cart2Top", "Cart2Left"})
                t.addFieldDef(QLatin1String(f), FieldType::Integer);
            for (const char *f : {"Cor", "CorFonte", "CPF", "DESCRP", "CFundo"})
                t.addFieldDef(QLatin1String(f), FieldType::String, 150);
            t.createDataSet();
            t.append();
            // The integer fields get 10, 11, … 29 in order. So Q1Top is 10 and Q1Left 11, while
            // Cart2Top (index 18) is 28 and Cart2Left is 29.
            for (int i = 0; i < 20; ++i)
                t.fields(i).setAsInteger(10 + i);
            // 65280 is 255·256, green in the middle byte, and reads as (0, 255, 0). CPF "1" gives
            // one card per sheet and the 395 by 560 sheet.
            t.fieldByName(QStringLiteral("Cor")).setAsString(QStringLiteral("65280"));
            t.fieldByName(QStringLiteral("CorFonte")).setAsString(QStringLiteral("255"));
            t.fieldByName(QStringLiteral("CPF")).setAsString(QStringLiteral("1"));
            t.fieldByName(QStringLiteral("DESCRP")).setAsString(QStringLiteral("Sim"));
            t.fieldByName(QStringLiteral("CFundo")).setAsString(QStringLiteral("grid.jpg"));
            t.post();
            t.close();
            QDir::setCurrent(old);
        });
        const CardLayout l = FormVar->layout();
        QCOMPARE(l.quadro[0], (Spot{10, 11}));
        QCOMPARE(l.cart[1], (Spot{28, 29}));
        QCOMPARE(l.bc, defaultLayout().bc);
        // With no GRADE field present, the grid flag stays off.
        QVERIFY(!l.suprimeGrade);
        QVERIFY(l.suprimeDescricao && l.umaPorFolha);
        QCOMPARE(swatch("ShapeCor"), QColor(0, 255, 0));
        QCOMPARE(edit("EditImagemFundo")->text(), QStringLiteral("grid.jpg"));
        QCOMPARE(w("PanelA4")->size(), QSize(395, 560));
    }

    // ---- The issue ----

    // A range with nothing to issue, or outside the bank, is refused with a
    // box before the issued-card table is touched.
    void refusedRange_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString nothing = QStringLiteral("Nada a emitir");
        const QString nothingText = QStringLiteral("Defina uma cartela inicial e uma quantidade a emitir ");
        const QString outside = QStringLiteral("Faixa inválida");
        const QString outsideText = QStringLiteral("As cartelas a emitir devem estar entre 1 e 99999.");
        QTest::newRow("both empty") << "" << "" << nothing << nothingText;
        // A quantity of spaces counts as nothing to issue.
        QTest::newRow("no quantity") << "1" << "  " << nothing << nothingText;
        QTest::newRow("first 0") << "0" << "5" << nothing << nothingText;
        QTest::newRow("quantity 0") << "7" << "0" << nothing << nothingText;
        QTest::newRow("negative first") << "-2" << "5" << outside << outsideText;
        // 99998 with 3 cards would reach 100000, past 99999. With 2 cards, as in oneCardPerSheet,
        // it is accepted.
        QTest::newRow("past the last card") << "99998" << "3" << outside << outsideText;
        // The largest int in both fields is refused as outside the bank.
        QTest::newRow("huge") << "2147483647" << "2147483647" << outside << outsideText;
    }
    void refusedRange()
    {
        QFETCH(QString, first);
        QFETCH(QString, quantity);
        QFETCH(QString, title);
        QFETCH(QString, text);
        start();
        addPrize(1, 5);
        showWindow();
        auto box = answerNextBox(QStringLiteral("OK"));
        issue(first, quantity);
        QVERIFY(box->seen);
        QCOMPARE(box->title, title);
        QCOMPARE(box->text, text);
        QCOMPARE(m_previews, 0);
        // A refused range never opens the issued-card table.
        QVERIFY(!FormVar->TableCart->active());
    }

    void notANumberLeavesTable()
    {
        start();
        addPrize(1, 5);
        showWindow();
        // A first issue of 2 cards fills the table before the failing one.
        issue(QStringLiteral("10"), QStringLiteral("2"));
        QCOMPARE(m_previews, 1);
        auto box = answerNextBox(QStringLiteral("OK"));
        issue(QStringLiteral("10"), QStringLiteral("dois"));
        QVERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
        // A quantity that is not a number stops the issue with a box quoting it. The 2 rows
        // already there stay, and no second preview runs.
        QVERIFY(box->text.contains(QStringLiteral("dois")));
        QCOMPARE(m_previews, 1);
        QCOMPARE(FormVar->TableCart->recordCount(), 2);
    }

    void negativeQuantityGivesEmptyPage()
    {
        start();
        addPrize(1, 5);
        showWindow();
        // A negative quantity passes the range checks and reaches the preview as one all-white
        // page with no rows.
        issue(QStringLiteral("5"), QStringLiteral("-3"));
        QCOMPARE(m_previews, 1);
        QCOMPARE(m_pages.size(), size_t(1));
        QVERIFY(allWhite(m_pages[0], m_pages[0].rect()));
        QCOMPARE(FormVar->TableCart->recordCount(), 0);
    }

    // A long issue shows how far it went; "Cancelar" stops it with no
    // preview and no cards.
    // A click on "Emite" meanwhile starts no second issue.
    void longIssueShowsProgressAndCanStop_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("again");
        QTest::newRow("to the end") << false << false;
        QTest::newRow("stopped") << true << false;
        QTest::newRow("Emite clicked meanwhile") << false << true;
    }
    void longIssueShowsProgressAndCanStop()
    {
        QFETCH(bool, stop);
        QFETCH(bool, again);
        start();
        addPrize(1, 5);
        showWindow();
        // A show delay of 0 makes the progress dialog appear at once; it is set back to 1000 after
        // the issue.
        Progress::setShowDelay(0);
        QString seen;
        QTimer watch;
        // A zero-interval timer, run by the event loop that the issue keeps turning, looks for the
        // visible progress dialog by the start of its label.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [this, &seen, stop, again] {
            auto *d = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || !d->labelText().startsWith(QStringLiteral("Preparando a cartela ")))
                return;
            // On the first sighting only, the quantity is changed to 4 and Emite is clicked. The
            // issue under way still ends with 20000 rows and one preview.
            if (again && seen.isEmpty()) {
                edit("EditQT")->setText(QStringLiteral("4"));
                button("ButtonEmite")->click();
            }
            seen = d->labelText();
            // The first push button found inside the progress dialog is clicked to stop the issue.
            if (stop)
                if (auto *b = d->findChild<QPushButton *>())
                    b->click();
        });
        int pages = 0;
        // This hook counts pages without rendering them. The rendering hook is put back right
        // after the issue.
        setReportPreviewHook([this, &pages](Report &r) {
            ++m_previews;
            pages = CountReportPages(r);
        });
        watch.start();
        issue(QStringLiteral("1"), QStringLiteral("20000"));
        watch.stop();
        Progress::setShowDelay(1000);
        setReportPreviewHook([this](Report &r) {
            ++m_previews;
            m_pages = RenderReportPages(r);
        });
        // 20000 cards at two per sheet make 10000 pages; a stopped issue shows none.
        QCOMPARE(pages, stop ? 0 : 10000);
        // The last label seen must name the total, " de 20000…".
        QVERIFY2(seen.endsWith(QStringLiteral(" de 20000…")), qPrintable(seen));
        QCOMPARE(m_previews, stop ? 0 : 1);
        QCOMPARE(FormVar->TableCart->recordCount(), stop ? 0 : 20000);
    }

    void issuedCardTable()
    {
        // A leftover Cartelas.cds that is not a table gets replaced by the issue.
        start([](const QString &dir) {
            QFile f(dir + QStringLiteral("/Cartelas.cds"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left over");
        });
        addPrize(1, 5);
        showWindow();
        // Spaces around the first card number are accepted.
        issue(QStringLiteral(" 1 "), QStringLiteral("3"));
        Table *t = FormVar->TableCart;
        QVERIFY(t->active());
        QCOMPARE(t->recordCount(), 3);
        QCOMPARE(t->fieldCount(), 91);
        QCOMPARE(t->indexFieldNames(), QStringLiteral("Numero"));
        for (int r = 0; r < 3; ++r) {
            const QStringList expected = cardRecordValues(r + 1);
            // The first field is the card number in five digits, a dash, then dg11 of the number.
            // Card 1 gives "00001-" followed by dg11("1").
            QCOMPARE(t->valueAt(r, 0).toString(), QStringLiteral("0000%1-").arg(r + 1) + dg11(QString::number(r + 1)));
            for (int f = 0; f < 91; ++f)
                QCOMPARE(t->valueAt(r, f).toString(), expected[f]);
        }
        QVERIFY(!fileExists(issuedCardFileName()));   // the old file is gone; the rows go when the table closes
        // The rows reach the disk only when the table closes. Reopened, it holds 3 rows, and field
        // SQui15 matches entry 30 of cardRecordValues(1).
        t->close();
        Table check;
        check.setFileName(issuedCardFileName());
        check.open();
        QCOMPARE(check.recordCount(), 3);
        QCOMPARE(check.fieldByName(QStringLiteral("SQui15")).asString(), cardRecordValues(1).at(30));
        check.close();
    }

    void perCardStep()
    {
        start();
        addPrize(1, 5);
        showWindow();
        // The password is read per card while the sheet is built.
        wsenhacart = QStringLiteral("K9 X2");
        issue(QStringLiteral("200"), QStringLiteral("3"));
        Table *t = FormVar->TableCart;
        // Record 2 of an issue starting at 200 is card 201.
        t->setRecNo(2);
        // The code depends on the card number, the password and Copia, which init() set to 1.
        const QString code = CodAut(201, wsenhacart, Copia);
        QCOMPARE(FormRelCar->cardExtras().senhaLine, QStringLiteral("Autenticação:") + code);
        // The barcode digits are "00201", then dg11("201"), then the code.
        QCOMPARE(*FormRelCar->cardExtras().barcode,
                 *Codbarra(QStringLiteral("00201") + dg11(QStringLiteral("201")) + code));
        // The cleared password takes effect at the next record move: card 202 has no
        // authentication line, and its barcode is 63 pixels wide.
        wsenhacart.clear();
        t->setRecNo(3);
        QVERIFY(FormRelCar->cardExtras().senhaLine.isEmpty());
        QCOMPARE(FormRelCar->cardExtras().barcode->width(), 63);
    }

    void twoCardsPerSheet()
    {
        start();
        addPrize(1, 5, QStringLiteral("Geladeira"));
        showWindow();
        issue(QStringLiteral("1"), QStringLiteral("3"));
        // 3 cards at two per landscape page, 1122 by 794, make 2 pages. The right card sits 561
        // pixels, half the width, to the right of the left one.
        QCOMPARE(m_previews, 1);
        QCOMPARE(m_pages.size(), size_t(2));
        const QImage &p1 = m_pages[0];
        const QImage &p2 = m_pages[1];
        shot(QStringLiteral("var_sheet_two_p1.png"), p1);
        QCOMPARE(p1.size(), QSize(1122, 794));
        // Card 1 on the left, card 2 on the right (half a landscape page on).
        const int half = 561;
        for (const QImage *page : {&p1, &p2}) {
            QVERIFY(dark(page->pixel(23, 110)));                 // left frame of CA0101
            QCOMPARE(QColor(page->pixel(30, 68)), QColor(192, 220, 192));   // title line background
            QVERIFY(dark(page->pixel(300, 665)));               // barcode, first bar
            QVERIFY(dark(page->pixel(300 + 62, 665)));          // 6 digits: 63 pixels wide
            QVERIFY(white(page->pixel(300 + 63, 665)));
            QVERIFY(darkPixels(*page, QRect(36, 660, 74, 20)) > 20);   // the card number
        }
        // Card 2's numbers are on the right half of page 1.
        QVERIFY(darkPixels(p1, QRect(half + 23, 97, 135, 25)) > 50);
        QVERIFY(dark(p1.pixel(half + 300 + 1, 665)) || dark(p1.pixel(half + 300, 665)));
        // Card 3 stands alone: the right half of the second page is blank.
        QVERIFY(allWhite(p2, QRect(half + 2, 0, 1122 - half - 2, 794)));
        // No authentication line without a password.
        QVERIFY(allWhite(p1, QRect(126, 640, 20, 19)));
    }

    void oneCardPerSheet()
    {
        start();
        addPrize(2, 15, QStringLiteral("Carro"));
        setChances(QStringLiteral("Tripla chance"));
        showWindow();
        QTest::mouseClick(w("RB1pf"), Qt::LeftButton);
        // Cards 99998 and 99999 are the last two of the bank, one per portrait page of 794 by
        // 1122.
        issue(QStringLiteral("99998"), QStringLiteral("2"));
        QCOMPARE(m_pages.size(), size_t(2));
        QCOMPARE(m_pages[0].size(), QSize(794, 1122));
        shot(QStringLiteral("var_sheet_one.png"), m_pages[0]);
        // Prize 2 at (30, 98): cells of chance A from left 197, chance C 340 units on.
        const int x = 196, y = 60;
        // Chances lie 170 pixels apart and rows 25 apart. For example, chance C row 2 is checked
        // at (196 + 1 + 340, 60 + 37 + 50 + 12).
        for (int chance = 0; chance < 3; ++chance)
            for (int row = 0; row < 3; ++row)
                QVERIFY(dark(m_pages[0].pixel(x + 1 + 170 * chance, y + 37 + 25 * row + 12)));
        QVERIFY(darkPixels(m_pages[0], QRect(x + 1, y, 476, 17)) > 50);   // the title line's text and frame
    }

    // The preview draws a page only when it is shown: each page drawn alone
    // is the page of the whole sheet drawn at once, with each card's own
    // number, authentication line and barcode, wherever the page lies in the
    // run and wherever the table stands.
    void sheetPageOnDemand_data()
    {
        QTest::addColumn<bool>("onePerSheet");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("password");
        QTest::newRow("two per sheet, odd count") << false << "7" << "";
        QTest::newRow("one per sheet, password") << true << "5" << "K9 X2";
    }
    void sheetPageOnDemand()
    {
        QFETCH(bool, onePerSheet);
        QFETCH(QString, quantity);
        QFETCH(QString, password);
        start();
        addPrize(1, 5);
        addPrize(3, 15);
        setChances(QStringLiteral("Dupla chance"));
        showWindow();
        if (onePerSheet)
            QTest::mouseClick(w("RB1pf"), Qt::LeftButton);
        wsenhacart = password;
        Report *report = nullptr;
        // This hook only keeps a pointer to the report, so its pages can be drawn one by one after
        // issue() returns.
        setReportPreviewHook([&report](Report &r) { report = &r; });
        issue(QStringLiteral("500"), quantity);
        setReportPreviewHook([this](Report &r) {
            ++m_previews;
            m_pages = RenderReportPages(r);
        });
        QVERIFY(report);
        const std::vector<QImage> all = RenderReportPages(*report);
        QCOMPARE(CountReportPages(*report), int(all.size()));
        // 7 cards at two per sheet need 4 pages, the last holding one card; 5 cards at one per
        // sheet need 5.
        QCOMPARE(int(all.size()), onePerSheet ? 5 : 4);
        Table *t = FormVar->TableCart;
        // Pages are drawn from last to first, each after moving the table to its first or last
        // record. A page drawn alone must therefore match the full run whatever the table position
        // or drawing order.
        for (int n = int(all.size()); n >= 1; --n) {
            t->setRecNo(n % 2 ? 1 : t->recordCount());
            QVERIFY2(RenderReportPage(*report, n) == all[size_t(n - 1)], qPrintable(QStringLiteral("página %1").arg(n)));
        }
        // Each page holds its own cards, barcodes included.
        const QRect bars(300, 665, 60, 10);
        // Neighbouring pages differ in the barcode area, so each page carries its own cards'
        // barcodes.
        for (size_t n = 1; n < all.size(); ++n) {
            QVERIFY(darkPixels(all[n], bars) > 100);
            QVERIFY(all[n].copy(bars) != all[n - 1].copy(bars));
        }
    }

    void suppressFlagsOnSheet()
    {
        start();
        addPrize(1, 10);
        showWindow();
        // With both flags on, the title line and the cell frames are left out, but the numbers
        // still print.
        w<QCheckBox>("CBDescr")->setChecked(true);
        w<QCheckBox>("CBGrade")->setChecked(true);
        issue(QStringLiteral("50"), QStringLiteral("1"));
        const QImage &p = m_pages[0];
        shot(QStringLiteral("var_sheet_flags.png"), p);
        QVERIFY(white(p.pixel(30, 68)));           // no title line
        QVERIFY(white(p.pixel(23, 110)));          // no frame, still white
        QVERIFY(darkPixels(p, QRect(23, 97, 135, 50)) > 50);   // the numbers are there
    }

    void removedPrizePrintsNothing()
    {
        start();
        addPrize(1, 5);
        addPrize(2, 5);
        showWindow();
        // Prize 2 is deleted after the window was shown. Its title is then placed at kOffPage or
        // beyond while prize 1 stays on the page, and prize 2's area prints blank.
        DM->TablePre->locate(QStringLiteral("Premio"), {2});
        DM->TablePre->deleteRecord();
        issue(QStringLiteral("1"), QStringLiteral("1"));
        QVERIFY(FormRelCar->sheet().titles[1].rect.left() >= kOffPage);
        QVERIFY(FormRelCar->sheet().titles[0].rect.left() < kOffPage);
        QVERIFY(allWhite(m_pages[0], QRect(2 * 98, 60, 136, 90)));
    }

    void passwordOnSheet()
    {
        start();
        addPrize(1, 5);
        showWindow();
        // The barcode spots are moved to (74, 300) and (74, 320); the bars are then checked at
        // heights 605 and 645 of the page.
        button("BC1")->move(74, 300);
        button("BC2")->move(74, 320);
        // With a password the authentication line prints and the barcode gains the code, 117
        // pixels for 11 digits against 63 for 6.
        wsenhacart = QStringLiteral("QW3RT");
        issue(QStringLiteral("77"), QStringLiteral("1"));
        const QImage &p = m_pages[0];
        shot(QStringLiteral("var_sheet_password.png"), p);
        QVERIFY(darkPixels(p, QRect(126, 660, 150, 19)) > 30);   // "Autenticação:" and the code
        QVERIFY(darkPixels(p, QRect(126, 720, 150, 19)) > 30);
        QVERIFY(dark(p.pixel(148, 605)));
        QVERIFY(dark(p.pixel(148 + 116, 605)));   // 11 digits: 117 pixels wide
        QVERIFY(white(p.pixel(148 + 117, 605)));
        QVERIFY(dark(p.pixel(148 + 116, 645)));
        QVERIFY(white(p.pixel(150, 625)));         // the box is 24 units high
    }

    // The default layout in "Dupla chance" with a 60-character prize name and
    // a password: the title starts at its line's left edge, and the
    // authentication line and the barcode stand apart on both spots.
    void doubleChanceLongNameWithPassword()
    {
        start();
        // The prize name is 60 characters long.
        addPrize(1, 15, QStringLiteral("Motocicleta zero quilômetro com capacete e documentação paga"));
        addPrize(4, 5, QStringLiteral("Televisor"));
        setChances(QStringLiteral("Dupla chance"));
        showWindow();
        wsenhacart = QStringLiteral("QW3RT");
        issue(QStringLiteral("1"), QStringLiteral("2"));
        QCOMPARE(m_pages.size(), size_t(1));
        const QImage &p = m_pages[0];
        shot(QStringLiteral("var_sheet_double_long.png"), p);
        // Both halves of the landscape page are checked, the left card at 0 and the right at 561.
        for (int x0 : {0, 561}) {
            // The title's first letters ("1° Prêmio - ") right at the left of its line.
            QVERIFY(darkPixels(p, QRect(x0 + 24, 62, 12, 13)) > 5);
            for (int top : {660, 720}) {
                QVERIFY(darkPixels(p, QRect(x0 + 126, top, 140, 19)) > 100);   // "Autenticação:" and the code
                QVERIFY(allWhite(p, QRect(x0 + 272, top, 26, 24)));            // the gap
                QVERIFY(dark(p.pixel(x0 + 300, top + 5)));                      // the barcode's first bar
                QVERIFY(dark(p.pixel(x0 + 300 + 116, top + 5)));                // 11 digits: 117 pixels wide
            }
        }
    }

    void backgroundOnSheet_data()
    {
        QTest::addColumn<QString>("fundo");
        QTest::addColumn<bool>("printed");
        // Only a picture chosen as the background is printed. "grid.jpg" is left off even when the
        // file exists, and an empty name prints nothing.
        QTest::newRow("chosen picture") << "red.jpg" << true;
        QTest::newRow("grid") << "grid.jpg" << false;
        QTest::newRow("none") << "" << false;
    }
    void backgroundOnSheet()
    {
        QFETCH(QString, fundo);
        QFETCH(bool, printed);
        start();
        savePicture(m_fx->folder.file(QStringLiteral("red.jpg")), Qt::red);
        // grid.jpg is red as well, so a white page in the "grid" row shows the file was left off
        // rather than not found.
        savePicture(m_fx->folder.file(QStringLiteral("grid.jpg")), Qt::red);
        addPrize(1, 5);
        showWindow();
        edit("EditImagemFundo")->setText(fundo);
        issue(QStringLiteral("1"), QStringLiteral("2"));
        const QImage &p = m_pages[0];
        // (400, 400) and its twin 561 to the right fall in the empty card area of each half.
        const QColor blank(p.pixel(400, 400));
        const QColor blankRight(p.pixel(561 + 400, 400));
        if (printed) {
            QVERIFY(blank.red() > 200 && blank.green() < 60);
            QVERIFY(blankRight.red() > 200 && blankRight.green() < 60);
            QVERIFY(white(p.pixel(30, 100)));   // the cells stay white over it
        } else {
            QVERIFY(white(blank.rgb()));
        }
    }

    void windowPicture()
    {
        start();
        addPrize(1, 5);
        addPrize(2, 10);
        addPrize(3, 15);
        showWindow();
        // Screenshots of the window, with and without the background panel, are written only when
        // QUELVO_SHOTS is set; nothing here is asserted beyond the setup.
        shot(QStringLiteral("var_window.png"), FormVar->grab().toImage());
        QTest::mouseClick(button("ButtonFundo"), Qt::LeftButton);
        shot(QStringLiteral("var_window_fundo.png"), FormVar->grab().toImage());
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestFormVar)
#include "tst_form_var.moc"
