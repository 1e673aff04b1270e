// The validation window's lists: every column title stays whole, also when
// the list is long enough to show its scroll bar.
#include "app/UnitVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/validation.h"
#include "support/a11y.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {

// A line of text a widget drew, and the box its letters take.
struct DrawnLine {
    // This is the text as the paint engine received it in one text item.
    QString text;
    // The box is the text item's advance width and ascent plus descent, mapped through the
    // painter's transform at drawing time.
    QRectF box;
};

// A paint device that keeps the texts drawn on it, in the painter's
// coordinates, and draws nothing.
class TextCatcher : public QPaintDevice {
    // The engine records every text item. Pixmaps, polygons and paths are accepted and dropped.
    class Engine : public QPaintEngine {
    public:
        QList<DrawnLine> lines;
        QTransform transform;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            // The transform is replaced only when the painter marks it dirty. Boxes drawn
            // afterwards are mapped through the latest transform.
            if (state.state() & QPaintEngine::DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // The box is built from the baseline point. For example, a baseline at y 20 with
            // ascent 12 and descent 4 gives a box from y 8 to y 24.
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            lines.append({item.text(), transform.mapRect(box)});
        }
        Type type() const override { return QPaintEngine::User; }
    };

public:
    explicit TextCatcher(const QSize &size) : m_size(size) {}
    // The engine is mutable because paintEngine() is const but must hand out a writable engine.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<DrawnLine> lines() const { return m_engine.lines; }

protected:
    // The device reports a fixed 96 dpi, a pixel ratio of 1 and the size given at construction.
    // Text is therefore laid out as on a plain 96-dpi device.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        default: return 0;
        }
    }

private:
    QSize m_size;
    mutable Engine m_engine;
};

// The texts the widget draws, in its own coordinates.
QList<DrawnLine> drawnLines(QWidget *w)
{
    TextCatcher catcher(w->size());
    // With no render flags, neither the window background nor child widgets are drawn. Only the
    // widget's own texts are caught.
    w->render(&catcher, QPoint(), QRegion(), QWidget::RenderFlags());
    return catcher.lines();
}

} // namespace

class TestValLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<ShowFixture> m_fx;

    // A missing grid calls qFatal, which stops the whole run instead of failing a single check.
    QTableView *grid(const QString &name)
    {
        auto *g = FormVal->findChild<QTableView *>(name);
        if (!g)
            qFatal("no grid %s", qPrintable(name));
        return g;
    }

private slots:
    void initTestCase()
    {
        InitShowApplication();   // the type faces the program uses
    }
    void init()
    {
        // init runs before each test function and each data row, so every row starts from a fresh
        // fixture.
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
    }
    void cleanup()
    {
        // FormVal is checked because it may not exist when a row fails early. The window is hidden
        // before the fixture it belongs to is released.
        if (FormVal)
            FormVal->hide();
        m_fx.reset();
    }

    void fieldsAndButtonsAreNamed()
    {
        checkFieldsAndButtonsNamed(FormVal);
    }

    // The regional fields and the import list (empty until a file is opened)
    // keep room for the largest code the regional table takes (ten digits),
    // and so for every shorter one.
    void regionalCodeFits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // 2147483647 is the largest int, which has ten digits.
        QTest::newRow("movement's regional field, ten digits") << "EditReg" << "2147483647";
        QTest::newRow("range's regional field, ten digits") << "EditRG" << "2147483647";
        QTest::newRow("import list, ten digits") << "DBGrid1" << "2147483647";
    }
    void regionalCodeFits()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        FormVal->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormVal));
        auto *widget = FormVal->findChild<QWidget *>(name);
        QVERIFY(widget);
        // The code's width is measured in the widget's own font, the same font it would be drawn
        // in.
        const int text = widget->fontMetrics().horizontalAdvance(code);
        int room = 0;
        if (auto *e = qobject_cast<QLineEdit *>(widget)) {
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.rect = e->rect();
            opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
            opt.state |= QStyle::State_Sunken;
            // The room in an edit is the style's contents rectangle minus the edit's text margins.
            // From that, two pixels are taken on each side. For example, 100 px of contents leaves
            // 96.
            const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
            room = contents.width() - 2 * 2;   // the edit keeps two pixels free on either side
            e->setText(code);
        } else {
            auto *g = qobject_cast<QTableView *>(widget);
            QVERIFY(g);
            // Column 5 must be the regional column, titled "Reg".
            QCOMPARE(g->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Reg"));
            // The room in a cell is the section width minus one focus-frame margin plus one pixel
            // on each side. For example, with a 90 px section and a margin of 2, the room is 84.
            room = g->horizontalHeader()->sectionSize(5) - 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        }
        QVERIFY2(text <= room, qPrintable(QStringLiteral("%1 px of text in %2 px").arg(text).arg(room)));
    }

    // The regional's name beside the narrower field still shows whole: every
    // letter drawn, each line inside the label, a name without spaces and
    // one of the widest letters included.
    void regionalNameFits_data()
    {
        QTest::addColumn<QString>("name");   // the 30 characters a name may have
        QTest::newRow("with spaces") << "REGIONAL DE SÃO JOSÉ DOS MATOS";
        QTest::newRow("without spaces") << "REGIONALDESAOJOSEDOSMATOSNORTE";
        QTest::newRow("widest letters") << QString(30, QLatin1Char('W'));
        QTest::newRow("widest, one short word first") << (QStringLiteral("W ") + QString(28, QLatin1Char('W')));
        QTest::newRow("short name") << "Centro";
    }
    void regionalNameFits()
    {
        QFETCH(QString, name);
        FormVal->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormVal));
        auto *l = FormVal->findChild<QLabel *>(QStringLiteral("LabelReg"));
        QVERIFY(l);
        l->setText(name);
        // The label must keep the text exactly as set, with nothing cut or elided.
        QCOMPARE(l->text(), name);
        QCOMPARE(l->font().pixelSize(), 16);   // the label's type stays as designed
        const QList<DrawnLine> lines = drawnLines(l);
        QString shown;
        for (const DrawnLine &line : lines)
            shown += line.text;
        // Spaces are ignored in this comparison, since a space at a wrap may not be drawn. Every
        // other letter must appear, in order.
        QCOMPARE(shown.remove(QLatin1Char(' ')), QString(name).remove(QLatin1Char(' ')));
        const QRect room = l->contentsRect();
        // Each line's box is rounded outward to whole pixels and must lie inside the label's
        // contents rectangle.
        for (const DrawnLine &line : lines)
            QVERIFY2(room.contains(line.box.toAlignedRect()),
                     qPrintable(QStringLiteral("\"%1\" drawn at %2,%3 %4 x %5 in a label of %6 x %7")
                                    .arg(line.text)
                                    .arg(line.box.left())
                                    .arg(line.box.top())
                                    .arg(line.box.width())
                                    .arg(line.box.height())
                                    .arg(room.width())
                                    .arg(room.height())));
        // The height the label needs at its current width must not exceed the height it has.
        QVERIFY2(l->heightForWidth(l->width()) <= l->height(),
                 qPrintable(QStringLiteral("%1 px high in %2").arg(l->heightForWidth(l->width())).arg(l->height())));
        // Clear of the code's field beside it.
        QVERIFY(!l->geometry().intersects(FormVal->findChild<QWidget *>(QStringLiteral("EditReg"))->geometry()));

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            FormVal->grab().save(shots + QStringLiteral("/val_name_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    // The name stands in the middle of the label's height, as the code in
    // the field beside it, over one line or two.
    void regionalNameCentred_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << "Centro" << 1;
        QTest::newRow("two lines") << "REGIONAL DE SÃO JOSÉ DOS MATOS" << 2;
    }
    void regionalNameCentred()
    {
        QFETCH(QString, name);
        QFETCH(int, lines);
        FormVal->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormVal));
        auto *l = FormVal->findChild<QLabel *>(QStringLiteral("LabelReg"));
        QVERIFY(l);
        // The label itself must centre vertically. The drawn lines are measured after that.
        QVERIFY(l->alignment() & Qt::AlignVCenter);
        l->setText(name);
        const QList<DrawnLine> drawn = drawnLines(l);
        // "Centro" must fit on one line, while the 30-character name must wrap into exactly two.
        QCOMPARE(drawn.size(), lines);
        QRectF block;
        for (const DrawnLine &line : drawn)
            block |= line.box;
        const QRect room = l->contentsRect();
        const double middle = room.top() + room.height() / 2.0;
        // QRect's bottom is inclusive, so one pixel is added to get the gap below the last line.
        const double gapAbove = block.top() - room.top(), gapBelow = room.bottom() + 1 - block.bottom();
        // The block's centre may be at most 1 px from the middle. For example, with a contents
        // rectangle of top 0 and height 40, the centre must lie between 19 and 21.
        QVERIFY2(qAbs(block.center().y() - middle) <= 1.0,
                 qPrintable(QStringLiteral("lines from %1 to %2 in a label of %3 px: %4 px above, %5 below")
                                .arg(block.top())
                                .arg(block.bottom())
                                .arg(room.height())
                                .arg(gapAbove)
                                .arg(gapBelow)));
    }

    void titlesFitWithScrollBar_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("code");   // the regional of every card
        // The largest code the regional table takes, and so every shorter one.
        QTest::newRow("saved validations, short, ten digits") << "GridValidadas" << 3 << 2147483647;
        QTest::newRow("saved validations, scroll bar, ten digits") << "GridValidadas" << 200 << 2147483647;
        QTest::newRow("movement, short, ten digits") << "GridVal" << 3 << 2147483647;
        QTest::newRow("movement, scroll bar, ten digits") << "GridVal" << 200 << 2147483647;
    }
    void titlesFitWithScrollBar()
    {
        QFETCH(QString, gridName);
        QFETCH(int, rows);
        QFETCH(int, code);
        const QString codeText = QString::number(code);
        for (int i = 1; i <= rows; ++i) {
            if (gridName == QLatin1String("GridValidadas")) {
                // Saved validations go straight into the database. Their third and fourth fields
                // are 1 + i / 101 and i % 101, so row 150 gets 2 and 49.
                DM->DBRegLoc.exec(validation::insertRowSQL(),
                                  {i, dg11(QString::number(i)).toInt(), 1 + i / 101, i % 101, code, QStringLiteral("12345")});
            } else {
                // Movement rows are added through the table, one append and post per card, setting
                // the same six fields by name.
                Table *t = DM->TableVal;
                t->append();
                t->fieldByName(QStringLiteral("Numero")).setAsInteger(i);
                t->fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QString::number(i)).toInt());
                t->fieldByName(QStringLiteral("Lote")).setAsInteger(1 + i / 101);
                t->fieldByName(QStringLiteral("Lan")).setAsInteger(i % 101);
                t->fieldByName(QStringLiteral("CodAut")).setAsString(QStringLiteral("12345"));
                t->fieldByName(QStringLiteral("Regional")).setAsInteger(code);
                t->post();
            }
        }
        // The query is reopened so it shows the rows just inserted into the database.
        DM->QueryVal->close();
        DM->QueryVal->open();
        QVERIFY(showActive(FormVal));
        QTableView *g = grid(gridName);
        QCOMPARE(g->model()->rowCount(), rows);
        // QTRY is used because the scroll bar appears only after layout settles. With more than 10
        // rows it must be visible; with 3 rows it must not be.
        QTRY_COMPARE(g->verticalScrollBar()->isVisible(), rows > 10);
        QHeaderView *h = g->horizontalHeader();
        // The grid must have exactly six columns, with the regional column at index 5.
        QCOMPARE(h->count(), 6);
        int total = 0;
        for (int c = 0; c < h->count(); ++c) {
            const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
            const int textWidth = h->fontMetrics().horizontalAdvance(title);
            const int wanted = h->sectionSizeHint(c);   // the title and the style's margins
            QVERIFY2(h->sectionSize(c) >= wanted,
                     qPrintable(QStringLiteral("\"%1\": %2 px for %3 px of text (%4 with margins)")
                                    .arg(title)
                                    .arg(h->sectionSize(c))
                                    .arg(textWidth)
                                    .arg(wanted)));
            total += h->sectionSize(c);
        }
        // No column pushed out of sight: the titles share the visible width.
        QVERIFY2(total <= g->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(total).arg(g->viewport()->width())));
        QVERIFY(!g->horizontalScrollBar()->isVisible());

        // The regional code shows whole in its column.
        QCOMPARE(g->model()->headerData(5, Qt::Horizontal).toString().left(3), QStringLiteral("Reg"));
        QCOMPARE(g->model()->index(0, 5).data().toString(), codeText);
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        // The cast reaches the public declaration in QAbstractItemView. The virtual call still
        // runs the table view's own measure of column 5.
        const int cells = static_cast<QAbstractItemView *>(g)->sizeHintForColumn(5);   // the widest cell drawn
        QVERIFY(cells >= g->fontMetrics().horizontalAdvance(codeText));
        QVERIFY2(cells <= h->sectionSize(5), qPrintable(QStringLiteral("%1 px for a code that needs %2").arg(h->sectionSize(5)).arg(cells)));
        // The code plus a focus margin and one pixel on each side must fit the section. For
        // example, 70 px of text with a margin of 2 needs 76 px.
        QVERIFY(g->fontMetrics().horizontalAdvance(codeText) + 2 * margin <= h->sectionSize(5));

        // A picture of the window, for a look by eye, when asked for.
        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            FormVal->grab().save(shots + QStringLiteral("/val_%1_%2_%3.png").arg(gridName).arg(rows).arg(codeText.size()));
    }
};

QTEST_MAIN(TestValLayout)
#include "tst_val_layout.moc"
