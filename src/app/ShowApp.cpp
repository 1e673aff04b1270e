#include "ShowApp.h"

#include "UnitExt.h"
#include "UnitGiro.h"
#include "UnitMenu.h"
#include "UnitRReg.h"
#include "UnitReg.h"
#include "UnitRel.h"
#include "UnitRelCar.h"
#include "UnitRelGiro.h"
#include "UnitRelSor.h"
#include "UnitRelVal.h"
#include "UnitSorteio.h"
#include "UnitVal.h"
#include "UnitVar.h"
#include "data/UnitDM.h"
#include "data/luckyspin.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/random.h"
#include "platform/settings.h"

#include <QApplication>

#include <malloc.h>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_inShowLoop = false;   // RunShow's message loop is running

std::function<void(QObject *)> &observer()
{
    static std::function<void(QObject *)> fn;
    return fn;
}

template <typename T>
T *created(T *object)
{
    if (observer())
        observer()(object);
    return object;
}

// Qt warns on the console when the session names no runtime folder (a console
// login, sudo) and then uses one of its own; the program's session lock finds
// its folder by itself. That one warning is left out; every other message
// goes on to the handler that was there.
QtMessageHandler g_nextHandler = nullptr;

void leaveOutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_nextHandler(type, context, message);
}

} // namespace

void SetShowObjectObserver(std::function<void(QObject *)> fn)
{
    observer() = std::move(fn);
}

void StopShowLoop()
{
    if (g_inShowLoop)
        QCoreApplication::exit(0);
}

int InstallQtTranslations(const QString &folder)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return 0;
    int count = 0;
    for (const char *module : {"qtbase", "qtmultimedia"}) {
        auto *translator = new QTranslator(app);
        if (translator->load(QStringLiteral("%1_pt_BR").arg(QLatin1String(module)), folder)
            && QCoreApplication::installTranslator(translator)) {
            ++count;
        } else {
            delete translator;
        }
    }
    return count;
}

int LoadQtTranslations()
{
    // Qt's own texts (file, print and colour dialogs, the context menu of
    // every text field, the media player's messages) in Brazilian
    // Portuguese, from Qt's translations folder (Debian
    // qt6-translations-l10n). A missing file leaves those texts in English
    // and the program starts anyway.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return 0;
    const char *key = "quelvoQtTranslations";
    if (!app->property(key).isValid())
        app->setProperty(key, InstallQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    return app->property(key).toInt();
}

void InitShowApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("QuelvoShow"));
    // Print runs and winners files build and drop large buffers page after
    // page. Served from the heap and kept in the process (up to 256 MB),
    // they are not handed back to the system and faulted in again each time:
    // a long PDF is written about a third faster.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    LoadQtTranslations();
    // The windows and reports name Tahoma, Comic Sans MS, Arial and Consolas.
    // Where a face is missing, free faces of close widths stand in for it
    // (Debian fonts-liberation2, fonts-comic-neue, fonts-dejavu-core): Tahoma
    // and Arial go to Liberation Sans (DejaVu Sans runs wider and would cut
    // captions laid out for Tahoma), Comic Sans MS to Comic Neue, Consolas to
    // DejaVu Sans Mono.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"), {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
    Randomize();
}

bool CreateShowObjects()
{
    try {
        DM = created(new TDM(loadInstallationSettings().databaseKey));
    } catch (const AppError &e) {
        showErrorBox(e.message());
        return false;
    }
    FormMenu = created(new TFormMenu);
    FormExt = created(new TFormExt);
    FormSorteio = created(new TFormSorteio);
    FormVal = created(new TFormVal);
    FormRel = created(new TFormRel);
    FormRelSor = created(new TFormRelSor);
    FormRelGiro = created(new TFormRelGiro);
    FormVar = created(new TFormVar);
    FormRelCar = created(new TFormRelCar);
    FormRReg = created(new TFormRReg);
    FormReg = created(new TFormReg);
    FormRelVal = created(new TFormRelVal);
    FormGiro = created(new TFormGiro);
    return true;
}

void DestroyShowObjects()
{
    delete FormGiro; FormGiro = nullptr;
    delete FormRelVal; FormRelVal = nullptr;
    delete FormReg; FormReg = nullptr;
    delete FormRReg; FormRReg = nullptr;
    delete FormRelCar; FormRelCar = nullptr;
    delete FormVar; FormVar = nullptr;
    delete FormRelGiro; FormRelGiro = nullptr;
    delete FormRelSor; FormRelSor = nullptr;
    delete FormRel; FormRel = nullptr;
    delete FormVal; FormVal = nullptr;
    delete FormSorteio; FormSorteio = nullptr;
    delete FormExt; FormExt = nullptr;
    delete FormMenu; FormMenu = nullptr;
    delete DM; DM = nullptr;
}

QString UnwrittenContentOf(const Table *t)
{
    if (DM && t == DM->TableRod) {
        const QList<luckyspin::SpinRecord> spins = luckyspin::spinsNotInFile(*DM->TableRod, DM->TableRod->fileName());
        if (!spins.isEmpty())
            return luckyspin::spinsOnlyInMemoryText(spins);
    }
    if (DM && t == DM->TableVal)
        return QStringLiteral("Há cartelas do movimento só na memória.");
    if (DM && t == DM->TableDados)
        return QStringLiteral("Os dados da extração estão só na memória.");
    if (DM && t == DM->TablePre)
        return QStringLiteral("Os prêmios cadastrados estão só na memória.");
    if (DM && t == DM->TableGanha)
        return QStringLiteral("Os dados dos ganhadores do prêmio estão só na memória.");
    if (DM && t == DM->TableSort)
        return QStringLiteral("O estado do sorteio (prêmios selecionados e pedras chamadas) está só na memória.");
    return QStringLiteral("O que foi mudado no arquivo '%1' está só na memória.").arg(t->fileName());
}

ExitTables CloseTablesForExit()
{
    ExitTables out;
    if (!DM)
        return out;
    const std::vector<Table *> order = {
        DM->TableVal, DM->TableDados, DM->TablePre, DM->TableGanha,
        DM->TableSort, DM->TableRod, DM->TableOrd, DM->TableApr, DM->TableImp, DM->TableOldVal,
    };
    for (Table *t : order) {
        if (!t->active())
            continue;
        try {
            t->close();
        } catch (const EUnconfirmedWrite &e) {
            // Written and closed; the disk did not confirm it. The exit goes on.
            out.unconfirmed << e.message();
        } catch (const EFileError &e) {
            // The ball order is rebuilt from the draw state at every prize
            // selection and report: nothing of it is lost.
            if (t == DM->TableOrd) {
                t->closeWithoutWriting();
                out.closed.push_back(t);
                continue;
            }
            // Not written: what it holds is in memory only. It stays open,
            // and the other tables are written all the same.
            out.unwritten.push_back(t);
            out.unwrittenLines << UnwrittenContentOf(t) + QLatin1Char(' ') + e.message();
            continue;
        } catch (...) {
            // The exit stops here; what was closed so far goes back to work.
            ReopenTablesAfterExitStopped(out);
            throw;
        }
        out.closed.push_back(t);
    }
    return out;
}

void ReopenTablesAfterExitStopped(const ExitTables &tables)
{
    for (Table *c : tables.closed) {
        try {
            c->open();
        } catch (const AppError &) {
            // The first failure is the one to report.
        }
    }
}

namespace {

// The rights on a folder that one class of users ('u' its owner, 'g' its
// group, 'o' the others) lacks of those the program needs there: reading,
// writing and passing through.
struct FolderRights {
    QString chmodArgument;   // "o+rw"
    QString names;           // "leitura e gravação"
};

FolderRights rightsLacking(mode_t mode, char who)
{
    const int shift = who == 'u' ? 6 : who == 'g' ? 3 : 0;
    struct Right {
        mode_t bit;
        char letter;
        const char *name;
    };
    static const Right rights[] = {{S_IROTH, 'r', "leitura"}, {S_IWOTH, 'w', "gravação"}, {S_IXOTH, 'x', "passagem"}};
    QString letters;
    QStringList names;
    for (const Right &r : rights) {
        if (!(mode & (r.bit << shift))) {
            letters += QLatin1Char(r.letter);
            names << QString::fromUtf8(r.name);
        }
    }
    if (letters.isEmpty()) {
        // The bits allow it and the system refused all the same (an access
        // list): reading is what was refused.
        letters = QStringLiteral("r");
        names = QStringList{QStringLiteral("leitura")};
    }
    const QString last = names.takeLast();
    return {QString(QLatin1Char(who)) + QLatin1Char('+') + letters,
            names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last};
}

// `text` as one word of the shell, taken literally whatever it holds: in
// single quotes, a single quote in it written as '\''.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Why the folder cannot be taken after `result`, and what to do about it;
// empty when it can be (or when no lock can be had there at all, which does
// not stop the start).
QString folderClaimRefusal(const FolderLock &lock, FolderLock::Result result)
{
    const QString folder = QDir::toNativeSeparators(lock.folderPath());
    switch (result) {
    case FolderLock::Acquired:
    case FolderLock::Unavailable:
        return QString();
    case FolderLock::HeldElsewhere:
        return QStringLiteral("Outra cópia do Quelvo Show já está aberta nesta pasta de trabalho, em outra sessão "
                              "ou por outro usuário:\n%1\n\nDuas cópias na mesma pasta gravariam uma por cima do "
                              "trabalho da outra. Use a cópia que já está aberta, ou feche-a e abra o programa de novo.")
            .arg(folder);
    case FolderLock::Unreadable:
        break;
    }
    const uid_t uid = ::geteuid();
    const passwd *pw = ::getpwuid(uid);
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
    const QString head = QStringLiteral("A pasta de trabalho não pode ser lida pelo usuário %1:\n%2\n\nSem ler a "
                                        "pasta, o Quelvo Show não consegue garantir que só uma cópia trabalhe nela, e "
                                        "duas cópias na mesma pasta gravariam uma por cima do trabalho da outra. O "
                                        "programa termina sem gravar nada.\n\n").arg(user, folder);
    // The rights that count for this user: the owner's, the group's or the
    // others'. A folder that cannot even be looked at lies behind a folder
    // this user may not pass.
    struct stat st;
    if (::stat(QFile::encodeName(lock.folderPath()).constData(), &st) != 0)
        return head + QStringLiteral("Dê ao usuário %1 permissão de leitura na pasta (e permissão de passagem nas "
                                     "pastas acima dela) e abra o programa de novo.").arg(user);
    std::vector<gid_t> groups(std::max(::getgroups(0, nullptr), 0) + 1);
    groups.resize(std::max(::getgroups(int(groups.size()), groups.data()), 0));
    const bool owner = st.st_uid == uid;
    const bool inGroup = st.st_gid == ::getegid()
        || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    const FolderRights lacking = rightsLacking(st.st_mode, owner ? 'u' : inGroup ? 'g' : 'o');
    const QString command = QStringLiteral("chmod %1 %2").arg(lacking.chmodArgument, shellQuoted(folder));
    return head
           + QStringLiteral("Dê ao usuário %1 permissão de %2 na pasta e abra o programa de novo. %3\n\n%4")
                 .arg(user, lacking.names,
                      owner ? QStringLiteral("Ela pode ser dada com este comando:")
                            : QStringLiteral("O dono da pasta ou o administrador pode dá-la com este comando:"),
                      command);
}

} // namespace

std::optional<int> ClaimWorkingFolder(FolderLock &lock)
{
    const FolderLock::Result result = lock.acquire();
    const QString text = folderClaimRefusal(lock, result);
    if (text.isEmpty())
        return std::nullopt;
    // Also on the console or the session's log, where the box may not be seen.
    std::fputs(text.toUtf8().append('\n').constData(), stderr);
    std::fflush(stderr);
    if (result == FolderLock::HeldElsewhere) {
        // The folder is in use as it should be: this copy is simply not needed.
        MessageBox(text, applicationTitle(), MB_OK_INFO);
        return 0;
    }
    showErrorBox(text);
    return 1;
}

int RunShow(int argc, char **argv)
{
    g_nextHandler = qInstallMessageHandler(leaveOutRuntimeFolderWarning);

    // Another instance running: end at once, silently.
    SingleInstance instance(applicationTitle());
    if (!instance.acquire())
        return 0;

    // Without a graphical session Qt would abort with an English message:
    // the program says why it cannot start, in the words of run.sh.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString noDisplay = missingDisplayMessage(arguments, QProcessEnvironment::systemEnvironment());
    if (!noDisplay.isEmpty()) {
        std::fputs(noDisplay.toUtf8().constData(), stderr);
        return 1;
    }

    // The application object and its title.
    QApplication app(argc, argv);
    InitShowApplication();

    // One copy per working folder, whatever the session: a copy of another
    // session that has the folder already keeps it, and this one ends; so
    // does a copy that cannot lock the folder because it may not read it.
    FolderLock folder(QDir::currentPath());
    if (const std::optional<int> refused = ClaimWorkingFolder(folder))
        return *refused;

    // The exit question decides when the program ends, not the last window.
    app.setQuitOnLastWindowClosed(false);

    // The data module and the windows, in order.
    if (!CreateShowObjects())
        return 1;

    // The message loop, with the main window on screen.
    FormMenu->show();
    g_inShowLoop = true;
    const int rc = app.exec();
    g_inShowLoop = false;

    // Every window and the data module go (open tables are written back).
    DestroyShowObjects();
    return rc;
}
