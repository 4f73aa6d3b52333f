// The warehouse page shaped after the document's movement kind: which editors are bound to
// which of the document's fields, which columns of the rows show, what the user may change,
// and how the header's drop-down lists mark the rows the user's warehouse rights refuse.
#include "mainwindow/warehouse/warehousepage.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "controls/wudlorxdbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/clients.h"
#include "core/dm/money.h"
#include "core/dm/repairrights.h"
#include "core/dm/repairs.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/bookrequest.h"
#include "coreui/kit/pagehelpers.h"
#include "mainwindow/kit/rights.h"
#include "mainwindow/kit/tabshown.h"
#include "mainwindow/warehouse/docmoneypage.h"
#include "mainwindow/warehouse/warehouse_rs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Stands for a kind editor with no key. It counts as a receipt for the purchase columns, binds no
// warehouse field and hides the money tab.
constexpr int NoKind = -1;

// The field-change handlers of the document's repair and warehouse fields, cleared while the
// page writes those fields itself and put back when the scope ends, however it ends.
class TFieldChangesSuspended {
public:
    // Saves each named field's OnChange handler and leaves it null until destruction.
    TFieldChangesSuspended(TDataSet& ds, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TField& field = ds.FieldByName(QLatin1String(name));
            m_saved.push_back({&field, std::exchange(field.OnChange, nullptr)});
        }
    }
    // Puts each saved handler back. Copying is deleted so that the handlers are restored exactly
    // once.
    ~TFieldChangesSuspended()
    {
        for (auto& saved : m_saved)
            saved.field->OnChange = std::move(saved.handler);
    }
    TFieldChangesSuspended(const TFieldChangesSuspended&) = delete;
    TFieldChangesSuspended& operator=(const TFieldChangesSuspended&) = delete;

private:
    struct Saved {
        TField* field;
        std::function<void(TField&)> handler;
    };
    std::vector<Saved> m_saved;
};

// Sets the font on both the lookup editor and its inner editor, so the shown text is struck
// whatever font the inner one holds.
void setStruckOut(TwudloDBLookupEdit* edit, bool struck)
{
    QFont font = edit->font();
    font.setStrikeOut(struck);
    edit->setFont(font);
    QFont text = edit->Edit()->font();
    text.setStrikeOut(struck);
    edit->Edit()->setFont(text);
}

// A lookup editor let go of every binding.
void unbind(TwudloDBLookupEdit* edit)
{
    // Only the data binding is cleared here; callers clear the lookup source, field and display
    // themselves.
    edit->SetDataSource(nullptr);
    edit->SetDataField(QString());
}

// The link lists repairs by DvcID, shows clcDvcStr, and writes the chosen repair into the
// document's Dvc field.
void bindRepairs(TwudloDBLookupEdit* link)
{
    link->SetLookupField(QStringLiteral("DvcID"));
    link->SetLookupDisplay(QStringLiteral("clcDvcStr"));
    link->SetLookupSource(&DMWarehouseDocs->dsTMCDoc_Dvc);
    link->SetDataSource(&DMWarehouseDocs->dsTMCDocLst);
    link->SetDataField(QStringLiteral("Dvc"));
}

// Used for kind 3: the link lists warehouses and writes the chosen one into the document's SthI
// field, the receiving side.
void bindWarehouses(TwudloDBLookupEdit* link)
{
    link->SetLookupField(QStringLiteral("SthID"));
    link->SetLookupDisplay(QStringLiteral("SthNm"));
    link->SetLookupSource(&DMWarehouse->dsSth);
    link->SetDataSource(&DMWarehouseDocs->dsTMCDocLst);
    link->SetDataField(QStringLiteral("SthI"));
}

}  // namespace

// ---------------------------------------------------------------- the kind

void TWarehousePage::lcbSthMvTpChange(bool byUser)
{
    // Rebinds the header editors and the row columns for the chosen kind. Only when byUser is true
    // does it also write the document's fields and refresh the totals and rows.
    if (!DMWarehouseDocs)
        return;
    TDataSet& doc = DMWarehouseDocs->qrTMCDocLst;
    const bool hasDocument = doc.Active() && !doc.IsEmpty();
    const QVariant kindKey = lcbSthMvTp->KeyValue();
    const int kind = IsNullValue(kindKey) ? NoKind : kindKey.toInt();
    {
        // The handlers are suspended only while the document is open, because the fields can only
        // be looked up then. They are back before the totals refresh below.
        std::optional<TFieldChangesSuspended> suspended;
        if (doc.Active())
            suspended.emplace(doc, std::initializer_list<const char*>{"Dvc", "SthI", "SthO"});
        QVariant warehouse;
        if (hasDocument) {
            // The warehouse is read before the editors are unbound: SthO first, else SthI.
            // Whichever field the new kind uses receives it. Example: a document with SthI 3 and
            // SthO null, switched to kind 1, gets SthO 3 and a cleared SthI.
            warehouse = doc.FieldByName(QStringLiteral("SthO")).Value();
            if (IsNullValue(warehouse))
                warehouse = doc.FieldByName(QStringLiteral("SthI")).Value();
        }

        // While set, the kind editor's change handler in wireLookups does nothing, and the flag is
        // restored on any exit.
        const QScopedValueRollback<bool> setting(m_settingKind, true);
        // All bindings are dropped first, so no editor keeps writing to a field of the previous
        // layout while the fields are changed.
        lcbSth->SetDataSource(nullptr);
        lcbSth->SetDataField(QString());
        lcbLnk->SetLookupSource(nullptr);
        unbind(lcbLnk);
        lcbLnk->SetLookupField(QString());
        lcbLnk->SetLookupDisplay(QString());
        leTMCClnt->SetLookupSource(nullptr);
        leTMCClnt->SetDataSource(nullptr);
        leTMCClnt->setEnabled(false);

        // Column titles and the purchase columns.
        const bool prices = !HeldRight(Rights::HidePurchasePrices);
        TwudloColumn* curPrcIn = rowColumn("CurPrcIn");
        TwudloColumn* prcIn = rowColumn("PrcIn");
        TwudloColumn* amntIn = rowColumn("clcAmntIn");
        if (kind == 3) {
            prcIn->SetTitle(frm_main::rs109);
            amntIn->SetTitle(frm_main::rs111);
        } else {
            prcIn->SetTitle(frm_main::rs108.text() + QLatin1Char('|') + CurrencySymbol);
            curPrcIn->SetTitle(frm_main::rs108.text() + QLatin1Char('|') + Cfg().edACurNm);
            amntIn->SetTitle(frm_main::rs110);
        }
        // (The grid shows each column wide enough for every line of its title.)

        const bool receipt = kind == 0 || kind == 4 || kind == NoKind;
        const bool issue = kind == 1 || kind == 2 || kind == 5;
        curPrcIn->SetVisible(receipt && prices);
        prcIn->SetVisible((receipt || kind == 3) && prices);
        amntIn->SetVisible((receipt || kind == 3) && prices);
        rowColumn("Dsc")->SetVisible(issue);
        rowColumn("Nts")->SetVisible(issue);
        // The ellipsis gives issue rows an edit button on the output amount, which the rows'
        // edit-button handler answers. The column stays read-only for typing.
        rowColumn("clcAmntOut")->SetButtonStyle(issue ? cbsEllipsis : cbsAuto);
        rowColumn("clcAmntOut")->SetReadOnly(true);
        lbCurRate->setVisible(receipt);
        dbeCurRate->setVisible(receipt);

        // The link and the warehouse.
        lcbLnk->setVisible(kind == 2 || kind == 3 || kind == 4);
        lcbLnk->SetDirectInput(kind != 3);
        if (kind == 2 || kind == 4)
            bindRepairs(lcbLnk);
        else if (kind == 3)
            bindWarehouses(lcbLnk);
        // Kinds 0 and 4 bind lcbSth to SthI, and kinds 1, 2, 3 and 5 bind it to SthO. With NoKind
        // the warehouse editor stays unbound.
        QString warehouseField;
        if (kind == 0 || kind == 4)
            warehouseField = QStringLiteral("SthI");
        else if (kind != NoKind)
            warehouseField = QStringLiteral("SthO");

        // The client: the document's own (receipts and write-offs), the linked repair's, or none.
        if (kind == 0 || kind == 1) {
            if (DMClients)
                leTMCClnt->SetLookupSource(&DMClients->dsClnt);
            leTMCClnt->SetDataSource(&DMWarehouseDocs->dsTMCDocLst);
            leTMCClnt->SetDataField(QStringLiteral("Clnt"));
            leTMCClnt->setEnabled(HeldRight(Rights::ClientsBook));
        } else if (kind == 2 || kind == 4) {
            if (DMClients)
                leTMCClnt->SetLookupSource(&DMClients->dsClnt);
            leTMCClnt->SetDataSource(&DMWarehouseDocs->dsTMCDoc_Dvc);
            leTMCClnt->SetDataField(QStringLiteral("Clnt"));
        } else if (kind == 5) {
            leTMCClnt->SetKeyValue(QVariant());
        }

        // The fields the chosen kind sets; the document goes into edit first.
        if (byUser && hasDocument && kind != NoKind) {
            if (doc.State() != dsEdit && doc.State() != dsInsert)
                doc.Edit();
            TField& repair = doc.FieldByName(QStringLiteral("Dvc"));
            TField& receiving = doc.FieldByName(QStringLiteral("SthI"));
            TField& issuing = doc.FieldByName(QStringLiteral("SthO"));
            TField& client = doc.FieldByName(QStringLiteral("Clnt"));
            // Gives the current row's DvcID of the repairs list, or null while that list is closed
            // or empty.
            const auto currentRepair = [] {
                TDataSet& repairs = DMRepairs->qrDvc;
                return repairs.Active() && !repairs.IsEmpty() ? repairs.FieldByName(QStringLiteral("DvcID")).Value() : QVariant();
            };
            // Each case clears the sides the kind does not use. Kinds 0, 1 and 5 keep the client;
            // kinds 2, 3 and 4 clear it.
            switch (kind) {
            case 0:
                repair.Clear();
                issuing.Clear();
                receiving.SetValue(warehouse);
                break;
            case 1:
            case 5:
                repair.Clear();
                receiving.Clear();
                issuing.SetValue(warehouse);
                break;
            case 2:
                receiving.Clear();
                repair.SetValue(currentRepair());
                client.Clear();
                issuing.SetValue(warehouse);
                break;
            case 3:
                repair.Clear();
                issuing.SetValue(warehouse);
                // The receiving side is what FindSthWithOps returns for the operation list {0} and
                // the issuing warehouse.
                receiving.SetValue(DMWarehouseKinds->FindSthWithOps({0}, NvlInt(warehouse)));
                client.Clear();
                break;
            case 4:
                issuing.Clear();
                repair.SetValue(currentRepair());
                client.Clear();
                receiving.SetValue(warehouse);
                break;
            default:
                break;
            }
        }
        // Switches the page control back to the rows page.
        nbTMCDocTbl->setCurrentWidget(nbpTMCDocTbl);

        // lcbSth is rebound only after the fields are written, so it shows the new value at once.
        if (!warehouseField.isEmpty()) {
            lcbSth->SetDataField(warehouseField);
            lcbSth->SetDataSource(&DMWarehouseDocs->dsTMCDocLst);
        }
        // Runs while the handlers are still suspended and the kind flag is still set.
        ApplyTMCDocEditState();
    }
    if (byUser)
        RefreshIfActive(DMWarehouseDocs->qrTMCDoc_Ttl);
    // The client book button needs the client editor enabled and writable, and the books
    // available.
    btTMCClntFromHB->setEnabled(leTMCClnt->isEnabled() && !leTMCClnt->ReadOnly() && BooksAvailable());

    // The rows' calculated columns follow the new kind.
    TDataSet& rows = DMWarehouseDocs->qrTMCDoc_Tbl;
    // Pending row edits are posted and the rows are reread so their calculated columns follow the
    // new kind. A document still being inserted is skipped.
    if (byUser && doc.State() != dsInsert && rows.Active() && !rows.IsEmpty()) {
        PostIfEditing(rows);
        rows.Refresh();
    }
}

// ---------------------------------------------------------------- what may be changed

void TWarehousePage::ApplyTMCDocEditState()
{
    // Works out what may be changed from the document's clcAllow, the repair edit right and the
    // kind. It also decides whether the money tab shows and whether rows may be loaded from a
    // file.
    if (!DMWarehouseDocs || !DMRepairRights)
        return;
    TDataSet& doc = DMWarehouseDocs->qrTMCDocLst;
    const bool open = doc.Active();
    const bool allow = open && !doc.IsEmpty() && NvlBool(doc.FieldByName(QStringLiteral("clcAllow")).Value());
    const bool canEdit = DMRepairRights->CanEditRepair(Rights::NoEditOfIssuedRepair, TRepairPage::Warehouse);
    const QVariant kindKey = lcbSthMvTp->KeyValue();
    const int kind = IsNullValue(kindKey) ? NoKind : kindKey.toInt();

    bool editable = canEdit && allow;
    bool struck = false;
    // A document in edit or insert always stays editable, so it can be corrected. The struck-out
    // kind, warehouse and link then show that the rights or clcAllow would refuse it.
    if (open && (doc.State() == dsEdit || doc.State() == dsInsert)) {
        // A new or changed document may be changed until it is right; the kind shows struck out
        // while the user's rights would refuse it.
        struck = !(canEdit && allow);
        editable = true;
    }
    for (TwudloDBLookupEdit* edit : {lcbSthMvTp, lcbSth, lcbLnk})
        setStruckOut(edit, struck);

    for (QWidget* control :
         std::initializer_list<QWidget*>{lcbSth, deDocDt, dbeDocN, dbeCurRate, gbTMCNts, btAddTMCMv, btDelTMCMv, btCopySumTMCMv})
        control->setEnabled(editable);
    // The date editor is disabled in two ways: the widget itself, and its own enabled flag, which
    // deDocDtEnter checks before putting the document into edit.
    deDocDt->SetEnabled(editable);
    m_rowsEditable = editable;
    dbgTMCDocTbl->setEnabled(editable);
    dbgTMCDocTbl->viewport()->update();
    // Holding NoEditOfIssuedRepair also locks the link, however editable the document is.
    lcbLnk->setEnabled(editable && !HeldRight(Rights::NoEditOfIssuedRepair));
    btAddTMCDoc->setEnabled(!DMWarehouseKinds->NoSthOpsAllowed());

    const bool money = HeldRight(TTMCDocMoneyPage::ViewRight());
    const bool moneyRows = DMMoney && DMMoney->qrTMCDoc_Csh.Active() && !DMMoney->qrTMCDoc_Csh.IsEmpty();
    bool moneyTab = false;
    bool load = false;
    // Kinds 0 and 1 show the money tab with the view right alone. Kinds 2, 3, 4 and 5 also need
    // money rows to exist. NoKind hides it. Only kinds 0 and 4 may load rows.
    switch (kind) {
    case 0:
    case 4:
        moneyTab = kind == 0 ? money : money && moneyRows;
        load = editable && canEdit;
        break;
    case 1:
        moneyTab = money;
        break;
    case 2:
    case 3:
    case 5:
        moneyTab = money && moneyRows;
        break;
    default:
        break;
    }
    const int moneyIndex = pcTMCDoc->indexOf(tsTMCDocMny);
    // The tab is left before it is hidden, and pcTMCDocTag is saved and put back so the switch is
    // not recorded.
    if (!moneyTab && pcTMCDoc->currentIndex() == moneyIndex) {
        const int tag = pcTMCDocTag;  // a tab hidden by the program is not the user's choice
        pcTMCDoc->SetActivePage(tsTMCDoc);
        pcTMCDocTag = tag;
    }
    SetTabShown(*pcTMCDoc, moneyIndex, moneyTab);
    // Without a kind, any open, non-empty document may be deleted regardless of the edit rights.
    btDelTMCDoc->setEnabled(kind == NoKind ? open && !doc.IsEmpty() : editable);
    // The kind cannot be changed for kind 5 or while there is no kind.
    lcbSthMvTp->setEnabled(kind != NoKind && kind != 5 && editable);
    m_rowsLoadable = load;
    // The barcode and file buttons also need their windows.
    UpdateCommandAvailability();
}

// ---------------------------------------------------------------- the drop-down lists

bool TWarehousePage::kindRowAllowed(TDataSet& kinds)
{
    // Each kind row is tested against the warehouse currently chosen in lcbSth.
    return DMWarehouseKinds->SthMvTpAllowed(kinds.FieldByName(QStringLiteral("ID")).Value(), lcbSth->KeyValue());
}

// Puts the warehouse row in the SthMvAllowed argument the kind uses. It is the receiving slot for
// kinds 0 and 4 and the issuing slot for kinds 1, 2, 3 and 5. The chosen link fills the repair
// slot for kind 2 and the receiving slot for kind 3.
bool TWarehousePage::warehouseRowAllowed(TDataSet& warehouses)
{
    const QVariant kindKey = lcbSthMvTp->KeyValue();
    if (IsNullValue(kindKey))
        return false;
    const QVariant row = warehouses.FieldByName(QStringLiteral("SthID")).Value();
    TDMWarehouseKinds& rules = *DMWarehouseKinds;
    switch (kindKey.toInt()) {
    case 0:
    case 4:
        return rules.SthMvAllowed(row, QVariant(), QVariant(), QVariant());
    case 1:
        return rules.SthMvAllowed(QVariant(), row, QVariant(), QVariant());
    case 2:
        return rules.SthMvAllowed(QVariant(), row, QVariant(), lcbLnk->KeyValue());
    case 3:
        return rules.SthMvAllowed(lcbLnk->KeyValue(), row, QVariant(), QVariant());
    case 5: {
        // A shop write-off: the row as issuing warehouse for the document's own sale (any sale
        // while it names none).
        TDataSet& doc = DMWarehouseDocs->qrTMCDocLst;
        QVariant sale = doc.Active() && !doc.IsEmpty() ? doc.FieldByName(QStringLiteral("ShopDoc")).Value() : QVariant();
        // A document with no ShopDoc passes 0 as the sale.
        if (IsNullValue(sale))
            sale = 0;
        return rules.SthMvAllowed(QVariant(), row, sale, QVariant());
    }
    default:
        return false;
    }
}

// Tests each link row with lcbSth's warehouse in the slot the kind uses. Kinds without a link list
// accept every row.
bool TWarehousePage::linkRowAllowed(TDataSet& links)
{
    const QVariant kindKey = lcbSthMvTp->KeyValue();
    if (IsNullValue(kindKey))
        return false;
    switch (kindKey.toInt()) {
    case 2:
        return DMWarehouseKinds->SthMvAllowed(QVariant(), lcbSth->KeyValue(), QVariant(),
                                              links.FieldByName(QStringLiteral("DvcID")).Value());
    case 3:
        return DMWarehouseKinds->SthMvAllowed(links.FieldByName(QStringLiteral("SthID")).Value(), lcbSth->KeyValue(), QVariant(),
                                              QVariant());
    case 4:
        return DMWarehouseKinds->SthMvAllowed(lcbSth->KeyValue(), QVariant(), QVariant(),
                                              links.FieldByName(QStringLiteral("DvcID")).Value());
    default:
        return true;
    }
}

void TWarehousePage::wireLookups()
{
    // A row the user's rights refuse is grey, italic and struck out.
    lcbSthMvTp->OnGetGridCellProps = [this](TField& field, QFont& font, QColor&) {
        // Kind rows are marked only while the page is shown.
        if (!m_shown || !DMWarehouseKinds)
            return;
        // SetGrayedLook gets a throwaway colour, so only the font of the grid cell changes.
        QColor ignored;
        SetGrayedLook(kindRowAllowed(field.DataSet()), font, ignored);
    };
    lcbSth->OnGetGridCellProps = [this](TField& field, QFont& font, QColor&) {
        if (!DMWarehouseKinds)
            return;
        QColor ignored;
        SetGrayedLook(warehouseRowAllowed(field.DataSet()), font, ignored);
    };
    lcbLnk->OnGetGridCellProps = [this](TField& field, QFont& font, QColor&) {
        if (!DMWarehouseKinds)
            return;
        QColor ignored;
        SetGrayedLook(linkRowAllowed(field.DataSet()), font, ignored);
    };
    // A shop write-off is made by the shop only; without right 40 no document is tied to a repair
    // by hand.
    lcbSthMvTp->OnLookupAcceptRecord = [](TDataSet& kinds, bool& accept) {
        const int kind = NvlInt(kinds.FieldByName(QStringLiteral("ID")).Value());
        accept = kind != 5 && !(HeldRight(Rights::NoEditOfIssuedRepair) && (kind == 2 || kind == 4));
    };
    // Changes made while the page sets the kind itself are ignored. A user's change runs through
    // RunShowingErrors, so an error it raises is handled there.
    lcbSthMvTp->OnChangedKeyValue = [this](TwudloCustomDBLookupEdit&) {
        if (!m_settingKind)
            RunShowingErrors([this] { lcbSthMvTpChange(true); });
    };
}
