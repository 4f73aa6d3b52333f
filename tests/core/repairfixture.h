#pragma once
// A connected data module on a new database in a temporary folder, with a device type, a maker
// and a second user, and the prompts answered by the test.
#include "programfolder.h"

#include "core/cfgsettings.h"
#include "core/frm_dm.h"
#include "core/usrprm.h"
#include "platform/clock.h"

#include <memory>

class RepairFixture : public TestProgramFolder {
public:
    // settingsText: the program settings stored in Cfg before connecting; counter: Cfg.DocCntr.
    explicit RepairFixture(const QString& settingsText = QString(), int counter = 1)
    {
        answer = mrYes;
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            db::Statement cfg(database, QStringLiteral("UPDATE Cfg SET Data = :pData, DocCntr = :pCntr"));
            cfg.bind(QStringLiteral("pData"), settingsText);
            cfg.bind(QStringLiteral("pCntr"), counter);
            cfg.execute();
            database.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон')"));
            database.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Acme')"));
            database.exec(QStringLiteral("INSERT INTO Usr (UsrNm, Enabled, SubDiv, FltrOn) VALUES ('Петров', 1, 1, 0)"));
        }
        CurrentUserName = QStringLiteral("Петров");
        CurrentUserRights->Clear();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->ConnectDB({}, false, false);
        dm->qrDvc.Open();
        typeKey = scalar("SELECT DvcTpID FROM DvcTp").toInt();
        makerKey = scalar("SELECT BrndID FROM Brnd").toInt();
        userKey = scalar("SELECT UsrID FROM Usr WHERE UsrNm = 'Петров'").toInt();
    }
    ~RepairFixture()
    {
        dm.reset();
        DM = nullptr;
        CurrentUserRights->Clear();
        SetCurrentDateTimeForTests(QDateTime());
    }

    QVariant scalar(const char* sql, const QVariantMap& params = {})
    {
        return db::scalar(dm->DB, QString::fromUtf8(sql), params);
    }
    int count(const char* sql, const QVariant& key) { return scalar(sql, {{QStringLiteral("pKey"), key}}).toInt(); }
    void exec(const char* sql) { dm->DB.exec(QString::fromUtf8(sql)); }

    // A new repair of the fixture's type and maker, saved.
    int newRepair()
    {
        TDataSet& ds = dm->qrDvc;
        ds.Append();
        ds.FieldByName(QStringLiteral("DvcTp")).SetValue(typeKey);
        ds.FieldByName(QStringLiteral("Brnd")).SetValue(makerKey);
        ds.Post();
        return ds.FieldByName(QStringLiteral("DvcID")).AsInteger();
    }

    std::unique_ptr<TDM> dm;
    int typeKey = 0;
    int makerKey = 0;
    int userKey = 0;
};
