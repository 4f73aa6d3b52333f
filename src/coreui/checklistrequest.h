#pragma once
// The check-box picker as the documents ask for it: the rows of a table to tick, and back
// whether the user confirmed and the keys and texts of the rows ticked. The reference books
// provide the service PickChecked.
#include "coreui/commands.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;

struct TCheckListRequest {
    TDataSet* dataSet = nullptr;  // the rows offered, open
    QString keyField;  // each row's key (Null as 0)
    QString textField;  // each row's text
    QString caption;  // the window's caption
    bool selectAllBox = true;  // the box that ticks every row is shown
};

struct TCheckListAnswer {
    bool ok = false;  // closed with OK
    QList<int> keys;  // of the rows ticked, in the picker's order
    QStringList names;
    QString text;  // the names joined with ", "
};

namespace Services {
inline constexpr TService<TCheckListAnswer(const TCheckListRequest& request)> PickChecked{"PickChecked"};
}  // namespace Services
