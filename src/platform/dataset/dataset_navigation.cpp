// Moving the cursor, searching, bookmarks, the record filter and the kept order of rows.
#include "dataset.h"

#include "platform/dataset/filterexpression.h"

#include <algorithm>

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

template <typename T>
int sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Compares two stored values of a field: Null first, numbers by value, text ignoring case as
// the database's collation does, dates by their sortable text.
int compareStored(const TField& field, const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (field.DataType()) {
    case ftInteger:
    case ftBoolean:
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
            return sign(a.toDouble(), b.toDouble());
        return sign(a.toLongLong(), b.toLongLong());
    case ftFloat:
    case ftCurrency:
        return sign(a.toDouble(), b.toDouble());
    case ftBlob:
        return sign(a.toByteArray(), b.toByteArray());
    default:
        if (isNumber(a) && isNumber(b))
            return sign(a.toDouble(), b.toDouble());
        return QString::compare(a.toString(), b.toString(), cs);
    }
}

}  // namespace

// ---------------------------------------------------------------- navigation

void TDataSet::moveTo(int row, bool)
{
    const int old = m_current;
    m_current = row;
    if (old != row)
        DataEvent(TDataEvent::DataSetScroll, old);
}

void TDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    moveTo(IsEmpty() ? -1 : 0, true);
    m_bof = true;
    m_eof = IsEmpty();
    fire(AfterScroll);
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    moveTo(recordCount() - 1, true);
    m_eof = true;
    m_bof = IsEmpty();
    fire(AfterScroll);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    fire(BeforeScroll);
    int target = m_current + distance;
    m_bof = m_eof = false;
    if (target >= recordCount()) {
        target = recordCount() - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = IsEmpty() ? -1 : 0;
        m_bof = true;
        if (IsEmpty())
            m_eof = true;
    }
    const int moved = target - m_current;
    moveTo(target, true);
    if (moved != 0)
        fire(AfterScroll);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    if (IsEmpty())
        return;
    const int row = qBound(0, recNo - 1, recordCount() - 1);
    if (row == m_current)
        return;
    CheckBrowseMode();
    fire(BeforeScroll);
    moveTo(row, true);
    m_bof = m_eof = false;
    fire(AfterScroll);
}

// ---------------------------------------------------------------- searching

bool TDataSet::matches(Record& record, const QList<TField*>& fields, const QVariantList& values, TLocateOptions options)
{
    for (int i = 0; i < fields.size(); ++i) {
        TField* f = fields.at(i);
        if (f->FieldKind() != fkData && !record.calcValid)
            calculate(record);
        const int slot = f->slot();
        const QVariant stored = slot < record.values.size() ? record.values.at(slot) : QVariant();
        const QVariant& key = values.at(i);
        if (isNullValue(key) || isNullValue(stored)) {
            if (isNullValue(key) != isNullValue(stored))
                return false;
            continue;
        }
        const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (f->DataType() == ftString || f->DataType() == ftUnknown) {
            const QString text = stored.toString();
            const QString wanted = key.toString();
            if (options.testFlag(loPartialKey) ? !text.startsWith(wanted, cs) : text.compare(wanted, cs) != 0)
                return false;
            continue;
        }
        QVariant keyStored;
        try {
            keyStored = f->toStored(key);
        } catch (const EAppError&) {
            return false;
        }
        if (compareStored(*f, stored, keyStored, cs) != 0)
            return false;
    }
    return true;
}

int TDataSet::findRow(const QStringList& names, const QVariantList& values, TLocateOptions options)
{
    if (names.isEmpty() || names.size() != values.size())
        return -1;
    QList<TField*> fields;
    for (const QString& n : names)
        fields << &FieldByName(n);
    for (int row = 0; row < recordCount(); ++row)
        if (matches(m_records[size_t(row)], fields, values, options))
            return row;
    return -1;
}

static QVariantList keyList(const QStringList& names, const QVariant& keyValues)
{
    if (names.size() > 1 || keyValues.typeId() == QMetaType::QVariantList)
        return keyValues.toList();
    return QVariantList{keyValues};
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = splitFieldNames(keyFields);
    const int row = findRow(names, keyList(names, keyValues), options);
    if (row < 0)
        return false;
    fire(BeforeScroll);
    moveTo(row, true);
    m_bof = m_eof = false;
    fire(AfterScroll);
    return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!Active())
        return QVariant();
    const QStringList names = splitFieldNames(keyFields);
    const int row = findRow(names, keyList(names, keyValues), {});
    if (row < 0)
        return QVariant();
    RowScope scope(*this, row);
    return FieldValues(resultFields);
}

QStringList TDataSet::keyFieldNames() const
{
    return KeyFields.isEmpty() ? defaultKeyFields() : splitFieldNames(KeyFields);
}

QVariantList TDataSet::currentKey()
{
    const Record* rec = currentRecord();
    if (!rec)
        return {};
    QVariantList key;
    for (const QString& n : keyFieldNames()) {
        TField* f = FindField(n);
        if (!f)
            return {};
        key << f->Value();
    }
    return key;
}

// ---------------------------------------------------------------- bookmarks

int TDataSet::findRecordById(quint64 id) const
{
    for (int row = 0; row < recordCount(); ++row)
        if (m_records[size_t(row)].id == id)
            return row;
    return -1;
}

TBookmark TDataSet::GetBookmark() const
{
    const Record* rec = currentRecord();
    if (!rec)
        return {};
    return TBookmark{rec->id, const_cast<TDataSet*>(this)->currentKey()};
}

TBookmark TDataSet::RowBookmark(int row)
{
    return WithRow(row, [&] {
        QVariantList key;
        for (const QString& n : keyFieldNames()) {
            TField* f = FindField(n);
            if (!f)
                return TBookmark{m_records[size_t(row)].id, {}};
            key << f->Value();
        }
        return TBookmark{m_records[size_t(row)].id, key};
    });
}

int TDataSet::BookmarkRow(const TBookmark& bookmark)
{
    int row = bookmark.isValid() ? findRecordById(bookmark.rowId) : -1;
    if (row < 0 && !bookmark.key.isEmpty())
        row = findRow(keyFieldNames(), bookmark.key, {});
    return row;
}

int TDataSet::PaintingRow() const
{
    if (m_override) {
        const qsizetype row = m_override - m_records.data();
        if (row >= 0 && row < qsizetype(m_records.size()))
            return int(row);
    }
    return m_current;
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    return bookmark.isValid() && findRecordById(bookmark.rowId) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    checkActive();
    CheckBrowseMode();
    int row = bookmark.isValid() ? findRecordById(bookmark.rowId) : -1;
    if (row < 0 && !bookmark.key.isEmpty())
        row = findRow(keyFieldNames(), bookmark.key, {});
    if (row < 0)
        DatabaseError(QStringLiteral("%1: Record not found").arg(Name));
    fire(BeforeScroll);
    moveTo(row, true);
    m_bof = m_eof = false;
    fire(AfterScroll);
}

// ---------------------------------------------------------------- filter

void TDataSet::SetFilter(const QString& expression)
{
    auto parsed = expression.trimmed().isEmpty() ? nullptr : std::make_shared<FilterExpression>(expression);
    m_filterText = expression;
    m_filterExpression = std::move(parsed);
    if (Active() && m_filtered) {
        refilterKeepingRow();
    }
}

void TDataSet::refilterKeepingRow()
{
    CheckBrowseMode();
    const quint64 id = currentRecord() ? currentRecord()->id : 0;
    applyFilter();
    sortRows();
    const int row = findRecordById(id);
    m_current = row >= 0 ? row : (IsEmpty() ? -1 : 0);
    m_eof = IsEmpty();
    m_bof = true;
    DataEvent(TDataEvent::DataSetChange);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (Active()) {
        refilterKeepingRow();
    }
}

bool TDataSet::acceptRecord(Record& record)
{
    const RowScope scope(*this, record, dsBrowse);
    bool accept = true;
    if (m_filterExpression)
        accept = m_filterExpression->evaluate([this](const QString& name) { return FieldByName(name).Value(); });
    if (accept && OnFilterRecord) {
        m_state = dsFilter;
        OnFilterRecord(*this, accept);
    }
    return accept;
}

void TDataSet::applyFilter()
{
    if (!m_hidden.empty()) {
        for (Record& r : m_hidden)
            m_records.push_back(std::move(r));
        m_hidden.clear();
        std::stable_sort(m_records.begin(), m_records.end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    }
    if (!m_filtered || (!m_filterExpression && !OnFilterRecord))
        return;
    std::vector<Record> all;
    all.swap(m_records);
    for (Record& r : all) {
        if (acceptRecord(r))
            m_records.push_back(std::move(r));
        else
            m_hidden.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------- order

void TDataSet::SetIndexFieldNames(const QString& fields)
{
    m_indexFieldNames = fields;
    if (!Active())
        return;
    const quint64 id = currentRecord() ? currentRecord()->id : 0;
    if (fields.trimmed().isEmpty())
        std::stable_sort(m_records.begin(), m_records.end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    else
        sortRows();
    const int row = findRecordById(id);
    m_current = row >= 0 ? row : (IsEmpty() ? -1 : 0);
    DataEvent(TDataEvent::DataSetChange);
}

std::vector<TDataSet::SortKey> TDataSet::sortKeys()
{
    std::vector<SortKey> keys;
    for (const QString& part : splitFieldNames(m_indexFieldNames)) {
        const QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        TField& f = FieldByName(words.first());
        const bool descending = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        keys.push_back(SortKey{f.slot(), &f, descending});
    }
    return keys;
}

int TDataSet::compareRows(const Record& a, const Record& b, const std::vector<SortKey>& keys) const
{
    for (const SortKey& k : keys) {
        const QVariant va = k.slot < a.values.size() ? a.values.at(k.slot) : QVariant();
        const QVariant vb = k.slot < b.values.size() ? b.values.at(k.slot) : QVariant();
        const int c = compareStored(*k.field, va, vb);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

void TDataSet::sortRows()
{
    if (m_indexFieldNames.trimmed().isEmpty())
        return;
    const auto keys = sortKeys();
    // A row sorted by a lookup or calculated field needs that field's value first.
    if (std::any_of(keys.begin(), keys.end(), [](const SortKey& k) { return k.field->FieldKind() != fkData; }))
        for (Record& r : m_records)
            if (!r.calcValid)
                calculate(r);
    std::stable_sort(m_records.begin(), m_records.end(),
                     [&](const Record& a, const Record& b) { return compareRows(a, b, keys) < 0; });
}

int TDataSet::sortedPosition(int row)
{
    if (m_indexFieldNames.trimmed().isEmpty() || row < 0 || row >= recordCount())
        return row;
    const auto keys = sortKeys();
    if (std::any_of(keys.begin(), keys.end(), [](const SortKey& k) { return k.field->FieldKind() != fkData; }))
        for (Record& r : m_records)
            if (!r.calcValid)
                calculate(r);
    const Record& rec = m_records[size_t(row)];
    const bool afterPrev = row == 0 || compareRows(m_records[size_t(row - 1)], rec, keys) <= 0;
    const bool beforeNext = row + 1 >= recordCount() || compareRows(rec, m_records[size_t(row + 1)], keys) <= 0;
    if (afterPrev && beforeNext)
        return row;
    Record moving = std::move(m_records[size_t(row)]);
    m_records.erase(m_records.begin() + row);
    auto it = std::upper_bound(m_records.begin(), m_records.end(), moving,
                               [&](const Record& a, const Record& b) { return compareRows(a, b, keys) < 0; });
    const int target = int(it - m_records.begin());
    m_records.insert(it, std::move(moving));
    m_current = target;
    return target;
}
