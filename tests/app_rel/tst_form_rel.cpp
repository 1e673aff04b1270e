// The reports window: prize list, winners grid, the winners' personal data
// kept in the winners files, and the draw report built from them.
#include "app/UnitMenu.h"
#include "app/UnitRel.h"
#include "app/UnitRelSor.h"
#include "relhelpers.h"
#include "platform/datasource.h"
#include "platform/files.h"
#include "platform/report.h"
#include "support/a11y.h"
#include "support/controls.h"
#include "support/diskfull.h"
#include "support/fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {

// The event date written to dados.cds, which appears as 15/03/2025 in the report header.
const QDate kEventDay(2025, 3, 15);

// Prize 1: 30 balls called in a scrambled order, ball 2 called and taken back.
PrizeState prize1()
{
    // Ball 2 is in the taken-back list, and the thirty called balls never include it: (7k mod 75)
    // + 1 would reach 2 only at k = 43. Because 7 and 75 share no factor, the thirty balls are all
    // different.
    PrizeState p{1, QStringLiteral("Moto 0 km"), 5, {}, {2}};
    for (int k = 0; k < 30; ++k) {
        const int ball = (k * 7) % 75 + 1;   // 1, 8, 15, ...
        // Each ball is timed 20 seconds after the one before it, starting at 20:00:00, so the draw
        // order is the order of k and differs from the number order.
        p.balls.insert(ball, QTime(20, 0).addSecs(20 * k).toString(QStringLiteral("hh:mm:ss")));
    }
    return p;
}

// prize1's balls as zero-padded text in draw order (01, 08, 15, ..., 71, 03, 10, ...), which is
// the text the report's ball lines are compared against.
QStringList prize1Order()
{
    QStringList l;
    for (int k = 0; k < 30; ++k)
        l << QStringLiteral("%1").arg((k * 7) % 75 + 1, 2, 10, QLatin1Char('0'));
    return l;
}

// Calls count balls from 75 downwards, 15 seconds apart from 21:premio:00, so the draw order is
// descending by number. count must not exceed 75.
PrizeState withBalls(int premio, const QString &nome, int dezenas, int count)
{
    PrizeState p{premio, nome, dezenas, {}, {}};
    for (int k = 0; k < count; ++k)
        p.balls.insert(75 - k, QTime(21, premio).addSecs(15 * k).toString(QStringLiteral("hh:mm:ss")));
    return p;
}

// The standard show. Prize 1 has three winners stored unindexed. Prize 2 has no winners file.
// Prize 3 has a winners file with no rows. Prize 4 has two winners, one with full personal data
// and one with none.
void prepareShow(const QString &folder)
{
    writeDados(folder, kEventDay, QStringLiteral("Dupla chance"));
    writeSorteio(folder, {prize1(), withBalls(2, QStringLiteral("Televisão"), 10, 8),
                          withBalls(3, QStringLiteral("Bicicleta"), 15, 12),
                          withBalls(4, QStringLiteral("Geladeira"), 10, 14)});
    // Stored in the scan's order; shown by Numero. Every winner's numbers
    // are called balls of its prize.
    writeGanha(folder, 1,
               {Winner{QStringLiteral("000512-6 A"), numbersFrom(1, 7, 5), 3, 12, 2},
                Winner{QStringLiteral("000089-2 B"), numbersFrom(10, 7, 5), 1, 4, 0},
                Winner{QStringLiteral("000512-6 B"), numbersFrom(36, 7, 5), 3, 12, 2}},
               false);
    writeGanha(folder, 3, {});
    // Ten numbers, 62 to 71, for a 10-number prize whose 14 called balls are 75 down to 62.
    Winner a{QStringLiteral("004321-0 A"), numbersFrom(62, 1, 10), 9, 1, 5};
    a.nome = QStringLiteral("Maria Antônia");
    a.fone = QStringLiteral("(21) 2222-3333");
    a.endereco = QStringLiteral("Av. Brasil, 500");
    a.bairro = QStringLiteral("Penha");
    a.cidade = QStringLiteral("Rio de Janeiro");
    a.vendedor = QStringLiteral("Carlos");
    Winner b{QStringLiteral("000777-1 B"), numbersFrom(66, 1, 10), 0, 0, 0};
    writeGanha(folder, 4, {a, b});
}

} // namespace

class TestFormRel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void layout();
    void prizeAndWinnerLists();
    void prizeWithoutWinnersFile();
    void personalDataSaved();
    void typingDiscardedWithoutSave();
    void movingToNextWinnerStores();
    void closingWritesStoredData();
    void storedPersonalDataIsOnDiskAtOnce_data();
    void storedPersonalDataIsOnDiskAtOnce();
    void refusedPersonalDataIsToldAndKept_data();
    void refusedPersonalDataIsToldAndKept();
    void emptyWinnersFileGainsNoRow();
    void winnersFileAheadOfDrawState();
    void reportContent();
    void reportTwiceGivesSameFile();
    void reportWithoutAnyWinner();
    void reportWithoutPrize();
    void damagedWinnersFile();
    void foreignWinnersFile();
    void damagedDrawState();
    void damagedDrawStateMessage_data();
    void damagedDrawStateMessage();
    void fieldsAndButtonsAreNamed();
    void missingDrawState();
    void activationRereadsDrawState();
    void previewReturnActivates();
    void openedFromMainWindow();

private:
    // The prepare callback writes the show's files into the fixture's folder; tests that need a
    // different show pass their own.
    void start(std::function<void(const QString &)> prepare = prepareShow);
    void showWindow();
    void ensureActive();
    // Finds FormRel's child control of type T with the given object name.
    template <typename T> T *w(const char *name) { return control<T>(FormRel, name); }
    QString text(const char *label) { return w<QLabel>(label)->text(); }
    void clickRow(const char *grid, int row);
    void typeInto(const char *edit, const QString &text);
    void captureReports();

    std::unique_ptr<ShowFixture> m_fx;
    // Number of reports that reached the preview hook since the last cleanup.
    int m_previews = 0;
    // Content of the last report captured.
    DrawReportContent m_content;
    // Pages rendered from the last report captured.
    std::vector<QImage> m_pages;
};

void TestFormRel::initTestCase()
{
    InitShowApplication();   // the report's type faces
}

void TestFormRel::start(std::function<void(const QString &)> prepare)
{
    m_fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, std::move(prepare));
    QVERIFY(m_fx->ok);
    QVERIFY(FormRel);
    QVERIFY(FormRelSor);
    // The client name appears in the report header as m_content.nome.
    wnomecliente = QStringLiteral("Bingo Beneficente São Jorge");
}

void TestFormRel::cleanup()
{
    // The hook is cleared before anything else, so that a later test that does not capture
    // reports, such as previewReturnActivates, gets the real preview window.
    setReportPreviewHook(nullptr);
    if (FormRel)
        FormRel->hide();
    m_fx.reset();
    m_previews = 0;
    m_content = {};
    m_pages.clear();
}

void TestFormRel::showWindow()
{
    QVERIFY(showActive(FormRel));
}

void TestFormRel::ensureActive()
{
    QVERIFY(makeActive(FormRel));
}

// The window is activated first so that the click reaches it. The click lands on the centre of
// column 0 in the given row, and an invalid rect (row absent or not visible) fails the test there.
void TestFormRel::clickRow(const char *grid, int row)
{
    ensureActive();
    auto *g = w<QTableView>(grid);
    const QRect r = g->visualRect(g->model()->index(row, 0));
    QVERIFY(r.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// The existing text is selected first, so the typed text replaces it instead of being added to it.
void TestFormRel::typeInto(const char *edit, const QString &text)
{
    ensureActive();
    auto *e = w<QLineEdit>(edit);
    e->setFocus();
    e->selectAll();
    typeText(e, text);
}

// Replaces the preview with a hook that counts it, copies the content and renders the pages. The
// hook fails if the report passed in is not a TDrawReport.
void TestFormRel::captureReports()
{
    setReportPreviewHook([this](Report &r) {
        ++m_previews;
        auto *dr = dynamic_cast<TDrawReport *>(&r);
        QVERIFY(dr);
        m_content = dr->content;
        m_pages = RenderReportPages(r);
    });
}

// ---------------------------------------------------------------------------

void TestFormRel::layout()
{
    start();
    QCOMPARE(FormRel->windowTitle(), QStringLiteral("Relatório de sorteio"));
    QCOMPARE(FormRel->size(), QSize(1014, 606));
    QCOMPARE(text("Label1"), QStringLiteral("Prêmios"));
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores"));
    QCOMPARE(w<QPushButton>("BitBtn1")->text(), QStringLiteral("Salva"));
    QCOMPARE(w<QPushButton>("ButtonEmite")->text(), QStringLiteral("Emite o relatório"));
    QVERIFY(w<QWidget>("Panel1"));

    // Each caption label, its line edit, the caption text and the edit's maxLength. The edits are
    // listed in the order they must appear from top to bottom.
    const struct {
        const char *caption, *edit;
        const char *text;
        int width;
    } edits[] = {{"Label2", "DBEditNome", "Nome", 60},         {"Label3", "DBEditFone", "Fone", 60},
                 {"Label4", "DBEditEndereco", "Endereço", 40}, {"Label5", "DBEditBairro", "Bairro", 30},
                 {"Label6", "DBEditCidade", "Cidade", 30},     {"Label7", "DBEditVendedor", "Vendedor", 30}};
    int lastTop = -1;
    for (const auto &e : edits) {
        QCOMPARE(text(e.caption), QString::fromUtf8(e.text));
        auto *edit = w<QLineEdit>(e.edit);
        QCOMPARE(w<QLabel>(e.caption)->buddy(), edit);
        QCOMPARE(edit->maxLength(), e.width);
        // Each edit must sit lower than the one before it.
        QVERIFY(edit->y() > lastTop);   // top to bottom
        lastTop = edit->y();
    }

    showWindow();
    auto *grid = w<QTableView>("GridPremios");
    QCOMPARE(grid->font().pixelSize(), 21);
    QStringList titles, ganhaTitles;
    for (int c = 0; c < 3; ++c) {
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        ganhaTitles << w<QTableView>("GridGanha")->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(titles, (QStringList{"Prêmio", "Descrição", "Dezenas"}));
    QCOMPARE(ganhaTitles, (QStringList{"Cartela", "Lote", "Ordem"}));
    QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);
    // The screenshot is saved for looking at only; nothing in the tests reads it.
    FormRel->grab().save(QStringLiteral("/tmp/rel_window.png"));
}

void TestFormRel::prizeAndWinnerLists()
{
    start();
    showWindow();
    auto *prizes = w<QTableView>("GridPremios")->model();
    QCOMPARE(prizes->rowCount(), 4);
    QCOMPARE(prizes->index(1, 1).data().toString(), QStringLiteral("Televisão"));
    // On showing, the first prize becomes current and names the winners label.
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores do 1o. prêmio"));

    auto *winners = w<QTableView>("GridGanha")->model();
    QCOMPARE(winners->rowCount(), 3);
    QStringList order;
    for (int r = 0; r < 3; ++r)
        order << winners->index(r, 0).data().toString();
    // The file holds these rows in scan order, and the grid shows them sorted by Numero.
    QCOMPARE(order, (QStringList{"000089-2 B", "000512-6 A", "000512-6 B"}));
    QCOMPARE(winners->index(0, 1).data().toString(), QStringLiteral("1"));
    // The column titled "Ordem" shows Lan: 000089-2 B was written with lote 1 and lan 4.
    QCOMPARE(winners->index(0, 2).data().toString(), QStringLiteral("4"));
    QCOMPARE(text("LabelPremio"), QStringLiteral("Ganhador do 1o. prêmio"));
    QCOMPARE(text("LabelCartela"), QStringLiteral("Cartela 000089-2 B"));
    // The current winner is already in Edit state, so typing goes straight into its record.
    QCOMPARE(FormRel->TableGanha->state(), DataSet::Edit);   // ready for typing

    clickRow("GridGanha", 2);
    QCOMPARE(text("LabelCartela"), QStringLiteral("Cartela 000512-6 B"));

    clickRow("GridPremios", 3);
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores do 4o. prêmio"));
    QCOMPARE(winners->rowCount(), 2);
    QCOMPARE(text("LabelPremio"), QStringLiteral("Ganhador do 4o. prêmio"));
    QCOMPARE(text("LabelCartela"), QStringLiteral("Cartela 000777-1 B"));
    clickRow("GridGanha", 1);
    QCOMPARE(w<QLineEdit>("DBEditNome")->text(), QStringLiteral("Maria Antônia"));
    QCOMPARE(w<QLineEdit>("DBEditCidade")->text(), QStringLiteral("Rio de Janeiro"));
}

void TestFormRel::prizeWithoutWinnersFile()
{
    start();
    showWindow();
    clickRow("GridPremios", 1);
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores do 2o. prêmio"));
    QCOMPARE(w<QTableView>("GridGanha")->model()->rowCount(), 0);
    // Prize 2 has no winners file, so the winners table stays closed and its grid is empty.
    QVERIFY(!FormRel->TableGanha->active());
    // The winner labels keep what they showed.
    QCOMPARE(text("LabelCartela"), QStringLiteral("Cartela 000089-2 B"));
    for (const char *e : {"DBEditNome", "DBEditFone", "DBEditEndereco", "DBEditBairro", "DBEditCidade", "DBEditVendedor"})
        QVERIFY(w<QLineEdit>(e)->isReadOnly());
    // Choosing the prize must not create the missing file.
    QVERIFY(!fileExists(ganhaFileName(2)));
    // Back to a prize with winners: typing is taken again.
    clickRow("GridPremios", 0);
    QVERIFY(!w<QLineEdit>("DBEditNome")->isReadOnly());
}

void TestFormRel::personalDataSaved()
{
    start();
    showWindow();
    typeInto("DBEditNome", QStringLiteral("João Inácio"));
    typeInto("DBEditFone", QStringLiteral("(11) 5555-1234"));
    typeInto("DBEditEndereco", QStringLiteral("Rua Ipê, 12"));
    typeInto("DBEditBairro", QStringLiteral("Jardim São Paulo"));
    typeInto("DBEditCidade", QStringLiteral("Mogi"));
    typeInto("DBEditVendedor", QStringLiteral("Zé"));
    // "Salva" stores the record; leaving the prize is what writes the winners file, and the rows
    // are read after that.
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    // Written when another prize becomes current.
    clickRow("GridPremios", 1);

    // Read with the Numero index, rows[0] is 000089-2 B even though the file is unindexed.
    const auto rows = readRows(ganhaFileName(1), QStringLiteral("Numero"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].value("Numero").toString(), QStringLiteral("000089-2 B"));
    QCOMPARE(rows[0].value("Nome").toString(), QStringLiteral("João Inácio"));
    QCOMPARE(rows[0].value("Fone").toString(), QStringLiteral("(11) 5555-1234"));
    QCOMPARE(rows[0].value("Endereco").toString(), QStringLiteral("Rua Ipê, 12"));
    QCOMPARE(rows[0].value("Bairro").toString(), QStringLiteral("Jardim São Paulo"));
    QCOMPARE(rows[0].value("Cidade").toString(), QStringLiteral("Mogi"));
    QCOMPARE(rows[0].value("Vendedor").toString(), QStringLiteral("Zé"));
    // The scan's fields are untouched.
    QCOMPARE(rows[0].value("N1").toString(), QStringLiteral("10"));
    QCOMPARE(rows[0].value("Lan").toInt(), 4);
    QCOMPARE(rows[1].value("Nome").toString(), QString());

    // Shown again when the prize comes back.
    clickRow("GridPremios", 0);
    QCOMPARE(w<QLineEdit>("DBEditNome")->text(), QStringLiteral("João Inácio"));
}

void TestFormRel::typingDiscardedWithoutSave()
{
    start();
    showWindow();
    // The file bytes before any typing. Leaving the prize without "Salva" must leave them
    // unchanged, and the typed name must be gone when the prize is chosen again.
    const QByteArray before = [] {
        QFile f(ganhaFileName(1));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    typeInto("DBEditNome", QStringLiteral("Não fica"));
    clickRow("GridPremios", 1);
    QFile f(ganhaFileName(1));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    clickRow("GridPremios", 0);
    QCOMPARE(w<QLineEdit>("DBEditNome")->text(), QString());
}

void TestFormRel::movingToNextWinnerStores()
{
    start();
    showWindow();
    typeInto("DBEditNome", QStringLiteral("Fica com o primeiro"));
    // Unlike leaving the prize unsaved, moving to another winner of the same prize keeps the
    // typing with the first winner.
    clickRow("GridGanha", 1);   // the next winner of the same prize
    QCOMPARE(text("LabelCartela"), QStringLiteral("Cartela 000512-6 A"));
    QCOMPARE(w<QLineEdit>("DBEditNome")->text(), QString());
    clickRow("GridPremios", 3);
    const auto rows = readRows(ganhaFileName(1), QStringLiteral("Numero"));
    QCOMPARE(rows[0].value("Nome").toString(), QStringLiteral("Fica com o primeiro"));
    QCOMPARE(rows[1].value("Nome").toString(), QString());
}

void TestFormRel::closingWritesStoredData()
{
    start();
    showWindow();
    clickRow("GridGanha", 2);
    typeInto("DBEditVendedor", QStringLiteral("Pedro"));
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    typeInto("DBEditCidade", QStringLiteral("não salva"));
    // Vendedor was stored by "Salva" before closing, so it is kept. Cidade was typed after that,
    // so closing drops it.
    FormRel->reject();   // the window closes
    QVERIFY(!FormRel->TableGanha->active());
    QVERIFY(!FormRel->TableSort->active());
    const auto rows = readRows(ganhaFileName(1), QStringLiteral("Numero"));
    QCOMPARE(rows[2].value("Vendedor").toString(), QStringLiteral("Pedro"));
    QCOMPARE(rows[2].value("Cidade").toString(), QString());
}

// A winner stored ("Salva", or moving to another winner) is in the winners
// file at once: a kill right after it, with the window still open on the
// prize, finds the typed data there.
void TestFormRel::storedPersonalDataIsOnDiskAtOnce_data()
{
    QTest::addColumn<bool>("bySalva");   // else by moving to the next winner
    QTest::newRow("Salva") << true;
    QTest::newRow("next winner") << false;
}

void TestFormRel::storedPersonalDataIsOnDiskAtOnce()
{
    QFETCH(bool, bySalva);
    start();
    showWindow();
    typeInto("DBEditNome", QStringLiteral("João Inácio"));
    typeInto("DBEditCidade", QStringLiteral("Mogi"));
    // Any message box shown during the store is recorded, and none may appear.
    BoxAnswerer boxes;
    if (bySalva)
        QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    else
        clickRow("GridGanha", 1);
    QVERIFY(boxes.none());
    QVERIFY(FormRel->TableGanha->active());   // still open on the prize
    const auto rows = readRows(ganhaFileName(1), QStringLiteral("Numero"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].value("Numero").toString(), QStringLiteral("000089-2 B"));
    QCOMPARE(rows[0].value("Nome").toString(), QStringLiteral("João Inácio"));
    QCOMPARE(rows[0].value("Cidade").toString(), QStringLiteral("Mogi"));
    QCOMPARE(rows[1].value("Nome").toString(), QString());
    // After the write the table holds no pending change.
    QVERIFY(!FormRel->TableGanha->modified());
}

// A winners file that refuses the write (full disk, write-protected file):
// the operator is told that the data was not recorded, the file stays as it
// was, and the typing stays with its winner, so that "Salva" stores it once
// the disk takes it.
void TestFormRel::refusedPersonalDataIsToldAndKept_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("readOnly");
    // Three moments (Salva, moving to the next winner, issuing the report) times two refusals
    // (full disk, write-protected) give six rows.
    for (const bool readOnly : {false, true})
        for (const char *moment : {"Salva", "next winner", "report"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(moment),
                                                                  readOnly ? "write-protected" : "full disk")))
                << QString::fromLatin1(moment) << readOnly;
}

void TestFormRel::refusedPersonalDataIsToldAndKept()
{
    QFETCH(QString, moment);
    QFETCH(bool, readOnly);
    start();
    captureReports();
    showWindow();
    const QString file = ganhaFileName(1);
    const QByteArray before = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    typeInto("DBEditNome", QStringLiteral("João Inácio"));

    // Gives the owner back read and write if the test stops early, so the file can still be
    // replaced or removed.
    auto writable = qScopeGuard([&file] { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    if (readOnly)
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    {
        // For the full-disk rows, the size limit of 0 is held only inside this block, so the later
        // "Salva" can write.
        std::unique_ptr<FileSizeLimit> full;
        if (!readOnly)
            full = std::make_unique<FileSizeLimit>(0);
        BoxAnswerer boxes;
        if (moment == QLatin1String("Salva"))
            QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
        else if (moment == QLatin1String("next winner"))
            clickRow("GridGanha", 1);
        else
            QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
        // Exactly one box must appear. QTRY waits for it in case it is shown through the event
        // loop.
        QTRY_COMPARE(boxes.seen.size(), 1);
        const QString text = boxes.only().text;
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo '%1': ").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(readOnly ? QStringLiteral("protegido contra gravação") : QStringLiteral("disco cheio")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Os dados do ganhador não foram registrados.")), qPrintable(text));
        // The message must not promise a later write when space returns.
        QVERIFY2(!text.contains(QStringLiteral("quando houver espaço")), qPrintable(text));
        if (moment == QLatin1String("report"))
            QVERIFY2(text.endsWith(QStringLiteral("O relatório não foi emitido.")), qPrintable(text));
    }
    // In every moment, including "report", nothing reaches the preview.
    QCOMPARE(m_previews, 0);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
    // The typing stays with the first winner, still being edited.
    QCOMPARE(FormRel->TableGanha->state(), DataSet::Edit);
    QCOMPARE(text("LabelCartela"), QStringLiteral("Cartela 000089-2 B"));
    QCOMPARE(w<QLineEdit>("DBEditNome")->text(), QStringLiteral("João Inácio"));
    // The edit has not been posted as a pending change; the typed text is still held in the field,
    // in Edit state.
    QVERIFY(!FormRel->TableGanha->modified());

    // The disk takes it again: "Salva" stores it.
    writable.dismiss();
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    QVERIFY(boxes.none());
    const auto rows = readRows(file, QStringLiteral("Numero"));
    QCOMPARE(rows[0].value("Nome").toString(), QStringLiteral("João Inácio"));
}

void TestFormRel::emptyWinnersFileGainsNoRow()
{
    start();
    showWindow();
    // Prize 3's file exists and has no rows: the table is open with no record, and the edits still
    // accept typing.
    clickRow("GridPremios", 2);
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores do 3o. prêmio"));
    QVERIFY(FormRel->TableGanha->active());
    QCOMPARE(FormRel->TableGanha->recordCount(), 0);
    QVERIFY(!w<QLineEdit>("DBEditNome")->isReadOnly());
    typeInto("DBEditNome", QStringLiteral("Ninguém"));
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    clickRow("GridPremios", 0);
    // Neither "Salva" nor leaving the prize may append a record for the typed name.
    QCOMPARE(readRows(ganhaFileName(3)).size(), 0);
    // Nor does the report add one.
    clickRow("GridPremios", 2);
    typeInto("DBEditNome", QStringLiteral("Ninguém"));
    captureReports();
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QCOMPARE(readRows(ganhaFileName(3)).size(), 0);
}

// A winners file ahead of the draw state (a crash between the undo's write of
// the draw state and its write of the winners file): the row of the ball
// taken back is neither shown nor reported, and stays in the file as it was,
// in its place, when the typed data is written.
void TestFormRel::winnersFileAheadOfDrawState()
{
    start([](const QString &folder) {
        prepareShow(folder);
        // The middle winner's numbers include 02, which prize 1 lists as taken back and never
        // called, so that row no longer matches the draw state.
        Winner ahead{QStringLiteral("000200-3 B"), {"01", "02", "08", "15", "22"}, 2, 7, 4};   // 02 taken back
        ahead.nome = QStringLiteral("Ana Lúcia");
        ahead.vendedor = QStringLiteral("Rosa");
        writeGanha(folder, 1,
                   {Winner{QStringLiteral("000089-2 B"), numbersFrom(10, 7, 5), 1, 4, 0}, ahead,
                    Winner{QStringLiteral("000512-6 A"), numbersFrom(1, 7, 5), 3, 12, 2}});
    });
    const auto fileBytes = [] {
        QFile f(ganhaFileName(1));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    // Read without an index, so the rows come in file order, which the final comparisons depend
    // on.
    const QList<QVariantMap> rowsBefore = readRows(ganhaFileName(1));
    showWindow();
    auto *winners = w<QTableView>("GridGanha")->model();
    QCOMPARE(winners->rowCount(), 2);
    QCOMPARE(winners->index(0, 0).data().toString(), QStringLiteral("000089-2 B"));
    QCOMPARE(winners->index(1, 0).data().toString(), QStringLiteral("000512-6 A"));
    // Shown, and left: the file is not written.
    clickRow("GridPremios", 3);
    QCOMPARE(fileBytes(), before);

    // The report lists the two winners only.
    clickRow("GridPremios", 0);
    captureReports();
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QCOMPARE(m_previews, 1);
    QCOMPARE(m_content.groups[0].premio, 1);
    QCOMPARE(int(m_content.groups[0].winners.size()), 2);
    QCOMPARE(m_content.groups[0].winners[1].numero, QStringLiteral("000512-6 A"));
    // The hidden row takes no number, so 000512-6 A is second.
    QCOMPARE(m_content.groups[0].winners[1].ordem, 2);
    QCOMPARE(fileBytes(), before);

    // A name typed for a winner: the file gains it, and the row of the ball
    // taken back is there as it was.
    clickRow("GridPremios", 0);
    clickRow("GridGanha", 1);
    typeInto("DBEditNome", QStringLiteral("Pedro Álvares"));
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    clickRow("GridPremios", 1);
    const QList<QVariantMap> rows = readRows(ganhaFileName(1));
    QCOMPARE(rows.size(), 3);
    // In file order the first row and the middle row of the ball taken back are byte-for-byte as
    // before, and only the third row gains the typed name.
    QCOMPARE(rows[0], rowsBefore[0]);
    QCOMPARE(rows[1], rowsBefore[1]);
    QCOMPARE(rows[1].value("Nome").toString(), QStringLiteral("Ana Lúcia"));
    QCOMPARE(rows[2].value("Numero").toString(), QStringLiteral("000512-6 A"));
    QCOMPARE(rows[2].value("Nome").toString(), QStringLiteral("Pedro Álvares"));
}

void TestFormRel::reportContent()
{
    start();
    showWindow();
    // A name typed and not yet stored goes into the report.
    clickRow("GridPremios", 3);
    typeInto("DBEditVendedor", QStringLiteral("Vendedor novo"));
    captureReports();
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QCOMPARE(m_previews, 1);

    // Page header.
    QCOMPARE(m_content.nome, QStringLiteral("Bingo Beneficente São Jorge"));
    QCOMPARE(m_content.sor, QStringLiteral("Relatório do sorteio do dia 15/03/2025"));
    QCOMPARE(m_content.chance, QStringLiteral("Chances:Dupla chance"));
    QCOMPARE(FormRelSor->LabelChance->text(), QStringLiteral("Chances:Dupla chance"));

    // Prizes with winners only, in prize order.
    QCOMPARE(int(m_content.groups.size()), 2);
    const DrawReportGroup &g1 = m_content.groups[0];
    QCOMPARE(g1.premio, 1);
    QCOMPARE(g1.nomePremio, QStringLiteral("Moto 0 km"));
    QCOMPARE(g1.dezenas, QStringLiteral("5"));
    QCOMPARE(g1.balls.count, QStringLiteral("(30)"));
    const QStringList order = prize1Order();
    // Thirty balls give 25 on the first line and 5 on the second, each followed by a space, in
    // draw order.
    QCOMPARE(g1.balls.line1, QStringList(order.mid(0, 25)).join(' ') + ' ');
    QCOMPARE(g1.balls.line2, QStringList(order.mid(25)).join(' ') + ' ');
    QCOMPARE(g1.balls.line3, QString());
    // Ball 2 was taken back and must not be listed.
    QVERIFY(!(g1.balls.line1 + g1.balls.line2).contains(QStringLiteral("02 ")));
    QCOMPARE(int(g1.winners.size()), 3);
    QCOMPARE(g1.winners[0].numero, QStringLiteral("000089-2 B"));
    QCOMPARE(g1.winners[0].ordem, 1);
    QCOMPARE(g1.winners[1].numero, QStringLiteral("000512-6 A"));
    QCOMPARE(g1.winners[2].ordem, 3);
    // The first winner after sorting is 000089-2 B, with numbersFrom(10, 7, 5).
    QCOMPARE(g1.winners[0].pedras, QStringLiteral("10 17 24 31 38"));
    QCOMPARE(g1.winners[1].regional.toInt(), 2);

    const DrawReportGroup &g4 = m_content.groups[1];
    QCOMPARE(g4.premio, 4);
    QCOMPARE(g4.nomePremio, QStringLiteral("Geladeira"));
    QCOMPARE(g4.balls.count, QStringLiteral("(14)"));
    QVERIFY(g4.balls.line1.startsWith(QStringLiteral("75 74 73 ")));
    QCOMPARE(int(g4.winners.size()), 2);
    QCOMPARE(g4.winners[0].numero, QStringLiteral("000777-1 B"));
    QCOMPARE(g4.winners[0].vendedor, QStringLiteral("Vendedor novo"));
    QCOMPARE(g4.winners[1].nome, QStringLiteral("Maria Antônia"));
    // Ten two-digit numbers joined by single spaces make 29 characters.
    QCOMPARE(g4.winners[1].pedras.size(), 29);

    // The scratch file holds one row per winner.
    const auto rows = readRows(todosGFileName(), QStringLiteral("Premio;Ordem"));
    // Five rows in Premio;Ordem order: three for prize 1, then prize 4's winners. rows[3] is
    // 000777-1 B and rows[4] is Maria Antônia with regional 5.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[3].value("Premio").toInt(), 4);
    QCOMPARE(rows[3].value("Ordem").toInt(), 1);
    QCOMPARE(rows[3].value("Vendedor").toString(), QStringLiteral("Vendedor novo"));
    QCOMPARE(rows[4].value("Regional").toInt(), 5);
    QVERIFY(!FormRel->TableTodosG->active());
    // The ball-order file holds the last reported prize's balls in draw order.
    const auto ord = readRows(ordemFileName(), QStringLiteral("Hora"));
    QCOMPARE(ord.size(), 14);
    QCOMPARE(ord[0].value("Dezena").toString(), QStringLiteral("75"));
    // The stored seller reached the winners file as well.
    QCOMPARE(readRows(ganhaFileName(4), QStringLiteral("Numero"))[0].value("Vendedor").toString(),
             QStringLiteral("Vendedor novo"));

    // Rendered: one or more Letter pages.
    QVERIFY(!m_pages.empty());
    // 816 by 1056 pixels is 8.5 by 11 inches at 96 dots per inch.
    QCOMPARE(m_pages[0].size(), QSize(816, 1056));
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i].save(QStringLiteral("/tmp/rel_report_page%1.png").arg(i + 1));
    // The page is not blank below the header.
    const QImage &pg = m_pages[0];
    // Samples every second pixel of a band below the header and counts those darker than mid-grey;
    // more than 500 means something was printed there.
    int dark = 0;
    for (int y = 200; y < 600; y += 2)
        for (int x = 40; x < 770; x += 2)
            if (qGray(pg.pixel(x, y)) < 128)
                ++dark;
    QVERIFY(dark > 500);
}

void TestFormRel::reportTwiceGivesSameFile()
{
    start();
    showWindow();
    captureReports();
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QFile f(todosGFileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    // The second report must write the scratch file again with identical bytes, not append to it.
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), first);
    QCOMPARE(m_previews, 2);
    QCOMPARE(int(m_content.groups.size()), 2);
}

void TestFormRel::reportWithoutAnyWinner()
{
    start([](const QString &folder) {
        writeDados(folder, kEventDay, QStringLiteral("Única"));
        writeSorteio(folder, {withBalls(1, QStringLiteral("Moto"), 5, 3), withBalls(2, QStringLiteral("TV"), 15, 9)});
        writeGanha(folder, 1, {});
    });
    showWindow();
    captureReports();
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QCOMPARE(m_previews, 1);
    QVERIFY(m_content.groups.empty());
    QCOMPARE(m_content.chance, QStringLiteral("Chances:Única"));
    // With no winners the report still has its single page.
    QCOMPARE(int(m_pages.size()), 1);   // header and footer only
    QCOMPARE(readRows(todosGFileName()).size(), 0);
}

void TestFormRel::reportWithoutPrize()
{
    // Only the event record exists: there is no draw-state file, so there are no prizes.
    start([](const QString &folder) { writeDados(folder, kEventDay, QStringLiteral("Única")); });
    showWindow();
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 0);
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores"));
    captureReports();
    // Answers the next box with OK and records its title and text.
    auto box = answerNextBox(QStringLiteral("OK"));
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Relatório de sorteio"));
    QCOMPARE(box->text, QStringLiteral("Nenhum prêmio foi sorteado ainda: não há relatório a emitir."));
    QCOMPARE(m_previews, 0);
}

void TestFormRel::damagedWinnersFile()
{
    start([](const QString &folder) {
        prepareShow(folder);
        // The fixture's prize-4 winners file is replaced with bytes that are not a dataset.
        writeGarbage(folder + QStringLiteral("/") + ganhaFileName(4));
    });
    showWindow();
    auto box = answerNextBox(QStringLiteral("OK"));
    clickRow("GridPremios", 3);
    QVERIFY(box->seen);
    QVERIFY(box->text.startsWith(QStringLiteral("Os ganhadores do 4o. prêmio não podem ser mostrados.")));
    QVERIFY(box->text.contains(ganhaFileName(4)));
    QVERIFY(!FormRel->TableGanha->active());
    QCOMPARE(w<QTableView>("GridGanha")->model()->rowCount(), 0);

    captureReports();
    box = answerNextBox(QStringLiteral("OK"));
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QVERIFY(box->seen);
    // The report is still issued, without prize 4, and the box says so.
    QVERIFY(box->text.contains(QStringLiteral("4o. prêmio")));
    QVERIFY(box->text.contains(QStringLiteral("ficam fora do relatório")));
    QCOMPARE(m_previews, 1);
    QCOMPARE(int(m_content.groups.size()), 1);
    QCOMPARE(m_content.groups[0].premio, 1);
    // The damaged file is left as it was.
    QFile f(ganhaFileName(4));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("isto nao"));
}

void TestFormRel::foreignWinnersFile()
{
    start([](const QString &folder) {
        prepareShow(folder);
        Table t;   // a data file of the program, but not a winners file
        t.setFileName(folder + QStringLiteral("/") + ganhaFileName(4));
        TDM::definePremios(&t);
        t.createDataSet();
        t.close();
    });
    showWindow();
    auto box = answerNextBox(QStringLiteral("OK"));
    clickRow("GridPremios", 3);
    QVERIFY(box->seen);
    QVERIFY2(box->text.contains(QStringLiteral("não é um arquivo de ganhadores")), qPrintable(box->text));
    QVERIFY(!FormRel->TableGanha->active());
}

void TestFormRel::damagedDrawState()
{
    start();
    // The draw state is damaged after the fixture has started but before the window is shown,
    // which is when it is read.
    writeGarbage(m_fx->folder.file(QStringLiteral("Sorteio.cds")));
    auto box = answerNextBox(QStringLiteral("OK"));
    showWindow();
    QTRY_VERIFY(box->seen);
    QVERIFY(box->text.contains(QStringLiteral("Sorteio.cds")));
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 0);
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores"));
    // The report has nothing to read.
    captureReports();
    box = answerNextBox(QStringLiteral("OK"));
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QVERIFY(box->seen);
    QCOMPARE(m_previews, 0);
    // The file is not replaced.
    QFile f(QStringLiteral("Sorteio.cds"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("isto nao"));
}

void TestFormRel::damagedDrawStateMessage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a data file") << "garbage";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("cut short") << "cut";
}

// A draw-state file that is there but cannot be read is told in Portuguese
// (what happened and what it means for the list), so that it is not taken
// for a show with no prize drawn.
void TestFormRel::damagedDrawStateMessage()
{
    QFETCH(QString, damage);
    start();
    const QString file = m_fx->folder.file(QStringLiteral("Sorteio.cds"));
    if (damage == QLatin1String("garbage")) {
        writeGarbage(file);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // "empty" truncates the file to zero bytes; "cut" keeps its first half.
        QVERIFY(f.resize(damage == QLatin1String("empty") ? 0 : f.size() / 2));
    }
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto box = answerNextBox(QStringLiteral("OK"));
    showWindow();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Relatório de sorteio"));
    const QStringList lines = box->text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("O estado do sorteio (\"Sorteio.cds\") não pode ser lido; a lista de prêmios fica vazia."));
    // The reason follows in the program's own words, naming the file; a
    // system's text may come after them only as a detail in parentheses.
    QVERIFY2(lines[1].contains(QStringLiteral("Sorteio.cds")), qPrintable(lines[1]));
    // The part before any parenthesis, which is the program's own wording, must contain " não ".
    QVERIFY2(lines[1].section(QLatin1Char('('), 0, 0).contains(QStringLiteral(" não ")), qPrintable(lines[1]));
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 0);
    FormRel->reject();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);   // left as it was
}

void TestFormRel::fieldsAndButtonsAreNamed()
{
    start();
    checkFieldsAndButtonsNamed(FormRel);
}

// Without a draw-state file the list stays empty, silently, and the window
// does not make one.
void TestFormRel::missingDrawState()
{
    start();
    QVERIFY(QFile::remove(m_fx->folder.file(QStringLiteral("Sorteio.cds"))));
    BoxAnswerer boxes;
    showWindow();
    // Gives a deferred box time to appear before it is checked that none did.
    QTest::qWait(50);
    QVERIFY(boxes.none());
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 0);
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores"));
    QVERIFY(!FormRel->TableGanha->active());
    FormRel->reject();
    QVERIFY(!fileExists(QStringLiteral("Sorteio.cds")));
}

void TestFormRel::activationRereadsDrawState()
{
    start();
    showWindow();
    clickRow("GridPremios", 3);
    // The draw state is rewritten while the window is open. The first prize is now 2, which has no
    // winners file.
    writeSorteio(QString(), {withBalls(2, QStringLiteral("Televisão"), 10, 8), withBalls(4, QStringLiteral("Geladeira"), 10, 14),
                             withBalls(5, QStringLiteral("Fogão"), 5, 2)});
    FormRel->FormActivate();
    QCOMPARE(w<QTableView>("GridPremios")->model()->rowCount(), 3);
    // After reactivation the first prize of the new file is current again, although prize 4 had
    // been chosen.
    QCOMPARE(text("LabelG"), QStringLiteral("Ganhadores do 2o. prêmio"));
    QVERIFY(!FormRel->TableGanha->active());
}

void TestFormRel::previewReturnActivates()
{
    start();
    showWindow();
    // The real preview: closed by the operator after a moment.
    bool sawPreview = false;
    // Fires while the preview's own modal loop runs. The accept is queued so that the preview
    // closes from within that loop, and only then does mouseClick return.
    QTimer::singleShot(200, [&] {
        QWidget *pv = QApplication::activeModalWidget();
        if (pv && pv->objectName() == QStringLiteral("ReportPreview")) {
            sawPreview = true;
            QMetaObject::invokeMethod(pv, "accept", Qt::QueuedConnection);
        }
    });
    QTest::mouseClick(w<QPushButton>("ButtonEmite"), Qt::LeftButton);
    QVERIFY(sawPreview);
    // While building, the grid followed the prizes; coming back shows the first again.
    ensureActive();
    QTRY_COMPARE(text("LabelG"), QStringLiteral("Ganhadores do 1o. prêmio"));
    // The prize table is back on its first record.
    QCOMPARE(FormRel->TableSort->recNo(), 1);
}

void TestFormRel::openedFromMainWindow()
{
    start();
    // A prize changed in the data module's draw state reaches the file first.
    Table *sort = DM->TableSort;
    QVERIFY(sort->locate(QStringLiteral("Premio"), {2}));
    sort->edit();
    sort->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("TV 50 polegadas"));
    sort->post();
    QString seen;
    // ButtonRelClick does not return while the window is open, so the timer reads the grid and
    // closes the window from inside that wait.
    QTimer::singleShot(100, [&] {
        if (FormRel->isVisible()) {
            seen = w<QTableView>("GridPremios")->model()->index(1, 1).data().toString();
            FormRel->reject();
        }
    });
    FormMenu->ButtonRelClick();
    QCOMPARE(seen, QStringLiteral("TV 50 polegadas"));
    QVERIFY(!FormRel->TableSort->active());
}

QTEST_MAIN(TestFormRel)
#include "tst_form_rel.moc"
