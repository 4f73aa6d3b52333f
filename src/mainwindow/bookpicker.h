#pragma once
// A flat reference book to pick a row from (client search, client book, type and maker books),
// as the main window's pages ask for it; installed by the reference-book window. The picker
// returns the chosen key, Null when nothing was chosen.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDataSet;

struct TCardBookRequest {
    TDataSet* dataSet = nullptr;
    QStringList fields;
    QStringList captions;
    QString caption;
    QString section;
    QString keyField;
};
using TCardBookPicker = std::function<QVariant(const TCardBookRequest& request)>;

// The clients book with its fifteen columns (section "CustHB").
TCardBookRequest ClientBookRequest();
