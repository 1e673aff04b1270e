#include "UnitReg.h"
#include "ui_UnitReg.h"

#include "UnitRReg.h"
#include "data/UnitDM.h"
#include "data/regional.h"
#include "platform/activation.h"
#include "platform/datasource.h"
#include "platform/msgbox.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

TFormReg *FormReg = nullptr;

namespace {

// The window's type face: MS Sans Serif 16 pixels, or the nearest we have.
QFont windowFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(16);
    return f;
}

enum class Glyph { First, Prior, Next, Last, Delete, Report, Check };

// The buttons' pictures, drawn rather than shipped: small, crisp and the same
// on every screen.
QIcon glyphIcon(Glyph g)
{
    const int s = 20;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    auto triangle = [&p](double x, bool left, const QColor &c) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 6, 4);
            path.lineTo(x, 10);
            path.lineTo(x + 6, 16);
        } else {
            path.moveTo(x, 4);
            path.lineTo(x + 6, 10);
            path.lineTo(x, 16);
        }
        path.closeSubpath();
        p.fillPath(path, c);
    };
    const QColor navy(0, 0, 128);
    switch (g) {
    case Glyph::First:
        p.fillRect(QRectF(5, 4, 2, 12), navy);
        triangle(8, true, navy);
        break;
    case Glyph::Prior:
        triangle(7, true, navy);
        break;
    case Glyph::Next:
        triangle(7, false, navy);
        break;
    case Glyph::Last:
        triangle(6, false, navy);
        p.fillRect(QRectF(13, 4, 2, 12), navy);
        break;
    case Glyph::Delete: {
        QPen pen(QColor(200, 0, 0), 3.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
        break;
    }
    case Glyph::Report: {
        // A page with its lines and a folded corner.
        QPainterPath page;
        page.moveTo(4, 2);
        page.lineTo(12, 2);
        page.lineTo(16, 6);
        page.lineTo(16, 18);
        page.lineTo(4, 18);
        page.closeSubpath();
        p.fillPath(page, Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(page);
        p.drawLine(QPointF(12, 2), QPointF(12, 6));
        p.drawLine(QPointF(12, 6), QPointF(16, 6));
        p.setPen(QPen(navy, 1));
        for (int y = 8; y <= 15; y += 2)
            p.drawLine(QPointF(6, y + 0.5), QPointF(14, y + 0.5));
        break;
    }
    case Glyph::Check: {
        QPen pen(QColor(0, 140, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(3, 10);
        path.lineTo(8, 15);
        path.lineTo(17, 4);
        p.drawPath(path);
        break;
    }
    }
    p.end();
    return QIcon(pm);
}

// The width a cell of the list needs to show `text` whole, margins and the
// grid line included, as the style sizes the list's cells.
int cellWidth(QTableView *list, const QString &text)
{
    QStyleOptionViewItem cell;
    cell.initFrom(list->viewport());
    cell.font = list->font();
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.text = text;
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), list).width()
           + (list->showGrid() ? 1 : 0);
}

// Statements of this window go through the data module's statement runner.
void runStatement(const QString &sql, const QVariantList &params)
{
    DM->execSQL(sql, params);
}

bool ask(const regional::Question &q)
{
    return MessageBox(q.text, q.title, q.flags) == ID_YES;
}

} // namespace

TFormReg::TFormReg(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormReg)
{
    ui->setupUi(this);
    // A fixed border: the client area is 610 x 285.
    setFixedSize(610, 285);
    setFont(windowFont());

    // Pictures.
    ui->nbFirst->setIcon(glyphIcon(Glyph::First));
    ui->nbPrior->setIcon(glyphIcon(Glyph::Prior));
    ui->nbNext->setIcon(glyphIcon(Glyph::Next));
    ui->nbLast->setIcon(glyphIcon(Glyph::Last));
    ui->ButtonDel->setIcon(glyphIcon(Glyph::Delete));
    ui->ButtonRel->setIcon(glyphIcon(Glyph::Report));
    ui->ButtonGrava->setIcon(glyphIcon(Glyph::Check));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(ui->nbFirst), static_cast<QAbstractButton *>(ui->nbPrior),
                               static_cast<QAbstractButton *>(ui->nbNext), static_cast<QAbstractButton *>(ui->nbLast),
                               static_cast<QAbstractButton *>(ui->ButtonDel), static_cast<QAbstractButton *>(ui->ButtonRel),
                               static_cast<QAbstractButton *>(ui->ButtonGrava)})
        b->setIconSize(QSize(20, 20));
    // The navigator takes the focus as a whole when none of its buttons can.
    ui->DBNAtu->setFocusPolicy(Qt::ClickFocus);

    // The list over the data module's regional query.
    if (DM) {
        m_gridLink = new GridLink(ui->DBGrid1, DM->DataReg, this);
        m_gridLink->model()->setColumns({QStringLiteral("CODREG"), QStringLiteral("REGIONAL")},
                                        {QStringLiteral("Código"), QStringLiteral("Regional")});
        connect(m_gridLink, &GridLink::failed, this, [](const QString &message) { showErrorBox(message); });
        connect(DM->QueryReg, &DataSet::afterScroll, this, &TFormReg::updateNavigator);
        connect(DM->QueryReg, &DataSet::dataChanged, this, &TFormReg::updateNavigator);
        connect(DM->QueryReg, &DataSet::currentRowChanged, this, &TFormReg::updateNavigator);
    }
    QHeaderView *h = ui->DBGrid1->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setHighlightSections(false);   // titles keep their weight whatever row is current
    ui->DBGrid1->verticalHeader()->setVisible(false);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    // The code's column takes the largest code the table takes (2147483647)
    // whole, and the name's the 30 characters a name may have, however wide
    // the letters (30 "W", the widest), also when the scroll bar shows.
    ui->DBGrid1->setColumnWidth(0, qMax(104, cellWidth(ui->DBGrid1, QStringLiteral("2147483647"))));
    ui->DBGrid1->setColumnWidth(1, qMax(416, cellWidth(ui->DBGrid1, QString(30, QLatin1Char('W')))));

    // Handlers.
    connect(ui->ButtonGrava, &QPushButton::clicked, this, &TFormReg::ButtonGravaClick);
    connect(ui->ButtonDel, &QPushButton::clicked, this, &TFormReg::ButtonDelClick);
    connect(ui->ButtonRel, &QPushButton::clicked, this, &TFormReg::ButtonRelClick);
    connect(ui->DBGrid1, &QTableView::clicked, this, &TFormReg::DBGrid1CellClick);
    connect(ui->nbFirst, &QToolButton::clicked, this, [this] { DBNAtuClick(nbFirst); });
    connect(ui->nbPrior, &QToolButton::clicked, this, [this] { DBNAtuClick(nbPrior); });
    connect(ui->nbNext, &QToolButton::clicked, this, [this] { DBNAtuClick(nbNext); });
    connect(ui->nbLast, &QToolButton::clicked, this, [this] { DBNAtuClick(nbLast); });
    // Active again after the main window or a report preview, not after a message box.
    new WindowActivation(this, [this] { FormActivate(); });

    FormCreate();
    updateNavigator();
}

TFormReg::~TFormReg()
{
    delete ui;
}

void TFormReg::FormCreate()
{
    move(50, 75);
}

void TFormReg::FormActivate()
{
    for (QWidget *b : {static_cast<QWidget *>(ui->nbFirst), static_cast<QWidget *>(ui->nbPrior),
                       static_cast<QWidget *>(ui->nbNext), static_cast<QWidget *>(ui->nbLast)}) {
        if (b->isEnabled()) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    ui->DBNAtu->setFocus(Qt::OtherFocusReason);
}

void TFormReg::updateNavigator()
{
    const DataSet *q = DM ? DM->QueryReg : nullptr;
    const bool active = q && q->active();
    const bool up = active && !q->bof();
    const bool down = active && !q->eof();
    ui->nbFirst->setEnabled(up);
    ui->nbPrior->setEnabled(up);
    ui->nbNext->setEnabled(down);
    ui->nbLast->setEnabled(down);
}

void TFormReg::DBNAtuClick(int button)
{
    runGuarded([button] {
        DataSet *q = DM->QueryReg;
        switch (button) {
        case nbFirst: q->first(); break;
        case nbPrior: q->prior(); break;
        case nbNext: q->next(); break;
        case nbLast: q->last(); break;
        default: break;
        }
    });
    updateNavigator();
}

void TFormReg::ButtonGravaClick()
{
    runGuarded([this] {
        const regional::SaveResult r = regional::saveRegional(
            *DM->QueryReg, runStatement, ui->EditCod->text(), ui->EditNome->text(),
            [] { return ask(regional::updateQuestion()); });
        if (r.kind != regional::SaveResult::BadCode) {
            ui->EditCod->clear();
            ui->EditNome->clear();
        } else if (const auto refusal = regional::codeRefusal(ui->EditCod->text())) {
            MessageBox(refusal->text, refusal->title, MB_OK_INFO);
        }
        ui->EditCod->setFocus(Qt::OtherFocusReason);
        if (!r.unconfirmed.isEmpty())
            showErrorBox(r.unconfirmed);   // saved, but the disk did not confirm it
    });
}

void TFormReg::ButtonDelClick()
{
    runGuarded([] {
        if (!ask(regional::deleteQuestion()))
            return;
        QString unconfirmed;
        regional::deleteCurrentRegional(*DM->QueryReg, runStatement, &unconfirmed);
        if (!unconfirmed.isEmpty())
            showErrorBox(unconfirmed);   // deleted, but the disk did not confirm it
    });
}

void TFormReg::DBGrid1CellClick(const QModelIndex &index)
{
    runGuarded([this, index] {
        DataSet *q = DM->QueryReg;
        if (!index.isValid() || !q->active() || index.row() >= q->recordCount())
            return;
        if (q->currentRow() != index.row())
            q->setRecNo(index.row() + 1);
        ui->EditCod->setText(q->fieldByName(QStringLiteral("CODREG")).asString());
        ui->EditNome->setText(q->fieldByName(QStringLiteral("REGIONAL")).asString());
    });
}

void TFormReg::ButtonRelClick()
{
    runGuarded([] {
        // Each preview gets a report form of its own, reading the list as it
        // stands now. The preview is modal, so the form it replaces is no
        // longer in use.
        auto *fresh = new TFormRReg;
        TFormRReg *old = FormRReg;
        FormRReg = fresh;
        delete old;
        fresh->Preview();
    });
}
