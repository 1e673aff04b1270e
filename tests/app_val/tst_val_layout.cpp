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
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtTest>

#include <algorithm>

class TestValLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<ShowFixture> m_fx;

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
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
    }
    void cleanup()
    {
        if (FormVal)
            FormVal->hide();
        m_fx.reset();
    }

    void fieldsAndButtonsAreNamed()
    {
        checkFieldsAndButtonsNamed(FormVal);
    }

    // The regional fields and the import list (empty until a file is opened)
    // keep room for a nine-digit code.
    void regionalCodeFits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("movement's regional field") << "EditReg";
        QTest::newRow("range's regional field") << "EditRG";
        QTest::newRow("import list") << "DBGrid1";
    }
    void regionalCodeFits()
    {
        QFETCH(QString, name);
        FormVal->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormVal));
        auto *widget = FormVal->findChild<QWidget *>(name);
        QVERIFY(widget);
        const int text = widget->fontMetrics().horizontalAdvance(QStringLiteral("999999999"));
        int room = 0;
        if (auto *e = qobject_cast<QLineEdit *>(widget)) {
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.rect = e->rect();
            opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
            opt.state |= QStyle::State_Sunken;
            const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
            room = contents.width() - 2 * 2;   // the edit keeps two pixels free on either side
            e->setText(QStringLiteral("999999999"));
        } else {
            auto *g = qobject_cast<QTableView *>(widget);
            QVERIFY(g);
            QCOMPARE(g->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Reg"));
            room = g->horizontalHeader()->sectionSize(5) - 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        }
        QVERIFY2(text <= room, qPrintable(QStringLiteral("%1 px of text in %2 px").arg(text).arg(room)));
    }

    // The regional's name beside the narrower field still shows whole.
    void regionalNameFits()
    {
        FormVal->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormVal));
        auto *l = FormVal->findChild<QLabel *>(QStringLiteral("LabelReg"));
        QVERIFY(l);
        l->setText(QStringLiteral("REGIONAL DE SÃO JOSÉ DOS MATOS"));   // the 30 characters a name may have
        QCOMPARE(l->text().size(), 30);
        const int oneLine = l->fontMetrics().horizontalAdvance(l->text());
        QVERIFY2(l->wordWrap() || oneLine <= l->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(oneLine).arg(l->contentsRect().width())));
        QVERIFY2(l->heightForWidth(l->width()) <= l->height(),
                 qPrintable(QStringLiteral("%1 px high in %2").arg(l->heightForWidth(l->width())).arg(l->height())));
    }

    void titlesFitWithScrollBar_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<int>("rows");
        QTest::newRow("saved validations, short") << "GridValidadas" << 3;
        QTest::newRow("saved validations, scroll bar") << "GridValidadas" << 200;
        QTest::newRow("movement, short") << "GridVal" << 3;
        QTest::newRow("movement, scroll bar") << "GridVal" << 200;
    }
    void titlesFitWithScrollBar()
    {
        QFETCH(QString, gridName);
        QFETCH(int, rows);
        for (int i = 1; i <= rows; ++i) {
            if (gridName == QLatin1String("GridValidadas")) {
                DM->DBRegLoc.exec(validation::insertRowSQL(),
                                  {i, dg11(QString::number(i)).toInt(), 1 + i / 101, i % 101, 999999999, QStringLiteral("12345")});
            } else {
                Table *t = DM->TableVal;
                t->append();
                t->fieldByName(QStringLiteral("Numero")).setAsInteger(i);
                t->fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QString::number(i)).toInt());
                t->fieldByName(QStringLiteral("Lote")).setAsInteger(1 + i / 101);
                t->fieldByName(QStringLiteral("Lan")).setAsInteger(i % 101);
                t->fieldByName(QStringLiteral("CodAut")).setAsString(QStringLiteral("12345"));
                t->fieldByName(QStringLiteral("Regional")).setAsInteger(999999999);
                t->post();
            }
        }
        DM->QueryVal->close();
        DM->QueryVal->open();
        QVERIFY(showActive(FormVal));
        QTableView *g = grid(gridName);
        QCOMPARE(g->model()->rowCount(), rows);
        QTRY_COMPARE(g->verticalScrollBar()->isVisible(), rows > 10);
        QHeaderView *h = g->horizontalHeader();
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

        // A nine-digit regional code shows whole in its column.
        QCOMPARE(g->model()->headerData(5, Qt::Horizontal).toString().left(3), QStringLiteral("Reg"));
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        const int cells = static_cast<QAbstractItemView *>(g)->sizeHintForColumn(5);   // the widest cell drawn
        QVERIFY(cells >= g->fontMetrics().horizontalAdvance(QStringLiteral("999999999")));
        QVERIFY2(cells <= h->sectionSize(5), qPrintable(QStringLiteral("%1 px for a code that needs %2").arg(h->sectionSize(5)).arg(cells)));
        QVERIFY(g->fontMetrics().horizontalAdvance(QStringLiteral("999999999")) + 2 * margin <= h->sectionSize(5));

        // A picture of the window, for a look by eye, when asked for.
        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            FormVal->grab().save(shots + QStringLiteral("/val_%1_%2.png").arg(gridName).arg(rows));
    }
};

QTEST_MAIN(TestValLayout)
#include "tst_val_layout.moc"
