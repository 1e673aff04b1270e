// Fitting a one-line title into its label by making the type smaller.
#include "app/TitleFit.h"

#include <QFontMetrics>
#include <QtTest>

class TestTitleFit : public QObject {
    Q_OBJECT
private slots:
    void largestSizeThatFits_data();
    void largestSizeThatFits();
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

QTEST_MAIN(TestTitleFit)
#include "test_titlefit.moc"
