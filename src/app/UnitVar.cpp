#include "UnitVar.h"
#include "ui_UnitVar.h"

#include "PrizeGrid.h"
#include "UnitMenu.h"
#include "UnitRelCar.h"
#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "platform/activation.h"
#include "platform/busy.h"
#include "platform/datasource.h"
#include "platform/errors.h"
#include "platform/filedialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/progress.h"
#include "platform/table.h"
#include "UnitCart.h"
#include "platform/text.h"

#include <array>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>

using namespace cardlayout;

TFormVar *FormVar = nullptr;

namespace UnitVar {
QPushButton *quadro = nullptr;
}

static void initVarResources()
{
    Q_INIT_RESOURCE(UnitVar);
}

namespace {

TFormVar::ColorDialogFn &colorDialogHook()
{
    static TFormVar::ColorDialogFn fn;
    return fn;
}

TFormVar::OpenDialogFn &openDialogHook()
{
    static TFormVar::OpenDialogFn fn;
    return fn;
}

const QString kBuiltInGrid = QStringLiteral(":/var/grid.jpg");

} // namespace

void TFormVar::setColorDialogHook(ColorDialogFn fn)
{
    colorDialogHook() = std::move(fn);
}

void TFormVar::setOpenDialogHook(OpenDialogFn fn)
{
    openDialogHook() = std::move(fn);
}

TFormVar::TFormVar(QWidget *parent)
    : QWidget(parent), ui(new Ui::TFormVar)
{
    initVarResources();
    ui->setupUi(this);
    setFixedSize(793, 647);
    setFont(tahoma(11));

    // The preview sheet: white, its picture behind the twelve elements.
    {
        QPalette p = ui->PanelA4->palette();
        p.setColor(QPalette::Window, Qt::white);
        ui->PanelA4->setPalette(p);
    }
    ui->ImageFundo->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->ImageFundo->lower();
    ui->ImageFundo->setPixmap(QPixmap(kBuiltInGrid));
    // Every element is dragged the same way; only the prize squares show the
    // hint as a tooltip.
    for (QPushButton *b : elements()) {
        b->setFont(tahoma(10));
        b->installEventFilter(this);
        b->setAccessibleDescription(QStringLiteral("Clique e arraste"));
    }
    for (QPushButton *b : {ui->Cart1, ui->Cart2, ui->BC1, ui->BC2})
        b->setToolTip(QString());
    {
        QPalette p = ui->PanelFundo->palette();
        p.setColor(QPalette::Window, QColor(192, 192, 192));
        ui->PanelFundo->setPalette(p);
    }
    QFont bold = font();
    bold.setBold(true);
    ui->LabelFundo->setFont(bold);

    // Captions announce their edits.
    ui->LabelCI->setBuddy(ui->EditCI);
    ui->LabelQT->setBuddy(ui->EditQT);
    ui->EditCI->setAccessibleName(ui->LabelCI->text());
    ui->EditQT->setAccessibleName(ui->LabelQT->text());
    ui->EditImagemFundo->setAccessibleName(QStringLiteral("Imagem de fundo"));
    ui->ShapeCorFonte->setAccessibleName(ui->ButtonCorFonte->text());
    ui->ShapeCor->setAccessibleName(ui->ButtonCor->text());
    ui->GridPremios->setAccessibleName(QStringLiteral("Prêmios"));
    ui->PanelA4->setAccessibleName(QStringLiteral("Folha"));

    // The layout's tables.
    TableVar = new Table(this);
    TableVar->setObjectName(QStringLiteral("TableVar"));
    TableVar->setFileName(layoutFileName());
    TableCart = new Table(this);
    TableCart->setObjectName(QStringLiteral("TableCart"));
    TableCart->setFileName(issuedCardFileName());
    TableCart->setIndexFieldNames(QStringLiteral("Numero"));
    connect(TableCart, &DataSet::afterScroll, this, &TFormVar::TableCartAfterScroll);

    // The prize grid, read-only, over the data module's prize table.
    if (DM) {
        m_gridLink = linkPrizeGrid(ui->GridPremios, DM->DataPre->dataSet(), this);
        ui->GridPremios->setColumnWidth(0, 50);
        ui->GridPremios->setColumnWidth(2, 55);
        ui->GridPremios->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    }
    ui->GridPremios->verticalHeader()->setVisible(false);
    ui->GridPremios->verticalHeader()->setDefaultSectionSize(20);

    // The dialogs.
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    OpenDialogImagem = NewFileDialog(this, QStringLiteral("Abrir"), QStringLiteral("Arquivos JPEG (*.jpg)"));
    OpenDialogImagem->setObjectName(QStringLiteral("OpenDialogImagem"));
    OpenDialogImagem->setDefaultSuffix(QStringLiteral("jpg"));

    // Handlers.
    connect(ui->RB1pf, &QRadioButton::clicked, this, &TFormVar::RB2pfClick);
    connect(ui->RB2pf, &QRadioButton::clicked, this, &TFormVar::RB2pfClick);
    connect(ui->ButtonCor, &QPushButton::clicked, this, &TFormVar::ButtonCorClick);
    connect(ui->ButtonCorFonte, &QPushButton::clicked, this, &TFormVar::ButtonCorFonteClick);
    connect(ui->ButtonFundo, &QPushButton::clicked, this, &TFormVar::ButtonFundoClick);
    connect(ui->ButtonSaiFundo, &QPushButton::clicked, this, &TFormVar::ButtonSaiFundoClick);
    connect(ui->ButtonFilesFundo, &QPushButton::clicked, this, &TFormVar::ButtonFilesFundoClick);
    connect(ui->ButtonLimpaFundo, &QPushButton::clicked, this, &TFormVar::ButtonLimpaFundoClick);
    connect(ui->ButtonEmite, &QPushButton::clicked, this, &TFormVar::ButtonEmiteClick);

    setSwatchColor(ui->ShapeCor, colorFromValue(kDefaultLabelColor));
    setSwatchColor(ui->ShapeCorFonte, colorFromValue(kDefaultFontColor));
    new WindowActivation(this, [this] { FormActivate(); });

    FormCreate();
}

TFormVar::~TFormVar()
{
    if (FormVar == this)
        FormVar = nullptr;
    if (UnitVar::quadro && isAncestorOf(UnitVar::quadro))
        UnitVar::quadro = nullptr;
    // The issued-card table is written back as it closes; the layout is
    // not (only closing the window writes it).
    try {
        TableCart->close();
    } catch (const AppError &) {
    }
    delete ui;
}

// ---- The layout in the controls ----

QPushButton *TFormVar::square(int i) const
{
    QPushButton *const squares[kPrizeSquares] = {ui->BQuadro1, ui->BQuadro2, ui->BQuadro3, ui->BQuadro4,
                                                 ui->BQuadro5, ui->BQuadro6, ui->BQuadro7, ui->BQuadro8};
    return squares[i - 1];
}

QList<QPushButton *> TFormVar::elements() const
{
    return {ui->BQuadro1, ui->BQuadro2, ui->BQuadro3, ui->BQuadro4, ui->BQuadro5, ui->BQuadro6,
            ui->BQuadro7, ui->BQuadro8, ui->Cart1, ui->Cart2, ui->BC1, ui->BC2};
}

QColor TFormVar::swatchColor(const QFrame *swatch)
{
    return swatch->palette().color(QPalette::Window);
}

void TFormVar::setSwatchColor(QFrame *swatch, const QColor &color)
{
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, color);
    swatch->setPalette(p);
}

CardLayout TFormVar::layout() const
{
    CardLayout l;
    auto spot = [](const QWidget *w) { return Spot{w->y(), w->x()}; };
    for (int i = 1; i <= kPrizeSquares; ++i)
        l.quadro[i - 1] = spot(square(i));
    l.cart = {spot(ui->Cart1), spot(ui->Cart2)};
    l.bc = {spot(ui->BC1), spot(ui->BC2)};
    l.cor = colorValue(swatchColor(ui->ShapeCor));
    l.corFonte = colorValue(swatchColor(ui->ShapeCorFonte));
    l.umaPorFolha = ui->RB1pf->isChecked();
    l.suprimeDescricao = ui->CBDescr->isChecked();
    l.suprimeGrade = ui->CBGrade->isChecked();
    l.fundo = ui->EditImagemFundo->text();
    return l;
}

std::array<bool, kPrizeSquares> TFormVar::prizeSquaresShown() const
{
    std::array<bool, kPrizeSquares> shown{};
    for (int i = 1; i <= kPrizeSquares; ++i)
        shown[i - 1] = !square(i)->isHidden();
    return shown;
}

void TFormVar::applyLayout(const LayoutRead &read)
{
    const CardLayout &l = read.layout;
    auto place = [](QWidget *w, const Spot &s) { w->move(s.left, s.top); };
    for (int i = 1; i <= kPrizeSquares; ++i)
        place(square(i), l.quadro[i - 1]);
    place(ui->Cart1, l.cart[0]);
    place(ui->Cart2, l.cart[1]);
    place(ui->BC1, l.bc[0]);
    place(ui->BC2, l.bc[1]);
    setSwatchColor(ui->ShapeCor, colorFromValue(l.cor));
    setSwatchColor(ui->ShapeCorFonte, colorFromValue(l.corFonte));
    if (read.sheetFormatRead) {
        (l.umaPorFolha ? ui->RB1pf : ui->RB2pf)->setChecked(true);
        RB2pfClick();
    }
    ui->CBDescr->setChecked(l.suprimeDescricao);
    ui->CBGrade->setChecked(l.suprimeGrade);
    if (read.fundoRead) {
        ui->EditImagemFundo->setText(l.fundo);
        loadPreviewPicture(l.fundo);   // a picture that does not load leaves the grid
    }
}

void TFormVar::setSheetSize(const QSize &size)
{
    ui->PanelA4->resize(size);
    ui->ImageFundo->resize(size);
}

bool TFormVar::loadPreviewPicture(const QString &path)
{
    const QImage img = loadPicture(path);
    if (img.isNull())
        return false;
    ui->ImageFundo->setPixmap(QPixmap::fromImage(img));
    return true;
}

// ---- Creation, activation, closing ----

void TFormVar::FormCreate()
{
    // The elements at their default places (the form's own).
    LayoutRead defaults;
    defaults.layout = layout();
    const CardLayout d = defaultLayout();
    defaults.layout.quadro = d.quadro;
    defaults.layout.cart = d.cart;
    defaults.layout.bc = d.bc;
    applyLayout(defaults);
    // The working folder's grid replaces the built-in one when it loads.
    loadPreviewPicture(gridFileName());
    // The stored layout, when there is one.
    if (!fileExists(layoutFileName()))
        return;
    const LayoutRead read = loadLayout(*TableVar, layout());
    applyLayout(read);
    if (!read.error.isEmpty()) {
        // The layout is written whole when this window closes: the file as
        // the operator left it is kept aside first (once; a copy the table
        // already made on reading is the same one).
        // Once the copy is kept, the layout the window now shows is written
        // at once, so that the next start finds a sound file.
        QString message = read.error;
        try {
            const QString copy = QFileInfo(keepDamagedCopy(layoutFileName())).fileName();
            if (!message.contains(copy))
                message += QStringLiteral(" Uma cópia do arquivo como estava foi guardada em '%1'.").arg(copy);
            message += QStringLiteral(" A cópia guarda tudo o que o arquivo tinha; o layout das cartelas foi gravado de "
                                      "novo com o que pôde ser aproveitado e os valores padrão no resto: confira-o e "
                                      "ajuste-o de novo.");
            try {
                writeLayout(*TableVar, layout());
            } catch (const AppError &e) {
                message += QLatin1Char(' ') + e.message();
            }
        } catch (const EFileError &e) {
            if (!message.contains(e.message()))
                message += QLatin1Char(' ') + e.message();
        }
        showErrorBox(message);
    }
}

void TFormVar::FormActivate()
{
    runGuarded([this] {
        if (!DM)
            return;
        const QString chances = DM->TableDados->fieldByName(QStringLiteral("Chances")).asString();
        ui->LabelDescr->setText(QStringLiteral("Dados da extração: ") + chances);
        const int width = previewSquareWidth(chanceModeOf(chances));
        Table *pre = DM->TablePre;
        for (int i = 1; i <= kPrizeSquares; ++i) {
            QPushButton *b = square(i);
            b->resize(width, b->height());
            if (pre->locate(QStringLiteral("Premio"), {i})) {
                b->show();
                if (const std::optional<int> h = previewSquareHeight(pre->fieldByName(QStringLiteral("Dezenas")).asInteger()))
                    b->resize(width, *h);
            } else {
                b->hide();
            }
        }
    });
}

void TFormVar::FormClose()
{
    runGuarded([this] { writeLayout(*TableVar, layout()); });
}


void TFormVar::closeEvent(QCloseEvent *event)
{
    // A drag in progress ends with the window.
    Capturing = false;
    FormClose();
    event->accept();
}

// ---- Dragging ----

bool TFormVar::eventFilter(QObject *watched, QEvent *event)
{
    auto *b = qobject_cast<QPushButton *>(watched);
    if (b && b->parentWidget() == ui->PanelA4) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            D1MouseDown(b, static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            D1MouseMove(b, static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            D1MouseUp(b, static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormVar::D1MouseDown(QPushButton *sender, const QPoint &pos)
{
    UnitVar::quadro = sender;
    sender->raise();
    // The element now holds the mouse until the button goes up (the press
    // grabs it).
    Capturing = true;
    MouseDownSpot = pos;
}

// The grabbed point goes back under the mouse: left first, then top.
static void followMouse(QPushButton *element, const QPoint &pos, const QPoint &grabbed)
{
    element->move(element->x() + pos.x() - grabbed.x(), element->y());
    element->move(element->x(), element->y() + pos.y() - grabbed.y());
}

void TFormVar::D1MouseMove(QPushButton *sender, const QPoint &pos)
{
    if (Capturing)
        followMouse(sender, pos, MouseDownSpot);
}

void TFormVar::D1MouseUp(QPushButton *sender, const QPoint &pos)
{
    if (!Capturing)
        return;
    Capturing = false;   // the press's hold on the mouse ends with the release
    followMouse(sender, pos, MouseDownSpot);
}

// ---- Sheet format, colours, background ----

void TFormVar::RB2pfClick()
{
    setSheetSize(sheetSize(!ui->RB2pf->isChecked()));
}

void TFormVar::chooseColor(QFrame *swatch)
{
    runGuarded([this, swatch] {
        const QColor initial = swatchColor(swatch);
        std::optional<QColor> chosen;
        if (colorDialogHook()) {
            chosen = colorDialogHook()(this, initial);
        } else {
            ColorDialog->setCurrentColor(initial);
            if (ColorDialog->exec() == QDialog::Accepted && ColorDialog->selectedColor().isValid())
                chosen = ColorDialog->selectedColor();
        }
        if (chosen && chosen->isValid())
            setSwatchColor(swatch, *chosen);
    });
}

void TFormVar::ButtonCorClick()
{
    chooseColor(ui->ShapeCor);
}

void TFormVar::ButtonCorFonteClick()
{
    chooseColor(ui->ShapeCorFonte);
}

void TFormVar::ButtonFundoClick()
{
    ui->PanelFundo->show();
    ui->PanelFundo->raise();
}

void TFormVar::ButtonSaiFundoClick()
{
    ui->PanelFundo->hide();
}

void TFormVar::ButtonFilesFundoClick()
{
    runGuarded([this] {
        std::optional<QString> chosen;
        if (openDialogHook()) {
            chosen = openDialogHook()(this, m_dialogFileName);
        } else {
            // The dialog never changes the working folder, where every data
            // file is opened by its bare name.
            if (!m_dialogFileName.isEmpty())
                OpenDialogImagem->selectFile(m_dialogFileName);
            if (OpenDialogImagem->exec() == QDialog::Accepted && !OpenDialogImagem->selectedFiles().isEmpty())
                chosen = OpenDialogImagem->selectedFiles().first();
        }
        // A cancel leaves the dialog's file as it was: the last one chosen.
        if (chosen)
            m_dialogFileName = *chosen;
        const QString path = m_dialogFileName;
        // The layout file keeps at most 150 characters of the path: a longer
        // one is refused here, while the operator can still pick another
        // file, rather than making the next close of the window fail to
        // write the layout. The background stays as it was.
        if (path.size() > kMaxBackgroundPath) {
            MessageBox(QStringLiteral("O caminho do arquivo de imagem tem mais de %1 caracteres e não pode ser guardado. "
                                      "Copie a imagem para uma pasta de nome mais curto.").arg(kMaxBackgroundPath),
                       QStringLiteral("Imagem inválida"), MB_OK_INFO);
            return;
        }
        ui->EditImagemFundo->setText(path);
        if (!loadPreviewPicture(path)) {
            ui->EditImagemFundo->setText(gridFileName());
            ui->ImageFundo->clear();
            MessageBox(QStringLiteral("O arquivo de imagem não é compatível com o sistema."),
                       QStringLiteral("Imagem inválida"), MB_OK_INFO);
        }
    });
}

void TFormVar::ButtonLimpaFundoClick()
{
    ui->ImageFundo->clear();
    ui->EditImagemFundo->setText(gridFileName());
    loadPreviewPicture(gridFileName());   // no grid file: the sheet stays white
}

// ---- The issue ----

void TFormVar::ButtonEmiteClick()
{
    if (BusyWork::running())
        return;
    runGuarded([this] { issue(); });
}

void TFormVar::issue()
{
    // The range; a text that is not a number ends the command here.
    const int first = readIssueCount(ui->EditCI->text());
    const int quantity = readIssueCount(ui->EditQT->text());
    const IssueRange range = checkIssueRange(first, quantity);
    if (range.check == RangeCheck::Nothing) {
        MessageBox(QStringLiteral("Defina uma cartela inicial e uma quantidade a emitir "), QStringLiteral("Nada a emitir"),
                   MB_OK_INFO);
        return;
    }
    if (range.check == RangeCheck::OutsideBank) {
        MessageBox(QStringLiteral("As cartelas a emitir devem estar entre 1 e %1.").arg(kCardCount),
                   QStringLiteral("Faixa inválida"), MB_OK_INFO);
        return;
    }

    // Cards that should carry an authentication code are not issued without it.
    requireCodesCanBeMade(wsenhacart, Copia);

    // The issued-card table, rebuilt with one record per card.
    TableCart->close();
    if (fileExists(issuedCardFileName()))
        deleteFile(issuedCardFileName());
    defineIssuedCardFields(*TableCart);
    TableCart->createDataSet();
    TableCart->open();
    if (range.check == RangeCheck::Ok) {
        const int fieldCount = TableCart->fieldCount();
        // The numbers are two digits: a whole print run shares one text per
        // number instead of holding millions of copies.
        static const std::array<QString, 100> twoDigits = [] {
            std::array<QString, 100> t;
            for (int i = 0; i < 100; ++i)
                t[size_t(i)] = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            return t;
        }();
        auto shared = [](const QString &v) -> const QString & {
            if (v.size() == 2 && v[0].isDigit() && v[1].isDigit() && v[0].unicode() < 128 && v[1].unicode() < 128)
                return twoDigits[size_t((v[0].unicode() - '0') * 10 + (v[1].unicode() - '0'))];
            return v;
        };
        // The whole run is added at once, as card-by-card appends would add
        // it, with one refresh of whatever shows the table.
        std::vector<DataSet::Record> records;
        const int total = range.last - range.first + 1;
        records.reserve(size_t(total));
        // A long run shows how far it went; stopping it shows nothing.
        Progress progress(QStringLiteral("Emissão de cartelas"), total, Progress::CanCancel, this);
        for (int n = range.first; n <= range.last; ++n) {
            if (!progress.step(n - range.first,
                               QStringLiteral("Preparando a cartela %1 de %2…").arg(n - range.first + 1).arg(total)))
                return;
            const QStringList values = cardRecordValues(n);
            DataSet::Record record(static_cast<size_t>(fieldCount));
            for (int f = 0; f < fieldCount && f < values.size(); ++f)
                record[size_t(f)] = shared(values[f]);
            records.push_back(std::move(record));
        }
        TableCart->appendRecords(std::move(records));
    }

    // The card sheet laid out after the layout, the event and the prizes.
    const CardLayout l = layout();
    const std::array<bool, kPrizeSquares> shown = prizeSquaresShown();
    std::array<PrizeSquare, kPrizeSquares> prizes{};
    QString chances;
    if (DM) {
        chances = DM->TableDados->fieldByName(QStringLiteral("Chances")).asString();
        Table *pre = DM->TablePre;
        for (int i = 1; i <= kPrizeSquares; ++i) {
            if (!shown[i - 1])
                continue;
            // A prize removed since the last activation prints nothing: its
            // square would otherwise show the numbers and the name of
            // whatever prize the table happens to stand on.
            if (!pre->locate(QStringLiteral("Premio"), {i}))
                continue;
            prizes[i - 1].shown = true;
            prizes[i - 1].dezenas = pre->fieldByName(QStringLiteral("Dezenas")).asInteger();
            prizes[i - 1].nome = pre->fieldByName(QStringLiteral("NomePremio")).asString();
        }
    }
    if (!FormRelCar)
        return;
    FormRelCar->setSheet(layOutCardSheet(l, chances, prizes), sheetBackground(l.fundo));
    FormRelCar->setDataSet(TableCart);

    // The preview over the issued cards.
    FormRelCar->Preview();
}

void TFormVar::TableCartAfterScroll()
{
    if (!FormRelCar)
        return;
    // Each part of the step that fails leaves its part empty: the card still prints.
    QString numero;
    try {
        if (TableCart->active()) {
            const Field f = TableCart->findField(QStringLiteral("Numero"));
            if (f.isValid())
                numero = f.asString();
        }
    } catch (const AppError &) {
    }
    // A record being appended holds no number yet: nothing to show.
    FormRelCar->setCardExtras(numero.isEmpty() ? CardExtras{} : cardExtras(numero, wsenhacart, Copia));
}
