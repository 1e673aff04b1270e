// Fitting a one-line title into its label by making the type smaller; the
// draw window's counters, whose widest count shows whole.
#include "app/TitleFit.h"
#include "app/UnitSorteio.h"
#include "support/fixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// The columns of a picture of `w` (drawn over nothing) that hold ink.
QList<int> inkColumns(QWidget *w)
{
    QImage shot(w->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    w->render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());   // the text alone, no background
    QList<int> columns;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (qAlpha(shot.pixel(x, y)) != 0) {
                columns << x;
                break;
            }
    return columns;
}

} // namespace

class TestTitleFit : public QObject {
    Q_OBJECT
private slots:
    void largestSizeThatFits_data();
    void largestSizeThatFits();
    void initTestCase();
    void countersShowTheWidestCountWhole_data();
    void countersShowTheWidestCountWhole();
};

void TestTitleFit::largestSizeThatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("short text keeps the largest size") << QStringLiteral("  1o. prêmio: Moto") << 608;
    QTest::newRow("22-character prize") << QStringLiteral("  1o. prêmio: Televisão 42 polegadas") << 608;
    QTest::newRow("40-character prize") << QStringLiteral("  12o. prêmio: Geladeira duplex frost free 450 litros !") << 608;
    QTest::newRow("60-character prize") << QStringLiteral("  15o. prêmio: ") + QString(60, QLatin1Char('M')) << 608;
    QTest::newRow("no room at all") << QStringLiteral("Prêmio") << 1;
    QTest::newRow("empty text") << QString() << 608;
}

void TestTitleFit::largestSizeThatFits()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFont font;
    font.setBold(true);
    const int largest = 37, smallest = 12;
    const int px = fittingPixelSize(font, text, width, largest, smallest);
    QVERIFY(px >= smallest && px <= largest);
    auto widthAt = [&](int size) {
        QFont f = font;   // bold, as given
        f.setPixelSize(size);
        return QFontMetrics(f).horizontalAdvance(text);
    };
    if (px > smallest)
        QVERIFY2(widthAt(px) <= width, qPrintable(QStringLiteral("%1 px: %2 > %3").arg(px).arg(widthAt(px)).arg(width)));
    if (px < largest)
        QVERIFY2(widthAt(px + 1) > width, "a larger size would have fitted");
}

void TestTitleFit::initTestCase()
{
    InitShowApplication();   // the type faces the program uses
}

// 99,999 sold cards: every counter of the draw window shows the count with
// each digit whole, clear of the border of the picture behind it, in one
// size that fills the counter.
void TestTitleFit::countersShowTheWidestCountWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Total chamadas") << "PanelTC";
    QTest::newRow("Faltam 3") << "PanelF3";
    QTest::newRow("Faltam 2") << "PanelF2";
    QTest::newRow("Falta 1") << "PanelF1";
    QTest::newRow("Ganhou") << "PanelGanhou";
}

void TestTitleFit::countersShowTheWidestCountWhole()
{
    QFETCH(QString, name);
    ShowFixture fx;
    QVERIFY(fx.ok);
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormSorteio));
    auto *counter = FormSorteio->findChild<QLabel *>(name);
    QVERIFY(counter);
    const QString widest = QStringLiteral("99999");
    counter->setText(widest);

    // The same label, with room to spare: all the ink of the count.
    QLabel loose(widest);
    loose.setFont(counter->font());
    loose.setAlignment(counter->alignment());
    loose.setWordWrap(counter->wordWrap());
    loose.resize(counter->width() * 3, counter->height());
    const QList<int> all = inkColumns(&loose);
    QVERIFY(!all.isEmpty());
    const int inkWidth = all.last() - all.first() + 1;

    const QList<int> shown = inkColumns(counter);
    QVERIFY(!shown.isEmpty());
    const QString where = QStringLiteral("%1 px type: ink from column %2 to %3 of %4 (the whole count takes %5)")
                              .arg(counter->font().pixelSize())
                              .arg(shown.first())
                              .arg(shown.last())
                              .arg(counter->width())
                              .arg(inkWidth);
    // The picture behind the counter has the counter's place; its border
    // takes the first and the last column.
    QVERIFY2(shown.first() > 0 && shown.last() < counter->width() - 1, qPrintable(where));
    QVERIFY2(shown.last() - shown.first() + 1 == inkWidth, qPrintable(where));
    // Not made smaller than it needs: the count fills most of the counter.
    QVERIFY2(inkWidth * 5 >= counter->width() * 4, qPrintable(where));

    // Every counter in the same size.
    for (const char *other : {"PanelTC", "PanelF3", "PanelF2", "PanelF1", "PanelGanhou"})
        QCOMPARE(FormSorteio->findChild<QLabel *>(QLatin1String(other))->font().pixelSize(), counter->font().pixelSize());

    const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
    if (!shots.isEmpty()) {
        for (const char *other : {"PanelTC", "PanelF3", "PanelF2", "PanelF1", "PanelGanhou"})
            FormSorteio->findChild<QLabel *>(QLatin1String(other))->setText(widest);
        FormSorteio->grab().save(shots + QStringLiteral("/draw_counters_99999.png"));
    }
    FormSorteio->hide();
}

QTEST_MAIN(TestTitleFit)
#include "test_titlefit.moc"
