#pragma once
// Column widths for the read-only grids whose columns share the grid's width.
#include <QMap>
#include <QString>

class QTableView;

// Every column of the grid gets at least the width its title needs, and what
// is left of the visible width is shared out evenly. Kept up whenever the
// visible width changes (a scroll bar appearing takes its room from the
// columns, never from a title) and whenever the columns change. A column
// named in `widest` also keeps room to show that text whole in its cells.
void shareWidthByTitles(QTableView *view, const QMap<int, QString> &widest = {});
