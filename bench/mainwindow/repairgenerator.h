#pragma once
// Fills a new program database with many repairs: clients, device types and makers, repairs of
// every status over several years, some of them warranty repairs.
#include "platform/db/database.h"

struct RepairGeneratorInfo {
    int repairs = 0;
    int clients = 0;
};

RepairGeneratorInfo GenerateRepairs(db::Database& database, int repairCount, int clientCount, quint32 seed = 7);
