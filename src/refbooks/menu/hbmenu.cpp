/*
 * Runs the reference-book menu. Each entry of MenuItems is registered as a command under its name
 * with the right it needs. Its handler builds a show info for the flat book, the tree book or the
 * users window and shows it on the menu's window. A command does nothing without DMConnection and
 * runs inside RunShowingErrors. The books are created once and reused through their global
 * pointers. InstallReferenceBookMenu also provides the card's picking services, with the menu as
 * their owner.
 */
#include "refbooks/menu/hbmenu.h"
#include "platform/dataset/prompter.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/labels.h"
#include "core/dm/modeldocs.h"
#include "core/dm/money.h"
#include "core/dm/otherdata.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousekinds.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "core/writescope.h"
#include "coreui/cardservices.h"
#include "coreui/commands.h"
#include "coreui/kit/analogues.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/shellservices.h"
#include "platform/nullvalue.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/frm_usrs.h"
#include "refbooks/hbshared.h"
#include "refbooks/menu/cardbookpicker.h"

#include <QFontMetrics>
#include <QScopeGuard>

namespace {

// Created on first use with this owner as parent; later calls reuse it whatever owner they pass.
TfrmHdBk& flatBook(QWidget* owner)
{
    if (!frmHdBk)
        frmHdBk = new TfrmHdBk(owner);
    return *frmHdBk;
}

TfrmTreeHB& treeBook(QWidget* owner)
{
    if (!frmTreeHB)
        frmTreeHB = new TfrmTreeHB(owner);
    return *frmTreeHB;
}

// The captions are resolved when the book is opened, in the order given, to pair one by one with
// the field list.
QStringList texts(std::initializer_list<const ResourceString*> strings)
{
    QStringList list;
    for (const ResourceString* s : strings)
        list << s->text();
    return list;
}

// The book's answer is passed back, though no menu handler uses it.
QVariant showFlat(QWidget* owner, const THdBkShowInfo& info)
{
    QVariant value;
    flatBook(owner).ShowHdBkInfo(info, value);
    return value;
}

// A grid column whose button runs a command for the book's current row, for one opening: the
// grid's button event is replaced on the way in and put back on the way out.
THdBkAction buttonColumnHook(std::function<int(TfrmHdBk& book)> column, std::function<void(TfrmHdBk& book)> command)
{
    // Show and close arrive as separate calls of one copied closure, so the saved handler and the
    // column index live in shared pointers that every copy sees.
    auto saved = std::make_shared<TCustomWudloDBGrid::TNotifyEvent>();
    auto index = std::make_shared<int>(-1);
    return [=](TfrmHdBk& book, int action) {
        if (action == hbaShow) {
            *index = column(book);
            *saved = book.dbg->OnEditButtonClick;
            // The book is captured by reference; the handler is only installed between the show
            // and close stages of that book.
            book.dbg->OnEditButtonClick = [=, &book](TCustomWudloDBGrid& grid) {
                // Buttons of other columns go on to the handler the grid had before, if it had
                // one.
                if (grid.SelectedIndex() == *index)
                    command(book);
                else if (*saved)
                    (*saved)(grid);
            };
        } else if (action == hbaClosed) {
            // Putting the saved handler back keeps a later opening without this hook from running
            // the command.
            book.dbg->OnEditButtonClick = *saved;
        }
    };
}

}  // namespace

TReferenceBookMenu::TReferenceBookMenu(QWidget& window) : QObject(&window), m_window(window) { registerCommands(); }

namespace {
// The menu's items: name, what it runs, the right it needs (-1 none).
struct TMenuItem {
    // The command's name, also the object name the menu knows the item by.
    const char* name;
    void (TReferenceBookMenu::*run)();
    int right;
};
// ItemNames lists the entries in this order; -1 marks an entry needing no right.
const TMenuItem MenuItems[] = {
    {"miSelf", &TReferenceBookMenu::miSelfClick, -1},
    {"miUsrs", &TReferenceBookMenu::miUsrsClick, Rights::UsersBook},
    {"miDvcSts", &TReferenceBookMenu::miDvcStsClick, -1},
    {"miMdlDoc", &TReferenceBookMenu::miMdlDocClick, -1},
    {"miClnt", &TReferenceBookMenu::miClntClick, Rights::ClientsBook},
    {"miBrnd", &TReferenceBookMenu::miBrndClick, -1},
    {"miDevTp", &TReferenceBookMenu::miDevTpClick, -1},
    {"miSth", &TReferenceBookMenu::miSthClick, Rights::WarehousesBook},
    {"miDestPay", &TReferenceBookMenu::miDestPayClick, -1},
    {"miCmpl", &TReferenceBookMenu::miCmplClick, -1},
    {"miADt", &TReferenceBookMenu::miADtClick, -1},
    {"miLbls", &TReferenceBookMenu::miLblsClick, -1},
    {"miSNBLst", &TReferenceBookMenu::miSNBLstClick, -1},
    {"miDmg", &TReferenceBookMenu::miDmgClick, -1},
    {"miNts", &TReferenceBookMenu::miNtsClick, -1},
    {"miUnt", &TReferenceBookMenu::miUntClick, -1},
    {"miTMC", &TReferenceBookMenu::miTMCClick, -1},
    {"miWrk", &TReferenceBookMenu::miWrkClick, -1},
};
}  // namespace

QStringList TReferenceBookMenu::ItemNames()
{
    QStringList names;
    for (const TMenuItem& item : MenuItems)
        names << QLatin1String(item.name);
    return names;
}

void TReferenceBookMenu::registerCommands()
{
    for (const TMenuItem& item : MenuItems) {
        const auto run = item.run;
        TCommandSpec spec;
        spec.run = [this, run] {
            // Without a connection the command does nothing; with one, an exception from the
            // handler goes to RunShowingErrors.
            if (DMConnection)
                RunShowingErrors([&] { (this->*run)(); });
        };
        spec.right = item.right;
        // Registered with the menu as owner.
        Commands().Register(QLatin1String(item.name), spec, this);
    }
}

// ---------------------------------------------------------------- flat books

void TReferenceBookMenu::miSelfClick()
{
    using namespace frm_main;
    // Keyed by SubDivID, with its layout saved under "SelfHB".
    showFlat(&m_window,
             FlatBookInfo(DMClients->tbSelf,
                          {"Nm", "Tel", "Eml", "Adr", "INN", "KPP", "OGRN", "Bnk", "BIK", "BnkAcc", "ClntBnkAcc"},
                          texts({&rs003, &rs004, &rs005, &rs006, &rs009, &rs083, &rs010, &rs079, &rs084, &rs085, &rs086}),
                          QStringLiteral("SubDivID"), "SelfHB", rs019));
}

void TReferenceBookMenu::miDvcStsClick()
{
    using namespace frm_main;
    TDataSet& statuses = DMStatuses->tbDvcSts;
    // A statuses table that is already open is refreshed so the book starts from the stored rows;
    // otherwise it is opened.
    if (statuses.Active())
        statuses.Refresh();
    else
        statuses.Open();
    // The list is brought to the front first.
    if (const auto select = Commands().Find(Services::SelectMainPage))
        select(QStringLiteral("tsDvcLst"));
    THdBkShowInfo info =
        FlatBookInfo(statuses, {"StsID", "StsNm"}, texts({&rs077, &rs078}), QStringLiteral("StsID"), "DvcStsHB", rs076);
    info.IconField = QStringLiteral("Img");
    info.ShowUpDown = true;
    // The hook handles adding and moving a row up or down; every other action is left to the book.
    info.OnAction = &TReferenceBookMenu::DvcStsOrderHook;
    // Every view of the statuses and the list follow what the book wrote (the list watches it).
    showFlat(&m_window, info);
}

void TReferenceBookMenu::DvcStsOrderHook(TfrmHdBk& book, int action)
{
    TDataSet* ds = book.DataSet();
    if (!ds || !ds->Active())
        return;
    if (action == hbaAdded) {
        // After an add, any pending edit is posted and the current row is put back into edit.
        if (ds->State() != dsBrowse)
            ds->Post();
        ds->Edit();
        return;
    }
    if (action != hbaUp && action != hbaDown)
        return;
    // A pending edit is stored first so the swap works on stored values.
    if (ds->State() != dsBrowse)
        ds->Post();
    const int row = ds->CurrentRow();
    // Moving row 3 up swaps it with row 2; moving the first row up (other = -1) or the last row
    // down changes nothing.
    const int other = action == hbaUp ? row - 1 : row + 1;
    if (ds->IsEmpty() || ds->RecordCount() < 2 || other < 0 || other >= ds->RecordCount())
        return;
    TField& key = ds->FieldByName(QStringLiteral("StsID"));
    TField& order = ds->FieldByName(QStringLiteral("OrdN"));
    // Both rows' key and order are read before any Locate moves the cursor.
    const QVariant movedKey = key.Value(), movedOrder = order.Value();
    const QVariant otherKey = ds->RowValue(other, key), otherOrder = ds->RowValue(other, order);
    ds->DisableControls();
    // On every exit, an exception included, the guard returns the cursor to the moved status and
    // re-enables the controls.
    auto enable = qScopeGuard([&] {
        ds->Locate(QStringLiteral("StsID"), movedKey);
        ds->EnableControls();
    });
    // The two order numbers change together or not at all.
    TWriteScope write(DMConnection->DB);
    auto put = [&](const QVariant& status, const QVariant& value) {
        if (!ds->Locate(QStringLiteral("StsID"), status))
            return false;
        ds->Edit();
        ds->FieldByName(QStringLiteral("OrdN")).SetValue(value);
        ds->Post();
        // A post can fail without throwing, so success is read from PostFailed.
        return !ds->PostFailed();
    };
    // With A at OrdN 1 and B at OrdN 2, moving B up gives B 1 and A 2. If either write fails, the
    // changes are rolled back and the dataset is reread so it shows the stored order again.
    if (put(movedKey, otherOrder) && put(otherKey, movedOrder)) {
        write.commit();
        return;
    }
    write.rollback();
    ds->Refresh();
}

void TReferenceBookMenu::miMdlDocClick()
{
    using namespace frm_main;
    THdBkShowInfo info = FlatBookInfo(DMModelDocs->qrMdlDoc, {"luBrnd", "MdlNm", "MdlDocID"}, texts({&rs020, &rs097, &rs098}),
                                      QStringLiteral("MdlDocID"), "MdlDocHB", rs100);
    // The third column opens the folder of its row, as the card's documentation button does.
    info.OnAction = buttonColumnHook(
        [](TfrmHdBk& book) {
            // The third column (index 2, MdlDocID) becomes a button column; the returned index is
            // what the hook matches clicks against.
            book.dbg->Columns()[2].SetButtonStyle(cbsButtonColumn);
            return 2;
        },
        [](TfrmHdBk& book) {
            if (const auto open = Commands().Find(Services::OpenModelDocFolder); open && book.DataSet())
                open(*book.DataSet());
        });
    showFlat(&m_window, info);
}

void TReferenceBookMenu::miClntClick()
{
    using namespace frm_main;
    showFlat(&m_window, FlatBookInfo(DMClients->tbClnt,
                                     {"Nm", "Tel", "Eml", "Adr", "TDsc", "WDsc", "INN", "KPP", "OGRN", "BLst", "Bnk", "BIK",
                                      "BnkAcc", "ClntBnkAcc", "Nts"},
                                     texts({&rs003, &rs004, &rs005, &rs006, &rs007, &rs008, &rs009, &rs083, &rs010, &rs069,
                                            &rs079, &rs084, &rs085, &rs086, &rs071}),
                                     QStringLiteral("ClntID"), "CustHB", rs011));
}

void TReferenceBookMenu::miBrndClick()
{
    showFlat(&m_window, FlatBookInfo(DMClients->tbBrnd, {"BrndNm"}, texts({&frm_main::rs020}), QStringLiteral("BrndID"), "BrndHB",
                                     frm_main::rs021));
}

void TReferenceBookMenu::miDevTpClick()
{
    showFlat(&m_window, FlatBookInfo(DMClients->tbDvcTp, {"DvcTpNm"}, texts({&frm_main::rs035}), QStringLiteral("DvcTpID"),
                                     "DvcTpHB", frm_main::rs036));
}

void TReferenceBookMenu::miSthClick()
{
    showFlat(&m_window, FlatBookInfo(DMWarehouse->tbSth, {"SthNm"}, texts({&frm_main::rs050}), QStringLiteral("SthID"), "SthHB",
                                     frm_main::rs051));
    // Refreshed after the book returns so that warehouses added or renamed there show in that
    // list.
    if (DMWarehouseKinds->tbSthWithUsrPrm.Active())
        DMWarehouseKinds->tbSthWithUsrPrm.Refresh();
}

void TReferenceBookMenu::miDestPayClick()
{
    showFlat(&m_window, FlatBookInfo(DMMoney->tbDestPay, {"DestPayNm"}, texts({&frm_main::rs017}), QStringLiteral("DestPayID"),
                                     "DestPayHB", frm_main::rs052));
}

void TReferenceBookMenu::miCmplClick()
{
    showFlat(&m_window, FlatBookInfo(DMRefBooks->tbCmpl, {"CmplNm"}, texts({&frm_main::rs022}), QStringLiteral("CmplID"),
                                     "CmplHB", frm_main::rs023));
}

void TReferenceBookMenu::miADtClick()
{
    THdBkShowInfo info = FlatBookInfo(DMOtherData->tbADt, {"ADtNm", "DfltVal"}, texts({&frm_main::rs017, &frm_main::rs030}),
                                      QStringLiteral("ADtID"), "ADtHB", frm_main::rs044);
    // The value list of an item, while the card's page is there to show it.
    if (Commands().Has(Services::ShowADtValHB)) {
        info.OnAction = buttonColumnHook(
            [](TfrmHdBk& book) {
                const QString title = frm_main::rs103;
                TwudloColumn& values =
                    book.dbg->Columns().Add(QString(), title, QFontMetrics(book.dbg->font()).horizontalAdvance(title) + 10);
                values.SetButtonStyle(cbsButtonColumn);
                // Read-only, so the cell only hosts its button.
                values.SetReadOnly(true);
                return values.Index();
            },
            [](TfrmHdBk&) {
                if (const auto show = Commands().Find(Services::ShowADtValHB))
                    show();
            });
    }
    showFlat(&m_window, info);
}

void TReferenceBookMenu::miLblsClick()
{
    THdBkShowInfo info =
        FlatBookInfo(DMLabels->tbLbl, {"Nm"}, texts({&frm_main::rs017}), QStringLiteral("LblID"), "LblHB", frm_main::rs049);
    info.IconField = QStringLiteral("Img");
    showFlat(&m_window, info);
}

void TReferenceBookMenu::miSNBLstClick()
{
    showFlat(&m_window, FlatBookInfo(DMRefBooks->tbSNBLst, {"SN", "Nts"}, texts({&frm_main::rs070, &frm_main::rs071}),
                                     QStringLiteral("SNBLstID"), "SNBLstHB", frm_main::rs072));
}

void TReferenceBookMenu::miDmgClick()
{
    showFlat(&m_window, FlatBookInfo(DMRefBooks->tbDmg, {"DmgNm"}, texts({&frm_main::rs040}), QStringLiteral("DmgID"), "DmgHB",
                                     frm_main::rs041));
}

void TReferenceBookMenu::miNtsClick()
{
    showFlat(&m_window, FlatBookInfo(DMRefBooks->qrNts, {"NtsNm"}, texts({&frm_main::rs101}), QStringLiteral("NtsID"), "NtsHB",
                                     frm_main::rs102));
}

void TReferenceBookMenu::miUntClick()
{
    showFlat(&m_window, FlatBookInfo(DMRefBooks->tbUnt, {"Nm", "Code"}, texts({&frm_main::rs017, &frm_main::rs081}),
                                     QStringLiteral("UntID"), "UntHB", frm_main::rs082));
}

// ---------------------------------------------------------------- tree books

void TReferenceBookMenu::miTMCClick()
{
    using namespace frm_main;
    TTreeHBShowInfo info = GoodsTreeHBShowInfo(DMConnection->DB, DMWarehouse->tbTMC);
    info.Cols = QStringList{"TMCArt", "TMCNm", "luUnt", "Dsc", "Shop", "Cmptb"};
    info.Captions = texts({&rs016, &rs017, &rs080, &rs059, &rs068, &rs105});
    info.InitID = -1;
    info.Caption = rs018;
    info.CanEdit = CurrentUserRights->GetPrm(Rights::GoodsBook);
    info.PhotoField = QStringLiteral("Foto");
    info.Ini = &LocalSettings();
    info.Section = QStringLiteral("TMCHB");
    // The goods' analogue column, for this opening: the picture, the hand cursor and the window
    // on a click (folders have none); the book's grid gets its own painting back when it closes.
    auto wiring = std::make_shared<QPointer<QObject>>();
    // Stage 0 comes when the book is shown, any other stage when it closes; the QPointer in a
    // shared pointer carries the wiring from one stage to the other.
    info.OnShow = [wiring](TfrmTreeHB& book, int stage) {
        if (stage == 0) {
            // The analogue column is made read-only so clicks only reach the wiring.
            if (TwudloColumn* column = FindColumnByFieldName(*book.dbg, QStringLiteral("Cmptb")))
                column->SetReadOnly(true);
            *wiring = WireAnalogueColumn(
                *book.dbg, QStringLiteral("Cmptb"),
                [](TCustomWudloDBGrid& grid, TwudloColumn& column) {
                    ShowAnalogues(grid, column, 3, false, nullptr, QStringLiteral("IsFld"));
                },
                QStringLiteral("IsFld"));
        } else {
            UnwireAnalogueColumn(wiring->data());
        }
    };
    treeBook(&m_window).ShowTreeHBInfo(info);
}

void TReferenceBookMenu::miWrkClick()
{
    using namespace frm_main;
    TTreeHBShowInfo info = WorksTreeHBShowInfo(DMConnection->DB, DMRefBooks->tbWrk);
    info.Cols = QStringList{"WrkNm", "WrkPrc", "WrkNts"};
    info.Captions = texts({&rs012, &rs013, &rs059});
    info.InitID = -1;
    info.Caption = rs014;
    // Editing needs the works right of the current user.
    info.CanEdit = CurrentUserRights->GetPrm(Rights::WorksBook);
    info.Ini = &LocalSettings();
    info.Section = QStringLiteral("WrkHB");
    treeBook(&m_window).ShowTreeHBInfo(info);
}

// ---------------------------------------------------------------- users

void TReferenceBookMenu::miUsrsClick()
{
    // The users window writes at once: what the pages hold is stored before.
    if (const auto store = Commands().Find(Services::StorePendingEdits); store && !store())
        return;
    // Created once, on the menu's window, and reused afterwards.
    if (!frmUsrs)
        frmUsrs = new TfrmUsrs(&m_window);
    frmUsrs->ShowUsrs(DMUsers->tbUsr, QStringLiteral("UsrPrm"));
}

// ---------------------------------------------------------------- installing

TReferenceBookMenu* InstallReferenceBookMenu(QWidget& window)
{
    // The window is the menu's Qt parent, so the menu lives as long as the window.
    auto* menu = new TReferenceBookMenu(window);
    // The pages pick from the books (clients, types, makers, works, labels, goods, complect
    // parts...).
    QWidget* owner = &window;
    // The window is captured as owner, so every book or picker opened for a page belongs to it.
    Commands().Provide(
        Services::PickFromBook, [owner](const TCardBookRequest& request) { return PickFromReferenceBook(owner, request); }, menu);
    Commands().Provide(
        Services::PickChecked, [owner](const TCheckListRequest& request) { return PickCheckedRows(owner, request); }, menu);
    return menu;
}
