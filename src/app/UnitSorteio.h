#pragma once
// The draw window: prize selection and draw state, calling balls, the winner
// scan with its winners file, the card check, the presentation picture and
// the ball sounds.
#include "common/winnerscan.h"
#include "data/winnersfile.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace Ui { class TFormSorteio; }

class GridLink;
class FieldLink;
class QFileDialog;
class QLabel;
class QWidget;

// State of the draw (lives for the whole run; only the draw window writes it).
extern TCValiE Cvali;        // validated cards of the event, entries 1..wquantc
extern int wquantc;          // entries in Cvali
extern bool wp[76];          // wp[n]: ball n drawn for the selected prize (1..75)
extern int wsorteadas;       // balls drawn for the selected prize
extern int wpremio;          // number of the selected prize
extern QString wnomepremio;  // its description
extern int wdezenas;         // its size: 5, 10 or 15
extern int wchances;         // chances per card: 1, 2, 3; 0 while not recognised
extern int winia, winib, winic;   // first digit of the playing group of chance A, B, C; 200 after a reset
extern int wdezdig;          // the ball typed or picked by the automatic draw
extern bool wdigitado;       // the next ball comes from wdezdig
extern bool wcalculando;     // a winner scan is running
extern bool ini1, inif;      // the two one-shot alerts of the winner scan are still to sound
extern int contadez;         // used by the lucky spin

// The waits of the draw window (automatic draw, alerts). Tests may replace it
// to keep runs short; nullptr restores Delay.
using DrawDelayFn = std::function<void(int ms)>;
void setDrawDelay(DrawDelayFn fn);

// The time of day at which a ball is called. Only tests replace it (to call
// balls within one second); nullptr restores the system clock.
using DrawClockFn = std::function<QTime()>;
void setDrawClock(DrawClockFn fn);

// The one message that names the validated cards left out of the draw.
QString skippedCardsMessage(const QList<SkippedCard> &cards);

// Pixel size of the prize title, and the smallest it is made to fit its label.
constexpr int kPrizeTitlePixels = 37;
constexpr int kPrizeTitleSmallestPixels = 12;

// The prize picture's file name for a prize number.
QString prizePictureName(int premio);

class TFormSorteio : public QDialog {
    Q_OBJECT
public:
    explicit TFormSorteio(QWidget *parent = nullptr);
    ~TFormSorteio() override;

    // Resets the window: no prize selected.
    void LimpaSorteio();

    // Handlers (public so that the program and tests can reach them by name).
    void FormCreate();
    void FormActivate();
    void GridPremiosDblClick();
    void PanelSelClick();
    void P1Click(QWidget *sender);
    void EditNumSortChange();
    void EditNumSortKeyPress(int key);
    void SortAlea();
    void PanelCanClick();
    void CalcG();
    void PanelCGClick();
    void SaiGanhaClick();
    void PanelCCClick();
    void EditConfKeyPress(int key);
    void ButtonSaiConfClick();
    void ImagemTituloClick();
    void ButtonFilesApresentaClick();
    void ButtonLimpaApresentaClick();
    void ButtonSaiApresentaClick();
    void CBSomClick();

    // Loads Cvali from the data module's validated-card query, as it stands;
    // gives the rows left out because their number is no card of the bank.
    static QList<SkippedCard> loadCvali();

    // The open dialog of the presentation picture (tests drive it).
    QFileDialog *OpenDialogImagem = nullptr;

    // Web page with the ball-sound archive, named in the sound warning.
    static const char *soundDownloadAddress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *ballPanel(int n) const;
    QWidget *widgetNamed(const QString &name) const;
    // What a prize selection could not write, or wrote unconfirmed; told
    // once the screen shows the prize (GridPremiosDblClick).
    struct SelectionWrites;
    // The selection's steps, in their order: the prize's row read (false
    // when the event's chance mode stops it), its picture, the restart
    // questions, its draw-state record made when it has none, the balls the
    // record holds on the board (gives their times by ball), the ball-order
    // table rebuilt, the last balls on their labels, "ordem.cds" written, and
    // the commands ready for enabling.
    void selectPrize(SelectionWrites &writes);
    bool takePrize(SelectionWrites &writes);
    void showPrizePicture();
    void askRestart(SelectionWrites &writes);
    void ensureDrawRecord(SelectionWrites &writes);
    QStringList showDrawnBalls();
    void rebuildBallOrder(const QStringList &hours);
    void showLastBalls();
    void closeBallOrder(SelectionWrites &writes);
    void readyToEnable();
    // "Habilitar o sorteio do <n>o. prêmio: ".
    QString enableCaption() const;
    // The clicks on the selection panel: enabling (written first; a write
    // refused leaves the draw not enabled) and the pause.
    void enableDraw();
    void pauseDraw();
    void setBallDrawnColour(QLabel *panel, bool drawn);
    bool isButtonFace(const QLabel *panel) const;
    bool locateDrawRecord();
    void saveDrawState();
    // The winner scan in parts. scanDrawnBalls: the count over Cvali of the
    // balls drawn. writeWinners: the prize's winners file rebuilt for a scan
    // and written; rebuildWinners does both. writeDrawState: the draw state
    // written once after it, with "Encerrado" when a chance is complete
    // (always when a ball changed). showScan: the counters, the alerts and
    // the winners on the screen.
    ScanResult scanDrawnBalls() const;
    // The scan of a prize selection, as CalcG; what cannot be written, or is
    // written unconfirmed, goes to `writes` (see GridPremiosDblClick).
    void selectionScan(SelectionWrites &writes);
    // After a selection's write was refused: the winners the winners file
    // holds for the called balls, and a "Ganhou" that counts them.
    void showScanAsFilesHold(const ScanResult &res, SelectionWrites &writes);
    void writeWinners(const ScanResult &res);
    ScanResult rebuildWinners();
    void writeDrawState(const ScanResult &res, bool ballChanged);
    void showScan(const ScanResult &res);
    // A ball called ("S") at the time of day `time` ("hh:mm:ss"): its mark
    // and its time text (callTimeText, which keeps the order of the balls of
    // one second) in the draw-state record, then the winners file and the
    // draw state written. When a write fails the record goes back to what
    // the file holds, `undoMemory` puts the board back, the winners follow,
    // and the error is raised again. A file written whose folder the disk
    // did not confirm (EUnconfirmedWrite) holds the ball: it stands, and
    // `unconfirmed` gets that message.
    ScanResult writeBall(int n, const QString &mark, const QString &time, const std::function<void()> &undoMemory,
                         QString &unconfirmed);
    // The latest ball n taken back: the draw state written first (with
    // "Encerrado" when a chance stays complete), then the winners file. When
    // the draw state cannot be written the record goes back, `undoMemory`
    // puts the board back and the error is raised again; when only the
    // winners file cannot, the undo stands and `winnersFailure` says why. A
    // file written whose folder the disk did not confirm holds the undo: it
    // stands, and `unconfirmed` gets that message.
    ScanResult writeUndo(int n, const std::function<void()> &undoMemory, QString &winnersFailure,
                         QString &unconfirmed);
    bool loadPresentationPicture(const QString &name);
    void setupLook();
    void setPrizeTitle(const QString &text);
    void runGuardedHandler(const std::function<void()> &fn);

    Ui::TFormSorteio *ui;
    GridLink *m_premiosLink = nullptr;
    GridLink *m_ganhaLink = nullptr;
    QList<FieldLink *> m_ganhaFields;
    QList<QLabel *> m_balls;          // P1..P75
    QString m_dialogFileName;         // last file chosen in the open dialog this run
    int m_selection = 0;              // counts prize selections and resets
    QStringList m_skippedShown;       // cards left out of the draw, already named while open
};

extern TFormSorteio *FormSorteio;
