/*
 * Prints the draw report in two steps. TFormRelSor::Prepare reads the winners table from its first
 * record to its end into a DrawReportContent, taking the header texts from the form's labels and
 * starting a new prize group whenever a row's prize differs from the previous row's. So rows of
 * one prize must follow one another, or they split into several groups. TDrawReport::render then
 * lays out that content: a framed page header, a page-number footer, one header band per prize and
 * one eight-line band per winner. Preview shows only what the last Prepare stored, so Prepare must
 * run first.
 */
#include "UnitRelSor.h"
#include "ui_UnitRelSor.h"

#include "platform/dataset.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLabel>

TFormRelSor *FormRelSor = nullptr;

namespace {

QFont arial(int px, bool bold = false)
{
    return reportFont(QStringLiteral("Arial"), px, bold);
}

// The monospace hint keeps a fallback face fixed-width as well, since the winner captions are
// padded with blanks so that their colons line up.
QFont consolas()
{
    QFont f = reportFont(QStringLiteral("Consolas"), 16, true);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// Used to place a value just after its caption.
double advance(const QFont &f, const QString &text)
{
    return QFontMetricsF(f).horizontalAdvance(text);
}

} // namespace

TDrawReport::TDrawReport()
{
    title = QStringLiteral("Relatório do sorteio");
    pageSize = QPageSize(QPageSize::Letter);
    orientation = QPageLayout::Portrait;
    marginsMm = QMarginsF(10, 10, 10, 10);
    defaultFileName = QStringLiteral("RelatorioSorteio.pdf");
}

void TDrawReport::render(ReportWriter &w)
{
    // The page header lambda captures this copy by value, so it keeps the texts it was given.
    const DrawReportContent c = content;   // the drawing works on its own copy
    // Taken once per run, so every page shows the same day.
    const QString emissao = reportIssueText(QDate::currentDate());

    w.setPageHeader(kPageHeader, [c, emissao](QPainter &p, const QRectF &b) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
        // Header rows: the name from y 4 to 34, the text in sor from 34 to 60, then chance on the
        // left (420 wide) with the issue day right-aligned from x 440.
        drawFittedLine(p, QRectF(b.left() + 8, b.top() + 4, b.width() - 16, 30), c.nome, arial(24, true), Qt::AlignCenter);
        drawFittedLine(p, QRectF(b.left() + 8, b.top() + 34, b.width() - 16, 26), c.sor, arial(21, true), Qt::AlignCenter);
        drawFittedLine(p, QRectF(b.left() + 8, b.top() + 60, 420, 26), c.chance, arial(21, true));
        drawText(p, QRectF(b.left() + 440, b.top() + 60, b.width() - 448, 26), emissao, arial(16, true),
                 Qt::AlignRight | Qt::AlignVCenter);
    });
    // The page number is read when each footer is drawn, through w captured by reference.
    w.setPageFooter(kPageFooter, [&w](QPainter &p, const QRectF &b) {
        drawText(p, QRectF(b.left() + 8, b.top() + 6, b.width() - 16, 20),
                 reportPageText(w.pageNumber()), arial(13),
                 Qt::AlignRight | Qt::AlignVCenter);
    });

    for (const DrawReportGroup &g : c.groups) {
        // A prize's header goes to the next page rather than stand alone at
        // the foot of one.
        if (w.remaining() < kGroupHeader + kDetail && w.pageNumber() > 0)
            w.newPage();
        w.band(kGroupHeader, [&g](QPainter &p, const QRectF &b) {
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
            p.fillRect(QRectF(b.left(), b.top(), b.width(), 3), Qt::black);
            p.fillRect(QRectF(b.left(), b.bottom() - 3, b.width(), 3), Qt::black);
            const QFont f = arial(16);
            const QFont fb = arial(16, true);
            const double y = b.top() + 8;
            // The number is right-aligned in a 40-wide box ending at x 48, where the ordinal
            // caption begins, so the two read as one, as in "1o. Prêmio:".
            drawText(p, QRectF(b.left() + 8, y, 40, 24), QString::number(g.premio), fb,
                     Qt::AlignRight | Qt::AlignVCenter);
            const QString ordinal = QStringLiteral("o. Prêmio: ");
            double x = b.left() + 48;
            drawText(p, QRectF(x, y, advance(fb, ordinal) + 2, 24), ordinal, fb);
            x += advance(fb, ordinal) + 2;
            const double dezX = b.left() + 560;
            // The prize name is fitted between the end of the caption and 8 units before the
            // Dezenas column at x 560.
            drawFittedLine(p, QRectF(x, y, dezX - x - 8, 24), g.nomePremio, fb);
            const QString dezCaption = QStringLiteral("Dezenas:");
            drawText(p, QRectF(dezX, y, advance(f, dezCaption) + 2, 24), dezCaption, f);
            drawText(p, QRectF(dezX + advance(f, dezCaption) + 6, y, 60, 24), g.dezenas, fb);

            drawText(p, QRectF(b.left() + 8, b.top() + 40, 136, 20), QStringLiteral("Bolas chamadas:"), f);
            drawText(p, QRectF(b.left() + 8, b.top() + 62, 136, 18), g.balls.count, arial(13));
            // The three ball lines run from x 150 to 8 units from the right edge, beside the
            // count's caption.
            const double bx = b.left() + 150, bw = b.width() - 158;
            drawFittedLine(p, QRectF(bx, b.top() + 35, bw, 20), g.balls.line1, f);
            drawFittedLine(p, QRectF(bx, b.top() + 55, bw, 20), g.balls.line2, f);
            drawFittedLine(p, QRectF(bx, b.top() + 75, bw, 20), g.balls.line3, f);
        });
        for (const TodosGRow &r : g.winners) {
            w.band(kDetail, [&r](QPainter &p, const QRectF &b) {
                p.setPen(QPen(Qt::black, 1));
                p.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
                const QFont f = consolas();
                const double lineH = 21;
                const double capX = b.left() + 162, valX = b.left() + 254, right = b.right() - 6;
                auto line = [&](int i, const QString &caption, const QString &value, double valueRight) {
                    const double y = b.top() + 6 + i * lineH;
                    drawText(p, QRectF(capX, y, valX - capX, lineH), caption, f);
                    drawFittedLine(p, QRectF(valX, y, valueRight - valX, lineH), value, f);
                };
                const double y0 = b.top() + 6;
                drawText(p, QRectF(b.left() + 4, y0, 30, lineH), QString::number(r.ordem), f,
                         Qt::AlignRight | Qt::AlignVCenter);
                drawText(p, QRectF(b.left() + 34, y0, capX - b.left() - 34, lineH), QStringLiteral("o. ganhador:"), f);
                line(0, QStringLiteral("Nome    :"), r.nome, right);
                line(1, QStringLiteral("Fone    :"), r.fone, right);
                line(2, QStringLiteral("Endereço:"), r.endereco, right);
                line(3, QStringLiteral("Bairro  :"), r.bairro, right);
                line(4, QStringLiteral("Cidade  :"), r.cidade, right);
                const double regX = b.left() + 540;
                line(5, QStringLiteral("Vendedor:"), r.vendedor, regX - 8);
                const double y5 = b.top() + 6 + 5 * lineH;
                drawText(p, QRectF(regX, y5, 96, lineH), QStringLiteral("Regional:"), f);
                // A null regional prints blank instead of the text of a null value.
                drawFittedLine(p, QRectF(regX + 96, y5, right - regX - 96, lineH),
                           r.regional.isNull() ? QString() : r.regional.toString(), f);
                line(6, QStringLiteral("Cartela :"), r.numero, right);
                line(7, QStringLiteral("Pedras  :"), r.pedras, right);
            });
        }
    }
}

TFormRelSor::TFormRelSor(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormRelSor)
{
    ui->setupUi(this);
    // Kept as members so the window that runs the draw can fill them before Prepare reads them.
    LabelNome = ui->LabelNome;
    LabelSor = ui->LabelSor;
    LabelChance = ui->LabelChance;
    LabelBC = ui->LabelBC;
    LabelBC1 = ui->LabelBC1;
    LabelBC2 = ui->LabelBC2;
    LabelBC3 = ui->LabelBC3;
}

TFormRelSor::~TFormRelSor()
{
    delete ui;
}

void TFormRelSor::Prepare(DataSet *rows, DataSet *prizes)
{
    DrawReportContent c;
    c.nome = LabelNome->text();
    c.sor = LabelSor->text();
    c.chance = LabelChance->text();
    // With no usable table, the content has the header texts and no prize groups.
    if (rows && rows->active() && !rows->isEmpty()) {
        // This moves the table; Prepare leaves it at its end.
        rows->first();
        while (!rows->eof()) {
            TodosGRow r = readTodosGRow(*rows);
            if (c.groups.empty() || c.groups.back().premio != r.premio) {
                DrawReportGroup g;
                g.premio = r.premio;
                // The header reads the prize from the draw state, which the
                // row rule has just positioned on it.
                if (prizes && prizes->active() && !prizes->isEmpty()
                    && prizes->fieldByName(QStringLiteral("Premio")).asInteger() == r.premio) {
                    g.nomePremio = prizes->fieldByName(QStringLiteral("NomePremio")).asString();
                    g.dezenas = prizes->fieldByName(QStringLiteral("Dezenas")).asString();
                }
                // The ball texts are copied from the labels as they stand when the group's first
                // row has been read.
                g.balls.count = LabelBC->text();
                g.balls.line1 = LabelBC1->text();
                g.balls.line2 = LabelBC2->text();
                g.balls.line3 = LabelBC3->text();
                c.groups.push_back(std::move(g));
            }
            // Each row joins the group of its prize, which is always the last one.
            c.groups.back().winners.push_back(std::move(r));
            rows->next();
        }
    }
    // This replaces whatever an earlier Prepare stored.
    DrawReport.content = std::move(c);
}

void TFormRelSor::Preview()
{
    // Prints or saves the content of the last Prepare.
    PreviewReport(DrawReport);
}
