#pragma once
// A user's rights as a set of numbered bits: bit b of byte i is right 8 * i + b (bit 0 the least
// significant). Stored in the database as hexadecimal text, two upper-case digits per byte.
#include <QByteArray>
#include <QString>

class QBuffer;

class TUsrPrm {
public:
    // A zero-filled set of byteCount bytes; the size never changes afterwards.
    explicit TUsrPrm(int byteCount);

    int ByteCount() const { return int(m_bytes.size()); }

    // False for a bit outside 0..7 or a byte index outside the set.
    bool GetBit(int byteIndex, int bit) const;
    // The right test: false for any number the set does not hold (negative ones included).
    bool GetPrm(int n) const;

    // Set or clear; false, and nothing changed, when out of range.
    bool SetBit(int byteIndex, int bit, bool value);
    bool SetPrm(int n, bool value);
    bool SetByte(int byteIndex, quint8 value);
    // Byte 0 := 255: every warehouse operation granted.
    void SetFirstByteFull();
    // Every right withdrawn.
    void Clear();

    // Stream form: the raw bytes. Saving empties the buffer, writes all bytes from position 0 and
    // rewinds; loading clears the set, then reads min(ByteCount, buffer size) bytes from position 0.
    // A closed buffer is opened read-write.
    void SaveToStream(QBuffer& stream) const;
    void LoadFromStream(QBuffer& stream);

    // Stored form, e.g. "FFFFB9C47F88" for six bytes.
    QString AsHex() const;
    // Parses the stored form. A text of odd length yields no bytes, so every right is cleared; a
    // shorter text clears the bytes it does not reach; digits beyond ByteCount are ignored. A pair
    // that is not hexadecimal raises EConvertError and leaves the set unchanged.
    void FromHex(const QString& text);

private:
    QByteArray m_bytes;
};

// The numbers of the rights (bit n of the user's set; the users window lists right n as its
// item n + 1). Rights 3 to 6 and 36 to 38 grant a report of the print dialog.
namespace Rights {
enum : int {
    UsersBook = 0,  // the users window
    DeleteRepair = 1,
    ReportDesigner = 2,
    PrintCopies = 7,
    Settings = 8,
    RepairDateAndNumber = 9,
    AddWork = 10,
    EditWork = 11,
    DeleteWork = 12,
    AddStatus = 13,
    EditStatus = 14,
    DeleteStatus = 15,
    WorksBook = 16,
    NoActWithoutReadyAndIssued = 17,
    NoWarrantyActWithoutFlag = 18,
    ViewNotifications = 19,
    ViewWarehouse = 20,
    WarehousesBook = 21,
    NoIntakeActWithoutPayment = 22,
    PrivateNotes = 23,
    HidePurchasePrices = 24,
    NoActWithoutPayment = 25,
    ViewMoney = 26,
    ClientNameRequired = 27,
    ClientPhoneRequired = 28,
    NoIntakeActWhenIssued = 29,
    WorkPerformer = 30,
    GoodsBook = 31,
    AddMaterial = 32,
    EditMaterial = 33,
    DeleteMaterial = 34,
    RepairMaster = 35,
    ActOnIssue = 39,
    NoEditOfIssuedRepair = 40,
    OwnBranchOnly = 41,
    OwnRepairsOnly = 42,
    ClientsBook = 43,
    IssueNeedsReady = 44,
    ActOnFullPayment = 45,
    OwnDataInStaffReport = 46,
};
}

// Size of the logged-in user's set (rights 0..46 are used, bit 47 is not) and of the warehouse
// operations set.
inline constexpr int UserRightsByteCount = 6;
inline constexpr int WarehouseOpRightsByteCount = 1;
inline constexpr int UserRightCount = 47;

// The preset of the user "Admin": bytes 0..5 := 255, then the rights that restrict, open the act of
// completed work by themselves or narrow lists and reports to the user's own data are cleared
// (17, 18, 22, 24, 25, 27, 28, 29, 39, 40, 41, 42, 44, 45, 46). Bytes beyond the set are skipped.
void SetAdminRights(TUsrPrm& rights);

// Name of the Boolean field that holds warehouse operation bit n: "prm" + n.
QString RightFieldName(int n);

// Access to the two program-wide sets. Each is created on first use (6 and 1 bytes, zero-filled)
// and freed at program exit; the handle only forwards, so `CurrentUserRights->GetPrm(13)` reads
// as the rest of the code expects and no start-up order between units matters.
class TUsrPrmGlobal {
public:
    using Instance = TUsrPrm& (*)();
    constexpr explicit TUsrPrmGlobal(Instance instance) : m_instance(instance) {}
    TUsrPrm* operator->() const { return &m_instance(); }
    TUsrPrm& operator*() const { return m_instance(); }

private:
    Instance m_instance;
};

TUsrPrm& currentUserRightsInstance();
TUsrPrm& warehouseOpRightsInstance();

// The logged-in user's rights, loaded from Usr.UsrPrm by the login.
inline constexpr TUsrPrmGlobal CurrentUserRights{&currentUserRightsInstance};
// The one shared working set of warehouse operations.
inline constexpr TUsrPrmGlobal WarehouseOpRights{&warehouseOpRightsInstance};
