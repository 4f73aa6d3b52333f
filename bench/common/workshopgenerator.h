#pragma once
// One realistic workshop for every benchmark: years of repairs with their texts, status histories,
// works, materials from stock and money; clients; goods in several warehouses with their receipts;
// orders, notifications and users. Written straight through the engine layer in the program's own
// schema (not through the data module's rules, which would take hours), and consistent as the
// program keeps it: each repair's last status is the last of its history, its warranty starts at
// its first issue, its payment is the total of its works and materials, and no warehouse ever
// gives out more of a goods item than it has received.
#include "platform/db/database.h"

#include <QString>

struct WorkshopSize {
    int repairs = 100000;
    int years = 10;
    int clients = 20000;
    int goods = 20000;
    int warehouses = 5;
    int movements = 200000;  // goods rows of every warehouse document, repairs' materials included
    int orders = 3000;
    int notifications = 5000;
    int users = 50;  // enabled users beside Admin, each with a password of its own

    // The workshop of 100,000 repairs scaled to REPAIRS: clients, movements, orders and
    // notifications grow with the repairs; the goods, warehouses and users stay.
    static WorkshopSize ForRepairs(int repairs);
    // The parameters in one line, for a benchmark's output.
    QString describe() const;
};

struct WorkshopInfo {
    qint64 statusRows = 0, workRows = 0, materialRepairs = 0, movementRows = 0, moneyRows = 0, distinctModels = 0;
    QString describe() const;
};

// The password of generated user N (1-based); the user's name is UserName(N).
QString WorkshopUserName(int n);
QString WorkshopUserPassword(int n);

// Fills a new program database (schema and first rows already written) with the workshop.
WorkshopInfo GenerateWorkshop(db::Database& database, const WorkshopSize& size, quint32 seed = 7);
