#pragma once
// The reports window: the prizes of the draw state, the winners of the chosen
// prize with their personal data (kept in the prize's winners file), and the
// draw report built from them.
#include <QDialog>
#include <QStringList>

namespace Ui { class TFormRel; }
class GridLink;
class FieldLink;
class QLineEdit;
class Table;

class TFormRel : public QDialog {
    Q_OBJECT
public:
    explicit TFormRel(QWidget *parent = nullptr);
    ~TFormRel() override;

    // The window's own tables: the draw state ("Sorteio.cds"), the winners
    // file of the current prize, the report's scratch file ("TodosG.cds")
    // and the ball-order file ("ordem.cds").
    Table *TableSort = nullptr;
    Table *TableGanha = nullptr;
    Table *TableTodosG = nullptr;
    Table *TableOrd = nullptr;

    // False while "TodosG.cds" is being filled; the scratch table's row rule
    // runs only while it is true.
    bool wvai = false;

public slots:
    void FormActivate();
    void FormClose();
    void TableSortAfterScroll();
    void TableGanhaAfterScroll();
    void BitBtn1Click();
    void ButtonEmiteClick();
    void TableTodosGAfterScroll();

public:
    void done(int result) override;

private:
    // The prize rule: shows the winners of the current draw-state record.
    void showPrizeWinners();
    // The ball list of prize p into the report's labels, through "ordem.cds".
    void prepareBallList(int premio);
    // Makes the text being typed in one of the six edits part of the record.
    void commitTyping();
    // Stores the current winner when it is being edited, which writes the
    // winners file at once. A file that refuses the write is told in a box
    // (with `notDone` after it) and the typing stays: false then. Other
    // failures are ignored.
    bool storeWinner(const QString &notDone = QString());
    void updateEditsEnabled();
    int currentPremio() const;
    // A prize whose winners cannot be shown: noted while "TodosG.cds" is
    // being filled, told in a box otherwise.
    void tellWinnersNotShown(int premio, const QString &problem);

    Ui::TFormRel *ui;
    GridLink *m_sortLink = nullptr;
    GridLink *m_ganhaLink = nullptr;
    QList<QLineEdit *> m_edits;
    int m_ganhaPremio = -1;            // prize whose winners file TableGanha holds; -1 when closed
    int m_preparedPremio = -1;         // prize whose ball list the report's labels hold
    bool m_building = false;           // "TodosG.cds" is being filled
    bool m_loadingSort = false;        // the draw state is being read
    QStringList m_unreadable;          // winners files that could not be read while building
    QString m_fatal;                   // a failure that stops the build
};

extern TFormRel *FormRel;
