#include "core/ops/goodsbyname.h"

#include "core/valuehelpers.h"
#include "platform/dataset/dataset.h"

int TGoodsByName::first(const QString& name, bool folder)
{
    if (!m_read)
        read();
    return (folder ? m_folders : m_items).value(name);
}

void TGoodsByName::read()
{
    if (!m_goods.Active())
        m_goods.Open();
    m_goods.FetchAll();
    const TField& name = m_goods.FieldByName(QStringLiteral("TMCNm"));
    const TField& folderFlag = m_goods.FieldByName(QStringLiteral("IsFld"));
    const TField& key = m_goods.FieldByName(QStringLiteral("TMCID"));
    m_items.clear();
    m_folders.clear();
    const int count = m_goods.RecordCount();
    m_items.reserve(count);
    for (int row = 0; row < count; ++row) {
        const int flag = NvlInt(m_goods.RowValue(row, folderFlag));
        if (flag != 0 && flag != 1)
            continue;
        // The first row of a name wins, as it would in a walk from the top.
        QHash<QString, int>& names = flag == 1 ? m_folders : m_items;
        const QString text = NvlStr(m_goods.RowValue(row, name));
        if (!names.contains(text))
            names.insert(text, NvlInt(m_goods.RowValue(row, key)));
    }
    m_read = true;
}

void TGoodsByName::Added()
{
    if (!m_read)
        return;
    const int flag = NvlInt(m_goods.FieldByName(QStringLiteral("IsFld")).Value());
    if (flag != 0 && flag != 1)
        return;
    QHash<QString, int>& names = flag == 1 ? m_folders : m_items;
    const QString name = NvlStr(m_goods.FieldByName(QStringLiteral("TMCNm")).Value());
    // A filtered table may not show the new row, and a name already there may now come first in
    // the table's order or not: both are read again rather than guessed.
    if (m_goods.Filtered() || names.contains(name)) {
        m_read = false;
        return;
    }
    names.insert(name, NvlInt(m_goods.FieldByName(QStringLiteral("TMCID")).Value()));
}
