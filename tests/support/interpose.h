#pragma once
// The libc calls that decide what reaches the disk, seen and steered by a test.
//
// A test program linked with the `quelvo_interpose` object library
// (`target_link_libraries(<test> PRIVATE quelvo_interpose)` in its area's
// CMakeLists.txt) defines write, fsync, fdatasync, rename and unlink itself;
// each calls the real function (dlsym(RTLD_NEXT)) unless a hook says
// otherwise. The program's own code, Qt and SQLite all pass by here, from
// every thread (writes to the standard streams too: fd 0-2). Calls not
// listed (renameat2, unlinkat, close...) are not seen.
//
//   interpose::Scope scope(hook, observer);
//
// While a Scope lives, every call is first shown to `hook`, which answers 0
// to let the call through or an errno to make it fail with (the real call is
// then not made), and after it is shown to `observer` with its outcome. A
// Scope given no hook (or no observer) keeps the one of the Scope around it;
// its end restores what was there before it, so a Scope made in a test
// function (or kept from init() to cleanup()) leaves nothing behind. The
// calls a hook or an observer makes itself (reading or copying files) go
// straight through. Install scopes from the test's own thread.
//
// Examples:
//   // The folder sync after "premios.cds" is renamed fails (a stick pulled).
//   interpose::Scope pulled(interpose::failFolderSyncAfterRename(QStringLiteral("premios.cds")));
//
//   // The order of the writes, syncs and renames.
//   QStringList seen;
//   interpose::Scope order({}, [&](const interpose::Event &e) { if (e.ok()) seen << e.describe(); });
//
//   // The folder as a power cut right after each rename would leave it.
//   interpose::Scope cuts({}, [&](const interpose::Event &e) {
//       if (e.call == interpose::Call::Rename && e.ok()) copies << copyOfTheFolder();
//   });
#include <QString>

#include <cerrno>
#include <functional>
#include <string>

namespace interpose {

enum class Call { Write, Fsync, Fdatasync, Rename, Unlink };

struct Event {
    Call call;
    int fd = -1;           // write, fsync, fdatasync: the descriptor (-1 for rename, unlink)
    std::string path;      // the file of the descriptor (from /proc/self/fd), the file renamed, the file unlinked
    std::string to;        // rename: the name it gets
    bool folder = false;   // fsync, fdatasync: the descriptor is a folder
    int error = 0;         // observers: 0 when the call succeeded, else its errno

    bool ok() const { return error == 0; }
    bool isSync() const { return call == Call::Fsync || call == Call::Fdatasync; }
    bool isFolderSync() const { return isSync() && folder; }
    QString name() const;     // the bare file name of `path`
    QString toName() const;   // the bare file name of `to`
    // "fsync Validadas.cds", "rename ~tmp123 -> premios.cds", "fsync folder x", ...
    QString describe() const;
};

// 0: let the call through; an errno: the call fails with it.
using Hook = std::function<int(const Event &)>;
// Told of each call after it, with `error` set.
using Observer = std::function<void(const Event &)>;

class Scope {
public:
    explicit Scope(Hook hook = {}, Observer observer = {});
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Hook m_oldHook;
    Observer m_oldObserver;
};

// The rename onto a file of this bare name fails with `error`.
Hook failRenameTo(const QString &name, int error = EIO);
// The folder sync that follows the first rename onto a file of this bare
// name fails with `error`; the rename itself is made. Once only: every other
// call goes through (a second write of the file succeeds).
Hook failFolderSyncAfterRename(const QString &name, int error = EIO);

// The sync (fsync or fdatasync) of a file of this bare name fails with
// `error`: every one, or with `once` only the first (a disk that fails
// once; every other call goes through).
Hook failSyncOf(const QString &name, bool once = false, int error = EIO);

// The file an open descriptor stands for ("" when unknown), and whether it is a folder.
std::string pathOf(int fd);
bool isFolder(int fd);

} // namespace interpose
