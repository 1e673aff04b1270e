#include "common/UnitProc.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "UnitCart.h"

#include <QElapsedTimer>
#include <cstring>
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
    void codaut_cardsOfTheBank();
    void codaut_unusableInstallationNumber_data();
    void codaut_unusableInstallationNumber();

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
    // Let the timer fire while `fired` still exists.
    QTRY_VERIFY(fired);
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

// The example row of the card bank: chance A's 15-number group is
// 04 09 17 22 25 32 40 41 44 45 48 57 59 66 73, so the numbers at digits
// 15, 5, 25, 9 and 21 (the 8th, 3rd, 13th, 5th and 11th) are 41, 17, 59, 25, 48.
static const char kExampleRow[] =
    "040917222532404144454857596673010725505112142124293061646970061516193336373956586067727475"
    "235257647002070820424651525565011013272831343547495053546268081228367403051118232638436371";

void TestUnitProc::codaut_values_data()
{
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("copia");
    QTest::addColumn<QString>("code");
    // Key 98797 (K1..K5 = 9 8 7 9 7); A..E are 65..69.
    //  x1 = 7 + 41*66 = 2713: 3*2+1*3+7*4+2*5 = 47, 47 mod 11 = 3 -> 8
    //  x2 = 8 + 17*69 = 1181: 1*2+8*3+1*4+1*5 = 35, mod 11 = 2 -> 9
    //  x3 = 9 + 59*67 = 3962: 2*2+6*3+9*4+3*5 = 73, mod 11 = 7 -> 4
    //  x4 = 9 + 25*68 = 1709: 9*2+0*3+7*4+1*5 = 51, mod 11 = 7 -> 4
    //  x5 = 7 + 48*65 = 3127: 7*2+2*3+1*4+3*5 = 39, mod 11 = 6 -> 5
    QTest::newRow("letters, no installation number") << "ABCDE" << 1 << "89445";
    // Key 12345; "12 45" is 49 50 32 52 53 (a blank inside counts as 32).
    //  x1 = 3 + 41*50 = 2053 -> 31 mod 11 = 9 -> 2
    //  x2 = 2 + 17*53 =  903 -> 42 mod 11 = 9 -> 2
    //  x3 = 4 + 59*32 = 1892 -> 68 mod 11 = 2 -> 9
    //  x4 = 1 + 25*52 = 1301 -> 19 mod 11 = 8 -> 3
    //  x5 = 5 + 48*49 = 2357 -> 51 mod 11 = 7 -> 4
    QTest::newRow("digits and a blank, five-digit number") << "12 45" << 12345 << "22934";
    QTest::newRow("digits past the fifth change nothing") << "12 45" << 1234599 << "22934";
    // Key 10000 (K3 K2 K4 K1 K5 = 0 0 0 1 0 in step order); "A1B2C" = 65 49 66 50 67.
    //  2009 -> 9*2+0*3+0*4+2*5 = 28, mod 11 = 6 -> 5
    //  1139 -> 9*2+3*3+1*4+1*5 = 36, mod 11 = 3 -> 8
    //  3894 -> 4*2+9*3+8*4+3*5 = 82, mod 11 = 5 -> 6
    //  1251 -> 1*2+5*3+2*4+1*5 = 30, mod 11 = 8 -> 3
    //  3120 -> 0*2+2*3+1*4+3*5 = 25, mod 11 = 3 -> 8
    QTest::newRow("smallest five-digit number") << "A1B2C" << 10000 << "58638";
    QTest::newRow("five blanks") << "     " << 1 << "65051";
    // Codes beyond Latin-1 enter with their UTF-16 value (the euro sign is 8364).
    QTest::newRow("accented letters and the euro sign") << QStringLiteral("ÇÃO€Z") << 54321 << "72942";
}

void TestUnitProc::codaut_values()
{
    QFETCH(QString, senha);
    QFETCH(int, copia);
    QFETCH(QString, code);
    QCOMPARE(CodAutForRow(QString::fromLatin1(kExampleRow), senha, copia), code);
}

void TestUnitProc::codaut_cardsOfTheBank()
{
    // Cards are read from the bank; a card that agrees with another in the
    // five numbers that count gets the same code, whatever its other numbers.
    clearCardBankForTests();
    auto put = [](int card, const QByteArray &row) {
        Cartela[card].length = std::uint8_t(row.size());
        std::memcpy(Cartela[card].digits, row.constData(), size_t(row.size()));
    };
    const QByteArray row(kExampleRow);
    QByteArray other = row;
    for (int p : {1, 3, 7, 11, 13, 17, 19, 23, 27, 29})   // numbers that play no part in chance A
        other.replace(p - 1, 2, "75");
    other.replace(60, 120, QByteArray(120, '1'));           // chances B and C
    put(1, row);
    put(99999, other);
    QCOMPARE(CodAut(1, QStringLiteral("ABCDE"), 1), QStringLiteral("89445"));
    QCOMPARE(CodAut(99999, QStringLiteral("ABCDE"), 1), QStringLiteral("89445"));
    QByteArray moved = row;
    moved.replace(14, 2, "42");   // the 8th number
    put(2, moved);
    QVERIFY(CodAut(2, QStringLiteral("ABCDE"), 1) != QStringLiteral("89445"));
    // Slot 100,000 stays empty: no number to read.
    QVERIFY_THROWS_EXCEPTION(EConvertError, CodAut(100000, QStringLiteral("ABCDE"), 1));
    clearCardBankForTests();
}

void TestUnitProc::codaut_unusableInstallationNumber_data()
{
    QTest::addColumn<int>("copia");
    QTest::newRow("four digits") << 1234;
    QTest::newRow("negative") << -12345;
    QTest::newRow("zero") << 0;
    QTest::newRow("two") << 2;
}

void TestUnitProc::codaut_unusableInstallationNumber()
{
    QFETCH(int, copia);
    QVERIFY_THROWS_EXCEPTION(EConvertError, CodAutForRow(QString::fromLatin1(kExampleRow), QStringLiteral("ABCDE"), copia));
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
