#pragma once
// The one binding of the data-aware controls: it follows a data source (a dataset observer that
// survives the source's removal and its dataset's) and, when given a field name, the field of
// that name in the open dataset. The date editor, the lookup editor (its list and its field),
// the check-list memo's list and the plain field editors each hold one and react to its calls.
#include "platform/dataset/datasource.h"

#include <QObject>
#include <QPointer>
#include <functional>

class TFieldDataLink : public QObject, public TDataSetObserver {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* owner);
    ~TFieldDataLink() override;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    bool Active() const { return DataSet() && DataSet()->Active(); }

    // The field followed, by name ("" for a link that follows the rows only).
    QString DataField() const { return m_fieldName; }
    void SetDataField(const QString& name);
    // That field of the open dataset, null otherwise.
    TField* Field() const;

    // The field can be written now: an open dataset that allows changes, a source that passes
    // them on, a row, and a field that is not read-only.
    bool CanWrite() const;
    // Puts the row in edit (when needed) and writes the value. A rule's refusal (the silent
    // abort) and an error (shown) leave the field as it was: false, and OnRecordChanged tells
    // the control to show the field again.
    bool Write(const QVariant& value);

    // What happened, for the control to follow.
    std::function<void()> OnActiveChanged;  // opened, closed, another dataset
    std::function<void()> OnLayoutChanged;  // fields added or removed
    std::function<void(TField* field)> OnRecordChanged;  // a field of the row; null: the whole row
    std::function<void()> OnStateChanged;  // browse, edit, insert
    std::function<void()> OnUpdateData;  // the dataset asks for the pending edit

    void dataSetEvent(TDataSet& dataSet, TDataEvent event, int info) override;
    void dataSetDestroyed(TDataSet& dataSet) override;

private:
    void checkActive();
    void recordChanged(TField* field);

    QPointer<TDataSource> m_source;
    QString m_fieldName;
    TDataSet* m_lastDataSet = nullptr;
    bool m_lastActive = false;
    bool m_writing = false;  // the control's own write is on screen already
};
