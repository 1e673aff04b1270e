/*
 * Defines the field sets of the per-prize winners files, the combined winners table and the
 * call-order table, and moves data between them for the draw report. winnerRows reads one prize's
 * winners dataset by column index, sorts it by card number text and numbers the rows from 1.
 * appendTodosGRows posts those rows into a table already defined by defineTodosG, and
 * readTodosGRow reads one row back. The draw state's current record gives the called balls through
 * its D fields and their call times through its H fields; ballsInDrawOrder sorts them by time and
 * ballLines splits them into three report lines. readWinnersPersonalData keeps the personal fields
 * of an existing winners file, keyed by card number.
 */
#include "drawreport.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/table.h"

#include <algorithm>
#include <array>

namespace {

// This order sets the column order in both table definitions and in the list winnerPersonalFields
// returns.
const char *const kPersonalFields[] = {"Nome", "Endereco", "Bairro", "Cidade", "Fone", "Vendedor"};

QString textAt(const DataSet::Record &r, int column)
{
    // A column out of range, including -1 from a missing field, and a null value both read as an
    // empty string.
    if (column < 0 || column >= int(r.size()) || r[size_t(column)].isNull())
        return QString();
    return r[size_t(column)].toString();
}

int requireField(const DataSet &ds, const QString &name)
{
    const int i = ds.fieldIndex(name);
    // Raises EDatabaseError naming the missing field, so winnerRows fails before it builds any
    // row.
    if (i < 0)
        throw EDatabaseError(QStringLiteral("O arquivo de ganhadores não tem o campo '%1'.").arg(name));
    return i;
}

} // namespace

QString ganhaFileName(int premio)
{
    // For prize 3 this gives "ganha3.cds".
    return QStringLiteral("ganha%1.cds").arg(premio);
}

// The winner's personal data, as the reports window takes it.
static void addPersonalFields(Table *t)
{
    // Must keep one size per name in kPersonalFields, because the index walks both lists together.
    static const int sizes[] = {60, 40, 30, 30, 60, 30};
    int i = 0;
    for (const char *f : kPersonalFields)
        t->addFieldDef(QString::fromLatin1(f), FieldType::String, sizes[i++]);
}

void defineTodosG(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("Premio"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Ordem"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Numero"), FieldType::String, 10);
    t->addFieldDef(QStringLiteral("Pedras"), FieldType::String, 50);
    addPersonalFields(t);
    t->addFieldDef(QStringLiteral("Regional"), FieldType::Integer);
}

void defineGanhaFields(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("Numero"), FieldType::String, 10);
    // N1..N15 hold a winner's numbers, two characters each.
    for (int i = 1; i <= 15; ++i)
        t->addFieldDef(QStringLiteral("N%1").arg(i), FieldType::String, 2);
    t->addFieldDef(QStringLiteral("Lote"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Lan"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("Pontos"), FieldType::Integer);
    addPersonalFields(t);
    t->addFieldDef(QStringLiteral("Regional"), FieldType::Integer);
}

const QStringList &winnerPersonalFields()
{
    static const QStringList names = [] {
        QStringList l;
        for (const char *f : kPersonalFields)
            l << QString::fromLatin1(f);
        return l;
    }();
    return names;
}

WinnersPersonalData readWinnersPersonalData(const QString &fileName)
{
    WinnersPersonalData data;
    // A missing file gives empty data, not an error.
    if (!fileExists(fileName))
        return data;
    QList<QVariantList> rows;
    try {
        // Each row holds Numero at index 0, followed by the personal values in
        // winnerPersonalFields order.
        rows = Table::readRowsWithValues(fileName, QStringList{QStringLiteral("Numero")} + winnerPersonalFields(),
                                         winnerPersonalFields());
    } catch (const AppError &) {
        return data;   // a damaged file holds nothing to carry over
    }
    for (const QVariantList &row : std::as_const(rows)) {
        if (row[0].isNull())
            continue;   // no winner without its card (a file without Numero)
        QStringList values;
        for (int i = 1; i < row.size(); ++i)
            values << row[i].toString();
        // The key is the card's Numero text, and the values stay in winnerPersonalFields order.
        data.insert(row[0].toString(), values);
    }
    return data;
}

void defineOrdem(Table *t)
{
    t->clearFieldDefs();
    t->addFieldDef(QStringLiteral("Hora"), FieldType::String, 10);
    t->addFieldDef(QStringLiteral("Dezena"), FieldType::String, 2);
}

QString missingWinnersField(const DataSet &ds)
{
    // Names are checked in this order and the first missing one is returned; an empty result means
    // every field is present.
    QStringList names{QStringLiteral("Numero")};
    for (int i = 1; i <= 15; ++i)
        names << QStringLiteral("N%1").arg(i);
    names << QStringLiteral("Lote") << QStringLiteral("Lan");
    for (const char *f : kPersonalFields)
        names << QString::fromLatin1(f);
    names << QStringLiteral("Regional");
    for (const QString &n : names)
        if (ds.fieldIndex(n) < 0)
            return n;
    return QString();
}

QString missingDrawStateField(const DataSet &ds)
{
    QStringList names{QStringLiteral("Premio"), QStringLiteral("NomePremio"), QStringLiteral("Dezenas")};
    // The pairs D1, H1, D2, H2 .. D75, H75 follow the three header fields.
    for (int n = 1; n <= 75; ++n)
        names << QStringLiteral("D%1").arg(n) << QStringLiteral("H%1").arg(n);
    for (const QString &n : names)
        if (ds.fieldIndex(n) < 0)
            return n;
    return QString();
}

QString joinPedras(const QStringList &numbers, int dezenas)
{
    auto part = [&](int from, int to) {
        QStringList p;
        for (int i = from; i <= to; ++i)
            p << numbers.value(i - 1);
        return p.join(QLatin1Char(' '));
    };
    QString s = part(1, 5);
    // For dezenas 10 the text is numbers 1..5, a space, then 6..10. Numbers 11..15 join only when
    // dezenas exceeds 10.
    if (dezenas > 5)
        s += QLatin1Char(' ') + part(6, 10);
    if (dezenas > 10)
        s += QLatin1Char(' ') + part(11, 15);
    return s;
}

std::vector<TodosGRow> winnerRows(int premio, int dezenas, const DataSet &ganha)
{
    // All columns are looked up before any record is read, so one missing field fails the whole
    // call.
    const int cNumero = requireField(ganha, QStringLiteral("Numero"));
    std::array<int, 15> cN{};
    for (int i = 0; i < 15; ++i)
        cN[size_t(i)] = requireField(ganha, QStringLiteral("N%1").arg(i + 1));
    const int cNome = requireField(ganha, QStringLiteral("Nome"));
    const int cEndereco = requireField(ganha, QStringLiteral("Endereco"));
    const int cBairro = requireField(ganha, QStringLiteral("Bairro"));
    const int cCidade = requireField(ganha, QStringLiteral("Cidade"));
    const int cFone = requireField(ganha, QStringLiteral("Fone"));
    const int cVendedor = requireField(ganha, QStringLiteral("Vendedor"));
    const int cRegional = requireField(ganha, QStringLiteral("Regional"));

    const int n = ganha.recordCount();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // Winners by their Numero text (as the file's index lists them); a stable
    // sort, so a file already in that order keeps it exactly.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Numero values are compared as text, not as numbers.
        return textAt(ganha.recordAt(a), cNumero) < textAt(ganha.recordAt(b), cNumero);
    });

    std::vector<TodosGRow> rows;
    rows.reserve(size_t(n));
    int ordem = 0;
    for (int i : order) {
        const DataSet::Record &r = ganha.recordAt(i);
        TodosGRow row;
        row.premio = premio;
        // Ordem counts from 1 in sorted order.
        row.ordem = ++ordem;
        row.numero = textAt(r, cNumero);
        QStringList numbers;
        for (int c : cN)
            numbers << textAt(r, c);
        row.pedras = joinPedras(numbers, dezenas);
        row.nome = textAt(r, cNome);
        row.endereco = textAt(r, cEndereco);
        row.bairro = textAt(r, cBairro);
        row.cidade = textAt(r, cCidade);
        row.fone = textAt(r, cFone);
        row.vendedor = textAt(r, cVendedor);
        // Regional is kept as the raw value, or null when the record is too short.
        row.regional = cRegional < int(r.size()) ? r[size_t(cRegional)] : QVariant();
        rows.push_back(std::move(row));
    }
    return rows;
}

void appendTodosGRows(Table &todosG, const std::vector<TodosGRow> &rows)
{
    Field fPremio = todosG.fieldByName(QStringLiteral("Premio"));
    Field fOrdem = todosG.fieldByName(QStringLiteral("Ordem"));
    Field fNumero = todosG.fieldByName(QStringLiteral("Numero"));
    Field fPedras = todosG.fieldByName(QStringLiteral("Pedras"));
    Field fNome = todosG.fieldByName(QStringLiteral("Nome"));
    Field fEndereco = todosG.fieldByName(QStringLiteral("Endereco"));
    Field fBairro = todosG.fieldByName(QStringLiteral("Bairro"));
    Field fCidade = todosG.fieldByName(QStringLiteral("Cidade"));
    Field fFone = todosG.fieldByName(QStringLiteral("Fone"));
    Field fVendedor = todosG.fieldByName(QStringLiteral("Vendedor"));
    Field fRegional = todosG.fieldByName(QStringLiteral("Regional"));
    for (const TodosGRow &r : rows) {
        // Rows posted before a failure stay in the table. Only the failing row's pending append is
        // cancelled before the error goes on.
        todosG.append();
        try {
            fPremio.setAsInteger(r.premio);
            fOrdem.setAsInteger(r.ordem);
            fNumero.setAsString(r.numero);
            fPedras.setAsString(r.pedras);
            fNome.setAsString(r.nome);
            fEndereco.setAsString(r.endereco);
            fBairro.setAsString(r.bairro);
            fCidade.setAsString(r.cidade);
            fFone.setAsString(r.fone);
            fVendedor.setAsString(r.vendedor);
            fRegional.setValue(r.regional);
            todosG.post();
        } catch (...) {
            todosG.cancel();
            throw;
        }
    }
}

TodosGRow readTodosGRow(DataSet &todosG)
{
    TodosGRow r;
    r.premio = todosG.fieldByName(QStringLiteral("Premio")).asInteger();
    r.ordem = todosG.fieldByName(QStringLiteral("Ordem")).asInteger();
    r.numero = todosG.fieldByName(QStringLiteral("Numero")).asString();
    r.pedras = todosG.fieldByName(QStringLiteral("Pedras")).asString();
    r.nome = todosG.fieldByName(QStringLiteral("Nome")).asString();
    r.endereco = todosG.fieldByName(QStringLiteral("Endereco")).asString();
    r.bairro = todosG.fieldByName(QStringLiteral("Bairro")).asString();
    r.cidade = todosG.fieldByName(QStringLiteral("Cidade")).asString();
    r.fone = todosG.fieldByName(QStringLiteral("Fone")).asString();
    r.vendedor = todosG.fieldByName(QStringLiteral("Vendedor")).asString();
    r.regional = todosG.fieldByName(QStringLiteral("Regional")).value();
    return r;
}

std::vector<int> calledBallNumbers(const DataSet &sort)
{
    std::vector<int> called;
    // With no current record there are no called balls.
    const int row = sort.currentRow();
    if (row < 0)
        return called;
    const DataSet::Record &r = sort.recordAt(row);
    for (int n = 1; n <= 75; ++n) {
        // A ball counts as called only when its D field is exactly "S". A missing field reads as
        // empty and is skipped.
        if (textAt(r, sort.fieldIndex(QStringLiteral("D%1").arg(n))) == QLatin1String("S"))
            called.push_back(n);
    }
    return called;
}

std::vector<DrawnBall> ballsInDrawOrder(const DataSet &sort)
{
    std::vector<DrawnBall> balls;
    // Called numbers arrive in ascending order and the sort is stable, so balls with equal time
    // text keep ascending number order.
    for (const int n : calledBallNumbers(sort)) {
        const DataSet::Record &r = sort.recordAt(sort.currentRow());
        const int h = sort.fieldIndex(QStringLiteral("H%1").arg(n));
        // Ball numbers are padded to two digits, so 7 becomes "07".
        balls.push_back(DrawnBall{textAt(r, h), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))});
    }
    // Times are compared as text, so they follow the clock only while all of them share one
    // fixed-width format.
    std::stable_sort(balls.begin(), balls.end(),
                     [](const DrawnBall &a, const DrawnBall &b) { return a.hora < b.hora; });
    return balls;
}

QString callTimeText(const QString &second, const QStringList &calledTimes)
{
    int highest = -1;
    for (const QString &t : calledTimes) {
        // Only times that begin with this second take part.
        if (!t.startsWith(second))
            continue;
        // What follows the second: nothing, or the two digits of a later ball.
        const QString rest = t.mid(second.size());
        auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        int k = 0;
        // A suffix that is not exactly two digits counts as 0, and so does an exact match.
        if (rest.size() == 2 && digit(rest[0]) && digit(rest[1]))
            k = rest.toInt();
        highest = std::max(highest, k);
    }
    if (highest < 0)
        return second;
    // Returns the next free two-digit suffix, capped at 99. If "10:15:03" and "10:15:0301" are
    // already used, the result is "10:15:0302". With no match, the second comes back as it is.
    return second + QStringLiteral("%1").arg(std::min(highest + 1, 99), 2, 10, QLatin1Char('0'));
}

BallLines ballLines(const QStringList &dezenasInOrder)
{
    BallLines l;
    l.count = QStringLiteral("(%1)").arg(dezenasInOrder.size());
    for (int k = 1; k <= int(dezenasInOrder.size()); ++k) {
        const QString item = dezenasInOrder[k - 1] + QLatin1Char(' ');
        // Balls 1..25 go on the first line, 26..50 on the second and 51..75 on the third, each
        // followed by a space. Any ball beyond 75 counts in the "(n)" total but appears on no
        // line.
        if (k <= 25)
            l.line1 += item;
        else if (k <= 50)
            l.line2 += item;
        else if (k <= 75)
            l.line3 += item;
    }
    return l;
}

QString reportDayText(const QDate &date)
{
    // An invalid date leaves the text with nothing after "dia ".
    return QStringLiteral("Relatório do sorteio do dia ")
           + (date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

QString reportChanceText(const QString &chances)
{
    return QStringLiteral("Chances:") + chances;
}

QString reportIssueText(const QDate &date)
{
    return QStringLiteral("Emissão:") + (date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

QString reportPageText(int page)
{
    return QStringLiteral("Folha:") + QString::number(page);
}
