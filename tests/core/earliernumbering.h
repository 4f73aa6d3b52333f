#pragma once
// The numbering of orders and warehouse documents as earlier builds made it, before they had
// counters of their own: each numbered from its key by the statement that stores it; the keys of
// repairs, sales and money rows followed no counter.
#include <QString>

inline QString EarlierKeyNumbering()
{
    return QStringLiteral("DROP TRIGGER trOrd_Number; DROP TRIGGER trTMCDoc_Number; DROP TRIGGER trDvc_Key; "
                          "DROP TRIGGER trShopDoc_Key; DROP TRIGGER trCsh_Key; DROP TABLE NumCntr; "
                          "CREATE TRIGGER trOrd_Number AFTER INSERT ON Ord WHEN NEW.N IS NULL OR NEW.N = '' "
                          "BEGIN UPDATE Ord SET N = 'O-' || NEW.OrdID WHERE OrdID = NEW.OrdID; END; "
                          "CREATE TRIGGER trTMCDoc_Number AFTER INSERT ON TMCDoc WHEN NEW.N IS NULL OR NEW.N = '' "
                          "BEGIN UPDATE TMCDoc SET N = 'S-' || NEW.TMCDocID WHERE TMCDocID = NEW.TMCDocID; END;");
}
