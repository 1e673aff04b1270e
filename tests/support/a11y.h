#pragma once
// Keyboard and screen-reader reach of a window's controls.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>

// Every edit of the window (but the edit inside a picker) has a caption label
// as its buddy, and every button without a caption has an accessible name.
inline void checkFieldsAndButtonsNamed(QWidget *window)
{
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (QLineEdit *e : window->findChildren<QLineEdit *>()) {
        if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget()))
            continue;   // the edit inside a picker
        const auto caption = std::find_if(labels.begin(), labels.end(), [e](QLabel *l) { return l->buddy() == e; });
        QVERIFY2(caption != labels.end(), qPrintable(e->objectName()));
        QVERIFY2(!(*caption)->text().trimmed().isEmpty(), qPrintable(e->objectName()));
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QAbstractItemView *>(b->parentWidget()))
            continue;   // a grid's own corner button
        if (b->text().trimmed().isEmpty())
            QVERIFY2(!b->accessibleName().trimmed().isEmpty(), qPrintable(b->objectName()));
    }
}
