/*
 * Builds the card-book request for the clients book: the client table, fifteen field names matched
 * index by index with fifteen captions, the window caption, the layout section and the key field.
 */
#include "coreui/kit/clientbook.h"

#include "core/dm/clients.h"
#include "coreui/kit/pagetexts.h"

TCardBookRequest ClientBookRequest()
{
    TCardBookRequest request;
    // Without the clients data module the request carries no dataset.
    request.dataSet = DMClients ? &DMClients->tbClnt : nullptr;
    request.fields = QStringList{"Nm",   "Tel",  "Eml", "Adr", "TDsc",   "WDsc",       "INN", "KPP",
                                 "OGRN", "BLst", "Bnk", "BIK", "BnkAcc", "ClntBnkAcc", "Nts"};
    request.captions = QStringList{frm_main::rs003, frm_main::rs004, frm_main::rs005, frm_main::rs006, frm_main::rs007,
                                   frm_main::rs008, frm_main::rs009, frm_main::rs083, frm_main::rs010, frm_main::rs069,
                                   frm_main::rs079, frm_main::rs084, frm_main::rs085, frm_main::rs086, frm_main::rs071};
    request.caption = frm_main::rs011;
    request.section = QStringLiteral("CustHB");
    request.keyField = QStringLiteral("ClntID");
    return request;
}
