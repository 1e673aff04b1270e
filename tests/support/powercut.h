#pragma once
// A power cut, modelled for tests: each file of a folder comes back with the
// content it had at its last successful sync, under the names the folder had
// at its last successful sync.
//
//   PowerCut cut(folder);   // what the folder holds now counts as on the disk
//   interpose::Scope disk(hook, cut.observer());   // follows syncs, renames, unlinks
//   ... the program works ...
//   ScratchFolder after;
//   cut.leaveIn(after.path());   // what a power cut at this moment leaves
//
// A file made after the model started is there only once a sync of the
// folder confirmed its name (a rename moves a name; the folder's sync makes
// it last); a file whose data no sync confirmed comes back empty. The
// database's shared index (-shm) is never left: a start rebuilds it.
#include "support/interpose.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <memory>

class PowerCut {
public:
    explicit PowerCut(const QString &folder) : m_state(std::make_shared<State>())
    {
        m_state->folder = QFileInfo(folder).canonicalFilePath();
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const int id = m_state->newFile();
            m_state->live.insert(name, id);
            QFile f(dir.filePath(name));
            m_state->synced.insert(id, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        m_state->lasting = m_state->live;
    }

    // For interpose::Scope: follows the calls that reach the disk.
    interpose::Observer observer() const
    {
        return [state = m_state](const interpose::Event &e) { state->follow(e); };
    }

    // A file the test itself moves out of the folder for a while (to make it
    // unreachable) and puts back: for the disk it never left its place.
    void treatAsStaying(const QString &name) const { m_state->staying << name; }

    // Writes into `to` (an empty folder) what a power cut now leaves.
    void leaveIn(const QString &to) const
    {
        for (auto it = m_state->lasting.cbegin(); it != m_state->lasting.cend(); ++it) {
            if (it.key().endsWith(QLatin1String("-shm")))
                continue;
            QFile f(QDir(to).filePath(it.key()));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(m_state->synced.value(it.value()));
        }
    }

private:
    struct State {
        QString folder;
        int ids = 0;
        QHash<QString, int> live;      // name -> file, as the folder stands
        QHash<QString, int> lasting;   // name -> file, as the folder's last sync left it
        QHash<int, QByteArray> synced; // file -> its content at its last sync
        QStringList staying;           // names a test moves out and back: for the disk, they stay

        int newFile() { return ++ids; }

        // The bare name of a path in the folder; empty for a path elsewhere.
        QString nameIn(const std::string &path) const
        {
            const QFileInfo fi(QFile::decodeName(QByteArray::fromStdString(path)));
            return QFileInfo(fi.absolutePath()).canonicalFilePath() == folder ? fi.fileName() : QString();
        }

        int fileNamed(const QString &name)
        {
            if (!live.contains(name))
                live.insert(name, newFile());
            return live.value(name);
        }

        void follow(const interpose::Event &e)
        {
            if (!e.ok())
                return;
            if (e.isFolderSync()) {
                if (QFileInfo(QFile::decodeName(QByteArray::fromStdString(e.path))).canonicalFilePath() != folder)
                    return;
                // Names made by calls not followed (a new file) count too.
                const QStringList names =
                    QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
                QHash<QString, int> now;
                for (const QString &name : names)
                    now.insert(name, fileNamed(name));
                for (const QString &name : std::as_const(staying))
                    if (!now.contains(name) && live.contains(name))
                        now.insert(name, live.value(name));
                live = now;
                lasting = live;
            } else if (e.isSync()) {
                const QString name = nameIn(e.path);
                if (name.isEmpty())
                    return;
                QFile f(QDir(folder).filePath(name));
                if (f.open(QIODevice::ReadOnly))
                    synced.insert(fileNamed(name), f.readAll());
            } else if (e.call == interpose::Call::Rename) {
                const QString from = nameIn(e.path);
                const QString to = nameIn(e.to);
                if (from.isEmpty() || to.isEmpty())
                    return;
                const int id = fileNamed(from);
                live.remove(from);
                live.insert(to, id);
            } else if (e.call == interpose::Call::Unlink) {
                live.remove(nameIn(e.path));
            }
        }
    };
    std::shared_ptr<State> m_state;
};
