#pragma once
// The data module: the one database connection of the program and its shared datasets with
// the business rules in their events. It is made of parts, one a concern, each a class with
// its own header under core/dm/ (see core/dm/dmpart.h); a window includes the parts it uses,
// the whole module is included where it is built or used whole.
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/events.h"
#include "core/dm/labels.h"
#include "core/dm/listcolours.h"
#include "core/dm/modeldocs.h"
#include "core/dm/money.h"
#include "core/dm/moneydefaults.h"
#include "core/dm/notifications.h"
#include "core/dm/orders.h"
#include "core/dm/otherdata.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairrights.h"
#include "core/dm/repairs.h"
#include "core/dm/repairworks.h"
#include "core/dm/shop.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"

class TDM : public TDMConnection,
            public TDMUsers,
            public TDMRefBooks,
            public TDMLabels,
            public TDMOtherData,
            public TDMModelDocs,
            public TDMClients,
            public TDMWarehouse,
            public TDMWarehouseKinds,
            public TDMWarehouseDocs,
            public TDMRepairMaterials,
            public TDMMoney,
            public TDMMoneyDefaults,
            public TDMShop,
            public TDMRepairs,
            public TDMRepairWorks,
            public TDMRepairRights,
            public TDMListColours,
            public TDMOrders,
            public TDMStatuses,
            public TDMNotifications,
            public TDMQueryHelpers {
public:
    TDM();  // DataModuleCreate
    ~TDM();  // DataModuleDestroy
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    bool Destroying = false;
    // What the module tells the windows, once its writes are over.
    TDMEvents Events{*this};
};

// The data module of the program; null before it is created and after it is freed.
extern TDM* DM;
