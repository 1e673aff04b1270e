#include "common/UnitProc.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "UnitCart.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

class TestUnitProc : public QObject {
    Q_OBJECT
private slots:
    void dg11_values_data();
    void dg11_values();
    void dg11_rejectsNonDigitInside();

    void delay_nonPositiveReturnsAtOnce();
    void delay_waitsAndHandlesEvents();

    void codbarra_widths_data();
    void codbarra_widths();
    void codbarra_rejectsNonDigits();
    void codbarra_pattern();

    void codaut_values_data();
    void codaut_values();
    void codaut_shortInstallationNumberFails();

    void random_sequence();
};

void TestUnitProc::dg11_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digit");
    QTest::newRow("1") << "1" << "9";
    QTest::newRow("6: remainder 1") << "6" << "0";
    QTest::newRow("12345") << "12345" << "5";
    QTest::newRow("blanks around") << "  12345 \t" << "5";
    QTest::newRow("leading zeros") << "00001" << "9";
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("ninth digit weighs 2") << "300000000" << "5";
    QTest::newRow("remainder 10 gives 1") << "5" << "1";   // 5*2 = 10
}

void TestUnitProc::dg11_values()
{
    QFETCH(QString, text);
    QFETCH(QString, digit);
    QCOMPARE(dg11(text), digit);
}

void TestUnitProc::dg11_rejectsNonDigitInside()
{
    QVERIFY_THROWS_EXCEPTION(EConvertError, dg11(QStringLiteral("12 34")));
    QVERIFY_THROWS_EXCEPTION(EConvertError, dg11(QStringLiteral("-12")));
    QVERIFY_THROWS_EXCEPTION(EConvertError, dg11(QStringLiteral("1a")));
}

void TestUnitProc::delay_nonPositiveReturnsAtOnce()
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    Delay(0);
    Delay(-5);
    QVERIFY(t.elapsed() < 50);
    QVERIFY2(!fired, "a wait of 0 must not handle pending events");
}

void TestUnitProc::delay_waitsAndHandlesEvents()
{
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    Delay(100);
    QVERIFY(t.elapsed() >= 100);
    QVERIFY(fired);
}

void TestUnitProc::codbarra_widths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("empty") << "" << 9;
    QTest::newRow("6 digits") << "123456" << 63;
    QTest::newRow("11 digits, leading 0") << "12345678901" << 117;
    QTest::newRow("1 digit") << "7" << 27;
}

void TestUnitProc::codbarra_widths()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const auto img = Codbarra(text);
    QVERIFY(img.has_value());
    QCOMPARE(img->width(), width);
    QCOMPARE(img->height(), 50);
    for (int y : {0, 49}) {
        QCOMPARE(QColor(img->pixel(0, y)), QColor(Qt::black));
        QCOMPARE(QColor(img->pixel(img->width() - 1, y)), QColor(Qt::black));
    }
}

void TestUnitProc::codbarra_rejectsNonDigits()
{
    QVERIFY(!Codbarra(QStringLiteral("12a4")).has_value());
    QVERIFY(!Codbarra(QStringLiteral(" 12")).has_value());
}

void TestUnitProc::codbarra_pattern()
{
    // "05": bars of 0 (n n w w n), spaces of 5 (w n w n n).
    const auto img = Codbarra(QStringLiteral("05"));
    QVERIFY(img.has_value());
    QString row;
    for (int x = 0; x < img->width(); ++x)
        row += QColor(img->pixel(x, 25)) == QColor(Qt::black) ? QLatin1Char('#') : QLatin1Char('.');
    //           start  1b 1s  2b 2s 3b  3s   4b  4s 5b 5s  stop
    QCOMPARE(row, QStringLiteral("#.#." "#" "..." "#" "." "###" "..." "###" "." "#" "." "###.#"));
}

void TestUnitProc::codaut_values_data()
{
    // Example row: chance A's Qui is 04 09 17 22 25 32 40 41 44 45 48 57 59 66 73,
    // so num(15)=40, num(5)=17, num(25)=48, num(9)=25, num(21)=44.
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("copia");
    QTest::addColumn<QString>("code");
    // Copia 1 -> key 98797: K1=9 K2=8 K3=7 K4=9 K5=7.
    // ABCDE: codes 65..69.
    //  x1 = 7 + 40*66 = 2647 -> dg11 ; x2 = 8 + 17*69 = 1181 ; x3 = 9 + 48*67 = 3225
    //  x4 = 9 + 25*68 = 1709 ; x5 = 7 + 44*65 = 2867
    auto d = [](int x) { return dg11(QString::number(x)); };
    QTest::newRow("letters, no installation")
        << "ABCDE" << 1 << (d(2647) + d(1181) + d(3225) + d(1709) + d(2867));
    // "12 45": codes 49 50 32 52 53; key 12345: K1=1 K2=2 K3=3 K4=4 K5=5.
    //  x1 = 3 + 40*50 ; x2 = 2 + 17*53 ; x3 = 4 + 48*32 ; x4 = 1 + 25*52 ; x5 = 5 + 44*49
    QTest::newRow("digits and a blank, five-digit number")
        << "12 45" << 12345 << (d(2003) + d(903) + d(1540) + d(1301) + d(2161));
    QTest::newRow("only five digits count")
        << "12 45" << 1234599 << (d(2003) + d(903) + d(1540) + d(1301) + d(2161));
    // Hand check of one value: 2647 -> 7*2+4*3+6*4+2*5 = 60, 60 mod 11 = 5, 11-5 = 6.
    QTest::newRow("hand-checked first digit") << "ABCDE" << 1 << QString();
}

void TestUnitProc::codaut_values()
{
    QFETCH(QString, senha);
    QFETCH(int, copia);
    QFETCH(QString, code);
    const QString row = QStringLiteral(
        "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
        "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371");
    const QString got = CodAutForRow(row, senha, copia);
    QCOMPARE(got.size(), 5);
    if (code.isEmpty())
        QCOMPARE(got.left(1), QStringLiteral("6"));
    else
        QCOMPARE(got, code);
}

void TestUnitProc::codaut_shortInstallationNumberFails()
{
    const QString row(180, QLatin1Char('1'));
    QVERIFY_THROWS_EXCEPTION(EConvertError, CodAutForRow(row, QStringLiteral("ABCDE"), 1234));
    QVERIFY_THROWS_EXCEPTION(EConvertError, CodAutForRow(row, QStringLiteral("ABCDE"), -12345));
}

void TestUnitProc::random_sequence()
{
    RandSeed = 0;
    // seed 1 after one step: 10 * 1 >> 32 = 0
    QCOMPARE(Random(10), 0);
    QCOMPARE(RandSeed, 1u);
    // seed = 134775814: 10 * 134775814 >> 32 = 0
    QCOMPARE(Random(10), 0);
    QCOMPARE(RandSeed, 134775814u);
    RandSeed = 0xFFFFFFFFu;
    // next seed = 0xFFFFFFFF * 134775813 + 1 mod 2^32 = -134775813 + 1 mod 2^32
    const quint32 next = 0xFFFFFFFFu * 134775813u + 1u;
    QCOMPARE(Random(75), int((quint64(75) * next) >> 32));
    for (int i = 0; i < 1000; ++i) {
        const int r = Random(7);
        QVERIFY(r >= 0 && r < 7);
    }
}

QTEST_MAIN(TestUnitProc)
#include "test_unitproc.moc"
