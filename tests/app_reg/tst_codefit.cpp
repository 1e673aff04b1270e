// The largest regional code the regional table takes, 2147483647, is printed
// and listed whole wherever a regional code is shown: in its report box, in
// its own type face, clear of the texts beside it, and in its list column
// without an ellipsis. So is a name of the 30 characters the name column
// holds, wide letters and accents included, wherever a regional's name is
// printed or listed.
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

const QString kCode = QStringLiteral("2147483647");
const int kCodeValue = 2147483647;
const QString kLongName = QStringLiteral("REGIONAL DE SÃO JOSÉ DOS MATOS");   // the 30 characters a name may have
// Names of 30 characters: an operator's, and the widest letters there are.
const QString kMarketName = QStringLiteral("MERCADO MUNICIPAL DE MAGALHÃES");
const QString kWidestName = QString(30, QLatin1Char('M'));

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

// The text drawn whole (no ellipsis), in a box that takes it in its own type
// face and stays on the page, with no other text of the page in that box.
void wholeAndClear(const std::vector<DrawnText> &texts, const QString &wanted, const QSizeF &printable)
{
    const auto found = std::find_if(texts.begin(), texts.end(), [&wanted](const DrawnText &t) { return t.text == wanted; });
    QVERIFY2(found != texts.end(), qPrintable(QStringLiteral("\"%1\" is not drawn whole").arg(wanted)));
    const double width = QFontMetricsF(found->font).horizontalAdvance(wanted);
    QVERIFY2(width <= found->box.width(), qPrintable(QStringLiteral("%1 units of \"%2\" in a %3-unit box")
                                                         .arg(width)
                                                         .arg(wanted)
                                                         .arg(found->box.width())));
    QVERIFY(found->box.left() >= 0 && found->box.right() <= printable.width());
    for (const DrawnText &t : texts) {
        if (&t == &*found)
            continue;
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
        QTest::addColumn<QString>("name");   // the regional's name the report prints beside the code (empty: none)
        QTest::newRow("sold-cards summary") << "summary" << kLongName;
        QTest::newRow("sold-cards summary, accented name") << "summary" << kMarketName;
        QTest::newRow("sold-cards summary, widest name") << "summary" << kWidestName;
        QTest::newRow("regional table") << "regionals" << kLongName;
        QTest::newRow("regional table, accented name") << "regionals" << kMarketName;
        QTest::newRow("regional table, widest name") << "regionals" << kWidestName;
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
            summary->lines = {{kCodeValue, name, 123456}, {3, QStringLiteral("Centro"), 5}, {0, QStringLiteral("Não cadastrada"), 2}};
            r = (owned = std::move(summary)).get();
        } else if (report == QLatin1String("regionals")) {
            auto table = std::make_unique<RegionalTableReport>();
            table->rows = {{kCode, name}};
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
            QVERIFY(SaveReportPdf(*r, shots + QStringLiteral("/codefit_%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()))));

        QCOMPARE(std::count_if(texts.begin(), texts.end(), [](const DrawnText &t) { return t.text.contains(QStringLiteral("4836")); }), 1);
        wholeAndClear(texts, kCode, printable);
        if (QTest::currentTestFailed() || name.isEmpty())
            return;
        wholeAndClear(texts, name, printable);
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
        QTest::newRow("lucky spin") << "spins" << 1 << 4 << "Reg" << 1 << QString();
        QTest::newRow("lucky spin, scroll bar") << "spins" << 30 << 4 << "Reg" << 1 << QString();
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
        if (!name.isEmpty())
            QVERIFY(!grid->model()->match(grid->model()->index(0, 1), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty());

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/codefit_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
};

QTEST_MAIN(TestCodeFit)
#include "tst_codefit.moc"
