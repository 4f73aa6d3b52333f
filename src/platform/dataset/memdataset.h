#pragma once
// A dataset whose rows live only in memory (the basket, filter lists, rows read from files).
// Fields are defined with AddField before CreateDataSet; the rows can be saved to and loaded from
// a byte stream. Closing drops the rows; opening again starts empty.
#include "platform/dataset/dataset.h"

#include <QByteArray>

class QIODevice;

class TMemDataSet : public TDataSet {
public:
    explicit TMemDataSet(const QString& name = QString());

    // Opens the dataset empty with the fields defined so far.
    void CreateDataSet();
    // Removes every row, staying open.
    void EmptyDataSet();
    // Appends a row with the values of the data fields in order and posts it.
    void AppendRecord(const QVariantList& values);

    // The fields (name, type, size, required) and all rows, in a stable binary form.
    void SaveToStream(QIODevice& device);
    QByteArray SaveToBytes();
    // Replaces fields and rows by those of a stream (the rest of the device) and opens the
    // dataset. A stream that is not one, or is damaged in any byte that counts, raises
    // EDatabaseError and leaves the dataset as it was.
    void LoadFromStream(QIODevice& device);
    void LoadFromBytes(const QByteArray& bytes);

protected:
    void InternalOpen() override;
    void InternalRefresh() override {}

private:
    std::vector<QList<QVariant>> m_pending;  // rows of a loaded stream, taken by the next open
};
