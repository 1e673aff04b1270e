/*
 * Takes typed cards into the movement table, saves that movement to the database, validates a
 * range of cards, imports cards from a file, and removes a card, a batch, a saved card or the
 * whole movement. Each handler reads the fields, calls a routine from the validation namespace,
 * and shows the notice, error or new count that routine reports. The three UnitVal integers carry
 * the typed-entry state between calls. SaiEnterV copies them into a TypedState, lets the routines
 * change it, and writes it back even when a routine throws. Enter keys and focus exits reach the
 * handlers through eventFilter, not through signals. Confirmation panels are raised with showOver
 * and hidden again by their own exit or cancel handlers.
 */
#include "UnitVal.h"
#include "ui_UnitVal.h"

#include "GridTitles.h"

#include "UnitMenu.h"
#include "data/UnitDM.h"
#include "data/validation.h"
#include "platform/activation.h"
#include "platform/busy.h"
#include "platform/datasource.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/progress.h"
#include "platform/sound.h"
#include "platform/text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QValidator>

using namespace validation;

namespace UnitVal {
// All three start at zero. This file reads and writes them only through unitState and
// storeUnitState, apart from showing wlote and wlan in the batch and entry fields.
int aa = 0;
int wlote = 0;
int wlan = 0;
}

TFormVal *FormVal = nullptr;
std::function<QString(QWidget *)> TFormVal::openDialogHook;

namespace {

// The window background and the background of the nine inner panels; fill applies both.
const QColor kMoneyGreen(192, 220, 192);
const QColor kCream(255, 251, 240);

// Braced aggregate initialisation follows TypedState's declaration order, so this order must match
// aa, wlote, wlan as storeUnitState names them.
TypedState unitState()
{
    return {UnitVal::aa, UnitVal::wlote, UnitVal::wlan};
}

// Called after each typed-entry step on both the normal and the exception path, so the globals
// always hold what the routine left in the state.
void storeUnitState(const TypedState &s)
{
    UnitVal::aa = s.aa;
    UnitVal::wlote = s.wlote;
    UnitVal::wlan = s.wlan;
}

void info(const Notice &n)
{
    MessageBox(n.text, n.title, MB_OK_INFO);
}

// Without autoFillBackground a child widget does not paint its Window colour, so the palette
// change alone would not show.
void fill(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The picture behind a caption panel.
QPixmap panelPicture(const QColor &from, const QColor &to)
{
    // A 400 by 60 diagonal gradient crossed by 2-pixel white stripes at alpha 90. Each stripe
    // rises 60 pixels over 60 pixels, and stripes sit 24 pixels apart. Starting at x = -60 makes
    // the first stripe run from (-60,60) to (0,0), so the left corner is already striped. The loop
    // draws 20 stripes; the last one, from x = 396, is clipped by the pixmap's edge.
    QPixmap pm(400, 60);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 400, 60);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    for (int x = -60; x < 400; x += 24)
        p.drawLine(x, 60, x + 60, 0);
    return pm;
}

// Any other reason counts as leaving, including Tab, a mouse click and the OtherFocusReason that
// the handlers' own setFocus calls use, so those also fire the exit handlers.
bool isExitReason(Qt::FocusReason r)
{
    // Focus that leaves with the whole window (a message box, another
    // program) is not the operator leaving the field.
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

} // namespace

// setupUi must come first, because every later step uses ui. setupGrids runs after setupLook
// because it sizes rows from the fonts that setupLook sets. FormCreate runs last, so it centres
// the dialog at its final size.
TFormVal::TFormVal(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormVal)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormVal"));
    setupLook();
    setupGrids();
    bindDataSets();
    // Active again after another window of ours, not after a message box or
    // the file dialog of a command.
    new WindowActivation(this, [this] { FormActivate(); }, WindowActivation::Besides::MessageBoxesFileDialogs);
    FormCreate();
}

TFormVal::~TFormVal()
{
    delete ui;
}

void TFormVal::setupLook()
{
    fill(this, kMoneyGreen);
    // Inner panels get the cream background; the window itself was given the green one just above.
    for (QFrame *p : {ui->Panel1, ui->Panel2, ui->PanelDel, ui->PanelDelLote, ui->PanelDelMov, ui->PanelDelVal,
                      ui->PanelLocaliza, ui->PanelFaixa, ui->PanelImp})
        fill(p, kCream);
    // The panels shown over the window stand out with a heavier bevel.
    for (QFrame *p : {ui->PanelDel, ui->PanelDelLote, ui->PanelDelMov, ui->PanelDelVal, ui->PanelLocaliza,
                      ui->PanelFaixa, ui->PanelImp})
        p->setLineWidth(3);

    setPixelFont(ui->PanelCV, 32, true);
    setPixelFont(ui->PanelMVC, 19, true);
    setPixelFont(ui->PanelIPT, 19, true);
    setPixelFont(ui->PanelImportar, 19, true);
    for (QLabel *caption : {ui->PanelCV, ui->PanelMVC, ui->PanelIPT, ui->PanelImportar}) {
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        caption->setPalette(p);
    }
    ui->ImageCV->setPixmap(panelPicture(QColor(20, 90, 40), QColor(70, 150, 90)));
    ui->ImageMVC->setPixmap(panelPicture(QColor(20, 60, 120), QColor(70, 120, 190)));
    ui->ImageIPT->setPixmap(panelPicture(QColor(90, 40, 110), QColor(150, 90, 180)));
    ui->ImageImportar->setPixmap(panelPicture(QColor(150, 80, 10), QColor(220, 150, 40)));

    // The four card fields: large, centred, on the button-shadow colour.
    const QColor shadow = QApplication::palette().color(QPalette::Dark);
    for (QLineEdit *e : {ui->EditReg, ui->EditLoteAt, ui->EditOrdem, ui->EditVal}) {
        setPixelFont(e, 24, true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, shadow);
        e->setPalette(p);
    }
    setPixelFont(ui->LabelReg, 16, true);
    for (QLabel *l : {static_cast<QLabel *>(ui->LabelReg), ui->LabelLan, ui->LabelLanVal}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(p);
    }
    for (QLabel *l : {ui->LabelTitReg, ui->LabelTitLote, ui->LabelTitOrdem, ui->LabelTitVal})
        setPixelFont(l, 14, true);

    // The hidden panels.
    for (QWidget *w : ui->PanelDel->findChildren<QWidget *>())
        setPixelFont(w, 18, true);
    for (QWidget *w : ui->PanelDelLote->findChildren<QWidget *>())
        setPixelFont(w, 18, true);
    for (QWidget *w : ui->PanelDelVal->findChildren<QWidget *>())
        setPixelFont(w, 18, true);
    for (QWidget *w : ui->PanelDelMov->findChildren<QWidget *>())
        setPixelFont(w, 16, true);
    // Set after the loop over PanelDelMov's children, so if this label is among them this larger
    // size wins; the same holds for the single settings after the other panel loops.
    setPixelFont(ui->LabelDelMovTit, 21, true);
    setPixelFont(ui->EditDesc, 32, true);
    for (QWidget *w : ui->PanelLocaliza->findChildren<QWidget *>())
        setPixelFont(w, 16, true);
    setPixelFont(ui->LabelLocTit, 21, true);
    setPixelFont(ui->EditLocCartela, 32, true);
    for (QWidget *w : ui->PanelFaixa->findChildren<QWidget *>())
        setPixelFont(w, 24, true);
    setPixelFont(ui->LabelFaixaSub, 18);
    setPixelFont(ui->EditArquivo, 16);
    setPixelFont(ui->LabelArquivo, 16, true);
    setPixelFont(ui->GridValidadas, 16);
    setPixelFont(ui->GridVal, 14);
    setPixelFont(ui->DBGrid1, 14);

    // Upper-case confirmation and search fields.
    for (QLineEdit *e : {ui->EditDel, ui->EditDelVal, ui->EditDelLote, ui->EditNumLote, ui->EditDesc, ui->EditLocCartela})
        e->setValidator(new UpperCaseValidator(e));

    // Picture buttons.
    QStyle *st = style();
    auto icon = [&](QAbstractButton *b, QStyle::StandardPixmap sp) {
        b->setIcon(st->standardIcon(sp));
        b->setIconSize(QSize(24, 24));
    };
    icon(ui->ButtonDigito, QStyle::SP_FileDialogInfoView);
    ui->ButtonDigito->setAccessibleName(QStringLiteral("Calcula o dígito da cartela"));
    icon(ui->ButtonSalva, QStyle::SP_DialogSaveButton);
    icon(ui->ButtonDelLote, QStyle::SP_DialogDiscardButton);
    icon(ui->ButtonDelMov, QStyle::SP_TrashIcon);
    icon(ui->BottonVF, QStyle::SP_ArrowRight);
    icon(ui->ButtonLoc, QStyle::SP_FileDialogContentsView);
    icon(ui->ButtonRem, QStyle::SP_DialogCancelButton);
    icon(ui->ButtonImp, QStyle::SP_DialogOpenButton);
    icon(ui->ButtonFaixaConfirma, QStyle::SP_DialogOkButton);
    icon(ui->ButtonFaixaDesiste, QStyle::SP_DialogCancelButton);
    icon(ui->ButtonDescConfirma, QStyle::SP_DialogOkButton);
    icon(ui->ButtonZeraDesiste, QStyle::SP_DialogCancelButton);
    icon(ui->ButtonLocaliza, QStyle::SP_FileDialogContentsView);
    icon(ui->ButtonLocSai, QStyle::SP_DialogCloseButton);
    icon(ui->ButtonSelImp, QStyle::SP_DirOpenIcon);
    icon(ui->ButtonSaiImp, QStyle::SP_DialogCloseButton);

    // Enter on a focused button presses it; it never presses a button
    // elsewhere (no default button in this window).
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Every button is watched so that Enter clicks it in eventFilter, whether it is a push button
    // or a tool button.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        b->installEventFilter(this);
    for (QToolButton *b : findChildren<QToolButton *>())
        setPixelFont(b, 11);
    // These caption labels act as commands: eventFilter turns a left-button release inside them
    // into PanelCVClick or PanelImportarClick.
    for (QWidget *w : {static_cast<QWidget *>(ui->PanelCV), static_cast<QWidget *>(ui->PanelMVC),
                       static_cast<QWidget *>(ui->PanelImportar)}) {
        w->setCursor(Qt::PointingHandCursor);
        w->installEventFilter(this);
    }
    // Enter moves on; the exit handlers run when the focus leaves.
    for (QLineEdit *e : {ui->EditReg, ui->EditLoteAt, ui->EditOrdem, ui->EditLocCartela, ui->EditDel, ui->EditDelVal,
                         ui->EditNumLote, ui->EditDelLote, ui->EditArquivo, ui->EditRG, ui->EditCI, ui->EditCF,
                         ui->EditVal})
        e->installEventFilter(this);
}

void TFormVal::setupGrids()
{
    // All three show a card's batch, LAN, number, digit, code and regional;
    // only the first and last titles differ.
    auto titles = [](const QString &lote, const QString &lan, const QString &reg) {
        return QStringList{lote, lan, QStringLiteral("Cartela"), QStringLiteral("Dígito"), QStringLiteral("Cod.Aut."), reg};
    };
    const QStringList movement = {QStringLiteral("Lote"), QStringLiteral("Lan"), QStringLiteral("Numero"),
                                  QStringLiteral("Digito"), QStringLiteral("CodAut"), QStringLiteral("Regional")};
    // With no data module, each grid is linked to a null source.
    m_gridValidadas = new GridLink(ui->GridValidadas, DM ? DM->DataVal : nullptr, this);
    m_gridValidadas->model()->setColumns(
        {QStringLiteral("LOTE"), QStringLiteral("LAN"), QStringLiteral("NUMERO"), QStringLiteral("DIGITO"),
         QStringLiteral("CODAUT"), QStringLiteral("REGIONAL")},
        titles(QStringLiteral(" Lote"), QStringLiteral("LAN"), QStringLiteral("Reg")));
    m_gridVal = new GridLink(ui->GridVal, DM ? DM->DataTableVal : nullptr, this);
    m_gridVal->model()->setColumns(movement, titles(QStringLiteral("Lote"), QStringLiteral("Lan"), QStringLiteral("Reg.")));
    m_gridImp = new GridLink(ui->DBGrid1, DM ? DM->DataImp : nullptr, this);
    m_gridImp->model()->setColumns(movement, titles(QStringLiteral("Lote"), QStringLiteral("Lan"), QStringLiteral("Reg")));
    for (GridLink *g : {m_gridValidadas, m_gridVal, m_gridImp}) {
        // A failure reported by any of the three grids is shown in an error box rather than
        // thrown.
        connect(g, &GridLink::failed, this, [](const QString &message) { showErrorBox(message); });
        QTableView *v = g->view();
        // Row height is the grid font's line height plus 6 pixels, so it follows the fonts set in
        // setupLook.
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
        v->verticalHeader()->hide();
        // No title cut, also when the scroll bar shows; the largest regional
        // code (2147483647) whole.
        shareWidthByTitles(v, {{5, QStringLiteral("2147483647")}});
    }
}

// Connects only the clicked signals and EditDesc's textChanged; Enter and focus-exit handling goes
// through eventFilter instead.
void TFormVal::bindDataSets()
{
    connect(ui->ButtonDigito, &QPushButton::clicked, this, &TFormVal::ButtonDigitoClick);
    connect(ui->ButtonSalva, &QToolButton::clicked, this, &TFormVal::ButtonSalvaClick);
    connect(ui->BottonVF, &QToolButton::clicked, this, &TFormVal::BottonVFClick);
    connect(ui->ButtonFaixaConfirma, &QPushButton::clicked, this, &TFormVal::ButtonFaixaConfirmaClick);
    connect(ui->ButtonFaixaDesiste, &QPushButton::clicked, this, &TFormVal::ButtonFaixaDesisteClick);
    connect(ui->ButtonImp, &QPushButton::clicked, this, &TFormVal::ButtonImpClick);
    connect(ui->ButtonSelImp, &QPushButton::clicked, this, &TFormVal::ButtonSelImpClick);
    connect(ui->ButtonSaiImp, &QPushButton::clicked, this, &TFormVal::ButtonSaiImpClick);
    connect(ui->ButtonDelLote, &QToolButton::clicked, this, &TFormVal::ButtonDelLoteClick);
    connect(ui->ButtonDelMov, &QToolButton::clicked, this, &TFormVal::ButtonDelMovClick);
    connect(ui->EditDesc, &QLineEdit::textChanged, this, &TFormVal::EditDescChange);
    connect(ui->ButtonDescConfirma, &QPushButton::clicked, this, &TFormVal::ButtonDescConfirmaClick);
    connect(ui->ButtonZeraDesiste, &QPushButton::clicked, this, &TFormVal::ButtonZeraDesisteClick);
    connect(ui->ButtonRem, &QToolButton::clicked, this, &TFormVal::ButtonRemClick);
    connect(ui->ButtonLoc, &QToolButton::clicked, this, &TFormVal::ButtonLocClick);
    connect(ui->ButtonLocaliza, &QPushButton::clicked, this, &TFormVal::ButtonLocalizaClick);
    connect(ui->ButtonLocSai, &QPushButton::clicked, this, &TFormVal::ButtonLocSaiClick);
}

// ---------------------------------------------------------------- window

void TFormVal::FormCreate()
{
    // Centres on the primary screen's full geometry. For example, a 1920x1080 screen and an
    // 800x600 window give (560, 240). With no primary screen the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move((s.width() - width()) / 2, (s.height() - height()) / 2);
    }
    // Each picture takes its caption's geometry, so the gradient covers the caption's area.
    ui->ImageCV->setGeometry(ui->PanelCV->geometry());
    ui->ImageMVC->setGeometry(ui->PanelMVC->geometry());
    ui->ImageIPT->setGeometry(ui->PanelIPT->geometry());
    ui->ImageImportar->setGeometry(ui->PanelImportar->geometry());
}

// Runs on each activation except after a message box or file dialog. It refreshes the saved count
// and clears the batch, entry and card fields. EditReg and the UnitVal globals keep their values.
void TFormVal::FormActivate()
{
    runGuarded([this] {
        ui->PanelCV->setText(savedCountCaption(DM->QueryVal->recordCount()));
        ui->EditLoteAt->clear();
        ui->EditOrdem->clear();
        ui->EditVal->clear();
    });
}

void TFormVal::showEvent(QShowEvent *event)
{
    // The activation has run by now (see the constructor).
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from the window system, keep whatever focus Qt
    // restores. Only a programmatic first show with nothing focused starts in EditReg.
    if (!event->spontaneous() && !focusWidget())
        ui->EditReg->setFocus(Qt::OtherFocusReason);
}

void TFormVal::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the window (it has no cancel button).
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key here keeps QDialog's handler from rejecting the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormVal::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            break;
        // Buttons are checked first. Enter clicks the focused button itself, and returning true
        // keeps the key from reaching any other handler.
        if (auto *b = qobject_cast<QAbstractButton *>(watched)) {
            b->click();
            return true;
        }
        // Enter in the card field submits the card instead of moving on.
        if (watched == ui->EditVal) {
            SaiEnterV();
            return true;
        }
        if (qobject_cast<QLineEdit *>(watched)) {
            focusNextPrevChild(true);   // SaiEnter: on to the next control
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // Focus-out events are never consumed. The exit handler runs, and the event still goes on
        // to the base filter.
        if (!isExitReason(static_cast<QFocusEvent *>(event)->reason()))
            break;
        if (watched == ui->EditReg)
            EditRegExit();
        else if (watched == ui->EditDel)
            EditDelExit();
        else if (watched == ui->EditDelLote)
            EditDelLoteExit();
        else if (watched == ui->EditDelVal)
            EditDelValExit();
        else if (watched == ui->EditArquivo)
            EditArquivoExit();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *m = static_cast<QMouseEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // Works like a click: only the left button counts, and only when it is released inside the
        // widget, so pressing and dragging off the caption does nothing.
        if (m->button() != Qt::LeftButton || !w || !w->rect().contains(m->position().toPoint()))
            break;
        // PanelMVC shares PanelCV's handler and so only refreshes the saved count.
        if (watched == ui->PanelCV || watched == ui->PanelMVC)
            PanelCVClick();
        else if (watched == ui->PanelImportar)
            PanelImportarClick();
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormVal::showOver(QWidget *panel)
{
    panel->show();
    // raise puts the panel above its siblings, so it covers the fields beneath it.
    panel->raise();
}

void TFormVal::refreshSavedList()
{
    // Closing and reopening re-runs the query, so the saved grid and recordCount show what the
    // database now holds.
    DM->QueryVal->close();
    DM->QueryVal->open();
}

// ---------------------------------------------------------------- typed cards

void TFormVal::EditRegExit()
{
    runGuarded([this] {
        // The field is rewritten with the number its text was read as, so the operator sees the
        // code actually used for the regional lookup in QueryReg.
        const int code = wholeNumberOr0(ui->EditReg->text());
        ui->EditReg->setText(QString::number(code));
        ui->LabelReg->setText(regionalName(*DM->QueryReg, code));
    });
}

void TFormVal::SaiEnterV()
{
    // A press during a long command is ignored, not queued.
    if (BusyWork::running())
        return;
    runGuarded([this] {
        TypedState state = unitState();
        TypedResult r;
        try {
            // The beep callback lets the routine sound its warning without knowing about the
            // window.
            r = enterTypedCard(*DM->TableVal, state,
                               {ui->EditReg->text(), ui->EditLoteAt->text(), ui->EditOrdem->text(), ui->EditVal->text()},
                               wsenhacart, Copia, [] { PlaySound(QStringLiteral("beep.wav")); });
        } catch (...) {
            storeUnitState(state);
            throw;
        }
        storeUnitState(state);
        switch (r.kind) {
        case TypedResult::Nothing:
            break;
        case TypedResult::Message:
            info(r.notice);
            break;
        // The card is already in the movement. The panel shows its batch and LAN and waits for the
        // removal word in EditDel; EditDelExit acts on it when the focus leaves.
        case TypedResult::InMovement:
            ui->LabelLote->setText(r.lote);
            ui->LabelLan->setText(r.lan);
            showOver(ui->PanelDel);
            ui->EditDel->clear();
            ui->EditDel->setFocus(Qt::OtherFocusReason);
            break;
        case TypedResult::Added:
            // A typed card is on disk at once (a crash loses none), or it is
            // not taken and the fields stay as they are.
            // A card in the file that the disk did not confirm is taken all
            // the same, and the operator is told once the fields move on.
            QString unconfirmed;
            try {
                recordTypedCard(*DM->TableVal, state, r);
            } catch (const EUnconfirmedWrite &e) {
                unconfirmed = e.message();
            } catch (...) {
                storeUnitState(state);
                throw;
            }
            storeUnitState(state);
            ui->EditVal->clear();
            // The next card follows on: the batch and entry fields show what the state now holds,
            // and only the card field is emptied.
            ui->EditLoteAt->setText(QString::number(UnitVal::wlote));
            ui->EditOrdem->setText(QString::number(UnitVal::wlan));
            if (!unconfirmed.isEmpty())
                showErrorBox(unconfirmed);
            break;
        }
    });
}

void TFormVal::ButtonDigitoClick()
{
    runGuarded([this] {
        // An empty result shows nothing and leaves the focus where it is.
        if (const auto n = digitCalculator(ui->EditVal->text())) {
            info(*n);
            ui->EditVal->setFocus(Qt::OtherFocusReason);
        }
    });
}

// ---------------------------------------------------------------- saving, range, import

void TFormVal::ButtonSalvaClick()
{
    if (BusyWork::running())
        return;
    runGuarded([this] {
        // A long save shows how far it went (nothing shows for a short one).
        Progress progress(QStringLiteral("Salvar o movimento"), DM->TableVal->recordCount(), Progress::NoCancel, this);
        const SaveReport r = saveMovement(*DM->TableVal, DM->DBRegLoc, wsenhacart, Copia, [&progress](int done, int total) {
            progress.step(done, QStringLiteral("Gravando a cartela %1 de %2…").arg(done).arg(total));
        });
        // If showSaveOutcome rethrows a database error, this function leaves before the file error
        // is looked at.
        showSaveOutcome(r, savedCountCaption);
        if (r.fileError)
            std::rethrow_exception(r.fileError);
    });
}

void TFormVal::BottonVFClick()
{
    showOver(ui->PanelFaixa);
    ui->EditRG->clear();
    ui->EditCI->clear();
    ui->EditCF->clear();
    ui->EditCI->setFocus(Qt::OtherFocusReason);
}

void TFormVal::ButtonFaixaConfirmaClick()
{
    if (BusyWork::running())
        return;
    runGuarded([this] {
        Progress progress(QStringLiteral("Validação por faixa"), 100, Progress::NoCancel, this);
        const RangeResult r = validateRange(ui->EditRG->text(), ui->EditCI->text(), ui->EditCF->text(),
                                            *DM->TableVal, *DM->QueryVal, DM->DBRegLoc, [&progress](int done, int total) {
            // Scaled to the fixed maximum of 100. For example, 37 of 250 gives 3700 / 250 = 14.
            // std::max keeps a total of 0 from dividing by zero.
            progress.step(done * 100 / std::max(1, total),
                          QStringLiteral("Gravando a cartela %1 de %2…").arg(done).arg(total));
        });
        // A refusal or a stop leaves the panel open and the saved list as it was, so the operator
        // can correct the range.
        if (r.refusal) {
            info(*r.refusal);
            return;
        }
        if (r.stop) {
            info(*r.stop);
            return;
        }
        refreshSavedList();
        ui->PanelCV->setText(savedCountCaption(DM->QueryVal->recordCount()));
        ui->PanelFaixa->hide();
        if (!r.unconfirmed.isEmpty())
            showErrorBox(r.unconfirmed);   // saved, but the disk did not confirm them
    });
}

void TFormVal::ButtonFaixaDesisteClick()
{
    ui->PanelFaixa->hide();
}

void TFormVal::ButtonImpClick()
{
    if (BusyWork::running())
        return;
    runGuarded([this] {
        showOver(ui->PanelImp);
        // Any import file still open is closed and forgotten before the panel starts empty; its
        // warning is shown but does not stop the reset.
        const QString warning = closeImportFile(*DM->TableImp);
        DM->TableImp->setFileName(QString());
        if (!warning.isEmpty())
            showErrorBox(warning);
        ui->EditArquivo->clear();
        ui->PBImp->setValue(0);
    });
}

void TFormVal::ButtonSelImpClick()
{
    // A cancelled dialog returns an empty name, which keeps the previous one; the field is then
    // refilled from it and the file reopened through EditArquivoExit.
    const QString chosen = openDialogHook ? openDialogHook(this) : AskOpenFileName(this);
    if (!chosen.isEmpty())
        m_openDialogFileName = chosen;
    ui->EditArquivo->setText(m_openDialogFileName);
    EditArquivoExit();
}

void TFormVal::EditArquivoExit()
{
    if (BusyWork::running())
        return;
    runGuarded([this] {
        QString warning;
        int rows = 0;
        try {
            rows = openImportFile(*DM->TableImp, ui->EditArquivo->text(), &warning);
        } catch (...) {
            // The open's warning is shown on both paths; on failure it comes before the exception
            // propagates.
            if (!warning.isEmpty())
                showErrorBox(warning);
            throw;
        }
        if (!warning.isEmpty())
            showErrorBox(warning);
        ui->PBImp->setValue(0);
        // The import command's caption shows how many rows the file gave.
        ui->PanelImportar->setText(importCommandCaption(rows));
    });
}

void TFormVal::showSaveOutcome(const SaveReport &r, QString (*countCaption)(int))
{
    if (r.notice)
        info(*r.notice);
    if (r.error)
        std::rethrow_exception(r.error);
    refreshSavedList();
    ui->PanelCV->setText(countCaption(DM->QueryVal->recordCount()));
}

void TFormVal::PanelImportarClick()
{
    if (BusyWork::running())
        return;
    runGuarded([this] {
        const SaveReport r = saveImport(*DM->TableImp, DM->DBRegLoc, wsenhacart, Copia, [this](int visited, int count) {
            // For example, 45 visited of 300 gives 15. The bar is set and repainted only when the
            // percentage changes, so a long import repaints at most 101 times; repaint paints at
            // once while the loop holds the event loop.
            const int percent = visited * 100 / count;
            if (percent != ui->PBImp->value()) {
                ui->PBImp->setValue(percent);
                ui->PBImp->repaint();
            }
        });
        // The caption counts the rows the save left in the list.
        ui->PanelImportar->setText(importCommandCaption(DM->TableImp->recordCount()));
        showSaveOutcome(r, importedCountCaption);
        if (r.fileError)
            std::rethrow_exception(r.fileError);
    });
}

void TFormVal::ButtonSaiImpClick()
{
    ui->PanelImp->hide();
}

// ---------------------------------------------------------------- removing, discarding, finding

bool TFormVal::removalConfirmed(QWidget *panel, const QLineEdit *typed)
{
    if (BusyWork::running())
        return false;
    ui->EditVal->setFocus(Qt::OtherFocusReason);
    panel->hide();
    return confirms(typed->text(), QStringLiteral("EXCLUI"));
}

void TFormVal::EditDelExit()
{
    // The panel hides whatever was typed; only the confirmation word goes on to the removal.
    if (!removalConfirmed(ui->PanelDel, ui->EditDel))
        return;
    runGuarded([this] {
        TypedState state = unitState();
        // The state is written back only when a card was removed, so the entry field keeps its
        // number otherwise.
        if (removeTypedCard(*DM->TableVal, state)) {
            storeUnitState(state);
            ui->EditOrdem->setText(QString::number(UnitVal::wlan));
            // As a typed card, a removed one leaves the file at once: a crash
            // must not bring it back into the movement.
            DM->TableVal->saveToFile();
        }
    });
}

void TFormVal::ButtonDelLoteClick()
{
    // Both fields are cleared before the panel shows, so an earlier batch number or word cannot
    // carry over.
    ui->EditNumLote->clear();
    ui->EditDelLote->clear();
    showOver(ui->PanelDelLote);
    ui->EditNumLote->setFocus(Qt::OtherFocusReason);
}

void TFormVal::EditDelLoteExit()
{
    if (!removalConfirmed(ui->PanelDelLote, ui->EditDelLote))
        return;
    runGuarded([this] {
        // The file is written only when at least one record was removed.
        if (removeBatch(*DM->TableVal, ui->EditNumLote->text()) > 0)
            DM->TableVal->saveToFile();   // at once, as for a removed card
    });
}

void TFormVal::ButtonDelMovClick()
{
    const Notice q = discardQuestion();
    // Two steps: a Yes/No box with No as the default, and then the typed word in PanelDelMov.
    if (MessageBox(q.text, q.title, MB_YESNO_DEFNO) != ID_YES)
        return;
    ui->EditDesc->clear();
    // clear() on an already empty field emits no textChanged, so the colour is reset by calling
    // the handler directly.
    EditDescChange();
    showOver(ui->PanelDelMov);
}

void TFormVal::EditDescChange()
{
    QPalette p = ui->EditDesc->palette();
    // The field turns red once the text is the discard word, as a warning before confirming.
    p.setColor(QPalette::Base, discardConfirmed(ui->EditDesc->text()) ? QColor(255, 0, 0)
                                                                       : QApplication::palette().color(QPalette::Base));
    ui->EditDesc->setPalette(p);
}

void TFormVal::ButtonDescConfirmaClick()
{
    if (BusyWork::running())
        return;
    // A wrong word keeps the panel open with a notice; nothing is discarded.
    if (!discardConfirmed(ui->EditDesc->text())) {
        info(discardWordNotice());
        return;
    }
    runGuarded([this] {
        discardMovement(*DM->TableVal);
        ui->PanelDelMov->hide();
    });
}

void TFormVal::ButtonZeraDesisteClick()
{
    ui->PanelDelMov->hide();
}

void TFormVal::ButtonRemClick()
{
    runGuarded([this] {
        // The card is the saved query's current row; with no current card nothing happens.
        const auto card = currentSavedCard(*DM->QueryVal);
        if (!card)
            return;
        ui->LabelCartval->setText(card->label);
        ui->LabelLoteVal->setText(card->lote);
        ui->LabelLanVal->setText(card->lan);
        showOver(ui->PanelDelVal);
        ui->EditDelVal->clear();
        ui->EditDelVal->setFocus(Qt::OtherFocusReason);
    });
}

void TFormVal::EditDelValExit()
{
    if (BusyWork::running())
        return;
    // Unlike removalConfirmed, the focus is not moved to the card field here; the panel just
    // hides.
    ui->PanelDelVal->hide();
    if (!confirms(ui->EditDelVal->text(), QStringLiteral("EXCLUI")))
        return;
    runGuarded([this] {
        // The current row is read again at confirmation, so the card removed is the one the grid
        // stands on now.
        const auto card = currentSavedCard(*DM->QueryVal);
        if (!card)
            return;
        // A removal the disk did not confirm, but that the database holds,
        // shows in the list as a restart shows it, then is told.
        const QString unconfirmed = removeSavedCard(DM->DBRegLoc, *card);
        refreshSavedList();
        ui->PanelCV->setText(savedCountCaption(DM->QueryVal->recordCount()));
        if (!unconfirmed.isEmpty())
            showErrorBox(unconfirmed);
    });
}

void TFormVal::ButtonLocClick()
{
    showOver(ui->PanelLocaliza);
    ui->EditLocCartela->setFocus(Qt::OtherFocusReason);
}

void TFormVal::ButtonLocalizaClick()
{
    runGuarded([this] {
        // The panel stays open after a search, so another card can be looked up at once.
        if (!findSavedCard(*DM->QueryVal, ui->EditLocCartela->text()))
            info(cardNotFoundNotice());
    });
}

void TFormVal::ButtonLocSaiClick()
{
    ui->PanelLocaliza->hide();
}

void TFormVal::PanelCVClick()
{
    // Counts the query as last opened, without re-running it, unlike refreshSavedList.
    ui->PanelCV->setText(savedCountCaption(DM->QueryVal->recordCount()));
}
