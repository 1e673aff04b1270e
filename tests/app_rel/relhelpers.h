/*
 * Builds the dataset files that the draw-report tests read, and reads them back. writeDados makes
 * a one-row event record, writeSorteio makes one row per prize with its called and taken-back
 * balls, and writeGanha makes one prize's winners file. writeGarbage writes bytes that are not a
 * dataset, for the unreadable-file cases. Each table writer builds its file under the given
 * folder, or under the bare name when the folder is empty, and closes it before returning.
 * readRows turns a file into name-to-value maps, and numbersFrom builds the zero-padded card
 * numbers that the winners carry.
 */
#pragma once
// Fixture files for the draw report: event record, draw state, winners files.
#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "platform/table.h"
#include "support/eventdata.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// One prize's draw state as writeSorteio stores it. premio is the prize's number, nome its name
// and dezenas how many numbers a card needs for it. Only balls 1 to 75 are ever written, so a key
// outside that range is ignored. Tests fill it by aggregate initialisation in member order, so
// reordering the members changes what those braces mean.
struct PrizeState {
    int premio = 0;
    QString nome;
    int dezenas = 5;
    QMap<int, QString> balls;   // ball -> time text "hh:mm:ss"
    QList<int> undone;          // balls called and taken back (D "N", H ten blanks)
};

// One row of a winners file. Tests brace-initialise the first five members by position (numero,
// numbers, lote, lan, regional), so their order must stay as it is; the six personal-data strings
// are set by name afterwards.
struct Winner {
    QString numero;
    QStringList numbers;   // N1..
    int lote = 0;
    int lan = 0;
    QVariant regional = 0;
    QString nome, endereco, bairro, cidade, fone, vendedor;
};

// With an empty folder the bare name is returned unchanged, so the file is resolved against the
// current directory; inFolder("x", "dados.cds") gives "x/dados.cds".
inline QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

inline void writeDados(const QString &folder, const QDate &date, const QString &chances)
{
    Table t;
    t.setFileName(inFolder(folder, QStringLiteral("dados.cds")));
    TDM::defineDados(&t);
    t.createDataSet();
    t.append();
    t.fieldByName(QStringLiteral("Data")).setAsDate(date);
    t.fieldByName(QStringLiteral("Chances")).setAsString(chances);
    t.post();
    t.close();
}

inline void writeSorteio(const QString &folder, const QList<PrizeState> &prizes)
{
    Table t;
    t.setFileName(inFolder(folder, QStringLiteral("Sorteio.cds")));
    t.setIndexFieldNames(QStringLiteral("Premio"));
    TDM::defineSorteio(&t);
    t.createDataSet();
    for (const PrizeState &p : prizes) {
        t.append();
        setPrizeFields(t, p.premio, p.nome, p.dezenas);
        t.fieldByName(QStringLiteral("Situacao")).setAsString(QStringLiteral("Encerrado"));
        // Every ball from 1 to 75 gets its D flag. An H time is written only for a called ball, or
        // as ten blanks for a ball taken back; any other H is left as the definition makes it. A
        // ball that is both called and taken back is written as called.
        for (int n = 1; n <= 75; ++n) {
            const bool drawn = p.balls.contains(n);
            t.fieldByName(QStringLiteral("D%1").arg(n)).setAsString(drawn ? QStringLiteral("S") : QStringLiteral("N"));
            if (drawn)
                t.fieldByName(QStringLiteral("H%1").arg(n)).setAsString(p.balls.value(n));
            else if (p.undone.contains(n))
                t.fieldByName(QStringLiteral("H%1").arg(n)).setAsString(QString(10, QLatin1Char(' ')));
        }
        t.post();
    }
    t.close();
}

// With indexed false the rows stay in the order given, which is how tests build a file in the
// order of a scan rather than sorted by Numero.
inline void writeGanha(const QString &folder, int premio, const QList<Winner> &winners, bool indexed = true)
{
    Table t;
    t.setFileName(inFolder(folder, ganhaFileName(premio)));
    if (indexed)
        t.setIndexFieldNames(QStringLiteral("Numero"));
    defineGanhaFields(&t);
    t.createDataSet();
    for (const Winner &w : winners) {
        t.append();
        t.fieldByName(QStringLiteral("Numero")).setAsString(w.numero);
        // Only the first 15 numbers are stored. A shorter list leaves the remaining N fields at
        // their defaults, so a five-number card fills N1 to N5 only.
        for (int i = 0; i < w.numbers.size() && i < 15; ++i)
            t.fieldByName(QStringLiteral("N%1").arg(i + 1)).setAsString(w.numbers[i]);
        t.fieldByName(QStringLiteral("Lote")).setAsInteger(w.lote);
        t.fieldByName(QStringLiteral("Lan")).setAsInteger(w.lan);
        // setValue stores the QVariant as given, so a Regional that is null or an integer both
        // reach the file.
        t.fieldByName(QStringLiteral("Regional")).setValue(w.regional);
        t.fieldByName(QStringLiteral("Nome")).setAsString(w.nome);
        t.fieldByName(QStringLiteral("Endereco")).setAsString(w.endereco);
        t.fieldByName(QStringLiteral("Bairro")).setAsString(w.bairro);
        t.fieldByName(QStringLiteral("Cidade")).setAsString(w.cidade);
        t.fieldByName(QStringLiteral("Fone")).setAsString(w.fone);
        t.fieldByName(QStringLiteral("Vendedor")).setAsString(w.vendedor);
        t.post();
    }
    t.close();
}

// A failed open writes nothing and reports nothing. The text followed by two control bytes is not
// a dataset, and tests recognise it afterwards by its leading "isto nao".
inline void writeGarbage(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write("isto nao e um arquivo de dados\n\x01\x02");
}

// Every row of a dataset file in its index order, as field name -> value.
inline QList<QVariantMap> readRows(const QString &path, const QString &index = QString())
{
    Table t;
    t.setFileName(path);
    if (!index.isEmpty())
        t.setIndexFieldNames(index);
    t.open();
    QList<QVariantMap> rows;
    for (int r = 0; r < t.recordCount(); ++r) {
        QVariantMap m;
        for (int c = 0; c < t.fieldCount(); ++c)
            m.insert(t.fieldDefs()[size_t(c)].name, t.valueAt(r, c));
        rows << m;
    }
    t.DataSet::close();
    return rows;
}

// Zero-pads to two digits: numbersFrom(3, 4, 5) gives "03", "07", "11", "15", "19". A value of 100
// or more would come out three characters wide.
inline QStringList numbersFrom(int first, int step, int count)
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << QStringLiteral("%1").arg(first + i * step, 2, 10, QLatin1Char('0'));
    return l;
}
