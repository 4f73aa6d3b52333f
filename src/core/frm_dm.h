#pragma once
// The data module: the one database connection of the program and its shared datasets with
// the business rules in their events. It is made of parts, one a concern, each a class with
// its own header under core/dm/ (see core/dm/dmpart.h); a window includes the parts it uses,
// the whole module is included where it is built or used whole.
//
//   connection.h       TDMConnection       the connection, connecting, the settings in Cfg, numbering
//   users.h            TDMUsers            users, their warehouse rights, the login's look-ups
//   refbooks.h         TDMRefBooks         the flat and tree books the card picks from, stock pictures
//   labels.h           TDMLabels           labels, a repair's labels and their icons
//   otherdata.h        TDMOtherData        kinds of other data, a repair's other data, value lists
//   modeldocs.h        TDMModelDocs        model documentation entries and their folders
//   clients.h          TDMClients          clients, branches, device types, makers, warranty units
//   warehouse.h        TDMWarehouse        goods, warehouses, availability of goods
//   analogues.h        TDMAnalogues        analogue groups of goods and their two writes
//   warehousekinds.h   TDMWarehouseKinds   movement kinds, warehouse operation rights (SthMvAllowed)
//   warehousedocs.h    TDMWarehouseDocs    warehouse documents, their rows and totals
//   repairmaterials.h  TDMRepairMaterials  a repair's write-off documents and materials
//   money.h            TDMMoney            money rows, the money journal, payment purposes
//   moneydefaults.h    TDMMoneyDefaults    the default payment purposes
//   shop.h             TDMShop             goods on sale, the basket, the rows a sale writes
//   repairs.h          TDMRepairs          the repair list and a repair's own rules, the audit stamp
//   repairworks.h      TDMRepairWorks      a repair's works and its totals line
//   repairrights.h     TDMRepairRights     the rights that depend on a repair's state
//   listcolours.h      TDMListColours      the repair list's colour rules
//   orders.h           TDMOrders           orders that group repairs
//   statuses.h         TDMStatuses         statuses, a repair's status history, its last status
//   notifications.h    TDMNotifications    a repair's notifications and their sending
//   queryhelpers.h     TDMQueryHelpers     shared query parameters, list filters, small look-ups
//   maintenance.h      TDMMaintenance      optimisation, compaction, clean-up, merging of records
//
// The parts are built in the order they are listed, the connection first (every part works on
// its database): a part's constructor may reach only the parts above it (the query helpers'
// reaches the availability lists of the warehouse and the shop). The Wire* calls of TDM's
// constructor, which link one part's datasets to another's, run once all are built.
#include "core/dm/analogues.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/events.h"
#include "core/dm/labels.h"
#include "core/dm/listcolours.h"
#include "core/dm/maintenance.h"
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
            public TDMAnalogues,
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
            public TDMQueryHelpers,
            public TDMMaintenance {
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
