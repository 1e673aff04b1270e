#pragma once
// The card layout and issue window: a half-scale preview of the printed card
// on which the operator drags the eight prize squares, the two number spots
// and the two barcode spots; the colours of the prize labels, the two
// suppress flags, one or two cards per sheet and the background picture. The
// layout is kept in "Variantes.cds", read at creation and rewritten whole
// each time the window closes. The issue fills the issued-card table
// "Cartelas.cds" with a range of cards and previews the card sheet.
#include "data/cardlayout.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace Ui { class TFormVar; }
class GridLink;
class QColorDialog;
class QFileDialog;
class QFrame;
class QPushButton;
class Table;

class TFormVar : public QWidget {
    Q_OBJECT
public:
    explicit TFormVar(QWidget *parent = nullptr);
    ~TFormVar() override;

    // The dialogs, replaceable (tests). The colour dialog opens on the given
    // colour and gives the chosen one, none when cancelled; the picture
    // dialog gives the chosen file, none when cancelled. Empty functions
    // restore the real dialogs.
    using ColorDialogFn = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;
    using OpenDialogFn = std::function<std::optional<QString>(QWidget *parent, const QString &lastFile)>;
    static void setColorDialogHook(ColorDialogFn fn);
    static void setOpenDialogHook(OpenDialogFn fn);

    // The layout as the window's controls hold it.
    cardlayout::CardLayout layout() const;
    // Whether each prize square is shown: its prize existed at the last activation.
    std::array<bool, cardlayout::kPrizeSquares> prizeSquaresShown() const;
    // The twelve elements: BQuadro1..8, Cart1, Cart2, BC1, BC2.
    QList<QPushButton *> elements() const;

    Table *TableVar;    // the layout file "Variantes.cds"
    Table *TableCart;   // the issued cards "Cartelas.cds"; index Numero

    // The window's two dialogs: one colour dialog serves both swatches; the
    // picture dialog keeps the last file chosen in this run.
    QColorDialog *ColorDialog;
    QFileDialog *OpenDialogImagem;

    // Drag state.
    bool Capturing = false;
    QPoint MouseDownSpot;   // where the button went down, in the element's own coordinates

public slots:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void RB2pfClick();
    void ButtonCorClick();
    void ButtonCorFonteClick();
    void ButtonFundoClick();
    void ButtonSaiFundoClick();
    void ButtonFilesFundoClick();
    void ButtonLimpaFundoClick();
    void ButtonEmiteClick();
    void TableCartAfterScroll();

public:
    // Mouse handlers shared by the twelve elements (positions in the
    // element's own coordinates; the button pressed does not matter).
    void D1MouseDown(QPushButton *sender, const QPoint &pos);
    void D1MouseMove(QPushButton *sender, const QPoint &pos);
    void D1MouseUp(QPushButton *sender, const QPoint &pos);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *square(int i) const;   // 1..8
    void applyLayout(const cardlayout::LayoutRead &read);
    void setSheetSize(const QSize &size);
    bool loadPreviewPicture(const QString &path);
    void chooseColor(QFrame *swatch);
    static QColor swatchColor(const QFrame *swatch);
    static void setSwatchColor(QFrame *swatch, const QColor &color);
    void issue();

    Ui::TFormVar *ui;
    GridLink *m_gridLink = nullptr;
    QString m_dialogFileName;          // the picture dialog's file: the last one chosen in this run
};

namespace UnitVar {
// The element being dragged.
extern QPushButton *quadro;
}

extern TFormVar *FormVar;
