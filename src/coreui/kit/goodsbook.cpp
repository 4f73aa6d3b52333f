/*
 * Builds the request that opens the goods table as a tree book positioned on initialKey, with the
 * goods book's edit right.
 */
#include "coreui/kit/goodsbook.h"

#include "core/dm/warehouse.h"
#include "core/usrprm.h"
#include "coreui/kit/pagetexts.h"

TCardBookRequest GoodsBookRequest(int initialKey)
{
    TCardBookRequest request;
    request.dataSet = &DMWarehouse->tbTMC;
    request.fields = QStringList{"TMCArt", "TMCNm", "luUnt", "Dsc"};
    request.captions = QStringList{frm_main::rs016, frm_main::rs017, frm_main::rs080, frm_main::rs059};
    request.caption = frm_main::rs018;
    request.section = QStringLiteral("TMCHB");
    request.keyField = QStringLiteral("TMCID");
    // UpID links an item to its parent folder, IsFld marks folders and TMCNm is the text the tree
    // shows.
    request.parentField = QStringLiteral("UpID");
    request.folderField = QStringLiteral("IsFld");
    request.textField = QStringLiteral("TMCNm");
    request.kind = TCardBookKind::Tree;
    request.initialKey = initialKey;
    request.editRight = Rights::GoodsBook;
    return request;
}
