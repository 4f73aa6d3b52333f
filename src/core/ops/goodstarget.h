#pragma once
// The rows goods go into, named by the caller that knows them: the rows of a warehouse
// document, or the materials (or works) of a repair. The target names its document or repair by
// key as well, so that goods chosen in a window that stays open land there even when the page
// that asked has been left meanwhile and its rows were closed: the add opens them again for the
// time it runs.
#include <QList>
#include <QVariant>

class TDataSet;

struct TGoodsTarget {
    enum class TKind {
        None,  // nothing is added
        DocumentRows,  // the rows of a warehouse document
        RepairMaterials,  // the materials of a repair
        RepairWorks  // the works of a repair
    };
    TKind kind = TKind::None;
    // The list whose current row is the document or the repair (the documents list: its kind
    // decides what a scan adds; the repairs: its number names the write-off documents).
    TDataSet* owner = nullptr;
    // The document's or the repair's key; Null for a repair being entered (the current row).
    QVariant ownerKey;
    // The document's rows, the repair's materials or works.
    TDataSet* rows = nullptr;
    // The repair's write-off documents (one per warehouse), for its materials.
    TDataSet* documents = nullptr;
    // The warehouse the document's editor shows, for its rows.
    QVariant warehouse;
};

// The rows of the document the documents list stands on.
TGoodsTarget DocumentRowsTarget(TDataSet& documentList, TDataSet& rows, const QVariant& warehouse);
// The materials of the repair the repairs list stands on, with its write-off documents.
TGoodsTarget RepairMaterialsTarget(TDataSet& repairs, TDataSet& documents, TDataSet& materials);
// The works of the repair the repairs list stands on.
TGoodsTarget RepairWorksTarget(TDataSet& repairs, TDataSet& works);

// For the time it lives, the target's list stands on its document or repair and its rows (and
// documents) are open; what it opened is closed again afterwards.
class TGoodsTargetOpened {
public:
    explicit TGoodsTargetOpened(const TGoodsTarget& target);
    ~TGoodsTargetOpened();
    TGoodsTargetOpened(const TGoodsTargetOpened&) = delete;
    TGoodsTargetOpened& operator=(const TGoodsTargetOpened&) = delete;

    // The target is there to take goods (its document or repair was found).
    bool Ready() const { return m_ready; }

private:
    void open(TDataSet* dataSet);

    QList<TDataSet*> m_opened;  // in the order opened
    bool m_ready = false;
};
