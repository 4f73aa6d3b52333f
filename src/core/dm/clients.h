#pragma once
// The data module's clients and the repair card's look-ups: the client book with the search of
// the card, the own branches, device types, makers, warranty units and the model hint list.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

#include <QString>
#include <QVariant>
#include <optional>

class TDMClients : private TDataModulePart {
public:
    explicit TDMClients(TDM& dm);

    THZTable tbClnt{&m_db, QStringLiteral("Clnt"), QStringLiteral("tbClnt")};
    THZTable tbSelf{&m_db, QStringLiteral("SubDiv"), QStringLiteral("tbSelf")};
    THZTable tbWrntUnt{&m_db, QStringLiteral("WrntUnt"), QStringLiteral("tbWrntUnt")};
    THZTable tbBrnd{&m_db, QStringLiteral("Brnd"), QStringLiteral("tbBrnd")};
    THZTable tbDvcTp{&m_db, QStringLiteral("DvcTp"), QStringLiteral("tbDvcTp")};
    TDataSource dsClnt{&tbClnt};
    TDataSource dsDvcTp{&tbDvcTp};
    TDataSource dsBrnd{&tbBrnd};
    TDataSource dsSelf{&tbSelf};
    TDataSource dsWrntUnt{&tbWrntUnt};
    // The distinct non-empty models of all repairs with their maker and type; narrowed to a type
    // and a maker by SetModelHintFilter (core/dm/modelhints.h). Tag 1 = refresh before use.
    TReadOnlyQuery qrSelectDvcMdl{&m_db, QStringLiteral("qrSelectDvcMdl")};
    TDataSource dsSelectDvcMdl{&qrSelectDvcMdl};

    // The client whose name, address, phone and e-mail equal the texts, ignoring case; an empty
    // text matches an empty or Null value. Null when there is none (the lowest key when several).
    QVariant FindClientKey(const QString& nm, const QString& adr, const QString& tel, const QString& eml);
    // Opens a query of the clients whose name or phone contains the typed part (the texts are
    // bound, their wildcards taken literally); false when both texts are empty.
    bool OpenClientSearch(TQuery& query, const QString& nm, const QString& tel);
    // The keys of the clients whose text in the book's field (Nm, Adr, Tel) contains the typed
    // text, in the book's order, found in the book as read: the clients a LIKE on the database
    // would find. None (nullopt) when the book may differ from the database (written since it
    // was read, a row in edit), the database's LIKE folds otherwise, or more than atMost match.
    std::optional<QList<qint64>> ClientKeysContaining(const QString& field, const QString& typed, int atMost);

    // A client typed on the repair card that the book does not hold yet. It is not stored at
    // once: the repair's save stores it in the repair's own write, so that a refused, cancelled
    // or failed save leaves no client behind.
    struct TNewClient {
        QString nm, adr, tel, eml;
        QVariant wdsc, tdsc;
    };
    void SetPendingClient(const TNewClient& client);
    void ClearPendingClient() { m_pendingClient.reset(); }
    bool HasPendingClient() const { return m_pendingClient.has_value(); }
    // Inside the repair's write: appends the pending client to the book and gives its key; Null
    // when the book could not store it (the book has reported why).
    QVariant StorePendingClient();

private:
    std::optional<TNewClient> m_pendingClient;
};

TDMClients* ClientsPartOfDM();
inline constexpr TPartHandle<TDMClients> DMClients{&ClientsPartOfDM};
