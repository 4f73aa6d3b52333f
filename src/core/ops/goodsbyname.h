#pragma once
// The goods table's items and folders by their exact name, for work that looks up many names in
// a row (a file of goods lines): read once, kept current as goods are added, answering what a
// walk through the table's rows would find first: names are compared exactly (the table's own
// search ignores case), only the rows the table shows count.
#include <QHash>
#include <QString>

class TDataSet;

class TGoodsByName {
public:
    explicit TGoodsByName(TDataSet& goods) : m_goods(goods) {}

    // The key of the first item (IsFld = 0) or folder (IsFld = 1) of that name; 0 when none.
    int Item(const QString& name) { return first(name, false); }
    int Folder(const QString& name) { return first(name, true); }
    // The goods' current row was just posted as a new one.
    void Added();

private:
    int first(const QString& name, bool folder);
    void read();

    TDataSet& m_goods;
    QHash<QString, int> m_items, m_folders;
    bool m_read = false;
};
