#pragma once
// Named parameters of a query: ":pNm" in the statement text. Jet's bracketed parameter names
// ("[pSthID]") are the same parameters: ParamByName("[pSthID]") and ":pSthID" meet, and a
// bracketed name in the text that is a parameter of the list is bound as a parameter.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TParam {
public:
    explicit TParam(const QString& name) : Name(name) {}
    QString Name;
    QVariant Value;  // invalid: Null
    bool IsNull() const { return !Value.isValid() || Value.isNull(); }
    void Clear() { Value = QVariant(); }
    QString AsString() const { return Value.toString(); }
    int AsInteger() const { return Value.toInt(); }
    bool manual = false;  // added by name at run time: kept when the statement changes
};

class TParams {
public:
    TParam& ParamByName(const QString& name);  // raises when missing
    TParam* FindParam(const QString& name) const;
    TParam& FindOrAdd(const QString& name);  // adds the parameter when missing
    int Count() const { return int(m_items.size()); }
    TParam& Items(int index) const { return *m_items.at(size_t(index)); }
    QStringList names() const;
    void clear() { m_items.clear(); }

    // Brings the list in line with a statement text: new names are added (Null), names gone from
    // the text are removed unless added at run time; values of kept names stay.
    void parseSql(const QString& sql);
    // The text as the engine takes it: bracketed names of parameters of this list become ":name".
    QString engineSql(const QString& sql) const;

    static QString key(const QString& name);  // the name without brackets or colon, lower case
    static QStringList namesInSql(const QString& sql);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};
