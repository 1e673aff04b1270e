// The ball that closes a prize, and its undo, interrupted after each write:
// the files a crash at that moment leaves are taken to a fresh start, where
// the reports window and the draw window must show the called balls, their
// winners and the closed state alike (and the files must hold them).
#include "app/ShowApp.h"
#include "app/UnitRel.h"
#include "app/UnitSorteio.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/winnersfile.h"
#include "platform/files.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/diskfull.h"
#include "support/fixture.h"
#include "UnitCart.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <dlfcn.h>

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
bool g_recording = false;
QList<Write> g_writes;

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept
{
    using Fn = int (*)(const char *, const char *);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
    const int rc = real(from, to);
    if (rc == 0 && g_recording) {
        const QString name = QFileInfo(QFile::decodeName(to)).fileName();
        if (name.endsWith(QLatin1String(".cds"), Qt::CaseInsensitive))
            g_writes.append(Write{name, dataFiles()});
    }
    return rc;
}

namespace {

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
    void closingBall_writesWinnersThenDrawStateOnce();
    void crashAfterEachWrite_data();
    void crashAfterEachWrite();
    void reportsWindow_rebuildKeepsPersonalDataOrSaysWhy_data();
    void reportsWindow_rebuildKeepsPersonalDataOrSaysWhy();

private:
    template <class T> T *sw(const QString &name) { return FormSorteio->findChild<T *>(name); }
    void startDraw();
    void record(bool undo);
    void restartOn(const Files &files);
    QStringList reportsWindowWinners();

    std::unique_ptr<ShowFixture> fx;
    int closing = 0;
};

void TestClosingBallCrash::init()
{
    fx = std::make_unique<ShowFixture>(ShowFixture::AllWindows);
    QVERIFY(fx->ok);
    setDrawDelay([](int) {});
    g_writes.clear();
    g_recording = false;
}

void TestClosingBallCrash::cleanup()
{
    g_recording = false;
    if (FormRel)
        FormRel->hide();
    if (FormSorteio)
        FormSorteio->hide();
    setDrawDelay(nullptr);
    fx.reset();
}

// "Dupla chance", prize 1 of 5 numbers, two validated cards; the draw enabled
// with four numbers of card 20's chance B out. The event and the prize are on
// the disk, as the event window leaves them.
void TestClosingBallCrash::startDraw()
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
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(sw<QLabel>(QStringLiteral("P%1").arg(group[i])), Qt::LeftButton);
    closing = group[4];
}

// Records the writes of the closing ball (and of its undo).
void TestClosingBallCrash::record(bool undo)
{
    g_writes.clear();
    g_recording = true;
    QTest::mouseClick(sw<QLabel>(QStringLiteral("P%1").arg(closing)), Qt::LeftButton);
    if (undo) {
        BoxAnswerer boxes({QStringLiteral("Sim")});
        QTest::mouseClick(sw<QLabel>(QStringLiteral("PanelCan")), Qt::LeftButton);
    }
    g_recording = false;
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

void TestClosingBallCrash::closingBall_writesWinnersThenDrawStateOnce()
{
    startDraw();
    record(true);
    QStringList order;
    for (const Write &w : std::as_const(g_writes))
        order << w.file;
    // The ball, then its undo: each the winners file first, then the draw state once.
    QCOMPARE(order, (QStringList{QStringLiteral("ganha1.cds"), QStringLiteral("Sorteio.cds"),
                                 QStringLiteral("ganha1.cds"), QStringLiteral("Sorteio.cds")}));
    const QVariantMap closed = drawState(g_writes[1].after);
    QCOMPARE(closed.value(QStringLiteral("D%1").arg(closing)).toString(), QStringLiteral("S"));
    QCOMPARE(closed.value(QStringLiteral("Situacao")).toString(), QStringLiteral("Encerrado"));
    const QVariantMap undone = drawState(g_writes[3].after);
    QCOMPARE(undone.value(QStringLiteral("D%1").arg(closing)).toString(), QStringLiteral("N"));
    QCOMPARE(undone.value(QStringLiteral("Situacao")).toString(), QStringLiteral("Encerrado"));
}

void TestClosingBallCrash::crashAfterEachWrite_data()
{
    QTest::addColumn<int>("state");   // 0: before the ball, then after write k (1..4)
    // The older program wrote the ball alone first: a called ball with no
    // winners file (-1) or with the stale one of the ball before (-2).
    for (int s : {0, 1, 2, 3, 4, -1, -2})
        QTest::newRow(qPrintable(QStringLiteral("state %1").arg(s))) << s;
}

void TestClosingBallCrash::crashAfterEachWrite()
{
    QFETCH(int, state);
    startDraw();
    const Files before = dataFiles();
    record(true);
    QVERIFY(state <= g_writes.size());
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
    // The reports window: the winners of the called balls, in the file as well.
    QCOMPARE(reportsWindowWinners(), winners);
    QCOMPARE(winnersInFile(), winners);

    // The draw window, the prize taken up again: the called balls, their
    // winners and the closed state, on the screen and in the files.
    FormSorteio->LimpaSorteio();
    FormSorteio->show();
    QVERIFY(DM->TablePre->locate(QStringLiteral("Premio"), {1}));
    {
        BoxAnswerer boxes({QStringLiteral("Não")});
        FormSorteio->GridPremiosDblClick();
    }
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

void TestClosingBallCrash::reportsWindow_rebuildKeepsPersonalDataOrSaysWhy_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("room on the disk") << false;
    QTest::newRow("full disk") << true;
}

// A winners file that lists, besides the winner (with the name the reports
// window took), a chance of a validated card that the called balls do not
// complete: rebuilt with the winner and the name; on a full disk, not shown,
// and the operator is told to select the prize in the draw window.
void TestClosingBallCrash::reportsWindow_rebuildKeepsPersonalDataOrSaysWhy()
{
    QFETCH(bool, full);
    startDraw();
    record(false);
    QCOMPARE(g_writes.size(), 2);
    restartOn(g_writes[1].after);
    {
        Table t;
        t.setFileName(QStringLiteral("ganha1.cds"));
        t.setIndexFieldNames(QStringLiteral("Numero"));
        defineGanhaFields(&t);
        t.createDataSet();
        for (const auto &[card, chance] : {std::pair{kWinner, 2}, std::pair{kOther, 1}}) {
            t.append();
            t.fieldByName(QStringLiteral("Numero")).setAsString(winnerCardText(card, chance, 2));
            const QList<int> group = groupOf(card, chance);
            for (int k = 0; k < 5; ++k)
                t.fieldByName(QStringLiteral("N%1").arg(k + 1)).setAsString(QStringLiteral("%1").arg(group[k], 2, 10, QLatin1Char('0')));
            t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Maria da Penha"));
            t.post();
        }
        t.close();
    }
    QFile stale(QStringLiteral("ganha1.cds"));
    QVERIFY(stale.open(QIODevice::ReadOnly));
    const QByteArray before = stale.readAll();
    stale.close();
    QStringList shown;
    QList<SeenBox> seen;
    {
        std::unique_ptr<FileSizeLimit> limit(full ? new FileSizeLimit(512) : nullptr);
        BoxAnswerer boxes;
        shown = reportsWindowWinners();
        seen = boxes.seen;
    }
    if (full) {
        QCOMPARE(shown, QStringList{});
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].text.contains(QStringLiteral("não confere com as pedras chamadas"))
                     && seen[0].text.contains(QStringLiteral("Selecione o prêmio na tela do sorteio")),
                 qPrintable(seen[0].text));
        QVERIFY(stale.open(QIODevice::ReadOnly));
        QCOMPARE(stale.readAll(), before);
        return;
    }
    QCOMPARE(seen.size(), 0);
    QCOMPARE(shown, QStringList{winnerCardText(kWinner, 2, 2)});
    QCOMPARE(winnersInFile(), shown);
    Table t;
    t.setFileName(QStringLiteral("ganha1.cds"));
    t.open();
    QCOMPARE(t.fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Maria da Penha"));
    t.DataSet::close();
}

QTEST_MAIN(TestClosingBallCrash)
#include "tst_closing_ball_crash.moc"
