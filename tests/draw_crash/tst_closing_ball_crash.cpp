// The ball that closes a prize, and its undo, interrupted after each write:
// the files a crash at that moment leaves are taken to a fresh start. The
// winners file is never behind the draw state; the reports window shows, of
// its rows, those whose numbers are all called, and never writes it; the
// draw window's scan makes it match the called balls again. And the reports
// window shows the winners as the draw wrote them, whatever was changed in
// the event after the prize closed.
#include "app/ShowApp.h"
#include "app/UnitRel.h"
#include "app/UnitRelSor.h"
#include "app/UnitSorteio.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/winnersfile.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/report.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/controls.h"
#include "support/diskfull.h"
#include "support/fixture.h"
#include "support/interpose.h"
#include "UnitCart.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// The data files of the working folder, by name.
using Files = QMap<QString, QByteArray>;

Files dataFiles()
{
    Files files;
    for (const QString &name : QDir::current().entryList({QStringLiteral("*.cds")}, QDir::Files)) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

// A data file reaches the disk when its scratch file is renamed over it.
// While recording, each such rename is noted with the data files as they
// stand right after it: what a crash at that moment leaves.
struct Write {
    QString file;
    Files after;
};
QList<Write> g_writes;

void noteWrite(const interpose::Event &e)
{
    if (e.call == interpose::Call::Rename && e.ok() && e.toName().endsWith(QLatin1String(".cds"), Qt::CaseInsensitive))
        g_writes.append(Write{e.toName(), dataFiles()});
}

constexpr int kWinner = 20;   // its chance B completes the prize
constexpr int kOther = 10;

// Numbers of the 5-number group of a chance of a card.
QList<int> groupOf(int card, int chance)
{
    QList<int> out;
    for (int k = 0; k < 5; ++k) {
        const std::string_view two = cardSubstr(card, 31 + 60 * (chance - 1) + 2 * k, 2);
        out << std::stoi(std::string(two));
    }
    return out;
}

bool allIn(const QList<int> &group, const QList<int> &balls)
{
    return std::all_of(group.cbegin(), group.cend(), [&](int n) { return balls.contains(n); });
}

// A card not validated for the draw whose chance A the balls of the draw
// complete when they are called before card 20's chance B: its group holds
// no ball of that chance, and with them it completes no chance of the two
// validated cards.
int lateCard()
{
    const QList<int> winner = groupOf(kWinner, 2);
    for (int card = 30; card < 99999; ++card) {
        const QList<int> group = groupOf(card, 1);
        if (std::any_of(group.cbegin(), group.cend(), [&](int n) { return winner.contains(n); }))
            continue;
        const QList<int> called = group + winner;
        bool other = false;
        for (const auto &[c, chance] : {std::pair{kOther, 1}, std::pair{kOther, 2}, std::pair{kWinner, 1}})
            other = other || allIn(groupOf(c, chance), called);
        if (!other)
            return card;
    }
    return 0;
}

QByteArray bytesOf(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The draw-state record of prize 1 in a set of files.
QVariantMap drawState(const Files &files)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sorteio.cds"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(files.value(QStringLiteral("Sorteio.cds")));
    f.close();
    Table t;
    t.setFileName(path);
    t.open();
    QVariantMap m;
    if (t.locate(QStringLiteral("Premio"), {1}))
        for (int c = 0; c < t.fieldCount(); ++c)
            m.insert(t.fieldDefs()[size_t(c)].name, t.fieldByName(t.fieldDefs()[size_t(c)].name).value());
    t.DataSet::close();
    return m;
}

// The Numero of every row of the winners file of prize 1, in file order.
QStringList winnersInFile()
{
    if (!fileExists(QStringLiteral("ganha1.cds")))
        return {};
    Table t;
    t.setFileName(QStringLiteral("ganha1.cds"));
    t.open();
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.valueAt(r, t.fieldIndex(QStringLiteral("Numero"))).toString();
    t.DataSet::close();
    return out;
}

} // namespace

class TestClosingBallCrash : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ballAndUndo_writeOrder();
    void crashAfterEachWrite_data();
    void crashAfterEachWrite();
    void undo_winnersFileFails();
    void reportsWindow_showsTheWinnersTheDrawWrote_data();
    void reportsWindow_showsTheWinnersTheDrawWrote();
    void refusedSelection_showsTheWinnersTheFileHolds_data();
    void refusedSelection_showsTheWinnersTheFileHolds();

private:
    template <class T> T *sw(const QString &name) { return FormSorteio->findChild<T *>(name); }
    template <class T> T *rw(const char *name) { return control<T>(FormRel, name); }
    void startDraw(const QList<int> &first = {});
    void record(bool undo);
    void restartOn(const Files &files);
    void resumePrize(const QStringList &answers = {QStringLiteral("Não")});
    QStringList reportsWindowWinners();
    QStringList drawWindowWinners();

    std::unique_ptr<ShowFixture> fx;
    int closing = 0;
};

void TestClosingBallCrash::init()
{
    fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(fx->ok);
    setDrawDelay([](int) {});
    g_writes.clear();
}

void TestClosingBallCrash::cleanup()
{
    setReportPreviewHook(nullptr);
    if (FormRel)
        FormRel->hide();
    if (FormSorteio)
        FormSorteio->hide();
    setDrawDelay(nullptr);
    fx.reset();
}

// "Dupla chance", prize 1 of 5 numbers, two validated cards; the draw enabled,
// the balls `first` called, then four numbers of card 20's chance B. The
// event and the prize are on the disk, as the event window leaves them.
void TestClosingBallCrash::startDraw(const QList<int> &first)
{
    Table *dados = DM->TableDados;
    dados->first();
    dados->edit();
    dados->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Dupla chance"));
    dados->post();
    dados->saveToFile();
    Table *pre = DM->TablePre;
    pre->append();
    pre->fieldByName(QStringLiteral("Premio")).setAsInteger(1);
    pre->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Moto"));
    pre->fieldByName(QStringLiteral("Dezenas")).setAsInteger(5);
    pre->post();
    pre->saveToFile();
    std::vector<QVariantList> rows;
    for (const auto &[numero, lan] : {std::pair{kOther, 1}, std::pair{kWinner, 2}})
        rows.push_back({numero, StrToInt(dg11(QString::number(numero))), 1, lan, QString(), 0});
    DM->DBRegLoc.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) VALUES (?, ?, ?, ?, ?, ?)"), rows);
    DM->QueryVal->close();
    DM->QueryVal->open();

    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    {
        BoxAnswerer boxes;
        FormSorteio->GridPremiosDblClick();
    }
    QTest::mouseClick(sw<QLabel>(QStringLiteral("PanelSel")), Qt::LeftButton);
    const QList<int> group = groupOf(kWinner, 2);
    for (int n : first + group.mid(0, 4))
        QTest::mouseClick(sw<QLabel>(QStringLiteral("P%1").arg(n)), Qt::LeftButton);
    QCOMPARE(wsorteadas, int(first.size()) + 4);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), QString());
    closing = group[4];
}

// Records the writes of the closing ball (and of its undo).
void TestClosingBallCrash::record(bool undo)
{
    g_writes.clear();
    interpose::Scope recording({}, noteWrite);
    QTest::mouseClick(sw<QLabel>(QStringLiteral("P%1").arg(closing)), Qt::LeftButton);
    if (undo) {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QTest::mouseClick(sw<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    }
}

// The program ends (as after a crash, nothing of it matters) and starts again
// on these files.
void TestClosingBallCrash::restartOn(const Files &files)
{
    FormRel->hide();
    FormSorteio->hide();
    DestroyShowObjects();
    for (const QString &name : QDir::current().entryList({QStringLiteral("*.cds")}, QDir::Files))
        QVERIFY(QFile::remove(name));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    QVERIFY(CreateShowObjects());
}

// The draw window opened and prize 1 selected again.
void TestClosingBallCrash::resumePrize(const QStringList &answers)
{
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    BoxAnswerer boxes(answers);
    FormSorteio->GridPremiosDblClick();
}

QStringList TestClosingBallCrash::reportsWindowWinners()
{
    FormRel->show();
    FormRel->activateWindow();
    if (!QTest::qWaitForWindowActive(FormRel))
        return {QStringLiteral("<not active>")};
    auto *grid = FormRel->findChild<QTableView *>(QStringLiteral("GridGanha"));
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, 0).data().toString();
    FormRel->hide();
    return out;
}

// The Numero of every row the draw window's winners list shows.
QStringList TestClosingBallCrash::drawWindowWinners()
{
    auto *grid = sw<QTableView>(QStringLiteral("GridGanha"));
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, 0).data().toString();
    return out;
}

// A ball writes the winners file and then the draw state; its undo writes
// the draw state and then the winners file: the file is never behind the
// called balls.
void TestClosingBallCrash::ballAndUndo_writeOrder()
{
    startDraw();
    record(true);
    QStringList order;
    for (const Write &w : std::as_const(g_writes))
        order << w.file;
    QCOMPARE(order, (QStringList{QStringLiteral("ganha1.cds"), QStringLiteral("Sorteio.cds"),
                                 QStringLiteral("Sorteio.cds"), QStringLiteral("ganha1.cds")}));
    const QVariantMap closed = drawState(g_writes[1].after);
    QCOMPARE(closed.value(QStringLiteral("D%1").arg(closing)).toString(), QStringLiteral("S"));
    QCOMPARE(closed.value(QStringLiteral("Situacao")).toString(), QStringLiteral("Encerrado"));
    const QVariantMap undone = drawState(g_writes[2].after);
    QCOMPARE(undone.value(QStringLiteral("D%1").arg(closing)).toString(), QStringLiteral("N"));
    QCOMPARE(undone.value(QStringLiteral("Situacao")).toString(), QStringLiteral("Encerrado"));
}

void TestClosingBallCrash::crashAfterEachWrite_data()
{
    QTest::addColumn<int>("state");   // 0: before the ball, then after write k (1..4)
    // Before the closing ball wrote its winners file first, this program
    // saved the ball alone in the draw state first; a crash then left a
    // called ball with no winners file (-1) or with the one of the ball
    // before (-2), a file behind the draw state.
    for (int s : {0, 1, 2, 3, 4, -1, -2})
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(s))) << s;
}

void TestClosingBallCrash::crashAfterEachWrite()
{
    QFETCH(int, state);
    startDraw();
    const Files before = dataFiles();
    record(true);
    QCOMPARE(g_writes.size(), 4);
    Files files = state > 0 ? g_writes[state - 1].after : before;
    if (state < 0) {
        // The draw state with the closing ball and without "Encerrado".
        Table t;
        t.setFileName(QStringLiteral("older.cds"));
        {
            QFile f(QStringLiteral("older.cds"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before.value(QStringLiteral("Sorteio.cds")));
        }
        t.open();
        QVERIFY(t.locate(QStringLiteral("Premio"), {1}));
        t.edit();
        t.fieldByName(QStringLiteral("D%1").arg(closing)).setAsString(QStringLiteral("S"));
        t.fieldByName(QStringLiteral("H%1").arg(closing)).setAsString(QStringLiteral("23:59:59"));
        t.post();
        t.close();
        QFile f(QStringLiteral("older.cds"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        files.insert(QStringLiteral("Sorteio.cds"), f.readAll());
        f.close();
        QFile::remove(QStringLiteral("older.cds"));
        if (state == -1)
            files.remove(QStringLiteral("ganha1.cds"));
    }
    const QVariantMap drawn = drawState(files);
    const bool called = drawn.value(QStringLiteral("D%1").arg(closing)).toString() == QStringLiteral("S");
    const QStringList winners = called ? QStringList{winnerCardText(kWinner, 2, 2)} : QStringList{};
    const QString situacao = called ? QStringLiteral("Encerrado") : drawn.value(QStringLiteral("Situacao")).toString();

    restartOn(files);
    // The reports window: the rows of the file whose numbers are all called.
    // A file at or ahead of the draw state lists the winners of the called
    // balls; one behind it gains none here. The file stays as it is.
    const bool behind = state < 0;
    QCOMPARE(reportsWindowWinners(), behind ? QStringList{} : winners);
    QCOMPARE(fileExists(QStringLiteral("ganha1.cds")), files.contains(QStringLiteral("ganha1.cds")));
    QCOMPARE(bytesOf(QStringLiteral("ganha1.cds")), files.value(QStringLiteral("ganha1.cds")));
    QCOMPARE(bytesOf(QStringLiteral("Sorteio.cds")), files.value(QStringLiteral("Sorteio.cds")));

    // The draw window, the prize taken up again: its scan gives the called
    // balls, their winners and the closed state, on the screen and in the files.
    resumePrize();
    QCOMPARE(wp[closing], called);
    QCOMPARE(wsorteadas, called ? 5 : 4);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), called ? QStringLiteral("1") : QString());
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelSituacao"))->text(), situacao);
    QCOMPARE(sw<QWidget>(QStringLiteral("PanelGanha"))->isVisible(), called);
    QCOMPARE(winnersInFile(), winners);
    QCOMPARE(drawState(dataFiles()).value(QStringLiteral("Situacao")).toString(), situacao);
    // The reports window once more, after the draw window: the same.
    FormSorteio->hide();
    QCOMPARE(reportsWindowWinners(), winners);
}

// The undo's draw state reaches the disk and its winners file does not (the
// disk stops answering between the two): the undo stands and is told so; the
// winners file, ahead of the draw state, shows no winner in the reports
// window; the draw window's scan writes it again at the next start.
void TestClosingBallCrash::undo_winnersFileFails()
{
    startDraw();
    record(false);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), QStringLiteral("1"));
    const QByteArray winnersBefore = bytesOf(QStringLiteral("ganha1.cds"));
    QList<SeenBox> seen;
    {
        // The disk stops answering when the winners file is replaced.
        interpose::Scope failing(interpose::failRenameTo(QStringLiteral("ganha1.cds")));
        BoxAnswerer boxes({QStringLiteral("Sim")}, QStringLiteral("OK"));
        QTest::mouseClick(sw<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
        seen = boxes.seen;
    }
    QCOMPARE(seen.size(), 2);
    const QString ball = QStringLiteral("%1").arg(closing, 2, 10, QLatin1Char('0'));
    QVERIFY2(seen[1].text.contains(QStringLiteral("ganha1.cds"))
                 && seen[1].text.contains(QStringLiteral("A pedra %1 foi desmarcada").arg(ball)),
             qPrintable(seen[1].text));
    const Files files = dataFiles();
    QCOMPARE(drawState(files).value(QStringLiteral("D%1").arg(closing)).toString(), QStringLiteral("N"));
    QCOMPARE(files.value(QStringLiteral("ganha1.cds")), winnersBefore);
    QVERIFY(!wp[closing]);
    QCOMPARE(wsorteadas, 4);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), QString());

    restartOn(files);
    QCOMPARE(reportsWindowWinners(), QStringList{});
    QCOMPARE(bytesOf(QStringLiteral("ganha1.cds")), winnersBefore);
    resumePrize();
    QCOMPARE(wsorteadas, 4);
    QCOMPARE(winnersInFile(), QStringList{});
}

void TestClosingBallCrash::reportsWindow_showsTheWinnersTheDrawWrote_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("full");   // a full disk while the window shows them
    QTest::newRow("card validated after the close") << "validated" << false;
    QTest::newRow("card validated after the close, full disk") << "validated" << true;
    QTest::newRow("prize size 5 -> 10") << "size" << false;
    QTest::newRow("chance mode Dupla -> Única") << "single" << false;
}

// The prize closes with card 20's chance B, and the operator types the
// winner's name in the reports window. Then the event changes: a card whose
// chance the called balls complete is validated, the prize's size or the
// chance mode is edited. The reports window and the draw report show the
// winner as the draw wrote it, with the name, add no winner, say nothing and
// leave the winners file as it is.
void TestClosingBallCrash::reportsWindow_showsTheWinnersTheDrawWrote()
{
    QFETCH(QString, change);
    QFETCH(bool, full);
    const int late = lateCard();
    QVERIFY(late > 0);
    startDraw(groupOf(late, 1));
    record(false);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), QStringLiteral("1"));
    FormSorteio->hide();
    const QString winner = winnerCardText(kWinner, 2, 2);

    // The name, typed and saved; written when the window closes.
    QVERIFY(showActive(FormRel));
    QCOMPARE(rw<QLabel>("LabelCartela")->text(), QStringLiteral("Cartela ") + winner);
    auto *nome = rw<QLineEdit>("DBEditNome");
    nome->setFocus();
    typeText(nome, QStringLiteral("Maria da Penha"));
    QTest::mouseClick(rw<QPushButton>("BitBtn1"), Qt::LeftButton);
    FormRel->reject();

    if (change == QLatin1String("validated")) {
        DM->DBRegLoc.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) VALUES (?, ?, ?, ?, ?, ?)"),
                              {{late, StrToInt(dg11(QString::number(late))), 2, 1, QString(), 0}});
        DM->QueryVal->close();
        DM->QueryVal->open();
    } else if (change == QLatin1String("size")) {
        Table *pre = DM->TablePre;
        QVERIFY(pre->locate(QStringLiteral("Premio"), {1}));
        pre->edit();
        pre->fieldByName(QStringLiteral("Dezenas")).setAsInteger(10);
        pre->post();
        pre->saveToFile();
    } else {
        Table *dados = DM->TableDados;
        dados->first();
        dados->edit();
        dados->fieldByName(QStringLiteral("Chances")).setAsString(QStringLiteral("Única"));
        dados->post();
        dados->saveToFile();
    }
    const QByteArray winnersFile = bytesOf(QStringLiteral("ganha1.cds"));

    QStringList shown;
    QString typed;
    DrawReportContent report;
    QList<SeenBox> seen;
    {
        std::unique_ptr<FileSizeLimit> limit(full ? new FileSizeLimit(512) : nullptr);
        BoxAnswerer boxes;
        QVERIFY(showActive(FormRel));
        auto *grid = rw<QTableView>("GridGanha");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown << grid->model()->index(r, 0).data().toString();
        typed = rw<QLineEdit>("DBEditNome")->text();
        setReportPreviewHook([&](Report &r) {
            if (auto *dr = dynamic_cast<TDrawReport *>(&r))
                report = dr->content;
        });
        if (!full)   // the report's scratch files need room
            QTest::mouseClick(rw<QPushButton>("ButtonEmite"), Qt::LeftButton);
        FormRel->reject();
        seen = boxes.seen;
    }
    QCOMPARE(seen.size(), 0);
    QCOMPARE(shown, QStringList{winner});
    QCOMPARE(typed, QStringLiteral("Maria da Penha"));
    QCOMPARE(bytesOf(QStringLiteral("ganha1.cds")), winnersFile);
    if (full)
        return;
    QCOMPARE(int(report.groups.size()), 1);
    QCOMPARE(int(report.groups[0].winners.size()), 1);
    QCOMPARE(report.groups[0].winners[0].numero, winner);
    QCOMPARE(report.groups[0].winners[0].nome, QStringLiteral("Maria da Penha"));
    QCOMPARE(bytesOf(QStringLiteral("ganha1.cds")), winnersFile);
}

void TestClosingBallCrash::refusedSelection_showsTheWinnersTheFileHolds_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("found");   // winners of the called balls (the scan)
    QTest::addColumn<int>("held");    // rows of the winners file for the called balls
    QTest::newRow("winners file ahead of the draw state (a crash between the closing ball's writes)")
        << "ahead" << 0 << 0;
    QTest::newRow("card validated after the winners file was written") << "late" << 2 << 1;
    QTest::newRow("no winners file, the closing ball called") << "no file" << 1 << 0;
}

// The prize selected again while its winners file cannot be written: the
// list shows the rows of the file whose numbers are all called, "Ganhou"
// counts them, and winners of the called balls that the file does not hold
// yet are told. With room, a fresh start shows the called balls' winners.
void TestClosingBallCrash::refusedSelection_showsTheWinnersTheFileHolds()
{
    QFETCH(QString, state);
    QFETCH(int, found);
    QFETCH(int, held);
    const int late = lateCard();
    QVERIFY(late > 0);
    startDraw(state == QLatin1String("late") ? groupOf(late, 1) : QList<int>{});
    record(false);
    QCOMPARE(g_writes.size(), 2);
    Files files = state == QLatin1String("ahead") ? g_writes[0].after : dataFiles();
    if (state == QLatin1String("no file"))
        files.remove(QStringLiteral("ganha1.cds"));
    restartOn(files);
    if (state == QLatin1String("late")) {
        DM->DBRegLoc.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO, DIGITO, LOTE, LAN, CODAUT, REGIONAL) VALUES (?, ?, ?, ?, ?, ?)"),
                              {{late, StrToInt(dg11(QString::number(late))), 2, 1, QString(), 0}});
        DM->QueryVal->close();
        DM->QueryVal->open();
    }
    const QString winner = winnerCardText(kWinner, 2, 2);
    const QStringList shown = held ? QStringList{winner} : QStringList{};
    const QString situacao = drawState(files).value(QStringLiteral("Situacao")).toString();

    QList<SeenBox> seen;
    {
        interpose::Scope full(interpose::failRenameTo(QStringLiteral("ganha1.cds"), ENOSPC));
        FormSorteio->LimpaSorteio();
        FormSorteio->show();
        QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
        BoxAnswerer boxes({QStringLiteral("Não")}, QStringLiteral("OK"));
        runGuarded([] { FormSorteio->GridPremiosDblClick(); });
        seen = boxes.seen;
    }
    QCOMPARE(seen.size(), 2);
    QCOMPARE(drawWindowWinners(), shown);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), held ? QString::number(held) : QString());
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelSituacao"))->text(), situacao);
    QCOMPARE(bytesOf(QStringLiteral("ganha1.cds")), files.value(QStringLiteral("ganha1.cds")));
    QCOMPARE(bytesOf(QStringLiteral("Sorteio.cds")), files.value(QStringLiteral("Sorteio.cds")));
    QVERIFY(!DM->TableGanha->modified());
    const QString text = seen[1].text;
    QVERIFY2(text.startsWith(QStringLiteral("Não foi possível gravar o arquivo 'ganha1.cds'")), qPrintable(text));
    const QString untold = QStringLiteral("a tela mostra só o que o arquivo de ganhadores guarda");
    if (found == held) {
        QVERIFY2(!text.contains(untold), qPrintable(text));
    } else {
        auto count = [](int n) {
            return n == 0 ? QStringLiteral("nenhum ganhador")
                          : n == 1 ? QStringLiteral("1 ganhador") : QStringLiteral("%1 ganhadores").arg(n);
        };
        QVERIFY2(text.endsWith(QStringLiteral(" Pelas pedras chamadas o prêmio tem %1; %2 (%3) até que ele possa ser "
                                              "gravado.").arg(count(found), untold, count(held))),
                 qPrintable(text));
    }

    // With room, a fresh start: the winners of the called balls, written.
    restartOn(dataFiles());
    resumePrize();
    QStringList winners = found ? QStringList{winner} : QStringList{};
    if (state == QLatin1String("late"))
        winners << winnerCardText(late, 1, 2);
    QCOMPARE(drawWindowWinners(), winners);
    QCOMPARE(sw<QLabel>(QStringLiteral("PanelGanhou"))->text(), found ? QString::number(found) : QString());
    QCOMPARE(winnersInFile(), winners);
}

QTEST_MAIN(TestClosingBallCrash)
#include "tst_closing_ball_crash.moc"
