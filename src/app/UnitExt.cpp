#include "UnitExt.h"
#include "ui_UnitExt.h"

#include "PrizeGrid.h"
#include "common/UnitProc.h"
#include "common/winnerscan.h"

#include "data/EraseAll.h"
#include "data/UnitDM.h"
#include "platform/activation.h"
#include "platform/busy.h"
#include "platform/datasource.h"
#include "platform/errors.h"
#include "platform/msgbox.h"
#include "platform/text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include <climits>

TFormExt *FormExt = nullptr;

// The window's pictures live in a static library: register them explicitly.
static void initExtResources()
{
    Q_INIT_RESOURCE(UnitExt);
}

namespace {

const QColor kMoneyGreen(192, 220, 192);
const QColor kSilver(192, 192, 192);
const QColor kShadowGrey(160, 160, 160);
const QColor kCream(255, 251, 240);
const QColor kRed(255, 0, 0);

const QString kConfirmWords = QStringLiteral("ZERA TUDO");

// Type of the hint line: the usual size, and the smallest a long line may take.
constexpr int kHintPixels = 21;
constexpr int kSmallestHintPixels = 12;

void fillWith(QWidget *w, const QColor &c, QPalette::ColorRole role = QPalette::Window)
{
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

bool inside(const QWidget *w, const QWidget *container)
{
    return w && container && (w == container || container->isAncestorOf(w));
}

// Runs a handler body; an error it does not handle gets the standard error box.
template <typename F>
void guarded(F &&f)
{
    runGuarded(std::forward<F>(f));
}

// Runs a change of the event record or of the prizes. Their tables write
// the file at every change, and stay as the file holds it. A write the disk
// refuses undoes the change, and the message ends by saying what was not
// recorded. A file written whose folder the disk did not confirm keeps it:
// the handler goes on as after a confirmed change, and the returned message
// (empty when confirmed) ends by saying what was recorded; tellUnconfirmed
// shows it when the handler is done.
template <typename F>
QString recordChange(const QString &notRecorded, const QString &recorded, F &&change)
{
    try {
        refuseWhileEraseUnderWay();
        change();
    } catch (const EUnconfirmedWrite &e) {
        return unconfirmedButRecorded(e.message(), recorded);
    } catch (const EFileError &e) {
        throw EFileError(e.message() + QLatin1Char(' ') + notRecorded, e.sysErrno());
    }
    return QString();
}

void tellUnconfirmed(const QString &message)
{
    if (!message.isEmpty())
        showErrorBox(message);
}

} // namespace

const QStringList &TFormExt::chanceModes()
{
    static const QStringList modes{QStringLiteral("Única"), QStringLiteral("Dupla chance"),
                                   QStringLiteral("Tripla chance")};
    return modes;
}

TFormExt::TFormExt(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormExt)
{
    initExtResources();
    ui->setupUi(this);
    setFixedSize(549, 689);
    setModal(true);

    // Looks.
    fillWith(ui->Panel1, kMoneyGreen);
    for (QLabel *caption : {ui->PanelData, ui->PanelChance, ui->PanelPre, ui->PanelPremio, ui->PanelDes, ui->PanelDez}) {
        caption->setFont(tahoma(32));
        QPalette p = caption->palette();
        p.setColor(QPalette::Window, kSilver);   // shown through the picture's edges only
        caption->setPalette(p);
    }
    for (QLabel *image : {ui->ImageData, ui->ImageChance, ui->ImagePre, ui->ImagePremio, ui->ImageDes, ui->ImageDez,
                          ui->ImageNP, ui->ImageGP, ui->ImageEP, ui->ImageHint, ui->ImageZT}) {
        fillWith(image, kSilver);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (QWidget *field : {static_cast<QWidget *>(ui->EditData), static_cast<QWidget *>(ui->ComboChances),
                           static_cast<QWidget *>(ui->EditNP), static_cast<QWidget *>(ui->EditNomePremio),
                           static_cast<QWidget *>(ui->ComboDezenas)})
        field->setFont(tahoma(32));
    for (QWidget *command : {static_cast<QWidget *>(ui->PanelNP), static_cast<QWidget *>(ui->PanelGP),
                             static_cast<QWidget *>(ui->PanelEP), static_cast<QWidget *>(ui->Label1),
                             static_cast<QWidget *>(ui->Label2)})
        command->setFont(tahoma(24, command == ui->Label1 || command == ui->Label2));
    ui->GridPremios->setFont(tahoma(21));
    ui->PanelHint->setFont(tahoma(kHintPixels));
    {
        QPalette p = ui->EditNP->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, kShadowGrey);
        p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        ui->EditNP->setPalette(p);
    }
    fillWith(ui->PanelZera, kCream);
    ui->Label3->setFont(tahoma(24, true));
    for (QLabel *l : {ui->Label4, ui->Label5, ui->Label6})
        l->setFont(tahoma(18));
    ui->EditZera->setFont(tahoma(24));
    ui->ButtonZeraConfirma->setFont(tahoma(18));
    ui->ButtonZeraDesiste->setFont(tahoma(18));
    ui->EditZera->setValidator(new UpperCaseValidator(ui->EditZera));
    ui->EditZera->setAccessibleName(ui->Label6->text());

    // What the operator types is stored as typed: no inline completion turns
    // "Dupla" into "Dupla chance" or "1" into "10" behind the operator's back.
    // Without a completer the items are also matched with their letter case.
    // The drop-down lists still offer the choices.
    ui->ComboChances->setCompleter(nullptr);
    ui->ComboDezenas->setCompleter(nullptr);
    // Tab leaves the date picker (the arrows move between day, month and year).
    ui->EditData->installEventFilter(this);

    // Each edit is announced by its caption.
    ui->PanelData->setBuddy(ui->EditData);
    ui->PanelChance->setBuddy(ui->ComboChances);
    ui->PanelPremio->setBuddy(ui->EditNP);
    ui->PanelDes->setBuddy(ui->EditNomePremio);
    ui->PanelDez->setBuddy(ui->ComboDezenas);
    ui->Label6->setBuddy(ui->EditZera);
    ui->EditData->setAccessibleName(ui->PanelData->text());
    ui->ComboChances->setAccessibleName(ui->PanelChance->text());
    ui->EditNP->setAccessibleName(ui->PanelPremio->text());
    ui->EditNomePremio->setAccessibleName(ui->PanelDes->text());
    ui->ComboDezenas->setAccessibleName(ui->PanelDez->text());

    // The prize grid over the data module's prize table.
    if (DM) {
        m_gridLink = linkPrizeGrid(ui->GridPremios, DM->DataPre->dataSet(), this);
        connect(DM, &TDM::TablePreAfterScroll, this, &TFormExt::TablePreAfterScroll);
    }
    QHeaderView *h = ui->GridPremios->horizontalHeader();
    h->setFont(tahoma(21));
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setStretchLastSection(false);
    ui->GridPremios->verticalHeader()->setVisible(false);
    ui->GridPremios->verticalHeader()->setDefaultSectionSize(30);
    if (ui->GridPremios->model() && ui->GridPremios->model()->columnCount() == 3) {
        ui->GridPremios->setColumnWidth(0, 100);
        ui->GridPremios->setColumnWidth(2, 110);
        h->setSectionResizeMode(1, QHeaderView::Stretch);
    }

    // Handlers.
    connect(ui->EditZera, &QLineEdit::textChanged, this, &TFormExt::EditZeraChange);
    connect(ui->ButtonZeraConfirma, &QPushButton::clicked, this, &TFormExt::ButtonZeraConfirmaClick);
    connect(ui->ButtonZeraDesiste, &QPushButton::clicked, this, &TFormExt::ButtonZeraDesisteClick);
    connect(qApp, &QApplication::focusChanged, this, &TFormExt::focusChanged);
    for (QWidget *clickable : {static_cast<QWidget *>(ui->PanelNP), static_cast<QWidget *>(ui->PanelGP),
                               static_cast<QWidget *>(ui->PanelEP), static_cast<QWidget *>(ui->PanelZT),
                               static_cast<QWidget *>(ui->Label1), static_cast<QWidget *>(ui->Label2),
                               static_cast<QWidget *>(ui->Label3), static_cast<QWidget *>(ui->Label4),
                               static_cast<QWidget *>(ui->Label5), static_cast<QWidget *>(ui->Label6)})
        clickable->installEventFilter(this);

    new WindowActivation(this, [this] { FormActivate(); });

    FormCreate();
    EditZeraChange();
}

TFormExt::~TFormExt()
{
    disconnect(qApp, &QApplication::focusChanged, this, &TFormExt::focusChanged);
    delete ui;
}

// ---------------------------------------------------------------------------
// Creation and activation

void TFormExt::FormCreate()
{
    ui->ComboDezenas->clear();
    ui->ComboDezenas->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15")});
    ui->ComboDezenas->setCurrentIndex(-1);
    ui->ComboChances->clear();
    ui->ComboChances->addItems(chanceModes());
    ui->ComboChances->setCurrentIndex(-1);

    // Each picture lies behind its panel, over the panel's bounds.
    const std::pair<QLabel *, QWidget *> pictures[] = {
        {ui->ImageData, ui->PanelData}, {ui->ImageChance, ui->PanelChance}, {ui->ImagePre, ui->PanelPre},
        {ui->ImagePremio, ui->PanelPremio}, {ui->ImageDes, ui->PanelDes}, {ui->ImageDez, ui->PanelDez},
        {ui->ImageNP, ui->PanelNP}, {ui->ImageGP, ui->PanelGP}, {ui->ImageEP, ui->PanelEP},
        {ui->ImageHint, ui->PanelHint}, {ui->ImageZT, ui->PanelZT},
    };
    for (const auto &[image, panel] : pictures) {
        image->setGeometry(panel->geometry());
        image->stackUnder(panel);
    }
}

void TFormExt::showEventRecord()
{
    Table *t = DM->TableDados;
    const QDate date = t->fieldByName(QStringLiteral("Data")).asDate();
    if (date.isValid())
        ui->EditData->setDate(date);
    setComboText(ui->ComboChances, t->fieldByName(QStringLiteral("Chances")).asString());
}

void TFormExt::FormActivate()
{
    guarded([this] { showEventRecord(); });
}

void TFormExt::done(int result)
{
    // Closing the window leaves the focused field too: a date or chance mode
    // just typed is stored, not lost.
    QWidget *f = focusWidget();
    if (inside(f, ui->EditData))
        EditDataExit();
    else if (inside(f, ui->ComboChances))
        ComboChancesExit();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// Event record

void TFormExt::EditDataExit()
{
    guarded([this] {
        Table *t = DM->TableDados;
        // A date left as it was writes nothing: the file holds it already,
        // or cannot be written and holds the event as it was.
        if (t->fieldByName(QStringLiteral("Data")).asDate() == ui->EditData->date())
            return;
        t->edit();
        QString unconfirmed;
        try {
            unconfirmed = recordChange(QStringLiteral("A data do sorteio não foi registrada."),
                                       QStringLiteral("A data do sorteio foi registrada."), [&] {
                t->fieldByName(QStringLiteral("Data")).setAsDate(ui->EditData->date());
                t->post();
            });
        } catch (...) {
            if (t->state() == DataSet::Edit || t->state() == DataSet::Insert)
                t->cancel();
            // The picker shows the date that stays.
            const QDate stored = t->fieldByName(QStringLiteral("Data")).asDate();
            if (stored.isValid())
                ui->EditData->setDate(stored);
            throw;
        }
        tellUnconfirmed(unconfirmed);
    });
}

void TFormExt::ComboChancesExit()
{
    guarded([this] {
        const QString mode = TrimBlanks(ui->ComboChances->currentText());
        if (!chanceModes().contains(mode)) {
            MessageBox(QStringLiteral("O número de chances deve ser igual a Única,Dupla ou Tripla chance. "),
                       QStringLiteral("Número de chances"), MB_OK_INFO);
            return;
        }
        Table *t = DM->TableDados;
        // A mode left as it was writes nothing, as for the date.
        if (t->fieldByName(QStringLiteral("Chances")).asString() == mode)
            return;
        t->edit();
        QString unconfirmed;
        try {
            unconfirmed = recordChange(QStringLiteral("O número de chances não foi registrado."),
                                       QStringLiteral("O número de chances foi registrado."), [&] {
                t->fieldByName(QStringLiteral("Chances")).setAsString(mode);
                t->post();
            });
        } catch (...) {
            if (t->state() == DataSet::Edit || t->state() == DataSet::Insert)
                t->cancel();
            // The field shows the mode that stays.
            setComboText(ui->ComboChances, t->fieldByName(QStringLiteral("Chances")).asString());
            throw;
        }
        tellUnconfirmed(unconfirmed);
    });
}

// ---------------------------------------------------------------------------
// Prizes

void TFormExt::setComboText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setEditText(text);
}

void TFormExt::fillPrizeFields(bool evenAtEnd)
{
    if (!DM)
        return;
    Table *t = DM->TablePre;
    if (!t->active() || (!evenAtEnd && t->eof()) || t->isEmpty())
        return;
    // Each field on its own: a value that cannot be read never stops the others.
    try {
        ui->EditNP->setText(t->fieldByName(QStringLiteral("Premio")).asString());
    } catch (const AppError &) {
    }
    try {
        ui->EditNomePremio->setText(t->fieldByName(QStringLiteral("NomePremio")).asString());
    } catch (const AppError &) {
    }
    try {
        const Field dezenas = t->fieldByName(QStringLiteral("Dezenas"));
        if (!dezenas.isNull())
            setComboText(ui->ComboDezenas, QString::number(dezenas.asInteger()));
    } catch (const AppError &) {
    }
}

void TFormExt::clearPrizeFields()
{
    ui->EditNP->clear();
    ui->EditNomePremio->clear();
    ui->ComboDezenas->setCurrentIndex(-1);
    ui->ComboDezenas->setEditText(QString());
}

void TFormExt::TablePreAfterScroll()
{
    // At the end of the table (empty, or moved to or past the last record)
    // the fields are left as they are.
    if (!DM || DM->TablePre->eof())
        return;
    fillPrizeFields(false);
}

bool TFormExt::shownPrizeIsCurrent() const
{
    Table *t = DM->TablePre;
    int shown = 0;
    if (!TryStrToInt(ui->EditNP->text(), shown))
        return false;
    const Field premio = t->fieldByName(QStringLiteral("Premio"));
    int current = 0;
    return !premio.isNull() && TryStrToInt(premio.asString(), current) && current == shown;
}

void TFormExt::PanelNPClick()
{
    guarded([this] {
        Table *t = DM->TablePre;
        t->last();
        int highest = 0;
        if (!t->isEmpty()) {
            try {
                highest = t->fieldByName(QStringLiteral("Premio")).asInteger();
            } catch (const EConvertError &) {
                highest = 0;
            }
        }
        if (highest == INT_MAX)
            throw EConvertError(QStringLiteral("O último prêmio da tabela tem o maior número possível (%1); "
                                               "não há número para um novo prêmio.")
                                    .arg(highest));
        t->insert();
        QString unconfirmed;
        try {
            unconfirmed = recordChange(QStringLiteral("O novo prêmio não foi registrado."),
                                       QStringLiteral("O novo prêmio foi registrado."), [&] {
                t->fieldByName(QStringLiteral("Premio")).setAsInteger(highest + 1);
                t->fieldByName(QStringLiteral("NomePremio")).setAsString(QStringLiteral("Descreva o prêmio"));
                t->fieldByName(QStringLiteral("Dezenas")).setAsInteger(15);
                t->post();
            });
        } catch (...) {
            if (t->state() == DataSet::Insert)
                t->cancel();
            throw;
        }
        fillPrizeFields(true);
        ui->EditNomePremio->setFocus(Qt::OtherFocusReason);
        // The placeholder name is selected: typing replaces it.
        ui->EditNomePremio->selectAll();
        tellUnconfirmed(unconfirmed);
    });
}

void TFormExt::PanelGPClick()
{
    guarded([this] {
        setHint(QString());
        Table *t = DM->TablePre;

        int number = 0;
        if (!TryStrToInt(ui->EditNP->text(), number))
            number = 0;
        // No prize number shown, or nothing in the table to save into (the
        // fields still show a prize that was deleted): nothing to save.
        if (number == 0 || t->isEmpty()) {
            MessageBox(QStringLiteral("Primeiro clique em Novo Prêmio para criar o número do prêmio. "),
                       QStringLiteral("Sem prêmio a salvar"), MB_OK_INFO);
            return;
        }
        // The fields show another prize than the one marked in the grid
        // (the cursor was moved to the end elsewhere): saving would overwrite
        // the marked prize with this one's name.
        if (!shownPrizeIsCurrent()) {
            MessageBox(QStringLiteral("O prêmio mostrado (%1) não é o prêmio marcado na tabela dos prêmios. "
                                      "Clique no prêmio na tabela e edite-o de novo.")
                           .arg(number),
                       QStringLiteral("Sem prêmio a salvar"), MB_OK_INFO);
            return;
        }

        int dezenas = 0;
        if (!TryStrToInt(ui->ComboDezenas->currentText(), dezenas) || !isPrizeSize(dezenas)) {
            MessageBox(QStringLiteral("O número de dezenas de um prêmios deve ser 5, 10 ou 15. "),
                       QStringLiteral("Número de dezenas inválido"), MB_OK_INFO);
            return;
        }

        const QString name = TrimBlanks(ui->EditNomePremio->text());
        if (name.isEmpty()) {
            MessageBox(QStringLiteral("A descrição do prêmio está em branco"),
                       QStringLiteral("Descrição do prêmio inválida"), MB_OK_INFO);
            return;
        }

        t->edit();
        QString unconfirmed;
        try {
            unconfirmed = recordChange(QStringLiteral("As alterações do prêmio não foram registradas."),
                                       QStringLiteral("As alterações do prêmio foram registradas."), [&] {
                t->fieldByName(QStringLiteral("NomePremio")).setAsString(name.left(60));
                t->fieldByName(QStringLiteral("Dezenas")).setAsInteger(dezenas);
                t->post();
            });
        } catch (...) {
            if (t->state() == DataSet::Edit || t->state() == DataSet::Insert)
                t->cancel();
            throw;
        }
        setHint(QStringLiteral("Prêmio salvo"));
        tellUnconfirmed(unconfirmed);
    });
}

void TFormExt::PanelEPClick()
{
    guarded([this] {
        Table *t = DM->TablePre;
        // A prize number shown that is not the marked prize: the question
        // must name the prize that would go, so the fields show it first.
        if (t->active() && !t->isEmpty() && !TrimBlanks(ui->EditNP->text()).isEmpty() && !shownPrizeIsCurrent())
            fillPrizeFields(true);

        const QString question = QStringLiteral("Exclui mesmo o ") + TrimBlanks(ui->EditNP->text())
                                 + QStringLiteral("o. prêmio? ") + TrimBlanks(ui->EditNomePremio->text());
        if (MessageBox(question, QStringLiteral("Exclusão de prêmio."), MB_YESNO_DEFNO) != ID_YES)
            return;
        tellUnconfirmed(recordChange(QStringLiteral("O prêmio não foi excluído."),
                                     QStringLiteral("O prêmio foi excluído."), [t] { t->deleteRecord(); }));
    });
}

// ---------------------------------------------------------------------------
// Hints

void TFormExt::setHint(const QString &text)
{
    // A help line too long for the panel at the usual type is shown in
    // smaller type on the same line, never cut; below the smallest type it
    // breaks into two lines.
    QLabel *panel = ui->PanelHint;
    const int room = panel->contentsRect().width() - 2 * panel->margin() - 4;
    int pixels = kHintPixels;
    QFont font = tahoma(pixels);
    while (pixels > kSmallestHintPixels && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(--pixels);
    panel->setFont(font);
    panel->setWordWrap(QFontMetrics(font).horizontalAdvance(text) > room);
    panel->setText(text);
}

void TFormExt::EditDataEnter() { setHint(QStringLiteral("Entre com a data do sorteio")); }
void TFormExt::ComboChancesEnter() { setHint(QStringLiteral("Entre com o número de chances: Única,Dupla ou Tripla Chance")); }
void TFormExt::EditNomePremioEnter() { setHint(QStringLiteral("Entre com a descrição(nome) do prêmio")); }
void TFormExt::ComboDezenasEnter() { setHint(QStringLiteral("Número de dezenas na cartela: 5, 10 ou 15.")); }
void TFormExt::PanelNPEnter() { setHint(QStringLiteral("Inserir um novo prêmio para sorteio")); }
void TFormExt::PanelGPEnter() { setHint(QStringLiteral("Salvar os dados editados do prêmio")); }
void TFormExt::PanelEPEnter() { setHint(QStringLiteral("Excluir o prêmio marcado na tabela dos prêmios")); }
void TFormExt::GridPremiosEnter() { setHint(QString()); }
void TFormExt::PanelLEEnter() { setHint(QString()); }
void TFormExt::Panel1Exit() { setHint(QString()); }

QWidget *TFormExt::hintControlOf(QWidget *w) const
{
    for (QWidget *c : {static_cast<QWidget *>(ui->EditData), static_cast<QWidget *>(ui->ComboChances),
                       static_cast<QWidget *>(ui->EditNomePremio), static_cast<QWidget *>(ui->ComboDezenas),
                       static_cast<QWidget *>(ui->PanelNP), static_cast<QWidget *>(ui->PanelGP),
                       static_cast<QWidget *>(ui->PanelEP), static_cast<QWidget *>(ui->GridPremios),
                       static_cast<QWidget *>(ui->PanelZera)}) {
        if (inside(w, c))
            return c;
    }
    return w;
}

void TFormExt::enterControl(QWidget *control)
{
    if (control == ui->EditData)
        EditDataEnter();
    else if (control == ui->ComboChances)
        ComboChancesEnter();
    else if (control == ui->EditNomePremio)
        EditNomePremioEnter();
    else if (control == ui->ComboDezenas)
        ComboDezenasEnter();
    else if (control == ui->PanelNP)
        PanelNPEnter();
    else if (control == ui->PanelGP)
        PanelGPEnter();
    else if (control == ui->PanelEP)
        PanelEPEnter();
    else if (control == ui->GridPremios)
        GridPremiosEnter();
    else if (control == ui->PanelZera)
        PanelLEEnter();
}

void TFormExt::focusChanged(QWidget *old, QWidget *now)
{
    // Focus that goes to a message box, a drop-down or another window, and
    // comes back from one, is no move between the window's controls.
    if (!now || now->window() != this)
        return;
    if (old && old->window() == this) {
        if (inside(old, ui->EditData) && !inside(now, ui->EditData))
            EditDataExit();
        if (inside(old, ui->ComboChances) && !inside(now, ui->ComboChances))
            ComboChancesExit();
        if (inside(old, ui->Panel1) && !inside(now, ui->Panel1))
            Panel1Exit();
    }
    // Entering: only when the focused control really changes (not when the
    // window gets the focus back after a message box or another window).
    QWidget *control = hintControlOf(QApplication::focusWidget() ? QApplication::focusWidget() : now);
    if (control->window() != this || control == m_lastFocusControl)
        return;
    m_lastFocusControl = control;
    enterControl(control);
}

// ---------------------------------------------------------------------------
// Command panels: clicked with the mouse, or with Space/Enter when focused.

void TFormExt::commandPanelClicked(QObject *panel)
{
    if (panel == ui->PanelNP)
        PanelNPClick();
    else if (panel == ui->PanelGP)
        PanelGPClick();
    else if (panel == ui->PanelEP)
        PanelEPClick();
    else
        PanelZTClick();   // the erase panel, its labels and the texts of the confirmation panel
}

bool TFormExt::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QDialog::eventFilter(watched, event);
    if (w == ui->EditData) {
        if (event->type() == QEvent::KeyPress) {
            const auto *ke = static_cast<QKeyEvent *>(event);
            const bool back = ke->key() == Qt::Key_Backtab
                              || (ke->key() == Qt::Key_Tab && (ke->modifiers() & Qt::ShiftModifier));
            if ((ke->key() == Qt::Key_Tab || back) && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                focusNextPrevChild(!back);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (w->focusPolicy() & Qt::ClickFocus)
                w->setFocus(Qt::MouseFocusReason);
            else if (w->parentWidget() == ui->PanelZT)
                ui->PanelZT->setFocus(Qt::MouseFocusReason);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            if (w->rect().contains(me->position().toPoint()))
                commandPanelClicked(watched);
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((w->focusPolicy() & Qt::TabFocus)
            && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            commandPanelClicked(watched);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Show which command panel has the keyboard focus.
        if (auto *frame = qobject_cast<QFrame *>(w)) {
            const bool in = event->type() == QEvent::FocusIn;
            frame->setFrameShadow(in ? QFrame::Sunken : QFrame::Raised);
            frame->setLineWidth(in ? 2 : 1);
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Erase-all

void TFormExt::PanelZTClick()
{
    guarded([this] {
        setHint(QString());
        if (MessageBox(QStringLiteral("Zerar os dados significa apagar todos os arquivos. Confirma?"),
                       QStringLiteral("Zerar todos os dados do sistema."), MB_YESNO_DEFNO)
            != ID_YES)
            return;
        ui->EditZera->clear();
        ui->PanelZera->show();
        ui->PanelZera->raise();
    });
}

void TFormExt::EditZeraChange()
{
    QPalette p = ui->EditZera->palette();
    const QColor normal = QApplication::palette(ui->EditZera).color(QPalette::Active, QPalette::Base);
    const QColor c = ui->EditZera->text() == kConfirmWords ? kRed : normal;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Base, c);
    ui->EditZera->setPalette(p);
}

void TFormExt::ButtonZeraDesisteClick()
{
    guarded([this] {
        if (inside(QApplication::focusWidget(), ui->PanelZera))
            ui->GridPremios->setFocus(Qt::OtherFocusReason);
        ui->PanelZera->hide();
    });
}

void TFormExt::ButtonZeraConfirmaClick()
{
    if (BusyWork::running())
        return;
    guarded([this] {
        if (ui->EditZera->text() != kConfirmWords) {
            MessageBox(QStringLiteral("Tem que digitar ZERA TUDO para confirmar. "), QStringLiteral("Texto inválido"),
                       MB_OK_INFO);
            return;
        }
        if (inside(QApplication::focusWidget(), ui->PanelZera))
            ui->GridPremios->setFocus(Qt::OtherFocusReason);
        ui->PanelZera->hide();

        EraseAllOutcome outcome;
        bool filesTouched = false;
        try {
            outcome = EraseAllShowData(*DM, [&filesTouched](const QString &step) {
                if (step != QLatin1String("VALIDADAS"))
                    filesTouched = true;
            });
        } catch (...) {
            // Once files have gone the fields must not show them; a refusal
            // of the database erased nothing, so the fields stay as they are.
            if (filesTouched) {
                clearPrizeFields();
                try {
                    showEventRecord();   // the fresh event record, when it was made
                } catch (const AppError &) {
                }
            }
            throw;
        }

        clearPrizeFields();
        showEventRecord();
        if (!outcome.notice.isEmpty())
            showErrorBox(outcome.notice);
    });
}
