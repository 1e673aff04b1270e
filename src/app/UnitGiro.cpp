#include "UnitGiro.h"
#include "ui_UnitGiro.h"

#include "UnitMenu.h"
#include "UnitRelGiro.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "data/luckyspin.h"
#include "platform/activation.h"
#include "platform/datasource.h"
#include "platform/msgbox.h"
#include "platform/random.h"
#include "platform/text.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

using namespace luckyspin;

namespace UnitGiro {
int wquantgiro = 0;
QString s1, s2, s3, s4, s5, s6;
QString sdig;
}

TFormGiro *FormGiro = nullptr;
int TFormGiro::revealWaitMs = kRevealWaitMs;

namespace {

const QColor kCream(255, 251, 240);
const QColor kOlive(128, 128, 0);
const QColor kMaroon(128, 0, 0);
const QColor kDarkRed(139, 0, 0);

// Geometry of the digit boxes inside the strip picture (the labels sit on them).
constexpr int kBoxLeft = 6;
constexpr int kBoxTop = 8;
constexpr int kBoxWidth = 58;
constexpr int kBoxHeight = 88;
constexpr int kBoxStep = 66;

void setTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

// The black strip with the eight dark-red boxes the digits turn on.
QPixmap digitStrip(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 8; ++i) {
        const QRectF box(kBoxLeft + i * kBoxStep, kBoxTop, kBoxWidth, kBoxHeight);
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.setBrush(kDarkRed);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    }
    return pm;
}

bool isExitReason(Qt::FocusReason r)
{
    // Focus that leaves with the whole window (a message box, the preview,
    // another program) is not the operator leaving the field.
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// Marks the window busy for the length of a reveal: the regional field
// cannot be typed into, and the commands wait for the spin to be recorded.
class RevealScope {
public:
    RevealScope(bool &flag, QLineEdit *field) : m_flag(flag), m_field(field), m_wasReadOnly(field->isReadOnly())
    {
        m_flag = true;
        m_field->setReadOnly(true);
    }
    ~RevealScope()
    {
        m_field->setReadOnly(m_wasReadOnly);
        m_flag = false;
    }
private:
    bool &m_flag;
    QLineEdit *m_field;
    bool m_wasReadOnly;
};

} // namespace

TFormGiro::TFormGiro(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFormGiro)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormGiro"));
    setupLook();
    setupGrid();

    ui->EditReg->installEventFilter(this);
    ui->DBGrid1->viewport()->installEventFilter(this);
    ui->PanelRod->installEventFilter(this);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormGiro::BitBtn3Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormGiro::BitBtn2Click);
    // ButtonNo only shows the spin number: clicking it does nothing.
    // Active again after another window of ours (the report preview among
    // them), not after a message box or a file dialog.
    new WindowActivation(this, [this] { FormActivate(); }, WindowActivation::Besides::MessageBoxesFileDialogs);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
}

TFormGiro::~TFormGiro()
{
    delete ui;
}

void TFormGiro::setupLook()
{
    ui->LabelTitulo->setFont(tahoma(35, true));
    setTextColour(ui->LabelTitulo, kMaroon);

    ui->LabelCartReg->setFont(tahoma(21, true));
    ui->EditReg->setFont(tahoma(24));
    {
        QPalette p = ui->EditReg->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        ui->EditReg->setPalette(p);
    }
    ui->EditReg->setAccessibleName(ui->LabelCartReg->text());
    ui->LabelReg->setFont(tahoma(21, true));
    setTextColour(ui->LabelReg, Qt::blue);

    ui->ButtonNo->setFont(tahoma(48, true));

    ui->ImagemGiro->setPixmap(digitStrip(ui->ImagemGiro->size()));
    const QFont digitFont = tahoma(56, true);
    for (QLabel *l : {ui->LabelS1, ui->LabelS2, ui->LabelS3, ui->LabelS4, ui->LabelS5, ui->LabelS6, ui->LabelS7,
                      ui->LabelS8}) {
        l->setFont(digitFont);
        l->setAutoFillBackground(false);   // the strip shows through
        setTextColour(l, Qt::white);
        l->raise();
    }

    const QFont buttonFont = tahoma(21, true);
    ui->BitBtn3->setFont(buttonFont);
    ui->BitBtn2->setFont(buttonFont);
    ui->BitBtn3->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->BitBtn3->setIconSize(QSize(24, 24));
    ui->BitBtn2->setIconSize(QSize(24, 24));
}

void TFormGiro::setupGrid()
{
    QTableView *g = ui->DBGrid1;
    g->setFont(tahoma(35));
    if (DM) {
        m_grid = new GridLink(g, DM->DataRod, this);
        m_grid->model()->setColumns({QStringLiteral("PremioRod"), QStringLiteral("Numero"), QStringLiteral("Lote"),
                                     QStringLiteral("Lan"), QStringLiteral("Regional")},
                                    {QStringLiteral("No."), QStringLiteral("Cartela"), QStringLiteral("Lote"),
                                     QStringLiteral("Lan"), QStringLiteral("Reg")});
        connect(m_grid, &GridLink::failed, this, [](const QString &message) { showErrorBox(message); });
    }
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *h = g->horizontalHeader();
    h->setFont(tahoma(21, true));
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setStretchLastSection(true);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(46);
    if (g->model() && g->model()->columnCount() == 5) {
        // The last column, the regional's, takes the rest: room for the
        // largest code the regional table takes (2147483647) whole, also
        // when the scroll bar shows. The spin number keeps four digits, the
        // card its "999999-9", the batch six digits and the entry five.
        g->setColumnWidth(0, 86);
        g->setColumnWidth(1, 164);
        g->setColumnWidth(2, 130);
        g->setColumnWidth(3, 110);
    }
}

// ---------------------------------------------------------------- activation

void TFormGiro::FormActivate()
{
    ui->EditReg->setFocus(Qt::OtherFocusReason);
    UnitGiro::wquantgiro = 0;
}

void TFormGiro::reject()
{
    // The window stays until the spin being revealed is recorded.
    if (m_spinning)
        return;
    QDialog::reject();
}

void TFormGiro::closeEvent(QCloseEvent *event)
{
    if (m_spinning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormGiro::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the window (it has no cancel button).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormGiro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->EditReg && event->type() == QEvent::FocusOut) {
        if (isExitReason(static_cast<QFocusEvent *>(event)->reason()))
            EditRegExit();
    } else if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        DBGrid1DblClick();
        return true;
    } else if (watched == ui->PanelRod && event->type() == QEvent::Paint) {
        // Cream panel framed by an olive rectangle with a 10-pixel pen.
        QPainter p(ui->PanelRod);
        p.fillRect(ui->PanelRod->rect(), kCream);
        p.setPen(QPen(kOlive, 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(ui->PanelRod->rect()).adjusted(5, 5, -5, -5));
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- regional

void TFormGiro::EditRegExit()
{
    // The field cannot change while a spin is revealed; leaving it then
    // changes nothing.
    if (m_spinning)
        return;
    runGuarded([this] {
        const int code = regionalCode(ui->EditReg->text());
        ui->EditReg->setText(QString::number(code));
        ui->LabelReg->setText(regionalCaption(*DM->QueryReg, code));

        // Until the new candidates are in, there are none to spin.
        UnitGiro::wquantgiro = 0;
        Query *q = DM->QueryGiro;
        q->close();
        const Statement st = candidateStatement(code);
        q->setSQL(st.sql);
        q->setParams(st.params);
        q->open();
        UnitGiro::wquantgiro = q->recordCount();

        const Notice n = candidatesNotice(UnitGiro::wquantgiro);
        MessageBox(n.text, n.title, MB_OK_INFO);
    });
}

// ---------------------------------------------------------------- the spin

void TFormGiro::BitBtn3Click()
{
    if (m_spinning)
        return;
    runGuarded([this] {
        Query *q = DM->QueryGiro;
        if (UnitGiro::wquantgiro <= 0 || !q->active() || q->isEmpty()) {
            const Notice n = noCandidatesNotice();
            MessageBox(n.text, n.title, MB_OK_INFO);
            return;
        }
        const std::optional<int> row = drawCandidate(*q, UnitGiro::wquantgiro, *DM->TableRod);
        if (!row)
            return;   // every attempt drew a card spun already
        q->setRecNo(*row + 1);
        const Candidate card = candidateAt(*q, *row);
        const SpinDigits d = spinDigits(card.numero);
        UnitGiro::s1 = d.s[0];
        UnitGiro::s2 = d.s[1];
        UnitGiro::s3 = d.s[2];
        UnitGiro::s4 = d.s[3];
        UnitGiro::s5 = d.s[4];
        UnitGiro::s6 = d.s[5];
        UnitGiro::sdig = d.sdig;

        {
            RevealScope busy(m_spinning, ui->EditReg);
            MostraS();
        }

        Table *spins = DM->TableRod;
        const int number = nextSpinNumber(*spins);
        appendSpin(*spins, makeSpinRecord(number, card));
        ui->ButtonNo->setText(spinCaption(number));
        // A spin is a result of the show: it goes to the file at once. One
        // the disk refuses stays on screen (the audience saw it), in memory
        // only, until the next spin or the exit writes the file.
        try {
            spins->saveToFile();
        } catch (const EUnconfirmedWrite &) {
            throw;
        } catch (const EFileError &e) {
            const QList<SpinRecord> unwritten = spinsNotInFile(*spins, spins->fileName());
            if (unwritten.isEmpty())
                throw;
            throw EFileError(spinsNotWrittenText(unwritten, e), e.sysErrno());
        }
    });
}

QString TFormGiro::digitOf(int n) const
{
    switch (n) {
    case 1: return UnitGiro::s1;
    case 2: return UnitGiro::s2;
    case 3: return UnitGiro::s3;
    case 4: return UnitGiro::s4;
    case 5: return UnitGiro::s5;
    case 6: return UnitGiro::s6;
    default: return QString();
    }
}

void TFormGiro::MostraS()
{
    for (int n = 1; n <= 8; ++n)
        if (auto *l = findChild<QLabel *>(QStringLiteral("LabelS%1").arg(n)))
            l->clear();
    ui->ButtonNo->setText(QString());
    for (int n = 6; n >= 1; --n)
        MostraD(n);
    ui->LabelS7->setText(QStringLiteral("-"));
    ui->LabelS8->setText(UnitGiro::sdig);
}

void TFormGiro::MostraD(int n)
{
    auto *label = findChild<QLabel *>(QStringLiteral("LabelS%1").arg(n));
    if (!label)
        return;
    for (int pass = 0; pass < kRevealPasses; ++pass) {
        Delay(revealWaitMs);
        label->setText(QString::number(Random(10)));
    }
    label->setText(digitOf(n));
}

// ---------------------------------------------------------------- past spins

void TFormGiro::DBGrid1DblClick()
{
    if (m_spinning)
        return;
    runGuarded([this] {
        const SpinRecord r = currentSpin(*DM->TableRod);
        ui->ButtonNo->setText(spinCaption(r.premioRod));
        QLabel *digits[6] = {ui->LabelS1, ui->LabelS2, ui->LabelS3, ui->LabelS4, ui->LabelS5, ui->LabelS6};
        for (int i = 0; i < 6; ++i)
            digits[i]->setText(r.s[i]);
        ui->LabelS7->setText(QStringLiteral("-"));
        ui->LabelS8->setText(r.sdig);
    });
}

// ---------------------------------------------------------------- report

void TFormGiro::BitBtn2Click()
{
    if (m_spinning)
        return;
    if (!FormRelGiro)
        return;
    runGuarded([] {
        FormRelGiro->LabelNome->setText(wnomecliente);
        const QDate day = DM->TableDados->fieldByName(QStringLiteral("Data")).asDate();
        FormRelGiro->LabelSor->setText(QStringLiteral("Relatório do sorteio do dia ") + day.toString(QStringLiteral("dd/MM/yyyy")));
        FormRelGiro->Preview();
    });
}
