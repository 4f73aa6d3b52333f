#pragma once
// The data module's connection and settings: the one database connection of the program,
// connecting (the version and write checks, then the shared tables in their order) and
// disconnecting, the program settings kept in Cfg and the numbering of new repairs.
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <QString>
#include <exception>
#include <functional>

using TProgressProc = std::function<void(const QString& text)>;

class TDMConnection {
public:
    explicit TDMConnection(TDM& dm);
    ~TDMConnection();

    db::Database DB;

    void ConnectDB(const TProgressProc& progress, bool reconnect, bool exclusive);
    void DisconnectDB();
    void DBAfterConnect(const TProgressProc& progress = {});
    void CheckDBWritable();
    // The interface language stored in the program settings (Cfg), read straight from the
    // database before its tables are opened; the desktop's when it can't be read.
    int StoredLanguageSetting();
    int ConnectedSessionCount();
    // The application's exception handler: the busy window goes, the message is shown.
    void OnAppException(const std::exception& e);
    // Creates the settings window when it does not exist (installed by the settings window
    // before any data module is built).
    static inline std::function<void()> CreateCfgWindowIfMissing;

    // Set after connecting.
    bool DBReadOnly = false;
    int RepairCount = 0;
    QString DBID;
    // The rate of the newest document with a rate (1 with none), then of each document saved
    // with one: new documents start with it.
    double LastCurRate = 1.0;
    // The number the write test stores (0..99); tests replace it.
    std::function<int()> DrawROChk;

    // ---- the program settings in the one row of Cfg, and repair numbering
    void LoadCfgFromDB(bool reopen);
    void SaveCfgToDB();
    QString GetNewDocN();

    THZTable tbCfg{&DB, QStringLiteral("Cfg"), QStringLiteral("tbCfg")};
    TReadOnlyQuery qrDBInfo{&DB, QStringLiteral("qrDBInfo")};
    TReadOnlyQuery qrLastCurRate{&DB, QStringLiteral("qrLastCurRate")};

private:
    void OpenShared(const TProgressProc& progress);
    TDM& m_dm;
};

TDMConnection* ConnectionPartOfDM();
inline constexpr TPartHandle<TDMConnection> DMConnection{&ConnectionPartOfDM};
