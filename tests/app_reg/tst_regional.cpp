// The regional sales points' rules: reading the typed code and name, the
// statements with bound values, saving (insert, rename, kept), deleting the
// current row and the rows the report prints.
#include "data/regional.h"
#include "reghelpers.h"
#include "support/fixture.h"

#include <QtTest>

using namespace regional;

namespace {

// Runs statements through the data module and records them.
struct RecordingRunner {
    QStringList sql;
    QList<QVariantList> params;
    // The returned runner captures this, so the recorder must outlive every call made through it.
    // Each statement and its bound values are recorded before DM->execSQL runs them, so a
    // statement the database refuses still appears in sql, at the same index as its values in
    // params.
    StatementRunner runner()
    {
        return [this](const QString &s, const QVariantList &p) {
            sql.append(s);
            params.append(p);
            DM->execSQL(s, p);
        };
    }
};

// Gives saveRegional a question callback that always answers yes (or always no) and counts its
// calls through asked, so tests can check whether a question was put at all; asked must live as
// long as the callable.
auto answer(bool yes, int *asked)
{
    return [yes, asked] {
        ++*asked;
        return yes;
    };
}

} // namespace

// QtTest calls init before each test function and cleanup after it, so every test starts from a
// fresh data module with an open, empty QueryReg.
class TestRegional : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void questions();
    void codeFromText_data();
    void codeFromText();
    void nameTrimmedOfBlanks_data();
    void nameTrimmedOfBlanks();

    void insertNewCode();
    void insertEmptyName();
    void badCodeDoesNothing_data();
    void badCodeDoesNothing();
    void existingCodeYesRenames();
    void existingCodeNoKeepsTable();
    void namesAreStoredAsPlainData_data();
    void namesAreStoredAsPlainData();
    void refusedStatementLeavesQuery();

    void deleteRemovesCurrentRow();
    void deleteOnEmptyTable();
    void deleteKeepsValidations();

    void snapshotKeepsCursor();

private:
    std::unique_ptr<ShowFixture> m_fx;
};

void TestRegional::init()
{
    // DataModuleOnly builds no windows; a failed QVERIFY here ends the current test function
    // before its body runs.
    m_fx = std::make_unique<ShowFixture>(ShowFixture::DataModuleOnly);
    QVERIFY(m_fx->ok);
    QVERIFY(DM->QueryReg->active());
}

void TestRegional::cleanup()
{
    // Destroying the fixture here, rather than on the next init, keeps one test's database from
    // being open while the next one is built.
    m_fx.reset();
}

void TestRegional::questions()
{
    // Compares whole Question values, so the message text, the caption and the third field must
    // all match.
    QCOMPARE(updateQuestion(), (Question{QStringLiteral("Atualiza mesmo o texto do registro? "),
                                         QStringLiteral("Atualiza do registro"), 36}));
    QCOMPARE(deleteQuestion(), (Question{QStringLiteral("Deleta mesmo o registro? "),
                                         QStringLiteral("Deleção de registro"), 36}));
}

// The code column is what codeFromText returns and valid is what isValidCode says about it. Text
// that does not parse gives 0, but "-3" parses to -3 and is refused only by isValidCode;
// "2147483648", one over the largest int, gives 0 rather than wrapping.
void TestRegional::codeFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "12" << 12 << true;
    QTest::newRow("blanks around") << "  7 " << 7 << true;
    QTest::newRow("tab around") << "\t9\t" << 9 << true;
    QTest::newRow("leading zeros") << "012" << 12 << true;
    QTest::newRow("largest") << "2147483647" << 2147483647 << true;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("blanks only") << "   " << 0 << false;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("negative") << "-3" << -3 << false;
    QTest::newRow("letters") << "abc" << 0 << false;
    QTest::newRow("digits then letters") << "12a" << 0 << false;
    QTest::newRow("inner blank") << "1 2" << 0 << false;
    QTest::newRow("decimal") << "1.5" << 0 << false;
    QTest::newRow("one over the largest") << "2147483648" << 0 << false;
    QTest::newRow("too large") << "99999999999" << 0 << false;
}

void TestRegional::codeFromText()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(bool, valid);
    QCOMPARE(regional::codeFromText(text), code);
    QCOMPARE(isValidCode(regional::codeFromText(text)), valid);
    // A refused code is told what the field accepts, an empty field too.
    const auto refusal = regional::codeRefusal(text);
    // A refusal is present exactly when the code is invalid, whichever of the two ways it failed.
    QCOMPARE(refusal.has_value(), !valid);
    if (refusal)
        QVERIFY(refusal->text.contains(QStringLiteral("de 1 a 2147483647")));
}

// Only the ends are trimmed, tabs included; the double blank inside "São  Paulo" survives.
void TestRegional::nameTrimmedOfBlanks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks around") << "  Centro  " << "Centro";
    QTest::newRow("inner blanks kept") << " São  Paulo " << "São  Paulo";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("tab") << "\tNorte" << "Norte";
}

void TestRegional::nameTrimmedOfBlanks()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(nameFromText(typed), stored);
}

void TestRegional::insertNewCode()
{
    seedRegionals({{5, QStringLiteral("Leste")}, {30, QStringLiteral("Oeste")}});
    RecordingRunner rec;
    int asked = 0;
    // " 012 " becomes 12, which is not in the query, so the save inserts without asking, and runs
    // exactly one statement.
    const SaveResult r = saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral(" 012 "), QStringLiteral("  Centro "),
                                      answer(true, &asked));
    QCOMPARE(r.kind, SaveResult::Inserted);
    QCOMPARE(r.code, 12);
    QCOMPARE(asked, 0);
    QCOMPARE(rec.sql, QStringList{insertStatement()});
    QCOMPARE(storedRegionals(), (QList<QPair<int, QString>>{{5, QStringLiteral("Leste")}, {12, QStringLiteral("Centro")},
                                                            {30, QStringLiteral("Oeste")}}));
    // The query shows the table as it now stands, standing on the new code.
    QCOMPARE(DM->QueryReg->recordCount(), 3);
    QCOMPARE(currentCode(), 12);
    // 12 is the second of the codes 5, 12 and 30, so recNo 2 shows that it counts from 1 and
    // follows code order.
    QCOMPARE(DM->QueryReg->recNo(), 2);
}

void TestRegional::insertEmptyName()
{
    RecordingRunner rec;
    int asked = 0;
    // A blanks-only name is trimmed to empty and still inserted; the check below shows it is
    // stored as an empty string, not NULL.
    QCOMPARE(saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral("3"), QStringLiteral("   "), answer(true, &asked)).kind,
             SaveResult::Inserted);
    const ResultSet rs = DM->DBRegLoc.select(QStringLiteral("SELECT REGIONAL FROM REGIONAIS WHERE CODREG=3"));
    QCOMPARE(rs.rows.size(), size_t(1));
    QVERIFY(!rs.rows[0][0].isNull());
    QCOMPARE(rs.rows[0][0].toString(), QString());
}

void TestRegional::badCodeDoesNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-4";
    QTest::newRow("letters") << "x1";
}

// An invalid code must stop the save before any question, statement or cursor move.
void TestRegional::badCodeDoesNothing()
{
    QFETCH(QString, code);
    seedRegionals({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}});
    // Standing on the last row (code 2) lets the check at the end show that the cursor did not
    // move.
    DM->QueryReg->last();
    int scrolls = 0;
    connect(DM->QueryReg, &DataSet::afterScroll, this, [&scrolls] { ++scrolls; });
    RecordingRunner rec;
    int asked = 0;
    const SaveResult r = saveRegional(*DM->QueryReg, rec.runner(), code, QStringLiteral("Nome"), answer(true, &asked));
    // The lambda holds a reference to the local scrolls, so it is disconnected before the function
    // returns.
    disconnect(DM->QueryReg, nullptr, this, nullptr);
    QCOMPARE(r.kind, SaveResult::BadCode);
    QVERIFY(rec.sql.isEmpty());
    QCOMPARE(asked, 0);
    QCOMPARE(scrolls, 0);
    QCOMPARE(currentCode(), 2);
    QCOMPARE(storedRegionals().size(), 2);
}

void TestRegional::existingCodeYesRenames()
{
    seedRegionals({{4, QStringLiteral("Velho")}, {8, QStringLiteral("Outro")}});
    // A validation that points at region 4, used to show that renaming the region does not rewrite
    // it.
    DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,?,?,?,?,?)"),
                {100, 1, 1, 1, QString(), 4});
    RecordingRunner rec;
    int asked = 0;
    const SaveResult r = saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral("4"), QStringLiteral(" Novo "),
                                      answer(true, &asked));
    QCOMPARE(r.kind, SaveResult::Updated);
    QCOMPARE(asked, 1);
    QCOMPARE(rec.sql, QStringList{updateStatement()});
    QCOMPARE(storedRegionals(), (QList<QPair<int, QString>>{{4, QStringLiteral("Novo")}, {8, QStringLiteral("Outro")}}));
    QCOMPARE(currentCode(), 4);
    // The query's current record already carries the new name, so the query is reloaded after the
    // update.
    QCOMPARE(DM->QueryReg->fieldByName(QStringLiteral("REGIONAL")).asString(), QStringLiteral("Novo"));
    // The validations carrying the code are untouched.
    QCOMPARE(DM->DBRegLoc.select(QStringLiteral("SELECT REGIONAL FROM VALIDADAS WHERE NUMERO=100")).rows.at(0).at(0).toInt(), 4);
}

void TestRegional::existingCodeNoKeepsTable()
{
    seedRegionals({{4, QStringLiteral("Velho")}, {8, QStringLiteral("Outro")}, {9, QStringLiteral("Mais")}});
    // A row appearing meanwhile shows once the query is reloaded.
    DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {20, QStringLiteral("Vinte")});
    RecordingRunner rec;
    int asked = 0;
    const SaveResult r = saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral("8"), QStringLiteral("Trocado"),
                                      answer(false, &asked));
    QCOMPARE(r.kind, SaveResult::Kept);
    QCOMPARE(asked, 1);
    QVERIFY(rec.sql.isEmpty());
    QCOMPARE(storedRegionals().at(1), (QPair<int, QString>{8, QStringLiteral("Outro")}));
    // Four rows: the three seeded plus code 20 written behind the query, so even a kept save
    // reloads, and the cursor stays on the typed code 8.
    QCOMPARE(DM->QueryReg->recordCount(), 4);
    QCOMPARE(currentCode(), 8);
}

// Names full of quote, comment and placeholder characters, plus one longer than the column, are
// compared whole after storing.
void TestRegional::namesAreStoredAsPlainData_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << QStringLiteral("D'Ávila");
    QTest::newRow("closing the literal") << QStringLiteral("x'); DROP TABLE REGIONAIS; --");
    QTest::newRow("update injection") << QStringLiteral("a' , CODREG='999");
    QTest::newRow("double quotes") << QStringLiteral("\"Centro\" ; --");
    QTest::newRow("percent and question mark") << QStringLiteral("50% ?1 ?2");
    QTest::newRow("longer than the column") << QStringLiteral("Regional de nome muito comprido que passa de trinta");
}

// Each name is first inserted as code 1, then used to rename code 2; both rows must hold it
// exactly, and no recorded statement may contain it.
void TestRegional::namesAreStoredAsPlainData()
{
    QFETCH(QString, name);
    seedRegionals({{2, QStringLiteral("Dois")}});
    RecordingRunner rec;
    int asked = 0;
    saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral("1"), name, answer(true, &asked));
    QCOMPARE(storedRegionals(), (QList<QPair<int, QString>>{{1, name}, {2, QStringLiteral("Dois")}}));
    // Renaming with it too: only that row changes.
    saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral("2"), name, answer(true, &asked));
    QCOMPARE(storedRegionals(), (QList<QPair<int, QString>>{{1, name}, {2, name}}));
    QCOMPARE(DM->QueryReg->fieldByName(QStringLiteral("REGIONAL")).asString(), name);
    // The values never reach the statement's text.
    for (const QString &s : rec.sql)
        QVERIFY(!s.contains(name));
}

void TestRegional::refusedStatementLeavesQuery()
{
    seedRegionals({{1, QStringLiteral("Um")}});
    // Another writer added code 2 after the query was opened: the query does
    // not know it, so saving 2 tries an insert, which the database refuses.
    DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {2, QStringLiteral("Dois")});
    RecordingRunner rec;
    int asked = 0;
    bool refused = false;
    try {
        // saveRegional decides between insert and update from the query's rows, which still hold
        // only code 1, so it inserts code 2 and the database's EUniqueViolation propagates out of
        // the call.
        saveRegional(*DM->QueryReg, rec.runner(), QStringLiteral("2"), QStringLiteral("Outro"), answer(true, &asked));
    } catch (const EUniqueViolation &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(DM->QueryReg->recordCount(), 1);   // not reloaded
    // The table holds both rows untouched: the refused insert changed nothing.
    QCOMPARE(storedRegionals(), (QList<QPair<int, QString>>{{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}}));
}

void TestRegional::deleteRemovesCurrentRow()
{
    seedRegionals({{1, QStringLiteral("Um")}, {2, QStringLiteral("Dois")}, {3, QStringLiteral("Três")}});
    // Record 2 is code 2, the row to delete.
    DM->QueryReg->setRecNo(2);
    RecordingRunner rec;
    // deleteCurrentRegional returns the deleted code and binds it as the only parameter of a
    // single delete statement.
    QCOMPARE(deleteCurrentRegional(*DM->QueryReg, rec.runner()), 2);
    QCOMPARE(rec.sql, QStringList{deleteStatement()});
    QCOMPARE(rec.params, QList<QVariantList>{QVariantList{2}});
    QCOMPARE(storedRegionals(), (QList<QPair<int, QString>>{{1, QStringLiteral("Um")}, {3, QStringLiteral("Três")}}));
    QCOMPARE(DM->QueryReg->recordCount(), 2);
    // After the delete the query holds two rows and stands on record 1.
    QCOMPARE(DM->QueryReg->recNo(), 1);
}

void TestRegional::deleteOnEmptyTable()
{
    RecordingRunner rec;
    QString message;
    try {
        // With no current row the delete throws EDatabaseError carrying noCurrentRegionalMessage
        // before running any statement, and the query stays open.
        deleteCurrentRegional(*DM->QueryReg, rec.runner());
    } catch (const EDatabaseError &e) {
        message = e.message();
    }
    QCOMPARE(message, noCurrentRegionalMessage());
    QVERIFY(rec.sql.isEmpty());
    QVERIFY(DM->QueryReg->active());
}

void TestRegional::deleteKeepsValidations()
{
    seedRegionals({{7, QStringLiteral("Sete")}});
    DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (?,?,?,?,?,?)"),
                {55, 1, 0, 0, QString(), 7});
    RecordingRunner rec;
    // Deleting region 7 leaves the validation that refers to it unchanged: nothing cascades to
    // VALIDADAS.
    deleteCurrentRegional(*DM->QueryReg, rec.runner());
    QVERIFY(storedRegionals().isEmpty());
    QCOMPARE(DM->DBRegLoc.select(QStringLiteral("SELECT REGIONAL FROM VALIDADAS WHERE NUMERO=55")).rows.at(0).at(0).toInt(), 7);
}

void TestRegional::snapshotKeepsCursor()
{
    // Seeded out of code order, with a null name for 12, to show the order and the empty name
    // snapshot reports.
    seedRegionals({{30, QStringLiteral("Trinta")}, {5, QStringLiteral("Cinco")}, {12, QString()}});
    DM->QueryReg->setRecNo(2);
    int scrolls = 0;
    connect(DM->QueryReg, &DataSet::afterScroll, this, [&scrolls] { ++scrolls; });
    // snapshot lists rows in numeric code order (5, 12, 30; text order would give 12, 30, 5),
    // reports the null name as an empty QString, and walks the query without firing afterScroll or
    // leaving record 2.
    const std::vector<Row> rows = snapshot(*DM->QueryReg);
    disconnect(DM->QueryReg, nullptr, this, nullptr);
    QCOMPARE(rows, (std::vector<Row>{{QStringLiteral("5"), QStringLiteral("Cinco")},
                                     {QStringLiteral("12"), QString()},
                                     {QStringLiteral("30"), QStringLiteral("Trinta")}}));
    QCOMPARE(scrolls, 0);
    QCOMPARE(DM->QueryReg->recNo(), 2);
}

QTEST_MAIN(TestRegional)
#include "tst_regional.moc"
