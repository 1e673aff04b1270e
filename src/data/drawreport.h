#pragma once
// The rules of the draw report, without widgets: the field lists of the files
// it reads and writes, the rows of "TodosG.cds" built from a prize's winners
// file, the winning numbers joined into one text, the balls of a prize in the
// order they were called and the three lines of the ball list.
#include "platform/dataset.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Table;

// ---- Files -----------------------------------------------------------------

// "ganha" + prize number + ".cds": the winners file of a prize.
QString ganhaFileName(int premio);
inline const QString &todosGFileName()
{
    static const QString name = QStringLiteral("TodosG.cds");
    return name;
}
inline const QString &ordemFileName()
{
    static const QString name = QStringLiteral("ordem.cds");
    return name;
}

// Field lists: the report's scratch file (Premio, Ordem, Numero, Pedras,
// Nome, Endereco, Bairro, Cidade, Fone, Vendedor, Regional), the 26 fields of
// a winners file, and the two of the ball-order file.
void defineTodosG(Table *t);
void defineGanhaFields(Table *t);
void defineOrdem(Table *t);

// The winners' personal data typed in the reports window, by winner
// ("Numero": card and chance). The winner scan rebuilds a prize's winners file
// at every ball; it carries this data over so nothing typed is lost.
using WinnersPersonalData = QHash<QString, QStringList>;
// The six personal fields, in the order of the lists above: Nome, Endereco,
// Bairro, Cidade, Fone, Vendedor.
const QStringList &winnerPersonalFields();
// Reads it from a winners file, only the rows that hold some (without loading
// the whole file); a missing or unreadable file gives none.
WinnersPersonalData readWinnersPersonalData(const QString &fileName);

// The first field a loaded winners file lacks (empty when it has all 26);
// likewise the draw-state fields the report reads (Premio, NomePremio,
// Dezenas, D1/H1 .. D75/H75).
QString missingWinnersField(const DataSet &ds);
QString missingDrawStateField(const DataSet &ds);

// ---- Rows of the report ----------------------------------------------------

// The winning numbers N1.. of a winners row joined by single blanks: N1..N5,
// then N6..N10 when the prize has more than 5 numbers, then N11..N15 when it
// has more than 10. `numbers` holds N1..N15 (missing ones count as empty).
QString joinPedras(const QStringList &numbers, int dezenas);

// One row of "TodosG.cds".
struct TodosGRow {
    int premio = 0;
    int ordem = 0;
    QString numero;
    QString pedras;
    QString nome;
    QString endereco;
    QString bairro;
    QString cidade;
    QString fone;
    QString vendedor;
    QVariant regional;   // copied as it is (null when the winners file has none)

    bool operator==(const TodosGRow &) const = default;
};

// The rows of one prize from its winners table: one per winner, in ascending
// order of the Numero text (card number, then chance letter; equal texts keep
// the table's order), Ordem counting 1, 2, 3, ... Raises EDatabaseError when
// the table is not a winners file (a field missing).
std::vector<TodosGRow> winnerRows(int premio, int dezenas, const DataSet &ganha);

// Appends the rows to an open "TodosG.cds" table (posting each).
void appendTodosGRows(Table &todosG, const std::vector<TodosGRow> &rows);
// Reads the current row of a "TodosG.cds" table.
TodosGRow readTodosGRow(DataSet &todosG);

// ---- Ball list -------------------------------------------------------------

struct DrawnBall {
    QString hora;     // the time text of the ball (H field)
    QString dezena;   // two digits, "01" .. "75"
    bool operator==(const DrawnBall &) const = default;
};

// The balls called for the current draw-state record (D field "S"), in the
// order they were called: by the time text ascending, balls of the same time
// text by ascending number. (The time text alone decides, as in the draw
// window's own ball order: a draw that runs past midnight lists the balls
// after midnight first.) The time texts that callTimeText gives keep the
// balls of one second in the order they were called; equal texts come only
// from files written before it, whose balls of one second had no order.
std::vector<DrawnBall> ballsInDrawOrder(const DataSet &sort);

// The time text (H<n>) of a ball called at the time of day `second`
// ("hh:mm:ss") when the balls called before it for the prize, and still
// called, hold the texts `calledTimes`. It is `second` itself when none of
// them was called in that second; otherwise `second` followed by two digits,
// one more than the highest such ball holds ("01" for the second ball of a
// second, "02" for the third; a ball with `second` alone counts as "00").
// The text then sorts after every ball called before it, in the draw window's
// ball order and in the draw report alike, and still fits the field's 10
// characters (a prize has 75 balls at most).
QString callTimeText(const QString &second, const QStringList &calledTimes);

// The balls marked called (D<n> "S") in the current record of a draw state,
// by ascending number; none without a current record.
std::vector<int> calledBallNumbers(const DataSet &sort);

// The ball list of the report's prize header: the count in parentheses, and
// balls 1-25, 26-50 and 51-75 each as two digits followed by one blank.
struct BallLines {
    QString count;   // "(30)"
    QString line1, line2, line3;
    bool operator==(const BallLines &) const = default;
};
BallLines ballLines(const QStringList &dezenasInOrder);

// ---- Report header ---------------------------------------------------------

// "Relatório do sorteio do dia " + the date as dd/mm/yyyy (nothing after the
// blank when the date is unknown).
QString reportDayText(const QDate &date);
// "Chances:" followed directly by the chance mode.
QString reportChanceText(const QString &chances);
// The day of printing in the page header: "Emissão:" followed directly by the
// date as dd/mm/yyyy.
QString reportIssueText(const QDate &date);
// The page number in the page footer: "Folha:" followed directly by it.
QString reportPageText(int page);

// What the draw report prints: the page header texts and, per prize with
// winners, its header and its winners.
struct DrawReportGroup {
    int premio = 0;
    QString nomePremio;
    QString dezenas;      // as the draw state holds it
    BallLines balls;
    std::vector<TodosGRow> winners;
};

struct DrawReportContent {
    QString nome;     // owner's name
    QString sor;      // "Relatório do sorteio do dia dd/mm/yyyy"
    QString chance;   // "Chances:..."
    std::vector<DrawReportGroup> groups;
};
