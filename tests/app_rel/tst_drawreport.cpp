// The draw report's rules: winning numbers joined, winners ordered and
// numbered, the ball list in draw order and its three lines, the scratch
// file's rows.
#include "relhelpers.h"
#include "platform/errors.h"
#include "data/winnersfile.h"
#include "platform/files.h"
#include "support/fixture.h"

#include <QtTest>

// Each slot drives one of the draw report's free functions against a small file. Most slots open a
// ScratchFolder, write the file by its bare name, and then open it again by the same bare name.
class TestDrawReport : public QObject {
    Q_OBJECT
private slots:
    void pedras_data();
    void pedras();
    void winnersByNumeroText();
    void winnerRowCopiesPersonalData();
    void winnerRowsOfEmptyFile();
    void winnersFileLackingField();
    void ballsInDrawOrderSkipsUndone();
    void ballsWithEqualTimes();
    void calledBallsWithoutARecord();
    void ballLines_data();
    void ballLines();
    void headerTexts();
    void todosGRoundTrip();
    void missingFields();
    void personalDataOfWinnersFile();
    void personalDataOfUnreadableFile_data();
    void personalDataOfUnreadableFile();
};

// The expected length is three characters per number less the final space: five numbers give 14,
// ten give 29, and fifteen give 44.
void TestDrawReport::pedras_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("length");

    const QStringList fifteen = numbersFrom(3, 4, 15);   // 03 07 11 ... 59
    QTest::newRow("5") << 5 << numbersFrom(3, 4, 5) << QStringLiteral("03 07 11 15 19") << 14;
    QTest::newRow("10") << 10 << QStringList{"03", "07", "11", "15", "19", "22", "40", "55", "61", "70"}
                        << QStringLiteral("03 07 11 15 19 22 40 55 61 70") << 29;
    QTest::newRow("15") << 15 << fifteen << fifteen.join(' ') << 44;
    // A 5-number prize never reads beyond N5.
    QTest::newRow("5 of 15") << 5 << fifteen << QStringList(fifteen.mid(0, 5)).join(' ') << 14;
}

void TestDrawReport::pedras()
{
    QFETCH(int, dezenas);
    QFETCH(QStringList, numbers);
    QFETCH(QString, expected);
    QFETCH(int, length);
    // joinPedras takes the first dezenas entries and joins them with single spaces, with no
    // trailing space.
    const QString s = joinPedras(numbers, dezenas);
    QCOMPARE(s, expected);
    QCOMPARE(int(s.size()), length);
}

void TestDrawReport::winnersByNumeroText()
{
    ScratchFolder folder;
    // Written unindexed, in the order 512-6 A, 089-2 B, 512-6 B. winnerRows must sort by the
    // Numero text itself, so 000089-2 B comes first and the two 000512-6 rows are ordered by their
    // suffix letter.
    writeGanha(QString(), 2,
               {Winner{QStringLiteral("000512-6 A"), numbersFrom(1, 1, 5)},
                Winner{QStringLiteral("000089-2 B"), numbersFrom(10, 1, 5)},
                Winner{QStringLiteral("000512-6 B"), numbersFrom(20, 1, 5)}},
               false);
    // Stored and read in the order of the scan, not of the index: the rule orders by itself.
    Table t;
    t.setFileName(ganhaFileName(2));
    t.open();
    // The arguments are the prize number, the prize's dezenas, and an open winners table. premio
    // is copied into every row, and ordem numbers the rows 1, 2, 3 in the sorted order.
    const auto rows = winnerRows(2, 5, t);
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(rows[0].numero, QStringLiteral("000089-2 B"));
    QCOMPARE(rows[1].numero, QStringLiteral("000512-6 A"));
    QCOMPARE(rows[2].numero, QStringLiteral("000512-6 B"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[size_t(i)].ordem, i + 1);
        QCOMPARE(rows[size_t(i)].premio, 2);
    }
    // The numbers move with their row: 000089-2 B was written with numbersFrom(10, 1, 5), so the
    // first sorted row reads "10 11 12 13 14".
    QCOMPARE(rows[0].pedras, QStringLiteral("10 11 12 13 14"));
}

void TestDrawReport::winnerRowCopiesPersonalData()
{
    ScratchFolder folder;
    // Positional fields: lote 12, lan 7, regional 3. Ten numbers go in, starting at 05 and rising
    // by five.
    Winner w{QStringLiteral("001234-5 "), numbersFrom(5, 5, 10), 12, 7, 3};
    w.nome = QStringLiteral("José da Conceição");
    w.endereco = QStringLiteral("Rua das Flores, 10");
    w.bairro = QStringLiteral("Centro");
    w.cidade = QStringLiteral("Três Rios");
    w.fone = QStringLiteral("(24) 99999-0000");
    w.vendedor = QStringLiteral("Ana");
    writeGanha(QString(), 7, {w});
    Table t;
    t.setFileName(ganhaFileName(7));
    t.open();
    const auto rows = winnerRows(7, 10, t);
    QCOMPARE(int(rows.size()), 1);
    const TodosGRow &r = rows[0];
    QCOMPARE(r.numero, w.numero);
    QCOMPARE(r.pedras, numbersFrom(5, 5, 10).join(' '));
    QCOMPARE(r.nome, w.nome);
    QCOMPARE(r.endereco, w.endereco);
    QCOMPARE(r.bairro, w.bairro);
    QCOMPARE(r.cidade, w.cidade);
    QCOMPARE(r.fone, w.fone);
    QCOMPARE(r.vendedor, w.vendedor);
    // Regional comes through as a QVariant, and the integer 3 stored by setValue reads back as 3.
    QCOMPARE(r.regional.toInt(), 3);
}

void TestDrawReport::winnerRowsOfEmptyFile()
{
    ScratchFolder folder;
    writeGanha(QString(), 4, {});
    Table t;
    t.setFileName(ganhaFileName(4));
    t.open();
    // A winners file with the full definition and no rows yields an empty list; it does not throw.
    QVERIFY(winnerRows(4, 15, t).empty());
}

void TestDrawReport::winnersFileLackingField()
{
    ScratchFolder folder;
    Table t;
    // The only field defined is Numero, so N1 is the first required field that is missing.
    // missingWinnersField reports it by name, and winnerRows refuses the table with EDatabaseError
    // instead of returning partial rows.
    t.setFileName(QStringLiteral("ganha9.cds"));
    t.addFieldDef(QStringLiteral("Numero"), FieldType::String, 10);
    t.createDataSet();
    t.append();
    t.fieldByName(QStringLiteral("Numero")).setAsString(QStringLiteral("000001-9 "));
    t.post();
    QCOMPARE(missingWinnersField(t), QStringLiteral("N1"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, winnerRows(9, 5, t));
}

void TestDrawReport::ballsInDrawOrderSkipsUndone()
{
    ScratchFolder folder;
    // The balls map iterates by ball number (3, 12, 40, 75), but the times put 75 first and 03
    // last, so a result in key order would fail. Ball 50 was taken back, which means D is "N" and
    // H is blank, and it must not appear.
    PrizeState p{1, QStringLiteral("Moto"), 5, {{40, "20:01:05"}, {3, "20:03:10"}, {75, "20:00:30"}, {12, "20:02:00"}}, {50}};
    writeSorteio(QString(), {p});
    Table t;
    t.setFileName(QStringLiteral("Sorteio.cds"));
    t.open();
    const auto balls = ballsInDrawOrder(t);
    // Each DrawnBall pairs the time text with the ball as zero-padded text, so ball 3 appears as
    // "03".
    const std::vector<DrawnBall> expected{{"20:00:30", "75"}, {"20:01:05", "40"}, {"20:02:00", "12"}, {"20:03:10", "03"}};
    QCOMPARE(balls, expected);
    // The winners check reads the same balls, by number.
    QCOMPARE(calledBallNumbers(t), (std::vector<int>{3, 12, 40, 75}));
    const BallSet called = calledBalls(t);
    QCOMPARE(called.count(), 4);
    for (int n : {3, 12, 40, 75})
        QVERIFY(called.contains(n));
    QVERIFY(!called.contains(50));
}

void TestDrawReport::ballsWithEqualTimes()
{
    ScratchFolder folder;
    // Called within the same second: by ball number.
    PrizeState p{1, QStringLiteral("TV"), 5, {{61, "21:00:00"}, {8, "21:00:00"}, {30, "20:59:59"}}, {}};
    writeSorteio(QString(), {p});
    Table t;
    t.setFileName(QStringLiteral("Sorteio.cds"));
    t.open();
    QStringList order;
    for (const DrawnBall &b : ballsInDrawOrder(t))
        order << b.dezena;
    // 30 was called a second earlier and leads; 8 and 61 share 21:00:00 and follow in number
    // order. 8 is padded to "08".
    QCOMPARE(order, (QStringList{"30", "08", "61"}));
}

// No current record: no balls called.
void TestDrawReport::calledBallsWithoutARecord()
{
    ScratchFolder folder;
    // The Sorteio file has its definition but no rows, so the opened table has no current record,
    // and each of the three readers must return empty rather than read fields.
    writeSorteio(QString(), {});
    Table t;
    t.setFileName(QStringLiteral("Sorteio.cds"));
    t.open();
    QCOMPARE(calledBalls(t).count(), 0);
    QVERIFY(calledBallNumbers(t).empty());
    QVERIFY(ballsInDrawOrder(t).empty());
}

void TestDrawReport::ballLines_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("in1");
    QTest::addColumn<int>("in2");
    QTest::addColumn<int>("in3");
    // Each line holds at most 25 balls. 30 balls split 25, 5 and 0; 51 balls split 25, 25 and 1;
    // 75 fill all three lines.
    QTest::newRow("none") << 0 << 0 << 0 << 0;
    QTest::newRow("25") << 25 << 25 << 0 << 0;
    QTest::newRow("30") << 30 << 25 << 5 << 0;
    QTest::newRow("51") << 51 << 25 << 25 << 1;
    QTest::newRow("75") << 75 << 25 << 25 << 25;
}

void TestDrawReport::ballLines()
{
    QFETCH(int, count);
    QFETCH(int, in1);
    QFETCH(int, in2);
    QFETCH(int, in3);
    // Called from 75 down to 1, so that draw order and number order differ.
    QStringList balls;
    // The balls run "75", "74", ..., so the first line must begin with the first ball called and
    // not with the lowest number.
    for (int i = 0; i < count; ++i)
        balls << QStringLiteral("%1").arg(75 - i, 2, 10, QLatin1Char('0'));
    const BallLines l = ::ballLines(balls);
    // The count is the number of balls in parentheses; 30 balls give "(30)", and none gives "(0)".
    QCOMPARE(l.count, QStringLiteral("(%1)").arg(count));
    // Every ball in a line is followed by one space, the last one included. A full line therefore
    // ends with a space, and an empty line is the empty string.
    auto expectLine = [&](int from, int n) {
        QString s;
        for (int k = from; k < from + n; ++k)
            s += balls[k] + QLatin1Char(' ');
        return s;
    };
    QCOMPARE(l.line1, expectLine(0, in1));
    QCOMPARE(l.line2, expectLine(25, in2));
    QCOMPARE(l.line3, expectLine(50, in3));
    if (count > 0)
        QVERIFY(l.line1.startsWith(QStringLiteral("75 ")));
}

void TestDrawReport::headerTexts()
{
    // Dates are written as dd/MM/yyyy with leading zeros, so 9 March gives "09/03/2025".
    QCOMPARE(reportDayText(QDate(2025, 3, 9)), QStringLiteral("Relatório do sorteio do dia 09/03/2025"));
    QCOMPARE(reportChanceText(QStringLiteral("Dupla chance")), QStringLiteral("Chances:Dupla chance"));
    QCOMPARE(reportChanceText(QStringLiteral("Única")), QStringLiteral("Chances:Única"));
    // The prefixes are followed directly by their value.
    QCOMPARE(reportIssueText(QDate(2025, 3, 9)), QStringLiteral("Emissão:09/03/2025"));
    QCOMPARE(reportPageText(2), QStringLiteral("Folha:2"));
}

void TestDrawReport::todosGRoundTrip()
{
    ScratchFolder folder;
    Table t;
    t.setFileName(todosGFileName());
    // With the index on Premio;Ordem the file is read back as c (1,1), b (1,2), a (3,1), whatever
    // the order of appending.
    t.setIndexFieldNames(QStringLiteral("Premio;Ordem"));
    defineTodosG(&t);
    t.createDataSet();
    // Positional fields are premio, ordem, numero, pedras and nome; every field that is not given
    // stays empty.
    TodosGRow a{3, 1, QStringLiteral("000010-1 A"), QStringLiteral("01 02 03 04 05"), QStringLiteral("Maria")};
    a.regional = 4;
    TodosGRow b{1, 2, QStringLiteral("000020-2 B"), QStringLiteral("06 07 08 09 10")};
    TodosGRow c{1, 1, QStringLiteral("000030-3 A"), QStringLiteral("11 12 13 14 15")};
    // A null Regional must be accepted on write, as a winners file may hold one.
    c.regional = QVariant();
    appendTodosGRows(t, {a, b, c});
    t.close();

    const auto fields = readRows(todosGFileName());
    QVERIFY(!fields.isEmpty());
    // Eleven keys per row, one per defined field.
    QCOMPARE(QStringList(fields.first().keys()).size(), 11);

    Table r;
    r.setFileName(todosGFileName());
    r.setIndexFieldNames(QStringLiteral("Premio;Ordem"));
    r.open();
    QStringList names;
    for (const FieldDef &d : r.fieldDefs())
        names << d.name;
    // The scratch file's fields in their defined order.
    QCOMPARE(names, (QStringList{"Premio", "Ordem", "Numero", "Pedras", "Nome", "Endereco", "Bairro", "Cidade",
                                 "Fone", "Vendedor", "Regional"}));
    QCOMPARE(r.recordCount(), 3);
    r.first();
    QCOMPARE(readTodosGRow(r).numero, c.numero);
    r.next();
    QCOMPARE(readTodosGRow(r).numero, b.numero);
    r.next();
    const TodosGRow back = readTodosGRow(r);
    QCOMPARE(back.nome, a.nome);
    QCOMPARE(back.regional.toInt(), 4);
    QCOMPARE(back.pedras, a.pedras);
}

void TestDrawReport::missingFields()
{
    ScratchFolder folder;
    Table g;
    g.setFileName(QStringLiteral("g.cds"));
    defineGanhaFields(&g);
    g.createDataSet();
    QCOMPARE(missingWinnersField(g), QString());
    // The complete winners definition lacks nothing, and it has 26 fields.
    QCOMPARE(g.fieldCount(), 26);

    Table s;
    s.setFileName(QStringLiteral("s.cds"));
    TDM::defineSorteio(&s);
    s.createDataSet();
    QCOMPARE(missingDrawStateField(s), QString());

    Table o;
    o.setFileName(QStringLiteral("o.cds"));
    o.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
    o.createDataSet();
    // A table holding only Premio: the first draw-state field reported missing is NomePremio.
    QCOMPARE(missingDrawStateField(o), QStringLiteral("NomePremio"));
}

// The personal data read from a winners file: only the winners that have
// some, by Numero, in the order of winnerPersonalFields.
void TestDrawReport::personalDataOfWinnersFile()
{
    ScratchFolder folder;
    // Winner a has a name and a seller; winner b has no personal data at all and must be left out
    // of the map.
    Winner a{QStringLiteral("000512-6 A"), numbersFrom(1, 1, 5), 3, 12, 2};
    a.nome = QStringLiteral("Maria Antônia");
    a.vendedor = QStringLiteral("Carlos");
    Winner b{QStringLiteral("000089-2 B"), numbersFrom(10, 1, 5), 1, 4, 0};
    writeGanha(QString(), 2, {a, b});

    const WinnersPersonalData data = readWinnersPersonalData(ganhaFileName(2));
    QCOMPARE(data.size(), 1);
    // Six entries, with the name first and the seller last; the four empty strings between them
    // are a's unset fields.
    QCOMPARE(data.value(a.numero), (QStringList{a.nome, {}, {}, {}, {}, a.vendedor}));
}

void TestDrawReport::personalDataOfUnreadableFile_data()
{
    QTest::addColumn<int>("kind");
    // kind 0 leaves no file, kind 1 writes bytes that are not a dataset, and kind 2 writes a valid
    // dataset without a Numero field.
    QTest::newRow("missing") << 0;
    QTest::newRow("damaged") << 1;
    QTest::newRow("no Numero field") << 2;
}

void TestDrawReport::personalDataOfUnreadableFile()
{
    QFETCH(int, kind);
    ScratchFolder folder;
    const QString file = ganhaFileName(7);
    if (kind == 1) {
        writeGarbage(file);
    } else if (kind == 2) {
        Table t;
        t.setFileName(file);
        t.addFieldDef(QStringLiteral("Nome"), FieldType::String, 60);
        t.createDataSet();
        t.append();
        t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Sem cartela"));
        t.post();
        t.close();
    }
    // The bytes are captured before reading so that the file can be shown unchanged afterwards.
    // When the file is missing, before stays empty and the read must not create the file.
    QByteArray before;
    if (QFile f(file); f.open(QIODevice::ReadOnly))
        before = f.readAll();
    QVERIFY(readWinnersPersonalData(file).isEmpty());
    // The file is only read.
    QCOMPARE(fileExists(file), kind != 0);
    if (QFile f(file); f.open(QIODevice::ReadOnly))
        QCOMPARE(f.readAll(), before);
}

QTEST_MAIN(TestDrawReport)
#include "tst_drawreport.moc"
