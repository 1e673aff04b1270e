// The largest regional code the regional table takes, 2147483647, is printed
// and listed whole wherever a regional code is shown: in its report box, in
// its own type face, clear of the texts beside it, and in its list column
// without an ellipsis (the validation window's list of saved cards too).
// So is a name of the 30 characters the name column
// holds, wide letters and accents included, wherever a regional's name is
// printed or listed, and in the window controls that show one: the regional
// table's entry fields, and the lucky-spin window's regional field, the
// chosen regional's name and the spin number.
#include "app/ShowApp.h"
#include "app/UnitGiro.h"
#include "app/UnitRReg.h"
#include "app/UnitReg.h"
#include "app/UnitRelGiro.h"
#include "app/UnitRelSor.h"
#include "app/UnitRelVal.h"
#include "app/UnitSorteio.h"
#include "app/UnitVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "data/luckyspin.h"
#include "data/validation.h"
#include "platform/report.h"
#include "support/boxes.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtTest>

namespace {

// The text of kCodeValue, which is the largest value a 32-bit int holds.
const QString kCode = QStringLiteral("2147483647");
const int kCodeValue = 2147483647;
const QString kLongName = QStringLiteral("REGIONAL DE SÃO JOSÉ DOS MATOS");   // the 30 characters a name may have
// Names of 30 characters: an operator's, and the widest letters there are.
const QString kMarketName = QStringLiteral("MERCADO MUNICIPAL DE MAGALHÃES");
// Thirty capital M's, the widest letter in most faces, fill the name column with as much width as
// it can take.
const QString kWidestName = QString(30, QLatin1Char('M'));
const QString kWName = QString(30, QLatin1Char('W'));   // wider still in the report's and the lists' faces

// One text the report drew, as the text hook reports it: the box it was given, the string and the
// font.
struct DrawnText {
    QRectF box;
    QString text;
    QFont font;
};

// Every text the report draws on its first page.
std::vector<DrawnText> drawnTexts(Report &report, QSizeF *printable = nullptr)
{
    std::vector<DrawnText> texts;
    // The hook is set only while the first page renders and is cleared at once, so no later
    // drawing writes into this local vector after it is gone.
    setReportTextHook([&texts](const QRectF &box, const QString &text, const QFont &font) {
        texts.push_back({box, text, font});
    });
    RenderReportPage(report, 1);
    setReportTextHook(nullptr);
    // The printable size is filled only when the caller asks for it.
    if (printable)
        *printable = reportPrintableRect(report).size();
    return texts;
}

// The text drawn whole (no ellipsis), in a box that takes it in its own type
// face and stays on the page, with no other text of the page in that box.
void wholeAndClear(const std::vector<DrawnText> &texts, const QString &wanted, const QSizeF &printable)
{
    // Matching is exact, so a text cut short or ending in an ellipsis is not found, and the
    // message says so.
    const auto found = std::find_if(texts.begin(), texts.end(), [&wanted](const DrawnText &t) { return t.text == wanted; });
    QVERIFY2(found != texts.end(), qPrintable(QStringLiteral("\"%1\" is not drawn whole").arg(wanted)));
    // The width is measured in the font the report drew the text in, not in any widget's font.
    const double width = QFontMetricsF(found->font).horizontalAdvance(wanted);
    QVERIFY2(width <= found->box.width(), qPrintable(QStringLiteral("%1 units of \"%2\" in a %3-unit box")
                                                         .arg(width)
                                                         .arg(wanted)
                                                         .arg(found->box.width())));
    // The box must lie horizontally within the printable area, from 0 to its width.
    QVERIFY(found->box.left() >= 0 && found->box.right() <= printable.width());
    for (const DrawnText &t : texts) {
        // The found text is skipped by address, since its box intersects itself.
        if (&t == &*found)
            continue;
        // Any other text whose box meets the found one fails, and the message names both texts and
        // their horizontal spans.
        QVERIFY2(!t.box.intersects(found->box),
                 qPrintable(QStringLiteral("\"%1\" at %2..%3 runs into \"%4\" at %5..%6")
                                .arg(t.text)
                                .arg(t.box.left())
                                .arg(t.box.right())
                                .arg(wanted)
                                .arg(found->box.left())
                                .arg(found->box.right())));
    }
}

// The box a control draws its text in, in its own coordinates: inside the
// frame and the margins an edit, a label or a button keeps round its text.
QRect textRoom(QWidget *control)
{
    // A frame option is filled as QLineEdit fills it when painting, so the style returns the same
    // contents rectangle a real edit uses. The text margins and the edit's 2-pixel sides are then
    // taken off.
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        QStyleOptionFrame o;
        o.initFrom(e);
        o.rect = e->rect();
        o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
        o.midLineWidth = 0;
        o.state |= QStyle::State_Sunken;
        o.features = QStyleOptionFrame::None;
        // The edit keeps 2 pixels clear on each side of its text.
        return e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).marginsRemoved(e->textMargins()).adjusted(2, 0, -2, 0);
    }
    if (auto *l = qobject_cast<QLabel *>(control)) {
        const int m = l->margin();
        // A negative indent on a framed label means half the width of 'x' on each side, and zero
        // without a frame, which is how QLabel lays out its text.
        const int indent = l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0);
        return l->contentsRect().adjusted(m + indent, m, -m - indent, -m);
    }
    if (auto *b = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
        // A button with an icon loses the icon's width plus 4 pixels from the left of its text
        // room.
        return b->icon().isNull() ? r : r.adjusted(b->iconSize().width() + 4, 0, 0, 0);
    }
    // Any other control falls back to its contents rectangle.
    return control->contentsRect();
}

// The box the text takes when the control lays it out in its room.
QRect textBox(QWidget *control, const QString &text, const QRect &room)
{
    const QFontMetrics fm = control->fontMetrics();
    // Edits and buttons lay text out left-aligned and vertically centred; a label uses its own
    // alignment and word wrap instead.
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    if (auto *l = qobject_cast<QLabel *>(control))
        flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    // A text wider than the room gives a box that reaches outside it, so room.contains(box) fails
    // for it.
    return fm.boundingRect(room, flags, text);
}

// The control's rectangle in the window's coordinates.
QRect inWindow(QWidget *control, QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

void addSpins(int count)
{
    // Adds spins numbered 1 to count, all with regional kCodeValue, so the spin list and report
    // show the largest code.
    for (int i = 1; i <= count; ++i)
        luckyspin::appendSpin(*DM->TableRod, luckyspin::makeSpinRecord(i, {123456, 12, 34, kCodeValue}));
}

} // namespace

// Renders reports, shows windows and fills lists with the largest regional code and 30-character
// names. It then measures, in each one's own font, that the text is whole, fits its box and meets
// nothing else.
class TestCodeFit : public QObject {
    Q_OBJECT

    std::unique_ptr<ShowFixture> m_fx;

private slots:
    void initTestCase()
    {
        InitShowApplication();   // the type faces the program uses
    }
    void init()
    {
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
    }
    void cleanup()
    {
        setReportTextHook(nullptr);
        m_fx.reset();
    }

    void reportBoxHoldsCode_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("name");   // the regional's name the report prints beside the code (empty: none)
        QTest::newRow("sold-cards summary") << "summary" << kLongName;
        QTest::newRow("sold-cards summary, accented name") << "summary" << kMarketName;
        QTest::newRow("sold-cards summary, widest name") << "summary" << kWidestName;
        QTest::newRow("sold-cards summary, W name") << "summary" << kWName;
        QTest::newRow("regional table") << "regionals" << kLongName;
        QTest::newRow("regional table, accented name") << "regionals" << kMarketName;
        QTest::newRow("regional table, widest name") << "regionals" << kWidestName;
        QTest::newRow("regional table, W name") << "regionals" << kWName;
        QTest::newRow("lucky spin") << "spins" << QString();
        QTest::newRow("draw report") << "draw" << QString();
    }
    void reportBoxHoldsCode()
    {
        QFETCH(QString, report);
        QFETCH(QString, name);
        std::unique_ptr<Report> owned;
        Report *r = nullptr;
        if (report == QLatin1String("summary")) {
            auto summary = std::make_unique<RelValReport>();
            // The large code with the name under test sits among two smaller lines, so it has
            // neighbours to run into.
            summary->lines = {{kCodeValue, name, 123456}, {3, QStringLiteral("Centro"), 5}, {0, QStringLiteral("Não cadastrada"), 2}};
            r = (owned = std::move(summary)).get();
        } else if (report == QLatin1String("regionals")) {
            auto table = std::make_unique<RegionalTableReport>();
            table->rows = {{kCode, name}};
            // A fixed issue date keeps the date text, and so the page layout, the same on every
            // run.
            table->issued = QDate(2026, 12, 13);
            r = (owned = std::move(table)).get();
        } else if (report == QLatin1String("spins")) {
            addSpins(1);
            // The spin report belongs to its form, so `owned` stays empty in this case.
            r = FormRelGiro->SpinReport;
        } else {
            auto draw = std::make_unique<TDrawReport>();
            // The winner carries a long name, a long seller name and the largest regional code, so
            // the texts beside the code are as wide as they get.
            TodosGRow winner{1, 1, QStringLiteral("123456-7"), QStringLiteral("01 02 03 04 05"), kLongName};
            winner.fone = QStringLiteral("(11) 5555-1234");
            winner.vendedor = QStringLiteral("VENDEDOR COM UM NOME COMPRIDO");
            winner.regional = kCodeValue;
            draw->content.nome = QStringLiteral("Bingo");
            draw->content.groups = {{1, QStringLiteral("Moto"), QStringLiteral("5"), {}, {winner}}};
            r = (owned = std::move(draw)).get();
        }
        QSizeF printable;
        const std::vector<DrawnText> texts = drawnTexts(*r, &printable);

        // The printed file, for a look by eye, when asked for.
        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            QVERIFY(SaveReportPdf(*r, shots + QStringLiteral("/codefit_%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()))));

        // Exactly one drawn text may contain "4836", digits from the middle of kCode. A code that
        // is repeated, or split across two draws, fails here before the whole-text check.
        QCOMPARE(std::count_if(texts.begin(), texts.end(), [](const DrawnText &t) { return t.text.contains(QStringLiteral("4836")); }), 1);
        wholeAndClear(texts, kCode, printable);
        // The name check is skipped once the code check has failed, so the first failure is the
        // one reported, and for rows that print no name.
        if (QTest::currentTestFailed() || name.isEmpty())
            return;
        wholeAndClear(texts, name, printable);
    }

    // The control shows the text whole in its own font, and stays clear of
    // the window's other controls and inside its part of the window (the
    // lucky-spin panel's olive frame, 10 pixels wide, included).
    void windowControlHoldsText_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");  // the control's font, which stays as designed
        QTest::addColumn<int>("inset");   // the border of its part of the window the control keeps clear of
        QTest::newRow("lucky spin's regional name") << "giro" << "LabelReg" << kLongName << 21 << 10;
        QTest::newRow("lucky spin's regional name, accented") << "giro" << "LabelReg" << kMarketName << 21 << 10;
        QTest::newRow("lucky spin's regional name, widest") << "giro" << "LabelReg" << kWidestName << 21 << 10;
        QTest::newRow("lucky spin's regional code") << "giro" << "EditReg" << kCode << 24 << 10;
        QTest::newRow("lucky spin's number") << "giro" << "ButtonNo" << luckyspin::spinCaption(99999) << 48 << 10;
        QTest::newRow("regional table's name") << "regionals" << "EditNome" << kLongName << 16 << 0;
        QTest::newRow("regional table's name, accented") << "regionals" << "EditNome" << kMarketName << 16 << 0;
        QTest::newRow("regional table's name, widest") << "regionals" << "EditNome" << kWidestName << 16 << 0;
        QTest::newRow("lucky spin's regional name, W") << "giro" << "LabelReg" << kWName << 21 << 10;
        QTest::newRow("regional table's code") << "regionals" << "EditCod" << kCode << 16 << 0;
    }
    void windowControlHoldsText()
    {
        QFETCH(QString, window);
        QFETCH(QString, controlName);
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QFETCH(int, inset);
        // The "giro" rows use the lucky-spin window, and every other row uses the regional table
        // window.
        QWidget *win = window == QLatin1String("giro") ? static_cast<QWidget *>(FormGiro) : FormReg;
        QVERIFY(showActive(win));
        QWidget *c = control<QWidget>(win, controlName.toLatin1().constData());

        if (window == QLatin1String("giro")) {
            // The regional chosen as the operator chooses it: its code typed,
            // then the field left; the window names it.
            const QString name = controlName == QLatin1String("LabelReg") ? text : kLongName;
            // The regional is inserted and the query reopened before the code is typed, so the
            // window can find it when the field is left.
            DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {kCodeValue, name});
            DM->QueryReg->close();
            DM->QueryReg->open();
            auto *field = control<QLineEdit>(FormGiro, "EditReg");
            // The field takes focus first, so the later move of focus to BitBtn3 counts as leaving
            // it and the code is looked up.
            field->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            field->setText(kCode);
            {
                BoxAnswerer boxes;
                // Exactly one box is expected from leaving the field, and it is answered within
                // this block while the answerer exists.
                control<QWidget>(FormGiro, "BitBtn3")->setFocus(Qt::TabFocusReason);
                QCoreApplication::processEvents();
                QCOMPARE(boxes.seen.size(), 1);
            }
            // The window is made active again after the box has closed.
            QVERIFY(makeActive(win));
            QCOMPARE(field->text(), kCode);
            QCOMPARE(control<QLabel>(FormGiro, "LabelReg")->text(), name);
            if (controlName == QLatin1String("ButtonNo")) {
                // A past spin of that number shown again.
                luckyspin::appendSpin(*DM->TableRod, luckyspin::makeSpinRecord(99999, {999999, 12, 34, kCodeValue}));
                FormGiro->DBGrid1DblClick();
            }
        } else {
            control<QLineEdit>(FormReg, "EditCod")->setText(kCode);
            control<QLineEdit>(FormReg, "EditNome")->setText(controlName == QLatin1String("EditNome") ? text : kLongName);
        }
        // The control must show exactly the text under test before it is measured.
        QCOMPARE(c->property("text").toString(), text);

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            win->grab().save(shots + QStringLiteral("/codefit_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));

        // Whole, in the control's own font.
        QCOMPARE(c->font().pixelSize(), pixels);
        const QRect room = textRoom(c);
        const QRect box = textBox(c, text, room);
        QVERIFY2(room.contains(box),
                 qPrintable(QStringLiteral("\"%1\" takes %2 x %3 px at %4,%5; the control has %6 x %7 px at %8,%9")
                                .arg(text)
                                .arg(box.width())
                                .arg(box.height())
                                .arg(box.left())
                                .arg(box.top())
                                .arg(room.width())
                                .arg(room.height())
                                .arg(room.left())
                                .arg(room.top())));

        // Clear of every other control and inside its part of the window.
        const QRect rect = inWindow(c, win);
        QWidget *part = c->parentWidget();
        // The parent's contents rectangle, mapped into window coordinates and shrunk by `inset` on
        // every side; the lucky-spin rows use 10 pixels for its frame.
        const QRect partRect = QRect(part->mapTo(win, part->contentsRect().topLeft()), part->contentsRect().size()).adjusted(inset, inset, -inset, -inset);
        QVERIFY2(partRect.contains(rect), qPrintable(QStringLiteral("%1 at %2,%3 %4 x %5 runs out of its part of the window")
                                                        .arg(controlName)
                                                        .arg(rect.left())
                                                        .arg(rect.top())
                                                        .arg(rect.width())
                                                        .arg(rect.height())));
        QVERIFY(win->rect().contains(rect));
        for (QWidget *other : win->findChildren<QWidget *>()) {
            // The control itself, its ancestors and descendants, hidden widgets and separate
            // windows are skipped, leaving only the controls it could overlap.
            if (other == c || other->isAncestorOf(c) || c->isAncestorOf(other) || !other->isVisibleTo(win) || other->isWindow())
                continue;
            QVERIFY2(!inWindow(other, win).intersects(rect),
                     qPrintable(QStringLiteral("%1 overlaps %2").arg(controlName, other->objectName())));
        }
    }

    void listColumnHoldsCode_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("neighbour");   // a column beside it that must stay whole too (-1: none)
        QTest::addColumn<QString>("name");    // the regionals' name in the regional table
        QTest::newRow("regional table") << "regionals" << 1 << 0 << "Código" << 1 << kLongName;
        QTest::newRow("regional table, scroll bar") << "regionals" << 30 << 0 << "Código" << 1 << kLongName;
        QTest::newRow("regional table, accented name") << "regionals" << 1 << 0 << "Código" << 1 << kMarketName;
        QTest::newRow("regional table, widest name") << "regionals" << 1 << 0 << "Código" << 1 << kWidestName;
        QTest::newRow("regional table, widest name, scroll bar") << "regionals" << 30 << 0 << "Código" << 1 << kWidestName;
        QTest::newRow("regional table, W name") << "regionals" << 1 << 0 << "Código" << 1 << kWName;
        QTest::newRow("regional table, W name, scroll bar") << "regionals" << 30 << 0 << "Código" << 1 << kWName;
        QTest::newRow("lucky spin") << "spins" << 1 << 4 << "Reg" << 1 << QString();
        QTest::newRow("lucky spin, scroll bar") << "spins" << 30 << 4 << "Reg" << 1 << QString();
        QTest::newRow("validation's saved cards") << "saved" << 1 << 5 << "Reg" << 4 << QString();
        QTest::newRow("validation's saved cards, scroll bar") << "saved" << 30 << 5 << "Reg" << 4 << QString();
        QTest::newRow("draw window's winners") << "winners" << 1 << 3 << "Reg" << 0 << QString();
        QTest::newRow("draw window's winners, scroll bar") << "winners" << 30 << 3 << "Reg" << 0 << QString();
    }
    void listColumnHoldsCode()
    {
        QFETCH(QString, list);
        QFETCH(int, rows);
        QFETCH(int, column);
        QFETCH(QString, title);
        QFETCH(int, neighbour);
        QFETCH(QString, name);
        QWidget *window = nullptr;
        QTableView *grid = nullptr;
        if (list == QLatin1String("regionals")) {
            // The rows get the codes kCodeValue, kCodeValue - 1 and so on down, all unique, all
            // with the same name.
            for (int i = 0; i < rows; ++i)
                DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {kCodeValue - i, name});
            DM->QueryReg->close();
            DM->QueryReg->open();
            window = FormReg;
            grid = control<QTableView>(FormReg, "DBGrid1");
        } else if (list == QLatin1String("spins")) {
            addSpins(rows);
            window = FormGiro;
            grid = control<QTableView>(FormGiro, "DBGrid1");
        } else if (list == QLatin1String("saved")) {
            for (int i = 1; i <= rows; ++i)
                DM->DBRegLoc.exec(validation::insertRowSQL(),
                                  {i, dg11(QString::number(i)).toInt(), 12, i, kCodeValue, QStringLiteral("12345")});
            DM->QueryVal->close();
            DM->QueryVal->open();
            window = FormVal;
            grid = control<QTableView>(FormVal, "GridValidadas");
        } else {
            Table *ganha = DM->TableGanha;
            ganha->close();
            // A fresh winners table is created under its own file name and filled with rows that
            // all carry the largest code.
            ganha->setFileName(QStringLiteral("GANHA1.cds"));
            defineGanhaFields(ganha);
            ganha->createDataSet();
            for (int i = 0; i < rows; ++i) {
                ganha->append();
                ganha->fieldByName(QStringLiteral("Numero")).setAsString(QStringLiteral("%1-7").arg(100000 + i));
                ganha->fieldByName(QStringLiteral("Lote")).setAsInteger(12);
                ganha->fieldByName(QStringLiteral("Lan")).setAsInteger(34);
                ganha->fieldByName(QStringLiteral("Regional")).setAsInteger(kCodeValue);
                ganha->post();
            }
            window = FormSorteio;
            grid = control<QTableView>(FormSorteio, "GridGanha");
            // The panel holding the winners list is shown, or the grid would not be visible to
            // measure.
            control<QWidget>(FormSorteio, "PanelGanha")->show();
        }
        QVERIFY(grid);
        QVERIFY(showActive(window));
        QCOMPARE(grid->model()->rowCount(), rows);
        // One row shows no scroll bar and thirty rows show one, so the later width checks also
        // cover a view narrowed by the bar.
        QTRY_COMPARE(grid->verticalScrollBar()->isVisible(), rows > 20);
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), title);
        // The code must be in the model exactly as kCode, not cut or reformatted.
        QVERIFY(!grid->model()->match(grid->model()->index(0, column), Qt::DisplayRole, kCode, 1, Qt::MatchExactly).isEmpty());

        QHeaderView *h = grid->horizontalHeader();
        auto view = static_cast<QAbstractItemView *>(grid);
        const int cells = view->sizeHintForColumn(column);   // the widest cell shown, margins included
        // The item view pads cell text by the focus-frame margin plus one pixel on each side, so a
        // cell holding the whole code is at least the text width plus twice this.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        QVERIFY(cells >= grid->fontMetrics().horizontalAdvance(kCode) + 2 * margin);
        QVERIFY2(cells <= h->sectionSize(column),
                 qPrintable(QStringLiteral("%1 px for a code that needs %2").arg(h->sectionSize(column)).arg(cells)));
        if (neighbour >= 0)
            QVERIFY2(view->sizeHintForColumn(neighbour) <= h->sectionSize(neighbour),
                     qPrintable(QStringLiteral("column %1: %2 px for cells that need %3")
                                    .arg(neighbour)
                                    .arg(h->sectionSize(neighbour))
                                    .arg(view->sizeHintForColumn(neighbour))));
        // The titles whole too, and the columns in sight.
        for (const int c : {column, neighbour}) {
            if (c < 0)
                continue;
            QVERIFY(h->sectionSizeHint(c) <= h->sectionSize(c));
            QVERIFY2(h->sectionViewportPosition(c) + h->sectionSize(c) <= grid->viewport()->width(),
                     qPrintable(QStringLiteral("column %1 ends at %2 in a %3-px view")
                                    .arg(c)
                                    .arg(h->sectionViewportPosition(c) + h->sectionSize(c))
                                    .arg(grid->viewport()->width())));
        }
        // The name must sit whole in column 1, matched exactly.
        if (!name.isEmpty())
            QVERIFY(!grid->model()->match(grid->model()->index(0, 1), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty());

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/codefit_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
};

QTEST_MAIN(TestCodeFit)
#include "tst_codefit.moc"
