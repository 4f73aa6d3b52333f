#pragma once
// The data module TDM is made of parts, one a concern (connection and settings, users,
// reference books, labels, clients, the warehouse, its documents, a repair's materials, money,
// repairs, a repair's works, statuses, ...). Each part is a class of its own in the header
// named after its concern, holding that concern's datasets and rules, and TDM derives from all
// of them, so that the rules keep the names they are written with (DM->qrDvc,
// DM->RecalcLastSts()).
//
// A window includes only the parts it uses and reaches each through the part's handle, which
// follows the program's one data module DM: DMRepairs->qrDvc, DMRepairMaterials->qrDvc_TMCMv,
// `if (DMUsers)`.
namespace db {
class Database;
}
class TDM;

// What every part keeps: the whole module (its rules reach the other parts through it) and
// the connection its datasets work on.
class TDataModulePart {
protected:
    explicit TDataModulePart(TDM& dm);
    ~TDataModulePart() = default;
    TDataModulePart(const TDataModulePart&) = delete;
    TDataModulePart& operator=(const TDataModulePart&) = delete;

    TDM& m_dm;
    db::Database& m_db;
};

// One part of DM; null while there is no data module.
template <typename Part>
class TPartHandle {
public:
    using Getter = Part* (*)();
    constexpr explicit TPartHandle(Getter getter) : m_get(getter) {}
    Part* operator->() const { return m_get(); }
    Part& operator*() const { return *m_get(); }
    Part* get() const { return m_get(); }
    explicit operator bool() const { return m_get() != nullptr; }

private:
    Getter m_get;
};
