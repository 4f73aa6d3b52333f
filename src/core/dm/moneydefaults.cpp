// The default payment purposes: the program-wide five from the settings, a user's own five in
// Usr.DfltDestPay (80 bytes), their check against the stored purposes, and the guard that
// keeps a purpose still named by the defaults from being deleted.
#include "core/dm/moneydefaults.h"

#include "core/cfgsettings.h"
#include "core/frm_dm.h"
#include "core/frm_dm_money_rs.h"
#include "core/valuehelpers.h"

// DM converts to a TDMMoneyDefaults*, which the DMMoneyDefaults handle reaches through this
// function.
TDMMoneyDefaults* MoneyDefaultsPartOfDM() { return DM; }

TDMMoneyDefaults::TDMMoneyDefaults(TDM& dm) : TDataModulePart(dm) {}

void TDMMoneyDefaults::WireMoneyDefaultRules()
{
    // The guard goes on the data module's tbDestPay, so each delete of a purpose runs
    // tbDestPayBeforeDelete first.
    m_dm.tbDestPay.BeforeDelete = [this](TDataSet& ds) { tbDestPayBeforeDelete(ds); };
}

void TDMMoneyDefaults::DfltDestPay_Check(TDfltDestPayRec& rec)
{
    // Each of the record's values is checked in place: text types raise, and a key with no stored
    // purpose, for example one whose purpose was deleted, becomes Null.
    for (QVariant& value : rec.Values) {
        const int type = value.typeId();
        if (type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar)
            throw EAppError(QString::fromLatin1(DfltDestPayUnsupportedType));
        if (!DestPayStored(value))
            value = QVariant();
    }
}

bool TDMMoneyDefaults::DestPayStored(const QVariant& key)
{
    // Null, or a closed database, counts as not stored, so DfltDestPay_Check nulls the value.
    if (IsNullValue(key) || !m_db.isOpen())
        return false;
    bool ok = false;
    const qint64 number = key.toLongLong(&ok);
    // The key must be a whole number: 3.5, for example, converts to an integer whose double is not
    // 3.5, so it is refused.
    if (!ok || QVariant(number).toDouble() != key.toDouble())
        return false;
    return db::scalar(m_db, QStringLiteral("SELECT Count(*) FROM DestPay WHERE DestPayID = :pID"),
                      {{QStringLiteral("pID"), number}})
               .toInt() > 0;
}

void TDMMoneyDefaults::LoadDfltDestPay(const QVariant& blob, TDfltDestPayRec& rec)
{
    // A Null blob reads as no bytes, which Decode refuses, so the program-wide defaults are used
    // unchecked.
    const QByteArray bytes = IsNullValue(blob) ? QByteArray() : blob.toByteArray();
    TDfltDestPayRec stored;
    if (!DfltDestPayStore::Decode(bytes, stored)) {
        rec = Cfg().DefaultPaymentPurposes();
        return;
    }
    // The caller's record is replaced only with a record that decoded and passed the check.
    DfltDestPay_Check(stored);
    rec = stored;
}

void TDMMoneyDefaults::SaveDfltDestPay(TDfltDestPayRec& rec, TField& blob)
{
    // The check runs before encoding, so a text value raises before the blob changes and stale
    // keys are stored as Null.
    DfltDestPay_Check(rec);
    blob.AsBytes() = DfltDestPayStore::Encode(rec);
}

TDfltDestPayRec TDMMoneyDefaults::GetUsrDfltDestPay(const QVariant& userKey)
{
    TDataSet& users = m_dm.tbUsr;
    // The record starts as the program-wide defaults, so every early return gives them.
    TDfltDestPayRec rec = Cfg().DefaultPaymentPurposes();
    if (IsNullValue(userKey) || !users.Active())
        return rec;
    // Looked up without moving the users table: windows may show it.
    const QVariant found = users.Lookup(QStringLiteral("UsrID"), userKey, QStringLiteral("UsrID;DfltDestPay"));
    const QVariantList values = found.toList();
    // A user who is not found gives no two-value list, or a Null UsrID, and keeps the program-wide
    // defaults.
    if (values.size() == 2 && !IsNullValue(values.at(0)))
        LoadDfltDestPay(values.at(1), rec);
    return rec;
}

bool TDMMoneyDefaults::DestPayInDefaults(const QVariant& destPayKey)
{
    if (IsNullValue(destPayKey))
        return false;
    const qint64 key = destPayKey.toLongLong();
    const auto named = [key](const TDfltDestPayRec& rec) {
        for (const QVariant& value : rec.Values)
            if (!IsNullValue(value) && value.toLongLong() == key)
                return true;
        return false;
    };
    // The program-wide defaults are checked first, without reading tbUsr.
    if (named(Cfg().DefaultPaymentPurposes()))
        return true;
    TDataSet& users = m_dm.tbUsr;
    if (!users.Active())
        return false;
    const TField& stored = users.FieldByName(QStringLiteral("DfltDestPay"));
    // Each user row held in tbUsr is decoded and checked like a login's defaults, which queries
    // DestPay once per non-Null value.
    for (int row = 0; row < users.RecordCount(); ++row) {
        TDfltDestPayRec rec;
        LoadDfltDestPay(users.RowValue(row, stored), rec);
        if (named(rec))
            return true;
    }
    return false;
}

void TDMMoneyDefaults::tbDestPayBeforeDelete(TDataSet& ds)
{
    if (ds.IsEmpty())
        return;
    // A purpose still named by some defaults is not deleted: the error stops the delete.
    if (DestPayInDefaults(ds.FieldByName(QStringLiteral("DestPayID")).Value()))
        throw EAppError(frm_dm::rs072);
}
