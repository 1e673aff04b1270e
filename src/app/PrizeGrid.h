#pragma once
// The event's prize list as the event and card-sheet windows show it.
class GridLink;
class QObject;
class QTableView;

// Links the grid to the data module's prize table: number, description and
// how many numbers, the two numbers centred. A move in the grid that fails
// is shown in an error box. The link belongs to `owner`.
GridLink *linkPrizeGrid(QTableView *grid, QObject *owner);
