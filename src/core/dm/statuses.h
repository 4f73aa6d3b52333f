#pragma once
// The data module's statuses: the status reference table, the status history of a repair with
// its rules (who may add, change and delete rows, an issue needs a Ready or Without-repair
// status), the repair's last status, and the status icons.
#include "core/dm/dmpart.h"
#include "core/writescope.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

#include <QList>
#include <QPixmap>
#include <QVector>
#include <memory>

class QPainter;

class TDMStatuses : private TDataModulePart {
public:
    explicit TDMStatuses(TDM& dm);
    ~TDMStatuses();

    THZQuery tbDvcSts{&m_db, QStringLiteral("tbDvcSts")};  // its statement is set by SetDvcStsStatement
    THZQuery qrDvcStsHst{&m_db, QStringLiteral("qrDvcStsHst")};
    TDataSource dsDvcSts{&qrDvcStsHst};
    TReadOnlyQuery qrDvcStsLast{&m_db, QStringLiteral("qrDvcStsLast")};
    TQuery qrDvcLStsUpd{&m_db, QStringLiteral("qrDvcLStsUpd")};
    TReadOnlyQuery qrChkPrm44{&m_db, QStringLiteral("qrChkPrm44")};
    // The status icons: one image per status that has one, StsImgKeys[i] the status of image i.
    QList<QPixmap> StsImgLst;
    QVector<int> StsImgKeys;

    void SetDvcStsStatement();
    bool RecalcLastSts();  // false: the repair could not be saved with it
    void RefreshStsViews(bool restoreFilterState);
    void ReloadStsIcons();
    int StsImgIdx(int statusKey) const;
    void DrawStsIcon(int statusKey, QPainter& canvas, int left, int top) const;

    // The first status of a new repair, "accepted", written on the rules' own authority (the
    // user's rights stay as they are). False: its write failed (and was reported).
    bool WriteFirstStatus();
    bool WritingFirstStatus() const { return m_firstStatusInsert; }

    void qrDvcStsHstBeforeInsert(TDataSet& ds);
    void qrDvcStsHstAfterInsert(TDataSet& ds);
    void qrDvcStsHstAfterEdit(TDataSet& ds);
    void qrDvcStsHstBeforePost(TDataSet& ds);
    void qrDvcStsHstAfterPost(TDataSet& ds);
    void qrDvcStsHstBeforeDelete(TDataSet& ds);
    void qrDvcStsHstAfterDelete(TDataSet& ds);
    void qrDvcStsHstCalcFields(TDataSet& ds);
    void tbDvcStsBeforeInsert(TDataSet& ds);
    void tbDvcStsAfterInsert(TDataSet& ds);
    void tbDvcStsBeforeDelete(TDataSet& ds);
    void tbDvcStsStsNmChange(TField& field);

    // Once, when the whole module is built: statements, fields and events.
    void WireStatusRules();

private:
    int CountStatusRows(const QString& statuses, const QVariant& currentRow);
    // The questions of the repair's save, then the write transaction of the status change.
    void BeginStatusWrite(TDataSet& ds);
    void EndStatusWrite(bool commit);
    bool FinishStatusWrite(TDataSet& ds, bool posted);
    // The first issue starts the repair's warranty (inside the status write).
    void StartWarranty(TDataSet& ds);

    bool m_firstStatusInsert = false;  // the first status of a new repair is being written
    std::unique_ptr<TWriteScope> m_stsWrite;  // a status write and the repair's last status
    int m_newStsID = 0;
    int m_newStsOrdN = 0;
};

TDMStatuses* StatusesPartOfDM();
inline constexpr TPartHandle<TDMStatuses> DMStatuses{&StatusesPartOfDM};
