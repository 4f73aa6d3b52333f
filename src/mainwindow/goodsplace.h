#pragma once
// Where goods picked or scanned go in the main window: the page and tab the user stands on.
#include "core/ops/addgoods.h"

class TfrmMain;

// The warehouse page's document tab (with the warehouse its editor shows), the card's materials
// or works tab, or nowhere.
TGoodsPlace GoodsPlaceOf(TfrmMain& main);
