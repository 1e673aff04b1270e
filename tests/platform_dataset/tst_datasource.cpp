// Views over datasets: the table model, the grid link (grid row and cursor in
// step, both ways) and the line-edit field link.
#include "dstest.h"
#include "platform/datasource.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

// Five prizes (10 to 50) in a grid on the screen, linked to their table.
struct PrizesOnScreen {
    // Filled with five rows before the link is made, so the grid opens on a table that already
    // holds every prize.
    Table prizes;
    QTableView view;
    // Held by pointer so it can be made once the table is filled; as the last member it is
    // destroyed first, before the view and the table it points to.
    std::unique_ptr<GridLink> link;
    PrizesOnScreen()
    {
        fillPrizes(prizes, 5, 10);
        // A fixed size gives the view room to lay out all five rows, so each row has a cell that a
        // click can reach.
        view.resize(400, 400);
        link = std::make_unique<GridLink>(&view, &prizes);
        // Shown only after linking; the tests still wait for the window to be exposed before they
        // click.
        view.show();
    }
};

class TestDataSource : public ScratchDirTest {
    Q_OBJECT

private:
    // selectedRows() lists only rows whose every column is selected, so this gives the rows taken
    // whole, one entry per row.
    static QList<int> selectedRows(QTableView &v)
    {
        QList<int> rows;
        for (const QModelIndex &i : v.selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    }

    // Clicks the middle of the row's cell in column 1. An invalid rectangle fails the check, and
    // QVERIFY then returns from this helper only, with the test already marked failed.
    static void clickRow(QTableView &v, int row)
    {
        const QRect r = v.visualRect(v.model()->index(row, 1));
        QVERIFY(r.isValid());
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    // One integer, one date and one text field; two rows, the second with its date left null, to
    // see how the model shows values, nulls, alignment and headers.
    void modelShowsFields()
    {
        Table t;
        t.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
        t.addFieldDef(QStringLiteral("Data"), FieldType::Date);
        t.addFieldDef(QStringLiteral("NomePremio"), FieldType::String, 60);
        t.createDataSet();
        t.append();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(7);
        t.fieldByName(QStringLiteral("Data")).setAsDate(QDate(2024, 3, 9));
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Carro"));
        t.post();
        t.append();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(8);   // Data left null
        t.post();

        // The model is built after both posts, so it starts with two rows and one column per
        // field, headed by the field names.
        DataSetModel m(&t);
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.columnCount(), 3);
        QCOMPARE(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("NomePremio"));
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("7"));
        // The date 2024-03-09 is shown day first, as "09/03/2024"; the null date of the second row
        // shows as an empty string.
        QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("09/03/2024"));
        QCOMPARE(m.data(m.index(0, 2)).toString(), QStringLiteral("Carro"));
        QCOMPARE(m.data(m.index(1, 1)).toString(), QString());
        // Only the horizontal bits are compared, so a vertical flag the model adds does not
        // matter: integers right, text left.
        QCOMPARE(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(m.data(m.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        // Cells are not editable; changes reach the records through the dataset, not through the
        // grid.
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));

        // Fields are matched without regard to case ("nomepremio" finds NomePremio) and shown in
        // the order given; with one title for two columns, the second keeps its field name as
        // header.
        m.setColumns({QStringLiteral("nomepremio"), QStringLiteral("Premio")}, {QStringLiteral("Descrição")});
        QCOMPARE(m.columnCount(), 2);
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Premio"));
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("Carro"));
        // Column numbers now count in the chosen layout, so 1 is Premio; the whole alignment is
        // compared, unmasked, since it is set here.
        m.setColumnAlignment(1, Qt::AlignCenter);
        QCOMPARE(m.data(m.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));

        // Reloads on changes.
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        t.append();
        t.fieldByName(QStringLiteral("Premio")).setAsInteger(9);
        t.post();
        // The model reloads by a reset rather than by row inserts; an append and a post together
        // may reset more than once, so at least one is required.
        QVERIFY(reset.count() >= 1);
        QCOMPARE(m.rowCount(), 3);
        // Closing the table leaves the model with no rows rather than stale ones.
        t.close();
        QCOMPARE(m.rowCount(), 0);
    }

    void modelOutlivesItsDataSet()
    {
        auto t = std::make_unique<Table>();
        fillPrizes(*t, 3, 10);
        // With no file name, destroying the table below has no file to write.
        t->setFileName(QString());
        DataSetModel m(t.get());
        QCOMPARE(m.rowCount(), 3);
        // Once the table is destroyed the model must answer with no rows, no columns and invalid
        // data, so it must stop reading from the table when it goes.
        t.reset();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 0);
        QVERIFY(!m.data(m.index(0, 0)).isValid());
    }

    // Each action and the zero-based row that cursor and grid must end on, over prizes 10 to 50:
    // locate 40 is row 3; setRecNo(3) counts from one, so row 2; prize 10 renumbered 99 goes last,
    // row 4; prize 15 lands between 10 and 20, row 1; deleting the first row leaves the next one
    // first; a reopen comes back on row 0; an emptied table has no row, -1.
    void gridFollowsTheCursor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::newRow("next") << "next" << 1;
        QTest::newRow("last") << "last" << 4;
        QTest::newRow("locate") << "locate" << 3;
        QTest::newRow("setRecNo") << "setRecNo" << 2;
        QTest::newRow("posted record moves") << "rekey" << 4;
        QTest::newRow("inserted record") << "insert" << 1;
        QTest::newRow("delete") << "delete" << 0;
        QTest::newRow("reopen") << "reopen" << 0;
        QTest::newRow("empty") << "empty" << -1;
    }
    void gridFollowsTheCursor()
    {
        QFETCH(QString, action);
        QFETCH(int, row);
        QTableView view;
        Table mem;
        // A file name lets the reopen case write the changed table on close and read it back on
        // open.
        mem.setFileName(QStringLiteral("premios.cds"));
        fillPrizes(mem, 5, 10);
        GridLink link(&view, &mem);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Linking puts the grid on the dataset's first record from the start.
        QCOMPARE(view.currentIndex().row(), 0);

        if (action == "next") mem.next();
        else if (action == "last") mem.last();
        else if (action == "locate") QVERIFY(mem.locate(QStringLiteral("Premio"), {40}));
        else if (action == "setRecNo") mem.setRecNo(3);
        else if (action == "rekey") {
            mem.edit();
            mem.fieldByName(QStringLiteral("Premio")).setAsInteger(99);
            mem.post();
        } else if (action == "insert") appendPrize(mem, 15, QStringLiteral("P15"));
        else if (action == "delete") mem.deleteRecord();
        else if (action == "reopen") { mem.last(); mem.close(); mem.open(); }
        else if (action == "empty") mem.emptyDataSet();

        // Cursor and grid agree, and the selection is exactly that one row, or nothing at all on
        // the emptied table.
        QCOMPARE(mem.currentRow(), row);
        QCOMPARE(view.currentIndex().row(), row);
        if (row >= 0)
            QCOMPARE(selectedRows(view), QList<int>{row});
        else
            QVERIFY(selectedRows(view).isEmpty());
    }

    void gridMovesTheCursor()
    {
        PrizesOnScreen shown;
        Table &t = shown.prizes;
        QTableView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // afterScroll counts cursor moves: each user move must give one signal, with no second
        // move echoed back from the grid.
        QSignalSpy scroll(&t, &DataSet::afterScroll);
        QSignalSpy failed(shown.link.get(), &GridLink::failed);

        // Grid row 3 is the fourth record: recNo counts from one, so 4, which holds prize 40.
        clickRow(view, 3);
        QCOMPARE(t.recNo(), 4);
        QCOMPARE(t.fieldByName(QStringLiteral("Premio")).asInteger(), 40);
        QCOMPARE(scroll.count(), 1);   // one move, no echo from the grid

        clickRow(view, 3);   // same row: no move
        QCOMPARE(scroll.count(), 1);

        // Up from grid row 3 goes to row 2, which is record 3.
        QTest::keyClick(view.viewport(), Qt::Key_Up);
        QCOMPARE(t.recNo(), 3);
        QCOMPARE(scroll.count(), 2);

        // A move of the dataset while the grid is focused does not bounce back.
        t.next();
        // From record 3 the dataset moves itself to 4; the grid follows to row 3 without moving
        // the cursor again, so exactly one more afterScroll.
        QCOMPARE(scroll.count(), 3);
        QCOMPARE(t.recNo(), 4);
        QCOMPARE(view.currentIndex().row(), 3);

        // A record in edit is stored by a click on another row.
        t.edit();
        t.fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Carro"));
        // The click posts the pending name before moving to the first record; after the locate the
        // name is stored on prize 40, the grid follows the locate to row 3, and no failure is
        // reported.
        clickRow(view, 0);
        QCOMPARE(t.state(), DataSet::Browse);
        QCOMPARE(t.recNo(), 1);
        QVERIFY(t.locate(QStringLiteral("Premio"), {40}));
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("Carro"));
        QCOMPARE(view.currentIndex().row(), 3);
        QCOMPARE(failed.count(), 0);
    }

    void afterScrollHandlerThatMovesAgain()
    {
        // A handler that moves the cursor itself (as a window's refresh might)
        // leaves grid and cursor together.
        PrizesOnScreen shown;
        Table &t = shown.prizes;
        QTableView &view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // busy keeps the handler from reacting to the afterScroll that its own last() raises.
        bool busy = false;
        connect(&t, &DataSet::afterScroll, this, [&] {
            if (busy || t.recNo() != 3)
                return;
            busy = true;
            t.last();
            busy = false;
        });
        // Clicking row 2 moves to record 3; the handler then jumps to record 5, and the grid must
        // end on row 4, not stay on the clicked row.
        clickRow(view, 2);
        QCOMPARE(t.recNo(), 5);
        QCOMPARE(view.currentIndex().row(), 4);
    }

    // Records handed over at once reach a bound grid and edit in one
    // refresh, and they show the same as records added one by one.
    void bulkRecordsRefreshViewsOnce()
    {
        Table plain, bulk;
        // Both tables get the same fields and an order by name, set before createDataSet.
        for (Table *t : {&plain, &bulk}) {
            definePrizes(*t);
            t->setIndexFieldNames(QStringLiteral("NomePremio"));
            t->createDataSet();
        }
        QTableView gridPlain, gridBulk;
        GridLink linkPlain(&gridPlain, &plain), linkBulk(&gridBulk, &bulk);
        QLineEdit editPlain, editBulk;
        FieldLink fieldPlain(&editPlain, &plain, QStringLiteral("Dezenas"));
        FieldLink fieldBulk(&editBulk, &bulk, QStringLiteral("Dezenas"));
        QSignalSpy resets(linkBulk.model(), &QAbstractItemModel::modelReset);
        std::vector<DataSet::Record> records;
        for (int i = 1; i <= 300; ++i) {
            // 37 and 101 share no factor, so the names repeat every 101 records and each occurs
            // two or three times: i=1 gives "P037", i=3 gives 111 mod 101 = 10, "P010", and i=102
            // gives "P037" again. Dezenas is 5 on every third record and 15 on the others.
            const QString nome = QStringLiteral("P%1").arg((i * 37) % 101, 3, 10, QLatin1Char('0'));
            appendPrize(plain, i, nome, i % 3 ? 15 : 5);
            records.push_back({i, nome, i % 3 ? 15 : 5});
        }
        // All 300 records are handed over in one call, against 300 separate appends and posts on
        // the plain table.
        bulk.appendRecords(std::move(records));
        // The bulk grid's model is reset exactly once for the whole batch.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(gridBulk.model()->rowCount(), gridPlain.model()->rowCount());
        // Cell by cell over the three columns, so records with equal names must also come out in
        // the same order in both tables.
        for (int r = 0; r < gridPlain.model()->rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(gridBulk.model()->index(r, c).data(), gridPlain.model()->index(r, c).data());
        QCOMPARE(gridBulk.currentIndex().row(), gridPlain.currentIndex().row());
        // Each line edit shows the Dezenas of its table's current record, so the two must agree
        // after loading and again after first().
        QCOMPARE(editBulk.text(), editPlain.text());
        plain.first();
        bulk.first();
        QCOMPARE(gridBulk.currentIndex().row(), 0);
        QCOMPARE(editBulk.text(), editPlain.text());
    }

    void fieldLinkShowsAndSetsTheField()
    {
        Table t;
        // Three prizes; the first is named P10 with 15 Dezenas, the second P20 with 5, the third
        // P30.
        fillPrizes(t, 3, 10);
        QLineEdit name;
        QLineEdit size;
        FieldLink nameLink(&name, &t, QStringLiteral("NomePremio"));
        FieldLink sizeLink(&size, &t, QStringLiteral("Dezenas"));
        QSignalSpy failed(&sizeLink, &FieldLink::failed);
        QCOMPARE(name.text(), QStringLiteral("P10"));
        QCOMPARE(size.text(), QStringLiteral("15"));
        t.next();
        QCOMPARE(name.text(), QStringLiteral("P20"));
        QCOMPARE(size.text(), QStringLiteral("5"));

        name.selectAll();
        // The first keystroke puts the dataset into Edit; Return stores the text in the field but
        // does not post it.
        QTest::keyClicks(&name, QStringLiteral("Moto"));
        QCOMPARE(t.state(), DataSet::Edit);
        QTest::keyClick(&name, Qt::Key_Return);
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("Moto"));
        t.next();   // the move stores the edit
        QCOMPARE(name.text(), QStringLiteral("P30"));
        // Back on prize 20, the name stored by the earlier edit shows.
        QVERIFY(t.locate(QStringLiteral("Premio"), {20}));
        QCOMPARE(name.text(), QStringLiteral("Moto"));

        // Bad number: reported, the stored value stays.
        size.selectAll();
        // "dez" is not an integer: one failure is signalled, the field keeps 5, and the edit keeps
        // the typed text until cancel shows the stored value again.
        QTest::keyClicks(&size, QStringLiteral("dez"));
        QTest::keyClick(&size, Qt::Key_Return);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Dezenas")).asInteger(), 5);
        QCOMPARE(size.text(), QStringLiteral("dez"));
        t.cancel();
        QCOMPARE(size.text(), QStringLiteral("5"));

        // Closed dataset: empty edits.
        t.close();
        // A closed dataset has no record, so the edit is emptied.
        QCOMPARE(name.text(), QString());
    }

    void fieldLinkOnAnEmptyDataSetStartsARecord()
    {
        Table t;
        // The prize fields with no rows, so there is no record to edit.
        fillPrizes(t, 0, 10);
        QLineEdit name;
        FieldLink link(&name, &t, QStringLiteral("NomePremio"));
        QCOMPARE(name.text(), QString());
        // With no current record, typing starts an insert; Return stores the text and the post
        // adds the one record.
        QTest::keyClicks(&name, QStringLiteral("Novo"));
        QCOMPARE(t.state(), DataSet::Insert);
        QTest::keyClick(&name, Qt::Key_Return);
        t.post();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("NomePremio")).asString(), QStringLiteral("Novo"));
    }
};

// QTEST_MAIN creates a QApplication, which the grid and line-edit widgets need.
QTEST_MAIN(TestDataSource)
#include "tst_datasource.moc"
