// UnitCart.h first: its slot table must not meet Qt's keyword macros.
#include "UnitCart.h"

#include "UnitMenu.h"
#include "ui_UnitMenu.h"

#include "ShowApp.h"
#include "UnitExt.h"
#include "UnitGiro.h"
#include "UnitReg.h"
#include "UnitRel.h"
#include "UnitRelVal.h"
#include "UnitSorteio.h"
#include "UnitVal.h"
#include "UnitVar.h"
#include "data/EraseAll.h"
#include "data/UnitDM.h"
#include "data/cardexport.h"
#include "data/validation.h"
#include "platform/browser.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/text.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QValidator>

QString wsenhacart;
int Copia = 1;
QString wnomecliente;

TFormMenu *FormMenu = nullptr;

// The pictures of the window live in the library's resources, which a static
// library must register itself.
static void initMenuResources()
{
    Q_INIT_RESOURCE(UnitMenu);
}

QString TutorialPageAddress()
{
    return QStringLiteral("https://quelvoshow.example/tutorial");
}

QString CorelTutorialPageAddress()
{
    return QStringLiteral("https://quelvoshow.example/tutorial-corel");
}

QString CardDesignPageAddress()
{
    return QStringLiteral("https://quelvoshow.example/cartelas-personalizadas");
}

namespace {

void paintPanel(QWidget *w, const QColor &colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

const QColor kSkyBlue(166, 202, 240);
const QColor kSilver(192, 192, 192);

} // namespace

SenhaCheck ConfirmaSenha(const QString &entry1, const QString &entry2)
{
    const QString s1 = TrimBlanks(entry1);
    const QString s2 = TrimBlanks(entry2);
    if (s1 != s2)
        return {SenhaOutcome::Different, QString()};
    if (s1.isEmpty())
        return {SenhaOutcome::Cleared, QString()};
    if (s1.size() != 5)
        return {SenhaOutcome::WrongLength, QString()};
    return {SenhaOutcome::Accepted, s1};
}

TFormMenu::TFormMenu(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormMenu)
{
    initMenuResources();
    ui->setupUi(this);
    move(0, 0);

    // Type faces and colours of the form.
    setFont(tahoma(11));
    for (QPushButton *b : {ui->ButtonCad, ui->ButonGes, ui->ButtonSor, ui->ButtonRel, ui->ButtonReg})
        b->setFont(pixelFont(QStringLiteral("Comic Sans MS"), 19, true));
    for (QPushButton *b : {ui->ButtonImp, ui->ButtonGer, ui->ButtonSenha, ui->ButtonTut, ui->ButtonTutCorel})
        b->setFont(pixelFont(QStringLiteral("Comic Sans MS"), 16, true));
    // A longer caption on a button of the same width.
    ui->ButtonVarsel->setFont(pixelFont(QStringLiteral("Comic Sans MS"), 13, true));
    paintPanel(ui->PanelMenu, kSkyBlue);
    paintPanel(ui->Panel1, kSkyBlue);
    paintPanel(ui->PanelSenha, kSilver);
    paintPanel(ui->PanelTexto, kSilver);
    paintPanel(ui->PanelVarsel, kSilver);

    // Card-export panel: its captions, its help text, the order panel
    // following the cards-per-record field.
    ui->PanelTexto->setFont(tahoma(13));
    paintPanel(ui->PanelPilha, kSilver);
    ui->Memo1->setPlainText(cardexport::helpText());

    // Password panel.
    ui->Label8->setFont(tahoma(16, true));
    for (QLineEdit *e : {ui->EditS1, ui->EditS2}) {
        e->setValidator(new UpperCaseValidator(e));
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; "
                                        "lineedit-password-mask-delay: 0; }"));
    }

    // Advert panel: its address in white, bold.
    QFont addressFont = tahoma(18, true);
    ui->LabelVarsel->setFont(addressFont);
    QPalette white = ui->LabelVarsel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui->LabelVarsel->setPalette(white);
    ui->LabelVarsel->setText(CardDesignPageAddress());
    ui->Label25->setFont(tahoma(13, true));
    for (QWidget *w : {static_cast<QWidget *>(ui->PanelVarsel), static_cast<QWidget *>(ui->Image6),
                       static_cast<QWidget *>(ui->Label25), static_cast<QWidget *>(ui->LabelVarsel)})
        w->installEventFilter(this);

    // Popup menus.
    PMSor = new QMenu(this);
    PMSor->setObjectName(QStringLiteral("PMSor"));
    PMSor->addAction(ui->MenuSorteio);
    PMSor->addAction(ui->MenuGiro);
    PMReg = new QMenu(this);
    PMReg->setObjectName(QStringLiteral("PMReg"));
    PMReg->addAction(ui->MenuReg);
    PMReg->addAction(ui->MenuRes);

    connect(ui->ButtonCad, &QPushButton::clicked, this, &TFormMenu::ButtonCadClick);
    connect(ui->ButonGes, &QPushButton::clicked, this, &TFormMenu::ButonGesClick);
    connect(ui->ButtonSor, &QPushButton::clicked, this, &TFormMenu::ButtonSorClick);
    connect(ui->ButtonRel, &QPushButton::clicked, this, &TFormMenu::ButtonRelClick);
    connect(ui->ButtonReg, &QPushButton::clicked, this, &TFormMenu::ButtonRegClick);
    connect(ui->MenuSorteio, &QAction::triggered, this, &TFormMenu::MenuSorteioClick);
    connect(ui->MenuGiro, &QAction::triggered, this, &TFormMenu::MenuGiroClick);
    connect(ui->MenuReg, &QAction::triggered, this, &TFormMenu::MenuRegClick);
    connect(ui->MenuRes, &QAction::triggered, this, &TFormMenu::MenuResClick);
    connect(ui->ButtonImp, &QPushButton::clicked, this, &TFormMenu::ButtonImpClick);
    connect(ui->ButtonGer, &QPushButton::clicked, this, &TFormMenu::ButtonGerClick);
    connect(ui->ButtonSenha, &QPushButton::clicked, this, &TFormMenu::ButtonSenhaClick);
    connect(ui->ButtonTut, &QPushButton::clicked, this, &TFormMenu::ButtonTutClick);
    connect(ui->ButtonTutCorel, &QPushButton::clicked, this, &TFormMenu::ButtonTutCorelClick);
    connect(ui->ButtonVarsel, &QPushButton::clicked, this, &TFormMenu::ButtonVarselClick);
    connect(ui->ButtonOkSenha, &QPushButton::clicked, this, &TFormMenu::ButtonOkSenhaClick);
    connect(ui->ButtonSai, &QPushButton::clicked, this, &TFormMenu::ButtonSaiClick);
    connect(ui->EditCRG, &QLineEdit::textChanged, this, &TFormMenu::EditCRGChange);
    connect(ui->ButtonGera, &QPushButton::clicked, this, &TFormMenu::ButtonGeraClick);

    FormCreate();
}

TFormMenu::~TFormMenu()
{
    if (FormMenu == this)
        FormMenu = nullptr;
    delete ui;
}

void TFormMenu::FormCreate()
{
    // The installation number (and the owner's name) from the settings.
    const InstallationSettings settings = loadInstallationSettings();
    Copia = settings.copia;
    wnomecliente = settings.nomeCliente;
    if (!settings.problems.isEmpty())
        MessageBox(settings.problems.join(QLatin1Char('\n')), QStringLiteral("Configuração da instalação"),
                   MB_OK_INFO);
    // No card-authentication password until the operator sets one.
    wsenhacart.clear();
    // The export panel lies over the whole window when shown.
    ui->PanelTexto->move(2, 2);
    // The card bank, once for the whole run.
    fillCardBank();
}

// ---- Commands of the top bar ----------------------------------------------

void TFormMenu::ButtonCadClick()
{
    runGuarded([] { FormExt->exec(); });
}

void TFormMenu::ButonGesClick()
{
    runGuarded([] {
        refuseWhileEraseUnderWay();
        FormVal->exec();
    });
}

void TFormMenu::popupAt(QMenu *menu, int x, int y)
{
    m_contextMenu = menu;
    menu->popup(QPoint(x, y));
}

void TFormMenu::ButtonSorClick()
{
    runGuarded([this] { popupAt(PMSor, kPMSorX, kPMSorY); });
}

void TFormMenu::ButtonRegClick()
{
    runGuarded([this] { popupAt(PMReg, kPMRegX, kPMRegY); });
}

void TFormMenu::ButtonRelClick()
{
    runGuarded([] {
        // The reports read the files: write what changed, then load it again.
        // A table that holds only a new start that could not be written
        // (over a damaged file, or in the place of a missing one) has
        // nothing to write, and its file nothing to load.
        // A file written that the disk did not confirm is closed all the
        // same: it is loaded again, and the operator told.
        QStringList unconfirmed;
        for (Table *t : {DM->TableDados, DM->TablePre, DM->TableSort}) {
            if (t->holdsUnwrittenNewStart())
                continue;
            try {
                t->close();
            } catch (const EUnconfirmedWrite &e) {
                unconfirmed << e.message();
            }
            t->open();
        }
        if (!unconfirmed.isEmpty())
            showErrorBox(unconfirmed.join(QStringLiteral("\n\n")));
        FormRel->exec();
    });
}

void TFormMenu::MenuSorteioClick()
{
    runGuarded([] {
        refuseWhileEraseUnderWay();
        FormSorteio->LimpaSorteio();
        FormSorteio->exec();
    });
}

void TFormMenu::MenuGiroClick()
{
    runGuarded([] {
        refuseWhileEraseUnderWay();
        FormGiro->exec();
    });
}

void TFormMenu::MenuRegClick()
{
    runGuarded([] { FormReg->show(); });
}

void TFormMenu::MenuResClick()
{
    runGuarded([] { FormRelVal->Preview(); });
}

// ---- Commands of the bottom bar -------------------------------------------

void TFormMenu::ButtonImpClick()
{
    runGuarded([] {
        if (DM->TablePre->recordCount() > 0) {
            FormVar->show();
            FormVar->raise();
            FormVar->activateWindow();
        } else {
            MessageBox(QStringLiteral("Não há prêmios definidos no cadastro da extração."),
                       QStringLiteral("Emissão das cartelas"), MB_OK_INFO);
        }
    });
}

void TFormMenu::ButtonGerClick()
{
    runGuarded([this] { ui->PanelTexto->show(); });
}

void TFormMenu::ButtonSenhaClick()
{
    runGuarded([this] { ui->PanelSenha->show(); });
}

void TFormMenu::ButtonTutClick()
{
    runGuarded([] { OpenWebPage(TutorialPageAddress()); });
}

// ---- Card-export panel ------------------------------------------------------

void TFormMenu::ButtonTutCorelClick()
{
    runGuarded([] { OpenWebPage(CorelTutorialPageAddress()); });
}

void TFormMenu::ButtonVarselClick()
{
    runGuarded([this] { ui->PanelVarsel->show(); });
}

void TFormMenu::PanelVarselClick()
{
    runGuarded([this] { ui->PanelVarsel->hide(); });
}

void TFormMenu::LabelVarselClick()
{
    runGuarded([] { OpenWebPage(CardDesignPageAddress()); });
}

void TFormMenu::ButtonSaiClick()
{
    runGuarded([this] { ui->PanelTexto->hide(); });
}

void TFormMenu::EditCRGChange()
{
    runGuarded([this] { ui->PanelPilha->setVisible(TrimBlanks(ui->EditCRG->text()) != QLatin1String("1")); });
}

void TFormMenu::ButtonGeraClick()
{
    runGuarded([this] {
        // The fields as they stand now; nothing is kept between exports.
        cardexport::Request request;
        request.cardsPerRecord = cardexport::cardsPerRecordFromText(ui->EditCRG->text());
        request.first = cardexport::wholeNumberFromText(ui->EditCIG->text());
        request.quantity = cardexport::wholeNumberFromText(ui->EditQuantG->text());
        if (request.first == 0 || request.quantity == 0)
            return;
        if (const auto refusal = cardexport::checkRange(request.first, request.quantity)) {
            MessageBox(refusal->text, refusal->title, MB_OK_INFO);
            return;
        }
        request.order = cardexport::effectiveOrder(request.cardsPerRecord, ui->RBPilha->isChecked());
        request.senha = wsenhacart;
        request.copia = Copia;
        cardexport::writeFile(resolveFile(cardexport::fileName()), request);
        MessageBox(cardexport::successText(), cardexport::successTitle(), MB_OK_INFO);
    });
}

bool TFormMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Labels and pictures have no click of their own: a left press and its
    // release over the same one make a click.
    // The press is taken here, so it does not reach the panel behind.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressedOn = watched;
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            auto *w = qobject_cast<QWidget *>(watched);
            const bool click = m_pressedOn == watched && w && w->rect().contains(me->position().toPoint());
            m_pressedOn = nullptr;
            if (click) {
                if (watched == ui->LabelVarsel)
                    LabelVarselClick();
                else
                    PanelVarselClick();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Card-authentication password --------------------------------------------

void TFormMenu::ButtonOkSenhaClick()
{
    runGuarded([this] {
        wsenhacart.clear();
        const SenhaCheck check = ConfirmaSenha(ui->EditS1->text(), ui->EditS2->text());
        switch (check.outcome) {
        case SenhaOutcome::Different:
            MessageBox(QStringLiteral("As senhas digitadas dever ser idênticas."), QStringLiteral("Senhas diferentes."),
                       MB_OK_INFO);
            break;
        case SenhaOutcome::Cleared:
            ui->PanelSenha->hide();
            break;
        case SenhaOutcome::WrongLength:
            MessageBox(QStringLiteral("A senha deve ter 5 caracteres."), QStringLiteral("Senha inválida."), MB_OK_INFO);
            break;
        case SenhaOutcome::Accepted:
            wsenhacart = check.senha;
            ui->PanelSenha->hide();
            break;
        }
    });
}

// ---- Context menu and exit ----------------------------------------------------

void TFormMenu::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_contextMenu) {
        event->ignore();
        return;
    }
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

// The exit's word on damaged files that stay on the disk as they were.
static QString damagedFilesAtExitText(const QStringList &files)
{
    return QStringLiteral("Estes arquivos danificados não puderam ser substituídos e ficam como estavam; nada do "
                          "que foi feito agora ficou sem gravar por causa deles:\n\n%1"
                          "\n\nNa próxima abertura, com a pasta de trabalho livre para gravação e espaço no disco, "
                          "o programa guarda a cópia que faltar e cria esses arquivos de novo.")
        .arg(files.join(QLatin1Char('\n')));
}

// The exit's question when files cannot be written: what is only in memory,
// and whether to leave without it. Staying is the default.
static QString unwrittenAtExitText(const QStringList &lines)
{
    return QStringLiteral("Não foi possível gravar tudo antes de sair:\n\n%1\n\nSe o programa for fechado agora, isso "
                          "será perdido. Para guardá-lo, responda Não, libere espaço no disco (ou a gravação do "
                          "arquivo) e saia de novo.\n\nSair sem gravar?")
        .arg(lines.join(QStringLiteral("\n\n")));
}

bool TFormMenu::FormClose()
{
    if (MessageBox(QStringLiteral("Confirma a saida do sistema? "), QStringLiteral("Sair do sistema de bingo."),
                   MB_YESNO_QUESTION) != ID_YES)
        return false;
    // The import file is the operator's, not the show's: it never holds the
    // exit up (a failure to update it is shown once, and the exit goes on).
    if (DM) {
        const QString warning = validation::closeImportFile(*DM->TableImp);
        if (!warning.isEmpty())
            showErrorBox(warning);
    }
    // Tables written back in order, then the database. A table whose file
    // cannot be written holds something only in memory: the operator is told
    // what, and chooses between staying (to make room and leave again, the
    // default) and leaving without it. Damaged files that could not be
    // replaced hold nothing the operator made: they stay as they are, and
    // are named once. Any other failure is shown and the window stays.
    bool leaving = false;
    runGuarded([&leaving] {
        const ExitTables tables = CloseTablesForExit();
        if (!tables.unconfirmed.isEmpty())
            MessageBox(tables.unconfirmed.join(QStringLiteral("\n\n")), QStringLiteral("Sair do sistema de bingo."),
                       MB_OK_INFO);
        if (!tables.unwritten.empty()) {
            if (MessageBox(unwrittenAtExitText(tables.unwrittenLines), QStringLiteral("Sair do sistema de bingo."),
                           MB_YESNO_DEFNO) != ID_YES) {
                ReopenTablesAfterExitStopped(tables);
                return;
            }
            for (Table *t : tables.unwritten)
                t->closeWithoutWriting();
        }
        const QStringList kept = damagedFilesLeftAsTheyAre();
        if (!kept.isEmpty())
            MessageBox(damagedFilesAtExitText(kept), QStringLiteral("Sair do sistema de bingo."), MB_OK_INFO);
        DM->DBRegLoc.close();
        StopShowLoop();
        leaving = true;
    });
    return leaving;
}

void TFormMenu::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}
