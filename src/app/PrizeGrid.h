#pragma once
// The prize list as the event, card-sheet and reports windows show it.
class DataSet;
class GridLink;
class QObject;
class QTableView;

// Links the grid to a table of prizes (the event's, or the draw state):
// number, description and how many numbers, the two numbers centred. A move
// in the grid that fails is shown in an error box. The link belongs to `owner`.
GridLink *linkPrizeGrid(QTableView *grid, DataSet *prizes, QObject *owner);
