// Start-up: the objects in their order, what the main window's creation does,
// the installation settings, a database that cannot be opened, the
// single-instance rule per session and per working folder, and the check of
// the graphical session (with the real program).
#include "app/ShowApp.h"
#include "app/UnitExt.h"
#include "app/UnitGiro.h"
#include "app/UnitMenu.h"
#include "app/UnitReg.h"
#include "app/UnitRel.h"
#include "data/UnitDM.h"
#include "platform/database.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/tinyfs.h"
#include "offscreen_screen.h"

#include "UnitCart.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A file system that keeps no locks (some network shares): while this is
// set, every flock of this process fails with it.
static int g_flockError = 0;

extern "C" int flock(int fd, int operation) noexcept
{
    if (g_flockError != 0) {
        errno = g_flockError;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const Flock real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

namespace {

struct Created {
    QString name;
    QString className;
    bool visible = false;
    bool bankFilled = false;    // slot 99,999 held a row when the object was made
    bool eventTableOpen = false;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The environment of a run of the real program: no graphical session unless
// `set` (NAME=value) names one, and its session's runtime folder.
QProcessEnvironment programEnvironment(const QString &runtime, const QStringList &set = {QStringLiteral("QT_QPA_PLATFORM=offscreen")})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    if (!runtime.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    for (const QString &s : set)
        env.insert(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1));
    return env;
}

bool startProgram(QProcess &p, const QProcessEnvironment &env, const QString &folder, const QStringList &args = {})
{
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(QUELVO_SHOW_BINARY), args);
    return p.waitForStarted(10000);
}

// Every name in a folder, hidden ones too, with its size and time of change.
QStringList folderState(const QString &folder)
{
    QStringList state;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        state << QStringLiteral("%1 %2 %3").arg(fi.fileName()).arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
    return state;
}

// Waits until a copy started in a new folder has done with its start-up: its
// files there are made one after another in a fixed order, the draw window's
// "apresenta.cds" last; the windows made after it, and the main window once
// shown, write nothing until the operator acts. A busy machine, or a build
// with sanitizers, may take many seconds to get there; no quiet spell is
// taken for it.
bool startUpDone(const QString &folder)
{
    const QString last = QDir(folder).filePath(QStringLiteral("apresenta.cds"));
    QElapsedTimer overall;
    overall.start();
    while (!QFileInfo::exists(last) && overall.elapsed() < 120000)
        QTest::qWait(100);
    return QFileInfo::exists(last);
}

// Every folder above `path` lets other users through.
bool reachableByOthers(const QString &path)
{
    for (QDir dir = QFileInfo(path).absoluteDir(); !dir.isRoot(); dir.cdUp())
        if (!(QFileInfo(dir.absolutePath()).permissions() & QFileDevice::ExeOther))
            return false;
    return true;
}

const QString kFolderTaken = QStringLiteral("Outra cópia do Quelvo Show já está aberta nesta pasta de trabalho");
const QString kFolderUnreadable = QStringLiteral("A pasta de trabalho não pode ser lida pelo usuário ");
const QString kNoDisplay =
    QStringLiteral("O Quelvo Show precisa de uma sessão gráfica para abrir as suas janelas, e não há nenhuma aqui.\n"
                   "Numa máquina sem tela, xvfb-run ./run.sh dá ao programa uma sessão gráfica virtual.\n");

} // namespace

class TestAppStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void creationOrder();
    void mainWindowCreation();
    void installationSettingsReachTheProgram();
    void badInstallationNumberIsReported();
    void databaseThatCannotBeOpenedStopsStartup();
    void damagedDatabaseIsReportedAsDamaged();
    void unhandledErrorsGetTheStandardBox_data();
    void unhandledErrorsGetTheStandardBox();
    void qtTextsArePortuguese_data();
    void qtTextsArePortuguese();
    void missingQtTranslationsAreNoError();
    void secondInstanceEndsSilently();
    void sessionWithoutRuntimeFolder();
    void workingFolderClaim_data();
    void workingFolderClaim();
    void unreadableFolderAdviceWorksInOneRound_data();
    void unreadableFolderAdviceWorksInOneRound();
    void folderWithoutLocks_data();
    void folderWithoutLocks();
    void folderLockNotInherited();
    void folderInUseFromAnotherSession_data();
    void folderInUseFromAnotherSession();
    void displayCheck_data();
    void displayCheck();
    void missingDisplayIsExplained_data();
    void missingDisplayIsExplained();
};

void TestAppStartup::initTestCase()
{
    InitShowApplication();
}

void TestAppStartup::creationOrder()
{
    ScratchFolder folder;
    clearCardBankForTests();
    QList<Created> created;
    TDM *dm = nullptr;
    SetShowObjectObserver([&created, &dm](QObject *o) {
        if (auto *module = qobject_cast<TDM *>(o))
            dm = module;
        Created c;
        c.name = o->objectName();
        c.className = QString::fromLatin1(o->metaObject()->className());
        if (auto *w = qobject_cast<QWidget *>(o))
            c.visible = w->isVisible();
        c.bankFilled = Cartela[99999].length == 180;
        c.eventTableOpen = dm && dm->TableDados->active();
        created << c;
    });
    QVERIFY(CreateShowObjects());
    SetShowObjectObserver({});

    const QStringList names = {
        "DM", "FormMenu", "FormExt", "FormSorteio", "FormVal", "FormRel", "FormRelSor",
        "FormRelGiro", "FormVar", "FormRelCar", "FormRReg", "FormReg", "FormRelVal", "FormGiro",
    };
    QCOMPARE(created.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(created[i].name, names[i]);
        QCOMPARE(created[i].className, QStringLiteral("T") + (i == 0 ? QStringLiteral("DM") : names[i]));
        QVERIFY2(!created[i].visible, qPrintable(names[i] + " is visible when created"));
        // The data module has its files ready before the first window exists.
        QVERIFY(created[i].eventTableOpen);
    }
    // The bank is empty until the main window's creation, and full from then on.
    QVERIFY(!created[0].bankFilled);
    for (int i = 1; i < created.size(); ++i)
        QVERIFY(created[i].bankFilled);
    QCOMPARE(int(Cartela[1].length), 180);
    QCOMPARE(int(Cartela[99999].length), 180);
    QCOMPARE(int(Cartela[100000].length), 0);

    // The windows keep their captions.
    QCOMPARE(FormMenu->windowTitle(), QStringLiteral("Quelvo Show"));
    QCOMPARE(FormExt->windowTitle(), QStringLiteral("Cadastro da extração"));
    QCOMPARE(FormReg->windowTitle(), QStringLiteral("Tabela das Regionais"));
    QCOMPARE(FormGiro->windowTitle(), QStringLiteral("Giro da sorte"));
    QCOMPARE(FormRel->windowTitle(), QStringLiteral("Relatório de sorteio"));
    DestroyShowObjects();
    QVERIFY(!DM && !FormMenu && !FormGiro);
}

void TestAppStartup::mainWindowCreation()
{
    ScratchFolder folder;
    wsenhacart = QStringLiteral("ABCDE");   // left from before: the creation clears it
    Copia = 777777;
    QVERIFY(CreateShowObjects());
    QVERIFY(wsenhacart.isEmpty());
    QCOMPARE(Copia, 1);
    QCOMPARE(FormMenu->pos(), QPoint(0, 0));
    QCOMPARE(FormMenu->size(), QSize(834, 606));
    auto *texto = FormMenu->findChild<QWidget *>(QStringLiteral("PanelTexto"));
    QVERIFY(texto);
    QCOMPARE(texto->pos(), QPoint(2, 2));
    QVERIFY(!texto->isVisibleTo(FormMenu));
    QVERIFY(!FormMenu->findChild<QWidget *>(QStringLiteral("PanelSenha"))->isVisibleTo(FormMenu));
    QVERIFY(!FormMenu->findChild<QWidget *>(QStringLiteral("PanelVarsel"))->isVisibleTo(FormMenu));
    QVERIFY(!FormMenu->contextMenu());
    // The title that heads the standard error box.
    QCOMPARE(applicationTitle(), QStringLiteral(" QuelvoShow "));
    // Missing type faces map to installed look-alikes.
    auto *cad = FormMenu->findChild<QWidget *>(QStringLiteral("ButtonCad"));
    QCOMPARE(cad->font().family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(QFontInfo(cad->font()).family(), QStringLiteral("Comic Neue"));
    QCOMPARE(QFontInfo(FormMenu->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Consolas"))).family(), QStringLiteral("DejaVu Sans Mono"));
    DestroyShowObjects();
}

void TestAppStartup::installationSettingsReachTheProgram()
{
    ScratchFolder folder;
    writeFile(folder.file(QStringLiteral("QuelvoShow.ini")),
              "[Instalacao]\nCopia=1234567\nNomeCliente=Quermesse São João\n");
    QVERIFY(CreateShowObjects());
    QCOMPARE(Copia, 1234567);
    QCOMPARE(wnomecliente, QStringLiteral("Quermesse São João"));
    DestroyShowObjects();
}

void TestAppStartup::badInstallationNumberIsReported()
{
    ScratchFolder folder;
    writeFile(folder.file(QStringLiteral("QuelvoShow.ini")), "[Instalacao]\nCopia=12ab\n");
    auto box = answerNextBox(QStringLiteral("OK"));
    QVERIFY(CreateShowObjects());
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Configuração da instalação"));
    QVERIFY(box->text.contains(QLatin1String("\"12ab\"")));
    QCOMPARE(Copia, 1);
    QVERIFY(FormGiro);   // start-up went on
    DestroyShowObjects();
}

void TestAppStartup::databaseThatCannotBeOpenedStopsStartup()
{
    ScratchFolder folder;
    writeFile(folder.file(QStringLiteral("RegShow.db")), QByteArray(4096, 'x'));
    auto box = answerNextBox(QStringLiteral("OK"));
    QVERIFY(!CreateShowObjects());
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
    QVERIFY(!DM);
    QVERIFY(!FormMenu);
    QVERIFY(!FormGiro);
}

// A database whose first page is whole but another is damaged opens; the
// preparation then fails on the saved validations, and the box says the
// database is damaged, not what the failure led to (a table that "already
// exists" when the preparation tries to create it).
void TestAppStartup::damagedDatabaseIsReportedAsDamaged()
{
    ScratchFolder folder;
    const QString db = folder.file(QStringLiteral("RegShow.db"));
    {
        Connection c;
        c.open(db, loadInstallationSettings().databaseKey);
        c.exec(QStringLiteral("CREATE TABLE VALIDADAS (NUMERO INTEGER ,DIGITO INTEGER ,LOTE INTEGER ,LAN INTEGER, "
                              "CODAUT CHAR(5), REGIONAL INTEGER DEFAULT 0,PRIMARY KEY(NUMERO));"));
        std::vector<QVariantList> rows;
        for (int n = 1; n <= 5000; ++n)
            rows.push_back({n, n % 10, n / 100, n % 100});
        Transaction tx(c);
        c.execMany(QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN) VALUES (?,?,?,?)"), rows);
        tx.commit();
    }
    {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() / 2));
        f.write(QByteArray(64, 'Z'));
    }
    auto box = answerNextBox(QStringLiteral("OK"));
    QVERIFY(CreateShowObjects());   // start-up goes on
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
    QVERIFY2(box->text.contains(QStringLiteral("RegShow.db")), qPrintable(box->text));
    QVERIFY2(box->text.contains(QStringLiteral("o banco de dados está danificado")), qPrintable(box->text));
    QVERIFY2(!box->text.contains(QStringLiteral("already exists")), qPrintable(box->text));
    QVERIFY(FormGiro);
    DestroyShowObjects();
}

// An error that no handler catches ends the command with the standard error
// box; the program's own errors show their message, anything else a
// Portuguese text with the library's own words only as a detail.
void TestAppStartup::unhandledErrorsGetTheStandardBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("program error") << 0 << "'12a' não é um valor inteiro válido.";
    QTest::newRow("library error")
        << 1 << "Erro inesperado; o comando foi interrompido (detalhe: vector::_M_range_check).";
    QTest::newRow("out of memory") << 2 << "Memória insuficiente.";
    QTest::newRow("anything else") << 3 << "Erro inesperado; o comando foi interrompido.";
}

void TestAppStartup::unhandledErrorsGetTheStandardBox()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    auto box = answerNextBox(QStringLiteral("OK"));
    const bool ok = runGuarded([kind] {
        switch (kind) {
        case 0: StrToInt(QStringLiteral("12a")); break;
        case 1: throw std::out_of_range("vector::_M_range_check");
        case 2: throw std::bad_alloc();
        default: throw 42;
        }
    });
    QVERIFY(!ok);
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral(" QuelvoShow "));
    QCOMPARE(box->text, text);
}

// The texts Qt itself puts on screen (dialogs, the context menu of a text
// field) in the dialog the program builds, non-native as it uses them.
void TestAppStartup::qtTextsArePortuguese_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("english");
    QTest::newRow("context menu of a text field")
        << "menu" << QStringList{"&Desfazer", "Recor&tar", "&Copiar", "C&olar", "Selecionar tudo"}
        << QStringList{"&Undo", "Cu&t", "Select All"};
    QTest::newRow("save dialog")
        << "save" << QStringList{"Procurar em:", "&Nome do arquivo:", "&Salvar", "Cancelar"}
        << QStringList{"Look in:", "File &name:", "&Save", "Cancel"};
    QTest::newRow("open dialog")
        << "open" << QStringList{"Procurar em:", "&Abrir", "Cancelar"}
        << QStringList{"Look in:", "&Open", "Cancel"};
    QTest::newRow("colour dialog")
        << "colour" << QStringList{"Selecionar cor", "Cores &básicas"}
        << QStringList{"Select Color", "&Basic colors"};
}

void TestAppStartup::qtTextsArePortuguese()
{
    QFETCH(QString, what);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, english);
    QVERIFY(LoadQtTranslations() >= 1);

    QStringList texts;
    std::unique_ptr<QWidget> owner;
    if (what == QLatin1String("menu")) {
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (QAction *a : menu->actions())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    } else {
        if (what == QLatin1String("colour")) {
            auto *dialog = new QColorDialog;
            dialog->setOption(QColorDialog::DontUseNativeDialog);
            owner.reset(dialog);
        } else {
            auto *dialog = new QFileDialog;
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setAcceptMode(what == QLatin1String("save") ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            owner.reset(dialog);
        }
        texts << owner->windowTitle();
        for (QLabel *l : owner->findChildren<QLabel *>())
            texts << l->text();
        for (QPushButton *b : owner->findChildren<QPushButton *>())
            texts << b->text();
    }
    for (const QString &t : expected)
        QVERIFY2(texts.contains(t), qPrintable(QStringLiteral("\"%1\" not among %2").arg(t, texts.join(QLatin1String(" | ")))));
    for (const QString &t : english)
        QVERIFY2(!texts.contains(t), qPrintable(QStringLiteral("\"%1\" is still in English").arg(t)));
}

void TestAppStartup::missingQtTranslationsAreNoError()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QCOMPARE(InstallQtTranslations(empty.path()), 0);
    QCOMPARE(InstallQtTranslations(empty.filePath(QStringLiteral("nao-existe"))), 0);
    ScratchFolder folder;
    QVERIFY(CreateShowObjects());
    QVERIFY(FormMenu);
    DestroyShowObjects();
}

void TestAppStartup::secondInstanceEndsSilently()
{
    QTemporaryDir runtime;   // where the instances keep their lock
    QTemporaryDir first, second;
    QVERIFY(runtime.isValid() && first.isValid() && second.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    auto start = [&env](QProcess &p, const QString &folder) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(QUELVO_SHOW_BINARY), {});
        return p.waitForStarted(10000);
    };
    auto entries = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };

    QProcess running;
    QVERIFY(start(running, first.path()));
    // Up and running once it has prepared its files.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(first.filePath(QStringLiteral("dados.cds"))), 30000);
    QCOMPARE(running.state(), QProcess::Running);

    QProcess again;
    QVERIFY(start(again, second.path()));
    QVERIFY(again.waitForFinished(15000));
    QCOMPARE(again.exitStatus(), QProcess::NormalExit);
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(again.readAllStandardError(), QByteArray());
    QCOMPARE(again.readAllStandardOutput(), QByteArray());
    QVERIFY2(entries(second.path()).isEmpty(), qPrintable(entries(second.path()).join(',')));
    QCOMPARE(running.state(), QProcess::Running);   // the first one is untouched

    // An instance that ended without cleaning up does not block the next one.
    running.kill();
    QVERIFY(running.waitForFinished(10000));
    QProcess next;
    QVERIFY(start(next, second.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(second.filePath(QStringLiteral("dados.cds"))), 30000);
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    QVERIFY(next.waitForFinished(10000));
}

// A session that names no runtime folder (a console login, sudo): no warning
// of Qt's on the console, and a second copy still ends silently.
void TestAppStartup::sessionWithoutRuntimeFolder()
{
    QTemporaryDir tmp, first, second;   // the temporary folder is the lock's place then
    QVERIFY(tmp.isValid() && first.isValid() && second.isValid());
    QProcessEnvironment env = programEnvironment(QString());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());

    QProcess running;
    QVERIFY(startProgram(running, env, first.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(first.filePath(QStringLiteral("dados.cds"))), 30000);
    QCOMPARE(running.state(), QProcess::Running);

    QProcess again;
    QVERIFY(startProgram(again, env, second.path()));
    QVERIFY(again.waitForFinished(15000));
    QCOMPARE(again.exitStatus(), QProcess::NormalExit);
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(again.readAllStandardError(), QByteArray());
    QCOMPARE(folderState(second.path()), QStringList());

    running.kill();
    QVERIFY(running.waitForFinished(10000));
    const QString err = QString::fromUtf8(running.readAllStandardError());
    QVERIFY2(!err.contains(QLatin1String("XDG_RUNTIME_DIR")), qPrintable(err));
}

// Taking the working folder: a free one is held from then on, with nothing
// made in it; one that another copy holds gets a box (and the same words on
// the console) and the copy must end; a write-protected folder locks all the
// same; one that this user may write but not read (so it cannot be locked)
// gets a box naming the rights to give, and the copy must end.
void TestAppStartup::workingFolderClaim_data()
{
    QTest::addColumn<bool>("writeProtected");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<bool>("unreadable");   // rights 0733, claimed as `nobody`
    QTest::newRow("free folder") << false << false << false;
    QTest::newRow("folder held by another copy") << false << true << false;
    QTest::newRow("write-protected folder") << true << false << false;
    QTest::newRow("write-protected folder held by another copy") << true << true << false;
    QTest::newRow("folder this user may not read") << false << false << true;
}

void TestAppStartup::workingFolderClaim()
{
    QFETCH(bool, writeProtected);
    QFETCH(bool, heldElsewhere);
    QFETCH(bool, unreadable);
    TinyFs fs(1 << 20);
    QTemporaryDir plain;
    if (writeProtected && !fs.ok())
        QSKIP("a write-protected folder of its own needs root");
    const QString folder = writeProtected ? fs.path() : plain.path();
    if (unreadable) {
        // This process claims it as `nobody` (its effective user and group,
        // with no other groups, given back right after), to whom the folder
        // is 0733.
        if (::geteuid() != 0)
            QSKIP("claiming as another user needs root");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user nobody here");
        if (!reachableByOthers(folder))
            QSKIP("the temporary folder is out of other users' reach here");
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0733), 0);
        const QStringList before = folderState(folder);
        std::vector<gid_t> groups(std::max(::getgroups(0, nullptr), 0));
        QCOMPARE(::getgroups(int(groups.size()), groups.data()), int(groups.size()));
        const gid_t ownGid = ::getegid();
        bool asNobody = ::setgroups(0, nullptr) == 0 && ::setegid(gid) == 0 && ::seteuid(uid) == 0;
        BoxAnswerer boxes;
        std::optional<int> refused;
        if (asNobody) {
            FolderLock lock(folder);
            refused = ClaimWorkingFolder(lock);
        }
        const bool back = ::seteuid(0) == 0 && ::setegid(ownGid) == 0
            && ::setgroups(groups.size(), groups.data()) == 0;
        QVERIFY(back);
        QVERIFY(asNobody);
        QCOMPARE(refused, std::optional<int>(1));
        QCOMPARE(folderState(folder), before);
        const QString native = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
        QCOMPARE(boxes.only().title, QStringLiteral(" QuelvoShow "));
        QCOMPARE(boxes.only().text.left(kFolderUnreadable.size() + 7), kFolderUnreadable + QStringLiteral("nobody:"));
        QVERIFY2(boxes.only().text.endsWith(QStringLiteral("\n\nchmod o+r '%1'").arg(native)), qPrintable(boxes.only().text));
        // A copy that may read it holds it.
        QCOMPARE(FolderLock(folder).acquire(), FolderLock::Acquired);
        return;
    }

    // The other copy: a lock taken through a descriptor of its own, as
    // another process takes it.
    std::unique_ptr<FolderLock> other;
    if (heldElsewhere) {
        other = std::make_unique<FolderLock>(folder);
        QCOMPARE(other->acquire(), FolderLock::Acquired);
    }
    if (writeProtected)
        QVERIFY(fs.setReadOnly(true));
    const QStringList before = folderState(folder);

    FolderLock lock(folder);
    QCOMPARE(lock.folderPath(), QFileInfo(folder).absoluteFilePath());
    BoxAnswerer boxes;
    const std::optional<int> refused = ClaimWorkingFolder(lock);
    // Another copy at work there is no fault: this one ends without an error status.
    QCOMPARE(refused, heldElsewhere ? std::optional<int>(0) : std::nullopt);
    QCOMPARE(folderState(folder), before);
    if (!heldElsewhere) {
        QVERIFY(boxes.none());
        // Held from now on: a later copy finds it taken.
        QCOMPARE(FolderLock(folder).acquire(), FolderLock::HeldElsewhere);
        if (writeProtected)
            QVERIFY(fs.setReadOnly(false));
        return;
    }
    QCOMPARE(boxes.only().title, QStringLiteral(" QuelvoShow "));
    QVERIFY2(boxes.only().text.startsWith(kFolderTaken), qPrintable(boxes.only().text));
    QVERIFY2(boxes.only().text.contains(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())),
             qPrintable(boxes.only().text));
    // Once the other copy has ended, the folder is free again.
    other.reset();
    QCOMPARE(FolderLock(folder).acquire(), FolderLock::Acquired);
    if (writeProtected)
        QVERIFY(fs.setReadOnly(false));
}

void TestAppStartup::unreadableFolderAdviceWorksInOneRound_data()
{
    QTest::addColumn<QString>("name");     // the working folder's name
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ofGroup");     // the folder's group is nobody's
    QTest::addColumn<QString>("rights");   // as the box names them
    QTest::newRow("others may write, not read (0733)") << "show" << 0733 << false << "leitura";
    QTest::newRow("others may only pass (0311)") << "show" << 0311 << false << "leitura e gravação";
    QTest::newRow("others may do nothing (0700)") << "show" << 0700 << false << "leitura, gravação e passagem";
    QTest::newRow("the group may only pass (0710)") << "show" << 0710 << true << "leitura e gravação";
    QTest::newRow("a name a shell would run")
        << "it's \"$(touch tomado)\" `touch tomado2` $HOME; touch tomado3 'x'" << 0733 << false << "leitura";
}

// The refusal of a folder that `nobody` cannot use names every right it
// lacks, and ends with the command on a line of its own: pasted into a shell
// as it is (whatever the folder's name holds, nothing in it runs), it gives
// them all, and the next claim holds the folder. It is an error, with an
// error status.
void TestAppStartup::unreadableFolderAdviceWorksInOneRound()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, ofGroup);
    QFETCH(QString, rights);
    if (::geteuid() != 0)
        QSKIP("claiming as another user needs root");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user nobody here");
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    QCOMPARE(::chmod(QFile::encodeName(parent.path()).constData(), 0711), 0);
    if (!reachableByOthers(parent.filePath(QStringLiteral("x"))))
        QSKIP("the temporary folder is out of other users' reach here");
    const QString folder = parent.filePath(name);
    QVERIFY(QDir().mkdir(folder));
    const QByteArray folderName = QFile::encodeName(folder);
    QCOMPARE(::chmod(folderName.constData(), mode_t(mode)), 0);
    if (ofGroup)
        QCOMPARE(::chown(folderName.constData(), 0, nobody->pw_gid), 0);

    // Claims it as `nobody` (its effective user and group, with no other
    // groups, given back right after); the box is answered and recorded.
    std::vector<gid_t> groups(std::max(::getgroups(0, nullptr), 0));
    QCOMPARE(::getgroups(int(groups.size()), groups.data()), int(groups.size()));
    const gid_t ownGid = ::getegid();
    auto claimAsNobody = [&](QString &text, QMessageBox::Icon &icon) {
        text.clear();
        icon = QMessageBox::NoIcon;
        // The look ends with the claim: one that showed no box leaves none armed.
        const auto stop = std::make_shared<bool>(false);
        lookForModal<QMessageBox>(400, [&](QMessageBox *box) {
            text = box->text();
            icon = box->icon();
            answerBox(box, QStringLiteral("OK"));
        }, stop);
        std::optional<int> refused = -1;
        if (::setgroups(0, nullptr) == 0 && ::setegid(nobody->pw_gid) == 0 && ::seteuid(nobody->pw_uid) == 0) {
            FolderLock lock(folder);
            refused = ClaimWorkingFolder(lock);
        }
        *stop = true;
        const bool back = ::seteuid(0) == 0 && ::setegid(ownGid) == 0
            && ::setgroups(groups.size(), groups.data()) == 0;
        if (!back)
            qFatal("could not become root again");
        return refused;
    };
    QString text;
    QMessageBox::Icon icon;
    QCOMPARE(claimAsNobody(text, icon), std::optional<int>(1));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY2(text.contains(QStringLiteral("Dê ao usuário nobody permissão de %1 na pasta").arg(rights)), qPrintable(text));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines.at(lines.size() - 2), QString());
    const QString command = lines.constLast();
    QVERIFY2(command.startsWith(QStringLiteral("chmod ")), qPrintable(command));

    // Pasted into a shell, from another folder.
    QTemporaryDir shellFolder;
    QProcess shell;
    shell.setWorkingDirectory(shellFolder.path());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QDir(shellFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});
    struct stat st;
    QCOMPARE(::stat(folderName.constData(), &st), 0);
    QCOMPARE(int(st.st_mode >> (ofGroup ? 3 : 0)) & 07, 07);

    // One round: the next claim holds it.
    QCOMPARE(claimAsNobody(text, icon), std::nullopt);
    QCOMPARE(text, QString());
}

// A folder whose file system keeps no locks is no reason to stop: the copy
// runs, with no box, as where a lock can be had.
void TestAppStartup::folderWithoutLocks_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("no locks") << int(ENOLCK);
    QTest::newRow("locks not supported") << int(EOPNOTSUPP);
    QTest::newRow("locks refused") << int(EINVAL);
}

void TestAppStartup::folderWithoutLocks()
{
    QFETCH(int, error);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList before = folderState(folder.path());
    FolderLock lock(folder.path());
    BoxAnswerer boxes;
    g_flockError = error;
    const FolderLock::Result result = lock.acquire();
    const std::optional<int> refused = ClaimWorkingFolder(lock);
    g_flockError = 0;
    QCOMPARE(result, FolderLock::Unavailable);
    QCOMPARE(refused, std::nullopt);
    QVERIFY(boxes.none());
    QCOMPARE(folderState(folder.path()), before);
}

// A program started while the folder is held (the web browser) does not keep
// it held once this copy lets it go.
void TestAppStartup::folderLockNotInherited()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto lock = std::make_unique<FolderLock>(folder.path());
    QCOMPARE(lock->acquire(), FolderLock::Acquired);
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(child.waitForStarted(10000));
    lock.reset();
    QCOMPARE(FolderLock(folder.path()).acquire(), FolderLock::Acquired);
    child.kill();
    QVERIFY(child.waitForFinished(10000));
}

// Two copies on one working folder from two sessions (each with its runtime
// folder, so the session's lock does not see the other), or from two users:
// the second one says why it stops and touches nothing, also when the
// folder's hidden lock file of older builds was tidied away or replaced while
// the first one ran; a copy that ended without cleaning up does not block the
// next one.
void TestAppStartup::folderInUseFromAnotherSession_data()
{
    QTest::addColumn<QString>("tidy");      // what happens to ".QuelvoShow.lock" meanwhile
    QTest::addColumn<bool>("otherUser");    // the second copy runs as `nobody`
    QTest::addColumn<bool>("unreadable");   // the folder is 0733: `nobody` may write in it, not read it
    QTest::newRow("another session") << QString() << false << false;
    QTest::newRow("lock file removed") << QStringLiteral("removed") << false << false;
    QTest::newRow("lock file replaced") << QStringLiteral("replaced") << false << false;
    QTest::newRow("another user") << QString() << true << false;
    QTest::newRow("another user, lock file removed") << QStringLiteral("removed") << true << false;
    QTest::newRow("another user who may not read the folder") << QString() << true << true;
}

void TestAppStartup::folderInUseFromAnotherSession()
{
    QFETCH(QString, tidy);
    QFETCH(bool, otherUser);
    QFETCH(bool, unreadable);
    QTemporaryDir runtimeA, runtimeB, folder;
    QVERIFY(runtimeA.isValid() && runtimeB.isValid() && folder.isValid());

    // Another user: `nobody`, with a runtime folder of its own, on a folder
    // of root's that it may read but not write, or write but not read (it
    // cannot lock that one, and must not run beside the first copy either).
    uid_t uid = 0;
    gid_t gid = 0;
    QTemporaryDir runtimeOther;
    if (otherUser) {
        if (::geteuid() != 0)
            QSKIP("a copy of another user needs root");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user nobody here");
        if (!reachableByOthers(folder.path()) || !reachableByOthers(QStringLiteral(QUELVO_SHOW_BINARY)))
            QSKIP("the program or the temporary folder is out of other users' reach here");
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        QVERIFY(runtimeOther.isValid());
        const QByteArray runtimeName = QFile::encodeName(runtimeOther.path());
        QCOMPARE(::chown(runtimeName.constData(), uid, gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), unreadable ? 0733 : 0755), 0);
    }

    QProcess running;
    QVERIFY(startProgram(running, programEnvironment(runtimeA.path()), folder.path()));
    QVERIFY2(startUpDone(folder.path()), qPrintable(folderState(folder.path()).join(QLatin1Char('\n'))));

    // Someone tidying the folder while the show runs.
    const QString lockFile = folder.filePath(QStringLiteral(".QuelvoShow.lock"));
    if (!tidy.isEmpty())
        QFile::remove(lockFile);
    if (tidy == QLatin1String("replaced"))
        writeFile(lockFile, QByteArray());
    const QStringList before = folderState(folder.path());

    QProcess again;
    QProcessEnvironment env = programEnvironment(otherUser ? runtimeOther.path() : runtimeB.path());
    if (otherUser) {
        env.insert(QStringLiteral("HOME"), runtimeOther.path());
        again.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        });
    }
    QVERIFY(startProgram(again, env, folder.path()));
    QByteArray err;
    const QString refusal = unreadable ? kFolderUnreadable + QStringLiteral("nobody:") : kFolderTaken;
    QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(err += again.readAllStandardError()).startsWith(refusal), 15000);
    QVERIFY2(QString::fromUtf8(err).contains(folder.path()), err.constData());
    if (unreadable)
        QVERIFY2(QString::fromUtf8(err).contains(QStringLiteral("\n\nchmod o+r '%1'\n").arg(folder.path())),
                 err.constData());
    if (otherUser) {
        // It really runs as the other user: "Uid:" gives real, effective,
        // saved and file-system ids.
        QFile status(QStringLiteral("/proc/%1/status").arg(again.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        QByteArray uidLine;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Uid:"))
                uidLine = line.simplified();
        const QByteArray id = QByteArray::number(uid);
        QCOMPARE(uidLine, "Uid: " + id + ' ' + id + ' ' + id + ' ' + id);
    }
    // It waits for its box to be answered, with nothing of the show begun.
    QTest::qWait(300);
    QCOMPARE(again.state(), QProcess::Running);
    const QStringList after = folderState(folder.path());
    QVERIFY2(after == before, qPrintable(QStringLiteral("before:\n%1\nafter:\n%2")
                                             .arg(before.join(QLatin1Char('\n')), after.join(QLatin1Char('\n')))));
    QCOMPARE(running.state(), QProcess::Running);
    again.kill();
    QVERIFY(again.waitForFinished(10000));

    running.kill();
    QVERIFY(running.waitForFinished(10000));
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("dados.cds"))));
    QProcess next;
    QVERIFY(startProgram(next, programEnvironment(runtimeB.path()), folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath(QStringLiteral("dados.cds"))), 30000);
    QCOMPARE(next.state(), QProcess::Running);
    QVERIFY(!next.readAllStandardError().contains("Outra c"));
    next.kill();
    QVERIFY(next.waitForFinished(10000));
}

// The program's own check of the graphical session, before the application
// object exists. Where no X display is named, run.sh's check gives the same
// verdict in the same words (a named X display is tried by the script; the
// program leaves that to Qt).
void TestAppStartup::displayCheck_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    const QStringList none;
    QTest::newRow("no session") << none << none << false;
    QTest::newRow("empty variables name nothing")
        << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="} << none << false;
    QTest::newRow("X11 session") << QStringList{"DISPLAY=:0"} << none << true;
    QTest::newRow("Wayland session") << QStringList{"WAYLAND_DISPLAY=wayland-9"} << none << true;
    QTest::newRow("xcb named, only Wayland there") << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-9"} << none << false;
    QTest::newRow("xcb with options, X11 there") << QStringList{"QT_QPA_PLATFORM=xcb:nograb", "DISPLAY=:0"} << none << true;
    QTest::newRow("wayland-egl named, only X11 there") << QStringList{"QT_QPA_PLATFORM=wayland-egl", "DISPLAY=:0"} << none << false;
    QTest::newRow("Wayland first in the list")
        << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=wayland-9"} << none << true;
    QTest::newRow("the list goes on to offscreen") << QStringList{"QT_QPA_PLATFORM=xcb;offscreen"} << none << true;
    QTest::newRow("empty names in the list are passed over") << QStringList{"QT_QPA_PLATFORM=;xcb;"} << none << false;
    QTest::newRow("offscreen with its options") << QStringList{"QT_QPA_PLATFORM=offscreen:configfile=/nada.json"} << none << true;
    QTest::newRow("vnc") << QStringList{"QT_QPA_PLATFORM=vnc"} << none << true;
    QTest::newRow("offscreen given to the program") << none << QStringList{"-platform", "offscreen"} << true;
    QTest::newRow("--platform=offscreen") << none << QStringList{"--platform=offscreen"} << true;
    QTest::newRow("other arguments passed over") << none << QStringList{"-style", "fusion", "--platform", "minimal"} << true;
    QTest::newRow("the argument wins over the variable")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-platform", "xcb"} << false;
    QTest::newRow("the last argument wins") << none << QStringList{"-platform", "offscreen", "-platform", "xcb"} << false;
    QTest::newRow("-platform without a name") << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-platform"} << false;
    QTest::newRow("-display in place of DISPLAY") << none << QStringList{"-platform", "xcb", "-display", ":0"} << true;
    QTest::newRow("-display without a name") << none << QStringList{"-platform", "xcb", "-display"} << false;
    QTest::newRow("-display does not serve Wayland") << QStringList{"QT_QPA_PLATFORM=wayland"} << QStringList{"-display", ":0"} << false;
}

void TestAppStartup::displayCheck()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QProcessEnvironment given;
    for (const QString &s : env)
        given.insert(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1));
    const QString message = missingDisplayMessage(args, given);
    QCOMPARE(message, ok ? QString() : kNoDisplay);

    // The script tries a named X display for real: those rows are the program's alone.
    if (!given.value(QStringLiteral("DISPLAY")).isEmpty() || args.contains(QStringLiteral("-display")))
        return;
    QProcess script;
    script.setProcessEnvironment(programEnvironment(QString(), env));
    script.setWorkingDirectory(qEnvironmentVariable("QUELVO_SOURCE_DIR"));
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"),
                                                     QStringLiteral("source scripts/display.sh; quelvo_check_display \"$@\""),
                                                     QStringLiteral("bash")} + args);
    QVERIFY(script.waitForFinished(30000));
    QCOMPARE(script.exitCode(), ok ? 0 : 1);
    QCOMPARE(QString::fromUtf8(script.readAllStandardError()), message);
}

// The program started directly without a graphical session says why in
// Portuguese and ends with 1, touching nothing (Qt would abort in English).
void TestAppStartup::missingDisplayIsExplained_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("xcb named") << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{};
    QTest::newRow("no platform named") << QStringList{} << QStringList{};
    QTest::newRow("xcb given to the program") << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-platform", "xcb"};
}

void TestAppStartup::missingDisplayIsExplained()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, args);
    QTemporaryDir runtime, folder;
    QVERIFY(runtime.isValid() && folder.isValid());
    QProcess p;
    QVERIFY(startProgram(p, programEnvironment(runtime.path(), env), folder.path(), args));
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), kNoDisplay);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    QCOMPARE(folderState(folder.path()), QStringList());
}

QUELVO_MENU_TEST_MAIN(TestAppStartup)
#include "test_app_startup.moc"
