// The dataset engine: cursor, scroll notifications, editing, index order,
// locate and field conversions.
#include "dstest.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <algorithm>
#include <tuple>

// Drives the Table/DataSet engine through Qt Test slots, most of them data-driven: each `_data`
// slot declares columns and rows, and its partner fetches one row with QFETCH, builds a fresh
// Table, runs one action and checks cursor position (recNo, eof, bof), state, record count and
// values. QSignalSpy objects count afterScroll, dataChanged and currentRowChanged emissions. The
// spies are mostly created after the table is filled and positioned, so only the action under test
// is counted. Tables are either defined and filled in memory after createDataSet, or opened from a
// prize file written by writePrizeFile. Failures are checked by catching EDatabaseError,
// EConvertError or AppError and comparing their messages.
class TestDataSet : public ScratchDirTest {
    Q_OBJECT

private slots:
    // Counts 0, 1 and 3 separate the empty file, where open must not scroll, from files with one
    // or several records.
    void openFiresAfterScrollOnlyWithRecords_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    // Opens a file of `records` prizes indexed by Premio, then checks the cursor and the scroll
    // count right after open and again after a second open.
    void openFiresAfterScrollOnlyWithRecords()
    {
        QFETCH(int, records);
        writePrizeFile(records);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.setIndexFieldNames(QStringLiteral("Premio"));
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        int premioSeen = -1;
        // The lambda runs inside the afterScroll emission, so premioSeen holds what a handler
        // reads at that moment. It starts at -1 so that a handler that never ran cannot pass the
        // check below.
        connect(&t, &DataSet::afterScroll, this, [&] { premioSeen = t.fieldByName(QStringLiteral("Premio")).asInteger(); });
        t.open();
        // With three records open still scrolls exactly once, not once per record; with none it
        // does not scroll at all.
        QCOMPARE(scroll.count(), records > 0 ? 1 : 0);
        QCOMPARE(t.eof(), records == 0);
        // bof holds both when the file is empty and when the cursor sits on the first record.
        QVERIFY(t.bof());
        QCOMPARE(t.recNo(), records > 0 ? 1 : 0);
        if (records > 0)
            QCOMPARE(premioSeen, 1);   // the handler already sees the first record
        // Opening an open table does nothing.
        t.open();
        // The count is unchanged from the first check, so the second open emitted nothing.
        QCOMPARE(scroll.count(), records > 0 ? 1 : 0);
    }

    // Each row works on three prizes and gives a start position, an action string decoded by
    // moves(), and the expected scroll count, recNo, eof, bof and recordCount afterwards.
    void moves_data()
    {
        QTest::addColumn<int>("startRecNo");   // set with setRecNo after first(); 0 = stay after first()/last()
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("scrolls");
        QTest::addColumn<int>("recNo");        // afterwards; 0 while inserting
        QTest::addColumn<bool>("eof");
        QTest::addColumn<bool>("bof");
        QTest::addColumn<int>("count");

        QTest::newRow("first from 2") << 2 << "first" << 1 << 1 << false << true << 3;
        QTest::newRow("last") << 1 << "last" << 1 << 3 << true << false << 3;
        QTest::newRow("next") << 1 << "next" << 1 << 2 << false << false << 3;
        QTest::newRow("next onto last") << 2 << "next" << 1 << 3 << false << false << 3;
        // From record 3, next() sets eof without moving, and it still counts as one scroll.
        QTest::newRow("next past last") << 3 << "next" << 1 << 3 << true << false << 3;
        // Start -1 calls last(), which already sets eof (see the "last" row). next() then finds
        // eof set, stays on record 3 and emits nothing.
        QTest::newRow("next at eof") << -1 << "next" << 0 << 3 << true << false << 3;
        QTest::newRow("prior") << 3 << "prior" << 1 << 2 << false << false << 3;
        QTest::newRow("prior onto first") << 2 << "prior" << 1 << 1 << false << false << 3;
        // From record 2 the first prior() moves onto record 1 with bof still false, as in the row
        // above. The second prior() only sets bof, and that also emits a scroll, so two in all.
        QTest::newRow("prior past first") << 2 << "priorprior" << 2 << 1 << false << true << 3;
        // Start 0 leaves the cursor where fillPrizes left it: on record 1 with bof set. So prior()
        // here neither moves nor scrolls.
        QTest::newRow("prior at bof") << 0 << "prior" << 0 << 1 << false << true << 3;
        QTest::newRow("locate found") << 1 << "locate3" << 1 << 3 << false << false << 3;
        // After last() the cursor is already on record 3 with eof set. Locating that same record
        // still scrolls once and clears eof.
        QTest::newRow("locate last after last()") << -1 << "locate3" << 1 << 3 << false << false << 3;
        // A failed locate neither scrolls nor moves: recNo stays at 2.
        QTest::newRow("locate missing") << 2 << "locate9" << 0 << 2 << false << false << 3;
        QTest::newRow("setRecNo other") << 1 << "setRecNo3" << 1 << 3 << false << false << 3;
        // Asking for the current record number is a no-op with no scroll.
        QTest::newRow("setRecNo same") << 2 << "setRecNo2" << 0 << 2 << false << false << 3;
        // 99 is beyond the three records, so the cursor ends on the last one, recNo 3, with one
        // scroll.
        QTest::newRow("setRecNo clamped") << 1 << "setRecNo99" << 1 << 3 << false << false << 3;
        // While inserting, recNo reads 0 and the count stays 3 until a post. eof stays false,
        // unlike append in the next row.
        QTest::newRow("insert") << 2 << "insert" << 1 << 0 << false << false << 3;
        QTest::newRow("append") << 2 << "append" << 1 << 0 << true << false << 3;
        // Entering insert and cancelling it each scroll once, and the cursor returns to record 2.
        QTest::newRow("cancel insert") << 2 << "insertcancel" << 2 << 2 << false << false << 3;
        // Cancelling an append started from record 1 leaves the cursor on record 3, the last, not
        // back on record 1.
        QTest::newRow("cancel append") << 1 << "appendcancel" << 2 << 3 << false << false << 3;
        // Deleting record 2 of 3 keeps recNo 2, now on the record that followed. Deleting record 3
        // drops recNo to 2.
        QTest::newRow("delete middle") << 2 << "delete" << 1 << 2 << false << false << 2;
        QTest::newRow("delete last") << 3 << "delete" << 1 << 2 << false << false << 2;
        // Edit and post of NomePremio emit no scroll, and the cursor stays on record 2.
        QTest::newRow("edit") << 2 << "edit" << 0 << 2 << false << false << 3;
        QTest::newRow("edit and post") << 2 << "editpost" << 0 << 2 << false << false << 3;
    }
    // The spy is created after positioning, so scrolls from setRecNo or last() are not counted. An
    // action string matched by none of the branches fails the row.
    void moves()
    {
        QFETCH(int, startRecNo);
        QFETCH(QString, action);
        QFETCH(int, scrolls);
        QFETCH(int, recNo);
        QFETCH(bool, eof);
        QFETCH(bool, bof);
        QFETCH(int, count);

        Table t;
        fillPrizes(t, 3);
        // Positive start values go through setRecNo, negative ones through last(), and 0 leaves
        // the position set by fillPrizes.
        if (startRecNo > 0)
            t.setRecNo(startRecNo);
        else if (startRecNo < 0)
            t.last();
        QSignalSpy scroll(&t, &DataSet::afterScroll);

        if (action == "first") t.first();
        else if (action == "last") t.last();
        else if (action == "next") t.next();
        else if (action == "prior") t.prior();
        else if (action == "priorprior") { t.prior(); t.prior(); }
        else if (action == "locate3") QVERIFY(t.locate(QStringLiteral("Premio"), {3}));
        else if (action == "locate9") QVERIFY(!t.locate(QStringLiteral("Premio"), {9}));
        else if (action.startsWith("setRecNo")) t.setRecNo(action.mid(8).toInt());
        else if (action == "insert") t.insert();
        else if (action == "append") t.append();
        else if (action == "insertcancel") { t.insert(); t.cancel(); }
        else if (action == "appendcancel") { t.append(); t.cancel(); }
        else if (action == "delete") t.deleteRecord();
        else if (action == "edit") t.edit();
        else if (action == "editpost") { t.edit(); t.fieldByName(QStringLiteral("NomePremio")).setAsString("X"); t.post(); }
        else QFAIL("unknown action");

        QCOMPARE(scroll.count(), scrolls);
        QCOMPARE(t.recNo(), recNo);
        QCOMPARE(t.eof(), eof);
        QCOMPARE(t.bof(), bof);
        QCOMPARE(t.recordCount(), count);
    }

    // Prizes 1..3. Deleting record 2 makes prize 3 current: the record that followed takes its
    // place.
    void deleteMovesToFollowingRecord()
    {
        Table t;
        fillPrizes(t, 3);
        t.setRecNo(2);
        t.deleteRecord();
        QCOMPARE(t.fieldByName(QStringLiteral("Premio")).asInteger(), 3);
        t.last();
        t.deleteRecord();   // the highest: the preceding one becomes current
        // After deleting prizes 2 and 3, prize 1 is the only record left and is current.
        QCOMPARE(t.fieldByName(QStringLiteral("Premio")).asInteger(), 1);
        t.deleteRecord();
        QVERIFY(t.isEmpty());
        QVERIFY(t.eof());
        QVERIFY(t.bof());
        // With no record at all, reading a field gives null instead of raising.
        QVERIFY(t.fieldByName(QStringLiteral("Premio")).isNull());
    }

    // On an empty set, first and last each emit one scroll, while next, prior and setRecNo emit
    // none.
    void emptyDataSetMoves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("scrolls");
        QTest::newRow("first") << "first" << 1;
        QTest::newRow("last") << "last" << 1;
        QTest::newRow("next") << "next" << 0;
        QTest::newRow("prior") << "prior" << 0;
        QTest::newRow("setRecNo") << "setRecNo" << 0;
    }
    // Whatever the move, the empty set ends with eof and bof both set and recNo 0. Field reads
    // give null, and asInteger gives 0.
    void emptyDataSetMoves()
    {
        QFETCH(QString, action);
        QFETCH(int, scrolls);
        Table t;
        fillPrizes(t, 0);
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        if (action == "first") t.first();
        else if (action == "last") t.last();
        else if (action == "next") t.next();
        else if (action == "prior") t.prior();
        else t.setRecNo(1);
        QCOMPARE(scroll.count(), scrolls);
        QVERIFY(t.eof());
        QVERIFY(t.bof());
        QCOMPARE(t.recNo(), 0);
        QVERIFY(t.fieldByName(QStringLiteral("Premio")).isNull());
        QCOMPARE(t.fieldByName(QStringLiteral("Premio")).asInteger(), 0);
    }

    // Lists every call that leaves the current record, each of which must post a pending edit
    // first.
    void movingOffAnEditedRecordPostsIt_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("next") << "next";
        QTest::newRow("prior") << "prior";
        QTest::newRow("first") << "first";
        QTest::newRow("last") << "last";
        QTest::newRow("locate") << "locate";
        QTest::newRow("setRecNo") << "setRecNo";
        QTest::newRow("insert") << "insert";
        QTest::newRow("append") << "append";
    }
    // Edits NomePremio on record 2 and leaves it with one move. The move must post the edit, so
    // modified() turns true and the record keyed 2 holds the new name.
    void movingOffAnEditedRecordPostsIt()
    {
        QFETCH(QString, move);
        Table t;
        fillPrizes(t, 3);
        t.setRecNo(2);
        t.edit();
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Carro"));
        if (move == "next") t.next();
        else if (move == "prior") t.prior();
        else if (move == "first") t.first();
        else if (move == "last") t.last();
        else if (move == "locate") QVERIFY(t.locate(QStringLiteral("Premio"), {3}));
        else if (move == "setRecNo") t.setRecNo(1);
        else if (move == "insert") t.insert();
        else t.append();
        QVERIFY(t.modified());
        // insert and append leave the table on a new blank record in Insert state. Cancelling that
        // record brings the count back to 3 before the stored values are checked.
        if (t.state() == DataSet::Insert)
            t.cancel();
        QCOMPARE(t.state(), DataSet::Browse);
        QCOMPARE(t.recordCount(), 3);
        // The record is found again by its key, not by position, because the move left the cursor
        // elsewhere.
        QVERIFY(t.locate(QStringLiteral("Premio"), {2}));
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("Carro"));
    }

    // An appended record with nothing set is dropped when the cursor leaves it, so the count stays
    // 2. An inserted record that was given a value is stored.
    void movingOffAnUntouchedInsertDropsIt()
    {
        Table t;
        fillPrizes(t, 2);
        t.append();
        t.first();
        QCOMPARE(t.recordCount(), 2);
        t.insert();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(7);
        t.first();   // this one was given a value: stored
        QCOMPARE(t.recordCount(), 3);
        QVERIFY(t.locate(QStringLiteral("Premio"), {7}));
    }

    // Covers both kinds of pending change: an edit of an existing record and a new appended
    // record.
    void closeDropsAnUnpostedEdit_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("edit") << false;
        QTest::newRow("insert") << true;
    }
    // Closing with an unposted change must discard it without scrolling and without changing the
    // file's bytes. Reopening shows the original two records, with "P1" on the first.
    void closeDropsAnUnpostedEdit()
    {
        QFETCH(bool, inserting);
        writePrizeFile(2);
        const QByteArray before = readAll(QStringLiteral("premios.cds"));
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.open();
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        if (inserting) {
            t.append();
            // The spy is cleared after append(), so only scrolls caused by close() are counted.
            scroll.clear();
            t.fieldByName(QStringLiteral("Premio")).setAsInteger(3);
        } else {
            t.edit();
            t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("mudado"));
        }
        t.close();
        QVERIFY(!t.active());
        QCOMPARE(scroll.count(), 0);
        // Comparing raw bytes with the copy taken before open shows the file content is unchanged.
        QCOMPARE(readAll(QStringLiteral("premios.cds")), before);
        t.open();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("P1"));
    }

    // edit() on an empty set switches to Insert state and scrolls once. Posting then stores a
    // record whose Premio was never set and stays null.
    void editOnEmptyStartsANewRecord()
    {
        Table t;
        fillPrizes(t, 0);
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        t.edit();
        QCOMPARE(t.state(), DataSet::Insert);
        QCOMPARE(scroll.count(), 1);
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Sem número"));
        t.post();
        QCOMPARE(t.recordCount(), 1);
        QVERIFY(t.fieldByName(QStringLiteral("Premio")).isNull());
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("Sem número"));
    }

    // Deleting from an empty set raises the empty-table error without scrolling or changing the
    // count.
    void deleteOnEmptyFails()
    {
        Table t;
        fillPrizes(t, 0);
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        try {
            t.deleteRecord();
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Não é possível excluir: a tabela está vazia."));
        }
        QCOMPARE(scroll.count(), 0);
        QCOMPARE(t.recordCount(), 0);
        // In insert state a delete drops the new record instead.
        t.append();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(1);
        // In Insert state deleteRecord discards the new record, even one with a value set, and
        // returns to Browse.
        t.deleteRecord();
        QCOMPARE(t.state(), DataSet::Browse);
        QCOMPARE(t.recordCount(), 0);
    }

    // An error names the table's file (its bare name), never the object.
    void errorsNameTheFile_data()
    {
        // Expected messages: a relative name is shown as given, a full path is cut to its file
        // name, and an empty name gives the plain message with no prefix.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        QTest::newRow("file in the working folder")
            << "premios.cds" << "Arquivo 'premios.cds': Não é possível excluir: a tabela está vazia.";
        QTest::newRow("file chosen by the user")
            << "/media/pendrive/import.cds" << "Arquivo 'import.cds': Não é possível excluir: a tabela está vazia.";
        QTest::newRow("no file") << "" << "Não é possível excluir: a tabela está vazia.";
    }
    // The object name is set so that both error paths (delete on empty and unknown field) can be
    // checked never to include it.
    void errorsNameTheFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        Table t;
        t.setObjectName(QStringLiteral("TablePre"));
        t.setFileName(fileName);
        fillPrizes(t, 0);
        try {
            t.deleteRecord();
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), message);
        }
        try {
            // The unknown-field error is checked only for the absence of the object name, not for
            // its full text.
            t.fieldByName(QStringLiteral("Nada"));
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            QVERIFY2(!e.message().contains(QStringLiteral("TablePre")), qPrintable(e.message()));
        }
        t.setFileName(QString());   // nothing to write when the test ends
    }

    // Walks the table through closed, Browse and closed again, checking which calls raise and
    // which are silently accepted.
    void stateErrors()
    {
        Table t;
        definePrizes(t);
        // Closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.first());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.edit());
        // Until createDataSet the table is closed, which is why first() and edit() above raise.
        t.createDataSet();
        appendPrize(t, 1, QStringLiteral("A"));
        // Browse: fields cannot be set, post is refused, cancel does nothing.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(QStringLiteral("Premio")).setAsInteger(2));
        try {
            t.post();
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("O conjunto de dados não está em modo de edição ou inserção."));
        }
        // cancel() in Browse state raises nothing.
        t.cancel();
        try {
            t.fieldByName(QStringLiteral("Nada"));
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Campo 'Nada' não encontrado."));
        }
        // findField returns an invalid handle instead of raising; only reading through that handle
        // raises.
        QVERIFY(!t.findField(QStringLiteral("Nada")).isValid());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.findField(QStringLiteral("Nada")).asString());
        t.close();
        try {
            // Premio exists, so the error here comes from reading while closed, with the
            // closed-set message.
            t.fieldByName(QStringLiteral("Premio")).asInteger();
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Conjunto de dados fechado."));
        }
        // The field list stays known after closing.
        QCOMPARE(t.fieldIndex(QStringLiteral("premio")), 0);
    }

    // Field values set during an edit are held apart from the stored row. The field shows "Outro"
    // while valueAt still gives "P1", and cancel() restores the stored value.
    void cancelEditRestores()
    {
        Table t;
        fillPrizes(t, 2);
        t.edit();
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Outro"));
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("Outro"));
        QCOMPARE(t.valueAt(0, 1).toString(), QStringLiteral("P1"));   // not stored before post
        t.cancel();
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("P1"));
        QCOMPARE(t.state(), DataSet::Browse);
    }

    // Index Lote;Lan;Numero. appendMovement takes Numero, Lote and Lan in that order, as the
    // expected orders below show.
    void indexOrderWithSeveralFields()
    {
        Table t;
        defineMovement(t);
        t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
        t.createDataSet();
        appendMovement(t, 500, 2, 1);
        appendMovement(t, 300, 1, 5);
        appendMovement(t, 200, 1, 5);
        appendMovement(t, 900, 0, 0);
        appendMovement(t, 100, 2, 0);
        // A record with no batch at all sorts first.
        t.append();
        t.fieldByName(QStringLiteral("Numero")).setAsInteger(50);
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), 50);
        QCOMPARE(t.recNo(), 1);   // the posted record moved to its place and stays current

        // Traced as (Lote, Lan, Numero): 50 has no batch; then (0,0,900), (1,5,200), (1,5,300),
        // where Numero breaks the tie; then (2,0,100) and (2,1,500).
        const QList<int> expected = {50, 900, 200, 300, 100, 500};
        QList<int> got;
        for (int r = 0; r < t.recordCount(); ++r)
            got << t.valueAt(r, 0).toInt();
        QCOMPARE(got, expected);

        // Changing a key moves the record and keeps it current.
        QVERIFY(t.locate(QStringLiteral("Numero"), {900}));
        t.edit();
        t.fieldByName(QStringLiteral("Lote")).setAsInteger(3);
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), 900);
        // With Lote 3, the key (3,0,900) is now the highest, so the record moves to row 6 and
        // stays current.
        QCOMPARE(t.recNo(), 6);
        QVERIFY(!t.eof());

        // Another order re-sorts and keeps the current record.
        QSignalSpy changed(&t, &DataSet::dataChanged);
        t.setIndexFieldNames(QStringLiteral("Numero"));
        // Changing the index re-sorts everything with one dataChanged. In Numero order 900 is
        // again the last of six, so recNo stays 6.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), 900);
        QCOMPARE(t.recNo(), 6);
        QCOMPARE(t.valueAt(0, 0).toInt(), 50);
        QCOMPARE(t.valueAt(1, 0).toInt(), 100);
        // An index naming an unknown field raises, and the previous index stays in force.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.setIndexFieldNames(QStringLiteral("Nada")));
        QCOMPARE(t.indexFieldNames(), QStringLiteral("Numero"));
    }

    // Index on a 10-character text field, with some keys equal and one record left null.
    void textIndexAndEqualKeys()
    {
        Table t;
        t.addFieldDef(QStringLiteral("Numero"), FieldType::String, 10);
        t.addFieldDef(QStringLiteral("Seq"), FieldType::Integer);
        t.setIndexFieldNames(QStringLiteral("Numero"));
        t.createDataSet();
        const QList<std::pair<QString, int>> rows = {
            {"012345-6 B", 1}, {"012345-6 A", 2}, {"000007-1 C", 3}, {"012345-6 A", 4}, {"", 5}, {"a", 6}};
        for (const auto &[numero, seq] : rows) {
            t.append();
            t.fieldByName(QStringLiteral("Numero")).setAsString(numero);
            t.fieldByName(QStringLiteral("Seq")).setAsInteger(seq);
            t.post();
        }
        t.append();
        t.fieldByName(QStringLiteral("Seq")).setAsInteger(7);   // null text: equal to the empty one
        t.post();
        QList<int> order;
        for (int r = 0; r < t.recordCount(); ++r)
            order << t.valueAt(r, 1).toInt();
        // Order traced: "" (5) and null (7) first, in insertion order; then "000007-1 C" (3); the
        // two "012345-6 A" records in insertion order (2, 4); "012345-6 B" (1); and "a" (6) last.
        QCOMPARE(order, (QList<int>{5, 7, 3, 2, 4, 1, 6}));
        // Sorting the whole set again (as opening does) gives the same order.
        t.setIndexFieldNames(QStringLiteral("Seq"));
        // Switching to Seq and back re-sorts the whole set. Getting the same order shows that
        // equal keys still keep insertion order.
        t.setIndexFieldNames(QStringLiteral("Numero"));
        order.clear();
        for (int r = 0; r < t.recordCount(); ++r)
            order << t.valueAt(r, 1).toInt();
        QCOMPARE(order, (QList<int>{5, 7, 3, 2, 4, 1, 6}));
    }

    // Many inserts, re-keyings and deletes (across the storage blocks) keep
    // the records in index order, keep the edited record current, and lose
    // or duplicate nothing.
    void indexOrderSurvivesManyChanges()
    {
        Table t;
        defineMovement(t);
        t.setIndexFieldNames(QStringLiteral("Lote;Lan"));
        t.createDataSet();
        // A fixed seed makes the same key sequence on every run, so a failure can be reproduced.
        QRandomGenerator rng(1234);
        QMap<int, std::pair<int, int>> expected;   // Numero -> (Lote, Lan)
        for (int i = 0; i < 3000; ++i) {
            const int lote = int(rng.bounded(20)), lan = int(rng.bounded(5));
            appendMovement(t, i, lote, lan);
            // After each append and post, the record just added is the current one.
            QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), i);
            expected.insert(i, {lote, lan});
        }
        // One pass in three (i % 3 == 0) deletes a random record. The others change Lan, which
        // moves the record within the index.
        for (int i = 0; i < 1500; ++i) {
            // bounded(n) gives 0..n-1, and the +1 turns that into the 1-based record number
            // setRecNo expects.
            t.setRecNo(int(rng.bounded(t.recordCount())) + 1);
            const int numero = t.fieldByName(QStringLiteral("Numero")).asInteger();
            if (i % 3 == 0) {
                t.deleteRecord();
                expected.remove(numero);
                continue;
            }
            const int lan = int(rng.bounded(5));
            t.edit();
            t.fieldByName(QStringLiteral("Lan")).setAsInteger(lan);
            t.post();
            QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), numero);
            // recNo is 1-based and valueAt rows are 0-based. This check shows the re-keyed record
            // is current at its new position.
            QCOMPARE(t.valueAt(t.recNo() - 1, 0).toInt(), numero);
            expected[numero].second = lan;
        }
        QCOMPARE(t.recordCount(), expected.size());
        QSet<int> seen;
        for (int r = 0; r < t.recordCount(); ++r) {
            const int numero = t.valueAt(r, 0).toInt();
            QVERIFY(!seen.contains(numero));
            seen.insert(numero);
            // Each stored (Lote, Lan) pair must match the map, which shows no edit was lost or
            // applied to another record.
            QCOMPARE(std::make_pair(t.valueAt(r, 2).toInt(), t.valueAt(r, 3).toInt()), expected.value(numero));
            if (r > 0) {
                const auto a = std::make_pair(t.valueAt(r - 1, 2).toInt(), t.valueAt(r - 1, 3).toInt());
                // std::pair compares Lote first and Lan second. So each row's key must not be
                // lower than the one before it.
                QVERIFY2(a <= expected.value(numero), qPrintable(QStringLiteral("row %1 out of order").arg(r)));
            }
        }
        // Walking with next() visits the same rows.
        int walked = 0;
        for (t.first(); !t.eof(); t.next())
            QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), t.valueAt(walked++, 0).toInt());
        QCOMPARE(walked, t.recordCount());
        // Re-sorting by the number gives the plain numeric order.
        t.setIndexFieldNames(QStringLiteral("Numero"));
        // QMap keeps its keys ascending, so numbers lists the surviving Numero values in the order
        // a Numero index must give.
        const QList<int> numbers = expected.keys();
        for (int r = 0; r < t.recordCount(); ++r)
            QCOMPARE(t.valueAt(r, 0).toInt(), numbers.at(r));
    }

    // Mixes no index, a text index and a two-field index, with or without records already present.
    void appendRecords_sameAsAppendAndPost_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("existing");   // records there before
        QTest::newRow("no index, empty") << QString() << 0;
        QTest::newRow("no index, after records") << QString() << 5;
        QTest::newRow("text index, empty") << QStringLiteral("CodAut") << 0;
        QTest::newRow("text index, among records") << QStringLiteral("CodAut") << 5;
        QTest::newRow("two fields, among records") << QStringLiteral("Lote;Lan") << 7;
    }

    // Many records handed over at once end as a series of append() and
    // post() leaves them: same order (equal keys in the order given), same
    // stored values, same current record; the views hear of it once.
    void appendRecords_sameAsAppendAndPost()
    {
        QFETCH(QString, index);
        QFETCH(int, existing);
        // Both tables get the same definition, index and earlier records (Numero 900 and up).
        // plain then receives each record through append and post, while bulk receives them all in
        // one appendRecords call.
        Table plain, bulk;
        for (Table *t : {&plain, &bulk}) {
            defineMovement(*t);
            t->setIndexFieldNames(index);
            t->createDataSet();
            for (int i = 0; i < existing; ++i)
                appendMovement(*t, 900 + i, i % 3, i, QStringLiteral("K%1").arg(i % 2));
        }
        QRandomGenerator rng(99);
        std::vector<DataSet::Record> records;
        for (int i = 0; i < 600; ++i) {
            const int lote = int(rng.bounded(4)), lan = int(rng.bounded(3));
            const QString cod = QStringLiteral("K%1").arg(rng.bounded(3));
            // plain gets the same values as the bulk records, so any text cutting or type
            // conversion must turn out the same on both paths.
            appendMovement(plain, i, lote, lan, cod + QStringLiteral("-cut here"), i % 7);
            // Values as a caller has them: text that is too long, numbers as text.
            records.push_back({i, QString::number(i % 10), lote, QString::number(lan), cod + QStringLiteral("-cut here"),
                               i % 7});
        }
        QSignalSpy changed(&bulk, &DataSet::dataChanged);
        QSignalSpy rows(&bulk, &DataSet::currentRowChanged);
        QSignalSpy scroll(&bulk, &DataSet::afterScroll);
        bulk.appendRecords(std::move(records));
        // One appendRecords call gives one signal of each kind, not one per record.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(scroll.count(), 1);
        QCOMPARE(bulk.recordCount(), plain.recordCount());
        for (int r = 0; r < plain.recordCount(); ++r) {
            const DataSet::Record &a = plain.recordAt(r), &b = bulk.recordAt(r);
            for (size_t c = 0; c < a.size(); ++c) {
                QCOMPARE(b[c], a[c]);
                // Comparing typeId as well as value shows that numbers handed over as text are
                // stored as numbers, the same as on the per-field path.
                QCOMPARE(b[c].typeId(), a[c].typeId());
            }
        }
        QCOMPARE(bulk.recNo(), plain.recNo());
        // The last record handed over (Numero 599) ends current, the same record that plain's last
        // append left current.
        QCOMPARE(bulk.fieldByName(QStringLiteral("Numero")).asInteger(), 599);
        QVERIFY(!bulk.eof() && !bulk.bof());
        QVERIFY(bulk.modified());
    }

    // Two ways to spoil the second record: text that is not a number in the Lote column, or one
    // value missing (width 5 instead of 6).
    void appendRecords_refusesBadRecordsWhole_data()
    {
        QTest::addColumn<QVariant>("badLote");
        QTest::addColumn<int>("width");
        QTest::newRow("text in a number") << QVariant(QStringLiteral("doze")) << 6;
        QTest::newRow("short record") << QVariant(1) << 5;
    }

    void appendRecords_refusesBadRecordsWhole()
    {
        QFETCH(QVariant, badLote);
        QFETCH(int, width);
        Table t;
        defineMovement(t);
        t.createDataSet();
        appendMovement(t, 1, 1, 1);
        // The first record is valid. resize keeps six values or drops the last, so only the second
        // record is bad.
        std::vector<DataSet::Record> records{{2, 2, 1, 1, QString(), 0}, {3, 3, badLote, 1, QString(), 0}};
        records.back().resize(size_t(width));
        bool raised = false;
        try {
            t.appendRecords(std::move(records));
        } catch (const AppError &e) {
            raised = !e.message().isEmpty();
        }
        QVERIFY(raised);
        // The valid first record was not stored either: the whole batch is refused and the cursor
        // stays on Numero 1.
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), 1);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("numero");   // found record; 0 = not found

        // Index is Lote;Lan;Numero. Records: (10,1,1) (20,1,2) (30,2,0) (40,2,0) (50,0,0 code "AB12") (60,1,1 dup)
        QTest::newRow("one field, not indexed") << "Numero" << QVariantList{30} << 30;
        QTest::newRow("name in other case") << "NUMERO" << QVariantList{40} << 40;
        // Lote 2 matches 30 and 40; 30 comes first in index order.
        QTest::newRow("leading index field") << "Lote" << QVariantList{2} << 30;
        // 10 and 60 both have Lote 1 and Lan 1. 10 comes first in index order.
        QTest::newRow("two leading fields") << "Lote;Lan" << QVariantList{1, 1} << 10;
        // Values follow the listed names, so this is Lan 2 with Lote 1, which matches record 20.
        QTest::newRow("leading fields reordered") << "Lan;Lote" << QVariantList{2, 1} << 20;
        QTest::newRow("all index fields") << "Lote;Lan;Numero" << QVariantList{1, 1, 60} << 60;
        QTest::newRow("not leading") << "Lan;Numero" << QVariantList{1, 60} << 60;
        // Records with Lote 2 have Lan 0 only, so no record matches.
        QTest::newRow("several, none matching") << "Lote;Lan" << QVariantList{2, 1} << 0;
        // The blanks around the number are ignored when the text is converted.
        QTest::newRow("number as text") << "Numero" << QVariantList{QStringLiteral(" 20 ")} << 20;
        QTest::newRow("number as long") << "Numero" << QVariantList{qlonglong(50)} << 50;
        QTest::newRow("text exact") << "CodAut" << QVariantList{QStringLiteral("AB12")} << 50;
        // Case matters in text matches, and a prefix ("AB") does not match either.
        QTest::newRow("text other case") << "CodAut" << QVariantList{QStringLiteral("ab12")} << 0;
        QTest::newRow("text prefix") << "CodAut" << QVariantList{QStringLiteral("AB")} << 0;
        QTest::newRow("missing") << "Numero" << QVariantList{99} << 0;
        // Only record 40 had Regional cleared, so a null value finds it.
        QTest::newRow("null") << "Regional" << QVariantList{QVariant()} << 40;
    }
    // Builds the six records from the listing and starts on the first in index order. Each row
    // checks the result, the current record, and that a scroll happens only when the search
    // succeeds.
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(int, numero);
        Table t;
        defineMovement(t);
        t.setIndexFieldNames(QStringLiteral("Lote;Lan;Numero"));
        t.createDataSet();
        appendMovement(t, 10, 1, 1, {}, 1);
        appendMovement(t, 20, 1, 2, {}, 1);
        appendMovement(t, 30, 2, 0, {}, 1);
        appendMovement(t, 40, 2, 0);
        // edit() acts on record 40, which is still current after its post.
        t.edit();
        t.fieldByName(QStringLiteral("Regional")).clear();
        t.post();
        appendMovement(t, 50, 0, 0, QStringLiteral("AB12"), 1);
        appendMovement(t, 60, 1, 1, {}, 1);
        // Lote 0 sorts first, so the start is Numero 50. The "text exact" row therefore locates
        // the record already current and still expects one scroll.
        t.first();
        const int before = t.fieldByName(QStringLiteral("Numero")).asInteger();
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        QCOMPARE(t.locate(fields, values), numero != 0);
        QCOMPARE(t.fieldByName(QStringLiteral("Numero")).asInteger(), numero != 0 ? numero : before);
        QCOMPARE(scroll.count(), numero != 0 ? 1 : 0);
    }

    void locateErrors()
    {
        Table t;
        fillPrizes(t, 2);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.locate(QStringLiteral("Nada"), {1}));
        // Two field names with a single value raises a database error, as an unknown name does.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.locate(QStringLiteral("Premio;Dezenas"), {1}));
        // A value that cannot become an integer raises a conversion error instead.
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.locate(QStringLiteral("Premio"), {QStringLiteral("abc")}));
    }

    // Size counts characters, so an accented letter counts as one. Size 0 sets no limit, and 300
    // characters are kept whole.
    void textIsCutToSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("longer") << 5 << "abcdefgh" << "abcde";
        QTest::newRow("exact") << 5 << "abcde" << "abcde";
        QTest::newRow("accents count as one") << 3 << "ÚÉÃO" << "ÚÉÃ";
        QTest::newRow("sixty") << 60 << QString(70, QLatin1Char('x')) << QString(60, QLatin1Char('x'));
        QTest::newRow("no limit") << 0 << QString(300, QLatin1Char('y')) << QString(300, QLatin1Char('y'));
    }
    void textIsCutToSize()
    {
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Table t;
        t.addFieldDef(QStringLiteral("T"), FieldType::String, size);
        t.createDataSet();
        t.append();
        t.fieldByName(QStringLiteral("T")).setAsString(text);
        // The text is cut as soon as it is set, before post, and the stored value after post is
        // the same.
        QCOMPARE(t.fieldByName(QStringLiteral("T")).asString(), stored);
        t.post();
        QCOMPARE(t.valueAt(0, 0).toString(), stored);
    }

    // Expected results of setValue on each field type. Empty text makes an integer null rather
    // than an error; fractions and values beyond int raise; dates come from dd/MM/yyyy or ISO
    // text; and a datetime keeps only its date.
    void setConversions_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<bool>("convertError");
        QTest::addColumn<QVariant>("stored");   // typed; null QVariant = null
        QTest::addColumn<QString>("asString");

        QTest::newRow("int from text") << FieldType::Integer << QVariant("42") << false << QVariant(42) << "42";
        QTest::newRow("int from text with blanks") << FieldType::Integer << QVariant(" -7 ") << false << QVariant(-7) << "-7";
        QTest::newRow("int from bad text") << FieldType::Integer << QVariant("12a") << true << QVariant() << "";
        QTest::newRow("int from too big text") << FieldType::Integer << QVariant("99999999999") << true << QVariant() << "";
        QTest::newRow("int from empty text") << FieldType::Integer << QVariant("") << false << QVariant() << "";
        QTest::newRow("int from whole double") << FieldType::Integer << QVariant(3.0) << false << QVariant(3) << "3";
        QTest::newRow("int from fraction") << FieldType::Integer << QVariant(3.5) << true << QVariant() << "";
        QTest::newRow("int from long out of range") << FieldType::Integer << QVariant(qlonglong(1) << 40) << true << QVariant() << "";
        QTest::newRow("int from date") << FieldType::Integer << QVariant(QDate(2024, 1, 2)) << true << QVariant() << "";
        QTest::newRow("date from date") << FieldType::Date << QVariant(QDate(2024, 1, 2)) << false << QVariant(QDate(2024, 1, 2)) << "02/01/2024";
        QTest::newRow("date from text") << FieldType::Date << QVariant("31/12/2023") << false << QVariant(QDate(2023, 12, 31)) << "31/12/2023";
        QTest::newRow("date from iso text") << FieldType::Date << QVariant("2023-12-31") << false << QVariant(QDate(2023, 12, 31)) << "31/12/2023";
        QTest::newRow("date from bad text") << FieldType::Date << QVariant("30/02/2023") << true << QVariant() << "";
        QTest::newRow("date from datetime") << FieldType::Date << QVariant(QDateTime(QDate(2024, 5, 6), QTime(13, 0))) << false << QVariant(QDate(2024, 5, 6)) << "06/05/2024";
        QTest::newRow("text from int") << FieldType::String << QVariant(15) << false << QVariant(QStringLiteral("15")) << "15";
        QTest::newRow("text from date") << FieldType::String << QVariant(QDate(2024, 1, 2)) << false << QVariant(QStringLiteral("02/01/2024")) << "02/01/2024";
        QTest::newRow("null") << FieldType::String << QVariant() << false << QVariant() << "";
    }
    // Every field is given size 20 whatever its type. A row that expects a conversion error checks
    // that the new record's field stays null after the failed set.
    void setConversions()
    {
        QFETCH(FieldType, type);
        QFETCH(QVariant, input);
        QFETCH(bool, convertError);
        QFETCH(QVariant, stored);
        QFETCH(QString, asString);
        Table t;
        t.addFieldDef(QStringLiteral("F"), type, 20);
        t.createDataSet();
        t.append();
        Field f = t.fieldByName(QStringLiteral("F"));
        if (convertError) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, f.setValue(input));
            QVERIFY(f.isNull());   // the field keeps what it had
            return;
        }
        f.setValue(input);
        QCOMPARE(f.value().isNull(), stored.isNull());
        if (!stored.isNull()) {
            // Comparing typeId shows the value is stored in the field's own type, for example text
            // "42" becomes an int.
            QCOMPARE(f.value().typeId(), stored.typeId());
            QCOMPARE(f.value(), stored);
        }
        QCOMPARE(f.asString(), asString);
    }

    // Reads the fields of a new record in other types. Null reads as 0, an empty string and an
    // invalid date; text converts only when it parses; dates and integers never convert into each
    // other.
    void readConversions()
    {
        Table t;
        t.addFieldDef(QStringLiteral("I"), FieldType::Integer);
        t.addFieldDef(QStringLiteral("D"), FieldType::Date);
        t.addFieldDef(QStringLiteral("S"), FieldType::String, 10);
        t.createDataSet();
        t.append();
        QCOMPARE(t.fieldByName(QStringLiteral("I")).asInteger(), 0);
        QCOMPARE(t.fieldByName(QStringLiteral("S")).asString(), QString());
        QVERIFY(!t.fieldByName(QStringLiteral("D")).asDate().isValid());
        t.fieldByName(QStringLiteral("S")).setAsString(QStringLiteral("12"));
        QCOMPARE(t.fieldByName(QStringLiteral("S")).asInteger(), 12);
        t.fieldByName(QStringLiteral("S")).setAsString(QStringLiteral("doze"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("S")).asInteger());
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("S")).asDate());
        t.fieldByName(QStringLiteral("S")).setAsString(QStringLiteral("05/06/2024"));
        // Text is read as day/month/year, so "05/06/2024" gives 5 June.
        QCOMPARE(t.fieldByName(QStringLiteral("S")).asDate(), QDate(2024, 6, 5));
        t.fieldByName(QStringLiteral("D")).setAsDate(QDate(2024, 6, 5));
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("D")).asInteger());
        t.fieldByName(QStringLiteral("I")).setAsInteger(-5);
        QCOMPARE(t.fieldByName(QStringLiteral("I")).asString(), QStringLiteral("-5"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, t.fieldByName(QStringLiteral("I")).asDate());
        t.fieldByName(QStringLiteral("I")).clear();
        QVERIFY(t.fieldByName(QStringLiteral("I")).isNull());
    }

    // currentRowChanged carries the 0-based row, so the last of three is 2. During an append it
    // carries -1, matching currentRow() and recNo 0.
    void currentRowAndSignals()
    {
        Table t;
        fillPrizes(t, 3);
        QSignalSpy rows(&t, &DataSet::currentRowChanged);
        t.last();
        QCOMPARE(rows.last().at(0).toInt(), 2);
        t.append();
        QCOMPARE(rows.last().at(0).toInt(), -1);
        QCOMPARE(t.currentRow(), -1);
        QCOMPARE(t.recNo(), 0);
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(0);
        t.post();
        // The posted prize 0 sorts ahead of the others, so the new current row is 0.
        QCOMPARE(rows.last().at(0).toInt(), 0);   // prize 0 sorts first
        QCOMPARE(t.currentRow(), 0);
        QSignalSpy changed(&t, &DataSet::dataChanged);
        // Emptying emits one dataChanged and reports -1, since no row is left.
        t.emptyDataSet();
        QCOMPARE(changed.count(), 1);
        QVERIFY(t.isEmpty());
        QVERIFY(t.eof());
        QCOMPARE(rows.last().at(0).toInt(), -1);
    }

    // A freshly opened table is unmodified. Cancelled edits and appends, and values set but not
    // yet posted, leave it unmodified; only post sets modified.
    void modifiedTracksChanges()
    {
        writePrizeFile(2);
        Table t;
        t.setFileName(QStringLiteral("premios.cds"));
        t.open();
        QVERIFY(!t.modified());
        t.next();
        t.edit();
        t.cancel();
        t.append();
        t.cancel();
        QVERIFY(!t.modified());
        t.edit();
        t.fieldByName(QStringLiteral("Dezenas")).setAsInteger(10);
        QVERIFY(!t.modified());   // not before the post
        t.post();
        QVERIFY(t.modified());
    }
};

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
