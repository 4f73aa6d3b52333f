#include "memdataset.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>
#include <optional>

namespace {
constexpr quint32 StreamMagic = 0x564D4453;  // "VMDS"
constexpr quint16 StreamVersion = 1;

// The least a stream spends on a field (an empty name, the type, the size, the required flag)
// and on a value (its type and null flag): counts are checked against them before anything is
// allocated for what a count announces.
constexpr qint64 MinFieldBytes = 4 + 4 + 4 + 1;
constexpr qint64 MinValueBytes = 4 + 1;
// The program's memory datasets have a few dozen fields at most; adding fields by name costs
// time in proportion to the fields there are, so a stream with thousands is not taken.
constexpr qint32 MaxFields = 1000;

struct StreamField {
    QString name;
    TFieldType type = ftUnknown;
    qint32 size = 0;
    bool required = false;
};

struct StreamContent {
    QList<StreamField> fields;
    std::vector<QList<QVariant>> rows;  // one value per stream field
};

// The kinds of values that rows hold (see TField::toStored). Anything else, however Qt would
// read it, was not written by SaveToStream and is not read.
bool knownValueType(quint32 typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

class StreamReader {
public:
    StreamReader(const QByteArray& bytes, const QString& owner) : m_bytes(bytes), m_owner(owner)
    {
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_in.setDevice(&m_buffer);
        m_in.setVersion(QDataStream::Qt_6_0);
    }

    StreamContent read()
    {
        quint32 magic = 0;
        quint16 version = 0;
        m_in >> magic >> version;
        if (m_in.status() != QDataStream::Ok || magic != StreamMagic || version != StreamVersion)
            DatabaseError(QStringLiteral("%1: The stream does not hold a dataset").arg(m_owner));
        StreamContent content;
        const qint32 fieldCount = readCount(MinFieldBytes);
        if (fieldCount > MaxFields)
            damaged();
        for (qint32 i = 0; i < fieldCount; ++i)
            content.fields << readField(content.fields);
        const qint64 rowBytes = MinValueBytes * fieldCount;
        const qint32 rowCount = fieldCount > 0 ? readCount(rowBytes) : readCount(0);
        content.rows.reserve(size_t(rowCount));
        for (qint32 r = 0; r < rowCount; ++r) {
            QList<QVariant> row;
            row.reserve(fieldCount);
            for (qint32 c = 0; c < fieldCount; ++c)
                row << readValue();
            content.rows.push_back(std::move(row));
        }
        if (remaining() != 0)
            damaged();
        return content;
    }

private:
    qint64 remaining() const { return m_bytes.size() - m_buffer.pos(); }

    [[noreturn]] void damaged() const { DatabaseError(QStringLiteral("%1: The dataset stream is damaged").arg(m_owner)); }

    void check() const
    {
        if (m_in.status() != QDataStream::Ok)
            damaged();
    }

    // A count of things that take at least `each` bytes; none may be announced when each is 0.
    qint32 readCount(qint64 each)
    {
        qint32 count = 0;
        m_in >> count;
        check();
        if (count < 0 || (each == 0 ? count != 0 : count > remaining() / each))
            damaged();
        return count;
    }

    // The big-endian 32-bit number `offset` bytes ahead, without reading it.
    std::optional<quint32> peek32(qint64 offset) const
    {
        if (remaining() < offset + 4)
            return std::nullopt;
        return qFromBigEndian<quint32>(m_bytes.constData() + m_buffer.pos() + offset);
    }

    // A text or byte array `offset` bytes ahead: its length must fit in what remains.
    void checkLength(qint64 offset) const
    {
        const auto length = peek32(offset);
        if (!length || (*length != 0xFFFFFFFFu && qint64(*length) > remaining() - offset - 4))
            damaged();
    }

    StreamField readField(const QList<StreamField>& before)
    {
        StreamField f;
        qint32 type = 0;
        checkLength(0);
        m_in >> f.name >> type >> f.size >> f.required;
        check();
        if (f.name.isEmpty() || type < ftUnknown || type > ftBlob || f.size < 0)
            damaged();
        for (const StreamField& other : before)
            if (other.name.compare(f.name, Qt::CaseInsensitive) == 0)
                damaged();
        f.type = TFieldType(type);
        return f;
    }

    QVariant readValue()
    {
        const auto typeId = peek32(0);
        if (!typeId)
            damaged();
        // A Null value: no type and nothing after the null flag.
        const bool isNull = *typeId == QMetaType::UnknownType;
        if (!isNull && !knownValueType(*typeId))
            damaged();
        if (*typeId == QMetaType::QString || *typeId == QMetaType::QByteArray)
            checkLength(MinValueBytes);
        QVariant value;
        m_in >> value;
        check();
        if (value.isValid() ? value.typeId() != int(*typeId) : !isNull)
            damaged();
        return value;
    }

    const QByteArray m_bytes;
    const QString m_owner;
    QBuffer m_buffer;
    QDataStream m_in;
};

StreamContent readStream(const QByteArray& bytes, const QString& owner) { return StreamReader(bytes, owner).read(); }
}  // namespace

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
    // Rows without a single value carry nothing (and a reader could not tell their count).
    const int rows = Active() && !data.isEmpty() ? RecordCount() : 0;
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
    // The whole stream is read and checked before the dataset is touched: a damaged one raises
    // and leaves the fields and rows as they were.
    const StreamContent content = readStream(device.readAll(), Name);
    for (const StreamField& f : content.fields) {
        const TField* existing = FindField(f.name);
        if (existing && existing->FieldKind() != fkData)
            DatabaseError(QStringLiteral("%1: The dataset stream does not fit the field '%2'").arg(Name, f.name));
    }
    Close();
    QList<TField*> data;
    for (const StreamField& f : content.fields) {
        TField& field = AddField(f.name, f.type, f.size);
        field.setDataType(f.type);
        field.Size = f.size;
        field.Required = f.required;
        data << &field;
    }
    m_pending.clear();
    m_pending.reserve(content.rows.size());
    for (const QList<QVariant>& streamRow : content.rows) {
        QList<QVariant> values(slotCount());
        for (qsizetype i = 0; i < data.size(); ++i)
            values[data.at(i)->slot()] = streamRow.at(i);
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
