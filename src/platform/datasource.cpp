/*
 * Implements the three view helpers declared alongside: a table model that reads a dataset's rows
 * and fields on demand, a link that keeps a grid's selection and the dataset's cursor in step, and
 * a link between a line edit and one field. The dataset's dataChanged resets the model, whose
 * modelReset and the dataset's currentRowChanged both re-select the grid row. Grid moves go back
 * to the dataset through setRecNo. Guard flags (m_updatingView, m_movingDataSet, m_startingEdit)
 * stop the dataset's signals and the widgets' signals from driving each other in a loop.
 */
#include "datasource.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

// ---------------------------------------------------------------- DataSetModel

DataSetModel::DataSetModel(DataSet *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds)
{
    if (ds) {
        connect(ds, &DataSet::dataChanged, this, &DataSetModel::reload);
        // When the dataset is destroyed the model resets, so views drop rows of a dataset that no
        // longer exists.
        connect(ds, &QObject::destroyed, this, &DataSetModel::reload);
    }
    resolveColumns();
}

// Rebuilds the column-to-field map and caches the row count; data() and rowCount() read only these
// caches until the next reset.
void DataSetModel::resolveColumns()
{
    m_cols.clear();
    m_rows = 0;
    if (!m_ds)
        return;
    if (m_names.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            m_cols.push_back(i);
    } else {
        // A name the dataset lacks maps to -1, which later shows as an empty column.
        for (const QString &n : m_names)
            m_cols.push_back(m_ds->fieldIndex(n));
    }
    // A closed dataset gives 0 rows, e.g. after close() the grid shows headers only.
    m_rows = m_ds->active() ? m_ds->recordCount() : 0;
}

void DataSetModel::reload()
{
    // Reset brackets the rebuild so views reread everything; the resulting modelReset re-selects
    // the current row in GridLink.
    beginResetModel();
    resolveColumns();
    endResetModel();
}

void DataSetModel::setColumns(const QStringList &fieldNames, const QStringList &titles)
{
    beginResetModel();
    m_names = fieldNames;
    m_titles = titles;
    resolveColumns();
    endResetModel();
}

void DataSetModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    // The alignment is kept even for a column not yet shown, so a later setColumns can use it.
    m_alignments.insert(column, alignment);
    // Only visible cells are refreshed, e.g. 3 rows and column 1 refresh index(0,1) to index(2,1).
    if (column >= 0 && column < columnCount() && m_rows > 0)
        emit QAbstractTableModel::dataChanged(index(0, column), index(m_rows - 1, column), {Qt::TextAlignmentRole});
}

int DataSetModel::fieldOfColumn(int column) const
{
    if (column < 0 || column >= int(m_cols.size()))
        return -1;
    return m_cols[size_t(column)];
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QString DataSetModel::displayText(const QVariant &value, FieldType type)
{
    // Nulls show as empty text whatever the field type.
    if (value.isNull())
        return QString();
    switch (type) {
    case FieldType::Integer: return QString::number(value.toInt());
    case FieldType::Date: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::String: return value.toString();
    }
    return QString();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // Rows past the count cached at the last reset read as null.
    if (!m_ds || !index.isValid() || index.row() >= m_rows)
        return QVariant();
    const int field = fieldOfColumn(index.column());
    // Alignment comes from an explicit column setting first, then right for integer fields,
    // otherwise left.
    if (role == Qt::TextAlignmentRole) {
        const auto it = m_alignments.constFind(index.column());
        if (it != m_alignments.constEnd())
            return QVariant::fromValue(it.value());
        if (field >= 0 && field < m_ds->fieldCount() && m_ds->fieldDefs()[size_t(field)].type == FieldType::Integer)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    // A column whose name the dataset lacks shows an empty string.
    if (field < 0 || field >= m_ds->fieldCount())
        return QString();
    return displayText(m_ds->valueAt(index.row(), field), m_ds->fieldDefs()[size_t(field)].type);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row headers are 1-based, matching recNo().
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= int(m_cols.size()))
        return QVariant();
    // Header text is the non-empty title, else the requested field name, else the dataset's field
    // name.
    if (section < m_titles.size() && !m_titles.at(section).isEmpty())
        return m_titles.at(section);
    if (section < m_names.size())
        return m_names.at(section);
    const int field = m_cols[size_t(section)];
    if (m_ds && field >= 0 && field < m_ds->fieldCount())
        return m_ds->fieldDefs()[size_t(field)].name;
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable; edits go through FieldLink.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------- GridLink

GridLink::GridLink(QTableView *view, DataSet *ds, QObject *parent)
    : QObject(parent ? parent : view), m_view(view), m_ds(ds)
{
    m_model = new DataSetModel(ds, this);
    view->setModel(m_model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A reset clears the selection, so it is rebuilt from the dataset's cursor.
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridLink::syncFromDataSet);
    if (ds)
        connect(ds, &DataSet::currentRowChanged, this, &GridLink::syncFromDataSet);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { viewRowChanged(current.isValid() ? current.row() : -1); });
    syncFromDataSet();
}

void GridLink::syncFromDataSet()
{
    if (!m_view || !m_ds)
        return;
    QItemSelectionModel *sm = m_view->selectionModel();
    if (!sm)
        return;
    const int row = m_ds->currentRow();
    // Set while moving the selection so viewRowChanged does not send the same row back to the
    // dataset.
    m_updatingView = true;
    if (row < 0 || row >= m_model->rowCount()) {
        sm->clearSelection();
        sm->clearCurrentIndex();
    } else {
        // Keeps the current column when possible: column 3 on a 2-column model becomes column 1.
        const int col = std::max(0, sm->currentIndex().column());
        const QModelIndex idx = m_model->index(row, std::min(col, std::max(0, m_model->columnCount() - 1)));
        if (idx.isValid()) {
            sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_view->scrollTo(idx);
        }
    }
    m_updatingView = false;
}

void GridLink::viewRowChanged(int row)
{
    // The row is ignored when it came from syncFromDataSet, a move already under way, a closed
    // dataset or a cleared selection.
    if (m_updatingView || m_movingDataSet || !m_ds || row < 0 || !m_ds->active())
        return;
    if (row == m_ds->currentRow())
        return;
    m_movingDataSet = true;
    try {
        // Grid rows are 0-based and recNo 1-based, so row 4 moves to record 5.
        m_ds->setRecNo(row + 1);
    } catch (const std::exception &e) {
        // On failure the grid goes back to the dataset's row and the error is reported.
        m_movingDataSet = false;
        syncFromDataSet();
        emit failed(QString::fromUtf8(e.what()));
        return;
    }
    m_movingDataSet = false;
    // setRecNo clamps, and posting a pending edit can reorder records, so the cursor may end on
    // another row than the one clicked.
    if (m_ds && m_ds->currentRow() != row)
        syncFromDataSet();
}

// ---------------------------------------------------------------- FieldLink

FieldLink::FieldLink(QLineEdit *edit, DataSet *ds, const QString &fieldName, QObject *parent)
    : QObject(parent ? parent : edit), m_edit(edit), m_ds(ds), m_fieldName(fieldName)
{
    if (ds) {
        connect(ds, &DataSet::afterScroll, this, &FieldLink::refresh);
        connect(ds, &DataSet::dataChanged, this, &FieldLink::refresh);
        connect(ds, &DataSet::currentRowChanged, this, &FieldLink::refresh);
    }
    connect(edit, &QLineEdit::textEdited, this, &FieldLink::textEdited);
    connect(edit, &QLineEdit::editingFinished, this, &FieldLink::commit);
    refresh();
}

void FieldLink::refresh()
{
    // While edit() starts a record on an empty dataset its scroll must not overwrite the text
    // being typed.
    if (!m_edit || m_startingEdit)
        return;
    // Showing the dataset's value drops any unsaved typing, so commit() will not write it.
    m_dirty = false;
    QString text;
    if (m_ds && m_ds->active()) {
        const Field f = m_ds->findField(m_fieldName);
        if (f.isValid()) {
            try {
                text = f.asString();
            } catch (const std::exception &) {
                // A value that cannot be read shows as empty text.
                text.clear();
            }
        }
    }
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void FieldLink::textEdited()
{
    m_dirty = true;
    // Outside Browse the dataset is already editing, so only the dirty mark is needed.
    if (!m_ds || !m_ds->active() || m_ds->state() != DataSet::Browse)
        return;
    // edit() on an empty dataset starts a new record, which scrolls: keep
    // what is being typed.
    m_startingEdit = true;
    try {
        m_ds->edit();
    } catch (const std::exception &e) {
        m_startingEdit = false;
        emit failed(QString::fromUtf8(e.what()));
        return;
    }
    m_startingEdit = false;
}

void FieldLink::commit()
{
    if (!m_dirty || !m_edit || !m_ds)
        return;
    try {
        // The dataset may have been posted or moved since typing started, so editing is started
        // again.
        if (m_ds->state() == DataSet::Browse) {
            m_startingEdit = true;
            m_ds->edit();
            m_startingEdit = false;
        }
        // A bad value or missing field raises here; m_dirty stays true so the next editingFinished
        // tries again.
        m_ds->fieldByName(m_fieldName).setAsString(m_edit->text());
        m_dirty = false;
    } catch (const std::exception &e) {
        m_startingEdit = false;
        emit failed(QString::fromUtf8(e.what()));
    }
}
