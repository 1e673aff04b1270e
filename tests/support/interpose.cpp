// The interposed libc calls of interpose.h. They are defined in the test
// program itself (an object library, not a shared one), so that they come
// before libc (and before the sanitizers' own wrappers) for every caller,
// and RTLD_NEXT finds the function they stand in front of.
#include "support/interpose.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace interpose {
namespace {

// Stands in front of libc's write, fsync, fdatasync, rename and unlink. Each wrapper finds the
// real function once through RTLD_NEXT. While a hook or observer is installed, the wrapper builds
// an Event for the call, asks the hook whether to fail it, makes the real call otherwise, and then
// tells the observer the outcome. Scope swaps the process-wide hook and observer in and puts the
// previous pair back when it ends, so scopes must end in the reverse order they were made. A
// thread-local flag lets a hook's or observer's own file calls skip all of this.
Hook g_hook;
Observer g_observer;
// Set while a hook or an observer runs: its own calls go straight through.
thread_local bool t_inside = false;

template <typename Fn>
Fn realFunction(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Without a hook or observer, or while one is running on this thread, wrappers call straight
// through and build no Event, so they also skip the /proc readlink and fstat.
bool watching()
{
    return !t_inside && (g_hook || g_observer);
}

// Asks the hook: 0, or the errno the call fails with.
int ask(const Event &e)
{
    if (!g_hook)
        return 0;
    t_inside = true;
    const int err = g_hook(e);
    t_inside = false;
    return err;
}

void tell(Event &e, int error)
{
    if (!g_observer)
        return;
    e.error = error;
    t_inside = true;
    g_observer(e);
    t_inside = false;
}

// Runs `real` for the call `e`, unless the hook fails it; the errno the
// caller sees is the call's own (or the hook's).
template <typename R, typename Real>
R through(Event &e, Real &&real)
{
    // errno is saved before the hook is asked and restored before the real call, so the caller
    // sees the real call's errno, not leftovers from the hook. A refusal returns -1 with the
    // hook's errno, as libc does on failure.
    const int before = errno;
    if (const int err = ask(e); err != 0) {
        tell(e, err);
        errno = err;
        return R(-1);
    }
    errno = before;
    const R rc = real();
    const int after = errno;
    // The observer gets an errno only when the real call returned a negative value; a success
    // reports 0 even if errno was left set.
    tell(e, rc < 0 ? after : 0);
    errno = after;
    return rc;
}

Event fdEvent(Call call, int fd)
{
    Event e{call};
    e.fd = fd;
    e.path = pathOf(fd);
    // Only syncs report folder, so writes skip the fstat; an fsync on a directory descriptor gets
    // folder true and so matches isFolderSync.
    e.folder = call != Call::Write && isFolder(fd);
    return e;
}

QString bareName(const std::string &path)
{
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

} // namespace

QString Event::name() const
{
    return bareName(path);
}

QString Event::toName() const
{
    return bareName(to);
}

QString Event::describe() const
{
    switch (call) {
    case Call::Write:
        return QStringLiteral("write ") + name();
    case Call::Fsync:
    case Call::Fdatasync:
        return QLatin1String(call == Call::Fsync ? "fsync " : "fdatasync ") + (folder ? QStringLiteral("folder ") : QString())
               + name();
    case Call::Rename:
        return QStringLiteral("rename %1 -> %2").arg(name(), toName());
    case Call::Unlink:
        return QStringLiteral("unlink ") + name();
    }
    return QString();
}

// An empty hook or observer keeps the outer one in force, but the old pair is saved either way and
// restored by the destructor.
Scope::Scope(Hook hook, Observer observer) : m_oldHook(g_hook), m_oldObserver(g_observer)
{
    if (hook)
        g_hook = std::move(hook);
    if (observer)
        g_observer = std::move(observer);
}

Scope::~Scope()
{
    g_hook = std::move(m_oldHook);
    g_observer = std::move(m_oldObserver);
}

Hook failRenameTo(const QString &name, int error)
{
    return [name, error](const Event &e) { return e.call == Call::Rename && e.toName() == name ? error : 0; };
}

Hook failFolderSyncAfterRename(const QString &name, int error)
{
    enum { Waiting, Armed, Done };
    // Starts Waiting; a rename onto the name arms it, and the next folder sync fails once and sets
    // Done. After that every call returns 0. A folder sync before the rename passes.
    return [name, error, state = Waiting](const Event &e) mutable {
        if (state == Waiting && e.call == Call::Rename && e.toName() == name)
            state = Armed;
        else if (state == Armed && e.isFolderSync()) {
            state = Done;
            return error;
        }
        return 0;
    };
}

Hook failSyncOf(const QString &name, bool once, int error)
{
    return [name, once, error, failed = false](const Event &e) mutable {
        // With once, the first failure sets failed and later syncs of the name pass; folder syncs
        // never match, even of a folder with that name.
        if (!e.isSync() || e.folder || e.name() != name || (once && failed))
            return 0;
        failed = true;
        return error;
    };
}

std::string pathOf(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink does not add a terminator, so n bounds the string. A closed descriptor gives -1 and
    // so an empty path.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

bool isFolder(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace interpose

using namespace interpose;

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
    // The static is set on this function's first call, so dlsym runs once per wrapped function.
    static const auto real = realFunction<ssize_t (*)(int, const void *, size_t)>("write");
    if (!watching())
        return real(fd, buf, count);
    Event e = fdEvent(Call::Write, fd);
    return through<ssize_t>(e, [&] { return real(fd, buf, count); });
}

extern "C" int fsync(int fd)
{
    static const auto real = realFunction<int (*)(int)>("fsync");
    if (!watching())
        return real(fd);
    Event e = fdEvent(Call::Fsync, fd);
    return through<int>(e, [&] { return real(fd); });
}

extern "C" int fdatasync(int fd)
{
    static const auto real = realFunction<int (*)(int)>("fdatasync");
    if (!watching())
        return real(fd);
    Event e = fdEvent(Call::Fdatasync, fd);
    return through<int>(e, [&] { return real(fd); });
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto real = realFunction<int (*)(const char *, const char *)>("rename");
    if (!watching())
        return real(from, to);
    Event e{Call::Rename};
    e.path = from;
    e.to = to;
    return through<int>(e, [&] { return real(from, to); });
}

extern "C" int unlink(const char *path) noexcept
{
    static const auto real = realFunction<int (*)(const char *)>("unlink");
    if (!watching())
        return real(path);
    Event e{Call::Unlink};
    e.path = path;
    return through<int>(e, [&] { return real(path); });
}
