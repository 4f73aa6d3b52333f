#pragma once
// The data module's model documentation: the entries by maker and model, each owning the
// folder Files/MdlDoc/<key>/ of the program folder, made when the entry is saved and removed
// with all it holds when the entry is deleted.
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"

#include <QString>
#include <QVariant>

class TDMModelDocs : private TDataModulePart {
public:
    explicit TDMModelDocs(TDM& dm);

    THZQuery qrMdlDoc{&m_db, QStringLiteral("qrMdlDoc")};

    // The folder of a model documentation entry: MdlDocDir, its key and "/"; empty for no key.
    static QString MdlDocFolder(const QVariant& key);
    // Creates the entry's folder when it is missing; false when it could not be made.
    bool EnsureMdlDocFolder(const QVariant& key);
    // Removes the entry's folder with all it holds, never following a link out of it; true
    // when the folder is gone (or never was).
    bool RemoveMdlDocFolder(const QVariant& key);
    void qrMdlDocAfterPost(TDataSet& ds);
    void qrMdlDocBeforeDelete(TDataSet& ds);

    // Once, when the whole module is built: fields and events.
    void WireModelDocRules();
};

TDMModelDocs* ModelDocsPartOfDM();
inline constexpr TPartHandle<TDMModelDocs> DMModelDocs{&ModelDocsPartOfDM};
