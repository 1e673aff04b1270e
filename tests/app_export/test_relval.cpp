// The sold-cards summary report: the main window's "Resumo de cartelas
// validadas" runs the summary over the saved validations and previews it.
#include "app/ShowApp.h"
#include "app/UnitMenu.h"
#include "app/UnitRelVal.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "platform/database.h"
#include "platform/report.h"
#include "support/boxes.h"
#include "support/fixture.h"

#include <QAction>
#include <QFontMetricsF>
#include <QtTest>

namespace {

// What one preview showed.
struct Shown {
    // Counts preview hook calls: 0 when an error stops the summary, 2 after two runs.
    int previews = 0;
    // Copied from the report at each preview, so only the last run's lines remain.
    std::vector<RelValLine> lines;
    std::vector<QImage> pages;
    // Each drawn text with its page, numbered from 1, and its rectangle; the layout checks read
    // positions from these.
    std::vector<RelValReport::DrawnText> texts;
    QString title;
};

// Card numbers continue from nextCard, which is advanced through the reference so later calls keep
// counting: from 1, five rows take cards 1 to 5 and leave 6. The other columns are fixed at 0, an
// empty string and the given regional.
void addValidations(int regional, int count, int &nextCard)
{
    for (int i = 0; i < count; ++i, ++nextCard)
        DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,?,?,?,?,?)"),
                    {nextCard, 0, 0, 0, QString(), regional});
}

void addRegional(int code, const QString &name)
{
    DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {code, name});
    // QueryReg is reopened after each change so it holds the new rows when the summary looks up
    // names.
    DM->QueryReg->close();
    DM->QueryReg->open();
}

void renameRegional(int code, const QString &name)
{
    DM->execSQL(QStringLiteral("UPDATE REGIONAIS SET REGIONAL = ? WHERE CODREG = ?"), {name, code});
    DM->QueryReg->close();
    DM->QueryReg->open();
}

// The texts drawn on a page inside a band of rows [top, bottom).
QStringList textsAt(const std::vector<RelValReport::DrawnText> &texts, int page, double top, double bottom)
{
    QStringList out;
    // Only the top edge is tested, so a band of [y, y + 1) picks the texts whose row starts at y,
    // in drawing order.
    for (const auto &t : texts)
        if (t.page == page && t.rect.top() >= top && t.rect.top() < bottom)
            out << t.text;
    return out;
}

// Page 0 matches any page; the first match in drawing order is returned, or null when the text was
// never drawn.
const RelValReport::DrawnText *find(const std::vector<RelValReport::DrawnText> &texts, const QString &text, int page = 0)
{
    for (const auto &t : texts)
        if (t.text == text && (page == 0 || t.page == page))
            return &t;
    return nullptr;
}

} // namespace

// Each test starts on a fresh fixture with an empty record of what was shown and card numbers from
// 1; the preview hook replaces the real preview with a capture.
class TestRelVal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countsPerRegional();
    void layoutOfTheLines();
    void noValidations();
    void renamedRegional();
    void deletedRegional();
    void unsavedMovementDoesNotCount();
    void manyRegionalsFlowOntoPages();
    void queryKeepsItsLastResult();
    void refusedQueryShowsErrorBeforePreview();
    void screenshot();

private:
    // The checks after this read m_shown directly, with no waiting, so the preview must happen
    // within trigger.
    void runSummary();
    std::unique_ptr<ShowFixture> m_show;
    Shown m_shown;
    int m_nextCard = 1;
};

void TestRelVal::initTestCase()
{
    InitShowApplication();
}

void TestRelVal::init()
{
    m_show = std::make_unique<ShowFixture>();
    QVERIFY(m_show->ok);
    m_shown = Shown();
    m_nextCard = 1;
    setReportPreviewHook([this](Report &r) {
        // A dynamic_cast on a reference throws std::bad_cast if a report of another type reaches
        // the hook.
        auto &report = dynamic_cast<RelValReport &>(r);
        ++m_shown.previews;
        m_shown.lines = report.lines;
        m_shown.pages = RenderReportPages(report);
        m_shown.texts = report.drawnTexts();
        m_shown.title = report.title;
    });
}

void TestRelVal::cleanup()
{
    // The hook is removed before the fixture goes, since its lambda captures this test object.
    setReportPreviewHook(nullptr);
    m_show.reset();
}

void TestRelVal::runSummary()
{
    auto *menuRes = FormMenu->findChild<QAction *>(QStringLiteral("MenuRes"));
    QVERIFY(menuRes);
    menuRes->trigger();
}

void TestRelVal::countsPerRegional()
{
    addRegional(3, QStringLiteral("Centro"));
    addRegional(7, QStringLiteral("Zona Norte"));
    // Regional 9 has no validations, so it gets no line.
    addRegional(9, QStringLiteral("Sem vendas"));
    addValidations(3, 5, m_nextCard);
    addValidations(0, 2, m_nextCard);
    addValidations(7, 5, m_nextCard);
    runSummary();

    QCOMPARE(m_shown.previews, 1);
    QCOMPARE(m_shown.title, QStringLiteral("Cartelas validadas por regional"));
    QCOMPARE(int(m_shown.lines.size()), 3);
    // Both fives before the two; each name of its own row; code 0 unnamed.
    QCOMPARE(m_shown.lines[0].quant, 5);
    QCOMPARE(m_shown.lines[1].quant, 5);
    QCOMPARE(m_shown.lines[2].quant, 2);
    // The two regionals with five cards may come in either order, so they are compared as a set.
    QSet<int> fives = {m_shown.lines[0].code.toInt(), m_shown.lines[1].code.toInt()};
    QCOMPARE(fives, (QSet<int>{3, 7}));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(m_shown.lines[i].name, m_shown.lines[i].code.toInt() == 3 ? QStringLiteral("Centro") : QStringLiteral("Zona Norte"));
    QCOMPARE(m_shown.lines[2].code.toInt(), 0);
    QCOMPARE(m_shown.lines[2].name, QStringLiteral("Não cadastrada"));

    // The printed summary.
    QCOMPARE(int(m_shown.pages.size()), 1);
    const auto *listed = find(m_shown.texts, QStringLiteral("Regionais listadas:"));
    const auto *total = find(m_shown.texts, QStringLiteral("Total de cartelas validadas:"));
    QVERIFY(listed && total);
    const QStringList summary = textsAt(m_shown.texts, 1, listed->rect.top(), listed->rect.top() + 1);
    // 3 regionals and 12 cards, from 5 + 2 + 5.
    QCOMPARE(summary, (QStringList{"Regionais listadas:", "3", "Total de cartelas validadas:", "12"}));
    // The name look-up leaves the regionals' query on the last name found.
    QCOMPARE(DM->QueryReg->fieldByName(QStringLiteral("CODREG")).asInteger(), m_shown.lines[1].code.toInt());
}

// What the layout must achieve, whatever its numbers: every text whole in
// its box, the boxes of a row side by side inside the page's width, each
// heading over its column, and the widest values a line can hold (the
// largest regional code, a name of 30 of the widest letters, the largest
// count) printed whole.
void TestRelVal::layoutOfTheLines()
{
    // The largest int, as the widest code a line may need to show.
    const int largestCode = 2147483647;
    const QString widestName(30, QLatin1Char('W'));
    const QString largestCount = QStringLiteral("99999");
    addRegional(largestCode, widestName);
    addValidations(largestCode, 3, m_nextCard);
    runSummary();
    const auto &t = m_shown.texts;
    using Drawn = RelValReport::DrawnText;
    // Detail lines use 13-pixel Arial and headings 12-pixel bold Arial; fits are measured in these
    // fonts.
    const QFont lineFont = reportFont(QStringLiteral("Arial"), 13);
    const QFont headingFont = reportFont(QStringLiteral("Arial"), 12, true);
    auto width = [](const QFont &f, const QString &text) { return QFontMetricsF(f).horizontalAdvance(text); };
    auto drawn = [&t](const QString &text) {
        const Drawn *d = find(t, text);
        if (!d)
            qWarning("\"%s\" not printed", qPrintable(text));
        return d;
    };
    // Boxes one after the other from the left, none over the next, all on the page.
    auto sideBySide = [](const QList<const Drawn *> &row) {
        for (int i = 0; i < row.size(); ++i) {
            if (row[i]->rect.left() < 0 || row[i]->rect.right() > RelValReport::kBandWidth)
                return false;
            if (i > 0 && row[i - 1]->rect.right() > row[i]->rect.left())
                return false;
        }
        return true;
    };

    // Header: the title, then "Emissão:" printed whole right before the date.
    const Drawn *title = drawn(QStringLiteral("Cartelas validadas por regional"));
    const Drawn *emission = drawn(QStringLiteral("Emissão:"));
    const Drawn *date = drawn(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QVERIFY(title && emission && date);
    QVERIFY(width(reportFont(QStringLiteral("Arial"), 16, true), title->text) <= title->rect.width());
    QVERIFY(width(headingFont, emission->text) <= emission->rect.width());
    QVERIFY(width(headingFont, date->text) <= date->rect.width());
    // The caption is set against the date; the title ends before it starts.
    QVERIFY(title->rect.left() + width(reportFont(QStringLiteral("Arial"), 16, true), title->text)
            <= emission->rect.right() - width(headingFont, emission->text));
    QVERIFY(sideBySide({emission, date}));
    QCOMPARE(emission->rect.top(), date->rect.top());

    // The detail line right under the header: code, name and count whole,
    // the name not cut short.
    const Drawn *code = drawn(QString::number(largestCode));
    const Drawn *name = drawn(widestName);
    const Drawn *count = drawn(QStringLiteral("3"));
    QVERIFY(code && name && count);
    // The first detail row starts exactly where the header ends.
    QCOMPARE(code->rect.top(), RelValReport::kHeaderHeight);
    QCOMPARE(textsAt(t, 1, code->rect.top(), code->rect.top() + 1), (QStringList{code->text, widestName, "3"}));
    QVERIFY(sideBySide({code, name, count}));
    QVERIFY2(width(lineFont, code->text) <= code->rect.width(), qPrintable(QString::number(code->rect.width())));
    QVERIFY2(width(lineFont, widestName) <= name->rect.width(),
             qPrintable(QStringLiteral("%1 for %2").arg(name->rect.width()).arg(width(lineFont, widestName))));
    QVERIFY(width(lineFont, largestCount) <= count->rect.width());

    // Each heading in the strip, whole, over its column.
    const Drawn *headCode = drawn(QStringLiteral("Código"));
    const Drawn *headName = drawn(QStringLiteral("Regional"));
    const Drawn *headCount = drawn(QStringLiteral("Cartelas validadas"));
    QVERIFY(headCode && headName && headCount);
    QVERIFY(sideBySide({headCode, headName, headCount}));
    const QList<std::pair<const Drawn *, const Drawn *>> columns{{headCode, code}, {headName, name}, {headCount, count}};
    for (const auto &[heading, column] : columns) {
        QVERIFY2(width(headingFont, heading->text) <= heading->rect.width(), qPrintable(heading->text));
        // A heading counts as over its column when its left edge lies in [left, right) of the
        // column's box.
        QVERIFY2(heading->rect.left() >= column->rect.left() && heading->rect.left() < column->rect.right(),
                 qPrintable(heading->text));
        QVERIFY(heading->rect.bottom() <= RelValReport::kHeaderHeight);
    }

    // The summary right under the one line: each caption whole, followed by
    // its number, room for the largest.
    const Drawn *listed = drawn(QStringLiteral("Regionais listadas:"));
    const Drawn *total = drawn(QStringLiteral("Total de cartelas validadas:"));
    QVERIFY(listed && total);
    // With one detail row, the summary starts one detail height below the header.
    QCOMPARE(listed->rect.top(), RelValReport::kHeaderHeight + RelValReport::kDetailHeight);
    const QStringList summary = textsAt(t, 1, listed->rect.top(), listed->rect.top() + 1);
    QCOMPARE(summary, (QStringList{"Regionais listadas:", "1", "Total de cartelas validadas:", "3"}));
    QList<const Drawn *> summaryRow;
    for (const auto &d : t)
        if (d.page == 1 && d.rect.top() == listed->rect.top())
            summaryRow << &d;
    QVERIFY(sideBySide(summaryRow));
    QVERIFY(width(lineFont, listed->text) <= listed->rect.width());
    QVERIFY(width(lineFont, total->text) <= total->rect.width());
    QCOMPARE(summaryRow.size(), 4);
    // The summary numbers are bold 13-pixel text and need room for 99999.
    for (const Drawn *number : {summaryRow[1], summaryRow[3]})
        QVERIFY(width(reportFont(QStringLiteral("Arial"), 13, true), largestCount) <= number->rect.width());

    // Footer: "Página " followed by the number, at the foot of the page.
    const Drawn *pageCaption = drawn(QStringLiteral("Página "));
    QVERIFY(pageCaption);
    QVERIFY(pageCaption->rect.top() > 1000);
    QList<const Drawn *> footer;
    for (const auto &d : t)
        if (d.page == 1 && d.rect.top() == pageCaption->rect.top())
            footer << &d;
    // The footer row holds exactly two texts, the caption and the page number 1.
    QCOMPARE(footer.size(), 2);
    QCOMPARE(footer[1]->text, QStringLiteral("1"));
    QVERIFY(sideBySide(footer));
    QVERIFY(width(reportFont(QStringLiteral("Arial"), 11), pageCaption->text) <= pageCaption->rect.width());
}

// With no validations there are no lines, yet one page still shows the header, the footer and a
// summary of zeros.
void TestRelVal::noValidations()
{
    runSummary();
    QCOMPARE(m_shown.previews, 1);
    QVERIFY(m_shown.lines.empty());
    QCOMPARE(int(m_shown.pages.size()), 1);
    const auto &t = m_shown.texts;
    QVERIFY(find(t, QStringLiteral("Cartelas validadas por regional")));
    QVERIFY(find(t, QStringLiteral("Página ")));
    const auto *listed = find(t, QStringLiteral("Regionais listadas:"));
    QVERIFY(listed);
    QCOMPARE(textsAt(t, 1, listed->rect.top(), listed->rect.top() + 1),
             (QStringList{"Regionais listadas:", "0", "Total de cartelas validadas:", "0"}));
}

void TestRelVal::renamedRegional()
{
    addRegional(4, QStringLiteral("Antigo"));
    addValidations(4, 2, m_nextCard);
    runSummary();
    QCOMPARE(m_shown.lines[0].name, QStringLiteral("Antigo"));
    // The second run must show the new name; the count stays at 2 and the earlier lines are
    // replaced.
    renameRegional(4, QStringLiteral("Novo nome"));
    runSummary();
    QCOMPARE(m_shown.previews, 2);
    QCOMPARE(int(m_shown.lines.size()), 1);
    QCOMPARE(m_shown.lines[0].name, QStringLiteral("Novo nome"));
    QCOMPARE(m_shown.lines[0].quant, 2);
}

void TestRelVal::deletedRegional()
{
    addRegional(5, QStringLiteral("Fechada"));
    addValidations(5, 4, m_nextCard);
    // The validations stay while the regional is deleted, so its code is still listed with the
    // fallback name.
    DM->execSQL(QStringLiteral("DELETE FROM REGIONAIS WHERE CODREG = ?"), {5});
    DM->QueryReg->close();
    DM->QueryReg->open();
    runSummary();
    QCOMPARE(int(m_shown.lines.size()), 1);
    QCOMPARE(m_shown.lines[0].code.toInt(), 5);
    QCOMPARE(m_shown.lines[0].name, QStringLiteral("Não cadastrada"));
    QCOMPARE(m_shown.lines[0].quant, 4);
}

void TestRelVal::unsavedMovementDoesNotCount()
{
    addValidations(2, 1, m_nextCard);
    // A typed card still in the movement.
    Table *movement = DM->TableVal;
    movement->append();
    movement->fieldByName(QStringLiteral("Numero")).setAsInteger(500);
    // The digit comes from dg11 on the card's text, as a typed card would have it.
    movement->fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QStringLiteral("500")).toInt());
    movement->fieldByName(QStringLiteral("Lote")).setAsInteger(0);
    movement->fieldByName(QStringLiteral("Lan")).setAsInteger(0);
    movement->fieldByName(QStringLiteral("Regional")).setAsInteger(2);
    movement->post();
    // Even after post on TableVal, the summary counts only the one saved validation for regional
    // 2.
    runSummary();
    QCOMPARE(int(m_shown.lines.size()), 1);
    QCOMPARE(m_shown.lines[0].quant, 1);
}

void TestRelVal::manyRegionalsFlowOntoPages()
{
    // 60 regionals with different counts: the lines run onto a second page,
    // each page with its header and footer, the summary at the end.
    for (int code = 1; code <= 60; ++code) {
        addRegional(code, QStringLiteral("Regional %1").arg(code));
        // code % 7 + 1 gives counts from 1 to 7: code 6 gets 7 and code 7 gets 1. Over 60 codes
        // that is 8 full cycles of 28 plus 2 + 3 + 4 + 5, 238 cards in all.
        addValidations(code, code % 7 + 1, m_nextCard);
    }
    runSummary();
    QCOMPARE(int(m_shown.lines.size()), 60);
    for (size_t i = 1; i < m_shown.lines.size(); ++i)
        QVERIFY(m_shown.lines[i - 1].quant >= m_shown.lines[i].quant);
    long long total = 0;
    for (const RelValLine &l : m_shown.lines) {
        total += l.quant;
        QCOMPARE(l.name, QStringLiteral("Regional %1").arg(l.code.toInt()));
    }
    QCOMPARE(int(m_shown.pages.size()), 2);
    for (int page = 1; page <= 2; ++page) {
        QVERIFY(find(m_shown.texts, QStringLiteral("Cartelas validadas por regional"), page));
        QVERIFY(find(m_shown.texts, QStringLiteral("Página "), page));
        bool numbered = false;
        for (const auto &t : m_shown.texts)
            numbered = numbered || (t.page == page && t.rect.left() == 624.0 && t.text == QString::number(page));
        QVERIFY(numbered);
    }
    const auto *listed = find(m_shown.texts, QStringLiteral("Regionais listadas:"));
    QVERIFY(listed);
    QCOMPARE(listed->page, 2);
    QCOMPARE(textsAt(m_shown.texts, 2, listed->rect.top(), listed->rect.top() + 1),
             (QStringList{"Regionais listadas:", "60", "Total de cartelas validadas:", QString::number(total)}));
}

void TestRelVal::queryKeepsItsLastResult()
{
    addValidations(1, 3, m_nextCard);
    runSummary();
    // After the report the query stays open with its last result and SQL, trailing "; " included.
    QVERIFY(FormRelVal->QueryRelVal->active());
    QCOMPARE(FormRelVal->QueryRelVal->recordCount(), 1);
    QCOMPARE(FormRelVal->QueryRelVal->sql(),
             QStringLiteral("SELECT REGIONAL,COUNT(*) AS QUANT FROM VALIDADAS GROUP BY REGIONAL ORDER BY QUANT DESC; "));
    // More validations: the query shows them only when the summary runs again.
    addValidations(8, 2, m_nextCard);
    // New rows do not reach the open result; only running the summary again requeries it, giving 2
    // rows.
    QCOMPARE(FormRelVal->QueryRelVal->recordCount(), 1);
    runSummary();
    QCOMPARE(FormRelVal->QueryRelVal->recordCount(), 2);
    QCOMPARE(int(m_shown.lines.size()), 2);
}

void TestRelVal::refusedQueryShowsErrorBeforePreview()
{
    // These two are closed before VALIDADAS is dropped.
    DM->QueryVal->close();
    DM->QueryGiro->close();
    DM->execSQL(QStringLiteral("DROP TABLE VALIDADAS"));
    BoxAnswerer boxes;
    runSummary();
    QTRY_COMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral(" QuelvoShow "));
    QVERIFY(boxes.seen[0].text.contains(QStringLiteral("VALIDADAS")));
    // The error box comes first and no preview follows.
    QCOMPARE(m_shown.previews, 0);
}

void TestRelVal::screenshot()
{
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("QUELVO_SCREENSHOT_DIR not set");
    addRegional(3, QStringLiteral("Centro"));
    addRegional(7, QStringLiteral("Zona Norte"));
    addRegional(11, QStringLiteral("Regional com um nome bem comprido"));
    // The longest name and the largest code show how the widest values fit in the picture.
    addRegional(2147483647, QString(30, QLatin1Char('W')));   // the largest code, a name of the widest letters
    addValidations(3, 5, m_nextCard);
    addValidations(2147483647, 3, m_nextCard);
    addValidations(0, 2, m_nextCard);
    addValidations(7, 5, m_nextCard);
    addValidations(11, 1, m_nextCard);
    runSummary();
    QVERIFY(!m_shown.pages.empty());
    QVERIFY(m_shown.pages[0].save(dir + QStringLiteral("/relval.png")));
}

QTEST_MAIN(TestRelVal)
#include "test_relval.moc"
