#pragma once
// A data source: what controls and detail datasets bind to. It follows one dataset and passes
// its events on, as Qt signals for widgets and as observer calls for detail datasets.
#include "platform/dataset/dataset.h"

#include <QList>
#include <QObject>

class TDataSource : public QObject, public TDataSetObserver {
    Q_OBJECT
public:
    explicit TDataSource(TDataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    // A disabled source passes nothing on (its controls and details stand still).
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    TDataSetState State() const { return m_dataSet ? m_dataSet->State() : dsInactive; }

    void addObserver(TDataSetObserver* observer);
    void removeObserver(TDataSetObserver* observer);

    // Events in the Pascal style; field is null when the whole row changed.
    std::function<void(TDataSource&, TField* field)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;

    void dataSetEvent(TDataSet& dataSet, TDataEvent event, int info) override;
    void dataSetDestroyed(TDataSet& dataSet) override;

signals:
    void dataSetEventRaised(TDataEvent event, int info);
    void dataChanged(TField* field);
    void stateChanged();
    void dataSetChanged();  // another dataset was attached
    // The dataset asks its controls to write their pending edits into the fields now.
    void updateRecordRequested();

private:
    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    QList<TDataSetObserver*> m_observers;
};
