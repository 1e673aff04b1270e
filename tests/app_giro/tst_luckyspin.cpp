// The lucky spin's rules, over the data module's database and results table.
#include "data/luckyspin.h"
#include "girohelpers.h"
#include "platform/random.h"
#include "support/fixture.h"

#include <QtTest>

using namespace luckyspin;
using namespace giro_test;

// Tests the lucky spin rules against a data-module fixture that is built before each test and
// dropped after it, so every test starts from the same database. Helpers open candidate lists
// through the shared DM->QueryGiro with the SQL and parameters that candidateStatement returns,
// read card numbers back, and append spins to DM->TableRod. Each data-driven test pairs a _data
// method that fills columns with a test that fetches them. Draw tests set the global RandSeed,
// then compare it with a Generator copy advanced by the expected number of attempts, so they check
// both the row chosen and how many generator steps the draw used.
class TestLuckySpin : public QObject {
    Q_OBJECT

private:
    // Owned for one test: init creates it and cleanup resets it.
    std::unique_ptr<ShowFixture> m_fx;

    // Returns the shared DM->QueryGiro rather than a new query, so every call reopens and
    // repositions the same object. A pointer taken earlier then sees the new result. The query is
    // closed before its SQL and parameters change, and open() runs them.
    Query *candidates(int code)
    {
        Query *q = DM->QueryGiro;
        q->close();
        const Statement st = candidateStatement(code);
        q->setSQL(st.sql);
        q->setParams(st.params);
        q->open();
        return q;
    }
    // Reads every row by index through candidateAt and keeps the query's order, so comparing lists
    // also checks the order of the candidates.
    QList<int> numbersOf(Query *q)
    {
        QList<int> out;
        for (int i = 0; i < q->recordCount(); ++i)
            out << candidateAt(*q, i).numero;
        return out;
    }
    // Appends a spin numbered after the last one, for a candidate with only a card number; its
    // batch, entry and regional are zero.
    void record(int numero)
    {
        appendSpin(*DM->TableRod, makeSpinRecord(nextSpinNumber(*DM->TableRod), Candidate{numero, 0, 0, 0}));
    }

private slots:
    // QVERIFY fails the test at once if the fixture could not set up the data module.
    void init()
    {
        m_fx = std::make_unique<ShowFixture>(ShowFixture::DataModuleOnly);
        QVERIFY(m_fx->ok);
    }
    void cleanup() { m_fx.reset(); }

    // Expected parses: blank, non-numeric, decimal or out-of-32-bit text gives 0; leading zeros
    // and surrounding blanks are ignored; a minus sign is kept, so "-3" gives -3.
    void regionalCodeOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("blanks") << QStringLiteral("   ") << 0;
        QTest::newRow("leading zeros") << QStringLiteral("007") << 7;
        QTest::newRow("blanks around") << QStringLiteral(" 12 ") << 12;
        QTest::newRow("letters") << QStringLiteral("abc") << 0;
        QTest::newRow("digits then letters") << QStringLiteral("12a") << 0;
        QTest::newRow("decimal") << QStringLiteral("1.5") << 0;
        QTest::newRow("negative") << QStringLiteral("-3") << -3;
        QTest::newRow("beyond 32 bits") << QStringLiteral("99999999999") << 0;
    }
    void regionalCodeOfText()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(regionalCode(text), code);
    }

    // Code 0 names every regional. Codes not among the two registered in the test, such as 9 or
    // -2, get the not-registered caption.
    void regionalCaptionLooksUpTheCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        QTest::newRow("all") << 0 << QStringLiteral("Qualquer regional");
        QTest::newRow("registered") << 7 << QStringLiteral("Centro");
        QTest::newRow("another registered") << 3 << QStringLiteral("Vila Nova");
        QTest::newRow("not registered") << 9 << QStringLiteral("Regional não cadastrada");
        QTest::newRow("negative, not registered") << -2 << QStringLiteral("Regional não cadastrada");
    }
    // Both regionals are added for every row, so each lookup searches the same two records.
    void regionalCaptionLooksUpTheCode()
    {
        QFETCH(int, code);
        QFETCH(QString, caption);
        addRegional(3, QStringLiteral("Vila Nova"));
        addRegional(7, QStringLiteral("Centro"));
        QCOMPARE(regionalCaption(*DM->QueryReg, code), caption);
        if (code == 7 || code == 3)   // the list is left on the regional found
            QCOMPARE(DM->QueryReg->fieldByName(QStringLiteral("CODREG")).asInteger(), code);
    }

    // Code 0 lists all five validations. Any other code, including -1, keeps only the cards saved
    // with that regional, so a negative code filters rather than meaning all; 9 matches none.
    void candidatesOfARegional_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("all, ascending card number") << 0 << QList<int>{5, 40, 300, 1200, 77777};
        QTest::newRow("regional 2") << 2 << QList<int>{40, 1200};
        QTest::newRow("regional 5") << 5 << QList<int>{300};
        QTest::newRow("regional without validations") << 9 << QList<int>{};
        QTest::newRow("negative code filters on it") << -1 << QList<int>{77777};
    }
    void candidatesOfARegional()
    {
        QFETCH(int, code);
        QFETCH(QList<int>, numbers);
        // Batches out of card order: the candidates still come by card number.
        saveValidation(1200, 1, 1, 2);
        // The last argument is the regional, as the rows show: cards 1200 and 40 carry 2 and come
        // back for code 2.
        saveValidation(300, 2, 1, 5);
        saveValidation(5, 3, 1, 0);
        saveValidation(77777, 0, 0, -1);
        saveValidation(40, 4, 1, 2);
        QCOMPARE(numbersOf(candidates(code)), numbers);
    }

    // The code must reach the query as a bound parameter, not as text in the SQL. Code 0 binds
    // nothing because it applies no regional filter.
    void statementBindsTheCode()
    {
        const Statement st = candidateStatement(123);
        QVERIFY(!st.sql.contains(QStringLiteral("123")));
        QCOMPARE(st.params, QVariantList{123});
        QVERIFY(candidateStatement(0).params.isEmpty());
    }

    // Only a count of zero changes the title, to "does not spin". Any positive count, even 1, uses
    // the same plural sentence with the number in front.
    void noticesOfTheCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << 0 << QStringLiteral("Não há cartelas validadas nesta regional.") << QStringLiteral("Não gira");
        QTest::newRow("one") << 1 << QStringLiteral("1 cartelas validadas nesta regional.") << QStringLiteral("Cartelas para o Giro");
        QTest::newRow("many") << 2500 << QStringLiteral("2500 cartelas validadas nesta regional.")
                              << QStringLiteral("Cartelas para o Giro");
    }
    void noticesOfTheCount()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(candidatesNotice(count).text, text);
        QCOMPARE(candidatesNotice(count).title, title);
    }

    // Six digits, zero-padded, then a hyphen and the dg11 check digit of the unpadded number;
    // 12345 gives "012345-5".
    void cardNumberTextHasSixDigitsAndCheckDigit_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("text");
        QTest::newRow("12345") << 12345 << QStringLiteral("012345-5");
        QTest::newRow("1") << 1 << QStringLiteral("000001-") + dg11(QStringLiteral("1"));
        QTest::newRow("99999") << 99999 << QStringLiteral("099999-") + dg11(QStringLiteral("99999"));
        QTest::newRow("check digit 0") << 11 << QStringLiteral("000011-") + dg11(QStringLiteral("11"));
    }
    void cardNumberTextHasSixDigitsAndCheckDigit()
    {
        QFETCH(int, numero);
        QFETCH(QString, text);
        QCOMPARE(cardNumberText(numero), text);
        // Leading zeros do not change the check digit printed on the card.
        QCOMPARE(text.right(1), dg11(QString::number(numero)));
    }

    // Only 0 to 999999 fit in six digits; -1 and 1000000 are the first values outside and must
    // throw EConvertError.
    void cardNumberOutsideSixDigitsIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, cardNumberText(-1));
        QVERIFY_THROWS_EXCEPTION(EConvertError, cardNumberText(1000000));
    }

    // Spin 1 of card 12345: s holds each of the six padded digits as one-character strings, sdig
    // the check digit, lote and lan the text "0", and regional the integer 0.
    void recordOfCard12345()
    {
        const SpinRecord r = makeSpinRecord(1, Candidate{12345, 0, 0, 0});
        QCOMPARE(r.premioRod, 1);
        QCOMPARE(r.numero, QStringLiteral("012345-5"));
        QCOMPARE(QStringList(r.s.begin(), r.s.end()), (QStringList{"0", "1", "2", "3", "4", "5"}));
        QCOMPARE(r.sdig, QStringLiteral("5"));
        QCOMPARE(r.lote, QStringLiteral("0"));   // no batch
        QCOMPARE(r.lan, QStringLiteral("0"));
        QCOMPARE(r.regional, 0);
    }

    // Batch and entry are stored as decimal text, while the regional stays an integer.
    void recordKeepsBatchEntryAndRegional()
    {
        const SpinRecord r = makeSpinRecord(4, Candidate{808, 120, 37, 6});
        QCOMPARE(r.lote, QStringLiteral("120"));
        QCOMPARE(r.lan, QStringLiteral("37"));
        QCOMPARE(r.regional, 6);
    }

    // The row is inserted with only NUMERO and DIGITO, and the columns left out must read back as
    // 0 instead of failing.
    void candidateWithEmptyValuesReadsZero()
    {
        DM->DBRegLoc.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO) VALUES (?, ?)"), {321, 0});
        const Candidate c = candidateAt(*candidates(0), 0);
        QCOMPARE(c.numero, 321);
        QCOMPARE(c.lote, 0);
        QCOMPARE(c.lan, 0);
        QCOMPARE(c.regional, 0);
    }

    // On an empty table the next spin number is 1; after two appends it is 3, one past the last,
    // and the table holds two rows. spinCaption writes the ordinal with a degree sign, "2°".
    void spinNumbersFollowTheLast()
    {
        Table *rod = DM->TableRod;
        QCOMPARE(nextSpinNumber(*rod), 1);
        record(10);
        record(20);
        QCOMPARE(nextSpinNumber(*rod), 3);
        QCOMPARE(rod->recordCount(), 2);
        // The appended spin is the current record.
        const SpinRecord cur = currentSpin(*rod);
        QCOMPARE(cur.premioRod, 2);
        QCOMPARE(cur.numero, cardNumberText(20));
        QCOMPARE(spinCaption(cur.premioRod), QStringLiteral("2°"));
    }

    // Spins named in a message: ordinals as in every other message ("3o."),
    // the button's degree sign kept for the button.
    void spinsOnlyInMemoryNamesEach_data()
    {
        // Spin n gets card n*10, so spin 3 shows "000030-2". One spin takes the singular "O ...
        // giro ... está"; two are joined with "e"; three use commas before the final "e", in the
        // plural.
        QTest::addColumn<QList<int>>("spins");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QList<int>{2} << "O 2o. giro (cartela 000020-5) está só na memória.";
        QTest::newRow("two") << QList<int>{3, 4} << "Os 3o. e 4o. giros (cartelas 000030-2 e 000040-0) estão só na memória.";
        QTest::newRow("three") << QList<int>{1, 10, 11}
                               << "Os 1o., 10o. e 11o. giros (cartelas 000010-8, 000100-7 e 000110-4) estão só na memória.";
    }
    // The records are built in a list only; no table takes part in the text.
    void spinsOnlyInMemoryNamesEach()
    {
        QFETCH(QList<int>, spins);
        QFETCH(QString, text);
        QList<SpinRecord> records;
        for (int n : spins)
            records << makeSpinRecord(n, Candidate{n * 10, 0, 0, 0});
        QCOMPARE(spinsOnlyInMemoryText(records), text);
    }

    // With no row to read, currentSpin throws EConvertError.
    void currentSpinOfEmptyTableFails()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, currentSpin(*DM->TableRod));
    }

    // The draw, foreseen with a copy of the generator.
    void drawTakesTheFirstCardNotSpun()
    {
        // Seven validations, all without a regional, so code 0 lists all seven.
        for (int n : {11, 22, 33, 44, 55, 66, 77})
            saveValidation(n);
        Query *q = candidates(0);
        const int count = q->recordCount();

        // Spin the cards the first three attempts will draw (whatever they are).
        Generator g{0x1234567u};
        QSet<int> firstRows;
        int expectedRow = -1;
        int attempts = 0;
        {
            // The probe is a copy, so g keeps the starting seed for the check at the end. The test
            // draws rows with next(count), as drawCandidate is expected to. The first three rows
            // may repeat, so firstRows can hold fewer than three. The expected row is the first
            // later draw outside them, and attempts is its 1-based position: draws 4, 1, 4, 6 give
            // row 6 after 4 attempts.
            Generator probe = g;
            QList<int> rows;
            for (int i = 0; i < 50; ++i)
                rows << probe.next(count);
            for (int i = 0; i < 3; ++i)
                firstRows.insert(rows[i]);
            for (int i = 0; i < rows.size(); ++i)
                if (!firstRows.contains(rows[i])) {
                    expectedRow = rows[i];
                    attempts = i + 1;
                    break;
                }
        }
        // Fails the test if fifty draws found no row outside the first three.
        QVERIFY(expectedRow >= 0);
        for (int row : firstRows)
            record(candidateAt(*q, row).numero);

        // The global seed starts where the probe did, so drawCandidate meets the same sequence of
        // rows.
        RandSeed = 0x1234567u;
        const std::optional<int> row = drawCandidate(*q, count, *DM->TableRod);
        QVERIFY(row.has_value());
        QCOMPARE(*row, expectedRow);
        // One generator step per attempt.
        g.skip(attempts);
        QCOMPARE(RandSeed, g.seed);
    }

    // Every candidate is already spun, so the draw returns no row after kMaxAttempts attempts and
    // one generator step for each.
    void drawGivesUpAfterAThousandAttempts()
    {
        for (int n : {11, 22, 33})
            saveValidation(n);
        for (int n : {11, 22, 33})
            record(n);
        RandSeed = 99;
        QVERIFY(!drawCandidate(*candidates(0), 3, *DM->TableRod).has_value());
        Generator g{99};
        g.skip(kMaxAttempts);
        QCOMPARE(RandSeed, g.seed);
    }

    // With one candidate, the first attempt takes row 0 and uses one step. The earlier spin of
    // card 4322 is not among the candidates and does not block it.
    void singleCandidateIsTakenAtOnce()
    {
        saveValidation(4321);
        record(4320 + 2);   // another card was spun before
        RandSeed = 7;
        QCOMPARE(drawCandidate(*candidates(0), 1, *DM->TableRod), std::optional<int>(0));
        Generator g{7};
        g.skip(1);
        QCOMPARE(RandSeed, g.seed);
    }

    void countBeyondTheRowsStaysOnTheLast()
    {
        saveValidation(9);
        RandSeed = 5;
        // Whatever r is drawn, moving past the one row stays on it.
        QCOMPARE(drawCandidate(*candidates(0), 50, *DM->TableRod), std::optional<int>(0));
        // A count of zero yields no row.
        QVERIFY(!drawCandidate(*candidates(0), 0, *DM->TableRod).has_value());
    }

    // Twenty-five cards are drawn twenty-five times, and each draw is recorded as a spin before
    // the next. Each draw must find a card not yet taken. Once all are spun, one more draw yields
    // nothing.
    void noCardIsTakenTwice()
    {
        const int total = 25;
        for (int i = 1; i <= total; ++i)
            saveValidation(i * 101);
        Query *q = candidates(0);
        RandSeed = 2024;
        QSet<QString> taken;
        for (int spin = 1; spin <= total; ++spin) {
            const std::optional<int> row = drawCandidate(*q, total, *DM->TableRod);
            QVERIFY2(row.has_value(), qPrintable(QStringLiteral("spin %1").arg(spin)));
            const Candidate c = candidateAt(*q, *row);
            QVERIFY(!taken.contains(cardNumberText(c.numero)));
            taken.insert(cardNumberText(c.numero));
            appendSpin(*DM->TableRod, makeSpinRecord(nextSpinNumber(*DM->TableRod), c));
        }
        QCOMPARE(DM->TableRod->recordCount(), total);
        QVERIFY(!drawCandidate(*q, total, *DM->TableRod).has_value());
    }

    void spinsOnlyInMemoryAreNamed_data()
    {
        QTest::addColumn<int>("written");   // spins in the file
        QTest::addColumn<int>("spins");     // spins in the table
        QTest::addColumn<QString>("subject");
        // Card n*1111 for spin n, so spin 2 shows "002222-5".
        QTest::newRow("one") << 0 << 1 << "O 1o. giro (cartela 001111-8)";
        QTest::newRow("two") << 0 << 2 << "Os 1o. e 2o. giros (cartelas 001111-8 e 002222-5)";
        QTest::newRow("three after one written")
            << 1 << 4 << "Os 2o., 3o. e 4o. giros (cartelas 002222-5, 003333-2 e 004444-0)";
    }
    // The spins the file lacks, named each by its number and card, in the
    // box of the refused write and in the exit's question, in the singular
    // for one and in the plural for more.
    void spinsOnlyInMemoryAreNamed()
    {
        QFETCH(int, written);
        QFETCH(int, spins);
        QList<SpinRecord> made;
        // The table is saved to file right after spin number written; with written 0 it is never
        // saved. spinsNotInFile must then return the later spins in order.
        for (int n = 1; n <= spins; ++n) {
            made << makeSpinRecord(n, Candidate{n * 1111, 0, 0, 0});
            appendSpin(*DM->TableRod, made.constLast());
            if (n == written)
                DM->TableRod->saveToFile();
        }
        const QList<SpinRecord> unwritten = spinsNotInFile(*DM->TableRod);
        QCOMPARE(unwritten.size(), spins - written);
        QFETCH(QString, subject);
        for (int i = written; i < spins; ++i)
            QCOMPARE(unwritten.at(i - written).numero, made.at(i).numero);
        // One unwritten spin selects the singular wording in both messages.
        const bool one = unwritten.size() == 1;
        QCOMPARE(spinsOnlyInMemoryText(unwritten),
                 subject + (one ? QStringLiteral(" está só na memória.") : QStringLiteral(" estão só na memória.")));
        const QString refusal = QStringLiteral("Não foi possível gravar o arquivo 'RodaSorte.cds': disco cheio.");
        // The message must begin with the refusal, a blank line, the named spins and the note that
        // the file lacks them, and end with the advice to free disk space. Only the head and the
        // tail are compared.
        const QString text = spinsNotWrittenText(unwritten, EFileError(refusal, ENOSPC));
        QVERIFY2(text.startsWith(refusal + QStringLiteral("\n\n") + subject
                                 + (one ? QStringLiteral(" continua na tela, mas está só na memória: o arquivo "
                                                         "'RodaSorte.cds' não o tem. Ele será gravado")
                                        : QStringLiteral(" continuam na tela, mas estão só na memória: o arquivo "
                                                         "'RodaSorte.cds' não os tem. Eles serão gravados"))),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("para isso, libere espaço no disco.")), qPrintable(text));
    }
};

// QTEST_MAIN supplies main, which runs every private slot above in declaration order, with init
// before and cleanup after each test.
QTEST_MAIN(TestLuckySpin)
#include "tst_luckyspin.moc"
