#pragma once
// Any dataset as a table model for Qt views: one column per visible field, one row per row of
// the dataset, painted from the dataset's rows without moving its cursor (calculated and lookup
// fields included). Inserts, deletes and changes of one row reach the view as row
// notifications; reopening, refreshing and re-sorting as a reset. The current row is reported
// by currentRowChanged and can be set with setCurrentRow. The model shows the rows read so far
// and asks the dataset for further rows as the view scrolls towards them (canFetchMore).
#include "platform/dataset/datasource.h"

#include <QAbstractTableModel>
#include <memory>

class TDataSetModel : public QAbstractTableModel, public TDataSetObserver {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSource& source, QObject* parent = nullptr);
    explicit TDataSetModel(TDataSet& dataSet, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource& dataSource() const { return *m_source; }
    TDataSet* dataSet() const { return m_source->DataSet(); }
    TField* fieldAt(int column) const { return column >= 0 && column < m_columns.size() ? m_columns.at(column) : nullptr; }
    int columnOf(const QString& fieldName) const;
    // Shows only these fields, in this order (names separated by ';'); empty: every visible field.
    void setFieldNames(const QString& names);
    // One column for each name, in this order; a name that is no field of the dataset (an empty
    // one, say) gives a column without a field, which shows nothing and cannot be edited.
    void setFieldList(const QStringList& names);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves to the row, puts the dataset into edit state and writes the field; a refusal of a
    // rule (silent abort) or an error leaves the value unchanged and returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void dataSetEvent(TDataSet& dataSet, TDataEvent event, int info) override;
    void dataSetDestroyed(TDataSet& dataSet) override;

    // A row is being taken out or put in: a current row the view moves to meanwhile is not chosen.
    bool RowsChanging() const { return m_rowsChanging; }

public slots:
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    void stateChanged();

private:
    void rebuild();
    void rowChanged(int row);

    std::unique_ptr<TDataSource> m_ownSource;
    TDataSource* m_source;
    QList<TField*> m_columns;
    QString m_fieldNames;
    QStringList m_fieldList;
    bool m_explicitList = false;
    int m_rowCount = 0;
    int m_lastCurrent = -1;
    bool m_rowsChanging = false;
};
