/*
 * Sizes a table view's columns so that each fits both its title and a known widest cell text, then
 * spreads any leftover viewport width over the visible columns. shareWidthByTitles attaches a
 * helper object, owned by the view, that switches the header to fixed sizes and recomputes all
 * widths whenever the viewport is resized, the font of the header or viewport changes, the section
 * count changes, or the model resets or changes its header data. Every recomputation goes through
 * one shared routine that works from the header's current state.
 */
#include "GridTitles.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVector>

namespace {

class TitleWidths : public QObject {
public:
    // Parenting to the view ties the helper's lifetime to it. The raw id pointers keep their
    // values even after the guarded pointers have been cleared.
    TitleWidths(QTableView *view, const QMap<int, QString> &widest)
        : QObject(view), m_header(view->horizontalHeader()), m_viewport(view->viewport()),
          m_headerId(view->horizontalHeader()), m_viewportId(view->viewport()), m_widest(widest)
    {
        QHeaderView *h = view->horizontalHeader();
        // Fixed sections with no stretching leave share() as the only thing that sets column
        // widths.
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setStretchLastSection(false);
        m_viewport->installEventFilter(this);
        h->installEventFilter(this);
        connect(h, &QHeaderView::sectionCountChanged, this, &TitleWidths::share);
        // Only the model set at this moment is connected.
        if (QAbstractItemModel *m = view->model()) {
            connect(m, &QAbstractItemModel::headerDataChanged, this, &TitleWidths::share);
            connect(m, &QAbstractItemModel::modelReset, this, &TitleWidths::share);
        }
        share();
    }

    void share()
    {
        // The header and the viewport, not the view: they outlive the view's
        // own part while it is being destroyed.
        if (!m_header || !m_viewport)
            return;
        QHeaderView *h = m_header;
        const int n = h->count();
        if (n == 0)
            return;
        QVector<int> wanted(n);
        int sum = 0;
        for (int c = 0; c < n; ++c) {
            wanted[c] = h->isSectionHidden(c) ? 0 : qMax(h->sectionSizeHint(c), cellWidth(c));
            sum += wanted[c];
        }
        int shown = 0;
        for (int c = 0; c < n; ++c)
            shown += h->isSectionHidden(c) ? 0 : 1;
        // Worked example: viewport 500, summed wants 487 and 4 shown columns give extra 13. That
        // is 3 each, plus 1 for the first column (13 % 4 = 1), 13 in all. When the wants exceed
        // the viewport, extra is 0.
        const int extra = qMax(0, m_viewport->width() - sum);
        int k = 0;
        for (int c = 0; c < n; ++c) {
            if (h->isSectionHidden(c))
                continue;
            const int more = shown ? extra / shown + (k < extra % shown ? 1 : 0) : 0;
            ++k;
            // Resizing only on a change avoids needless section-resize work on repeated calls.
            if (h->sectionSize(c) != wanted[c] + more)
                h->resizeSection(c, wanted[c] + more);
        }
    }

    // The room a cell needs for the column's widest text, margins included,
    // as the style sizes the view's cells.
    int cellWidth(int column) const
    {
        // A column missing from the map returns 0, so its header hint alone decides its width.
        const QString text = m_widest.value(column);
        if (text.isEmpty())
            return 0;
        QStyleOptionViewItem cell;
        cell.initFrom(m_viewport);
        cell.font = m_viewport->font();
        cell.features = QStyleOptionViewItem::HasDisplay;
        cell.text = text;
        // The viewport's parent is the view, whose style sizes the cells.
        QWidget *view = m_viewport->parentWidget();
        return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view).width();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == m_viewportId && event->type() == QEvent::Resize)
            || ((watched == m_headerId || watched == m_viewportId) && event->type() == QEvent::FontChange))
            share();
        // Events are only observed and always passed on.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QHeaderView> m_header;
    QPointer<QWidget> m_viewport;
    const QObject *m_headerId;     // compared only, never used
    const QObject *m_viewportId;
    const QMap<int, QString> m_widest;
};

} // namespace

void shareWidthByTitles(QTableView *view, const QMap<int, QString> &widest)
{
    // A null view is ignored. The helper is not returned, because the view owns it.
    if (view)
        new TitleWidths(view, widest);
}
