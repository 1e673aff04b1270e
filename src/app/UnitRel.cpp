#include "UnitRel.h"
#include "ui_UnitRel.h"

#include "PrizeGrid.h"
#include "UnitMenu.h"
#include "UnitRelSor.h"
#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "data/winnersfile.h"
#include "platform/activation.h"
#include "platform/datasource.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/table.h"
#include "platform/text.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <climits>
#include <memory>

TFormRel *FormRel = nullptr;

namespace {

const QString kCaption = QStringLiteral("Relatório de sorteio");
const QString kSortFile = QStringLiteral("Sorteio.cds");
const QString kWinnerNotRecorded = QStringLiteral("Os dados do ganhador não foram registrados.");
const QString kWinnerRecorded = QStringLiteral("Os dados do ganhador foram registrados.");

Table *makeTable(QObject *owner, const char *name, const QString &file, const QString &index)
{
    auto *t = new Table(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setFileName(file);
    t->setIndexFieldNames(index);
    return t;
}

// The look both grids share: Tahoma text under a bold header of 16 pixels,
// no row numbers, rows of one height.
void setGridLook(QTableView *grid, int textPixels, int rowHeight)
{
    grid->setFont(tahoma(textPixels));
    grid->horizontalHeader()->setFont(tahoma(16, true));
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}

// The report form of the program, or one of our own when the program has
// none (a window made on its own, as in tests).
TFormRelSor *reportForm(QObject *owner)
{
    if (FormRelSor)
        return FormRelSor;
    static QPointer<TFormRelSor> own;
    if (!own) {
        own = new TFormRelSor;
        QObject::connect(owner, &QObject::destroyed, own.data(), &QObject::deleteLater);
    }
    return own.data();
}

} // namespace

TFormRel::TFormRel(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormRel)
{
    ui->setupUi(this);
    setFixedSize(1014, 606);
    setModal(true);

    TableSort = makeTable(this, "TableSort", kSortFile, QStringLiteral("Premio"));
    TableGanha = makeTable(this, "TableGanha", ganhaFileName(1), QStringLiteral("Numero"));
    TableTodosG = makeTable(this, "TableTodosG", todosGFileName(), QStringLiteral("Premio;Ordem"));
    TableOrd = makeTable(this, "TableOrd", ordemFileName(), QStringLiteral("Hora"));

    // Prize grid.
    m_sortLink = linkPrizeGrid(ui->GridPremios, TableSort, this);
    setGridLook(ui->GridPremios, 21, 30);
    ui->GridPremios->setColumnWidth(0, 90);
    ui->GridPremios->setColumnWidth(2, 100);
    ui->GridPremios->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->GridPremios->setAccessibleName(ui->Label1->text());

    // Winners grid.
    m_ganhaLink = new GridLink(ui->GridGanha, TableGanha, this);
    m_ganhaLink->model()->setColumns({QStringLiteral("Numero"), QStringLiteral("Lote"), QStringLiteral("Lan")},
                                     {QStringLiteral("Cartela"), QStringLiteral("Lote"), QStringLiteral("Ordem")});
    for (int c = 0; c < 3; ++c)
        m_ganhaLink->model()->setColumnAlignment(c, Qt::AlignCenter);
    setGridLook(ui->GridGanha, 16, 26);
    ui->GridGanha->setColumnWidth(0, 200);
    ui->GridGanha->setColumnWidth(1, 120);
    ui->GridGanha->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ui->GridGanha->setAccessibleName(QStringLiteral("Ganhadores"));
    // Moving to another winner stores the one being typed; when its file
    // refuses it, the typing stays with that winner.
    connect(m_ganhaLink, &GridLink::failed, this, [this](const QString &message) {
        showErrorBox(TableGanha->state() == DataSet::Edit ? message + QLatin1Char(' ') + kWinnerNotRecorded : message);
    });

    // The winner's personal data, each edit bound to its field and announced by its caption.
    const struct {
        QLabel *caption;
        QLineEdit *edit;
        const char *field;
    } bound[] = {
        {ui->Label2, ui->DBEditNome, "Nome"},         {ui->Label3, ui->DBEditFone, "Fone"},
        {ui->Label4, ui->DBEditEndereco, "Endereco"}, {ui->Label5, ui->DBEditBairro, "Bairro"},
        {ui->Label6, ui->DBEditCidade, "Cidade"},     {ui->Label7, ui->DBEditVendedor, "Vendedor"},
    };
    for (const auto &b : bound) {
        b.caption->setBuddy(b.edit);
        b.edit->setAccessibleName(b.caption->text());
        auto *link = new FieldLink(b.edit, TableGanha, QString::fromLatin1(b.field), this);
        // A text that cannot be stored stays in the edit, as typing not yet stored.
        connect(link, &FieldLink::failed, this, [](const QString &) {});
        m_edits << b.edit;
    }
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    // Handlers.
    connect(TableSort, &DataSet::afterScroll, this, &TFormRel::TableSortAfterScroll);
    connect(TableGanha, &DataSet::afterScroll, this, &TFormRel::TableGanhaAfterScroll);
    connect(TableTodosG, &DataSet::afterScroll, this, &TFormRel::TableTodosGAfterScroll);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormRel::BitBtn1Click);
    connect(ui->ButtonEmite, &QPushButton::clicked, this, &TFormRel::ButtonEmiteClick);
    // Active again after another window of ours (the report preview, for
    // one), not after a message box.
    new WindowActivation(this, [this] { FormActivate(); });

    updateEditsEnabled();
}

TFormRel::~TFormRel()
{
    // Personal data stored but not yet written goes to its file.
    try {
        if (TableGanha->active())
            TableGanha->close();
    } catch (const AppError &) {
        // Nothing more can be done while the program ends.
    }
    TableSort->DataSet::close();
    delete ui;
}

// ---------------------------------------------------------------------------
// Activation and closing

void TFormRel::FormActivate()
{
    runGuarded([this] {
        // This window only reads the draw state: closing it never writes the
        // file back (a stale copy must not replace the draw window's).
        TableSort->DataSet::close();
        TableSort->setFileName(kSortFile);
        try {
            // The prize rule waits until the file is known to be a draw state.
            m_loadingSort = true;
            struct Loading {
                bool &flag;
                ~Loading() { flag = false; }
            } loading{m_loadingSort};
            TableSort->open();
        } catch (const AppError &e) {
            // A missing file leaves the list empty, silently; a file that is
            // there but cannot be read is told, so that a damaged draw state
            // is not taken for a show with no prize drawn.
            if (fileExists(kSortFile))
                MessageBox(QStringLiteral("O estado do sorteio (\"%1\") não pode ser lido; a lista de prêmios fica vazia.\n%2")
                               .arg(kSortFile, e.message()),
                           kCaption, MB_OK_INFO);
            showPrizeWinners();
            return;
        }
        const QString missing = missingDrawStateField(*TableSort);
        if (!missing.isEmpty()) {
            TableSort->DataSet::close();
            MessageBox(QStringLiteral("O arquivo \"%1\" não é um estado de sorteio deste programa (falta o campo %2); "
                                      "a lista de prêmios fica vazia.")
                           .arg(kSortFile, missing),
                       kCaption, MB_OK_INFO);
            showPrizeWinners();
            return;
        }
        // The first prize (the lowest number) is current: its winners show.
        showPrizeWinners();
    });
}

void TFormRel::FormClose()
{
    runGuarded([this] {
        TableSort->DataSet::close();
        if (TableGanha->active())
            TableGanha->close();   // writes the stored personal data; typing not stored is dropped
        m_ganhaPremio = -1;
        updateEditsEnabled();
    });
}

void TFormRel::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// Prize and winner rules

int TFormRel::currentPremio() const
{
    return TableSort->fieldByName(QStringLiteral("Premio")).asInteger();
}

void TFormRel::updateEditsEnabled()
{
    const bool open = TableGanha->active();
    for (QLineEdit *e : m_edits)
        e->setReadOnly(!open);
}

void TFormRel::TableSortAfterScroll()
{
    if (m_loadingSort)
        return;
    if (m_building) {
        // While the report is built a failure stops the build, which tells it.
        try {
            showPrizeWinners();
        } catch (const AppError &e) {
            if (m_fatal.isEmpty())
                m_fatal = e.message();
        }
        return;
    }
    runGuarded([this] { showPrizeWinners(); });
}

void TFormRel::showPrizeWinners()
{
    // The previous prize's winners file is written when its stored data
    // changed; typing not stored is dropped. (A file that cannot be written
    // keeps its table open, and the error ends the rule here.) The title
    // changes only after that, so it never heads the previous prize's list.
    if (TableGanha->active())
        TableGanha->close();
    m_ganhaPremio = -1;
    updateEditsEnabled();

    if (!TableSort->active() || TableSort->isEmpty()) {
        ui->LabelG->setText(QStringLiteral("Ganhadores"));
        return;
    }
    const int n = currentPremio();
    ui->LabelG->setText(QStringLiteral("Ganhadores do %1o. prêmio").arg(n));

    const QString file = ganhaFileName(n);
    if (!fileExists(file))
        return;   // no winners for this prize
    QString problem;
    TableGanha->setFileName(file);
    // The winners as the draw wrote them, for the balls called now: rows of
    // a file that is ahead of the draw state stay in it, not shown.
    TableGanha->setRowFilter(calledWinnersFilter(calledBalls(*TableSort)));
    // A winner's personal data is on the disk as soon as it is stored.
    TableGanha->setWriteThrough(true);
    try {
        m_ganhaPremio = n;
        TableGanha->open();   // the first winner becomes current: the winner rule runs
        const QString missing = missingWinnersField(*TableGanha);
        if (!missing.isEmpty()) {
            TableGanha->DataSet::close();   // not ours: left exactly as it is
            problem = QStringLiteral("O arquivo \"%1\" não é um arquivo de ganhadores (falta o campo %2).").arg(file, missing);
        }
    } catch (const AppError &e) {
        problem = e.message();
        // A data file that lacks the index field: say which file it is.
        try {
            Table probe;
            probe.setFileName(file);
            probe.open();
            const QString missing = missingWinnersField(probe);
            probe.DataSet::close();
            if (!missing.isEmpty())
                problem = QStringLiteral("O arquivo \"%1\" não é um arquivo de ganhadores (falta o campo %2).").arg(file, missing);
        } catch (const AppError &) {
            // Unreadable: the first message says why.
        }
    }
    if (!problem.isEmpty()) {
        m_ganhaPremio = -1;
        tellWinnersNotShown(n, problem);
    }
    updateEditsEnabled();
}

void TFormRel::tellWinnersNotShown(int premio, const QString &problem)
{
    if (m_building) {
        m_unreadable << QStringLiteral("%1o. prêmio: %2").arg(premio).arg(problem);
        return;
    }
    updateEditsEnabled();
    MessageBox(QStringLiteral("Os ganhadores do %1o. prêmio não podem ser mostrados.\n%2").arg(premio).arg(problem),
               kCaption, MB_OK_INFO);
}

void TFormRel::TableGanhaAfterScroll()
{
    runGuarded([this] {
        if (!TableGanha->active() || TableGanha->isEmpty() || TableGanha->state() != DataSet::Browse)
            return;
        // The winner is ready for typing at once.
        TableGanha->edit();
        ui->LabelPremio->setText(QStringLiteral("Ganhador do %1o. prêmio").arg(currentPremio()));
        const Field numero = TableGanha->findField(QStringLiteral("Numero"));
        ui->LabelCartela->setText(QStringLiteral("Cartela ") + (numero.isValid() ? numero.asString() : QString()));
    });
}

// ---------------------------------------------------------------------------
// Personal data

void TFormRel::commitTyping()
{
    for (QLineEdit *e : m_edits)
        emit e->editingFinished();
}

bool TFormRel::storeWinner(const QString &notDone)
{
    // Only a winner of the file is stored: with no winner in the file the
    // typing starts a new record, which never becomes a row.
    if (!TableGanha->active() || TableGanha->state() != DataSet::Edit)
        return true;
    try {
        TableGanha->post();   // writes the winners file at once
    } catch (const EUnconfirmedWrite &e) {
        // Stored and in the file, but the disk did not confirm it: the
        // operator is told, and the command goes on.
        showErrorBox(unconfirmedButRecorded(e.message(), kWinnerRecorded));
    } catch (const EFileError &e) {
        // The file refused it: the winner is still being edited, with the
        // typing, and the operator is told that nothing was stored.
        QString message = e.message() + QLatin1Char(' ') + kWinnerNotRecorded;
        if (!notDone.isEmpty())
            message += QLatin1Char(' ') + notDone;
        showErrorBox(message);
        return false;
    } catch (const AppError &) {
        // Ignored: the typing stays until it is stored or dropped.
    }
    return true;
}

void TFormRel::BitBtn1Click()
{
    runGuarded([this] {
        commitTyping();
        storeWinner();
    });
}

// ---------------------------------------------------------------------------
// The report

void TFormRel::ButtonEmiteClick()
{
    runGuarded([this] {
        // No ball list is prepared while the report is built; the winner on
        // the screen is stored first.
        wvai = false;
        commitTyping();
        // Building the report leaves the winner: typing its file refused
        // stays in the edits, and no report is built.
        if (!storeWinner(QStringLiteral("O relatório não foi emitido.")))
            return;
        // With no prize in the draw state there is no prize number to read:
        // the operator is told plainly instead of getting a conversion error.
        if (!TableSort->active() || TableSort->isEmpty()) {
            MessageBox(QStringLiteral("Nenhum prêmio foi sorteado ainda: não há relatório a emitir."), kCaption,
                       MB_OK_INFO);
            return;
        }

        // The report's scratch file, made anew.
        if (TableTodosG->active())
            TableTodosG->close();
        if (fileExists(todosGFileName()))
            deleteFile(todosGFileName());
        TableTodosG->setFileName(todosGFileName());
        defineTodosG(TableTodosG);
        TableTodosG->createDataSet();

        // Every prize of the draw state, in prize order; each visit runs
        // the prize rule, which opens the prize's winners file when there is one.
        m_building = true;
        m_unreadable.clear();
        m_fatal.clear();
        struct BuildFlag {
            bool &flag;
            ~BuildFlag() { flag = false; }
        } buildFlag{m_building};
        auto stopOnFailure = [this] {
            if (!m_fatal.isEmpty())
                throw EFileError(m_fatal);
        };
        int previous = INT_MIN;
        TableSort->first();
        while (!TableSort->eof()) {
            stopOnFailure();
            const int n = currentPremio();
            // A prize listed twice in the draw state is reported once.
            if (n != previous && TableGanha->active() && m_ganhaPremio == n) {
                const int dezenas = TableSort->fieldByName(QStringLiteral("Dezenas")).asInteger();
                appendTodosGRows(*TableTodosG, winnerRows(n, dezenas, *TableGanha));
            }
            previous = n;
            if (TableGanha->active())
                TableGanha->close();
            m_ganhaPremio = -1;
            TableSort->next();
        }
        stopOnFailure();
        m_building = false;
        updateEditsEnabled();

        // The scratch file written and read again: the first row prepares its prize's ball list.
        wvai = true;
        m_preparedPremio = -1;
        TableTodosG->close();
        TableTodosG->open();

        // The page header.
        TFormRelSor *rep = reportForm(this);
        QDate day;
        QString chances;
        if (DM && DM->TableDados->active()) {
            day = DM->TableDados->fieldByName(QStringLiteral("Data")).asDate();
            chances = DM->TableDados->fieldByName(QStringLiteral("Chances")).asString();
        }
        rep->LabelNome->setText(wnomecliente);
        rep->LabelSor->setText(reportDayText(day));
        rep->LabelChance->setText(reportChanceText(chances));

        if (!m_unreadable.isEmpty())
            MessageBox(QStringLiteral("Os ganhadores destes prêmios ficam fora do relatório, porque os seus arquivos "
                                      "não puderam ser lidos:\n%1\n\nSelecionar o prêmio de novo na tela do sorteio "
                                      "refaz o seu arquivo de ganhadores.")
                           .arg(m_unreadable.join(QLatin1Char('\n'))),
                       kCaption, MB_OK_INFO);

        // The preview; the scratch table closes when it is closed.
        try {
            rep->Prepare(TableTodosG, TableSort);
            rep->Preview();
        } catch (...) {
            TableTodosG->close();
            throw;
        }
        TableTodosG->close();
    });
}

void TFormRel::TableTodosGAfterScroll()
{
    if (!wvai || !TableTodosG->active() || TableTodosG->isEmpty() || TableTodosG->currentRow() < 0)
        return;
    runGuarded([this] {
        const int p = TableTodosG->fieldByName(QStringLiteral("Premio")).asInteger();
        // The rows of one prize follow each other: its list is ready after the first.
        if (p == m_preparedPremio)
            return;
        prepareBallList(p);
    });
}

void TFormRel::prepareBallList(int premio)
{
    TFormRelSor *rep = reportForm(this);
    m_preparedPremio = premio;
    // The draw state on the row's prize (the prize rule follows it).
    if (!TableSort->active() || !TableSort->locate(QStringLiteral("Premio"), {premio})) {
        for (QLabel *l : {rep->LabelBC, rep->LabelBC1, rep->LabelBC2, rep->LabelBC3})
            l->clear();
        return;
    }
    // The ball-order file, rebuilt for this prize.
    if (TableOrd->active())
        TableOrd->close();
    TableOrd->setFileName(ordemFileName());
    defineOrdem(TableOrd);
    TableOrd->createDataSet();
    Field hora = TableOrd->fieldByName(QStringLiteral("Hora"));
    Field dezena = TableOrd->fieldByName(QStringLiteral("Dezena"));
    for (const DrawnBall &b : ballsInDrawOrder(*TableSort)) {
        TableOrd->append();
        hora.setAsString(b.hora);
        dezena.setAsString(b.dezena);
        TableOrd->post();
    }
    // The list, walked in draw order.
    QStringList balls;
    TableOrd->first();
    while (!TableOrd->eof()) {
        balls << dezena.asString();
        TableOrd->next();
    }
    const BallLines lines = ballLines(balls);
    rep->LabelBC->setText(lines.count);
    rep->LabelBC1->setText(lines.line1);
    rep->LabelBC2->setText(lines.line2);
    rep->LabelBC3->setText(lines.line3);
    TableOrd->close();
}
