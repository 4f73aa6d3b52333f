#pragma once
// The data module's stock pictures, by the numbers the program knows them by (51 the icon a new
// label starts with; 67 and 39 the card's notes tab with and without notes; 43 and 44 income and
// expense in the money grids). They are compiled
// in from resources/icons; the table from number to file is stockimages.cpp.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPixmap>

class TStockImageList {
public:
    // The picture of that number; a null picture when the list has none of that number. Each is
    // decoded once: grids draw them in every row they paint.
    QPixmap Image(int number) const;
    bool HasImage(int number) const;
    // The picture's file as stored (PNG), empty when there is none: what a row keeps as its icon.
    QByteArray ImageStream(int number) const;
    // The numbers the list holds, in ascending order.
    QList<int> Numbers() const;

private:
    mutable QHash<int, QPixmap> m_decoded;
};
