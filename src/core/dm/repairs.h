#pragma once
// The data module's repairs: the repair list qrDvc with its update object and the rules of a
// repair (checks, defaults, numbering, the conflict check, deletion with everything that
// belongs to it), the audit stamp and the calculated columns of a repair's lines. A repair's
// works and totals, materials, rights, labels and other data, the list's colour rules and the
// orders have parts of their own.
#include "core/dm/dmpart.h"
#include "core/writescope.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class IRepairCardBridge;

// The repair list's query: the write scope that its update object opens before it modifies a
// repair ends with the post, committed after the modify statements or rolled back when the
// write failed.
class TRepairQuery : public THZQuery {
public:
    using THZQuery::THZQuery;
    std::function<void()> AfterWrite;  // after every post, stored or not

protected:
    void InternalPost() override;
};

class TDMRepairs : private TDataModulePart {
public:
    explicit TDMRepairs(TDM& dm);
    ~TDMRepairs();

    TRepairQuery qrDvc{&m_db, QStringLiteral("qrDvc")};
    TUpdateSQL usDvc;
    TDataSource dsDvc{&qrDvc};
    // The repair as stored now (:DvcID): the conflict check and "is it still there".
    TReadOnlyQuery qrChkDvcRec{&m_db, QStringLiteral("qrChkDvcRec")};

    void StampModified(TDataSet& ds);
    QString AuditText(TDataSet& ds);
    // The calculated columns every work and goods line of a repair has: its amount after the
    // discount (price from priceField), the audit text and the flags text (the grids draw the flags).
    void CalcLineFields(TDataSet& ds, const QString& priceField);
    // The repair as stored now, in qrChkDvcRec (empty once another copy deleted it); the caller
    // closes it.
    TReadOnlyQuery& OpenStoredRepair(const QVariant& repairKey);
    // The repair with that key is stored (false once another copy deleted it).
    bool RepairStored(const QVariant& repairKey);

    void qrDvcBeforePost(TDataSet& ds);
    void qrDvcAfterInsert(TDataSet& ds);
    void qrDvcAfterPost(TDataSet& ds);
    void qrDvcAfterEdit(TDataSet& ds);
    void qrDvcBeforeDelete(TDataSet& ds);
    void qrDvcAfterDelete(TDataSet& ds);
    void qrDvcBeforeOpen(TDataSet& ds);
    void qrDvcAfterClose(TDataSet& ds);
    void qrDvcCalcFields(TDataSet& ds);
    void qrDvcDvcNmChange(TField& field);
    void qrDvc_Wrnt_Change(TField& field);

    // A save of the current repair that the rules make themselves inside a write of theirs
    // (the last status with a status change) asks its questions before that write begins:
    // the refusals, the card's pending edits and the conflict check. The save inside the write
    // asks nothing more. A repair being edited is left to its editor.
    void PrepareRuleSave();
    void EndRuleSave();
    bool RuleSavePrepared() const { return m_ruleSave.prepared; }
    // The write of a repair's row that changes the repair too (a status and the last status, a
    // label and the label list): the questions of the repair's save first, then one write for
    // both, returned. When the repair can't be saved or the write can't begin, the row's change
    // is undone (a failure reported) and the silent abort raised.
    std::unique_ptr<TWriteScope> BeginRepairRuleWrite(TDataSet& row);
    // Ends that write, committed or rolled back, and the prepared save with it.
    void EndRepairRuleWrite(std::unique_ptr<TWriteScope>& write, bool commit);

    // A new repair, its first status and a client made for it are one write, and so are an
    // edited repair and a client made for it: nothing of it is stored unless all of it is.
    bool RepairWriteOpen() const { return m_repairWrite != nullptr; }
    // The write of an edited repair: its scope is opened only once the repair as stored then is
    // still the version the conflict check accepted (compared under the write lock). When a
    // store of another copy came in between, nothing is written: the scope rolls back, the
    // check runs again with its dialog (no transaction open, no lock held), and the write is
    // tried anew. Inside a transaction that is not its own the scope is a savepoint and a store
    // in between fails the write. stamp turns false when the user kept the stored values.
    std::unique_ptr<TWriteScope> OpenCheckedRepairWrite(TDataSet& repair, bool& stamp);
    // Test hook: runs after the conflict check, just before each try of the repair's write.
    std::function<void()> BeforeCheckedRepairWrite;
    // The user kept the stored values in the write of a prepared save: no new audit stamp.
    void KeepStoredStamp() { m_ruleSave.stamp = false; }
    // Stamps the stored repair as changed now by the current user (a rule changed one of its
    // columns by a statement of its own); a failure is reported like a failed save (false).
    bool StampStoredRepair(const QVariant& repairKey);
    // The current repair row takes the values as stored now; the card reads them again and
    // takes them as the reference of its next conflict check.
    void ReReadRepair();
    // A rule of this copy wrote these columns of the stored repair while its row is being edited:
    // once the write is committed, the card takes their stored values as the reference of its
    // next conflict check (the write itself is no other user's change).
    void KeepOwnRepairWrite(const QVariant& repairKey, const QStringList& columns);

    // Once, when the whole module is built: statements, fields and events.
    void WireRepairRules();

    // Type and maker are required: the message, the card brought forward, the silent abort.
    // The card asks it before it lets the user leave, so that a refusal keeps the card open.
    void RefuseIncompleteRepair(TDataSet& ds);

private:
    void WireRepairQuery();
    // The card's part of a save: its pending edits go into the row, and an edited repair is
    // checked against the repair as stored now. False: the stored values won, with the other
    // user's audit stamp.
    bool AskCardBeforeSave(TDataSet& ds, bool editing);
    // Once the save's questions are answered: the write of a new repair (or of a repair with a
    // new client) begins, and the client is stored in it.
    void BeginRepairWrite(TDataSet& ds);
    // The write is given up: nothing of it stays, and the lists show what is stored.
    void AbandonRepairWrite();
    // The write of a repair just posted failed after the row's own statement (its first status,
    // its commit): the write is given up, and a new repair goes back to being added with what was
    // typed, for the user to store again (the history shows what is stored).
    void UndoPostedRepairWrite(TDataSet& ds);
    // The conflict check against the repair as stored now, with the dialog; false: the stored
    // values replaced the user's, with the other user's audit stamp.
    bool CheckAgainstStored(TDataSet& ds, IRepairCardBridge& card);
    // The repair as stored now differs from the version the check accepted (a deleted repair
    // does not: its write finds no row).
    bool StoredRepairMovedOn(const QVariant& repairKey, IRepairCardBridge& card);
    void usDvcBeforeModify();
    void usDvcAfterModify();

    struct RuleSave {
        bool prepared = false;
        bool stamp = true;
    };
    RuleSave m_ruleSave;
    std::unique_ptr<TWriteScope> m_checkedWrite;  // from before the modify statements to the end of the post
    QVariant m_deletedRepairKey;  // its folder goes once the rows are gone
    std::unique_ptr<TWriteScope> m_repairWrite;
    bool m_writingFirstStatus = false;  // the first status of a new repair is being written
    bool m_clientStored = false;  // a client was stored in the open repair write
    bool m_insertInWrite = false;  // the open repair write adds a new repair
    QString m_numberInWrite;  // the number drawn from the counter in the open repair write
};

TDMRepairs* RepairsPartOfDM();
inline constexpr TPartHandle<TDMRepairs> DMRepairs{&RepairsPartOfDM};
