#pragma once
// Helpers for the regional tests: rows of REGIONAIS straight from the
// database, seeding it, and watching message boxes.
#include "data/UnitDM.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// REGIONAIS as stored, ascending by code.
inline QList<QPair<int, QString>> storedRegionals()
{
    QList<QPair<int, QString>> out;
    const ResultSet rs = DM->DBRegLoc.select(QStringLiteral("SELECT CODREG, REGIONAL FROM REGIONAIS ORDER BY CODREG"));
    for (const auto &row : rs.rows)
        out.append({row.at(0).toInt(), row.at(1).toString()});
    return out;
}

// Adds regionals straight into the database and reloads the query.
inline void seedRegionals(const QList<QPair<int, QString>> &rows)
{
    for (const auto &r : rows)
        DM->execSQL(QStringLiteral("INSERT INTO REGIONAIS (CODREG,REGIONAL) VALUES (?,?)"), {r.first, r.second});
    DM->QueryReg->close();
    DM->QueryReg->open();
}

inline int currentCode()
{
    return DM->QueryReg->isEmpty() ? 0 : DM->QueryReg->fieldByName(QStringLiteral("CODREG")).asInteger();
}

struct SeenBox {
    QString title;
    QString text;
    QString defaultButton;
};

// Answers every modal message box shown while it lives, in turn with the
// given button texts; boxes beyond the list get their escape button. Each
// box is recorded.
class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(QStringList answers = {}) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::poll);
        m_timer.start(5);
    }
    QList<SeenBox> seen;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        seen.append({box->windowTitle(), box->text(), box->defaultButton() ? box->defaultButton()->text() : QString()});
        const QString want = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        QAbstractButton *target = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == want)
                target = b;
        if (!target)
            target = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
        if (target)
            target->click();
    }
    QStringList m_answers;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};
