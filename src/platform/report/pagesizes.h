#pragma once
// The paper sizes a template may name (<page size="A4">); the reader turns a name into its
// millimetres, the writer and the designer turn millimetres back into the name.
#include <QPageSize>

namespace report {

struct NamedSize {
    const char* name;
    QPageSize::PageSizeId id;
};

inline constexpr NamedSize PageSizes[] = {
    {"A3", QPageSize::A3}, {"A4", QPageSize::A4},         {"A5", QPageSize::A5},       {"A6", QPageSize::A6},
    {"B5", QPageSize::B5}, {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
};

}  // namespace report
