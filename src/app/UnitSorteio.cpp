#include "UnitSorteio.h"
#include "ui_UnitSorteio.h"

#include "UnitCart.h"
#include "common/UnitProc.h"
#include "TitleFit.h"
#include "data/UnitDM.h"
#include "data/drawreport.h"
#include "data/winnersfile.h"
#include "platform/activation.h"
#include "platform/datasource.h"
#include "platform/errors.h"
#include "platform/filedialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/pendingnotice.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "platform/syserror.h"
#include "platform/text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTime>

TFormSorteio *FormSorteio = nullptr;

TCValiE Cvali;
int wquantc = 0;
bool wp[76] = {};
int wsorteadas = 0;
int wpremio = 0;
QString wnomepremio;
int wdezenas = 0;
int wchances = 0;
int winia = 200, winib = 200, winic = 200;
int wdezdig = 0;
bool wdigitado = false;
bool wcalculando = false;
bool ini1 = true, inif = true;

namespace {
// An alert's wait is running: scans inside it leave the alert to it.
bool g_alert1Waiting = false, g_alertFWaiting = false;
} // namespace
int contadez = 0;

namespace {

DrawDelayFn g_delay;
DrawClockFn g_clock;

// "apresenta.cds" as a new file starts: its one field and the default picture.
void createPresentationTable(Table &t)
{
    t.clearFieldDefs();
    t.addFieldDef(QStringLiteral("CApresenta"), FieldType::String, 100);
    t.createDataSet();
    t.append();
    t.fieldByName(QStringLiteral("CApresenta")).setAsString(QStringLiteral("Apresenta.jpg"));
    t.post();
}

// Opens the presentation file; returns the message for a damaged one that
// started anew (empty otherwise).
QString openPresentationTable(Table *t)
{
    return openRenewingDamaged(*t, createPresentationTable,
                               QStringLiteral("A imagem de apresentação voltou a ser Apresenta.jpg: escolha de novo "
                                              "a imagem que estava nele."));
}

QTime drawClock()
{
    return g_clock ? g_clock() : QTime::currentTime();
}

void drawDelay(int ms)
{
    if (g_delay)
        g_delay(ms);
    else
        Delay(ms);
}

const QColor kYellow(255, 255, 0);
const QColor kMoneyGreen(192, 220, 192);
const QColor kTeal(0, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QColor kPurple(128, 0, 128);
const QColor kNavy(0, 0, 128);
const QColor kCream(255, 251, 240);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);

QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// A panel background: a soft vertical gradient around one colour.
QPixmap gradientPicture(const QSize &size, const QColor &base)
{
    QPixmap pm(size.isEmpty() ? QSize(1, 1) : size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(140));
    p.fillRect(pm.rect(), g);
    p.setPen(base.darker(180));
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

QString countText(int c)
{
    return c > 0 ? QString::number(c) : QString();
}

// Sets wcalculando for the length of a scan, also when the scan fails.
// (A scan started inside another one's wait gives the flag back to it.)
struct ScanFlag {
    ScanFlag() : previous(wcalculando) { wcalculando = true; }
    ~ScanFlag() { wcalculando = previous; }
    bool previous;
};

// Ball n's fields in the draw record that is current, with the values they
// held, so that a change the disk refuses can be put back.
struct BallFields {
    BallFields(Table *sort, int n)
        : d(sort->fieldByName(QStringLiteral("D%1").arg(n))),
          h(sort->fieldByName(QStringLiteral("H%1").arg(n))),
          situacao(sort->fieldByName(QStringLiteral("Situacao"))),
          oldD(d.value()), oldH(h.value()), oldSituacao(situacao.value())
    {
    }
    // Puts the old values back into the current record.
    void restore(Table *sort)
    {
        sort->edit();
        d.setValue(oldD);
        h.setValue(oldH);
        situacao.setValue(oldSituacao);
        sort->post();
    }
    Field d, h, situacao;
    QVariant oldD, oldH, oldSituacao;
};

} // namespace

void setDrawDelay(DrawDelayFn fn)
{
    g_delay = std::move(fn);
}

void setDrawClock(DrawClockFn fn)
{
    g_clock = std::move(fn);
}

QString skippedCardsMessage(const QList<SkippedCard> &cards)
{
    constexpr int kNamed = 30;
    auto name = [](const SkippedCard &c) {
        const QString numero = c.numero.trimmed().isEmpty() ? QStringLiteral("(sem número)") : c.numero.trimmed();
        return QStringLiteral("%1 (lote %2, ordem %3)").arg(numero).arg(c.lote).arg(c.lan);
    };
    if (cards.isEmpty())
        return QString();
    if (cards.size() == 1)
        return QStringLiteral("A cartela validada %1 não existe no banco de cartelas (de 1 a 99999) e fica fora do sorteio.")
            .arg(name(cards.constFirst()));
    QStringList names;
    for (int i = 0; i < cards.size() && i < kNamed; ++i)
        names << name(cards[i]);
    QString text = QStringLiteral("%1 cartelas validadas não existem no banco de cartelas (de 1 a 99999) e ficam fora do sorteio: %2")
                       .arg(cards.size()).arg(names.join(QStringLiteral(", ")));
    if (cards.size() > kNamed)
        text += QStringLiteral(" e mais %1.").arg(cards.size() - kNamed);
    else
        text += QLatin1Char('.');
    return text;
}

QString prizePictureName(int premio)
{
    static const char *const names[15] = {
        "PrimeiroPremio.jpg", "SegundoPremio.jpg", "TerceiroPremio.jpg", "QuartoPremio.jpg",
        "QuintoPremio.jpg", "SextoPremio.jpg", "SetimoPremio.jpg", "OitavoPremio.jpg",
        "NonoPremio.jpg", "DecimoPremio.jpg", "DecimoPrimeiroPremio.jpg", "DecimoSegundoPremio.jpg",
        "DecimoTerceiroPremio.jpg", "DecimoQuartoPremio.jpg", "DecimoQuintoPremio.jpg",
    };
    if (premio >= 1 && premio <= 15)
        return QString::fromLatin1(names[premio - 1]);
    return QStringLiteral("sfdghdfgh.jpg");
}

const char *TFormSorteio::soundDownloadAddress()
{
    return "https://www.quelvoshow.example/downloads/sons-das-pedras.zip";
}

// ---------------------------------------------------------------------------
// Creation, activation, reset

TFormSorteio::TFormSorteio(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormSorteio)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormSorteio"));
    setFixedSize(1350, 681);
    move(0, 0);   // the draw fills the screen from its top-left corner

    for (int n = 1; n <= 75; ++n) {
        auto *p = findChild<QLabel *>(QStringLiteral("P%1").arg(n));
        m_balls << p;
        p->installEventFilter(this);
    }
    for (QWidget *w : {static_cast<QWidget *>(ui->PanelSel), static_cast<QWidget *>(ui->PanelCC),
                       static_cast<QWidget *>(ui->PanelCan), static_cast<QWidget *>(ui->PanelCG),
                       static_cast<QWidget *>(ui->ImagemTitulo)})
        w->installEventFilter(this);
    ui->GridPremios->viewport()->installEventFilter(this);
    ui->EditNumSort->installEventFilter(this);
    ui->EditConf->installEventFilter(this);

    OpenDialogImagem = NewFileDialog(this);
    OpenDialogImagem->setObjectName(QStringLiteral("OpenDialogImagem"));

    if (DM) {
        m_premiosLink = new GridLink(ui->GridPremios, DM->DataPre, this);
        m_premiosLink->model()->setColumns({QStringLiteral("Premio"), QStringLiteral("NomePremio"), QStringLiteral("Dezenas")},
                                           {QStringLiteral("Prêmio"), QStringLiteral("Descrição"), QStringLiteral("Dezenas")});
        m_ganhaLink = new GridLink(ui->GridGanha, DM->DataGanha, this);
        m_ganhaLink->model()->setColumns({QStringLiteral("Numero"), QStringLiteral("Lote"), QStringLiteral("Lan"), QStringLiteral("Regional")},
                                         {QStringLiteral("Cartela"), QStringLiteral("Lote"), QStringLiteral("Lan"), QStringLiteral("Reg")});
        for (int c = 0; c < 4; ++c)
            m_ganhaLink->model()->setColumnAlignment(c, Qt::AlignCenter);
        for (int i = 1; i <= 15; ++i) {
            auto *e = findChild<QLineEdit *>(QStringLiteral("EditG%1").arg(i));
            m_ganhaFields << new FieldLink(e, DM->DataGanha, QStringLiteral("N%1").arg(i), this);
        }
    }

    connect(ui->EditNumSort, &QLineEdit::textChanged, this, [this] { runGuardedHandler([this] { EditNumSortChange(); }); });
    connect(ui->CBSom, &QCheckBox::clicked, this, [this] { runGuardedHandler([this] { CBSomClick(); }); });
    connect(ui->SaiGanha, &QPushButton::clicked, this, [this] { runGuardedHandler([this] { SaiGanhaClick(); }); });
    connect(ui->ButtonSaiConf, &QPushButton::clicked, this, [this] { runGuardedHandler([this] { ButtonSaiConfClick(); }); });
    connect(ui->ButtonFilesApresenta, &QPushButton::clicked, this,
            [this] { runGuardedHandler([this] { ButtonFilesApresentaClick(); }); });
    connect(ui->ButtonLimpaApresenta, &QPushButton::clicked, this,
            [this] { runGuardedHandler([this] { ButtonLimpaApresentaClick(); }); });
    connect(ui->ButtonSaiApresenta, &QPushButton::clicked, this,
            [this] { runGuardedHandler([this] { ButtonSaiApresentaClick(); }); });

    // Losing the focus to another window of ours (not a message box) runs
    // the activation again when the focus comes back.
    new WindowActivation(this, [this] { runGuardedHandler([this] { FormActivate(); }); });

    setupLook();
    runGuarded([this] { FormCreate(); });
}

TFormSorteio::~TFormSorteio()
{
    delete ui;
}

void TFormSorteio::runGuardedHandler(const std::function<void()> &fn)
{
    runGuarded(fn);
}

void TFormSorteio::setupLook()
{
    setBackground(ui->Panel1, kMoneyGreen);

    // Panels that stand on a background picture are see-through.
    const struct { QLabel *image; QLabel *panel; QColor colour; QColor text; int px; } backed[] = {
        {ui->ImageSel, ui->PanelSel, kTeal, kWhite, 13},
        {ui->ImageCC, ui->PanelCC, kTeal, kWhite, 13},
        {ui->ImageCan, ui->PanelCan, kTeal, kWhite, 13},
        {ui->ImageCG, ui->PanelCG, kTeal, kWhite, 13},
        {ui->ImagePremios, ui->PanelPremios, kTeal, kWhite, 20},
        {ui->ImageInicio, ui->PanelInicio, kSilver, Qt::black, 13},
        {ui->ImageTC, ui->PanelTC, kWhite, kRed, 38},
        {ui->ImageF3, ui->PanelF3, kWhite, kGreen, 38},
        {ui->ImageF2, ui->PanelF2, kWhite, kGreen, 38},
        {ui->ImageF1, ui->PanelF1, kWhite, kGreen, 38},
        {ui->ImageGanhou, ui->PanelGanhou, kYellow, kNavy, 38},
        {ui->ImageChances, ui->PanelChances, kWhite, kNavy, 16},
        {ui->ImageNumeros, ui->PanelNumeros, kWhite, kNavy, 16},
        {ui->Image75pedras, ui->Panel75pedras, kWhite, kNavy, 16},
        {ui->ImageSituacao, ui->PanelSituacao, kPurple, kWhite, 18},
    };
    for (const auto &b : backed) {
        b.image->setPixmap(gradientPicture(b.image->size(), b.colour));
        b.panel->setAutoFillBackground(false);
        b.panel->setWordWrap(true);
        setTextColour(b.panel, b.text);
        setPixelFont(b.panel, b.px, true);
        b.image->lower();
    }
    // The counters keep one size of type: the largest, up to the size set
    // above, at which the widest count a show can reach (99,999 cards) shows
    // whole inside the picture's border.
    for (QLabel *counter : {ui->PanelTC, ui->PanelF3, ui->PanelF2, ui->PanelF1, ui->PanelGanhou}) {
        QFont f = counter->font();
        const int room = counter->contentsRect().width() - 2 * counter->margin();
        f.setPixelSize(fittingPixelSize(f, QStringLiteral("99999"), room, f.pixelSize(), 12));
        counter->setFont(f);
    }
    // The panels that act as buttons carry no fixed accessible name: a
    // label's name is its caption, so screen readers follow every change
    // ("Habilitar o sorteio do ..." / "Sorteio habilitado").
    for (QLabel *panel : {ui->PanelSel, ui->PanelCC, ui->PanelCan, ui->PanelCG})
        panel->setAccessibleName(QString());

    // Prize title.
    setBackground(ui->LabelPremio, kGrey);
    setTextColour(ui->LabelPremio, kSilver);
    setPixelFont(ui->LabelPremio, kPrizeTitlePixels, true);
    ui->LabelPremio->setWordWrap(false);
    ui->LabelPremio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);   // a title cut short keeps its start

    // Ball board.
    ui->PanelPedras->setAutoFillBackground(false);
    for (QLabel *p : std::as_const(m_balls)) {
        p->setFrameShape(QFrame::Box);
        setBackground(p, buttonFace());
        setPixelFont(p, 21, true);
        setTextColour(p, Qt::black);
    }
    for (int n = 79; n <= 87; n += 2) {
        auto *blank = findChild<QLabel *>(QStringLiteral("Panel%1").arg(n));
        blank->setFrameShape(QFrame::Box);
        setBackground(blank, buttonFace());
    }

    // Last ball and the five before it.
    setBackground(ui->PanelUltima, kTeal);
    setTextColour(ui->LabelUltima, kWhite);
    setPixelFont(ui->LabelUltima, 91, true);
    setBackground(ui->PanelAnteriores, kTeal);
    for (QLabel *l : {ui->LabelA, ui->LabelB, ui->LabelC, ui->LabelD, ui->LabelE}) {
        l->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255,255,255); color: rgb(0,0,128);"
                                        " border: 3px solid rgb(0,64,64); border-radius: 40px; }"));
        setPixelFont(l, 40, true);
    }
    ui->LabelF->hide();

    // Ball entry.
    setPixelFont(ui->EditNumSort, 16, true);
    ui->EditNumSort->setAccessibleName(QStringLiteral("Número da pedra"));

    // Hidden panels.
    for (QWidget *w : {static_cast<QWidget *>(ui->PanelConf), static_cast<QWidget *>(ui->PanelGanha),
                       static_cast<QWidget *>(ui->PanelApresenta)}) {
        setBackground(w, kCream);
        w->hide();
    }
    setPixelFont(ui->LabelTituloConf, 18, true);
    setPixelFont(ui->LabelTituloGanha, 20, true);
    setPixelFont(ui->LabelApresenta1, 13, true);
    ui->LabelCartelaConf->setBuddy(ui->EditConf);
    for (QGroupBox *g : {ui->GroupConf1, ui->GroupConf2, ui->GroupConf3}) {
        for (QLabel *cell : g->findChildren<QLabel *>()) {
            cell->setFrameShape(QFrame::Box);
            setBackground(cell, buttonFace());
            setPixelFont(cell, 20, true);
        }
    }
    setPixelFont(ui->LabelVal, 16, true);
    for (int i = 1; i <= 15; ++i) {
        auto *e = findChild<QLineEdit *>(QStringLiteral("EditG%1").arg(i));
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, kYellow);
        p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        e->setPalette(p);
        e->setAccessibleName(QStringLiteral("Número %1 do ganhador").arg(i));
    }
    ui->EditImagemTitulo->setAccessibleName(QStringLiteral("Imagem de apresentação"));
    ui->ImagemTitulo->setAccessibleName(QStringLiteral("Imagem de apresentação"));
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    for (QTableView *v : {ui->GridPremios, ui->GridGanha})
        v->verticalHeader()->hide();
    ui->GridPremios->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->GridPremios->setColumnWidth(0, 55);
    ui->GridPremios->setColumnWidth(2, 65);
    ui->GridGanha->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c <= 3; ++c)
        ui->GridGanha->setColumnWidth(c, 90);
}

void TFormSorteio::FormCreate()
{
    // The background pictures take the places of their panels.
    const std::pair<QLabel *, QLabel *> pairs[] = {
        {ui->ImageSel, ui->PanelSel}, {ui->ImageCC, ui->PanelCC}, {ui->ImageCG, ui->PanelCG},
        {ui->ImageCan, ui->PanelCan}, {ui->ImageF1, ui->PanelF1}, {ui->ImageF2, ui->PanelF2},
        {ui->ImageF3, ui->PanelF3}, {ui->ImageGanhou, ui->PanelGanhou}, {ui->ImageTC, ui->PanelTC},
        {ui->ImageChances, ui->PanelChances}, {ui->ImageNumeros, ui->PanelNumeros},
        {ui->Image75pedras, ui->Panel75pedras}, {ui->ImageInicio, ui->PanelInicio},
        {ui->ImageSituacao, ui->PanelSituacao}, {ui->ImagePremios, ui->PanelPremios},
    };
    for (const auto &[image, panel] : pairs)
        image->setGeometry(panel->geometry());

    // The hidden panels go to their working places.
    ui->PanelConf->move(154, 424);
    ui->PanelGanha->move(265, 180);
    ui->PanelApresenta->move(456, 140);

    // The presentation file; a damaged one starts anew as a new one does.
    if (DM) {
        Table *t = DM->TableApr;
        if (t->active())
            t->close();
        QString renewed;
        if (!fileExists(QStringLiteral("apresenta.cds"))) {
            createPresentationTable(*t);
            t->close();
        } else {
            try {
                renewed = openPresentationTable(t);
                t->close();
            } catch (const AppError &) {
                // Unreadable otherwise: the window shows no picture.
            }
        }
        if (!renewed.isEmpty()) {
            showErrorBox(renewed);
            noticesSeen(renewed);
        }
    }
}

QList<SkippedCard> TFormSorteio::loadCvali()
{
    Cvali.clear();
    wquantc = 0;
    if (!DM || !DM->QueryVal->active())
        return {};
    const QList<SkippedCard> skipped = loadValidatedCards(*DM->QueryVal, Cvali);
    wquantc = Cvali.count();
    return skipped;
}

void TFormSorteio::FormActivate()
{
    // The validated cards, from the query as it stands. Cards that cannot
    // play are named in one message, once while the window stays open.
    const QList<SkippedCard> skipped = loadCvali();
    QStringList numbers;
    for (const SkippedCard &c : skipped)
        numbers << c.numero;
    if (!skipped.isEmpty() && numbers != m_skippedShown) {
        m_skippedShown = numbers;
        MessageBox(skippedCardsMessage(skipped), QStringLiteral("Cartelas validadas"), MB_OK_INFO);
    }

    // The window's caption names the chance mode.
    QString chances;
    if (DM && DM->TableDados->active())
        chances = DM->TableDados->fieldByName(QStringLiteral("Chances")).asString();
    setWindowTitle(QStringLiteral("Sorteio - ") + chances);

    // The presentation picture; any failure leaves it empty. A damaged
    // file, once its copy is kept, starts anew, and the operator is told.
    QString name;
    QString renewed;
    try {
        Table *t = DM->TableApr;
        if (t->active())
            t->close();
        renewed = openPresentationTable(t);
        t->first();
        name = t->fieldByName(QStringLiteral("CApresenta")).asString();
        t->close();
    } catch (const AppError &) {
        name.clear();
    }
    ui->EditImagemTitulo->setText(name);
    if (!loadPresentationPicture(name))
        ui->ImagemTitulo->clear();
    if (!renewed.isEmpty()) {
        showErrorBox(renewed);
        noticesSeen(renewed);
    }
}

void TFormSorteio::LimpaSorteio()
{
    ++m_selection;
    // Every ball back to not drawn.
    for (int n = 1; n <= 75; ++n) {
        setBallDrawnColour(m_balls[n - 1], false);
        wp[n] = false;
    }
    // The card check panel goes; the commands and the ball entry are disabled.
    ui->PanelConf->hide();
    ui->PanelCC->setEnabled(false);
    ui->PanelCG->setEnabled(false);
    ui->PanelCan->setEnabled(false);
    ui->PanelPedras->setEnabled(false);
    ui->EditNumSort->setEnabled(false);
    // Every count, status and last-ball caption is emptied.
    for (QLabel *l : {ui->PanelTC, ui->PanelF3, ui->PanelF2, ui->PanelF1, ui->PanelGanhou, ui->PanelChances,
                      ui->PanelNumeros, ui->PanelSituacao, ui->PanelInicio, ui->LabelA, ui->LabelB, ui->LabelC,
                      ui->LabelD, ui->LabelE, ui->LabelF, ui->LabelUltima})
        l->clear();
    // No prize picture.
    ui->ImagePremio->clear();
    // No chance group yet, and both alerts may sound again.
    winia = winib = winic = 200;
    ini1 = true;
    inif = true;
    // The prompt to select a prize.
    ui->PanelSel->setText(QStringLiteral("Dê um clique duplo num prêmio para selecionar"));
    // The winners table closes (the winners panel keeps its visibility).
    if (DM) {
        try {
            DM->TableGanha->close();
        } catch (const AppError &e) {
            showErrorBox(e.message());
        }
    }
}

// ---------------------------------------------------------------------------
// Prize selection, enabling and pausing

// A selection writes the prize's files: its new record, or the record
// taken away by a restart, in the draw state; for a prize with balls, the
// winners file and "Encerrado" (the order on the disk: see the winner scan).
// A file written whose folder the disk did not confirm holds what was
// written: the selection goes on. A winners file that cannot be written
// leaves the one on the disk as it is: the screen shows the prize as its
// files hold it, and the draw cannot go on until they can be written. A
// draw-state record that cannot be written (a new one, or a restart's
// removal of one) leaves no prize selected; a scan's "Encerrado" that cannot
// be written goes back to what the file holds.
struct TFormSorteio::SelectionWrites {
    QString unconfirmed;   // the first file written and not confirmed
    QString refused;       // the first of the prize's files that could not be written
    bool noSpace = false;  // ... for want of room
    QString orderFileFailure;   // "ordem.cds" could not be written
    QString winnersUnwritten;   // the winners of the called balls that the screen cannot show yet
    bool restarted = false;
    int premio = 0;        // the prize selected

    void refuse(const AppError &e)
    {
        if (!refused.isEmpty())
            return;
        refused = e.message();
        const auto *file = dynamic_cast<const EFileError *>(&e);
        noSpace = file && file->noSpace();
    }
    // The fix that lets the operator go on.
    QString remedy() const
    {
        return writeAdvice(EFileError(refused, noSpace ? ENOSPC : 0));
    }
    QString unconfirmedLead() const { return unconfirmed.isEmpty() ? QString() : unconfirmed + QLatin1Char(' '); }
};

namespace {

// When a draw whose file could not be written can go on, and what to do.
QString goOnWhen(bool noSpace)
{
    return noSpace ? QStringLiteral("houver espaço no disco: libere espaço")
                   : QStringLiteral("o arquivo puder ser gravado: corrija o problema");
}

bool isNoSpace(const AppError &e)
{
    const auto *file = dynamic_cast<const EFileError *>(&e);
    return file && file->noSpace();
}

// "nenhum ganhador", "1 ganhador", "3 ganhadores".
QString winnersCountText(int n)
{
    if (n == 0)
        return QStringLiteral("nenhum ganhador");
    return n == 1 ? QStringLiteral("1 ganhador") : QStringLiteral("%1 ganhadores").arg(n);
}

const QString kDrawEnabled = QStringLiteral("Sorteio habilitado");
// A paused draw is taken up by selecting its prize again ("Não" to the restart).
const QString kPaused = QStringLiteral("Pausado: selecione o prêmio de novo");

} // namespace

void TFormSorteio::GridPremiosDblClick()
{
    const int selection = m_selection + 1;
    SelectionWrites writes;
    try {
        selectPrize(writes);
    } catch (...) {
        // A selection stopped after its captions were set must not leave a
        // prize that can be enabled while its balls were not restored.
        if (m_selection == selection && ui->PanelSel->text().startsWith(QStringLiteral("Habilitar")))
            LimpaSorteio();
        throw;
    }
    // The prize is on the screen as its files hold it; what could not be
    // written, or was written unconfirmed, is told now. (A selection or a
    // reset made during one of the scan's waits owns the screen since.)
    const bool onScreen = m_selection == selection;
    if (!writes.refused.isEmpty())
        throw EFileError(writes.unconfirmedLead() + writes.refused
                         + (onScreen ? QStringLiteral(" O %1o. prêmio mostra as pedras, os contadores e os ganhadores "
                                                      "que os arquivos guardam; o sorteio só pode continuar quando %2 "
                                                      "antes de chamar a próxima pedra.")
                                           .arg(writes.premio)
                                           .arg(goOnWhen(writes.noSpace))
                                       + writes.winnersUnwritten
                                     : QString()));
    if (!writes.unconfirmed.isEmpty()) {
        const QString selected = (writes.restarted ? QStringLiteral("O %1o. prêmio foi reiniciado do zero.")
                                                   : QStringLiteral("O %1o. prêmio foi selecionado."))
                                     .arg(writes.premio);
        throw EUnconfirmedWrite(unconfirmedButRecorded(writes.unconfirmed, selected));
    }
    if (!writes.orderFileFailure.isEmpty())
        throw EFileError(writes.orderFileFailure + QStringLiteral(" O %1o. prêmio foi selecionado.").arg(writes.premio));
}

void TFormSorteio::setPrizeTitle(const QString &text)
{
    QLabel *l = ui->LabelPremio;
    l->setText(text);
    QFont f = l->font();
    const int width = l->contentsRect().width() - 2 * l->margin();
    f.setPixelSize(fittingPixelSize(f, text, width, kPrizeTitlePixels, kPrizeTitleSmallestPixels));
    l->setFont(f);
}

bool TFormSorteio::locateDrawRecord()
{
    Table *s = DM->TableSort;
    if (!s->active())
        return false;
    if ((s->state() == DataSet::Edit) && s->fieldByName(QStringLiteral("Premio")).asInteger() == wpremio)
        return true;
    return s->locate(QStringLiteral("Premio"), {wpremio});
}

void TFormSorteio::saveDrawState()
{
    DM->TableSort->saveToFile();
}

QString TFormSorteio::enableCaption() const
{
    return QStringLiteral("Habilitar o sorteio do %1o. prêmio: ").arg(wpremio);
}

// The steps of a prize selection, in their order; a step that opens a
// question may find another selection or a reset made while it was open.
void TFormSorteio::selectPrize(SelectionWrites &writes)
{
    // A selection starts from a cleared board.
    LimpaSorteio();
    const int selection = m_selection;
    if (!takePrize(writes))
        return;
    showPrizePicture();
    askRestart(writes);
    if (m_selection != selection)
        return;   // another selection or a reset ran while a question was open
    ensureDrawRecord(writes);
    const QStringList hours = showDrawnBalls();
    rebuildBallOrder(hours);
    if (wsorteadas > 0) {
        showLastBalls();
        selectionScan(writes);
        if (m_selection != selection)
            return;
    }
    closeBallOrder(writes);
    readyToEnable();
}

bool TFormSorteio::takePrize(SelectionWrites &writes)
{
    // The event's chance mode; a mode other than the three stops here.
    wchances = chancesOfMode(DM->TableDados->fieldByName(QStringLiteral("Chances")).asString());
    if (wchances == 0) {
        MessageBox(QStringLiteral("O número de chances deve ser igual a Única, Dupla ou Tripla chance. Corriga dos dados da extração. "),
                   QStringLiteral("Número de chances"), MB_OK_INFO);
        return false;
    }
    ui->PanelChances->setText(QString::number(wchances));

    // The selected prize: number, name and size; the size sets where each chance's group starts.
    Table *pre = DM->TablePre;
    const int premio = StrToInt(pre->fieldByName(QStringLiteral("Premio")).asString());
    const QString nome = pre->fieldByName(QStringLiteral("NomePremio")).asString();
    const int dezenas = StrToInt(pre->fieldByName(QStringLiteral("Dezenas")).asString());
    // A prize table edited outside the event window could hold another size;
    // the scan would read past the group, so it is refused here.
    if (!isPrizeSize(dezenas))
        throw AppError(QStringLiteral("O prêmio %1 tem %2 dezenas: um prêmio deve ter 5, 10 ou 15 dezenas. Corrija o cadastro da extração.")
                           .arg(premio).arg(dezenas));
    wpremio = premio;
    writes.premio = premio;
    wnomepremio = nome;
    wdezenas = dezenas;
    winia = groupStartDigit(wdezenas);
    winib = winia + 60;
    winic = winia + 120;
    ui->PanelNumeros->setText(QString::number(wdezenas));

    // The prize title and the enabling prompt.
    setPrizeTitle(QStringLiteral("  %1o. prêmio: %2").arg(wpremio).arg(wnomepremio));
    ui->PanelSel->setText(enableCaption());
    return true;
}

void TFormSorteio::showPrizePicture()
{
    // The prize picture, when the prize has one.
    const QString picture = prizePictureName(wpremio);
    if (fileExists(picture)) {
        QImageReader reader(resolveFile(picture));
        const QImage img = reader.read();
        if (img.isNull())
            throw EFileError(QStringLiteral("Não foi possível ler a imagem \"%1\": %2.").arg(picture, imageFailureReason(reader)));
        ui->ImagePremio->setPixmap(QPixmap::fromImage(img));
    } else {
        ui->ImagePremio->clear();
    }
}

void TFormSorteio::askRestart(SelectionWrites &writes)
{
    // An existing record: resume, or restart after two questions.
    Table *sort = DM->TableSort;
    if (!sort->locate(QStringLiteral("Premio"), {wpremio}))
        return;
    const int a = MessageBox(QStringLiteral("O %1o. prêmio ja existe. Reinicia este prêmio do zero?").arg(wpremio),
                             QStringLiteral("Pesquisa do prêmio"), MB_YESNO_DEFNO);
    if (a != ID_YES)
        return;
    const int b = MessageBox(QStringLiteral("Ao reiniciar você vai apagar todos os dados deste sorteio. Reinicia mesmo este prêmio do zero?"),
                             QStringLiteral("Confirmação final"), MB_YESNO_DEFNO);
    if (b != ID_YES || !sort->locate(QStringLiteral("Premio"), {wpremio}))
        return;
    const DataSet::Record old = sort->recordAt(sort->currentRow());
    sort->deleteRecord();
    try {
        saveDrawState();
    } catch (const EUnconfirmedWrite &e) {
        writes.unconfirmed = e.message();   // the record is gone from the file
    } catch (const AppError &e) {
        // The file keeps the record: memory too, and no prize is selected.
        writes.refuse(e);
        sort->appendRecords({old});
        LimpaSorteio();
        throw EFileError(writes.refused
                         + QStringLiteral(" O %1o. prêmio não foi reiniciado e continua como estava; %2 "
                                          "e selecione-o de novo.")
                               .arg(wpremio)
                               .arg(writes.remedy()));
    }
    writes.restarted = true;
}

void TFormSorteio::ensureDrawRecord(SelectionWrites &writes)
{
    // A prize without a record gets one: waiting, no ball drawn.
    Table *sort = DM->TableSort;
    if (sort->locate(QStringLiteral("Premio"), {wpremio}))
        return;
    sort->append();
    sort->fieldByName(QStringLiteral("Premio")).setAsInteger(wpremio);
    sort->fieldByName(QStringLiteral("NomePremio")).setAsString(wnomepremio);
    sort->fieldByName(QStringLiteral("Dezenas")).setAsInteger(wdezenas);
    sort->fieldByName(QStringLiteral("Situacao")).setAsString(QStringLiteral("Aguardando"));
    for (int n = 1; n <= 75; ++n)
        sort->fieldByName(QStringLiteral("D%1").arg(n)).setAsString(QStringLiteral("N"));
    sort->post();
    try {
        saveDrawState();
    } catch (const EUnconfirmedWrite &e) {
        if (writes.unconfirmed.isEmpty())
            writes.unconfirmed = e.message();   // in the file: the prize is selected
    } catch (const AppError &e) {
        // The file has no record of the prize: memory neither, and no
        // prize is selected.
        writes.refuse(e);
        if (sort->locate(QStringLiteral("Premio"), {wpremio}))
            sort->deleteRecord();
        LimpaSorteio();
        throw EFileError(writes.unconfirmedLead() + writes.refused
                         + (writes.restarted ? QStringLiteral(" O %1o. prêmio foi reiniciado do zero, mas não foi "
                                                              "selecionado; %2 e selecione-o de novo.")
                                             : QStringLiteral(" O %1o. prêmio não foi selecionado; %2 e selecione-o de novo."))
                               .arg(wpremio)
                               .arg(writes.remedy()));
    }
}

QStringList TFormSorteio::showDrawnBalls()
{
    Table *sort = DM->TableSort;
    // The prize's status.
    ui->PanelSituacao->setText(sort->fieldByName(QStringLiteral("Situacao")).asString());

    // The board shows the balls the record holds as drawn; their times by ball.
    wsorteadas = 0;
    QStringList hours(76);
    for (int n = 1; n <= 75; ++n) {
        if (sort->fieldByName(QStringLiteral("D%1").arg(n)).asString() == QStringLiteral("S")) {
            setBallDrawnColour(m_balls[n - 1], true);
            wp[n] = true;
            ++wsorteadas;
            hours[n] = sort->fieldByName(QStringLiteral("H%1").arg(n)).asString();
        }
    }
    ui->PanelTC->setText(QString::number(wsorteadas));
    return hours;
}

void TFormSorteio::rebuildBallOrder(const QStringList &hours)
{
    // The ball-order table, rebuilt from the drawn balls and their times.
    Table *ord = DM->TableOrd;
    if (ord->active())
        ord->close();
    ord->clearFieldDefs();
    ord->addFieldDef(QStringLiteral("Hora"), FieldType::String, 10);
    ord->addFieldDef(QStringLiteral("Dezena"), FieldType::String, 2);
    ord->createDataSet();
    for (int n = 1; n <= 75; ++n) {
        if (!wp[n])
            continue;
        ord->append();
        ord->fieldByName(QStringLiteral("Hora")).setAsString(hours[n]);
        ord->fieldByName(QStringLiteral("Dezena")).setAsString(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        ord->post();
    }
}

void TFormSorteio::showLastBalls()
{
    // The last balls called on their labels. In Hora order the balls come
    // as they were called, those of one second too (their time texts carry
    // their rank: callTimeText); the equal texts of a file written before
    // that come in ascending ball number.
    Table *ord = DM->TableOrd;
    ord->last();
    ui->LabelUltima->setText(ord->fieldByName(QStringLiteral("Dezena")).asString());
    for (QLabel *l : {ui->LabelA, ui->LabelB, ui->LabelC, ui->LabelD, ui->LabelE, ui->LabelF}) {
        if (ord->recNo() <= 1)
            break;
        ord->prior();
        l->setText(ord->fieldByName(QStringLiteral("Dezena")).asString());
    }
}

void TFormSorteio::closeBallOrder(SelectionWrites &writes)
{
    // "ordem.cds" is rebuilt at every selection; one that cannot be written
    // is left as it was, and its table closes all the same.
    Table *ord = DM->TableOrd;
    try {
        ord->close();
    } catch (const EUnconfirmedWrite &) {
    } catch (const AppError &e) {
        ord->closeWithoutWriting();
        writes.orderFileFailure = e.message();
    }
}

void TFormSorteio::readyToEnable()
{
    // The check, winners and undo commands on; the ball entry stays off until the draw is enabled.
    ui->PanelPedras->setEnabled(false);
    ui->EditNumSort->setEnabled(false);
    ui->PanelCC->setEnabled(true);
    ui->PanelCG->setEnabled(true);
    ui->PanelCan->setEnabled(true);
    ui->PanelSel->setText(enableCaption());
}

// The selection panel's caption says what a click on it does: "Habilitar
// ..." enables the draw; "Sorteio habilitado" (the draw running) pauses it.
// The pause's caption says how the draw goes on (the prize selected again),
// and a click on it, as on the reset text, does nothing.
void TFormSorteio::PanelSelClick()
{
    // Whatever the click does, the ball entry is cleared and disabled first.
    wdigitado = false;
    ui->EditNumSort->clear();
    ui->EditNumSort->setEnabled(false);
    ui->PanelPedras->setEnabled(false);
    const QString caption = ui->PanelSel->text();
    if (caption.left(9) == QStringLiteral("Habilitar"))
        enableDraw();
    else if (caption == kDrawEnabled)
        pauseDraw();
}

void TFormSorteio::enableDraw()
{
    if (!locateDrawRecord())
        return;
    // "Sorteio iniciado" reaches the file before the ball entry opens. A
    // write refused leaves the draw as the file holds it: not enabled.
    Table *sort = DM->TableSort;
    Field situacao = sort->fieldByName(QStringLiteral("Situacao"));
    const QVariant before = situacao.value();
    sort->edit();
    situacao.setAsString(QStringLiteral("Sorteio iniciado"));
    sort->post();
    QString unconfirmed;
    try {
        saveDrawState();
    } catch (const EUnconfirmedWrite &e) {
        unconfirmed = e.message();   // in the file: the draw is enabled
    } catch (const AppError &e) {
        if (locateDrawRecord()) {
            sort->edit();
            sort->fieldByName(QStringLiteral("Situacao")).setValue(before);
            sort->post();
        }
        throw EFileError(e.message()
                         + QStringLiteral(" O sorteio do %1o. prêmio não foi habilitado e continua como estava; "
                                          "poderá ser habilitado quando %2 e clique de novo em \"Habilitar\".")
                               .arg(wpremio)
                               .arg(goOnWhen(isNoSpace(e))));
    }
    ui->PanelPedras->setEnabled(true);
    ui->EditNumSort->setEnabled(true);
    ui->PanelSel->setText(kDrawEnabled);
    if (!unconfirmed.isEmpty())
        throw EUnconfirmedWrite(
            unconfirmedButRecorded(unconfirmed, QStringLiteral("O sorteio do %1o. prêmio foi habilitado.").arg(wpremio)));
}

void TFormSorteio::pauseDraw()
{
    // The board is off already, so a running automatic draw ends before its next ball.
    ui->PanelSel->setText(kPaused);
}

// ---------------------------------------------------------------------------
// Calling balls

QLabel *TFormSorteio::ballPanel(int n) const
{
    return n >= 1 && n <= 75 ? m_balls[n - 1] : nullptr;
}

bool TFormSorteio::isButtonFace(const QLabel *panel) const
{
    return panel->palette().color(QPalette::Window) == buttonFace();
}

void TFormSorteio::setBallDrawnColour(QLabel *panel, bool drawn)
{
    setBackground(panel, drawn ? kYellow : buttonFace());
}

void TFormSorteio::P1Click(QWidget *sender)
{
    // All 75 balls drawn: nothing is left to call.
    if (wsorteadas >= 75) {
        wdigitado = false;
        return;
    }
    // No new ball while the winner scan of the last one runs (inside an
    // alert's wait): the click or typed ball is ignored.
    if (wcalculando) {
        wdigitado = false;
        return;
    }
    // The ball: the one typed, or the panel clicked.
    QLabel *panel = nullptr;
    if (wdigitado) {
        wdigitado = false;
        panel = ballPanel(wdezdig);
    } else {
        panel = qobject_cast<QLabel *>(sender);
    }
    if (!panel)
        return;
    // The ball's number, from the panel's name (P1..P75).
    const int n = panel->objectName().mid(1).toInt();
    if (n < 1 || n > 75)
        return;
    // A ball already drawn is not taken again.
    if (!isButtonFace(panel))
        return;
    // The ball is drawn, in memory and on the board.
    ++wsorteadas;
    wp[n] = true;
    setBallDrawnColour(panel, true);
    // The draw-state record; it reaches the disk after the scan's winners
    // file, in one write with "Encerrado" when the ball closes the prize. A
    // ball that cannot reach the disk is not taken: the screen goes back to
    // what the files say. One in the file that the disk did not confirm is
    // taken, and the operator is told once the screen shows it.
    ScanFlag flag;
    ScanResult res;
    QString unconfirmed;
    try {
        res = writeBall(n, QStringLiteral("S"), drawClock().toString(QStringLiteral("hh:mm:ss")), [&] {
            --wsorteadas;
            wp[n] = false;
            setBallDrawnColour(panel, false);
        }, unconfirmed);
    } catch (const EFileError &e) {
        throw EFileError(e.message() + QStringLiteral(" A pedra %1 não foi marcada.").arg(panel->text()));
    }
    // The ball's sound, when sounds are on and its file is there.
    const QString sound = QStringLiteral("sp") + panel->text() + QStringLiteral(".wav");
    if (ui->CBSom->isChecked() && fileExists(sound))
        PlaySound(sound);
    // The last balls move down one label; the new ball is the last.
    ui->LabelF->setText(ui->LabelE->text());
    ui->LabelE->setText(ui->LabelD->text());
    ui->LabelD->setText(ui->LabelC->text());
    ui->LabelC->setText(ui->LabelB->text());
    ui->LabelB->setText(ui->LabelA->text());
    ui->LabelA->setText(ui->LabelUltima->text());
    ui->LabelUltima->setText(panel->text());
    // The count of drawn balls.
    ui->PanelTC->setText(QString::number(wsorteadas));
    // The focus goes to the ball edit only while it can take it.
    ui->EditNumSort->clear();
    if (ui->EditNumSort->isEnabled())
        ui->EditNumSort->setFocus();
    // The scan, already written, on the screen.
    showScan(res);
    if (!unconfirmed.isEmpty())
        throw EUnconfirmedWrite(
            unconfirmedButRecorded(unconfirmed, QStringLiteral("A pedra %1 foi marcada.").arg(panel->text())));
}

void TFormSorteio::EditNumSortChange()
{
    const QString text = TrimBlanks(ui->EditNumSort->text(), TrimmedChars::Spaces);
    int n = 0;
    if (!TryStrToInt(text, n, IntText::LeadingSpaces)) {
        ui->EditNumSort->clear();
        return;
    }
    if (n < 1 || n > 75)
        ui->EditNumSort->setText(text.left(2));
}

void TFormSorteio::EditNumSortKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // 99 asks for the automatic draw; 1 to 75 calls that ball.
    int n = 0;
    const QString typed = ui->EditNumSort->text();
    if (!TryStrToInt(typed, n, IntText::LeadingSpaces))
        return;   // not a whole number: blanks may only lead
    wdezdig = n;
    // The automatic draw (not while the last ball's winner scan runs).
    if (n == 99) {
        if (wcalculando)
            return;
        if (MessageBox(QStringLiteral("Executa o sorteio automático até que uma cartela bata?"),
                       QStringLiteral("Sorteio automático"), MB_YESNO_DEFNO) == ID_YES) {
            SortAlea();
            return;
        }
    }
    // One ball, called by its number.
    if (n >= 1 && n <= 75) {
        if (wcalculando)
            return;   // the winner scan of the last ball is still running
        ui->EditNumSort->clear();
        wdezdig = n;
        wdigitado = true;
        P1Click(nullptr);
    }
}

void TFormSorteio::SortAlea()
{
    const int selection = m_selection;
    for (;;) {
        // It ends once every ball is drawn or a card has won.
        if (75 - wsorteadas <= 0)
            break;
        if (!ui->PanelGanhou->text().isEmpty())
            break;
        // A paused or closed draw, another selection or a closed window ends it.
        if (!ui->PanelPedras->isEnabled() || !isVisible() || selection != m_selection)
            break;
        // While the last ball's winner scan runs, it waits.
        if (wcalculando) {
            drawDelay(500);
            continue;
        }
        // The r-th ball not yet drawn, counting upwards.
        const int m = 75 - wsorteadas;
        const int r = Random(m) + 1;
        int seen = 0, ball = 0;
        for (int n = 1; n <= 75; ++n) {
            if (!wp[n] && ++seen == r) {
                ball = n;
                break;
            }
        }
        if (ball == 0)
            break;
        wdezdig = ball;
        wdigitado = true;
        P1Click(nullptr);
        // Two seconds between balls.
        drawDelay(2000);
    }
}

void TFormSorteio::PanelCanClick()
{
    // Nothing to take back before a ball is called.
    if (ui->LabelUltima->text().trimmed().isEmpty())
        return;
    // The operator confirms.
    if (MessageBox(QStringLiteral("Deseja mesmo desmarcar a última dezena sorteada?."),
                   QStringLiteral("Desmarcar dezena sorteada."), MB_YESNO_DEFNO) != ID_YES)
        return;
    // The last ball, read again: the label may have changed while the question was open.
    int n = 0;
    if (!TryStrToInt(ui->LabelUltima->text().trimmed(), n) || n < 1 || n > 75 || !wp[n])
        return;
    // The ball goes back to not drawn, in memory and on the board.
    --wsorteadas;
    wp[n] = false;
    setBallDrawnColour(m_balls[n - 1], false);
    // The undo reaches the disk before the scan's winners file. An undo that
    // cannot reach the disk leaves the ball drawn.
    ScanFlag flag;
    ScanResult res;
    QString winnersFailure, unconfirmed;
    const QString ball = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    try {
        res = writeUndo(n, [&] {
            ++wsorteadas;
            wp[n] = true;
            setBallDrawnColour(m_balls[n - 1], true);
        }, winnersFailure, unconfirmed);
    } catch (const EFileError &e) {
        throw EFileError(e.message() + QStringLiteral(" A pedra %1 continua marcada.").arg(ball));
    }
    // The last balls move up one label.
    ui->LabelUltima->setText(ui->LabelA->text());
    ui->LabelA->setText(ui->LabelB->text());
    ui->LabelB->setText(ui->LabelC->text());
    ui->LabelC->setText(ui->LabelD->text());
    ui->LabelD->setText(ui->LabelE->text());
    ui->LabelE->setText(ui->LabelF->text());
    ui->LabelF->clear();
    // The count of drawn balls.
    ui->PanelTC->setText(QString::number(wsorteadas));
    // The scan on the screen; it writes the winners file again when the
    // undo's own write of it failed.
    // An undo in the file that the disk did not confirm stands: the
    // operator is told once the screen shows it.
    const QString undone = QStringLiteral("A pedra %1 foi desmarcada.").arg(ball);
    const QString unconfirmedLead = unconfirmed.isEmpty() ? QString() : unconfirmed + QLatin1Char(' ');
    if (winnersFailure.isEmpty()) {
        showScan(res);
        if (!unconfirmed.isEmpty())
            throw EUnconfirmedWrite(unconfirmedButRecorded(unconfirmed, undone));
        return;
    }
    try {
        showScan(res);
    } catch (const EFileError &e) {
        winnersFailure = e.message();
    }
    if (DM->TableGanha->active() && DM->TableGanha->modified())
        throw EFileError(unconfirmedLead + winnersFailure
                         + QStringLiteral(" A pedra %1 foi desmarcada; o arquivo de ganhadores será gravado de novo "
                                          "na próxima pedra chamada ou desmarcada.")
                               .arg(ball));
    if (!unconfirmed.isEmpty())
        throw EUnconfirmedWrite(unconfirmedButRecorded(unconfirmed, undone));
}

// ---------------------------------------------------------------------------
// Winner scan
//
// The order on the disk. A ball, an undo and a selection's scan each change
// two files: the draw state ("Sorteio.cds", the balls called) and the prize's
// winners file ("ganha" + prize + ".cds", the complete chances of those
// balls). They are written one after the other, in the order that keeps the
// winners file ahead of the draw state or level with it, never behind it:
//  - a ball (writeBall, from P1Click): the winners file with the ball
//    (writeWinners), then the draw state with the ball, and "Encerrado" when
//    a chance is complete, in one write (writeDrawState);
//  - an undo (writeUndo, from PanelCanClick): the draw state without the
//    ball, and "Encerrado" when a chance stays complete, then the winners
//    file without it; a winners file that cannot follow then stays ahead,
//    and showScan or the next ball or undo writes it;
//  - a selection's scan (selectionScan, as CalcG): the winners file, then
//    "Encerrado" when a chance is complete; a winners file that cannot be
//    written leaves the draw state unwritten as well.
// So whatever ends the program between two writes, the winners file holds
// at most the rows of a ball that the draw state does not (yet, or any
// more) hold: rows whose numbers are not all called. The reports window
// leaves them out (calledWinnersFilter), as does the draw window's list when
// a selection cannot write the file (showScanAsFilesHold); the prize's next
// scan writes the file again from the draw state. What a failed write puts
// back is told at writeBall, writeUndo and selectionScan.

namespace {

int g_scanGeneration = 0;

} // namespace

void TFormSorteio::CalcG()
{
    // The winners file and a closed prize's state, written, then the scan on the screen.
    ScanFlag flag;
    const ScanResult res = rebuildWinners();
    writeDrawState(res, false);
    showScan(res);
}

void TFormSorteio::selectionScan(SelectionWrites &writes)
{
    // As CalcG. A winners file that cannot be written stays as it is; the
    // draw state is then not written either (the winners file is never
    // behind it). A draw state that cannot be written goes back to what its
    // file holds.
    ScanFlag flag;
    const ScanResult res = scanDrawnBalls();
    Table *sort = DM->TableSort;
    try {
        writeWinners(res);
    } catch (const EUnconfirmedWrite &e) {
        writes.unconfirmed = e.message();
    } catch (const AppError &e) {
        writes.refuse(e);
    }
    if (writes.refused.isEmpty() && locateDrawRecord()) {
        const QVariant situacao = sort->fieldByName(QStringLiteral("Situacao")).value();
        try {
            writeDrawState(res, false);
        } catch (const EUnconfirmedWrite &e) {
            if (writes.unconfirmed.isEmpty())
                writes.unconfirmed = e.message();
        } catch (const AppError &e) {
            writes.refuse(e);
            if (locateDrawRecord()) {
                sort->edit();
                sort->fieldByName(QStringLiteral("Situacao")).setValue(situacao);
                sort->post();
            }
        }
    }
    if (writes.refused.isEmpty()) {
        showScan(res);
        return;
    }
    showScanAsFilesHold(res, writes);
}

void TFormSorteio::showScanAsFilesHold(const ScanResult &res, SelectionWrites &writes)
{
    // The screen shows the prize as its files hold it: the winners are the
    // rows of the winners file whose numbers are all called (a file left
    // ahead of the draw state by a crash holds others, set aside), and
    // "Ganhou" counts them; the state is the draw state's. Winners of the
    // called balls that the file does not hold yet are told.
    Table *ganha = DM->TableGanha;
    Table *sort = DM->TableSort;
    const int selection = m_selection;
    ganha->closeWithoutWriting();
    ganha->setFileName(ganhaFileName(wpremio));
    if (fileExists(ganha->fileName())) {
        BallSet called;
        for (int n = 1; n <= 75; ++n)
            if (wp[n])
                called.add(n);
        ganha->setRowFilter(calledWinnersFilter(called));
        try {
            ganha->open();
        } catch (const AppError &) {
            // Unreadable: no winners are shown.
        }
        ganha->setRowFilter(nullptr);
    }
    ScanResult shown = res;
    shown.c0 = ganha->active() ? ganha->recordCount() : 0;
    if (shown.c0 != res.c0)
        writes.winnersUnwritten = QStringLiteral(" Pelas pedras chamadas o prêmio tem %1; a tela mostra só o que o "
                                                 "arquivo de ganhadores guarda (%2) até que ele possa ser gravado.")
                                      .arg(winnersCountText(res.c0), winnersCountText(shown.c0));
    try {
        showScan(shown);
    } catch (const AppError &) {
        // The winners file that could not be written is already told.
    }
    if (selection == m_selection && locateDrawRecord())
        ui->PanelSituacao->setText(sort->fieldByName(QStringLiteral("Situacao")).asString());
}

ScanResult TFormSorteio::scanDrawnBalls() const
{
    BallSet drawn;
    for (int n = 1; n <= 75; ++n)
        if (wp[n])
            drawn.add(n);
    return scanWinners(Cvali, drawn, wsorteadas, wdezenas, wchances);
}

ScanResult TFormSorteio::rebuildWinners()
{
    const ScanResult res = scanDrawnBalls();
    writeWinners(res);
    return res;
}

void TFormSorteio::writeWinners(const ScanResult &res)
{
    // The winners panel is hidden while its table is rebuilt.
    ui->PanelGanha->hide();
    Table *ganha = DM->TableGanha;

    // The winners file of the selected prize, made anew.
    if (!locateDrawRecord())
        throw EDatabaseError(QStringLiteral("O registro do sorteio do %1o. prêmio não foi encontrado.").arg(wpremio));
    const int premio = DM->TableSort->fieldByName(QStringLiteral("Premio")).asInteger();
    const QString fileName = ganhaFileName(premio);
    // What the reports window took of the winners survives the rebuild. The
    // open table of the last scan holds the rows of its file: they are taken
    // from it rather than read again (rows of a scan whose file could not be
    // written are dropped; a table that set rows of its file aside is read
    // again); the old file stays until the new one replaces it whole.
    WinnersPersonalData personal;
    if (ganha->active() && ganha->fileName().compare(fileName, Qt::CaseInsensitive) == 0 && ganha->rowsAside() == 0) {
        personal = winnersPersonalDataOf(*ganha);
        ganha->closeWithoutWriting();
    } else {
        ganha->close();
        personal = readWinnersPersonalData(fileName);
    }
    ganha->setFileName(fileName);
    defineGanhaFields(ganha);
    ganha->createDataSet();

    // One row per complete chance handed to the table at once, so
    // that the grid and the edits follow once per scan.
    ganha->appendRecords(winnersRows(Cvali, res, wdezenas, wchances, personal));
    ganha->saveToFile();
}

void TFormSorteio::writeDrawState(const ScanResult &res, bool ballChanged)
{
    // A complete chance closes the prize: "Encerrado" goes to the disk in
    // the same write as the ball that completed it.
    if (res.c0 > 0 && locateDrawRecord()) {
        Table *sort = DM->TableSort;
        sort->edit();
        sort->fieldByName(QStringLiteral("Situacao")).setAsString(QStringLiteral("Encerrado"));
        sort->post();
    }
    if (res.c0 > 0 || ballChanged)
        saveDrawState();
}

ScanResult TFormSorteio::writeBall(int n, const QString &mark, const QString &time, const std::function<void()> &undoMemory,
                                   QString &unconfirmed)
{
    if (!locateDrawRecord()) {
        undoMemory();
        throw EDatabaseError(QStringLiteral("O registro do sorteio do %1o. prêmio não foi encontrado.").arg(wpremio));
    }
    Table *sort = DM->TableSort;
    BallFields ball(sort, n);
    // The balls still called, whose times the new one must sort after.
    QStringList calledTimes;
    for (int m = 1; m <= 75; ++m)
        if (m != n && sort->fieldByName(QStringLiteral("D%1").arg(m)).asString() == QLatin1String("S"))
            calledTimes << sort->fieldByName(QStringLiteral("H%1").arg(m)).asString();
    sort->edit();
    ball.d.setAsString(mark);
    ball.h.setAsString(callTimeText(time, calledTimes));
    sort->post();
    try {
        // The winners file reaches the disk first, the draw state after it:
        // the file is never behind the called balls. A file in place that
        // the disk did not confirm lets the next write go on; the ball
        // stands once the draw state holds it.
        const ScanResult res = scanDrawnBalls();
        try {
            writeWinners(res);
        } catch (const EUnconfirmedWrite &e) {
            unconfirmed = e.message();
        }
        try {
            writeDrawState(res, true);
        } catch (const EUnconfirmedWrite &e) {
            unconfirmed = e.message();
        }
        return res;
    } catch (const AppError &) {
        // The record and the board go back to what the draw-state file
        // holds, and the winners with them (written when there is room; else
        // when the table closes or at the next scan).
        if (locateDrawRecord())
            ball.restore(sort);
        undoMemory();
        try {
            rebuildWinners();
        } catch (const AppError &) {
        }
        throw;
    }
}

ScanResult TFormSorteio::writeUndo(int n, const std::function<void()> &undoMemory, QString &winnersFailure,
                                   QString &unconfirmed)
{
    if (!locateDrawRecord()) {
        undoMemory();
        throw EDatabaseError(QStringLiteral("O registro do sorteio do %1o. prêmio não foi encontrado.").arg(wpremio));
    }
    Table *sort = DM->TableSort;
    BallFields ball(sort, n);
    // The ball taken back reaches the disk before the winners file, so that
    // the file is never behind the draw state: a crash between the two
    // leaves it listing the winners of the ball taken back, rows whose
    // numbers are not all called, which the reports window does not show.
    const ScanResult res = scanDrawnBalls();
    sort->edit();
    ball.d.setAsString(QStringLiteral("N"));
    ball.h.setAsString(QString(10, QLatin1Char(' ')));
    if (res.c0 > 0)
        ball.situacao.setAsString(QStringLiteral("Encerrado"));
    sort->post();
    try {
        saveDrawState();
    } catch (const EUnconfirmedWrite &e) {
        unconfirmed = e.message();   // in the file: the undo stands
    } catch (const AppError &) {
        // Nothing reached the disk: the record and the board go back to
        // what the files hold, and the winners stay as they are.
        if (locateDrawRecord())
            ball.restore(sort);
        undoMemory();
        throw;
    }
    // The undo is on the disk. A winners file that cannot follow stays
    // ahead of it; the table keeps the rows of the balls called now and is
    // written at the next chance.
    try {
        writeWinners(res);
    } catch (const EUnconfirmedWrite &e) {
        if (unconfirmed.isEmpty())
            unconfirmed = e.message();
    } catch (const AppError &e) {
        winnersFailure = e.message();
    }
    return res;
}

void TFormSorteio::showScan(const ScanResult &res)
{
    const int generation = ++g_scanGeneration;
    const int selection = m_selection;
    // A newer scan, a reset or another selection that ran inside one of the
    // waits below has already shown the current state: this one stops there.
    auto superseded = [&] { return generation != g_scanGeneration || selection != m_selection; };
    Table *ganha = DM->TableGanha;

    // The prize closes on the screen as it closed on the disk, before
    // the waits: an undo inside them finds it closed, as it stays.
    if (res.c0 > 0) {
        ui->PanelSituacao->setText(QStringLiteral("Encerrado"));
        ui->PanelPedras->setEnabled(false);
        ui->EditNumSort->setEnabled(false);
        ui->PanelSel->setText(enableCaption());
    }

    // The counts of chances three and two numbers short.
    ui->PanelF3->setText(countText(res.c3));
    ui->PanelF2->setText(countText(res.c2));
    // An alert sounds once per selection, after its wait, then its
    // panel shows the count (blank for none). The alert is spent only once
    // it sounds: a scan overtaken during its wait leaves it to the next one,
    // and stops (false).
    auto alertAndShow = [&](int count, bool &pending, bool &waiting, int waitMs, const QString &sound, QLabel *panel) {
        if (count <= 0) {
            panel->clear();
            return true;
        }
        if (pending && !waiting) {
            waiting = true;
            if (ui->CBSom->isChecked())
                drawDelay(waitMs);
            waiting = false;
            if (superseded())
                return false;
            pending = false;
            PlaySound(sound);
        }
        panel->setText(QString::number(count));
        return true;
    };
    // "One number left": the chances one number short.
    if (!alertAndShow(res.c1, ini1, g_alert1Waiting, 1000, QStringLiteral("sompedra.wav"), ui->PanelF1))
        return;
    // "Game over": the complete chances.
    if (!alertAndShow(res.c0, inif, g_alertFWaiting, 1200, QStringLiteral("fimjogo.wav"), ui->PanelGanhou))
        return;
    // The winners panel opens on a closed prize.
    if (res.c0 > 0)
        PanelCGClick();
    // The file is written; the grid shows its rows from the first one,
    // as after reading it again.
    if (ganha->active()) {
        if (ganha->modified())
            ganha->saveToFile();
        ganha->first();
    } else {
        ganha->open();
    }
}

void TFormSorteio::PanelCGClick()
{
    try {
        Table *ganha = DM->TableGanha;
        if (!ganha->active() || ganha->recordCount() == 0)
            return;
        ui->PanelGanha->show();
        ui->PanelGanha->raise();
        const bool n11 = !ganha->fieldByName(QStringLiteral("N11")).asString().isEmpty();
        const bool n6 = !ganha->fieldByName(QStringLiteral("N6")).asString().isEmpty();
        for (int i = 1; i <= 15; ++i) {
            auto *e = findChild<QLineEdit *>(QStringLiteral("EditG%1").arg(i));
            e->setVisible(i <= 5 || (i <= 10 ? n6 : n11));
        }
    } catch (const AppError &) {
    }
}

void TFormSorteio::SaiGanhaClick()
{
    ui->PanelGanha->hide();
}

// ---------------------------------------------------------------------------
// Card check

void TFormSorteio::PanelCCClick()
{
    // The card number, its validation line and the chance captions, cleared.
    ui->EditConf->clear();
    ui->LabelVal->clear();
    ui->LabelConfA->hide();
    ui->LabelConfB->hide();
    ui->LabelConfC->hide();
    // The cells of each chance in play, back to empty.
    auto resetCells = [this](QChar c) {
        for (int i = 1; i <= 15; ++i) {
            auto *cell = findChild<QLabel *>(QStringLiteral("c%1%2").arg(c).arg(i));
            setBackground(cell, buttonFace());
            cell->clear();
        }
    };
    resetCells(QLatin1Char('a'));
    if (wchances > 1)
        resetCells(QLatin1Char('b'));
    if (wchances == 3)
        resetCells(QLatin1Char('c'));
    // The first chance's box fits the prize size (5, 10 or 15 numbers).
    const int h = wdezenas == 5 ? 39 : wdezenas == 10 ? 71 : 108;
    ui->GroupConf1->resize(ui->GroupConf1->width(), h);
    // The second chance's box, only with two or three chances.
    ui->GroupConf2->resize(ui->GroupConf2->width(), 0);
    if (wchances >= 2) {
        ui->GroupConf2->resize(ui->GroupConf2->width(), h);
        ui->LabelConfA->show();
        ui->LabelConfB->show();
    }
    // The third chance's box, only with three chances.
    ui->GroupConf3->resize(ui->GroupConf3->width(), 0);
    if (wchances == 3) {
        ui->GroupConf3->resize(ui->GroupConf3->width(), h);
        ui->LabelConfC->show();
    }
    ui->GroupConf2->setVisible(ui->GroupConf2->height() > 0);
    ui->GroupConf3->setVisible(ui->GroupConf3->height() > 0);
    // The panel shows, waiting for a card number.
    ui->PanelConf->show();
    ui->PanelConf->raise();
    ui->EditConf->setFocus();
}

void TFormSorteio::EditConfKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // The card number typed; one outside the card bank is refused.
    int n = 0;
    if (!TryStrToInt(ui->EditConf->text().trimmed(), n))
        return;
    if (!isCardNumber(n)) {
        // No card of the bank has this number: nothing is read.
        for (QChar c : {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c')})
            for (int i = 1; i <= 15; ++i) {
                auto *cell = findChild<QLabel *>(QStringLiteral("c%1%2").arg(c).arg(i));
                setBackground(cell, buttonFace());
                cell->clear();
            }
        ui->LabelVal->setText(QStringLiteral("Cartela inexistente: as cartelas vão de 1 a 99999."));
        return;
    }
    // Each chance of the card, its numbers coloured as the board shows them.
    auto showChance = [this, n](QChar cell, int start) {
        for (int i = 1; i <= wdezenas && i <= 15; ++i) {
            const std::string_view two = cardSubstr(n, start + 2 * (i - 1), 2);
            const QString text = QString::fromLatin1(two.data(), int(two.size()));
            auto *c = findChild<QLabel *>(QStringLiteral("c%1%2").arg(cell).arg(i));
            c->setText(text);
            bool ok = false;
            const int ball = text.toInt(&ok);
            QLabel *boardPanel = ok ? ballPanel(ball) : nullptr;
            setBackground(c, boardPanel ? boardPanel->palette().color(QPalette::Window) : buttonFace());
        }
    };
    showChance(QLatin1Char('a'), winia);
    if (wchances > 1)
        showChance(QLatin1Char('b'), winib);
    if (wchances > 2)
        showChance(QLatin1Char('c'), winic);
    // Whether the card was validated, and in which batch and order.
    Query *q = DM->QueryVal;
    if (q->active() && q->locate(QStringLiteral("NUMERO"), {n})) {
        ui->LabelVal->setText(QStringLiteral("Validada no Lote:%1, Ordem:%2")
                                  .arg(q->fieldByName(QStringLiteral("LOTE")).asInteger())
                                  .arg(q->fieldByName(QStringLiteral("LAN")).asInteger()));
    } else {
        ui->LabelVal->setText(QStringLiteral("Cartela não validada"));
    }
}

void TFormSorteio::ButtonSaiConfClick()
{
    ui->PanelConf->hide();
}

// ---------------------------------------------------------------------------
// Presentation picture

bool TFormSorteio::loadPresentationPicture(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    QImageReader reader(resolveFile(name));
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    ui->ImagemTitulo->setPixmap(QPixmap::fromImage(img));
    return true;
}

namespace {

void storePresentationName(const QString &name)
{
    Table *t = DM->TableApr;
    if (t->active())
        t->close();
    if (!fileExists(QStringLiteral("apresenta.cds")))
        createPresentationTable(*t);
    else
        openPresentationTable(t);   // a damaged file gets the new name all the same
    t->first();
    t->edit();
    t->fieldByName(QStringLiteral("CApresenta")).setAsString(name);
    t->post();
    t->close();
}

} // namespace

void TFormSorteio::ImagemTituloClick()
{
    ui->PanelApresenta->show();
    ui->PanelApresenta->raise();
}

void TFormSorteio::ButtonFilesApresentaClick()
{
    // The dialog's answer only decides whether its current name changes.
    if (OpenDialogImagem->exec() == QDialog::Accepted && !OpenDialogImagem->selectedFiles().isEmpty())
        m_dialogFileName = OpenDialogImagem->selectedFiles().constFirst();
    const QString name = m_dialogFileName;
    // A name the presentation file cannot hold whole would be stored cut.
    if (name.size() > 100) {
        MessageBox(QStringLiteral("O nome do arquivo de imagem (com a pasta) passa de 100 caracteres. "
                                  "Copie a imagem para uma pasta de nome mais curto e selecione-a de novo."),
                   QStringLiteral("Imagem inválida"), MB_OK_INFO);
        return;
    }
    // The name and its picture on the screen; a file that is no picture is refused.
    ui->EditImagemTitulo->setText(name);
    if (!loadPresentationPicture(name)) {
        MessageBox(QStringLiteral("O arquivo de imagem não é compatível com o sistema."),
                   QStringLiteral("Imagem inválida"), MB_OK_INFO);
        return;
    }
    // The name is stored in the presentation file.
    storePresentationName(name);
}

void TFormSorteio::ButtonLimpaApresentaClick()
{
    ui->EditImagemTitulo->setText(QStringLiteral("Nenhum"));
    ui->ImagemTitulo->clear();
    storePresentationName(QStringLiteral("Nenhum"));
}

void TFormSorteio::ButtonSaiApresentaClick()
{
    ui->PanelApresenta->hide();
}

// ---------------------------------------------------------------------------
// Ball sounds

void TFormSorteio::CBSomClick()
{
    if (fileExists(QStringLiteral("sp10.wav")))
        return;
    if (!ui->CBSom->isChecked())
        return;
    MessageBox(QStringLiteral("Arquivos de som das pedras sp01.wav a sp75.wav não encontrados. "
                              "Baixe o arquivo compactado (zip) com os sons das pedras no nosso site, %1, "
                              "e descompacte-o na pasta do programa.")
                   .arg(QString::fromLatin1(soundDownloadAddress())),
               QStringLiteral("Som das pedras"), MB_OK_INFO);
}

// ---------------------------------------------------------------------------
// Events

QWidget *TFormSorteio::widgetNamed(const QString &name) const
{
    return findChild<QWidget *>(name);
}

bool TFormSorteio::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton || !w->isEnabled() || !w->rect().contains(me->position().toPoint()))
            return QDialog::eventFilter(watched, event);
        if (auto *label = qobject_cast<QLabel *>(w); label && m_balls.contains(label)) {
            runGuardedHandler([this, label] { P1Click(label); });
            return true;
        }
        if (w == ui->PanelSel) {
            runGuardedHandler([this] { PanelSelClick(); });
            return true;
        }
        if (w == ui->PanelCC) {
            runGuardedHandler([this] { PanelCCClick(); });
            return true;
        }
        if (w == ui->PanelCan) {
            runGuardedHandler([this] { PanelCanClick(); });
            return true;
        }
        if (w == ui->PanelCG) {
            runGuardedHandler([this] { PanelCGClick(); });
            return true;
        }
        if (w == ui->ImagemTitulo) {
            runGuardedHandler([this] { ImagemTituloClick(); });
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && w == ui->GridPremios->viewport()) {
        runGuardedHandler([this] { GridPremiosDblClick(); });
        return true;
    } else if (event->type() == QEvent::KeyPress && (w == ui->EditNumSort || w == ui->EditConf)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            const int key = ke->key();
            if (w == ui->EditNumSort)
                runGuardedHandler([this, key] { EditNumSortKeyPress(key); });
            else
                runGuardedHandler([this, key] { EditConfKeyPress(key); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSorteio::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the draw window in the middle of a show.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormSorteio::hideEvent(QHideEvent *event)
{
    m_skippedShown.clear();   // named again at the next opening
    QDialog::hideEvent(event);
}

void TFormSorteio::closeEvent(QCloseEvent *event)
{
    // FormClose: the window's own close, nothing more.
    QDialog::closeEvent(event);
}
