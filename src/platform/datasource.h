#pragma once
// Views over datasets: a read-only table model, a link that keeps a grid's
// current row and a dataset's cursor in step, and a link that binds a line
// edit to one field of the current record.
#include "dataset.h"

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

// Read-only model of a dataset's records in index order. Columns are all the
// fields, or the chosen ones with their titles. Reloads on dataChanged.
// Integers are right-aligned unless a column says otherwise; dates show as
// dd/MM/yyyy; nulls as empty cells.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *ds, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_ds; }

    // Shows these fields in this order; a missing title shows the field name.
    // An empty list goes back to all the fields. A name the dataset lacks
    // gives an empty column.
    void setColumns(const QStringList &fieldNames, const QStringList &titles = {});
    void setColumnAlignment(int column, Qt::Alignment alignment);
    // Field index shown by a column; -1 when none.
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Text of a stored value as the grid shows it.
    static QString displayText(const QVariant &value, FieldType type);

public slots:
    void reload();

private:
    void resolveColumns();

    QPointer<DataSet> m_ds;
    QStringList m_names;
    QStringList m_titles;
    QHash<int, Qt::Alignment> m_alignments;
    std::vector<int> m_cols;    // field index per column (-1: not in the dataset)
    int m_rows = 0;
};

// A data source: the named link between one dataset and the grids and edits
// bound to it.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(DataSet *ds, QObject *parent = nullptr) : QObject(parent), m_ds(ds) {}
    DataSet *dataSet() const { return m_ds; }
private:
    QPointer<DataSet> m_ds;
};

// Binds a grid to a dataset: the grid's current row follows the cursor, and
// moving in the grid (click, keys) moves the cursor (setRecNo). The grid is
// made read-only, whole-row, single selection.
class GridLink : public QObject {
    Q_OBJECT
public:
    GridLink(QTableView *view, DataSet *ds, QObject *parent = nullptr);   // parent: the view when null
    GridLink(QTableView *view, DataSource *source, QObject *parent = nullptr)
        : GridLink(view, source ? source->dataSet() : nullptr, parent) {}

    DataSetModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

signals:
    // A move started in the grid failed (the dataset raised); the grid is put
    // back on the dataset's row.
    void failed(const QString &message);

private:
    void syncFromDataSet();
    void viewRowChanged(int row);

    QPointer<QTableView> m_view;
    QPointer<DataSet> m_ds;
    DataSetModel *m_model = nullptr;
    bool m_updatingView = false;
    bool m_movingDataSet = false;
};

// Binds a line edit to a field: shows the current record's value after every
// scroll and data change; typing puts the dataset into Edit, and the field is
// set when editing finishes (Enter or focus leaving). The record is stored by
// the next post or move, as with any edit.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QLineEdit *edit, DataSet *ds, const QString &fieldName, QObject *parent = nullptr);   // parent: the edit when null
    FieldLink(QLineEdit *edit, DataSource *source, const QString &fieldName, QObject *parent = nullptr)
        : FieldLink(edit, source ? source->dataSet() : nullptr, fieldName, parent) {}

    QString fieldName() const { return m_fieldName; }
    void refresh();

signals:
    // Setting the field failed (bad number, closed dataset...); the text stays.
    void failed(const QString &message);

private:
    void textEdited();
    void commit();

    QPointer<QLineEdit> m_edit;
    QPointer<DataSet> m_ds;
    QString m_fieldName;
    bool m_dirty = false;
    bool m_startingEdit = false;
};
