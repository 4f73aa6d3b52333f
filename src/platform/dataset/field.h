#pragma once
// A field of a dataset: one column of the current row (or of the row being painted), with its
// value, its old value, typed reads and writes, flags, display rules and events.
//
// Typed access reads like the Pascal properties it stands for:
//     int id = ds.FieldByName("DvcID").AsInteger();
//     ds.FieldByName("Nm").AsString() = "text";          // writes the field
//     if (ds.FieldByName("WrntBgn").IsNull()) ...
// On a non-const field the As...() calls return a small reference object that converts to the
// value and writes the field when assigned; keep results in variables of the value type
// (QString s = f.AsString()), not in `auto`.
#include "platform/currency.h"
#include "platform/dataset/fieldtypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <type_traits>
#include <utility>

class TDataSet;
class TField;

namespace fieldaccess {
// Typed conversions between a field and its value type T.
template <typename T>
T get(const TField& field);
template <typename T>
void set(TField& field, const T& value);
#define VLBRK_FIELD_ACCESS(T)                                                                                                    \
    template <>                                                                                                                  \
    T get<T>(const TField& field);                                                                                               \
    template <>                                                                                                                  \
    void set<T>(TField & field, const T& value);
VLBRK_FIELD_ACCESS(QVariant)
VLBRK_FIELD_ACCESS(QString)
VLBRK_FIELD_ACCESS(int)
VLBRK_FIELD_ACCESS(qint64)
VLBRK_FIELD_ACCESS(double)
VLBRK_FIELD_ACCESS(Currency)
VLBRK_FIELD_ACCESS(bool)
VLBRK_FIELD_ACCESS(QDateTime)
VLBRK_FIELD_ACCESS(QByteArray)
#undef VLBRK_FIELD_ACCESS

// Reference to a field's value of class type (QString, QVariant, QDateTime, QByteArray, Currency):
// it is the value (every member and operator of T works) and writes the field when assigned.
template <typename T>
class ClassRef : public T {
public:
    ClassRef(TField& field) : T(get<T>(field)), m_field(&field) {}
    ClassRef(const ClassRef&) = default;
    ClassRef& operator=(const T& value)
    {
        set<T>(*m_field, value);
        T::operator=(get<T>(*m_field));
        return *this;
    }
    ClassRef& operator=(const ClassRef& other) { return *this = static_cast<const T&>(other); }
    template <typename U>
    requires(!std::is_same_v<std::decay_t<U>, ClassRef> && !std::is_same_v<std::decay_t<U>, T> &&
             std::is_constructible_v<T, U>) ClassRef&
    operator=(U&& value)
    {
        return *this = T(std::forward<U>(value));
    }
    const T& value() const { return *this; }

private:
    TField* m_field;
};

// Reference to a field's value of a plain type (int, qint64, double, bool).
template <typename T>
class ScalarRef {
public:
    ScalarRef(TField& field) : m_field(&field) {}
    ScalarRef(const ScalarRef&) = default;
    operator T() const { return get<T>(*m_field); }
    T value() const { return get<T>(*m_field); }
    ScalarRef& operator=(T value)
    {
        set<T>(*m_field, value);
        return *this;
    }
    ScalarRef& operator=(const ScalarRef& other) { return *this = other.value(); }

private:
    TField* m_field;
};

template <typename T>
using Ref = std::conditional_t<std::is_class_v<T>, ClassRef<T>, ScalarRef<T>>;
}  // namespace fieldaccess

class TField {
public:
    TField(TDataSet& dataSet, const QString& name, TFieldType type, TFieldKind kind = fkData, int size = 0);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return *m_dataSet; }
    const QString& FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == fkCalculated; }
    bool Lookup() const { return m_kind == fkLookup; }
    int Index() const;  // position in the dataset's field list
    QString DisplayName() const { return DisplayLabel.isEmpty() ? m_name : DisplayLabel; }

    // Flags and display rules, read and set freely.
    int Size = 0;  // longest text in characters (0: no limit); longer text is cut
    bool Required = false;  // a post with Null here fails "Field '<name>' must have a value"
    bool ReadOnly = false;  // writes raise "Field '<name>' cannot be modified"
    bool Visible = true;  // shown by grids and the model adapter
    QString DisplayLabel;  // header text; empty: the field name
    QString DisplayFormat;  // numbers: "#0.00", ",0.00", "0.###"; dates: "dd.mm.yyyy hh:nn"
    int Tag = 0;

    // Lookup fields: the value of LookupResultField of the row of LookupDataSet whose
    // LookupKeyFields equal this dataset's KeyFields (several names separated by ';').
    TDataSet* LookupDataSet = nullptr;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

    // Events. OnChange runs after a write; OnGetText gives the text shown (displayText true)
    // or edited (false); OnSetText replaces the conversion of an edited text.
    std::function<void(TField&)> OnChange;
    std::function<void(TField&, QString& text, bool displayText)> OnGetText;
    std::function<void(TField&, const QString& text)> OnSetText;

    // The value: an invalid QVariant is Null. Typed as the field: qint64, double, Currency,
    // bool, QDateTime, QString or QByteArray.
    QVariant Value() const;
    fieldaccess::Ref<QVariant> Value() { return *this; }
    void SetValue(const QVariant& value);
    QVariant OldValue() const;
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    // Typed reads (Null reads as the empty value) and writes.
    QString AsString() const { return fieldaccess::get<QString>(*this); }
    int AsInteger() const { return fieldaccess::get<int>(*this); }
    qint64 AsLargeInt() const { return fieldaccess::get<qint64>(*this); }
    double AsFloat() const { return fieldaccess::get<double>(*this); }
    Currency AsCurrency() const { return fieldaccess::get<Currency>(*this); }
    bool AsBoolean() const { return fieldaccess::get<bool>(*this); }
    QDateTime AsDateTime() const { return fieldaccess::get<QDateTime>(*this); }
    QByteArray AsBytes() const { return fieldaccess::get<QByteArray>(*this); }
    fieldaccess::Ref<QString> AsString() { return *this; }
    fieldaccess::Ref<int> AsInteger() { return *this; }
    fieldaccess::Ref<qint64> AsLargeInt() { return *this; }
    fieldaccess::Ref<double> AsFloat() { return *this; }
    fieldaccess::Ref<Currency> AsCurrency() { return *this; }
    fieldaccess::Ref<bool> AsBoolean() { return *this; }
    fieldaccess::Ref<QDateTime> AsDateTime() { return *this; }
    fieldaccess::Ref<QByteArray> AsBytes() { return *this; }

    // Texts: DisplayText applies OnGetText or DisplayFormat; Text is the text an editor shows;
    // SetText converts an edited text (through OnSetText when set).
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString& text);

    // Conversions between the typed value and the form kept in a row (what the database holds:
    // integers, reals, text, bytes; dates as "yyyy-MM-dd HH:mm:ss", Yes/No as 0/1).
    QVariant toStored(const QVariant& typed) const;
    QVariant fromStored(const QVariant& stored) const;

    // Internal: the slot of the field in a row, and the column it is bound to (-1 none).
    int slot() const { return m_slot; }
    void setSlot(int slot) { m_slot = slot; }
    void setDataType(TFieldType type) { m_type = type; }
    bool persistent() const { return m_persistent; }
    void setPersistent(bool on) { m_persistent = on; }

private:
    TDataSet* m_dataSet;
    QString m_name;
    TFieldType m_type;
    TFieldKind m_kind;
    int m_slot = -1;
    bool m_persistent = false;
};

// Text of a date-time as the program shows it: the locale's short date, then the long time
// unless it is midnight.
QString DateTimeToStr(const QDateTime& value);
// Number formatting with a format of "#", "0", "," and "." (and literal text around it).
QString FormatFloat(const QString& format, double value);
// Two values of a field are the same value of its type: money as its fixed-point value, dates
// as date-times, numbers as numbers, text exactly; Null equals only Null.
bool SameFieldValue(TFieldType type, const QVariant& a, const QVariant& b);
