#pragma once
// Helpers shared by the dataset tests: a scratch working folder per test
// function and tables of the shapes the program uses.
#include "platform/table.h"
#include "support/scratch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A test class whose test functions each run in a fresh scratch working
// folder, `m_dir`.
class ScratchDirTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<ScratchFolder> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchFolder>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }
};

// The movement's shape: Numero, Digito, Lote, Lan, CodAut (text 5), Regional.
inline void defineMovement(Table &t)
{
    t.clearFieldDefs();
    t.addFieldDef(QStringLiteral("Numero"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Digito"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("Lan"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("CodAut"), FieldType::String, 5);
    t.addFieldDef(QStringLiteral("Regional"), FieldType::Integer);
}

inline void appendMovement(DataSet &t, int numero, int lote, int lan, const QString &codAut = QString(), int regional = 0)
{
    t.append();
    t.fieldByName(QStringLiteral("Numero")).setAsInteger(numero);
    t.fieldByName(QStringLiteral("Digito")).setAsInteger(numero % 10);
    t.fieldByName(QStringLiteral("Lote")).setAsInteger(lote);
    t.fieldByName(QStringLiteral("Lan")).setAsInteger(lan);
    t.fieldByName(QStringLiteral("CodAut")).setAsString(codAut);
    t.fieldByName(QStringLiteral("Regional")).setAsInteger(regional);
    t.post();
}

// The prize table's shape: Premio, NomePremio (text 60), Dezenas.
inline void definePrizes(Table &t)
{
    t.clearFieldDefs();
    t.addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("NomePremio"), FieldType::String, 60);
    t.addFieldDef(QStringLiteral("Dezenas"), FieldType::Integer);
}

inline void appendPrize(DataSet &t, int premio, const QString &nome, int dezenas = 15)
{
    t.append();
    t.fieldByName(QStringLiteral("Premio")).setAsInteger(premio);
    t.fieldByName(QStringLiteral("NomePremio")).setAsString(nome);
    t.fieldByName(QStringLiteral("Dezenas")).setAsInteger(dezenas);
    t.post();
}

// Prizes step, 2*step, ..., n*step named P<number>, of 15 and 5 numbers in
// turn, in an in-memory table indexed on Premio; the cursor on the first.
inline void fillPrizes(Table &t, int n, int step = 1)
{
    definePrizes(t);
    t.setIndexFieldNames(QStringLiteral("Premio"));
    t.createDataSet();
    for (int i = 1; i <= n; ++i)
        appendPrize(t, i * step, QStringLiteral("P%1").arg(i * step), i % 2 ? 15 : 5);
    t.first();
}

// Writes "premios.cds" with prizes 1..n named P1..Pn.
inline void writePrizeFile(int n, const QString &name = QStringLiteral("premios.cds"))
{
    Table t;
    t.setFileName(name);
    definePrizes(t);
    t.createDataSet();
    for (int i = 1; i <= n; ++i)
        appendPrize(t, i, QStringLiteral("P%1").arg(i));
    t.close();
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}
