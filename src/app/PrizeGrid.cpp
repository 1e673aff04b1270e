/*
 * Links a grid to a prize data set through a GridLink owned by `owner`, with three titled columns
 * and any failure it reports shown in an error box.
 */
#include "PrizeGrid.h"

#include "platform/datasource.h"
#include "platform/msgbox.h"

GridLink *linkPrizeGrid(QTableView *grid, DataSet *prizes, QObject *owner)
{
    auto *link = new GridLink(grid, prizes, owner);
    // The first list names the data set's fields, the second the titles shown for them, in the
    // same order.
    link->model()->setColumns({QStringLiteral("Premio"), QStringLiteral("NomePremio"), QStringLiteral("Dezenas")},
                              {QStringLiteral("Prêmio"), QStringLiteral("Descrição"), QStringLiteral("Dezenas")});
    link->model()->setColumnAlignment(0, Qt::AlignCenter);
    link->model()->setColumnAlignment(2, Qt::AlignCenter);
    QObject::connect(link, &GridLink::failed, owner, [](const QString &message) { showErrorBox(message); });
    return link;
}
