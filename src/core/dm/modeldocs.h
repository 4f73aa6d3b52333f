#pragma once
// The data module's model documentation: the entries by maker and model, each owning the
// folder Files/MdlDoc/<key>/ of the program folder, made when the entry is saved and removed
// with all it holds when the entry is deleted. The folder is moved aside for the entry's
// delete and removed only once the row is gone; a delete that fails puts it back.
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"

#include <QString>
#include <QVariant>
#include <functional>

// The entries' query: told just before a delete's write and once it is over, stored or not.
class TModelDocQuery : public THZQuery {
public:
    using THZQuery::THZQuery;
    std::function<void()> BeforeDeleteWrite;
    std::function<void(bool deleted)> AfterDeleteWrite;

protected:
    void InternalDelete() override;
};

class TDMModelDocs : private TDataModulePart {
public:
    explicit TDMModelDocs(TDM& dm);

    TModelDocQuery qrMdlDoc{&m_db, QStringLiteral("qrMdlDoc")};

    // The folder of a model documentation entry: MdlDocDir, its key and "/"; empty for no key.
    static QString MdlDocFolder(const QVariant& key);
    // Creates the entry's folder when it is missing; false when it could not be made.
    bool EnsureMdlDocFolder(const QVariant& key);
    void qrMdlDocAfterPost(TDataSet& ds);
    void qrMdlDocBeforeDelete(TDataSet& ds);

    // Once, when the whole module is built: fields and events.
    void WireModelDocRules();

private:
    // The entry's folder could go with all it holds (missing, a link, or a folder of ours whose
    // every folder may be changed).
    static bool MdlDocFolderRemovable(const QVariant& key);
    // The delete's write: the folder is moved aside first (refused with the message when it
    // can't be), then removed once the row is gone or put back when it stays.
    void SetFolderAside();
    void FinishFolderRemoval(bool deleted);
    // The folder's name while its entry is being deleted; empty while none is.
    QString m_asideName;
    QVariant m_deletingKey;
};

TDMModelDocs* ModelDocsPartOfDM();
inline constexpr TPartHandle<TDMModelDocs> DMModelDocs{&ModelDocsPartOfDM};
