/*
 * Extends the repair fixture so each warehouse test starts from one setup: C locale, the rouble
 * symbol, the warehouse datasets prepared and the operation rights applied. It also records the
 * lowest warehouse key as mainSth. Each builder inserts one row through fixture::InsertRow and
 * returns the new key. The warehouse, goods and work builders then refresh their dataset so the
 * new row is visible at once. Documents, movement rows and money rows are only inserted, so a test
 * reads them back itself. money formats a field the way the program shows amounts, under the
 * locale and symbol set here.
 */
#pragma once
// The repair fixture with the warehouse rules prepared as at start (operation fields and
// movement kinds, the materials switch), money shown with the symbol "₽" and numbers in the C
// form, and small builders of warehouses, goods, works, documents and their rows.
#include "insertrow.h"
#include "repairfixture.h"

#include "core/valuehelpers.h"

#include <QLocale>

class WarehouseFixture : public RepairFixture {
public:
    explicit WarehouseFixture(const QString& settingsText = QString()) : RepairFixture(settingsText)
    {
        // The C locale is the default for everything made after this, so the number texts the
        // tests compare use a dot as decimal point whatever the machine's locale is.
        QLocale::setDefault(QLocale::c());
        CurrencySymbol = QStringLiteral("₽");
        dm->PrepareSthDatasets();
        dm->ApplyWarehouseOpRights();
        // The lowest SthID among the warehouses present when the fixture starts; warehouses added
        // later get other keys and never change it.
        mainSth = scalar("SELECT Min(SthID) FROM Sth").toInt();
    }

    // Tables changed behind the datasets' back are read again.
    void reloadWarehouses()
    {
        dm->tbSth.Refresh();
        dm->tbSthWithUsrPrm.Refresh();
        // Rights are applied again after both refreshes, in the same order as in the constructor.
        dm->ApplyWarehouseOpRights();
    }

    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(dm->DB, sql, params); }

    int addWarehouse(const QString& name)
    {
        const int key = insert(QStringLiteral("INSERT INTO Sth (SthNm) VALUES (:pNm)"), {{QStringLiteral("pNm"), name}});
        // The refresh runs before the key is returned, so tbSth and tbSthWithUsrPrm already hold
        // the new warehouse when the test uses it.
        reloadWarehouses();
        return key;
    }

    int addGoods(const QString& name, const QVariant& article = QVariant(), bool folder = false)
    {
        const int key =
            insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop) VALUES (0, :pFld, :pNm, :pArt, 0)"),
                   {{QStringLiteral("pFld"), folder ? 1 : 0}, {QStringLiteral("pNm"), name}, {QStringLiteral("pArt"), article}});
        dm->tbTMC.Refresh();
        return key;
    }

    int addWork(const QString& name)
    {
        const int key =
            insert(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (0, 0, :pNm)"), {{QStringLiteral("pNm"), name}});
        dm->tbWrk.Refresh();
        return key;
    }

    // A document with its references (Null where not given).
    int addDocument(const QVariant& sthI, const QVariant& sthO, const QVariant& repair = QVariant(),
                    const QString& number = QString(), const QVariant& rate = QVariant(),
                    const QDateTime& date = QDateTime(QDate(2025, 5, 20), QTime(0, 0)))
    {
        return insert(
            QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO, Dvc, CurRate) VALUES (:pDt, :pN, :pI, :pO, :pDvc, :pRate)"),
            {{QStringLiteral("pDt"), date},
             {QStringLiteral("pN"), number.isEmpty() ? QVariant() : QVariant(number)},
             {QStringLiteral("pI"), sthI},
             {QStringLiteral("pO"), sthO},
             {QStringLiteral("pDvc"), repair},
             {QStringLiteral("pRate"), rate}});
    }

    // Unless given, a row has flags 1, an incoming price of 0, and Null discount and work.
    int addRow(int document, int goods, double quantity, double priceOut, const QVariant& discount = QVariant(),
               const QVariant& flags = 1, double priceIn = 0, const QVariant& work = QVariant())
    {
        return insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Dsc, Flgs, DvcWrk) "
                                     "VALUES (:pDoc, :pTMC, :pQnt, :pIn, :pOut, :pDsc, :pFlgs, :pWrk)"),
                      {{QStringLiteral("pDoc"), document},
                       {QStringLiteral("pTMC"), goods},
                       {QStringLiteral("pQnt"), quantity},
                       {QStringLiteral("pIn"), priceIn},
                       {QStringLiteral("pOut"), priceOut},
                       {QStringLiteral("pDsc"), discount},
                       {QStringLiteral("pFlgs"), flags},
                       {QStringLiteral("pWrk"), work}});
    }

    void addMoney(double amount, const QVariant& repair, const QVariant& document = QVariant())
    {
        // Every payment gets the same fixed date and time; only the amount, repair and document
        // vary.
        insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Dvc, TMCDoc) VALUES ('2025-05-20 10:00:00', :pAmt, :pDvc, :pDoc)"),
               {{QStringLiteral("pAmt"), amount}, {QStringLiteral("pDvc"), repair}, {QStringLiteral("pDoc"), document}});
    }

    // The field's value passes through NvlCurr and FmtMoney, so the text follows the C locale and
    // "₽" set in the constructor.
    static QString money(TField& field) { return FmtMoney(NvlCurr(field.Value())); }

    // Key of the lowest-keyed warehouse, set once in the constructor.
    int mainSth = 0;
};
