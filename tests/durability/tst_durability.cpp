// Nothing lost when the disk is full or a file is damaged: a start in an
// empty folder with little room, the card export over an old file, a damaged
// or out-of-range card layout.
#include "app/ShowApp.h"
#include "app/UnitMenu.h"
#include "app/UnitVar.h"
#include "data/UnitDM.h"
#include "data/cardexport.h"
#include "data/cardlayout.h"
#include "platform/database.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/table.h"
#include "support/boxes.h"
#include "support/diskfull.h"
#include "support/fixture.h"
#include "support/tinyfs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dataset files the data module prepares at every start.
const QStringList kStartFiles{QStringLiteral("dados.cds"), QStringLiteral("premios.cds"), QStringLiteral("Sorteio.cds"),
                              QStringLiteral("Validadas.cds"), QStringLiteral("RodaSorte.cds")};

// Every dataset file in the folder (names without regard to case).
QStringList datasetFiles(const QString &folder)
{
    QStringList out;
    for (const QString &e : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (e.endsWith(QLatin1String(".cds"), Qt::CaseInsensitive))
            out << e;
    return out;
}

// Empty when the file is a complete dataset file; otherwise why not.
QString unreadable(const QString &name)
{
    Table t;
    t.setFileName(name);
    try {
        t.open();
        t.closeWithoutWriting();
        return QString();
    } catch (const AppError &e) {
        return e.message();
    }
}

// Starts the show in the current folder with only `room` to write (the
// file system's own size, or else a limit on a file's size), then leaves it
// through the exit question, answered Yes. The boxes the operator saw.
QList<SeenBox> startAndLeaveWithRoom(const TinyFs &disk, qint64 room)
{
    std::unique_ptr<FileSizeLimit> limit;
    if (!disk.ok())
        limit = std::make_unique<FileSizeLimit>(room);
    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    if (CreateShowObjects()) {
        FormMenu->show();
        FormMenu->close();
    }
    DestroyShowObjects();
    return boxes.seen;
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitShowApplication();
        ensureCardBankFilled();
    }

    void startOnANearlyFullDisk_data();
    void startOnANearlyFullDisk();
    void startWithRoomAfterAStartOnAFullDisk_data();
    void startWithRoomAfterAStartOnAFullDisk();
    void cardExportOnAFullDiskKeepsTheOldFile();
    void layoutPositionsAreBoundedWhenRead_data();
    void layoutPositionsAreBoundedWhenRead();
    void damagedLayoutIsKeptAsideBeforeTheWindowRewritesIt_data();
    void damagedLayoutIsKeptAsideBeforeTheWindowRewritesIt();
};

void TestDurability::startOnANearlyFullDisk_data()
{
    // Free room, from almost none to more than a first start needs.
    QTest::addColumn<qint64>("room");
    for (qint64 kib = 4; kib <= 160; kib += 4)
        QTest::newRow(qPrintable(QStringLiteral("%1 KiB").arg(kib))) << kib * 1024;
    QTest::newRow("plenty") << qint64(8 * 1024 * 1024);
}

// Started in an empty working folder on a nearly full disk, with any amount
// of free room: every dataset file left behind is complete or absent, and a
// start that could not make its files said so.
void TestDurability::startOnANearlyFullDisk()
{
    QFETCH(qint64, room);
    // As root: a file system with exactly that room. Otherwise: no file may
    // grow past that size.
    TinyFs disk(room);
    QTemporaryDir plain;
    const QString folder = disk.ok() ? disk.path() : plain.path();
    const QString oldFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    RecordingSoundPlayer sounds;
    setSoundPlayer(&sounds);

    const QList<SeenBox> seen = startAndLeaveWithRoom(disk, room);
    setSoundPlayer(nullptr);

    QStringList problems;
    for (const QString &name : datasetFiles(folder)) {
        const QString why = unreadable(name);
        if (!why.isEmpty())
            problems << name + QStringLiteral(": ") + why;
    }
    bool allThere = true;
    for (const QString &name : kStartFiles)
        allThere = allThere && fileExists(name);
    QStringList titles;
    for (const SeenBox &b : seen)
        titles << b.title + QStringLiteral(" | ") + b.text.left(120);
    QVERIFY(QDir::setCurrent(oldFolder));

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The exit question is always among the boxes when the start went through;
    // any other box is a failure the operator was told about.
    const qsizetype failures =
        std::count_if(seen.cbegin(), seen.cend(), [](const SeenBox &b) { return b.title != QStringLiteral("Sair do sistema de bingo."); });
    if (!allThere)
        QVERIFY2(failures > 0, "files are missing and nothing was shown");
    if (room >= 8 * 1024 * 1024) {
        QVERIFY(allThere);
        QVERIFY2(failures == 0, qPrintable(titles.join(QLatin1Char('\n'))));
    }
}

void TestDurability::startWithRoomAfterAStartOnAFullDisk_data()
{
    QTest::addColumn<qint64>("room");
    for (qint64 kib = 4; kib <= 64; kib += 4)
        QTest::newRow(qPrintable(QStringLiteral("%1 KiB").arg(kib))) << kib * 1024;
}

// Whatever a start on a full disk left behind (an empty database file among
// it), the next start with room makes what is missing without an error box,
// and the database takes and keeps a saved card.
void TestDurability::startWithRoomAfterAStartOnAFullDisk()
{
    QFETCH(qint64, room);
    QTemporaryDir plain;
    const QString oldFolder = QDir::currentPath();
    const auto back = qScopeGuard([&oldFolder] { QDir::setCurrent(oldFolder); });
    RecordingSoundPlayer sounds;
    setSoundPlayer(&sounds);
    const auto noSounds = qScopeGuard([] { setSoundPlayer(nullptr); });
    {
        TinyFs disk(room);
        QVERIFY(QDir::setCurrent(disk.ok() ? disk.path() : plain.path()));
        startAndLeaveWithRoom(disk, room);
        // No empty database is left for the next start to trip on.
        const QFileInfo db(QDir(disk.ok() ? disk.path() : plain.path()).filePath(QStringLiteral("RegShow.db")));
        QVERIFY2(!db.exists() || db.size() > 0, "an empty RegShow.db was left behind");
        // Room is made: what the full disk left is carried to a disk with room.
        if (disk.ok()) {
            for (const QString &e : QDir(disk.path()).entryList(QDir::Files | QDir::Hidden))
                QVERIFY(QFile::copy(disk.file(e), plain.filePath(e)));
            QVERIFY(QDir::setCurrent(plain.path()));
        }
    }

    BoxAnswerer boxes({}, QStringLiteral("Sim"));
    QVERIFY(CreateShowObjects());
    QVERIFY(DM && DM->DBRegLoc.connected());
    DM->execSQL(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,CODAUT,REGIONAL) VALUES (7,7,1,1,'12345',0)"));
    FormMenu->show();
    FormMenu->close();
    DestroyShowObjects();
    QStringList titles;
    for (const SeenBox &b : boxes.seen)
        if (b.title != QStringLiteral("Sair do sistema de bingo."))
            titles << b.title + QStringLiteral(" | ") + b.text.left(200);
    QVERIFY2(titles.isEmpty(), qPrintable(titles.join(QLatin1Char('\n'))));
    for (const QString &name : kStartFiles)
        QVERIFY2(unreadable(name).isEmpty(), qPrintable(name + QStringLiteral(": ") + unreadable(name)));

    Connection db;
    db.open(QStringLiteral("RegShow.db"), InstallationSettings().databaseKey);
    QCOMPARE(db.select(QStringLiteral("SELECT NUMERO FROM VALIDADAS")).rows.size(), size_t(1));
}

// The export reports success only when the whole file is on the disk; on a
// full disk it fails with a message and the old file stays whole.
void TestDurability::cardExportOnAFullDiskKeepsTheOldFile()
{
    ShowFixture show;
    QVERIFY(show.ok);
    const QString path = show.folder.file(cardexport::fileName());
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("\"Cartela\";\r\n\"00001\";\r\n");
    }
    const QByteArray before = bytesOf(path);
    FormMenu->show();
    QTest::mouseClick(FormMenu->findChild<QPushButton *>(QStringLiteral("ButtonGer")), Qt::LeftButton);
    FormMenu->findChild<QLineEdit *>(QStringLiteral("EditCIG"))->setText(QStringLiteral("1"));
    FormMenu->findChild<QLineEdit *>(QStringLiteral("EditQuantG"))->setText(QStringLiteral("500"));
    FormMenu->findChild<QLineEdit *>(QStringLiteral("EditCRG"))->setText(QStringLiteral("1"));

    TinyFs disk(8 * 1024);
    QList<SeenBox> seen;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (disk.ok()) {
            // The export goes to a folder with no room (the working folder's own file there).
            QVERIFY(QFile::copy(path, disk.file(cardexport::fileName())));
            QVERIFY(QDir::setCurrent(disk.path()));
        } else {
            limit = std::make_unique<FileSizeLimit>(before.size() + 100);
        }
        BoxAnswerer boxes;
        QTest::mouseClick(FormMenu->findChild<QPushButton *>(QStringLiteral("ButtonGera")), Qt::LeftButton);
        QTRY_COMPARE(boxes.seen.size(), 1);
        seen = boxes.seen;
    }
    const QString target = disk.ok() ? disk.file(cardexport::fileName()) : path;
    const QByteArray after = bytesOf(target);
    const QStringList entries = QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(QDir::setCurrent(show.folder.path()));

    QVERIFY2(seen[0].title != cardexport::successTitle(), qPrintable(seen[0].text));
    QVERIFY2(seen[0].text.contains(cardexport::fileName()), qPrintable(seen[0].text));
    QCOMPARE(after, before);
    // No scratch file is left behind either.
    QVERIFY2(entries.filter(QStringLiteral("CARTGRAF"), Qt::CaseInsensitive).size() == 1, qPrintable(entries.join(' ')));
}

void TestDurability::layoutPositionsAreBoundedWhenRead_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("on the sheet") << 120 << 120;
    QTest::newRow("dragged above the sheet") << -35 << -35;
    QTest::newRow("off the page") << cardlayout::kOffPage << cardlayout::kOffPage;
    QTest::newRow("far beyond") << 5000000 << cardlayout::kOffPage;
    QTest::newRow("largest integer") << std::numeric_limits<int>::max() << cardlayout::kOffPage;
    QTest::newRow("smallest integer") << std::numeric_limits<int>::min() << -cardlayout::kOffPage;
}

void TestDurability::layoutPositionsAreBoundedWhenRead()
{
    QFETCH(int, stored);
    QFETCH(int, read);
    ScratchFolder folder;
    const cardlayout::CardLayout d = cardlayout::defaultLayout();
    {
        Table t;
        t.setFileName(cardlayout::layoutFileName());
        cardlayout::writeLayout(t, d);
        t.open();
        t.edit();
        for (const char *name : {"Q1Top", "Q8Left", "Cart1Top", "Cart2Left", "BC1Left", "BC2Top"})
            t.fieldByName(QString::fromLatin1(name)).setAsInteger(stored);
        t.post();
        t.close();
    }
    Table t;
    t.setFileName(cardlayout::layoutFileName());
    const cardlayout::LayoutRead r = cardlayout::loadLayout(t, d);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.layout.quadro[0].top, read);
    QCOMPARE(r.layout.quadro[7].left, read);
    QCOMPARE(r.layout.cart[0].top, read);
    QCOMPARE(r.layout.cart[1].left, read);
    QCOMPARE(r.layout.bc[0].left, read);
    QCOMPARE(r.layout.bc[1].top, read);
    QCOMPARE(r.layout.quadro[0].left, d.quadro[0].left);   // the others as stored
}

void TestDurability::damagedLayoutIsKeptAsideBeforeTheWindowRewritesIt_data()
{
    QTest::addColumn<QByteArray>("damage");   // empty: a readable file with a colour that is not a number
    QTest::newRow("cut short") << QByteArray("{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":[{\"name\":\"Q1Top\"");
    QTest::newRow("foreign bytes") << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("colour not a number") << QByteArray();
}

// A layout file that cannot be read is refused at start-up, and the window
// writes a layout over it when it closes: the operator's file is kept aside
// first, and the message says where.
void TestDurability::damagedLayoutIsKeptAsideBeforeTheWindowRewritesIt()
{
    QFETCH(QByteArray, damage);
    QByteArray stored;
    auto prepare = [&](const QString &folder) {
        const QString path = folder + QLatin1Char('/') + cardlayout::layoutFileName();
        if (damage.isEmpty()) {
            Table t;
            t.setFileName(path);
            cardlayout::writeLayout(t, cardlayout::defaultLayout());
            t.open();
            t.edit();
            t.fieldByName(QStringLiteral("Cor")).setAsString(QStringLiteral("verde"));
            t.post();
            t.close();
        } else {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(damage);
        }
        stored = bytesOf(path);
    };
    BoxAnswerer boxes;
    ShowFixture show(ShowFixture::AllWindows, prepare);
    QVERIFY(show.ok);
    QTRY_VERIFY(!boxes.seen.isEmpty());
    const QString text = boxes.seen.constFirst().text;
    QVERIFY2(text.contains(QStringLiteral("Variantes.cds.danificado")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ajuste-o de novo")), qPrintable(text));
    QCOMPARE(bytesOf(show.folder.file(QStringLiteral("Variantes.cds.danificado"))), stored);
    // A sound layout is on the disk at once: the next start has nothing to say.
    QCOMPARE(unreadable(cardlayout::layoutFileName()), QString());
    boxes.seen.clear();
    DestroyShowObjects();
    QVERIFY(CreateShowObjects());
    QTest::qWait(50);
    QCOMPARE(boxes.seen.size(), 0);

    FormVar->show();
    FormVar->close();   // writes the layout whole
    QCOMPARE(unreadable(cardlayout::layoutFileName()), QString());
    QCOMPARE(bytesOf(show.folder.file(QStringLiteral("Variantes.cds.danificado"))), stored);
}

QTEST_MAIN(TestDurability)
#include "tst_durability.moc"
