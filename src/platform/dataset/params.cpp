#include "params.h"

#include "platform/dataset/dataset.h"

namespace {

// Walks the statement text outside quotes and comments; calls back for ":name" and "[name]".
template <typename OnColon, typename OnBracket>
void scanSql(const QString& sql, OnColon onColon, OnBracket onBracket)
{
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // An unclosed quote runs to the end of the text, so nothing after it is reported: in "x =
        // 'a:b" no ":b" is found.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const int end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('[')) {
            const int end = sql.indexOf(QLatin1Char(']'), i + 1);
            // An unclosed bracket stops the scan outright, so no name after it is reported.
            if (end < 0)
                return;
            onBracket(i, end + 1, sql.mid(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql.at(i + 1).isLetterOrNumber() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            onColon(i, j, sql.mid(i + 1, j - i - 1));
            i = j;
        } else {
            ++i;
        }
    }
}

}  // namespace

QString TParams::key(const QString& name)
{
    // Example: " :[pA] " is trimmed to ":[pA]", loses the colon to "[pA]", the brackets to "pA",
    // and returns "pa".
    QString k = name.trimmed();
    if (k.startsWith(QLatin1Char(':')))
        k.remove(0, 1);
    if (k.startsWith(QLatin1Char('[')) && k.endsWith(QLatin1Char(']')))
        k = k.mid(1, k.size() - 2);
    return k.toLower();
}

QStringList TParams::namesInSql(const QString& sql)
{
    QStringList names;
    scanSql(
        sql,
        [&](int, int, const QString& name) {
            // The first spelling seen is kept: ":pA ... :PA" yields only "pA".
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
        },
        [](int, int, const QString&) {});
    return names;
}

TParam* TParams::FindParam(const QString& name) const
{
    const QString k = key(name);
    for (const auto& p : m_items)
        if (key(p->Name) == k)
            return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name)
{
    TParam* p = FindParam(name);
    if (!p)
        DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

TParam& TParams::FindOrAdd(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    // Marked manual so a later parseSql keeps it even when the text never names it.
    m_items.push_back(std::make_unique<TParam>(name));
    m_items.back()->manual = true;
    return *m_items.back();
}

QStringList TParams::names() const
{
    QStringList list;
    for (const auto& p : m_items)
        list << p->Name;
    return list;
}

void TParams::parseSql(const QString& sql)
{
    const QStringList inText = namesInSql(sql);
    QStringList keys;
    for (const QString& n : inText)
        keys << key(n);
    // Only parameters added from the text are dropped; kept ones keep their values.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!(*it)->manual && !keys.contains(key((*it)->Name)))
            it = m_items.erase(it);
        else
            ++it;
    }
    // FindParam checks the whole list, manual entries included, so a name already added at run
    // time is not added twice.
    for (const QString& n : inText)
        if (!FindParam(n))
            m_items.push_back(std::make_unique<TParam>(n));
}

QString TParams::engineSql(const QString& sql) const
{
    QString out;
    // Offset up to which the text has already been copied into out.
    int copied = 0;
    scanSql(
        sql, [](int, int, const QString&) {},
        [&](int begin, int end, const QString& name) {
            const TParam* p = FindParam(name);
            // Only a parameter whose own name was given in brackets (added as "[pID]") rewrites
            // the text; a bracketed column such as "[Qty]" stays as it is, even when ":Qty" is a
            // parameter.
            if (!p || !p->Name.trimmed().startsWith(QLatin1Char('[')))
                return;
            // Example: "WHERE ID=[pID]" with parameter "[pID]" becomes "WHERE ID=:pID".
            out += sql.mid(copied, begin - copied);
            out += QLatin1Char(':') + name;
            copied = end;
        });
    out += sql.mid(copied);
    return out;
}
