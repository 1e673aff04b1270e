// Queries opened into datasets over the encrypted database.
#include "platform/database.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kKey = "mirtaz";
// NUMERO is the primary key, so a repeated NUMERO is rejected. CODAUT's CHAR(5) gives that field a
// declared size of 5. REGIONAL falls back to 0 only when the insert leaves it out.
const QString kCreateValidadas = QStringLiteral(
    "CREATE TABLE VALIDADAS (NUMERO INTEGER ,DIGITO INTEGER ,LOTE INTEGER ,LAN INTEGER, "
    "CODAUT CHAR(5), REGIONAL INTEGER DEFAULT 0,PRIMARY KEY(NUMERO));");
const QString kSelectVal = QStringLiteral("SELECT * FROM VALIDADAS ORDER BY LOTE,LAN;");
// Binds REGIONAL before CODAUT, the reverse of the table's column order. In every value list, the
// fifth item is REGIONAL and the sixth is CODAUT, while SELECT * returns CODAUT as field 4 and
// REGIONAL as field 5.
const QString kInsert = QStringLiteral(
    "INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES (?,?,?,?,?,?)");

} // namespace

// Qt Test runs each private slot as a test: initTestCase once before all of them, then init before
// every test function and before every data row. All tests share one connection to one database
// file.
class TestQuery : public QObject {
    Q_OBJECT

private:
    // Declared before m_conn so it is destroyed after it: the connection closes before the
    // temporary directory and its database file are removed.
    QTemporaryDir m_dir;
    Connection m_conn;

private slots:
    void initTestCase()
    {
        // A failed initTestCase stops Qt Test from running any test function, so no test runs
        // against an unopened connection.
        QVERIFY(m_dir.isValid());
        m_conn.open(m_dir.filePath(QStringLiteral("RegShow.db")), kKey);
    }

    void init()
    {
        // IF EXISTS is needed because openFailsWhileTableMissingThenWorks drops the table.
        // Recreating it gives every test and data row an empty VALIDADAS.
        m_conn.exec(QStringLiteral("DROP TABLE IF EXISTS VALIDADAS"));
        m_conn.exec(kCreateValidadas);
    }

    void fieldsAndTypes()
    {
        // Stores NUMERO 5, DIGITO 1, LOTE 2, LAN 3, REGIONAL 4 and CODAUT "01230". The leading
        // zero survives because CODAUT is text.
        m_conn.exec(kInsert, {5, 1, 2, 3, 4, QStringLiteral("01230")});
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(kSelectVal);
        q.open();
        QVERIFY(q.active());
        QCOMPARE(q.fieldCount(), 6);
        const QStringList names = {"NUMERO", "DIGITO", "LOTE", "LAN", "CODAUT", "REGIONAL"};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(q.fieldDefs()[i].name, names[i]);
            // Only CODAUT, the CHAR column, is expected as String. Every INTEGER column is
            // expected as Integer.
            QCOMPARE(q.fieldDefs()[i].type, names[i] == QLatin1String("CODAUT") ? FieldType::String : FieldType::Integer);
        }
        QCOMPARE(q.fieldDefs()[4].size, 5);
        // Look-up ignores letter case.
        QCOMPARE(q.fieldByName(QStringLiteral("CodAut")).asString(), QStringLiteral("01230"));
        QCOMPARE(q.fieldByName(QStringLiteral("numero")).asInteger(), 5);
        QCOMPARE(q.fieldByName(QStringLiteral("Regional")).asInteger(), 4);
        // An unknown name gives an invalid field from findField but an exception from fieldByName.
        QVERIFY(!q.findField(QStringLiteral("NADA")).isValid());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.fieldByName(QStringLiteral("NADA")));
    }

    // Each row runs expressionColumns on the same three records. COUNT gives 3, MAX(NUMERO) gives
    // 30, and 'L' || LOTE for NUMERO 10 gives "L1". The fourth row expects Integer although its
    // current row's value is NULL, which reads as an empty string.
    void expressionColumns_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("text");

        QTest::newRow("count") << QStringLiteral("SELECT COUNT(*) AS QTD FROM VALIDADAS") << FieldType::Integer
                               << QStringLiteral("3");
        QTest::newRow("max") << QStringLiteral("SELECT MAX(NUMERO) AS QTD FROM VALIDADAS") << FieldType::Integer
                             << QStringLiteral("30");
        QTest::newRow("text expression") << QStringLiteral("SELECT 'L' || LOTE AS QTD FROM VALIDADAS ORDER BY NUMERO")
                                         << FieldType::String << QStringLiteral("L1");
        QTest::newRow("first value null") << QStringLiteral("SELECT CASE WHEN NUMERO = 10 THEN NULL ELSE NUMERO END AS QTD "
                                                            "FROM VALIDADAS ORDER BY NUMERO")
                                          << FieldType::Integer << QString();
        QTest::newRow("all null") << QStringLiteral("SELECT NULL AS QTD FROM VALIDADAS") << FieldType::String << QString();
    }

    void expressionColumns()
    {
        QFETCH(QString, sql);
        QFETCH(FieldType, type);
        QFETCH(QString, text);
        // The three records have (LOTE, LAN) of (1,1), (1,2) and (2,1).
        m_conn.exec(kInsert, {10, 1, 1, 1, 0, QString()});
        m_conn.exec(kInsert, {20, 1, 1, 2, 0, QString()});
        m_conn.exec(kInsert, {30, 1, 2, 1, 0, QString()});
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(sql);
        q.open();
        QCOMPARE(q.fieldDefs()[0].type, type);
        // The alias is QTD, and "qtd" still finds it.
        QCOMPARE(q.fieldByName(QStringLiteral("qtd")).asString(), text);
    }

    void allRowsFetched()
    {
        std::vector<QVariantList> rows;
        for (int n = 1; n <= 2500; ++n)
            rows.push_back({n, n % 10, (2501 - n) / 100, n % 100, n % 7, QString()});
        m_conn.begin();
        m_conn.execMany(kInsert, rows);
        m_conn.commit();

        Query q;
        q.setConnection(&m_conn);
        q.setSQL(kSelectVal);
        q.open();
        // All 2500 rows must be counted.
        QCOMPARE(q.recordCount(), 2500);
        // The statement's order is kept.
        int prevLote = -1, prevLan = -1;
        for (q.first(); !q.eof(); q.next()) {
            const int lote = q.fieldByName(QStringLiteral("LOTE")).asInteger();
            const int lan = q.fieldByName(QStringLiteral("LAN")).asInteger();
            QVERIFY(lote > prevLote || (lote == prevLote && lan >= prevLan));
            prevLote = lote;
            prevLan = lan;
        }
        // 1234 % 10 = 4 for DIGITO, and 1234 % 7 = 2 for REGIONAL.
        QVERIFY(q.locate(QStringLiteral("NUMERO"), {1234}));
        QCOMPARE(q.fieldByName(QStringLiteral("Digito")).asInteger(), 4);
        QCOMPARE(q.fieldByName(QStringLiteral("Regional")).asInteger(), 1234 % 7);
        QVERIFY(!q.locate(QStringLiteral("NUMERO"), {99999}));
        // Several fields are matched at once, with names separated by ';' and any letter case. The
        // values are 1267 / 100 = 12 and 1234 % 100 = 34.
        QVERIFY(q.locate(QStringLiteral("Lote;Lan"), {(2501 - 1234) / 100, 1234 % 100}));
    }

    void nulls()
    {
        // This insert leaves CODAUT and REGIONAL out, so CODAUT is NULL and REGIONAL takes its
        // default of 0.
        m_conn.exec(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN) VALUES (?,?,?,?)"), {7, 7, 0, 0});
        // An explicit null QVariant stores NULL in REGIONAL, so the column default is not used.
        // The empty QString stores non-null empty text in CODAUT.
        m_conn.exec(kInsert, {8, 8, 0, 1, QVariant(), QString()});
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(kSelectVal);
        q.open();
        QVERIFY(q.locate(QStringLiteral("NUMERO"), {7}));
        QVERIFY(q.fieldByName(QStringLiteral("CODAUT")).isNull());
        QCOMPARE(q.fieldByName(QStringLiteral("CODAUT")).asString(), QString());
        QCOMPARE(q.fieldByName(QStringLiteral("REGIONAL")).asInteger(), 0);   // column default
        QVERIFY(!q.fieldByName(QStringLiteral("REGIONAL")).isNull());
        QVERIFY(q.locate(QStringLiteral("NUMERO"), {8}));
        QVERIFY(q.fieldByName(QStringLiteral("REGIONAL")).isNull());
        // A NULL integer field reads as 0.
        QCOMPARE(q.fieldByName(QStringLiteral("REGIONAL")).asInteger(), 0);
        QVERIFY(!q.fieldByName(QStringLiteral("CODAUT")).isNull());   // empty text
    }

    void numbersInTextColumnReadAsText()
    {
        // A code written as a number into a text column still reads as its digits.
        m_conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T (C TEXT, D CHAR(8))"));
        // T is not reset by init, so it is emptied here and the test reads exactly one row.
        m_conn.exec(QStringLiteral("DELETE FROM T"));
        m_conn.exec(QStringLiteral("INSERT INTO T VALUES (CAST(123 AS INTEGER), ?)"), {QStringLiteral("00042")});
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(QStringLiteral("SELECT C, D FROM T"));
        q.open();
        // Field C is expected as String from its TEXT declaration, even though a number was
        // written to it.
        QCOMPARE(q.fieldDefs()[0].type, FieldType::String);
        QCOMPARE(q.fieldByName(QStringLiteral("c")).asString(), QStringLiteral("123"));
        QCOMPARE(q.fieldByName(QStringLiteral("d")).asString(), QStringLiteral("00042"));
        // The size comes from CHAR(8).
        QCOMPARE(q.fieldDefs()[1].size, 8);
    }

    void afterScrollOnOpen_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("rows") << 3;
    }

    void afterScrollOnOpen()
    {
        QFETCH(int, rows);
        for (int n = 1; n <= rows; ++n)
            m_conn.exec(kInsert, {n, 0, 0, n, 0, QString()});
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(kSelectVal);
        // The spy is attached before open, so a signal emitted during open is counted.
        QSignalSpy scroll(&q, &DataSet::afterScroll);
        q.open();
        // Opening emits afterScroll once when there is a first record and not at all when the
        // result is empty.
        QCOMPARE(scroll.count(), rows > 0 ? 1 : 0);
        QCOMPARE(q.recordCount(), rows);
        QCOMPARE(q.eof(), rows == 0);
        QCOMPARE(q.isEmpty(), rows == 0);
        if (rows > 0) {
            // Record numbers start at 1.
            QCOMPARE(q.recNo(), 1);
            q.next();
            QCOMPARE(scroll.count(), 2);
        }
    }

    void openFailsWhileTableMissingThenWorks()
    {
        // How start-up creates a missing table: the failed open leaves the
        // query closed, the table is created, and the same query opens.
        m_conn.exec(QStringLiteral("DROP TABLE VALIDADAS"));
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(kSelectVal);
        try {
            q.open();
            // Reaching this line means open did not throw.
            QFAIL("opened a missing table");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("no such table")), qPrintable(e.message()));
        }
        // A failed open leaves the query inactive, so a later open runs the statement again.
        QVERIFY(!q.active());
        Query exe;
        exe.setConnection(&m_conn);
        exe.setSQL(kCreateValidadas);
        // CREATE TABLE affects no rows, so execSQL returns 0.
        QCOMPARE(exe.execSQL(), 0);
        q.open();
        QVERIFY(q.active());
        QCOMPARE(q.recordCount(), 0);
        // An empty query reads its fields as empty.
        QCOMPARE(q.fieldByName(QStringLiteral("CodAut")).asString(), QString());
    }

    void closeAndReopenSeesChanges()
    {
        m_conn.exec(kInsert, {1, 1, 1, 1, 0, QString()});
        Query q;
        q.setConnection(&m_conn);
        q.setSQL(kSelectVal);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        m_conn.exec(kInsert, {2, 2, 1, 2, 0, QString()});
        // An already active query keeps the rows it read at open, so the second insert is not
        // seen.
        q.open();                       // already open: nothing happens
        QCOMPARE(q.recordCount(), 1);
        q.close();
        QVERIFY(!q.active());
        // Only after close does open run the statement again and see both rows.
        q.open();
        QCOMPARE(q.recordCount(), 2);
    }

    void parametersAndExec()
    {
        Query exe;
        exe.setConnection(&m_conn);
        exe.setSQL(kInsert);
        for (int n = 1; n <= 5; ++n) {
            // NUMERO runs 1 to 5, LOTE is n % 2 and REGIONAL is 3 for all rows. The CODAUT text is
            // bound as a value, not placed into the statement, so it is stored as written.
            exe.setParams({n, n, n % 2, n, 3, QStringLiteral("'; DROP TABLE VALIDADAS; --")});
            // Each insert affects one row.
            QCOMPARE(exe.execSQL(), 1);
        }
        exe.setParams({1, 1, 1, 1, 1, QString()});
        // NUMERO 1 already exists, so the primary key rejects it.
        QVERIFY_THROWS_EXCEPTION(EUniqueViolation, exe.execSQL());

        Query q;
        q.setConnection(&m_conn);
        q.setSQL(QStringLiteral("SELECT LOTE, COUNT(*) FROM VALIDADAS WHERE REGIONAL = ? GROUP BY LOTE ORDER BY LOTE"));
        q.setParams({3});
        q.open();
        // LOTE 1 holds NUMERO 1, 3 and 5, so the second group counts 3.
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.fields(1).asInteger(), 2);   // LOTE 0: 2 and 4
        q.next();
        QCOMPARE(q.fields(1).asInteger(), 3);
        // Closing first lets the next open run the new SQL, because open does nothing on an active
        // query.
        q.close();
        q.setSQL(QStringLiteral("SELECT CODAUT FROM VALIDADAS WHERE NUMERO = ?"));
        q.setParams({5});
        q.open();
        QCOMPARE(q.fields(0).asString(), QStringLiteral("'; DROP TABLE VALIDADAS; --"));
    }

    void refusals()
    {
        Query q;
        q.setSQL(kSelectVal);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.open());   // no connection
        QVERIFY(!q.active());
        // execSQL also needs a connection.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.execSQL());

        // This connection is never opened.
        Connection closed;
        q.setConnection(&closed);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.open());

        q.setConnection(&m_conn);
        q.setSQL(QStringLiteral("DELETE FROM VALIDADAS"));
        // This row is inserted after DELETE was set. The count of 1 at the end shows that neither
        // refused attempt deleted anything.
        m_conn.exec(kInsert, {1, 1, 1, 1, 0, QString()});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.open());   // not a query: does not run
        QVERIFY(!q.active());
        // A query and a connection's select refuse it in the same words.
        QString viaQuery, viaSelect;
        try {
            q.open();
        } catch (const EDatabaseError &e) {
            viaQuery = e.message();
        }
        try {
            m_conn.select(QStringLiteral("DELETE FROM VALIDADAS"));
        } catch (const EDatabaseError &e) {
            viaSelect = e.message();
        }
        // Only the message's ending is fixed. Its start may hold other text, such as the
        // statement.
        QVERIFY2(viaQuery.endsWith(QStringLiteral(": o comando não retorna registros.")), qPrintable(viaQuery));
        QCOMPARE(viaSelect, viaQuery);
        QCOMPARE(m_conn.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows[0][0], QVariant(1));
    }
};

// Runs the tests with a non-GUI Qt application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
