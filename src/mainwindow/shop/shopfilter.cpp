#include "mainwindow/shop/shopfilter.h"

#include "core/valuehelpers.h"
#include "platform/db/likepattern.h"

namespace {
const QString Any = QStringLiteral("%");

// A chosen key, or any value when none is chosen.
QVariant keyOrAny(const QVariant& key) { return IsNullValue(key) ? QVariant(Any) : key; }
}  // namespace

TShopStockParams ShopStockParams(const TShopStockAsk& ask)
{
    TShopStockParams params{Any, Any, Any, Any};
    // The analogue group lists every analogue in stock, whatever the other filters say.
    if (!IsNullValue(ask.analogueGroup)) {
        params.analogueGroup = ask.analogueGroup;
        return params;
    }
    if (ask.nameFilterOn)
        params.name = db::ContainsLikePattern(ask.name);
    if (ask.folderFilterOn)
        params.folder = keyOrAny(ask.folder);
    if (ask.warehouseFilterOn)
        params.warehouse = keyOrAny(ask.warehouse);
    return params;
}
