// The draw window: prize selection and draw state, calling balls, the winner
// scan and its winners file, the card check, the presentation picture.
#include "support/boxes.h"
#include "support/cards.h"
#include "support/diskfull.h"
#include "support/eventdata.h"
#include "support/fixture.h"
#include "support/modal.h"

#include "app/ShowApp.h"
#include "app/UnitSorteio.h"
#include "data/drawreport.h"
#include "data/winnersfile.h"
#include "common/UnitProc.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/pendingnotice.h"
#include "platform/random.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {

// One validated card as the tests feed it: its number in the bank, its batch, its entry within the
// batch and its regional code. validate() writes them in this order to NUMERO, LOTE, LAN and
// REGIONAL.
struct Card {
    int numero, lote, lan, regional;
};

// Writes the bytes to `path` and replaces any file already there. The tests use it for the tiny
// sound files, a text disguised as a picture and the damaged presentation file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Makes a real, decodable 60 by 40 JPEG of one colour, so the window's picture loading has
// something it can show. The save must succeed or the test stops here.
void writePicture(const QString &path, QColor c)
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(c);
    QVERIFY(img.save(path, "JPG"));
}

// The reference tallies a scan must match: how many chances are three, two, one and zero numbers
// short. They are compared with PanelF3, PanelF2, PanelF1 and PanelGanhou. `rows` holds the Numero
// texts of the complete chances, to set against the winners file.
struct Counts {
    int c3 = 0, c2 = 0, c1 = 0, c0 = 0;
    QStringList rows;   // Numero texts of the complete chances
};

// Brute force over every card and every chance from 1 to `chances`. It counts the numbers of
// groupOf(...) not yet drawn and files the chance under that count. A chance four or more numbers
// short is counted nowhere, as the window has no panel for it.
Counts naiveCounts(const QList<Card> &cards, const QSet<int> &drawn, int dezenas, int chances)
{
    Counts r;
    // With fewer than dezenas - 3 balls, no chance can be within three of complete, so every tally
    // stays zero. For example, a 15-number chance that is three short needs 12 of its numbers
    // drawn, so with 11 balls the function returns at once.
    if (drawn.size() < dezenas - 3)
        return r;
    for (const Card &c : cards) {
        for (int ch = 1; ch <= chances; ++ch) {
            int missing = 0;
            for (int n : groupOf(c.numero, dezenas, ch))
                if (!drawn.contains(n))
                    ++missing;
            if (missing == 3) ++r.c3;
            if (missing == 2) ++r.c2;
            if (missing == 1) ++r.c1;
            if (missing == 0) {
                ++r.c0;
                // Only complete chances get a row. Its text is built with winnerCardText, as the
                // winners file writes Numero, so the list compares directly with that file's first
                // field.
                r.rows << winnerCardText(c.numero, ch, chances);
            }
        }
    }
    return r;
}

// A zero count becomes an empty text, because the count panels are expected blank rather than
// showing "0". For example, text0(0) is "" and text0(3) is "3".
QString text0(int c)
{
    return c ? QString::number(c) : QString();
}

// Every record's values, field by field, in the dataset's order.
QList<QVariantList> rowsOf(const DataSet &t)
{
    QList<QVariantList> rows;
    // Walks records and fields by index through valueAt, so two datasets can be compared as plain
    // lists: row count, row order and every field value.
    for (int r = 0; r < t.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < t.fieldCount(); ++c)
            row << t.valueAt(r, c);
        rows << row;
    }
    return rows;
}

} // namespace

// Each slot runs on a fresh ShowFixture built in init() and dropped in cleanup(), so the data
// folder, the tables and the FormSorteio window start anew for every test. Each _data slot feeds
// rows to the slot of the same name. The shared helpers below drive the window through its widgets
// or its handlers.
class TestSorteio : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstSelection_createsRecord();
    void selection_byDoubleClickOnTheList();
    void resume_restoresBalls_data();
    void resume_restoresBalls();
    void restart_questions_data();
    void restart_questions();
    void wrongChanceMode_refusesSelection();
    void prizePicture_data();
    void prizePicture();
    void emptyPrizeList_showsErrorAndStaysReset();
    void enableAndPause();
    void enable_refusedWriteLeavesDrawAsFileHolds_data();
    void enable_refusedWriteLeavesDrawAsFileHolds();

    void clickBall_recordsAndPlaysSound();
    void typedEntry_data();
    void typedEntry();
    void automaticDraw_lastBall();
    void automaticDraw_picksRthUndrawnBall();
    void automaticDraw_stopsAtWinner();
    void automaticDraw_endsWhenPaused();
    void pause_captionSaysWhatAClickDoes_data();
    void pause_captionSaysWhatAClickDoes();
    void noNewBallWhileScanRuns();
    void undo_sevenInARow();
    void undo_answeredNoKeepsBall();
    void undo_closingBall();
    void undo_duringClosingAlertWait();
    void callOrder_keptAcrossRestart_data();
    void callOrder_keptAcrossRestart();
    void callOrder_olderFileReadsAsBefore();
    void callTimeText_sortsAfterItsSecond_data();
    void callTimeText_sortsAfterItsSecond();

    void scan_countsFollowEveryBall_data();
    void scan_countsFollowEveryBall();
    void scan_winnersFileRowsAndLetters_data();
    void scan_winnersFileRowsAndLetters();
    void scan_alertsOncePerSelection();
    void scan_alertWaitsOnlyWithSound();
    void scan_alertNotLostWhenOvertaken();
    void scan_noValidatedCards();
    void scan_keepsWinnersPersonalData();
    void scan_winnersSameAsRowByRow_data();
    void scan_winnersSameAsRowByRow();
    void scan_winnersFilesSameBytesAsBefore_data();
    void scan_winnersFilesSameBytesAsBefore();
    void closingBall_onDiskBeforeAlertWait();
    void fullDisk_drawStateKeptAndFailureShown_data();
    void fullDisk_drawStateKeptAndFailureShown();
    void skippedCards_namedInOneMessage();
    void skippedCardsMessage_texts_data();
    void skippedCardsMessage_texts();
    void prizeTitle_fitsItsLabel_data();
    void prizeTitle_fitsItsLabel();
    void commandPanels_accessibleNameFollowsCaption();

    void cardCheck_layout_data();
    void cardCheck_layout();
    void cardCheck_showsCard();

    void presentation_defaultFileAndPicture();
    void presentation_clearStoresNenhum();
    void presentation_chooseFile();
    void presentation_cancelBeforeAnyChoice();
    void presentation_refusesNonPicture();
    void presentation_damagedFileStartsAnew_data();
    void presentation_damagedFileStartsAnew();
    void soundCheckBox_warning();

private:
    // Finds a child widget of FormSorteio by object name and type. It gives nullptr when no child
    // of that type has the name, so names used here must match the window's exactly.
    template <class T> T *w(const QString &name) { return FormSorteio->findChild<T *>(name); }
    // LabelUltima, LabelA .. LabelF: the latest ball first.
    QStringList lastBallLabels();
    // The program ends and starts again over the same folder; the draw
    // window opens and prize 1 is selected again, "Não" to the restart.
    void restartAndResume();
    // The balls called for prize 1 as the draw report lists them.
    QStringList reportBallOrder();
    // The board's label for ball n is named P1 to P75.
    QLabel *ball(int n) { return w<QLabel>(QStringLiteral("P%1").arg(n)); }
    // A drawn ball is painted pure yellow in the Window role. Any other colour, including the
    // board's default, counts as not drawn.
    bool isYellow(int n) { return ball(n)->palette().color(QPalette::Window) == QColor(255, 255, 0); }
    void validate(const QList<Card> &cards);
    void openWindow();
    void select(int premio, const QStringList &answers = {});
    void enable();
    void startDraw(int dezenas, const QString &chances = {}, const QList<Card> &cards = {});
    void clickBall(int n) { QTest::mouseClick(ball(n), Qt::LeftButton); }
    void typeBall(const QString &text);
    void plantRecord(int premio, int dezenas, const QList<int> &balls, const QString &situacao = QStringLiteral("Sorteio iniciado"));
    QString sortField(int premio, const QString &field);
    QList<QVariantList> ganhaRows(int premio);
    // In the first alert wait of `ms`, `undo` runs with the question answered
    // "Sim"; `undone` tells whether it ran.
    void undoInFirstWaitOf(int ms, bool &undone, std::function<void()> undo);

    // Owns the data folder, the show objects and the record of sounds played.
    // presentation_damagedFileStartsAnew resets it mid-test to start the program over a prepared
    // folder.
    std::unique_ptr<ShowFixture> fx;
};

// Before the program objects are made, the fixture writes two JPEGs and three small sound files
// into the folder. So prize 1's picture, the presentation picture and the sounds for balls 7, 12
// and 10 exist, and every other ball is drawn without a sound file.
void TestSorteio::init()
{
    fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, [](const QString &dir) {
        writePicture(dir + QStringLiteral("/PrimeiroPremio.jpg"), Qt::red);
        writePicture(dir + QStringLiteral("/Apresenta.jpg"), Qt::blue);
        for (const char *name : {"sp07.wav", "sp12.wav", "sp10.wav"})
            writeFile(dir + QLatin1Char('/') + QLatin1String(name), "RIFF");
    });
    QVERIFY(fx->ok);
    QVERIFY(FormSorteio);
    // A fixed seed makes the automatic draw pick the same balls on every run.
    // automaticDraw_picksRthUndrawnBall works out its expected ball from this exact value, so the
    // two must change together.
    RandSeed = 20240607u;
    // Each draw wait is handed to Delay at a hundredth of its length: the 1200 ms alert wait
    // becomes Delay(12). The timers the pausing and clicking tests rely on can still fire inside
    // that shortened wait.
    setDrawDelay([](int ms) { Delay(ms / 100); });
}

// Clears the delay and clock hooks before the fixture goes. Many tests set lambdas that capture
// their own locals, and those must not be called after the test's frame is gone.
void TestSorteio::cleanup()
{
    if (FormSorteio)
        FormSorteio->hide();
    setDrawDelay(nullptr);
    setDrawClock(nullptr);
    fx.reset();
}

// Each card becomes a VALIDADAS row whose DIGITO is the integer value of dg11 of its number and
// whose CODAUT is empty. All rows go in through one execMany.
void TestSorteio::validate(const QList<Card> &cards)
{
    std::vector<QVariantList> rows;
    for (const Card &c : cards)
        rows.push_back({c.numero, StrToInt(dg11(QString::number(c.numero))), c.lote, c.lan, QString(), c.regional});
    DM->DBRegLoc.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) VALUES (?, ?, ?, ?, ?, ?)"), rows);
    // QueryVal is closed and reopened so it reads the rows just inserted. The next openWindow then
    // counts and checks them; see wquantc in the scan tests.
    DM->QueryVal->close();
    DM->QueryVal->open();
}

// LimpaSorteio runs before show, so every test starts from a window with no prize selected.
void TestSorteio::openWindow()
{
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
}

// Positions TablePre on the prize and calls the double-click handler directly, skipping the grid.
// Any boxes the handler raises, such as the restart question, are answered with `answers` in turn.
void TestSorteio::select(int premio, const QStringList &answers)
{
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {premio}));
    BoxAnswerer boxes(answers);
    FormSorteio->GridPremiosDblClick();
}

// A single click on PanelSel enables the draw of the selected prize. The caption must then read
// "Sorteio habilitado", so a refused enable fails the test here.
void TestSorteio::enable()
{
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelSel")), Qt::LeftButton);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Sorteio habilitado"));
}

// Prize 1 ("Moto") of `dezenas` numbers, the event's chances when given,
// the cards validated; the prize selected and its draw enabled.
void TestSorteio::startDraw(int dezenas, const QString &chances, const QList<Card> &cards)
{
    // With an empty `chances` the fixture's event setting is kept.
    if (!chances.isEmpty())
        setChances(chances);
    addPrize(1, dezenas, QStringLiteral("Moto"));
    if (!cards.isEmpty())
        validate(cards);
    openWindow();
    select(1);
    enable();
}

// Replaces the draw delay with a hook that never really waits. On the first wait of exactly `ms`,
// it runs `undo` inside that wait with a box answerer saying "Sim" to the undo question. Other
// lengths, and later waits of `ms`, pass with no effect. `undone` is captured by reference and
// must outlive the draw.
void TestSorteio::undoInFirstWaitOf(int ms, bool &undone, std::function<void()> undo)
{
    setDrawDelay([ms, &undone, undo = std::move(undo)](int waited) {
        if (waited == ms && !undone) {
            undone = true;
            BoxAnswerer boxes({QStringLiteral("Sim")});
            undo();
        }
    });
}

// Types the text key by key, so the edit's character filter applies as for an operator, then
// presses Return to call the ball.
void TestSorteio::typeBall(const QString &text)
{
    auto *e = w<QLineEdit>(QStringLiteral("EditNumSort"));
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// Appends a TableSort record shaped as the window leaves a draw. All 75 D fields are first set to
// "N", then the given balls to "S", with a time in their H field.
void TestSorteio::plantRecord(int premio, int dezenas, const QList<int> &balls, const QString &situacao)
{
    Table *s = DM->TableSort;
    s->append();
    s->fieldByName(QStringLiteral("Premio")).setAsInteger(premio);
    s->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Prêmio %1").arg(premio));
    s->fieldByName(QStringLiteral("Dezenas")).setAsInteger(dezenas);
    s->fieldByName(QStringLiteral("Situacao")).setAsString(situacao);
    for (int n = 1; n <= 75; ++n)
        s->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(QStringLiteral("N"));
    // Balls in the order given, one second apart.
    for (int i = 0; i < balls.size(); ++i) {
        s->fieldByName(QStringLiteral("D%1").arg(balls[i])).setAsString(QStringLiteral("S"));
        // Times start at 10:00:00 and rise one second per ball, so reading the balls by time text
        // gives back the order of `balls`. For example, the third ball gets 10:00:02.
        s->fieldByName(QStringLiteral("H%1").arg(balls[i])).setAsString(QTime(10, 0, 0).addSecs(i).toString(QStringLiteral("hh:mm:ss")));
    }
    s->post();
}

QString TestSorteio::sortField(int premio, const QString &field)
{
    Table *s = DM->TableSort;
    if (!s->locate(QStringLiteral("Premio"), {premio}))
        return QStringLiteral("<none>");
    return s->fieldByName(field).asString();
}

// Reads the prize's winners file through a Table of its own. The result is what is on disk, not
// what the window's TableGanha holds in memory.
QList<QVariantList> TestSorteio::ganhaRows(int premio)
{
    Table t;
    t.setFileName(QStringLiteral("ganha%1.cds").arg(premio));
    t.open();
    const QList<QVariantList> rows = rowsOf(t);
    t.close();
    return rows;
}

// ---------------------------------------------------------------------------

void TestSorteio::firstSelection_createsRecord()
{
    setChances(QStringLiteral("Dupla chance"));
    addPrize(1, 15, QStringLiteral("Moto"));
    openWindow();
    // Before any selection, the title names the event's chance mode, PanelSel asks for a double
    // click, and the card check panel stays off.
    QCOMPARE(FormSorteio->windowTitle(), QStringLiteral("Sorteio - Dupla chance"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Dê um clique duplo num prêmio para selecionar"));
    QVERIFY(!w<QWidget>(QStringLiteral("PanelCC"))->isEnabled());
    select(1);
    // The first selection creates the draw record in "Aguardando" with every ball "N", and paints
    // no ball yellow.
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Aguardando"));
    QCOMPARE(sortField(1, QStringLiteral("NomePremio")), QStringLiteral("Moto"));
    for (int n = 1; n <= 75; ++n) {
        QCOMPARE(sortField(1, QStringLiteral("D%1").arg(n)), QStringLiteral("N"));
        QVERIFY(!isYellow(n));
    }
    QCOMPARE(w<QLabel>(QStringLiteral("PanelTC"))->text(), QStringLiteral("0"));
    // PanelChances shows 2 for "Dupla chance", and PanelNumeros shows the prize's 15 numbers.
    QCOMPARE(w<QLabel>(QStringLiteral("PanelChances"))->text(), QStringLiteral("2"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelNumeros"))->text(), QStringLiteral("15"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Aguardando"));
    QCOMPARE(w<QLabel>(QStringLiteral("LabelPremio"))->text(), QStringLiteral("  1o. prêmio: Moto"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
    QVERIFY(w<QLabel>(QStringLiteral("LabelUltima"))->text().isEmpty());
    // Selected but not yet enabled: the card check and undo panels work, while the board and the
    // typed entry stay off until PanelSel is clicked.
    QVERIFY(w<QWidget>(QStringLiteral("PanelCC"))->isEnabled());
    QVERIFY(w<QWidget>(QStringLiteral("PanelCan"))->isEnabled());
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
    QVERIFY(!w<QWidget>(QStringLiteral("EditNumSort"))->isEnabled());
    // The values of winia, winib and winic after selecting prize 1 are pinned here.
    // selection_byDoubleClickOnTheList pins them for prize 2.
    QCOMPARE(winia, 1);
    QCOMPARE(winib, 61);
    QCOMPARE(winic, 121);
    // No scan ran: no winners file; the record reached the file at once.
    QVERIFY(!fileExists(QStringLiteral("ganha1.cds")));
    // A separate Table on Sorteio.cds shows the new record was written to the file at selection,
    // not only posted in memory.
    Table copy;
    copy.setFileName(QStringLiteral("Sorteio.cds"));
    copy.open();
    QCOMPARE(copy.recordCount(), 1);
    copy.close();
    QVERIFY(fileExists(QStringLiteral("ordem.cds")));
}

void TestSorteio::selection_byDoubleClickOnTheList()
{
    addPrize(1, 5, QStringLiteral("Moto"));
    addPrize(2, 10, QStringLiteral("Carro"));
    openWindow();
    auto *grid = w<QTableView>(QStringLiteral("GridPremios"));
    // Row 1 of the grid is the second prize. The single click makes it the current row before the
    // double click, so the handler works on prize 2 and not on the first row.
    const QRect second = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    // Prize 2 of 10 numbers leaves winia at 41 and winic at 161.
    QCOMPARE(wpremio, 2);
    QCOMPARE(wdezenas, 10);
    QCOMPARE(winia, 41);
    QCOMPARE(winic, 161);
    QCOMPARE(sortField(2, QStringLiteral("Situacao")), QStringLiteral("Aguardando"));
}

void TestSorteio::resume_restoresBalls_data()
{
    QTest::addColumn<QList<int>>("balls");   // in drawing order
    QTest::addColumn<QStringList>("labels");  // Ultima, A, B, C, D, E, F
    // With nine balls, the seven labels hold the latest ones, newest first and zero-padded: 51,
    // 08, 30, 66, 01, 12, 75. Balls 40 and 3 no longer show. With three balls, the last four
    // labels are empty.
    QTest::newRow("nine") << QList<int>{40, 3, 75, 12, 1, 66, 30, 8, 51}
                          << QStringList{"51", "08", "30", "66", "01", "12", "75"};
    QTest::newRow("three") << QList<int>{9, 2, 70} << QStringList{"70", "02", "09", "", "", "", ""};
}

void TestSorteio::resume_restoresBalls()
{
    QFETCH(QList<int>, balls);
    QFETCH(QStringList, labels);
    addPrize(1, 15, QStringLiteral("Moto"));
    plantRecord(1, 15, balls);
    openWindow();
    select(1);
    for (int n = 1; n <= 75; ++n) {
        // The board colour and the wp flags must both follow the planted record, ball by ball
        // across all 75.
        QCOMPARE(isYellow(n), balls.contains(n));
        QCOMPARE(wp[n], balls.contains(n));
    }
    QCOMPARE(wsorteadas, int(balls.size()));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelTC"))->text(), QString::number(balls.size()));
    const char *names[] = {"LabelUltima", "LabelA", "LabelB", "LabelC", "LabelD", "LabelE", "LabelF"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(w<QLabel>(QLatin1String(names[i]))->text(), labels[i]);
    // The scan ran once on the restored balls.
    QVERIFY(fileExists(QStringLiteral("ganha1.cds")));
    // The shown situation is the record's own, and PanelSel still offers enabling. A resumed draw
    // takes no ball until the operator clicks it.
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Sorteio iniciado"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
}

void TestSorteio::restart_questions_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("restarted");
    // "Não" to the first question ends at once. "Sim" leads to a final confirmation, and only two
    // "Sim" answers restart the prize.
    QTest::newRow("No") << QStringList{"Não"} << 1 << false;
    QTest::newRow("Yes, then No") << QStringList{"Sim", "Não"} << 2 << false;
    QTest::newRow("Yes twice") << QStringList{"Sim", "Sim"} << 2 << true;
}

void TestSorteio::restart_questions()
{
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    QFETCH(bool, restarted);
    addPrize(3, 5, QStringLiteral("TV"));
    plantRecord(3, 5, {5, 6, 7});
    openWindow();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {3}));
    BoxAnswerer boxes(answers);
    FormSorteio->GridPremiosDblClick();
    QCOMPARE(int(boxes.seen.size()), questions);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Pesquisa do prêmio"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("O 3o. prêmio ja existe. Reinicia este prêmio do zero?"));
    QCOMPARE(boxes.seen[0].defaultButton, QStringLiteral("Não"));
    if (questions > 1) {
        QCOMPARE(boxes.seen[1].title, QStringLiteral("Confirmação final"));
        QCOMPARE(boxes.seen[1].text, QStringLiteral("Ao reiniciar você vai apagar todos os dados deste sorteio. Reinicia mesmo este prêmio do zero?"));
        QCOMPARE(boxes.seen[1].defaultButton, QStringLiteral("Não"));
    }
    // A restart undraws ball 6, puts the record back to "Aguardando" and wsorteadas to 0. Without
    // it the three planted balls stay. Either way a single record remains, so a restart reuses the
    // prize's record rather than adding one.
    QCOMPARE(isYellow(6), !restarted);
    QCOMPARE(sortField(3, QStringLiteral("D6")), restarted ? QStringLiteral("N") : QStringLiteral("S"));
    QCOMPARE(sortField(3, QStringLiteral("Situacao")), restarted ? QStringLiteral("Aguardando") : QStringLiteral("Sorteio iniciado"));
    QCOMPARE(wsorteadas, restarted ? 0 : 3);
    QCOMPARE(DM->TableSort->recordCount(), 1);
}

void TestSorteio::wrongChanceMode_refusesSelection()
{
    // The lower-case "dupla chance" does not match the accepted modes, so the event's mode must be
    // written exactly as the window expects.
    setChances(QStringLiteral("dupla chance"));
    addPrize(1, 5, QStringLiteral("Moto"));
    openWindow();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    BoxAnswerer boxes;
    FormSorteio->GridPremiosDblClick();
    QCOMPARE(int(boxes.seen.size()), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Número de chances"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("O número de chances deve ser igual a Única, Dupla ou Tripla chance. Corriga dos dados da extração. "));
    // The refusal leaves wchances at 0, creates no draw record and keeps the window unselected.
    QCOMPARE(wchances, 0);
    QCOMPARE(DM->TableSort->recordCount(), 0);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Dê um clique duplo num prêmio para selecionar"));
}

void TestSorteio::prizePicture_data()
{
    QTest::addColumn<int>("premio");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1: PrimeiroPremio.jpg") << 1 << true;
    QTest::newRow("2: file missing") << 2 << false;
    QTest::newRow("16: sfdghdfgh.jpg") << 16 << false;
}

void TestSorteio::prizePicture()
{
    QFETCH(int, premio);
    QFETCH(bool, shown);
    addPrize(premio, 5, QStringLiteral("X"));
    openWindow();
    select(premio);
    // A picture shows only for prize 1, whose file the fixture wrote. prizePictureName is pinned
    // for prizes 1, 2 and 16, and no file of the other two names exists in the folder.
    QCOMPARE(!w<QLabel>(QStringLiteral("ImagePremio"))->pixmap().isNull(), shown);
    QCOMPARE(prizePictureName(premio), premio == 1 ? QStringLiteral("PrimeiroPremio.jpg")
                                      : premio == 2 ? QStringLiteral("SegundoPremio.jpg")
                                                    : QStringLiteral("sfdghdfgh.jpg"));
}

void TestSorteio::emptyPrizeList_showsErrorAndStaysReset()
{
    openWindow();
    BoxAnswerer boxes;
    // A double click on an empty grid raises one box titled with the application title. It creates
    // no record and does not offer enabling.
    QTest::mouseDClick(w<QTableView>(QStringLiteral("GridPremios"))->viewport(), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 1);
    QCOMPARE(boxes.seen[0].title, applicationTitle());
    QCOMPARE(DM->TableSort->recordCount(), 0);
    QVERIFY(!w<QLabel>(QStringLiteral("PanelSel"))->text().startsWith(QStringLiteral("Habilitar")));
    // A click on the selection panel enables nothing.
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelSel")), Qt::LeftButton);
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
}

void TestSorteio::enableAndPause()
{
    // Enabling sets the record to "Sorteio iniciado" while PanelSituacao still shows "Aguardando",
    // as the assertions below pin.
    startDraw(15);
    QVERIFY(w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
    QVERIFY(w<QWidget>(QStringLiteral("EditNumSort"))->isEnabled());
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Sorteio iniciado"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Aguardando"));
    // Pause, twice: the board stays disabled and the caption says how the draw goes on.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(w<QLabel>(QStringLiteral("PanelSel")), Qt::LeftButton);
        QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
        QVERIFY(!w<QWidget>(QStringLiteral("EditNumSort"))->isEnabled());
        QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(),
                 QStringLiteral("Pausado: selecione o prêmio de novo"));
    }
    clickBall(7);   // disabled board: nothing
    QVERIFY(!isYellow(7));
    // Selecting the prize again ("Não" to the restart) also takes it up.
    select(1, {QStringLiteral("Não")});
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
    enable();
    clickBall(7);
    QVERIFY(isYellow(7));
}

void TestSorteio::enable_refusedWriteLeavesDrawAsFileHolds_data()
{
    // Column meanings for enable_refusedWriteLeavesDrawAsFileHolds.
    QTest::addColumn<bool>("closed");       // card 10's five called before: the prize closed
    QTest::addColumn<QString>("situacao");  // the prize's state in the file
    QTest::newRow("prize waiting") << false << "Aguardando";
    QTest::newRow("prize closed") << true << "Encerrado";
}

// "Habilitar" whose write of the draw state the disk refuses: the draw stays
// as the file holds it (not enabled, the ball entry off), the box says it
// can go on once there is room, and the exit finds nothing only in memory.
void TestSorteio::enable_refusedWriteLeavesDrawAsFileHolds()
{
    QFETCH(bool, closed);
    QFETCH(QString, situacao);
    setChances(QStringLiteral("Única"));
    addPrize(1, 5, QStringLiteral("Moto"));
    validate({{10, 1, 1, 0}});
    if (closed) {
        // The five numbers of card 10's chance A, planted and saved to the file, make the prize
        // closed on disk before the window ever opens.
        plantRecord(1, 5, groupOf(10, 5, 1), situacao);
        DM->TableSort->saveToFile();
    }
    openWindow();
    // The "Não" keeps a planted record when the restart question comes up. The situation checked
    // next is then the one the file held.
    select(1, {QStringLiteral("Não")});
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), situacao);
    auto *panelSel = w<QLabel>(QStringLiteral("PanelSel"));
    const QString enableCaption = QStringLiteral("Habilitar o sorteio do 1o. prêmio: ");
    QCOMPARE(panelSel->text(), enableCaption);
    {
        // The size cap, 512 bytes, is too small for Sorteio.cds, so the write that enabling needs
        // is refused. The cap and the answerer end with this block.
        FileSizeLimit full{512};
        BoxAnswerer boxes({}, QStringLiteral("OK"));
        QTest::mouseClick(panelSel, Qt::LeftButton);
        QCOMPARE(int(boxes.seen.size()), 1);
        const QString text = boxes.seen[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo 'Sorteio.cds'")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("O sorteio do 1o. prêmio não foi habilitado e continua como estava; "
                                              "poderá ser habilitado quando houver espaço no disco: libere espaço e "
                                              "clique de novo em \"Habilitar\".")),
                 qPrintable(text));
        QCOMPARE(panelSel->text(), enableCaption);
        QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
        QVERIFY(!w<QWidget>(QStringLiteral("EditNumSort"))->isEnabled());
        QCOMPARE(sortField(1, QStringLiteral("Situacao")), situacao);
        // The exit has nothing of the draw to write, and asks nothing for it.
        const ExitTables exit = CloseTablesForExit();
        QVERIFY2(exit.unwritten.empty(), qPrintable(exit.unwrittenLines.join(QLatin1Char('\n'))));
        ReopenTablesAfterExitStopped(exit);
    }
    // A fresh start shows the prize as the window did; with room the draw is enabled.
    restartAndResume();
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), situacao);
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), situacao);
    enable();
    QVERIFY(w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Sorteio iniciado"));
}

void TestSorteio::clickBall_recordsAndPlaysSound()
{
    startDraw(15);
    // Sounds on. fx->sounds records the name of each file the window plays.
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(true);
    clickBall(7);
    QVERIFY(isYellow(7));
    QVERIFY(wp[7]);
    QCOMPARE(wsorteadas, 1);
    QCOMPARE(sortField(1, QStringLiteral("D7")), QStringLiteral("S"));
    QVERIFY(QTime::fromString(sortField(1, QStringLiteral("H7")), QStringLiteral("hh:mm:ss")).isValid());
    QCOMPARE(w<QLabel>(QStringLiteral("LabelUltima"))->text(), QStringLiteral("07"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelTC"))->text(), QStringLiteral("1"));
    // Ball 7 plays its own file, sp07.wav.
    QCOMPARE(fx->sounds.played, QStringList{QStringLiteral("sp07.wav")});
    // No file for ball 8: drawn silently.
    clickBall(8);
    QVERIFY(isYellow(8));
    QCOMPARE(fx->sounds.played, QStringList{QStringLiteral("sp07.wav")});
    QCOMPARE(w<QLabel>(QStringLiteral("LabelA"))->text(), QStringLiteral("07"));
    // A yellow panel does nothing.
    clickBall(7);
    // Ball 8 was taken and the second click on 7 was not, so two balls are counted and the newest
    // label is 08.
    QCOMPARE(wsorteadas, 2);
    QCOMPARE(w<QLabel>(QStringLiteral("LabelUltima"))->text(), QStringLiteral("08"));
    // Sounds off: ball 12 has a file but stays silent.
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(false);
    clickBall(12);
    QCOMPARE(fx->sounds.played.size(), 1);
    // The record reached the file.
    Table copy;
    copy.setFileName(QStringLiteral("Sorteio.cds"));
    copy.open();
    QVERIFY(copy.locate(QStringLiteral("Premio"), {1}));
    QCOMPARE(copy.fieldByName(QStringLiteral("D12")).asString(), QStringLiteral("S"));
    copy.close();
}

// Each row types or pastes a text, then checks the edit after filtering, the ball drawn at Return,
// and the edit afterwards.
void TestSorteio::typedEntry_data()
{
    QTest::addColumn<QString>("typed");     // "=" first: pasted whole
    QTest::addColumn<QString>("shown");     // the edit after the filter
    QTest::addColumn<int>("drawn");         // the ball drawn at Enter, 0 for none
    QTest::addColumn<QString>("after");     // the edit after Enter
    QTest::newRow("07") << "07" << "07" << 7 << "";
    QTest::newRow("7") << "7" << "7" << 7 << "";
    // Typing keeps at most two digits: "123" shows "12" and "755" shows "75", and Return calls
    // that ball.
    QTest::newRow("123 -> 12") << "123" << "12" << 12 << "";
    QTest::newRow("755 -> 75") << "755" << "75" << 75 << "";
    QTest::newRow("755 pasted -> 75") << "=755" << "75" << 75 << "";
    // "80" and "0" pass the filter but are no ball of 1 to 75, so Return draws nothing and leaves
    // the text for the operator to correct.
    QTest::newRow("80 stays") << "80" << "80" << 0 << "80";
    QTest::newRow("0 stays") << "0" << "0" << 0 << "0";
    QTest::newRow("-5 pasted stays") << "=-5" << "-5" << 0 << "-5";
    // Typed key by key, the "-" is dropped and 5 is called. Set as a whole text, "-5" stays and
    // calls nothing.
    QTest::newRow("-5 typed: the sign alone is emptied") << "-5" << "5" << 5 << "";
    QTest::newRow("letters") << "ab" << "" << 0 << "";
    QTest::newRow("letter after digit") << "1a" << "" << 0 << "";
    // 99 is the command for the automatic draw rather than a ball. It raises a question, and with
    // no "Sim" given nothing is drawn and "99" stays.
    QTest::newRow("99 answered No") << "99" << "99" << 0 << "99";
    QTest::newRow("blank after the number") << "7 " << "7 " << 0 << "7 ";
    // Set whole, a leading blank is kept and " 7" still calls ball 7. A tab or a no-break space,
    // before or after, empties the edit. A trailing blank keeps "7 " and calls nothing.
    QTest::newRow("blank before the number") << "= 7" << " 7" << 7 << "";
    QTest::newRow("tab before the number, pasted") << "=\t7" << "" << 0 << "";
    QTest::newRow("no-break space before the number, pasted") << QStringLiteral("=\u00A07") << "" << 0 << "";
    QTest::newRow("tab after the number, pasted") << "=7\t" << "" << 0 << "";
}

void TestSorteio::typedEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, drawn);
    QFETCH(QString, after);
    startDraw(15);
    auto *e = w<QLineEdit>(QStringLiteral("EditNumSort"));
    // A leading "=" marks a row set in one go with setText, as a paste. The filter still applies,
    // since "=755" shows "75". Other rows are typed key by key.
    if (typed.startsWith(QLatin1Char('=')))
        e->setText(typed.mid(1));
    else
        QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), shown);
    BoxAnswerer boxes;
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(e->text(), after);
    QCOMPARE(wsorteadas, drawn ? 1 : 0);
    if (drawn)
        QVERIFY(isYellow(drawn));
    // Only "99" raises a box: the automatic draw question, whose default button is "Não".
    if (typed == QStringLiteral("99")) {
        QCOMPARE(int(boxes.seen.size()), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Sorteio automático"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Executa o sorteio automático até que uma cartela bata?"));
        QCOMPARE(boxes.seen[0].defaultButton, QStringLiteral("Não"));
    } else {
        QCOMPARE(int(boxes.seen.size()), 0);
    }
    // The same ball typed again changes nothing.
    if (drawn) {
        typeBall(QString::number(drawn));
        QCOMPARE(wsorteadas, 1);
        QVERIFY(e->text().isEmpty());
    }
}

// All balls but 33 are planted, so the automatic draw has one ball left to take, whatever the
// generator returns.
void TestSorteio::automaticDraw_lastBall()
{
    addPrize(1, 15, QStringLiteral("Moto"));
    QList<int> balls;
    for (int n = 1; n <= 75; ++n)
        if (n != 33)
            balls << n;
    plantRecord(1, 15, balls);
    openWindow();
    select(1);
    enable();
    BoxAnswerer boxes({QStringLiteral("Sim")});
    typeBall(QStringLiteral("99"));
    QCOMPARE(wsorteadas, 75);
    QVERIFY(isYellow(33));
    QCOMPARE(w<QLabel>(QStringLiteral("LabelUltima"))->text(), QStringLiteral("33"));
}

void TestSorteio::automaticDraw_picksRthUndrawnBall()
{
    addPrize(1, 15, QStringLiteral("Moto"));
    plantRecord(1, 15, {1, 2, 5});
    openWindow();
    select(1);
    enable();
    // The generator's next step, worked out beforehand: r = Random(72) + 1.
    std::uint32_t seed = RandSeed * 134775813u + 1u;
    // The high 32 bits of 72 times the new seed fall in 0 to 71, so r runs from 1 to 72, one value
    // per undrawn ball.
    const int r = int((std::uint64_t(72) * seed) >> 32) + 1;
    QList<int> undrawn;
    for (int n = 1; n <= 75; ++n)
        if (n != 1 && n != 2 && n != 5)
            undrawn << n;
    // r counts undrawn balls from 1. With 1, 2 and 5 drawn, r = 1 gives ball 3 and r = 3 gives
    // ball 6.
    const int expected = undrawn[r - 1];
    // Pause the draw as soon as the first automatic ball is out.
    QTimer pauser;
    // The timer ticks while the automatic draw runs through its waits. As soon as a fourth ball is
    // out and the board is still on, it clicks PanelSel to pause, so exactly one automatic ball is
    // taken.
    connect(&pauser, &QTimer::timeout, this, [&] {
        if (wsorteadas >= 4 && w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled())
            QTest::mouseClick(w<QLabel>(QStringLiteral("PanelSel")), Qt::LeftButton);
    });
    // A 1 ms interval gives a tick in every wait of the draw.
    pauser.start(1);
    BoxAnswerer boxes({QStringLiteral("Sim")});
    typeBall(QStringLiteral("99"));
    QCOMPARE(wsorteadas, 4);
    QVERIFY(isYellow(expected));
    QCOMPARE(w<QLabel>(QStringLiteral("LabelUltima"))->text(), QStringLiteral("%1").arg(expected, 2, 10, QLatin1Char('0')));
}

void TestSorteio::automaticDraw_stopsAtWinner()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    BoxAnswerer boxes({QStringLiteral("Sim")});
    typeBall(QStringLiteral("99"));
    const QList<int> group = groupOf(10, 5, 1);
    // All of card 10's chance A is drawn, and the newest ball is one of its numbers. So the
    // automatic draw stopped on the ball that completed the card, not after it.
    for (int n : group)
        QVERIFY(wp[n]);
    const int last = w<QLabel>(QStringLiteral("LabelUltima"))->text().toInt();
    QVERIFY(group.contains(last));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelGanhou"))->text(), QStringLiteral("1"));
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Encerrado"));
    // A second automatic draw on a prize with winners draws nothing.
    const int before = wsorteadas;
    // Enabling again is accepted on the closed prize, but a new automatic draw still takes no ball
    // while a winner stands.
    enable();
    BoxAnswerer again({QStringLiteral("Sim")});
    typeBall(QStringLiteral("99"));
    QCOMPARE(wsorteadas, before);
}

void TestSorteio::automaticDraw_endsWhenPaused()
{
    startDraw(15);
    // Stays -1 until the timer pauses the draw. It then holds how many balls were out, so no later
    // ball can go unnoticed.
    int pausedAt = -1;
    QTimer pauser;
    connect(&pauser, &QTimer::timeout, this, [&] {
        if (pausedAt < 0 && wsorteadas >= 3) {
            QTest::mouseClick(w<QLabel>(QStringLiteral("PanelSel")), Qt::LeftButton);
            pausedAt = wsorteadas;
        }
    });
    pauser.start(1);
    BoxAnswerer boxes({QStringLiteral("Sim")});
    typeBall(QStringLiteral("99"));
    QVERIFY(pausedAt >= 3);
    // Not one ball follows the pause: the automatic loop ends as soon as the board is off.
    QCOMPARE(wsorteadas, pausedAt);
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
}

void TestSorteio::pause_captionSaysWhatAClickDoes_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("balls called one by one") << false;
    QTest::newRow("automatic draw") << true;
}

// A paused draw, automatic or not, no longer says "Sorteio habilitado": its
// caption says how the draw goes on. A click on it leaves the draw paused;
// the prize selected again ("Não" to the restart) takes it up.
void TestSorteio::pause_captionSaysWhatAClickDoes()
{
    QFETCH(bool, automatic);
    // This caption replaces "Sorteio habilitado" while paused, and must fit PanelSel whole.
    const QString paused = QStringLiteral("Pausado: selecione o prêmio de novo");
    startDraw(15);
    auto *panelSel = w<QLabel>(QStringLiteral("PanelSel"));
    int pausedAt = -1;
    // The pausing timer lives in this block, and typeBall runs the whole automatic draw inside it,
    // so the timer is alive for every wait.
    if (automatic) {
        QTimer pauser;
        connect(&pauser, &QTimer::timeout, this, [&] {
            if (pausedAt < 0 && wsorteadas >= 3) {
                QTest::mouseClick(panelSel, Qt::LeftButton);
                pausedAt = wsorteadas;
            }
        });
        pauser.start(1);
        BoxAnswerer boxes({QStringLiteral("Sim")});
        typeBall(QStringLiteral("99"));
        QVERIFY(pausedAt >= 3);
    } else {
        clickBall(7);
        QTest::mouseClick(panelSel, Qt::LeftButton);
        pausedAt = wsorteadas;
    }
    // The first pass checks the state just after the pause. The second makes a further click on
    // PanelSel, which must change nothing.
    for (int click = 0; click < 2; ++click) {
        if (click == 1)
            QTest::mouseClick(panelSel, Qt::LeftButton);
        QCOMPARE(wsorteadas, pausedAt);
        QCOMPARE(panelSel->text(), paused);
        QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
        QVERIFY(!w<QWidget>(QStringLiteral("EditNumSort"))->isEnabled());
    }
    // The caption fits its panel whole.
    QVERIFY2(panelSel->fontMetrics().horizontalAdvance(paused) <= panelSel->contentsRect().width(),
             qPrintable(QString::number(panelSel->contentsRect().width())));
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Sorteio iniciado"));
    // Selecting again with "Não" keeps every ball. After enabling, the lowest undrawn ball is
    // called, showing the draw goes on from where it paused.
    select(1, {QStringLiteral("Não")});
    QCOMPARE(wsorteadas, pausedAt);
    enable();
    int next = 1;
    // wp is indexed by ball number, so this finds the lowest ball not yet drawn.
    while (wp[next])
        ++next;
    clickBall(next);
    QCOMPARE(wsorteadas, pausedAt + 1);
}

void TestSorteio::noNewBallWhileScanRuns()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(true);   // the alert then waits
    const QList<int> group = groupOf(10, 5, 1);
    // `other` is the lowest ball outside card 10's chance A, so calling it could not change the
    // scan's outcome.
    int other = 1;
    while (group.contains(other))
        ++other;
    bool tried = false;
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, this, [&] {
        // wcalculando is true while a scan runs. The first tick inside a scan tries both a board
        // click and an automatic draw, and neither may act.
        if (wcalculando && !tried) {
            tried = true;
            clickBall(other);   // inside the alert's wait
            BoxAnswerer boxes({QStringLiteral("Sim")});
            typeBall(QStringLiteral("99"));   // no automatic draw either: no question
            QVERIFY(boxes.seen.isEmpty());
        }
    });
    clicker.start(1);
    for (int i = 0; i < 4; ++i)
        clickBall(group[i]);   // the 4th leaves one number: the alert waits
    QVERIFY(tried);
    // The ball clicked inside the scan was not taken, the four group balls stand, and the scan is
    // over by the time the clicks return.
    QVERIFY(!wp[other]);
    QCOMPARE(wsorteadas, 4);
    QVERIFY(!wcalculando);
    QVERIFY(fx->sounds.played.contains(QStringLiteral("sompedra.wav")));
}

void TestSorteio::undo_sevenInARow()
{
    startDraw(15);
    // Nine balls, then seven undos. Each undo takes the newest remaining ball, so 27, 16, 5, 66,
    // 55, 44 and 33 go and 11 and 22 remain.
    const QList<int> balls{11, 22, 33, 44, 55, 66, 5, 16, 27};
    for (int n : balls)
        clickBall(n);
    auto *can = w<QLabel>(QStringLiteral("PanelCan"));
    for (int i = 0; i < 7; ++i) {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QTest::mouseClick(can, Qt::LeftButton);
        QCOMPARE(int(boxes.seen.size()), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Desmarcar dezena sorteada."));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Deseja mesmo desmarcar a última dezena sorteada?."));
        QCOMPARE(boxes.seen[0].defaultButton, QStringLiteral("Não"));
        // The i-th undo must remove balls[size - 1 - i], the i-th newest.
        const int undone = balls[balls.size() - 1 - i];
        QVERIFY(!isYellow(undone));
        QCOMPARE(sortField(1, QStringLiteral("D%1").arg(undone)), QStringLiteral("N"));
        // An undone ball's time field becomes ten blanks, the same width as the longest time text.
        QCOMPARE(sortField(1, QStringLiteral("H%1").arg(undone)), QString(10, QLatin1Char(' ')));
    }
    QCOMPARE(wsorteadas, 2);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelTC"))->text(), QStringLiteral("2"));
    // The undos clear the last-ball labels, and the two balls still drawn are not shown in them
    // again.
    for (const char *name : {"LabelUltima", "LabelA", "LabelB", "LabelC", "LabelD", "LabelE", "LabelF"})
        QVERIFY(w<QLabel>(QLatin1String(name))->text().isEmpty());
    // An eighth undo asks nothing.
    BoxAnswerer none;
    QTest::mouseClick(can, Qt::LeftButton);
    QCOMPARE(int(none.seen.size()), 0);
    QVERIFY(isYellow(11) && isYellow(22));
}

void TestSorteio::undo_answeredNoKeepsBall()
{
    startDraw(15);
    clickBall(9);
    BoxAnswerer boxes({QStringLiteral("Não")});
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 1);
    QVERIFY(isYellow(9));
    QCOMPARE(wsorteadas, 1);
}

void TestSorteio::undo_closingBall()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    const QList<int> group = groupOf(10, 5, 1);
    for (int n : group)
        clickBall(n);
    // The closing ball shows one winner, the "Encerrado" situation and the winners panel, turns
    // the board off and writes one winners row.
    QCOMPARE(w<QLabel>(QStringLiteral("PanelGanhou"))->text(), QStringLiteral("1"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Encerrado"));
    QVERIFY(w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
    QCOMPARE(ganhaRows(1).size(), 1);
    BoxAnswerer boxes({QStringLiteral("Sim")});
    // An undo answered "Sim" removes the winner. The chance is one short again (PanelF1 shows 1)
    // and the winners file is emptied. The prize stays "Encerrado" with the board off, and
    // PanelSel offers enabling again.
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    QVERIFY(w<QLabel>(QStringLiteral("PanelGanhou"))->text().isEmpty());
    QCOMPARE(w<QLabel>(QStringLiteral("PanelF1"))->text(), QStringLiteral("1"));
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Encerrado"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Encerrado"));
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
    QCOMPARE(ganhaRows(1).size(), 0);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
}

// "Cancelar último número" inside the alert's wait after the closing ball:
// the prize stays closed on the screen as in the file, the board disabled.
void TestSorteio::undo_duringClosingAlertWait()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(true);
    const QList<int> group = groupOf(10, 5, 1);
    bool undone = false;
    // 1200 is the alert wait after a closing ball with sound on, as scan_alertWaitsOnlyWithSound
    // pins. The undo clicks PanelCan inside that wait.
    undoInFirstWaitOf(1200, undone, [this] { QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton); });
    for (int n : group)
        clickBall(n);
    QVERIFY(undone);
    // group[4], the closing ball, is the one undone: neither wp nor the file keeps it.
    QVERIFY(!wp[group[4]]);
    QCOMPARE(sortField(1, QStringLiteral("D%1").arg(group[4])), QStringLiteral("N"));
    QCOMPARE(sortField(1, QStringLiteral("Situacao")), QStringLiteral("Encerrado"));
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Encerrado"));
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
    QVERIFY(!w<QWidget>(QStringLiteral("EditNumSort"))->isEnabled());
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
    QVERIFY(w<QLabel>(QStringLiteral("PanelGanhou"))->text().isEmpty());
    QCOMPARE(w<QLabel>(QStringLiteral("PanelF1"))->text(), QStringLiteral("1"));
    QVERIFY(!w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
    QCOMPARE(ganhaRows(1).size(), 0);
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 0);   // overtaken: not spent
    // The operator enables the draw again; the same ball closes the prize.
    setDrawDelay([](int) {});
    enable();
    clickBall(group[4]);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelGanhou"))->text(), QStringLiteral("1"));
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 1);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Encerrado"));
    QVERIFY(!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled());
}

QStringList TestSorteio::lastBallLabels()
{
    QStringList texts;
    // Texts of the seven last-ball labels, newest first.
    for (const char *name : {"LabelUltima", "LabelA", "LabelB", "LabelC", "LabelD", "LabelE", "LabelF"})
        texts << w<QLabel>(QLatin1String(name))->text();
    return texts;
}

void TestSorteio::restartAndResume()
{
    // Destroying and creating the show objects starts the program again over the same folder. Only
    // what reached the files survives into the resumed window.
    FormSorteio->hide();
    DestroyShowObjects();
    QVERIFY(CreateShowObjects());
    openWindow();
    BoxAnswerer boxes({QStringLiteral("Não")});
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    FormSorteio->GridPremiosDblClick();
    // Exactly one box, the restart question, is expected, and its "Não" keeps the draw.
    QCOMPARE(int(boxes.seen.size()), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Pesquisa do prêmio"));
}

QStringList TestSorteio::reportBallOrder()
{
    // Opens Sorteio.cds afresh and lists prize 1's balls as ballsInDrawOrder gives them, the order
    // the draw report prints.
    auto sort = openTableFile(QStringLiteral("Sorteio.cds"));
    if (!sort->locate(QStringLiteral("Premio"), {1}))
        return {QStringLiteral("<none>")};
    QStringList balls;
    for (const DrawnBall &b : ballsInDrawOrder(*sort))
        balls << b.dezena;
    return balls;
}

// Balls typed within one second keep the order they were called in across
// a restart: the labels are as they were, and the undo takes the last one.
void TestSorteio::callOrder_keptAcrossRestart_data()
{
    QTest::addColumn<QList<int>>("balls");
    // Per ball, how many seconds after 21:59:59 the draw clock reads when that ball is typed.
    QTest::addColumn<QList<int>>("seconds");   // of the clock when each is called
    QTest::newRow("20 30 10") << QList<int>{20, 30, 10} << QList<int>{0, 0, 0};
    QTest::newRow("10 20 30") << QList<int>{10, 20, 30} << QList<int>{0, 0, 0};
    QTest::newRow("30 20 10") << QList<int>{30, 20, 10} << QList<int>{0, 0, 0};
    QTest::newRow("10 30 20") << QList<int>{10, 30, 20} << QList<int>{0, 0, 0};
    // Ball 45 comes one second before the other three, which share a second.
    QTest::newRow("one second earlier, then three") << QList<int>{45, 40, 12, 33} << QList<int>{0, 1, 1, 1};
    QTest::newRow("three, then one second later") << QList<int>{40, 12, 33, 5} << QList<int>{0, 0, 0, 1};
    QTest::newRow("nine within one second") << QList<int>{70, 3, 55, 21, 9, 64, 38, 47, 2}
                                            << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void TestSorteio::callOrder_keptAcrossRestart()
{
    QFETCH(QList<int>, balls);
    QFETCH(QList<int>, seconds);
    // The clock hook reads `now` each time a ball is called. The loop sets it before every ball:
    // one second added to 21:59:59 gives 22:00:00.
    QTime now;
    setDrawClock([&now] { return now; });
    startDraw(15);
    QStringList called;
    for (int i = 0; i < balls.size(); ++i) {
        now = QTime(21, 59, 59).addSecs(seconds[i]);
        typeBall(QString::number(balls[i]));
        QVERIFY(wp[balls[i]]);
        called << QStringLiteral("%1").arg(balls[i], 2, 10, QLatin1Char('0'));
    }
    const QStringList before = lastBallLabels();
    // The newest label is the ball typed last.
    QCOMPARE(before[0], called.constLast());

    restartAndResume();
    QCOMPARE(lastBallLabels(), before);
    QCOMPARE(reportBallOrder(), called);
    {
        // The ball-order file of the selection, read in Hora order.
        auto ord = openTableFile(QStringLiteral("ordem.cds"));
        // ordem.cds keeps one row per ball with its Hora. Indexed on Hora, it must give back the
        // order the balls were called in.
        ord->setIndexFieldNames(QStringLiteral("Hora"));
        QStringList inFile;
        for (ord->first(); !ord->eof(); ord->next())
            inFile << ord->fieldByName(QStringLiteral("Dezena")).asString();
        QCOMPARE(inFile, called);
    }
    // The time texts in the file: the first ball of a second as the clock
    // reads, each later one of that second with its rank in two digits.
    QCOMPARE(sortField(1, QStringLiteral("H%1").arg(balls[0])), QStringLiteral("21:59:59"));
    // When the first two balls share a second, the second ball's time gets the rank 01:
    // "21:59:5901".
    if (seconds[1] == seconds[0])
        QCOMPARE(sortField(1, QStringLiteral("H%1").arg(balls[1])), QStringLiteral("21:59:5901"));

    // "Cancelar último número" takes the ball called last.
    const int last = balls.constLast();
    BoxAnswerer boxes({QStringLiteral("Sim")});
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 1);
    QVERIFY(!isYellow(last));
    QVERIFY(!wp[last]);
    QCOMPARE(sortField(1, QStringLiteral("D%1").arg(last)), QStringLiteral("N"));
    for (int i = 0; i + 1 < balls.size(); ++i)
        QVERIFY(wp[balls[i]]);
    // After the undo, every label moves up one place and the last becomes empty.
    QStringList after = before.mid(1);
    after << QString();
    QCOMPARE(lastBallLabels(), after);
    called.removeLast();
    QCOMPARE(reportBallOrder(), called);
}

// A draw state written before the balls of one second had an order (the
// same time text for each) reads as it did: by time text, then by ascending
// number. A ball called later in that second goes after them.
void TestSorteio::callOrder_olderFileReadsAsBefore()
{
    addPrize(1, 15, QStringLiteral("Moto"));
    {
        Table *s = DM->TableSort;
        s->append();
        s->fieldByName(QStringLiteral("Premio")).setAsInteger(1);
        s->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Moto"));
        s->fieldByName(QStringLiteral("Dezenas")).setAsInteger(15);
        s->fieldByName(QStringLiteral("Situacao")).setAsString(QStringLiteral("Sorteio iniciado"));
        for (int n = 1; n <= 75; ++n)
            s->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(QStringLiteral("N"));
        // Balls 30, 10 and 20 share the text "10:00:00". Read by number within it, they go 10, 20,
        // 30, so 30 counts as newest and the labels read 30, 20, 10, 05.
        const QList<std::pair<int, const char *>> balls{{5, "09:59:59"}, {30, "10:00:00"}, {10, "10:00:00"}, {20, "10:00:00"}};
        for (const auto &[n, h] : balls) {
            s->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(QStringLiteral("S"));
            s->fieldByName(QStringLiteral("H%1").arg(n)).setAsString(QLatin1String(h));
        }
        s->post();
        // Saved to the file because the restart reads only what is on disk.
        s->saveToFile();
    }
    restartAndResume();
    QCOMPARE(lastBallLabels(), (QStringList{QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("10"),
                                            QStringLiteral("05"), QString(), QString(), QString()}));
    QCOMPARE(reportBallOrder(), (QStringList{QStringLiteral("05"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
    {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    }
    // The undo took 30, the ball the equal-text rule makes newest.
    QVERIFY(!wp[30]);
    QCOMPARE(sortField(1, QStringLiteral("D30")), QStringLiteral("N"));

    // Ball 15 called in that same second sorts after 10 and 20.
    setDrawClock([] { return QTime(10, 0, 0); });
    enable();
    typeBall(QStringLiteral("15"));
    // 10 and 20 still carry the bare "10:00:00", so 15 is the second ball of that second and gets
    // rank 01. "10:00:0001" sorts after both.
    QCOMPARE(sortField(1, QStringLiteral("H15")), QStringLiteral("10:00:0001"));
    const QStringList before = lastBallLabels();
    restartAndResume();
    QCOMPARE(lastBallLabels(), before);
    QCOMPARE(before[0], QStringLiteral("15"));
    QCOMPARE(reportBallOrder(), (QStringList{QStringLiteral("05"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("15")}));
}

void TestSorteio::callTimeText_sortsAfterItsSecond_data()
{
    QTest::addColumn<QStringList>("calledTimes");
    QTest::addColumn<QString>("expected");
    // Ten blanks: the time field of an undone ball, which must be ignored.
    const QString blank(10, QLatin1Char(' '));
    // No other ball in 10:00:00 gives the bare time. Blanks and other seconds are ignored.
    QTest::newRow("no ball") << QStringList{} << QStringLiteral("10:00:00");
    QTest::newRow("other seconds") << QStringList{QStringLiteral("09:59:59"), QStringLiteral("10:00:01"), blank}
                                   << QStringLiteral("10:00:00");
    QTest::newRow("second ball of the second") << QStringList{QStringLiteral("10:00:00")} << QStringLiteral("10:00:0001");
    QTest::newRow("third ball") << QStringList{QStringLiteral("10:00:0001"), QStringLiteral("10:00:00")}
                                << QStringLiteral("10:00:0002");
    // The rank is the highest found plus one: 07 and 03 give 08, and the gap at 04 to 06 is not
    // filled.
    QTest::newRow("after the highest, gaps and all") << QStringList{QStringLiteral("10:00:0007"), QStringLiteral("10:00:0003")}
                                                     << QStringLiteral("10:00:0008");
    QTest::newRow("older file: equal texts") << QStringList{QStringLiteral("10:00:00"), QStringLiteral("10:00:00")}
                                             << QStringLiteral("10:00:0001");
    // "09:59:5904" belongs to an earlier second and does not count.
    QTest::newRow("a later ball of the second before") << QStringList{QStringLiteral("09:59:5904")}
                                                       << QStringLiteral("10:00:00");
    // A suffix that is no number still counts as a ball of that second, so the next ball gets 01.
    QTest::newRow("text that is no rank") << QStringList{QStringLiteral("10:00:00xy")} << QStringLiteral("10:00:0001");
    // The rank stops at 99 rather than growing to three digits, which keeps the text within ten
    // characters.
    QTest::newRow("never past two digits") << QStringList{QStringLiteral("10:00:0099")} << QStringLiteral("10:00:0099");
}

void TestSorteio::callTimeText_sortsAfterItsSecond()
{
    QFETCH(QStringList, calledTimes);
    QFETCH(QString, expected);
    // callTimeText takes the clock's second and the time texts already in the record, and gives
    // the text for the new ball.
    const QString text = callTimeText(QStringLiteral("10:00:00"), calledTimes);
    QCOMPARE(text, expected);
    // Ten characters is the width the H fields use, the same as the blank of an undone ball.
    QVERIFY(text.size() <= 10);
    // It sorts after the balls of its second that the program wrote (a
    // text it cannot have written, or a rank already at 99, aside) and
    // before the next second.
    for (const QString &t : calledTimes)
        if (t.startsWith(QStringLiteral("10:00:00")) && !t.endsWith(QStringLiteral("xy")) && !t.endsWith(QStringLiteral("99")))
            QVERIFY2(t < text, qPrintable(t));
    // "10:00:0001" sorts before "10:00:01" because at the eighth character '0' comes before '1'.
    // So a ranked ball never passes into the next second.
    QVERIFY(text < QStringLiteral("10:00:01"));
}

// A winner's personal data, typed in the reports window, survives the next scan.
void TestSorteio::scan_keepsWinnersPersonalData()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    for (int n : groupOf(10, 5, 1))
        clickBall(n);
    QCOMPARE(ganhaRows(1).size(), 1);
    {
        // Edits the winners file directly, as the reports window would.
        Table t;
        t.setFileName(QStringLiteral("ganha1.cds"));
        t.open();
        t.first();
        t.edit();
        t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Maria da Conceição"));
        t.fieldByName(QStringLiteral("Fone")).setAsString(QStringLiteral("(11) 5555-0101"));
        t.post();
        t.close();
    }
    // TableGanha is closed so the next scan builds from the edited file, not from the window's own
    // table.
    DM->TableGanha->close();
    select(1);   // the selection scans again and rebuilds the file
    const QList<QVariantList> rows = ganhaRows(1);
    QCOMPARE(rows.size(), 1);
    Table t;
    t.setFileName(QStringLiteral("ganha1.cds"));
    t.open();
    QCOMPARE(t.fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Maria da Conceição"));
    QCOMPARE(t.fieldByName(QStringLiteral("Fone")).asString(), QStringLiteral("(11) 5555-0101"));
    // The rebuilt row keeps the typed Nome and Fone along with its batch.
    QCOMPARE(t.fieldByName(QStringLiteral("Lote")).asInteger(), 1);
}

// ---------------------------------------------------------------------------

void TestSorteio::scan_countsFollowEveryBall_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("chances");
    // Nine rows: 5, 10 and 15 numbers, each with one, two and three chances.
    for (int d : {5, 10, 15}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Única").arg(d))) << d << QStringLiteral("Única") << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 Dupla").arg(d))) << d << QStringLiteral("Dupla chance") << 2;
        QTest::newRow(qPrintable(QStringLiteral("%1 Tripla").arg(d))) << d << QStringLiteral("Tripla chance") << 3;
    }
}

void TestSorteio::scan_countsFollowEveryBall()
{
    QFETCH(int, dezenas);
    QFETCH(QString, mode);
    QFETCH(int, chances);
    setChances(mode);
    addPrize(1, dezenas, QStringLiteral("Moto"));
    QList<Card> cards;
    for (int i = 0; i < 300; ++i)
        cards << Card{1 + i * 331, i / 100, i % 100, i % 4};
    validate(cards);
    openWindow();
    // wquantc counts the 300 validated cards once the window opens.
    QCOMPARE(wquantc, 300);
    select(1);
    enable();
    // The balls of the first card's chance A first, then the rest in a fixed order.
    QList<int> order = groupOf(cards[0].numero, dezenas, 1);
    for (int n = 75; n >= 1; --n)
        if (!order.contains(n))
            order << n;
    QSet<int> drawn;
    for (int n : order) {
        // A complete chance closes the prize and turns the board off. Enabling again lets the
        // remaining balls be called, so later balls are still scanned.
        if (!w<QWidget>(QStringLiteral("PanelPedras"))->isEnabled())
            enable();   // a closed prize is enabled again and drawn on
        clickBall(n);
        drawn.insert(n);
        // The brute-force tallies are recomputed after every ball and compared with all four
        // panels.
        const Counts expected = naiveCounts(cards, drawn, dezenas, chances);
        QCOMPARE(w<QLabel>(QStringLiteral("PanelF3"))->text(), text0(expected.c3));
        QCOMPARE(w<QLabel>(QStringLiteral("PanelF2"))->text(), text0(expected.c2));
        QCOMPARE(w<QLabel>(QStringLiteral("PanelF1"))->text(), text0(expected.c1));
        QCOMPARE(w<QLabel>(QStringLiteral("PanelGanhou"))->text(), text0(expected.c0));
        // The winners file is read every tenth ball and whenever a chance is complete. Its rows
        // are compared with the sorted reference list.
        if (drawn.size() % 10 == 0 || expected.c0 > 0) {
            QStringList got;
            for (const QVariantList &row : ganhaRows(1))
                got << row[0].toString();
            QStringList want = expected.rows;
            want.sort();
            QCOMPARE(got, want);
        }
        // Stops after dezenas + 15 balls, for example 30 balls for a 15-number prize.
        if (drawn.size() == dezenas + 15)
            break;
    }
}

void TestSorteio::scan_winnersFileRowsAndLetters_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("completeChances");
    QTest::addColumn<QStringList>("numeros");
    // With Única only chance A exists. With Tripla, chances A and C complete give two rows, one
    // per chance.
    QTest::newRow("Única") << QStringLiteral("Única") << QList<int>{1}
                           << QStringList{winnerCardText(10, 1, 1)};
    QTest::newRow("Tripla: A and C") << QStringLiteral("Tripla chance") << QList<int>{1, 3}
                                     << QStringList{winnerCardText(10, 1, 3), winnerCardText(10, 3, 3)};
}

void TestSorteio::scan_winnersFileRowsAndLetters()
{
    QFETCH(QString, mode);
    QFETCH(QList<int>, completeChances);
    QFETCH(QStringList, numeros);
    const QString six = QStringLiteral("000010");
    // Numero is the card number padded to six digits, a dash, dg11 of those digits, and a trailing
    // blank for Única. With three chances the text is still ten characters long.
    QCOMPARE(winnerCardText(10, 1, 1), six + QLatin1Char('-') + dg11(six) + QLatin1Char(' '));
    QCOMPARE(winnerCardText(10, 3, 3).size(), 10);
    setChances(mode);
    addPrize(4, 5, QStringLiteral("Geladeira"));
    const QList<Card> cards{{10, 12, 34, 7}};
    validate(cards);
    QList<int> balls;
    // The planted balls are the groups of the complete chances, one after another.
    for (int ch : completeChances)
        balls << groupOf(10, 5, ch);
    plantRecord(4, 5, balls);
    openWindow();
    select(4);
    const QList<QVariantList> rows = ganhaRows(4);
    QCOMPARE(rows.size(), numeros.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantList &row = rows[i];
        // A winners row has 26 fields: Numero at 0, N1 to N15 at 1 to 15, Lote at 16, Lan at 17,
        // Pontos at 18 and Regional at 25.
        QCOMPARE(row.size(), 26);
        QCOMPARE(row[0].toString(), numeros[i]);
        const QList<int> group = groupOf(10, 5, completeChances[i]);
        for (int k = 0; k < 15; ++k) {
            // With five numbers, N1 to N5 hold the zero-padded balls of the chance and N6 to N15
            // stay null.
            if (k < 5)
                QCOMPARE(row[1 + k].toString(), QStringLiteral("%1").arg(group[k], 2, 10, QLatin1Char('0')));
            else
                QVERIFY(row[1 + k].isNull());
        }
        QCOMPARE(row[16].toInt(), 12);   // Lote
        QCOMPARE(row[17].toInt(), 34);   // Lan
        QVERIFY(row[18].isNull());       // Pontos
        QCOMPARE(row[25].toInt(), 7);    // Regional
    }
    // The closed prize shows its winners with five number edits.
    QCOMPARE(sortField(4, QStringLiteral("Situacao")), QStringLiteral("Encerrado"));
    QVERIFY(w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
    // A five-number prize shows EditG1 to EditG5 and hides EditG6 onwards.
    QVERIFY(w<QWidget>(QStringLiteral("EditG5"))->isVisible());
    QVERIFY(!w<QWidget>(QStringLiteral("EditG6"))->isVisible());
    QCOMPARE(w<QLineEdit>(QStringLiteral("EditG1"))->text(), QStringLiteral("%1").arg(groupOf(10, 5, completeChances[0])[0], 2, 10, QLatin1Char('0')));
    // SaiGanha hides the winners panel, and a click on PanelCG shows it again.
    QTest::mouseClick(w<QPushButton>(QStringLiteral("SaiGanha")), Qt::LeftButton);
    QVERIFY(!w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCG")), Qt::LeftButton);
    QVERIFY(w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
}

void TestSorteio::scan_alertsOncePerSelection()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    const QList<int> group = groupOf(10, 5, 1);
    // "Cartelas ganhadoras" with no winner leaves the panel closed.
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCG")), Qt::LeftButton);
    QVERIFY(!w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
    for (int i = 0; i < 4; ++i)
        clickBall(group[i]);
    // Four of the five numbers leave the chance one short, and sompedra.wav plays once. The fifth
    // ball plays fimjogo.wav.
    QCOMPARE(fx->sounds.played.count(QStringLiteral("sompedra.wav")), 1);
    clickBall(group[4]);
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 1);
    // Undo and draw the closing ball again: both alerts are spent.
    {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    }
    enable();
    clickBall(group[4]);
    QCOMPARE(fx->sounds.played.count(QStringLiteral("sompedra.wav")), 1);
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 1);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelGanhou"))->text(), QStringLiteral("1"));
    // Selecting the prize again arms them again.
    select(1, {QStringLiteral("Não")});
    // The new selection's scan finds the complete chance and plays fimjogo.wav again. No chance is
    // one short, so sompedra.wav does not play.
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 2);
    QCOMPARE(fx->sounds.played.count(QStringLiteral("sompedra.wav")), 1);   // no chance lacks one now
    QVERIFY(w<QWidget>(QStringLiteral("PanelGanha"))->isVisible());
}

// An undo during the "one number left" wait overtakes that scan: the alert
// is not spent, and sounds at the next ball that leaves a chance one short.
void TestSorteio::scan_alertNotLostWhenOvertaken()
{
    startDraw(5, QStringLiteral("Única"), {{10, 1, 1, 0}});
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(true);
    const QList<int> group = groupOf(10, 5, 1);
    bool undone = false;
    // 1000 is the wait of the "one number left" alert with sound on. The undo calls PanelCanClick
    // inside it.
    undoInFirstWaitOf(1000, undone, [] { FormSorteio->PanelCanClick(); });
    for (int i = 0; i < 4; ++i)
        clickBall(group[i]);
    QVERIFY(undone);
    // The overtaken alert did not sound.
    QCOMPARE(fx->sounds.played.count(QStringLiteral("sompedra.wav")), 0);
    setDrawDelay([](int) {});
    // The undo leaves the draw enabled: the same ball again.
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSel"))->text(), QStringLiteral("Sorteio habilitado"));
    // The same ball again leaves the chance one short, and the alert that was not spent sounds
    // now.
    clickBall(group[3]);
    QCOMPARE(fx->sounds.played.count(QStringLiteral("sompedra.wav")), 1);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelF1"))->text(), QStringLiteral("1"));
}

void TestSorteio::scan_alertWaitsOnlyWithSound()
{
    setChances(QStringLiteral("Única"));
    addPrize(1, 5, QStringLiteral("Moto"));
    validate({{10, 1, 1, 0}});
    QList<int> waits;
    // The hook records every wait requested and waits for none.
    setDrawDelay([&waits](int ms) { waits << ms; });
    openWindow();
    select(1);
    enable();
    const QList<int> group = groupOf(10, 5, 1);
    for (int i = 0; i < 4; ++i)
        clickBall(group[i]);
    // With sound off, the one-short alert still plays but requests no wait.
    QVERIFY(waits.isEmpty());
    QCOMPARE(fx->sounds.played.count(QStringLiteral("sompedra.wav")), 1);
    // Selecting again arms the alerts again.
    select(1, {QStringLiteral("Não")});   // arms the alerts again
    enable();
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(true);
    clickBall(group[4]);
    // With sound on, the closing ball requests one wait of 1200.
    QCOMPARE(waits, QList<int>{1200});
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 1);
}

void TestSorteio::scan_noValidatedCards()
{
    addPrize(1, 5, QStringLiteral("Moto"));
    openWindow();
    // With no validated card, wquantc is 0. Eight balls later there are no winner rows and every
    // count panel is blank.
    QCOMPARE(wquantc, 0);
    select(1);
    enable();
    for (int n = 1; n <= 8; ++n)
        clickBall(n);
    QCOMPARE(ganhaRows(1).size(), 0);
    for (const char *name : {"PanelF3", "PanelF2", "PanelF1", "PanelGanhou"})
        QVERIFY(w<QLabel>(QLatin1String(name))->text().isEmpty());
}

// ---------------------------------------------------------------------------

void TestSorteio::cardCheck_layout_data()
{
    QTest::addColumn<int>("dezenas");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("labelsAB");
    QTest::addColumn<bool>("labelC");
    // Group box heights of 39, 71 and 108 for 5, 10 and 15 numbers. GroupConf2 and GroupConf3 get
    // height 0 when that chance is not played, and the A, B and C labels show only for played
    // chances.
    QTest::newRow("5, Dupla") << 5 << QStringLiteral("Dupla chance") << 39 << true << false;
    QTest::newRow("10, Tripla") << 10 << QStringLiteral("Tripla chance") << 71 << true << true;
    QTest::newRow("15, Única") << 15 << QStringLiteral("Única") << 108 << false << false;
}

void TestSorteio::cardCheck_layout()
{
    QFETCH(int, dezenas);
    QFETCH(QString, mode);
    QFETCH(int, height);
    QFETCH(bool, labelsAB);
    QFETCH(bool, labelC);
    setChances(mode);
    addPrize(1, dezenas, QStringLiteral("Moto"));
    openWindow();
    select(1);
    // PanelCC opens the card check panel, and ButtonSaiConf closes it.
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCC")), Qt::LeftButton);
    QVERIFY(w<QWidget>(QStringLiteral("PanelConf"))->isVisible());
    QCOMPARE(w<QGroupBox>(QStringLiteral("GroupConf1"))->height(), height);
    QCOMPARE(w<QGroupBox>(QStringLiteral("GroupConf2"))->height(), labelsAB ? height : 0);
    QCOMPARE(w<QGroupBox>(QStringLiteral("GroupConf3"))->height(), labelC ? height : 0);
    QCOMPARE(w<QLabel>(QStringLiteral("LabelConfA"))->isVisible(), labelsAB);
    QCOMPARE(w<QLabel>(QStringLiteral("LabelConfB"))->isVisible(), labelsAB);
    QCOMPARE(w<QLabel>(QStringLiteral("LabelConfC"))->isVisible(), labelC);
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonSaiConf")), Qt::LeftButton);
    QVERIFY(!w<QWidget>(QStringLiteral("PanelConf"))->isVisible());
}

void TestSorteio::cardCheck_showsCard()
{
    // Card 10 is validated as batch 0, entry 0, and card 11 as batch 25, entry 3. Card 77 is not
    // validated.
    startDraw(5, QStringLiteral("Dupla chance"), {{10, 0, 0, 0}, {11, 25, 3, 0}});
    const QList<int> chanceB = groupOf(77, 5, 2);
    // Only the third number of card 77's chance B is drawn, so cb3 alone is yellow.
    clickBall(chanceB[2]);
    QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCC")), Qt::LeftButton);
    auto *edit = w<QLineEdit>(QStringLiteral("EditConf"));
    auto show = [&](const QString &text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    show(QStringLiteral("77"));
    QCOMPARE(w<QLabel>(QStringLiteral("LabelVal"))->text(), QStringLiteral("Cartela não validada"));
    for (int i = 1; i <= 5; ++i) {
        auto *cell = w<QLabel>(QStringLiteral("cb%1").arg(i));
        QCOMPARE(cell->text().toInt(), chanceB[i - 1]);
        QCOMPARE(cell->palette().color(QPalette::Window) == QColor(255, 255, 0), i == 3);
        // The ca cells show chance A of the same card, none of it drawn.
        QCOMPARE(w<QLabel>(QStringLiteral("ca%1").arg(i))->text().toInt(), groupOf(77, 5, 1)[i - 1]);
    }
    // Blanks around the number are accepted.
    show(QStringLiteral(" 10 "));
    QCOMPARE(w<QLabel>(QStringLiteral("LabelVal"))->text(), QStringLiteral("Validada no Lote:0, Ordem:0"));
    show(QStringLiteral("11"));
    QCOMPARE(w<QLabel>(QStringLiteral("LabelVal"))->text(), QStringLiteral("Validada no Lote:25, Ordem:3"));
    // A text that is no number is ignored, and the previous card stays shown.
    show(QStringLiteral("abc"));   // ignored
    QCOMPARE(w<QLabel>(QStringLiteral("LabelVal"))->text(), QStringLiteral("Validada no Lote:25, Ordem:3"));
    // 100000 lies beyond the bank: the cells are emptied and LabelVal says the card does not
    // exist.
    show(QStringLiteral("100000"));   // no card of the bank
    QVERIFY(w<QLabel>(QStringLiteral("ca1"))->text().isEmpty());
    QVERIFY(w<QLabel>(QStringLiteral("LabelVal"))->text().startsWith(QStringLiteral("Cartela inexistente")));
}

// ---------------------------------------------------------------------------

void TestSorteio::presentation_defaultFileAndPicture()
{
    // The fixture's start created apresenta.cds with one record naming Apresenta.jpg, in a field
    // 100 characters wide.
    Table t;
    t.setFileName(QStringLiteral("apresenta.cds"));
    t.open();
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.fieldByName(QStringLiteral("CApresenta")).asString(), QStringLiteral("Apresenta.jpg"));
    QCOMPARE(t.fieldDefs().front().size, 100);
    t.close();
    openWindow();
    QVERIFY(!w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());
    // A click on the title picture opens the presentation panel, and ButtonSaiApresenta closes it.
    QTest::mouseClick(w<QLabel>(QStringLiteral("ImagemTitulo")), Qt::LeftButton);
    QVERIFY(w<QWidget>(QStringLiteral("PanelApresenta"))->isVisible());
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonSaiApresenta")), Qt::LeftButton);
    QVERIFY(!w<QWidget>(QStringLiteral("PanelApresenta"))->isVisible());
}

void TestSorteio::presentation_clearStoresNenhum()
{
    openWindow();
    // Clearing removes the picture and stores "Nenhum". The cleared state outlasts hiding and
    // showing the window.
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonLimpaApresenta")), Qt::LeftButton);
    QVERIFY(w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());
    FormSorteio->hide();
    FormSorteio->show();
    QVERIFY(w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());
    QCOMPARE(w<QLineEdit>(QStringLiteral("EditImagemTitulo"))->text(), QStringLiteral("Nenhum"));
}

namespace {
// Answers the next open dialog with a file, or cancels it when the path is
// empty.
void answerFileDialog(const QString &path)
{
    // Armed before the click that opens the dialog, since the dialog runs modally and the click
    // returns only after it is answered. An empty path rejects, as Cancel would.
    lookForModal<QFileDialog>(300, [path](QFileDialog *dlg) {
        if (path.isEmpty()) {
            dlg->reject();
        } else {
            dlg->selectFile(path);
            // accept is called through QDialog, the base that declares it.
            static_cast<QDialog *>(dlg)->accept();
        }
    });
}
} // namespace

void TestSorteio::presentation_chooseFile()
{
    const QString picture = fx->folder.file(QStringLiteral("cliente.png"));
    // A 30 by 67 PNG, so a format other than the default JPEG is accepted.
    QImage img(30, 67, QImage::Format_RGB32);
    img.fill(Qt::green);
    QVERIFY(img.save(picture, "PNG"));
    openWindow();
    // Cleared first, so a picture shown afterwards can only be the chosen one.
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonLimpaApresenta")), Qt::LeftButton);
    answerFileDialog(picture);
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonFilesApresenta")), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 0);
    QVERIFY(!w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());
    Table t;
    t.setFileName(QStringLiteral("apresenta.cds"));
    t.open();
    // The record stores the full path of the chosen file.
    QCOMPARE(t.fieldByName(QStringLiteral("CApresenta")).asString(), picture);
    t.close();
    // Cancelling afterwards takes the last file chosen again.
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonLimpaApresenta")), Qt::LeftButton);
    // An empty path cancels the dialog.
    answerFileDialog(QString());
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonFilesApresenta")), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 0);
    QVERIFY(!w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());
}

void TestSorteio::presentation_cancelBeforeAnyChoice()
{
    openWindow();
    // Cancelling when no file was ever chosen in this window raises the "Imagem inválida" box, and
    // the picture already shown remains.
    answerFileDialog(QString());
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonFilesApresenta")), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Imagem inválida"));
    QCOMPARE(boxes.seen[0].text, QStringLiteral("O arquivo de imagem não é compatível com o sistema."));
    QVERIFY(!w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());   // stays as it was
}

void TestSorteio::presentation_refusesNonPicture()
{
    const QString notPicture = fx->folder.file(QStringLiteral("texto.jpg"));
    // A .jpg name holding text is refused with the same message, and the record keeps
    // Apresenta.jpg.
    writeFile(notPicture, "not a picture at all");
    openWindow();
    answerFileDialog(notPicture);
    BoxAnswerer boxes;
    QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonFilesApresenta")), Qt::LeftButton);
    QCOMPARE(int(boxes.seen.size()), 1);
    QCOMPARE(boxes.seen[0].text, QStringLiteral("O arquivo de imagem não é compatível com o sistema."));
    Table t;
    t.setFileName(QStringLiteral("apresenta.cds"));
    t.open();
    QCOMPARE(t.fieldByName(QStringLiteral("CApresenta")).asString(), QStringLiteral("Apresenta.jpg"));
    t.close();
}

void TestSorteio::presentation_damagedFileStartsAnew_data()
{
    QTest::addColumn<QByteArray>("damage");
    // A file cut short and an empty file.
    QTest::newRow("cut") << QByteArray("{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":[{\"name\":\"CApr");
    QTest::newRow("empty") << QByteArray();
}

// A presentation file cut by a crash: kept aside, made anew with the default
// picture at start-up, with a message once; the picture can be chosen again.
void TestSorteio::presentation_damagedFileStartsAnew()
{
    QFETCH(QByteArray, damage);
    // The fixture made in init is dropped, so a new start can meet the damaged file.
    fx.reset();
    auto prepare = [&damage](const QString &dir) {
        writePicture(dir + QStringLiteral("/Apresenta.jpg"), Qt::blue);
        writeFile(dir + QStringLiteral("/apresenta.cds"), damage);
    };
    {
        BoxAnswerer boxes;
        // The start meets the damaged file and raises one box naming the copy set aside, asking
        // for the picture to be chosen again.
        fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows, prepare);
        QVERIFY(fx->ok);
        QCOMPARE(int(boxes.seen.size()), 1);
        const QString text = boxes.seen[0].text;
        QVERIFY2(text.contains(QStringLiteral("'apresenta.cds.danificado'")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("escolha de novo")), qPrintable(text));
    }
    // Its box was closed: the notice is not kept for the next start.
    QVERIFY(!QFile::exists(fx->folder.file(pendingNoticesFileName())));
    QFile copy(fx->folder.file(QStringLiteral("apresenta.cds.danificado")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy set aside holds the damaged bytes unchanged.
    QCOMPARE(copy.readAll(), damage);
    {
        Table t;
        t.setFileName(QStringLiteral("apresenta.cds"));
        t.open();
        // The new file holds one record naming the default picture.
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("CApresenta")).asString(), QStringLiteral("Apresenta.jpg"));
    }
    {
        BoxAnswerer boxes;
        openWindow();
        QCOMPARE(int(boxes.seen.size()), 0);
        QVERIFY(!w<QLabel>(QStringLiteral("ImagemTitulo"))->pixmap().isNull());
        QCOMPARE(w<QLineEdit>(QStringLiteral("EditImagemTitulo"))->text(), QStringLiteral("Apresenta.jpg"));
        // Clearing writes "Nenhum" without raising any box.
        QTest::mouseClick(w<QPushButton>(QStringLiteral("ButtonLimpaApresenta")), Qt::LeftButton);
        QCOMPARE(int(boxes.seen.size()), 0);
        FormSorteio->hide();
    }
    // The next start has nothing to say.
    DestroyShowObjects();
    BoxAnswerer boxes;
    QVERIFY(CreateShowObjects());
    QCOMPARE(int(boxes.seen.size()), 0);
    Table t;
    t.setFileName(QStringLiteral("apresenta.cds"));
    t.open();
    // The next start raises no box and reads the stored "Nenhum".
    QCOMPARE(t.fieldByName(QStringLiteral("CApresenta")).asString(), QStringLiteral("Nenhum"));
}

void TestSorteio::soundCheckBox_warning()
{
    openWindow();
    auto *cb = w<QCheckBox>(QStringLiteral("CBSom"));
    {
        BoxAnswerer boxes;   // sp10.wav is there: no warning
        QTest::mouseClick(cb, Qt::LeftButton);
        QVERIFY(cb->isChecked());
        QCOMPARE(int(boxes.seen.size()), 0);
        QTest::mouseClick(cb, Qt::LeftButton);
    }
    QVERIFY(deleteFile(QStringLiteral("sp10.wav")));
    // Two rounds show the warning every time the box is ticked, not only the first time.
    for (int round = 0; round < 2; ++round) {
        BoxAnswerer boxes;
        QTest::mouseClick(cb, Qt::LeftButton);
        QVERIFY(cb->isChecked());
        QCOMPARE(int(boxes.seen.size()), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Som das pedras"));
        QVERIFY(boxes.seen[0].text.startsWith(QStringLiteral("Arquivos de som das pedras sp01.wav a sp75.wav não encontrados.")));
        // The warning names the sp01.wav to sp75.wav files and includes the text
        // soundDownloadAddress() returns.
        QVERIFY(boxes.seen[0].text.contains(QLatin1String(TFormSorteio::soundDownloadAddress())));
        QTest::mouseClick(cb, Qt::LeftButton);   // unticking shows nothing
        QVERIFY(!cb->isChecked());
        QCOMPARE(int(boxes.seen.size()), 1);
    }
}

// ---------------------------------------------------------------------------
// The winners file, grid and edits hold exactly what a row-by-row build held.

namespace {

// The winners table built the plain way: one append and post per complete
// chance, in the order of the validated cards, chance A before B before C.
std::unique_ptr<Table> rowByRowWinners(const QList<Card> &cards, const QSet<int> &drawn, int dezenas, int chances,
                                       const QHash<QString, QString> &names)
{
    auto t = std::make_unique<Table>();
    defineGanhaFields(t.get());
    // Indexed on Numero, the table lists its rows in the same order as the winners file.
    t->setIndexFieldNames(QStringLiteral("Numero"));
    t->createDataSet();
    QList<Card> ordered = cards;
    // Cards are visited by batch, then entry. stable_sort keeps cards with equal pairs in the
    // order given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Card &a, const Card &b) { return a.lote != b.lote ? a.lote < b.lote : a.lan < b.lan; });
    // The same early return as naiveCounts: with fewer than dezenas - 3 balls the table stays
    // empty.
    if (drawn.size() < dezenas - 3)
        return t;
    for (const Card &c : ordered) {
        for (int ch = 1; ch <= chances; ++ch) {
            const QList<int> group = groupOf(c.numero, dezenas, ch);
            bool complete = true;
            for (int n : group)
                complete = complete && drawn.contains(n);
            if (!complete)
                continue;
            t->append();
            const QString numero = winnerCardText(c.numero, ch, chances);
            t->fieldByName(QStringLiteral("Numero")).setAsString(numero);
            for (int k = 0; k < group.size(); ++k)
                t->fieldByName(QStringLiteral("N%1").arg(k + 1)).setAsString(QStringLiteral("%1").arg(group[k], 2, 10, QLatin1Char('0')));
            t->fieldByName(QStringLiteral("Lote")).setAsInteger(c.lote);
            t->fieldByName(QStringLiteral("Lan")).setAsInteger(c.lan);
            t->fieldByName(QStringLiteral("Regional")).setAsInteger(c.regional);
            // `names` maps a Numero text to a name, bringing in personal data the window must keep
            // across a scan.
            if (names.contains(numero))
                t->fieldByName(QStringLiteral("Nome")).setAsString(names.value(numero));
            t->post();
        }
    }
    return t;
}

} // namespace

void TestSorteio::scan_winnersSameAsRowByRow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("chances");
    QTest::addColumn<int>("dezenas");
    QTest::newRow("Única, 5") << QStringLiteral("Única") << 1 << 5;
    QTest::newRow("Dupla, 10") << QStringLiteral("Dupla chance") << 2 << 10;
    QTest::newRow("Tripla, 15") << QStringLiteral("Tripla chance") << 3 << 15;
}

void TestSorteio::scan_winnersSameAsRowByRow()
{
    QFETCH(QString, mode);
    QFETCH(int, chances);
    QFETCH(int, dezenas);
    setChances(mode);
    addPrize(2, dezenas, QStringLiteral("Moto"));
    // Card numbers that do not follow the batches, so the file's order
    // (by Numero) differs from the order the rows are found in.
    QList<Card> cards;
    for (int i = 0; i < 40; ++i)
        cards << Card{99000 - i * 977, 1 + i % 3, i, i % 5};
    validate(cards);
    QSet<int> drawn;
    QList<int> balls;
    for (int n = 1; n <= 75; ++n) {
        drawn.insert(n);
        balls << n;
    }
    // All 75 balls are drawn, so every chance of every card is complete: 40 times `chances` rows.
    plantRecord(2, dezenas, balls);
    openWindow();
    select(2);   // the scan of the restored balls: every chance is complete
    // The name goes to card 7's chance A.
    const QHash<QString, QString> names{{winnerCardText(cards[7].numero, 1, chances), QStringLiteral("José Antônio")}};
    {
        // The reports window takes a winner's name into the file.
        Table t;
        t.setFileName(QStringLiteral("ganha2.cds"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("Numero"), {names.constBegin().key()}));
        t.edit();
        t.fieldByName(QStringLiteral("Nome")).setAsString(names.constBegin().value());
        t.post();
        t.close();
        // TableGanha is closed and the prize selected again with "Não", so the scan starts from
        // the edited file.
        DM->TableGanha->close();
        select(2, {QStringLiteral("Não")});
    }
    for (int scan = 0; scan < 2; ++scan) {   // from the file, then from the table in memory
        if (scan == 1) {
            QVERIFY(DM->TableGanha->active());
            // CalcG scans again from the table already in memory, the second source checked.
            FormSorteio->CalcG();
        }
        const auto expected = rowByRowWinners(cards, drawn, dezenas, chances, names);
        QCOMPARE(expected->recordCount(), 40 * chances);
        const QList<QVariantList> want = rowsOf(*expected);
        QCOMPARE(ganhaRows(2), want);              // the file: rows, order, fields
        QCOMPARE(rowsOf(*DM->TableGanha), want);   // the table the grid shows
        // The grid: one line per row, in the same order, at the first row.
        auto *grid = w<QTableView>(QStringLiteral("GridGanha"));
        QAbstractItemModel *m = grid->model();
        QCOMPARE(m->rowCount(), want.size());
        for (int r = 0; r < want.size(); ++r) {
            QCOMPARE(m->index(r, 0).data().toString(), want[r][0].toString());
            // Grid columns 0, 1 and 3 show Numero, Lote (field 16) and Regional (field 25).
            QCOMPARE(m->index(r, 1).data().toString(), want[r][16].toString());
            QCOMPARE(m->index(r, 3).data().toString(), want[r][25].toString());
        }
        // After a scan the table and the grid stand on the first row.
        QCOMPARE(DM->TableGanha->recNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
        // The edits show the numbers of the grid's row.
        for (int i = 1; i <= 15; ++i)
            QCOMPARE(w<QLineEdit>(QStringLiteral("EditG%1").arg(i))->text(), want[0][i].toString());
        grid->setCurrentIndex(m->index(5, 0));
        for (int i = 1; i <= 15; ++i)
            QCOMPARE(w<QLineEdit>(QStringLiteral("EditG%1").arg(i))->text(), want[5][i].toString());
    }
}

// A fixed show drawn through the window gives winners files identical, byte
// for byte, to the copies kept under tests/app_sorteio/golden/ (made by the
// draw window before the winners rows were built outside it).
void TestSorteio::scan_winnersFilesSameBytesAsBefore_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Única") << QStringLiteral("Única") << QStringLiteral("unica");
    QTest::newRow("Tripla chance") << QStringLiteral("Tripla chance") << QStringLiteral("tripla");
}

void TestSorteio::scan_winnersFilesSameBytesAsBefore()
{
    QFETCH(QString, mode);
    QFETCH(QString, folder);
    // Any mode other than Única counts as three chances here.
    const int chances = mode == QStringLiteral("Única") ? 1 : 3;
    setChances(mode);
    // A range-validated card (batch 0, entry 0), the first and the last card
    // of the bank, batches and entries of several widths.
    const QList<Card> cards{{7, 1, 1, 3},      {512, 1, 2, 0},  {99999, 2, 1, 12}, {45678, 2, 2, 5},
                            {1, 0, 0, 0},      {30303, 3, 7, 1}, {4321, 12, 345, 9}, {808, 7, 99, 2},
                            {65000, 3, 8, 4}, {23456, 9, 10, 7}};
    validate(cards);
    // Per prize: the (card, chance) pairs whose groups are drawn; the chance
    // is the last one the event plays when it plays fewer.
    const struct {
        int premio, dezenas;
        QList<QPair<int, int>> complete;
    } prizes[] = {
        {1, 5, {{7, 1}, {99999, 3}, {808, 2}, {7, 3}}},
        {2, 10, {{512, 2}, {1, 1}, {4321, 3}}},
        {3, 15, {{45678, 1}, {30303, 2}, {65000, 3}}},
    };
    for (const auto &p : prizes)
        addPrize(p.premio, p.dezenas, QStringLiteral("Prêmio %1").arg(p.premio));
    openWindow();
    for (const auto &p : prizes) {
        QList<int> balls;
        for (const auto &[card, chance] : p.complete)
            for (int n : groupOf(card, p.dezenas, std::min(chance, chances)))
                if (!balls.contains(n))
                    balls << n;
        // The closing ball is held back and clicked, so the winners come from the scan of a called
        // ball rather than from the selection.
        const int closing = balls.takeLast();
        plantRecord(p.premio, p.dezenas, balls);
        // "Não" keeps the planted record.
        select(p.premio, {QStringLiteral("Não")});
        enable();
        clickBall(closing);   // the scan of a ball
        QVERIFY(!ganhaRows(p.premio).isEmpty());
        // The reports window takes personal data into two winners.
        {
            // Personal data goes into the first and the last winner of the file.
            Table t;
            t.setFileName(QStringLiteral("ganha%1.cds").arg(p.premio));
            t.open();
            t.first();
            t.edit();
            t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("José Antônio da Conceição"));
            t.fieldByName(QStringLiteral("Fone")).setAsString(QStringLiteral("(11) 5555-0101"));
            t.fieldByName(QStringLiteral("Endereco")).setAsString(QStringLiteral("Rua das Flores, 12"));
            t.fieldByName(QStringLiteral("Bairro")).setAsString(QStringLiteral("Centro"));
            t.fieldByName(QStringLiteral("Cidade")).setAsString(QStringLiteral("São Paulo"));
            t.fieldByName(QStringLiteral("Vendedor")).setAsString(QStringLiteral("Ângela"));
            t.post();
            t.last();
            t.edit();
            t.fieldByName(QStringLiteral("Vendedor")).setAsString(QStringLiteral("Zé"));
            t.post();
            t.close();
        }
        // The selection scans again from the file; a further ball scans from
        // the table in memory.
        select(p.premio, {QStringLiteral("Não")});
        enable();
        // The lowest undrawn ball, called to trigger a scan from the table in memory.
        int more = 1;
        while (wp[more])
            ++more;
        clickBall(more);
    }
    for (const auto &p : prizes) {
        const QString name = QStringLiteral("ganha%1.cds").arg(p.premio);
        QFile made(name);
        QVERIFY(made.open(QIODevice::ReadOnly));
        // The reference files are found under the source tree through the QUELVO_SOURCE_DIR
        // environment variable.
        QFile golden(qEnvironmentVariable("QUELVO_SOURCE_DIR") + QStringLiteral("/tests/app_sorteio/golden/%1/%2").arg(folder, name));
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        QCOMPARE(made.readAll(), golden.readAll());
    }
}

// The ball that closes a prize: its winners and "Encerrado" are on the disk
// before the alert's wait, where a crash may come.
void TestSorteio::closingBall_onDiskBeforeAlertWait()
{
    startDraw(5, QStringLiteral("Dupla chance"), {{10, 1, 1, 0}, {20, 1, 2, 3}});
    w<QCheckBox>(QStringLiteral("CBSom"))->setChecked(true);
    // Card 20's chance B is the group that closes the prize.
    const QList<int> group = groupOf(20, 5, 2);
    QString situacao;
    QStringList winners;
    bool waited = false;
    // During the 1200 wait, the alert after the closing ball, the hook reads both files from disk.
    setDrawDelay([&](int ms) {
        if (ms != 1200)
            return;
        waited = true;
        Table sort;
        sort.setFileName(QStringLiteral("Sorteio.cds"));
        sort.open();
        if (sort.locate(QStringLiteral("Premio"), {1}))
            situacao = sort.fieldByName(QStringLiteral("Situacao")).asString();
        sort.close();
        for (const QVariantList &row : ganhaRows(1))
            winners << row[0].toString();
    });
    for (int n : group)
        clickBall(n);
    QVERIFY(waited);
    QCOMPARE(situacao, QStringLiteral("Encerrado"));
    // Only card 20's chance B is complete, so one winner row.
    QCOMPARE(winners, QStringList{winnerCardText(20, 2, 2)});
    QCOMPARE(fx->sounds.played.count(QStringLiteral("fimjogo.wav")), 1);
    QCOMPARE(w<QLabel>(QStringLiteral("PanelSituacao"))->text(), QStringLiteral("Encerrado"));
}

void TestSorteio::fullDisk_drawStateKeptAndFailureShown_data()
{
    QTest::addColumn<bool>("undo");
    QTest::addColumn<int>("limit");        // bytes a file may hold
    QTest::addColumn<QString>("failing");  // the file that cannot be written
    // A ball writes the winners file first, the draw state after it; an undo
    // writes the draw state first, so that with room for the winners file
    // alone it is the draw state that fails, and nothing is written.
    QTest::newRow("ball, winners file") << false << 512 << QStringLiteral("ganha1.cds");
    QTest::newRow("ball, draw state") << false << 3000 << QStringLiteral("Sorteio.cds");
    QTest::newRow("undo, room for the winners file only") << true << 512 << QStringLiteral("Sorteio.cds");
    QTest::newRow("undo, draw state") << true << 3000 << QStringLiteral("Sorteio.cds");
}

// A ball (or an undo) on a full disk: "Sorteio.cds" and the winners file stay
// as they were, the failure is shown, and the board shows what the file holds.
void TestSorteio::fullDisk_drawStateKeptAndFailureShown()
{
    QFETCH(bool, undo);
    QFETCH(int, limit);
    QFETCH(QString, failing);
    startDraw(15);
    // Ball 9 goes in first so both files exist with known contents and sizes.
    clickBall(9);
    QVERIFY(isYellow(9));
    const QByteArray before = [] {
        QFile f(QStringLiteral("Sorteio.cds"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Sorteio.cds is over 3000 bytes and the winners file is between 512 and 3000. A 512 cap
    // blocks both, while 3000 blocks only the draw state.
    QVERIFY(before.size() > 3000);
    const QByteArray winnersBefore = [] {
        QFile f(QStringLiteral("ganha1.cds"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(winnersBefore.size() > 512 && winnersBefore.size() < 3000);
    {
        FileSizeLimit full{rlim_t(limit)};
        // "Sim" answers the undo question, and "OK" closes the failure box.
        BoxAnswerer boxes({QStringLiteral("Sim")}, QStringLiteral("OK"));
        if (undo)
            QTest::mouseClick(w<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
        else
            clickBall(12);
        // An undo raises its question and then the failure box. A ball raises only the failure
        // box.
        QCOMPARE(boxes.seen.size(), undo ? 2 : 1);
        const QString text = boxes.seen.last().text;
        QVERIFY2(text.contains(failing) && text.contains(QStringLiteral("Não foi possível gravar")),
                 qPrintable(text));
        QVERIFY2(text.contains(undo ? QStringLiteral("A pedra 09 continua marcada.") : QStringLiteral("A pedra 12 não foi marcada.")),
                 qPrintable(text));
    }
    QFile f(QStringLiteral("Sorteio.cds"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QFile g(QStringLiteral("ganha1.cds"));
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), winnersBefore);
    QVERIFY(isYellow(9));
    QVERIFY(!isYellow(12));
    QCOMPARE(wsorteadas, 1);
    QCOMPARE(sortField(1, QStringLiteral("D9")), QStringLiteral("S"));
    QCOMPARE(sortField(1, QStringLiteral("D12")), QStringLiteral("N"));
    // With room again the same ball is taken.
    if (!undo) {
        // Outside the block the cap is gone, and the same ball is taken.
        clickBall(12);
        QVERIFY(isYellow(12));
        QCOMPARE(wsorteadas, 2);
    }
}

// Validated rows whose number is no card of the bank are named in one message.
void TestSorteio::skippedCards_namedInOneMessage()
{
    // 100000 and 0 lie outside the bank, so only cards 10 and 20 count.
    validate({{10, 1, 1, 0}, {100000, 2, 5, 0}, {0, 3, 7, 0}, {20, 1, 2, 0}});
    BoxAnswerer boxes;
    openWindow();
    QCOMPARE(wquantc, 2);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].title, QStringLiteral("Cartelas validadas"));
    QCOMPARE(boxes.seen[0].text, skippedCardsMessage({{QStringLiteral("100000"), 2, 5}, {QStringLiteral("0"), 3, 7}}));
    // Coming back to the window does not repeat it; opening it again does.
    FormSorteio->FormActivate();
    QCOMPARE(boxes.seen.size(), 1);
    FormSorteio->hide();
    openWindow();
    QCOMPARE(boxes.seen.size(), 2);
}

void TestSorteio::skippedCardsMessage_texts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("ends");
    // One card gets a message of its own form. Two are listed in full. Of 45, thirty are listed
    // and the end says "e mais 15".
    QTest::newRow("one") << 1 << "A cartela validada 100001 (lote 1, ordem 1) não existe" << "fica fora do sorteio.";
    QTest::newRow("two") << 2 << "2 cartelas validadas não existem no banco de cartelas (de 1 a 99999) e ficam fora do sorteio: 100001 (lote 1, ordem 1), 100002"
                         << "100002 (lote 2, ordem 2).";
    QTest::newRow("many") << 45 << "45 cartelas validadas" << "100030 (lote 30, ordem 30) e mais 15.";
}

void TestSorteio::skippedCardsMessage_texts()
{
    QFETCH(int, count);
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    QList<SkippedCard> cards;
    for (int i = 1; i <= count; ++i)
        cards << SkippedCard{QString::number(100000 + i), i, i};
    const QString text = skippedCardsMessage(cards);
    QVERIFY2(text.startsWith(starts), qPrintable(text));
    QVERIFY2(text.endsWith(ends), qPrintable(text));
    // The list stops at the thirtieth card, so 100031 is never named.
    QVERIFY(!text.contains(QStringLiteral("100031")));
}

void TestSorteio::prizeTitle_fitsItsLabel_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << QStringLiteral("Moto");
    QTest::newRow("22 characters") << QStringLiteral("Televisão 42 polegadas");
    QTest::newRow("40 characters") << QStringLiteral("Geladeira duplex frost free 450 litros !");
    QTest::newRow("60 characters") << QString(60, QLatin1Char('W'));
}

void TestSorteio::prizeTitle_fitsItsLabel()
{
    QFETCH(QString, name);
    addPrize(1, 15, name);
    openWindow();
    select(1);
    auto *title = w<QLabel>(QStringLiteral("LabelPremio"));
    const QString text = QStringLiteral("  1o. prêmio: ") + name;
    QCOMPARE(title->text(), text);
    QVERIFY(title->font().bold());
    const int px = title->font().pixelSize();
    // The font may shrink from kPrizeTitlePixels down to kPrizeTitleSmallestPixels and no further.
    QVERIFY(px <= kPrizeTitlePixels && px >= kPrizeTitleSmallestPixels);
    const bool fits = QFontMetrics(title->font()).horizontalAdvance(text) <= title->contentsRect().width();
    if (name == QStringLiteral("Moto"))
        QCOMPARE(px, kPrizeTitlePixels);
    // Above the smallest size the title must fit. At the smallest size it may be cut, and left
    // alignment keeps its start in view.
    if (px > kPrizeTitleSmallestPixels)
        QVERIFY(fits);
    else
        QVERIFY(title->alignment() & Qt::AlignLeft);   // cut at its end, the start shows
    // Names of up to 40 characters always fit.
    if (name.size() <= 40)
        QVERIFY(fits);
}

void TestSorteio::commandPanels_accessibleNameFollowsCaption()
{
    addPrize(1, 15, QStringLiteral("Moto"));
    openWindow();
    auto nameOf = [](QWidget *wgt) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(wgt);
        return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    auto *sel = w<QLabel>(QStringLiteral("PanelSel"));
    QCOMPARE(nameOf(sel), QStringLiteral("Dê um clique duplo num prêmio para selecionar"));
    select(1);
    QCOMPARE(nameOf(sel), QStringLiteral("Habilitar o sorteio do 1o. prêmio: "));
    enable();
    QCOMPARE(nameOf(sel), QStringLiteral("Sorteio habilitado"));
    // Each command panel's accessible name equals its caption.
    for (const char *panel : {"PanelCC", "PanelCan", "PanelCG"}) {
        auto *p = w<QLabel>(QLatin1String(panel));
        QCOMPARE(nameOf(p), p->text());
    }
}

// Creates the application object the widgets need and runs every slot of TestSorteio.
QTEST_MAIN(TestSorteio)
#include "test_sorteio.moc"
