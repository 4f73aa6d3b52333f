#pragma once
// The users' rights to the reports of the print dialog (the users window names each by the
// report's list text).
namespace ReportRights {
enum : int {
    Availability = 3,  // 5. Наличие на складе
    Turnover = 4,  // 6. Оборот по складу за период
    TakenIn = 5,  // 7. Принятые за период
    MastersAndStatuses = 6,  // 8. По мастерам и статусам
    PerformersAndStatus = 36,  // 13. По исполнителям и статусу за период
    PerformersDetailed = 37,  // 18. Подробно по исполнителям и статусу за период
    PerformersAndRepairs = 38,  // 19. Исполнители и ремонты
};
}
