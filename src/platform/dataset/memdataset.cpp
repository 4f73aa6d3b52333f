#include "memdataset.h"

#include <QBuffer>
#include <QDataStream>

namespace {
constexpr quint32 StreamMagic = 0x564D4453;  // "VMDS"
constexpr quint16 StreamVersion = 1;
}

TMemDataSet::TMemDataSet(const QString& name) : TDataSet(name) {}

void TMemDataSet::CreateDataSet()
{
    Close();
    m_pending.clear();
    Open();
}

void TMemDataSet::InternalOpen()
{
    for (auto& values : m_pending) {
        values.resize(slotCount());
        addLoadedRow(std::move(values));
    }
    m_pending.clear();
}

void TMemDataSet::EmptyDataSet()
{
    if (!Active())
        return;
    Cancel();
    clearRows();
    rowsReloaded();
}

void TMemDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    int i = 0;
    for (TField* f : Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        if (i >= values.size())
            break;
        f->SetValue(values.at(i++));
    }
    Post();
}

void TMemDataSet::SaveToStream(QIODevice& device)
{
    if (Active())
        CheckBrowseMode();
    QDataStream out(&device);
    out.setVersion(QDataStream::Qt_6_0);
    QList<TField*> data;
    for (TField* f : Fields())
        if (f->FieldKind() == fkData)
            data << f;
    out << StreamMagic << StreamVersion << qint32(data.size());
    for (TField* f : data)
        out << f->FieldName() << qint32(f->DataType()) << qint32(f->Size) << f->Required;
    const int rows = Active() ? RecordCount() : 0;
    out << qint32(rows);
    for (int r = 0; r < rows; ++r) {
        const QList<QVariant> values = recordValues(rowRecord(r));
        for (TField* f : data)
            out << (f->slot() < values.size() ? values.at(f->slot()) : QVariant());
    }
}

QByteArray TMemDataSet::SaveToBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return bytes;
}

void TMemDataSet::LoadFromStream(QIODevice& device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 fieldCount = 0;
    in >> magic >> version >> fieldCount;
    if (in.status() != QDataStream::Ok || magic != StreamMagic || version != StreamVersion || fieldCount < 0)
        DatabaseError(QStringLiteral("%1: The stream does not hold a dataset").arg(Name));
    Close();
    QList<TField*> data;
    for (int i = 0; i < fieldCount; ++i) {
        QString name;
        qint32 type = 0, size = 0;
        bool required = false;
        in >> name >> type >> size >> required;
        TField& f = AddField(name, TFieldType(type), size);
        f.setDataType(TFieldType(type));
        f.Size = size;
        f.Required = required;
        data << &f;
    }
    qint32 rows = 0;
    in >> rows;
    if (in.status() != QDataStream::Ok || rows < 0)
        DatabaseError(QStringLiteral("%1: The dataset stream is damaged").arg(Name));
    m_pending.clear();
    m_pending.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> values(slotCount());
        for (TField* f : data) {
            QVariant v;
            in >> v;
            values[f->slot()] = v;
        }
        if (in.status() != QDataStream::Ok) {
            m_pending.clear();
            DatabaseError(QStringLiteral("%1: The dataset stream is damaged").arg(Name));
        }
        m_pending.push_back(std::move(values));
    }
    Open();
}

void TMemDataSet::LoadFromBytes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}
