#pragma once
// The data module's database maintenance: the optimisation of the tables, the compaction of the
// file, the deletion of the repairs of a period with their files, and the merging of duplicate
// records of a reference book (tbMergeRec lists the records to merge). Each runs on the file
// opened for this session alone (RunExclusive), and each writes in one transaction.
#include "core/dm/dmpart.h"
#include "platform/dataset/memdataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDMMaintenance : private TDataModulePart {
public:
    explicit TDMMaintenance(TDM& dm);

    // ---- the file opened for this session alone
    // No other session is connected to the file now, and none may be connected unlisted.
    bool DatabaseAlone();
    // What a run does after its work, for the busy window.
    enum class TStage { Compacting, Connecting };
    using TStageProc = std::function<void(TStage stage)>;
    // Opens the file for this session alone (keeping the others out), runs the work, compacts
    // the file when asked, and connects again shared however the work ends. NotAlone, with
    // nothing run, when another session connected in the meantime; NotCompacted when the work
    // was done and the compaction failed (its failure was shown).
    enum class TExclusiveRun { NotAlone, Done, NotCompacted };
    TExclusiveRun RunExclusive(const std::function<void()>& work, bool compact, const TStageProc& stage = {});

    // ---- optimisation
    // In one transaction: every repair's last status becomes that of its newest history row;
    // with delEmptySthDoc the warehouse documents without rows and money go, with
    // delNotUsedClnt the clients no repair, money row or document names; shop documents without
    // documents and money go; incoming movements lose their discount; the statuses are
    // numbered 1, 2, 3 ... in their present order.
    void OptimiseTables(bool delEmptySthDoc, bool delNotUsedClnt);
    // Rewrites the file without its free pages (on the exclusive connection). A failure is shown
    // ("Error: " and the reason) and leaves the file as it was.
    bool CompactDatabase();
    // Asked now and then while the file is rewritten; true stops the rewrite (tests).
    std::function<bool()> CompactionInterrupted;

    // ---- clean-up
    // A repair that stayed because some of its files could not be removed.
    struct TKeptRepair {
        QString number;  // the repair's N
        QStringList files;  // native paths
    };
    // The default period: from the first repair's date to two years before the last one's (not
    // before the first). False when there is no repair.
    bool CleanUpPeriod(QDate& first, QDate& last);
    // Deletes the repairs taken in from the first to the last day with everything that belongs
    // to them (one transaction each), then their folders. A repair whose files can't all be
    // removed stays; progress gets the percentage done after each repair.
    QList<TKeptRepair> DeleteRepairsOfPeriod(const QDate& first, const QDate& last,
                                             const std::function<void(int percent)>& progress = {});

    // ---- merging records of a book
    // The books, in the order of the settings window's list.
    enum TMergeBook { mbClients = 0, mbWorks = 1, mbDeviceTypes = 2, mbMakers = 3 };
    // The records to merge into the kept one: id (key) and nm (list text).
    TMemDataSet tbMergeRec{QStringLiteral("tbMergeRec")};
    // The list emptied and open (closed with open false).
    void ResetMergeList(bool open);
    // How a record of a book is listed: clients "name, phone, address", the others their name,
    // each followed by " [id:key]".
    QString MergeRecText(TMergeBook book, const QVariant& key);
    // In one transaction, every record of the list but the kept one: what names it names the
    // kept record instead (makers: the model documentation and the default maker too) and the
    // record goes. The book's table is read again and the list emptied.
    void MergeRecords(TMergeBook book, int kept);
};

TDMMaintenance* MaintenancePartOfDM();
inline constexpr TPartHandle<TDMMaintenance> DMMaintenance{&MaintenancePartOfDM};
