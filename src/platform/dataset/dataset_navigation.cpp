// Moving the cursor, searching, bookmarks, the record filter and the kept order of rows.
#include "dataset.h"

#include "platform/dataset/filterexpression.h"
#include "platform/db/jetfunctions.h"
#include "platform/textfold.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// An invalid QVariant and a null QVariant both count as Null, so a never-set value and a Null read
// from the database are treated alike.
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

// Needs only operator<, so it also orders QByteArray values; the result is -1, 0 or 1.
template <typename T>
int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares two stored values of a field: Null first, numbers by value, text ignoring case as
// the database's collation does, dates by their sortable text.
int compareStored(const TField& field, const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    // Two Nulls are equal and a Null sorts before any value, e.g. (Null, 5) gives -1 and (5, Null)
    // gives 1.
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (field.DataType()) {
    case ftInteger:
    case ftBoolean:
        // An integer or boolean field holding a double on either side is compared as doubles, so
        // 2.5 against 2 gives 1 rather than the 0 that toLongLong would give.
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
            return sign(a.toDouble(), b.toDouble());
        return sign(a.toLongLong(), b.toLongLong());
    case ftFloat:
    case ftCurrency:
        return sign(a.toDouble(), b.toDouble());
    case ftBlob:
        // Blobs are ordered byte by byte through QByteArray's operator<.
        return sign(a.toByteArray(), b.toByteArray());
    default:
        // Two numeric variants in a text or other field compare by value, so 10 sorts after 9
        // rather than before it as the text "10" would.
        if (isNumber(a) && isNumber(b))
            return sign(a.toDouble(), b.toDouble());
        return QString::compare(a.toString(), b.toString(), cs);
    }
}

}  // namespace

// ---------------------------------------------------------------- navigation

void TDataSet::moveTo(int row, bool)
{
    // The scroll event is given the previous row; moving to the row already current raises no
    // event.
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
    // On an empty set the cursor goes to -1 and both BOF and EOF are set.
    moveTo(IsEmpty() ? -1 : 0, true);
    m_bof = true;
    m_eof = IsEmpty();
    fire(AfterScroll);
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    // Every row must be read before the index of the last row is known.
    FetchAll();
    fire(BeforeScroll);
    // On an empty set this is -1 and BOF is also set, matching First.
    moveTo(recordCount() - 1, true);
    m_eof = true;
    m_bof = IsEmpty();
    fire(AfterScroll);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    // A zero distance fires no events and returns 0.
    if (distance == 0)
        return 0;
    fire(BeforeScroll);
    int target = m_current + distance;
    if (target >= recordCount())
        fetchUntil(target);  // walking forward reads on
    m_bof = m_eof = false;
    // Past the end the target is clamped to the last row, e.g. 10 rows, current 8, MoveBy(5):
    // target 13 becomes 9, EOF is set and 1 is returned.
    if (target >= recordCount()) {
        target = recordCount() - 1;
        m_eof = true;
    }
    // Before the start the target is clamped to row 0, e.g. current 2, MoveBy(-5): target -3
    // becomes 0, BOF is set and -2 is returned; an empty set sets EOF too.
    if (target < 0) {
        target = IsEmpty() ? -1 : 0;
        m_bof = true;
        if (IsEmpty())
            m_eof = true;
    }
    const int moved = target - m_current;
    moveTo(target, true);
    // BeforeScroll has already fired even when clamping leaves the row where it was, e.g. Next on
    // the last row; AfterScroll fires only on a real move.
    if (moved != 0)
        fire(AfterScroll);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// recNo counts from 1; values below 1 clamp to the first row and values past the end clamp to the
// last row after reading on.
void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    if (IsEmpty())
        return;
    fetchUntil(recNo - 1);
    const int row = qBound(0, recNo - 1, recordCount() - 1);
    // Asking for the current row returns before the browse-mode check and without events.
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
    // Fields and values pair by position; findRow makes sure both lists have the same length.
    for (int i = 0; i < fields.size(); ++i) {
        TField* f = fields.at(i);
        const QVariant stored = slotValue(record, *f);
        const QVariant& key = values.at(i);
        // A Null key matches only a Null stored value, and a non-Null key never matches a Null.
        if (isNullValue(key) || isNullValue(stored)) {
            if (isNullValue(key) != isNullValue(stored))
                return false;
            continue;
        }
        const bool anyCase = options.testFlag(loCaseInsensitive);
        const Qt::CaseSensitivity cs = anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Text is compared as strings: a partial key needs only a prefix, e.g. "Smi" matches
        // "Smith", otherwise the whole text must be equal.
        if (f->DataType() == ftString || f->DataType() == ftUnknown) {
            // Ignoring case is ignoring it as every search does (Ё as Е too).
            const QString text = anyCase ? FoldSearchText(stored.toString()) : stored.toString();
            const QString wanted = anyCase ? FoldSearchText(key.toString()) : key.toString();
            if (options.testFlag(loPartialKey) ? !text.startsWith(wanted) : text != wanted)
                return false;
            continue;
        }
        // Other types compare in their stored form; a key that toStored rejects with EAppError
        // makes the row a non-match instead of raising the error.
        QVariant keyStored;
        try {
            keyStored = f->toStored(key);
        } catch (const EAppError&) {
            return false;
        }
        // The case flag matters here only when compareStored reaches its text comparison.
        if (compareStored(*f, stored, keyStored, cs) != 0)
            return false;
    }
    return true;
}

int TDataSet::findRow(const QStringList& names, const QVariantList& values, TLocateOptions options, bool readOn)
{
    // No names, or a different number of names and values, finds nothing.
    if (names.isEmpty() || names.size() != values.size())
        return -1;
    QList<TField*> fields;
    for (const QString& n : names)
        fields << &FieldByName(n);
    int row = 0;
    // One integer key (a client by its key, a row found again by its key): the rows read so far
    // are found through the index by that key, built once while they stay as they are, rather
    // than compared one by one; only rows read further on are compared.
    const TField& first = *fields.first();
    // The index path is taken only for one non-Null integer data field while nothing else holds
    // the set busy and it is browsing.
    if (fields.size() == 1 && first.FieldKind() == fkData && first.DataType() == ftInteger && !isNullValue(values.first()) &&
        m_busy == 0 && m_state == dsBrowse) {
        qint64 wanted = 0;
        if (!integralKey(first, values.first(), wanted))
            return -1;  // no row holds what is no integer
        // Only rows already read are searched here; if none matches, the linear loop starts at
        // recordCount() and compares only rows read after this point.
        const int indexed = indexedRow(first, values.first(), false);
        if (indexed >= 0)
            return indexed;
        row = recordCount();
    }
    // The rows read so far first, then further packets until the row turns up.
    constexpr int SearchPacket = 1024;
    // Each pass resumes at the first row not yet compared, so rows are never compared twice.
    for (;;) {
        for (; row < recordCount(); ++row)
            if (matches(*m_records[size_t(row)], fields, values, options))
                return row;
        // Reading on fetches at least 1024 rows at a time; the search stops on no reading on, no
        // more rows, or a failed fetch.
        if (!readOn || !m_moreRows || fetchRows(qMax(packetRows(), SearchPacket)) < 0)
            return -1;
    }
}

// Rows from which a lookup by an integer key reads the row by its key from the database rather
// than index every row again after they changed.
constexpr int LookupIndexedRows = 4096;

// Several names, or a value that is already a list, is taken as a list; one name with one value is
// wrapped, e.g. "ID" with 5 gives {5}.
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
    // When nothing is found the cursor stays where it was and no scroll events fire.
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
    // An inactive set answers with an invalid QVariant.
    if (!Active())
        return QVariant();
    const QStringList names = splitFieldNames(keyFields);
    const QVariantList values = keyList(names, keyValues);
    // The integer-key paths need exactly one name and one value; an unknown name gives no field
    // and uses the general search.
    TField* keyField = names.size() == 1 && values.size() == 1 ? FindField(names.first()) : nullptr;
    const bool byIntegerKey = keyField && keyField->FieldKind() == fkData && keyField->DataType() == ftInteger && m_busy == 0;
    // A long list whose rows changed since its index was built (read again, or rows added):
    // the one row is read by its key rather than every row indexed again. While a row is being
    // edited or added here, rows are looked up among the rows as they stand.
    const bool indexStale = m_keyIndexField != keyField || m_keyIndexVersion != m_rowsVersion;
    // Example: 5000 rows read, an index not built for this field and row version, in browse state:
    // the row is read by key even if every row has been read.
    const bool longList = indexStale && m_state == dsBrowse && recordCount() >= LookupIndexedRows;
    // A filtered set never reads by key, so only the rows it shows can be returned.
    const bool readByKey = byIntegerKey && !m_filtered && (m_moreRows || longList);
    // While more rows wait to be read, the rows already read are checked through the index first,
    // without reading on.
    const int loaded = byIntegerKey && m_moreRows && !m_filtered && !longList ? indexedRow(*keyField, values.first(), false) : -1;
    if (loaded >= 0) {
        // FieldValues reads the result fields with the found row in scope.
        RowScope scope(*this, loaded);
        return FieldValues(resultFields);
    }
    if (readByKey) {
        // Not among the rows read so far: the one row is read by its key, not the whole list.
        qint64 wanted = 0;
        if (!integralKey(*keyField, values.first(), wanted))
            return QVariant();
        QList<QVariant> stored;
        switch (InternalReadRowByKey(*keyField, wanted, stored)) {
        case KeyedRead::NotFound:
            // With rows still unread, NotFound means no such row; with all rows read it falls
            // through to the rows held here.
            if (m_moreRows)
                return QVariant();
            break;  // perhaps a row another copy deleted since it was read: among the rows read
        case KeyedRead::Found: {
            // The row read by key is a temporary record that never joins m_records.
            Record keyed;
            keyed.setValues(std::move(stored));
            QVariant result;
            {
                RowScope scope(*this, keyed, m_state);
                result = FieldValues(resultFields);
            }
            // The temporary record is passed to forgetCalculated after its scope closes and before
            // it is destroyed.
            forgetCalculated(&keyed);
            return result;
        }
        case KeyedRead::Unsupported:
            break;
        }
    }
    // The last resort is the integer index with its default for reading, or an exact comparison
    // with no options for any other key.
    const int row = byIntegerKey ? indexedRow(*keyField, values.first()) : findRow(names, values, {});
    if (row < 0)
        return QVariant();
    RowScope scope(*this, row);
    return FieldValues(resultFields);
}

// A Null key, or one toStored rejects with EAppError, gives false; otherwise wanted holds the
// stored value as a 64-bit integer.
bool TDataSet::integralKey(const TField& field, const QVariant& key, qint64& wanted)
{
    if (!key.isValid() || key.isNull())
        return false;
    try {
        wanted = field.toStored(key).toLongLong();
    } catch (const EAppError&) {
        return false;
    }
    return true;
}

namespace {
// Int and LongLong are taken as they are, a Double only when whole, e.g. 3.0 gives 3 and 3.5 gives
// false; any other type gives false.
bool integralValue(const QVariant& v, qint64& key)
{
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        key = v.toLongLong();
        return true;
    }
    if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble()))) {
        key = qint64(v.toDouble());
        return true;
    }
    return false;
}
}  // namespace

int TDataSet::indexedRow(const TField& field, const QVariant& key, bool readAll)
{
    qint64 wanted = 0;
    if (!integralKey(field, key, wanted))
        return -1;
    if (readAll)
        FetchAll();
    const int rows = recordCount();
    const auto keyOf = [&](int row, qint64& k) { return integralValue(recordValue(*m_records[size_t(row)], field.slot()), k); };
    // The index is rebuilt when it was built for another field or the rows changed since.
    if (m_keyIndexField != &field || m_keyIndexVersion != m_rowsVersion) {
        // One pass over the rows; kept until the rows change.
        std::vector<std::pair<qint64, int>>().swap(m_keyIndex);
        m_keysAscend = true;
        qint64 last = 0;
        // First the rows are checked for strictly ascending keys, stopping at the first row that
        // breaks the order; ascending rows need no separate index.
        for (int row = 0; row < rows && m_keysAscend; ++row) {
            qint64 k = 0;
            // A row whose key is not integral, or a repeated key, also ends the ascending order.
            m_keysAscend = keyOf(row, k) && (row == 0 || k > last);
            last = k;
        }
        // Otherwise (key, row) pairs are collected and sorted; rows without an integral key are
        // left out.
        if (!m_keysAscend) {
            m_keyIndex.reserve(m_records.size());
            for (int row = 0; row < rows; ++row)
                if (qint64 k = 0; keyOf(row, k))
                    m_keyIndex.emplace_back(k, row);
            // By key, then by row: the first row of a key is found.
            std::sort(m_keyIndex.begin(), m_keyIndex.end());
        }
        m_keyIndexField = &field;
        m_keyIndexVersion = m_rowsVersion;
    }
    if (m_keysAscend) {
        // A lower-bound binary search over the rows, e.g. keys 10, 20, 30 and wanted 20: middle 1
        // gives high 1, middle 0 gives low 1, so row 1 is returned.
        int low = 0, high = rows;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            qint64 k = 0;
            keyOf(middle, k);
            if (k < wanted)
                low = middle + 1;
            else
                high = middle;
        }
        qint64 k = 0;
        return low < rows && keyOf(low, k) && k == wanted ? low : -1;
    }
    // (wanted, -1) sorts before every (wanted, row) since rows are at least 0, so lower_bound
    // lands on the first row with that key.
    const auto it = std::lower_bound(m_keyIndex.begin(), m_keyIndex.end(), std::pair<qint64, int>(wanted, -1));
    return it != m_keyIndex.end() && it->first == wanted ? it->second : -1;
}

// An empty KeyFields falls back to defaultKeyFields().
QStringList TDataSet::keyFieldNames() const { return KeyFields.isEmpty() ? defaultKeyFields() : splitFieldNames(KeyFields); }

// Returns an empty list when there is no current record or any key field name is unknown.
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
    // A linear scan by row id; rows hidden by the filter are not found and give -1.
    for (int row = 0; row < recordCount(); ++row)
        if (m_records[size_t(row)]->id == id)
            return row;
    return -1;
}

TBookmark TDataSet::GetBookmark() const
{
    const Record* rec = currentRecord();
    if (!rec)
        return {};
    // currentKey is not const, hence the const_cast.
    return TBookmark{rec->id, const_cast<TDataSet*>(this)->currentKey()};
}

// The key values are read through the fields while WithRow makes the row current; an unknown key
// field yields a bookmark with the id only.
TBookmark TDataSet::RowBookmark(int row)
{
    return WithRow(row, [&] {
        QVariantList key;
        for (const QString& n : keyFieldNames()) {
            TField* f = FindField(n);
            if (!f)
                return TBookmark{m_records[size_t(row)]->id, {}};
            key << f->Value();
        }
        return TBookmark{m_records[size_t(row)]->id, key};
    });
}

// The row id is tried first, then the saved key values, compared exactly.
int TDataSet::BookmarkRow(const TBookmark& bookmark)
{
    int row = bookmark.isValid() ? findRecordById(bookmark.rowId) : -1;
    if (row < 0 && !bookmark.key.isEmpty())
        row = findRow(keyFieldNames(), bookmark.key, {});
    return row;
}

// Only the row id is checked; a bookmark that only its key would find counts as not valid.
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
    // A row found neither by id nor by key is reported as a database error naming the set.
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
    // A blank expression leaves no parsed filter, while the text is stored as given.
    auto parsed = expression.trimmed().isEmpty() ? nullptr : std::make_shared<FilterExpression>(expression);
    m_filterText = expression;
    m_filterExpression = std::move(parsed);
    // The rows are filtered again only while the set is active and filtering is on; otherwise the
    // expression waits.
    if (Active() && m_filtered) {
        refilterKeepingRow();
    }
}

void TDataSet::refilterKeepingRow()
{
    CheckBrowseMode();
    const quint64 id = currentRecord() ? currentRecord()->id : 0;
    applyFilter();
    // Filtering leaves the rows in id order, so the client order is applied again afterwards.
    sortRows();
    const int row = findRecordById(id);
    m_current = row >= 0 ? row : (IsEmpty() ? -1 : 0);  // a filter that keeps none of the rows read reads on
    // BOF is always set, and EOF only when no row remains.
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
    // The scope makes this record the one FieldByName reads, in browse state.
    const RowScope scope(*this, record, dsBrowse);
    bool accept = true;
    if (m_filterExpression)
        accept = m_filterExpression->evaluate([this](const QString& name) { return FieldByName(name).Value(); });
    // OnFilterRecord runs only for rows the expression accepted, in dsFilter state, and may clear
    // accept.
    if (accept && OnFilterRecord) {
        m_state = dsFilter;
        OnFilterRecord(*this, accept);
    }
    return accept;
}

// The indexed path serves only a filter of the form field equals number on an integer data field,
// with no OnFilterRecord handler.
bool TDataSet::applyIndexedFilter()
{
    QString name;
    double number = 0;
    if (OnFilterRecord || !m_filterExpression || !m_filterExpression->isFieldEqualsNumber(&name, &number))
        return false;
    const TField* field = FindField(name);
    if (!field || field->FieldKind() != fkData || field->DataType() != ftInteger)
        return false;
    // The value index covers shown and hidden rows, grouped by integer value, each group in id
    // order, and is rebuilt when the field or the row data version changes.
    if (m_valueIndexField != field || m_valueIndexVersion != m_rowDataVersion) {
        m_valueIndex.clear();
        m_valueIndexOthers.clear();
        for (const std::vector<Record*>* rows : {&m_records, &m_hidden}) {
            for (Record* r : *rows) {
                const QVariant v = recordValue(*r, field->slot());
                // Values not held as integers, such as Null, go to a separate list that is judged
                // row by row.
                if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                    m_valueIndex[v.toLongLong()].push_back(r);
                else
                    m_valueIndexOthers.push_back(r);
            }
        }
        const auto byId = [](const Record* a, const Record* b) { return a->id < b->id; };
        for (auto& entry : m_valueIndex)
            std::sort(entry.second.begin(), entry.second.end(), byId);
        std::sort(m_valueIndexOthers.begin(), m_valueIndexOthers.end(), byId);
        m_valueIndexField = field;
        m_valueIndexVersion = m_rowDataVersion;
    }
    // The wanted list is shown; every other list is hidden, in any order (unfiltering sorts).
    const bool whole = std::floor(number) == number && std::fabs(number) < 9.0e18;
    const qint64 key = whole ? qint64(number) : 0;
    std::vector<Record*> shown, hidden;
    hidden.reserve(m_records.size() + m_hidden.size());
    for (const auto& [value, rows] : m_valueIndex) {
        if (whole && value == key)
            shown = rows;
        else
            hidden.insert(hidden.end(), rows.begin(), rows.end());
    }
    std::vector<Record*> others;
    for (Record* r : m_valueIndexOthers)
        (acceptRecord(*r) ? others : hidden).push_back(r);
    if (!others.empty()) {
        std::vector<Record*> merged;
        // Both lists are in id order, so merging keeps the shown rows in id order.
        std::merge(shown.begin(), shown.end(), others.begin(), others.end(), std::back_inserter(merged),
                   [](const Record* a, const Record* b) { return a->id < b->id; });
        shown.swap(merged);
    }
    m_records.swap(shown);
    m_hidden.swap(hidden);
    return true;
}

void TDataSet::applyFilter()
{
    // The new version makes the key index of indexedRow rebuild on its next use.
    ++m_rowsVersion;
    // While busy, the integer-key paths of findRow and Lookup are not taken.
    ++m_busy;
    auto done = qScopeGuard([this] { --m_busy; });
    if (m_filtered && applyIndexedFilter())
        return;
    // Hidden rows return to the shown rows, and id order is restored.
    if (!m_hidden.empty()) {
        m_records.insert(m_records.end(), m_hidden.begin(), m_hidden.end());
        std::vector<Record*>().swap(m_hidden);
        std::stable_sort(m_records.begin(), m_records.end(), [](const Record* a, const Record* b) { return a->id < b->id; });
    }
    // With filtering off, or nothing to filter by, every row stays shown.
    if (!m_filtered || (!m_filterExpression && !OnFilterRecord))
        return;
    std::vector<Record*> all;
    all.swap(m_records);
    for (Record* r : all) {
        if (acceptRecord(*r))
            m_records.push_back(r);
        else
            m_hidden.push_back(r);
    }
}

// ---------------------------------------------------------------- order

void TDataSet::SetIndexFieldNames(const QString& fields)
{
    // The fields are stored even while inactive; they take effect here only on an active set.
    m_indexFieldNames = fields;
    if (!Active())
        return;
    const quint64 id = currentRecord() ? currentRecord()->id : 0;
    // An empty field list returns the rows to id order.
    if (fields.trimmed().isEmpty())
        std::stable_sort(m_records.begin(), m_records.end(), [](const Record* a, const Record* b) { return a->id < b->id; });
    else
        sortRows();
    const int row = findRecordById(id);
    // The current row is kept if present, otherwise the first row, or -1 when empty.
    m_current = row >= 0 ? row : (IsEmpty() ? -1 : 0);
    DataEvent(TDataEvent::DataSetChange);
}

std::vector<TDataSet::SortKey> TDataSet::sortKeys(const QString& fields)
{
    std::vector<SortKey> keys;
    // Each part is a field name, optionally followed by DESC in any case; any other second word
    // means ascending.
    for (const QString& part : splitFieldNames(fields)) {
        const QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        TField& f = FieldByName(words.first());
        const bool descending = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        keys.push_back(SortKey{f.slot(), &f, descending});
    }
    return keys;
}

int TDataSet::compareRows(Record& a, Record& b, const std::vector<SortKey>& keys, bool engineCollation)
{
    for (const SortKey& k : keys) {
        const QVariant va = slotValue(a, *k.field), vb = slotValue(b, *k.field);
        int c = 0;
        // Engine collation applies only when both values are strings, compared as UTF-8 through
        // db::compareNoCase; otherwise compareStored decides.
        if (engineCollation && va.typeId() == QMetaType::QString && vb.typeId() == QMetaType::QString) {
            const QByteArray ua = va.toString().toUtf8(), ub = vb.toString().toUtf8();
            c = db::compareNoCase(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
        } else {
            c = compareStored(*k.field, va, vb);
        }
        // The first differing key decides, its sign flipped for a descending key.
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

void TDataSet::sortRows()
{
    // Without client index fields the rows keep their order.
    if (m_indexFieldNames.trimmed().isEmpty())
        return;
    FetchAll();  // a sort on the client needs every row
    ++m_rowsVersion;
    const auto keys = sortKeys(m_indexFieldNames);
    ++m_busy;
    auto done = qScopeGuard([this] { --m_busy; });
    // Each row's keys are read once, then the rows are ordered by them.
    const size_t n = m_records.size(), k = keys.size();
    // Keys are stored flat: row i's key j is at i*k+j, e.g. with two keys row 3's second key is at
    // 7.
    std::vector<QVariant> values(n * k);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < k; ++j)
            values[i * k + j] = slotValue(*m_records[i], *keys[j].field);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // A stable sort of positions keeps rows with equal keys in their previous order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t j = 0; j < k; ++j) {
            const int c = compareStored(*keys[j].field, values[a * k + j], values[b * k + j]);
            if (c != 0)
                return keys[j].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<Record*> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = m_records[order[i]];
    m_records.swap(sorted);
}

bool TDataSet::keepsPlace()
{
    // Without client index fields the server order in m_sortedFields is checked.
    const QString& fields = m_indexFieldNames.trimmed().isEmpty() ? m_sortedFields : m_indexFieldNames;
    Record* record = currentRecord();
    if (!record)
        return false;
    for (const SortKey& k : sortKeys(fields)) {
        // A field that is not a data field, or whose slot is outside m_placedBy, counts as moved.
        if (k.field->FieldKind() != fkData || k.slot < 0 || k.slot >= m_placedBy.size())
            return false;
        const QVariant now = slotValue(*record, *k.field), placed = m_placedBy.at(k.slot);
        // Null against a value, or two unequal values, means the row no longer stands where it was
        // placed.
        if (isNullValue(now) != isNullValue(placed) || (!isNullValue(now) && now != placed))
            return false;
    }
    return true;
}

// Moves the row to where its sort values now put it and returns its new index; a row outside the
// list or an unsorted set keeps its index.
int TDataSet::sortedPosition(int row)
{
    const bool indexed = !m_indexFieldNames.trimmed().isEmpty();
    const QString& fields = indexed ? m_indexFieldNames : m_sortedFields;
    if (fields.trimmed().isEmpty() || row < 0 || row >= recordCount())
        return row;
    const auto keys = sortKeys(fields);
    // Engine collation applies only to the server order.
    const bool engine = !indexed;
    Record* moving = m_records[size_t(row)];
    // Rows not read yet may come before it: read on while it would stand after the last row read.
    const auto beyondLast = [&] {
        const int last = recordCount() - 1;
        // The moving row itself is skipped when it is the last one.
        const int other = last == row ? last - 1 : last;
        return other >= 0 && compareRows(*moving, *m_records[size_t(other)], keys, engine) >= 0;
    };
    // For server order, packets are read while the row would stand at or after the last other row
    // and a fetch is possible.
    while (!indexed && beyondLast() && canFetchNow() && fetchRows(packetRows()) >= 0) {}
    // A row still between its neighbours stays where it is.
    const bool afterPrev = row == 0 || compareRows(*m_records[size_t(row - 1)], *moving, keys, engine) <= 0;
    const bool beforeNext = row + 1 >= recordCount() || compareRows(*moving, *m_records[size_t(row + 1)], keys, engine) <= 0;
    if (afterPrev && beforeNext)
        return row;
    // Removed first so the search sees only the other rows; upper_bound places it after rows with
    // equal keys.
    m_records.erase(m_records.begin() + row);
    // A row that comes before every other (a new one in a list of the newest first) is placed
    // without reading the rows between (a window of rows would read them by key).
    const auto before = [&](Record* a, Record* b) { return compareRows(*a, *b, keys, engine) < 0; };
    auto it = !m_records.empty() && before(moving, m_records.front())
                  ? m_records.begin()
                  : std::upper_bound(m_records.begin(), m_records.end(), moving, before);
    const int target = int(it - m_records.begin());
    m_records.insert(it, moving);
    // m_current is set to the row's new index.
    m_current = target;
    return target;
}
