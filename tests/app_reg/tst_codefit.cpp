// A nine-digit regional code, the widest the program takes, is printed and
// listed whole wherever a regional code is shown: in its report box, in its
// own type face, clear of the texts beside it, and in its list column
// without an ellipsis.
#include "app/ShowApp.h"
#include "app/UnitGiro.h"
#include "app/UnitRReg.h"
#include "app/UnitReg.h"
#include "app/UnitRelGiro.h"
#include "app/UnitRelSor.h"
#include "app/UnitRelVal.h"
#include "app/UnitSorteio.h"
#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "data/luckyspin.h"
#include "platform/report.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QtTest>

namespace {

const QString kCode = QStringLiteral("999999999");
const int kCodeValue = 999999999;
const QString kLongName = QStringLiteral("REGIONAL DE SÃO JOSÉ DOS MATOS");   // the 30 characters a name may have

struct DrawnText {
    QRectF box;
    QString text;
    QFont font;
};

// Every text the report draws on its first page.
std::vector<DrawnText> drawnTexts(Report &report, QSizeF *printable = nullptr)
{
    std::vector<DrawnText> texts;
    setReportTextHook([&texts](const QRectF &box, const QString &text, const QFont &font) {
        texts.push_back({box, text, font});
    });
    RenderReportPage(report, 1);
    setReportTextHook(nullptr);
    if (printable)
        *printable = reportPrintableRect(report).size();
    return texts;
}

void addSpins(int count)
{
    for (int i = 1; i <= count; ++i)
        luckyspin::appendSpin(*DM->TableRod, luckyspin::makeSpinRecord(i, {123456, 12, 34, kCodeValue}));
}

} // namespace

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
        QTest::newRow("sold-cards summary") << "summary";
        QTest::newRow("regional table") << "regionals";
        QTest::newRow("lucky spin") << "spins";
        QTest::newRow("draw report") << "draw";
    }
    void reportBoxHoldsCode()
    {
        QFETCH(QString, report);
        std::unique_ptr<Report> owned;
        Report *r = nullptr;
        if (report == QLatin1String("summary")) {
            auto summary = std::make_unique<RelValReport>();
            summary->lines = {{kCodeValue, kLongName, 123456}, {3, QStringLiteral("Centro"), 5}, {0, QStringLiteral("Não cadastrada"), 2}};
            r = (owned = std::move(summary)).get();
        } else if (report == QLatin1String("regionals")) {
            auto table = std::make_unique<RegionalTableReport>();
            table->rows = {{kCode, kLongName}};
            table->issued = QDate(2026, 12, 13);
            r = (owned = std::move(table)).get();
        } else if (report == QLatin1String("spins")) {
            addSpins(1);
            r = FormRelGiro->SpinReport;
        } else {
            auto draw = std::make_unique<TDrawReport>();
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
            QVERIFY(SaveReportPdf(*r, shots + QStringLiteral("/codefit_%1.pdf").arg(report)));

        // The code drawn whole (no ellipsis), once.
        const auto code = std::find_if(texts.begin(), texts.end(), [](const DrawnText &t) { return t.text == kCode; });
        QVERIFY2(code != texts.end(), "no whole nine-digit code on the page");
        QCOMPARE(std::count_if(texts.begin(), texts.end(), [](const DrawnText &t) { return t.text.contains(QStringLiteral("9999")); }), 1);
        // Its box takes it in its own type face, and stays on the page.
        const double width = QFontMetricsF(code->font).horizontalAdvance(kCode);
        QVERIFY2(width <= code->box.width(),
                 qPrintable(QStringLiteral("%1 units of code in a %2-unit box").arg(width).arg(code->box.width())));
        QVERIFY(code->box.left() >= 0 && code->box.right() <= printable.width());
        // No text of the same line shares its box.
        for (const DrawnText &t : texts) {
            if (&t == &*code)
                continue;
            QVERIFY2(!t.box.intersects(code->box),
                     qPrintable(QStringLiteral("\"%1\" at %2..%3 runs into the code at %4..%5")
                                    .arg(t.text)
                                    .arg(t.box.left())
                                    .arg(t.box.right())
                                    .arg(code->box.left())
                                    .arg(code->box.right())));
        }
    }

    void listColumnHoldsCode_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("neighbour");   // a column beside it that must stay whole too (-1: none)
        QTest::newRow("regional table") << "regionals" << 1 << 0 << "Código" << -1;
        QTest::newRow("regional table, scroll bar") << "regionals" << 30 << 0 << "Código" << -1;
        QTest::newRow("lucky spin") << "spins" << 1 << 4 << "Reg" << 1;
        QTest::newRow("lucky spin, scroll bar") << "spins" << 30 << 4 << "Reg" << 1;
        QTest::newRow("draw window's winners") << "winners" << 1 << 3 << "Reg" << 0;
        QTest::newRow("draw window's winners, scroll bar") << "winners" << 30 << 3 << "Reg" << 0;
    }
    void listColumnHoldsCode()
    {
        QFETCH(QString, list);
        QFETCH(int, rows);
        QFETCH(int, column);
        QFETCH(QString, title);
        QFETCH(int, neighbour);
        QWidget *window = nullptr;
        QTableView *grid = nullptr;
        if (list == QLatin1String("regionals")) {
            for (int i = 0; i < rows; ++i)
                DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {kCodeValue - i, kLongName.left(20)});
            DM->QueryReg->close();
            DM->QueryReg->open();
            window = FormReg;
            grid = control<QTableView>(FormReg, "DBGrid1");
        } else if (list == QLatin1String("spins")) {
            addSpins(rows);
            window = FormGiro;
            grid = control<QTableView>(FormGiro, "DBGrid1");
        } else {
            Table *ganha = DM->TableGanha;
            ganha->close();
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
            control<QWidget>(FormSorteio, "PanelGanha")->show();
        }
        QVERIFY(grid);
        QVERIFY(showActive(window));
        QCOMPARE(grid->model()->rowCount(), rows);
        QTRY_COMPARE(grid->verticalScrollBar()->isVisible(), rows > 10);
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), title);
        QVERIFY(!grid->model()->match(grid->model()->index(0, column), Qt::DisplayRole, kCode, 1, Qt::MatchExactly).isEmpty());

        QHeaderView *h = grid->horizontalHeader();
        auto view = static_cast<QAbstractItemView *>(grid);
        const int cells = view->sizeHintForColumn(column);   // the widest cell shown, margins included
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
        // The title whole too, and the column in sight.
        QVERIFY(h->sectionSizeHint(column) <= h->sectionSize(column));
        QVERIFY2(h->sectionViewportPosition(column) + h->sectionSize(column) <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("column ends at %1 in a %2-px view")
                                .arg(h->sectionViewportPosition(column) + h->sectionSize(column))
                                .arg(grid->viewport()->width())));

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/codefit_%1_%2.png").arg(list).arg(rows));
    }
};

QTEST_MAIN(TestCodeFit)
#include "tst_codefit.moc"
