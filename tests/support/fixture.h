#pragma once
// Test helpers: a scratch working folder with the show's data module (and,
// when asked, every window), and answering modal boxes (boxes.h).
#include "app/ShowApp.h"
#include "data/UnitDM.h"
#include "platform/database.h"
#include "platform/sound.h"
#include "platform/table.h"
#include "UnitCart.h"
#include "support/boxes.h"
#include "support/scratch.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Fills the card bank once per test process.
inline void ensureCardBankFilled()
{
    static bool filled = false;
    if (!filled) {
        fillCardBank();
        filled = true;
    }
}

// The rows of a table, one text per row ("1|Carro|15"; dates as 2026-12-13).
inline QStringList rowTexts(const DataSet &t)
{
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.fieldCount(); ++c) {
            const QVariant v = t.valueAt(r, c);
            cells << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// What the disk holds of a table file now, read beside the open tables:
// what a kill of the program at this moment would leave.
inline QStringList rowsOnDisk(const QString &name)
{
    Table t;
    t.setFileName(name);
    t.open();
    const QStringList rows = rowTexts(t);
    t.closeWithoutWriting();
    return rows;
}

// A table's file opened on its own, beside the data module's tables.
inline std::unique_ptr<Table> openTableFile(const QString &name)
{
    auto t = std::make_unique<Table>();
    t->setFileName(name);
    t->open();
    return t;
}

// The data module alone, or the whole program's objects, in a scratch folder.
// Sounds go to a recording player.
class ShowFixture {
public:
    enum What { DataModuleOnly, AllWindows };
    explicit ShowFixture(What what = AllWindows, std::function<void(const QString &)> prepareFolder = {})
    {
        ensureCardBankFilled();
        setSoundPlayer(&sounds);
        if (prepareFolder) {
            prepareFolder(folder.path());
            // A folder holding a show has its database: without one, the
            // start would tell that it is missing.
            if (!QFile::exists(folder.file(QStringLiteral("RegShow.db")))) {
                Connection db;
                db.open(folder.file(QStringLiteral("RegShow.db")), QByteArrayLiteral("mirtaz"));
            }
        }
        if (what == AllWindows) {
            ok = CreateShowObjects();
        } else {
            DM = new TDM(QByteArrayLiteral("mirtaz"));
            ok = true;
        }
        m_all = what == AllWindows;
    }
    ~ShowFixture()
    {
        if (m_all)
            DestroyShowObjects();
        else {
            delete DM;
            DM = nullptr;
        }
        setSoundPlayer(nullptr);
    }
    ScratchFolder folder;
    RecordingSoundPlayer sounds;
    bool ok = false;
private:
    bool m_all = false;
};
