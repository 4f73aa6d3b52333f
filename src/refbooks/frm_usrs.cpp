/*
 * A dialog that edits the caller's users dataset and each user's rights. ShowUsrs checks the
 * rights field, sets this window's dataset handlers for the time it is open under a TDataSetGuard,
 * and on close restores them and unhooks everything. The checkboxes mirror the current row's
 * rights, which are stored as hex text. A click applies the rules between rights and writes them
 * back to the row. A password typed in the write-only column waits in m_pendingPassword until its
 * row is stored, then goes to DMUsers. The warehouse grid is built in a local dataset with every
 * operation ticked, and it stays hidden.
 */
#include "refbooks/frm_usrs.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/users.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousekinds.h"
#include "core/gunit.h"
#include "core/rightstexts.h"
#include "core/usrprm.h"
#include "coreui/potranslator.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/windowtext.h"
#include "platform/nullvalue.h"
#include "refbooks/datasetguard.h"
#include "refbooks/hbshared.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

// A QPointer becomes null when the dialog it points to is destroyed.
QPointer<TfrmUsrs> frmUsrs;

namespace {
// The warehouse operations, by bit: the column titles of the hidden warehouse grid.
const ResourceString* const WarehouseOps[] = {&gunit::rs009, &gunit::rs010, &gunit::rs011};
const QSize WindowSize(1220, 640);
// Both left-hand groups get this width, so they line up above each other.
const int UsersWidth = 450;
}  // namespace

TfrmUsrs::TfrmUsrs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUsrs"));
    setWindowTitle(QStringLiteral("Пользователи и права доступа"));
    dsUsrs = new TDataSource(nullptr, this);
    dsUsrs->setObjectName(QStringLiteral("dsUsrs"));
    dsSthPrm = new TDataSource(nullptr, this);
    dsSthPrm->setObjectName(QStringLiteral("dsSthPrm"));
    // The warehouse grid's fields: the warehouse, then one yes/no per operation.
    bdsSthPrm.AddField(QStringLiteral("SthID"), ftInteger);
    bdsSthPrm.AddField(QStringLiteral("SthNm"), ftString, 255);
    for (int op = 0; op < int(std::size(WarehouseOps)); ++op)
        bdsSthPrm.AddField(RightFieldName(op), ftBoolean);
    buildWindow();
    setFixedSize(WindowSize);
}

TfrmUsrs::~TfrmUsrs()
{
    // Each grid is detached from its source, and each source from its dataset, as the window goes.
    dbgUsrs->SetDataSource(nullptr);
    dsUsrs->SetDataSet(nullptr);
    dbgSthPrm->SetDataSource(nullptr);
    dsSthPrm->SetDataSet(nullptr);
}

// ---------------------------------------------------------------- building

void TfrmUsrs::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildUsersGroup(), 1);
    left->addWidget(buildWarehouseGroup());
    // The users take what their columns need; the rights, with their long texts, the rest.
    gbUsrs->setFixedWidth(UsersWidth);
    gbSthPrm->setFixedWidth(UsersWidth);
    top->addLayout(left);
    top->addWidget(buildRightsGroup(), 1);
    layout->addLayout(top, 1);
    layout->addWidget(buildBottomPanel());
}

QWidget* TfrmUsrs::buildUsersGroup()
{
    gbUsrs = new QGroupBox(QStringLiteral(" Пользователи "), this);
    gbUsrs->setObjectName(QStringLiteral("gbUsrs"));
    auto* layout = new QVBoxLayout(gbUsrs);
    layout->setContentsMargins(4, 4, 4, 4);

    tbUsrs = new QToolBar(gbUsrs);
    tbUsrs->setObjectName(QStringLiteral("tbUsrs"));
    tbUsrs->setIconSize(QSize(16, 16));
    auto button = [this](QToolButton*& b, const char* name, const char* hint, const char* icon, void (TfrmUsrs::*click)()) {
        b = new QToolButton(tbUsrs);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(BookToolIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        // Each click runs through RunShowingErrors, so an exception from a handler is shown to the
        // user instead of leaving the slot.
        connect(b, &QToolButton::clicked, this, [this, click] { RunShowingErrors([&] { (this->*click)(); }); });
        tbUsrs->addWidget(b);
    };
    button(btAddUsr, "btAddUsr", "Добавить пользователя", "list-add", &TfrmUsrs::btAddUsrClick);
    button(btDelUsr, "btDelUsr", "Удалить пользователя", "list-remove", &TfrmUsrs::btDelUsrClick);
    layout->addWidget(tbUsrs);

    dbgUsrs = new TwudloDBGrid(gbUsrs);
    dbgUsrs->setObjectName(QStringLiteral("dbgUsrs"));
    // Rows are added and deleted by the buttons only; a new row stays while the user goes to its
    // rights (storing them asks for its name).
    dbgUsrs->SetOptions(TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                                       dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete));
    // Enter posts the row; ConfirmDiscard makes the grid ask before a typed row is thrown away.
    dbgUsrs->PostOnEnterPress = true;
    dbgUsrs->ConfirmDiscard = true;
    dbgUsrs->SetDataSource(dsUsrs);
    dbgUsrs->Columns().Add(QStringLiteral("UsrNm"), QStringLiteral("Пользователь"), 130);
    // The password is typed, never shown: not the stored hash, not what was typed.
    TwudloColumn& password = dbgUsrs->Columns().Add(QString(), QStringLiteral("Пароль"), 90);
    password.SetWriteOnly(true);
    dbgUsrs->Columns().Add(QStringLiteral("Enabled"), QStringLiteral("Включен"), 60);
    dbgUsrs->Columns().Add(QStringLiteral("luSubDiv"), QStringLiteral("Филиал"), 130);
    // What is typed in the password column goes to PasswordTyped; the column has no field to write
    // into.
    dbgUsrs->OnWriteOnlyCellTyped = [this](TCustomWudloDBGrid&, TwudloColumn&, const QString& text) { PasswordTyped(text); };
    layout->addWidget(dbgUsrs, 1);
    return gbUsrs;
}

QWidget* TfrmUsrs::buildRightsGroup()
{
    gbPrm = new QGroupBox(QStringLiteral("Права"), this);
    gbPrm->setObjectName(QStringLiteral("gbPrm"));
    auto* layout = new QVBoxLayout(gbPrm);
    layout->setContentsMargins(4, 4, 4, 4);
    sbPrm = new QScrollArea(gbPrm);
    sbPrm->setObjectName(QStringLiteral("sbPrm"));
    sbPrm->setWidgetResizable(true);
    sbPrm->setFrameShape(QFrame::NoFrame);
    cgPrm = new QWidget(sbPrm);
    cgPrm->setObjectName(QStringLiteral("cgPrm"));
    cgPrm->setAccessibleName(QStringLiteral("Права"));
    auto* items = new QVBoxLayout(cgPrm);
    items->setContentsMargins(2, 2, 2, 2);
    items->setSpacing(2);
    for (int i = 0; i < UserRightCount; ++i) {
        // The index i of a box in m_items is the index of its right. LoadCurrentUser,
        // cgPrmItemClick and StoreRights all rely on this.
        auto* item = new QCheckBox(RightItemText(i), cgPrm);
        item->setObjectName(QStringLiteral("cgPrmItem%1").arg(i));
        // The texts are the rights' own resource strings, already in the interface language.
        item->setProperty(DataTextProperty, true);
        // clicked fires only on the user's clicks, not on setChecked, so the ticks set by code do
        // not call cgPrmItemClick again.
        connect(item, &QCheckBox::clicked, this, [this, i] { RunShowingErrors([&] { cgPrmItemClick(i); }); });
        items->addWidget(item);
        m_items << item;
    }
    items->addStretch(1);
    sbPrm->setWidget(cgPrm);
    layout->addWidget(sbPrm);
    return gbPrm;
}

QWidget* TfrmUsrs::buildWarehouseGroup()
{
    gbSthPrm = new QGroupBox(QStringLiteral("Права на операции по складу"), this);
    gbSthPrm->setObjectName(QStringLiteral("gbSthPrm"));
    auto* layout = new QVBoxLayout(gbSthPrm);
    layout->setContentsMargins(4, 4, 4, 4);
    dbgSthPrm = new TwudloRxDBGrid(gbSthPrm);
    dbgSthPrm->setObjectName(QStringLiteral("dbgSthPrm"));
    dbgSthPrm->SetDataSource(dsSthPrm);
    dbgSthPrm->Columns().Add(QStringLiteral("SthNm"), QStringLiteral(" "));
    for (int op = 0; op < int(std::size(WarehouseOps)); ++op)
        dbgSthPrm->Columns().Add(RightFieldName(op), WarehouseOps[op]->text(), 100);
    layout->addWidget(dbgSthPrm);
    // Every warehouse grants every operation whatever is kept per user: nothing to edit here.
    gbSthPrm->setVisible(false);
    return gbSthPrm;
}

QWidget* TfrmUsrs::buildBottomPanel()
{
    pnlBtm = new QWidget(this);
    pnlBtm->setObjectName(QStringLiteral("pnlBtm"));
    auto* layout = new QHBoxLayout(pnlBtm);
    layout->setContentsMargins(2, 2, 2, 2);
    lbNts = new QLabel(QStringLiteral("Пользователь Admin имеет полные права не зависимо от установленных здесь разрешений. "
                                      "Изменения своей учетной записи вступят в силу после следующего входа в программу."),
                       pnlBtm);
    lbNts->setObjectName(QStringLiteral("lbNts"));
    lbNts->setWordWrap(true);
    QFont italic = lbNts->font();
    italic.setItalic(true);
    lbNts->setFont(italic);
    btOk = new QPushButton(QStringLiteral("OK"), pnlBtm);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setAutoDefault(false);
    // OK goes through done, which can keep the window open.
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(lbNts, 1);
    layout->addWidget(btOk, 0, Qt::AlignVCenter);
    return pnlBtm;
}

// ---------------------------------------------------------------- opening

void TfrmUsrs::ShowUsrs(TDataSet& users, const QString& rightsField)
{
    // The rights are a long text: a field of another kind is not one to keep them in.
    const TField* rights = users.FindField(rightsField);
    // Only a data field of ftString with Size 0 is taken. Any other field, or no field at all,
    // returns without showing the window.
    if (!rights || rights->DataType() != ftString || rights->Size != 0 || rights->FieldKind() != fkData)
        return;

    // The guard is optional so it can be reset first when the window closes. After that, the posts
    // and cancels that follow run the dataset's own handlers, not this window's.
    std::optional<TDataSetGuard> guard(std::in_place, users);
    m_users = &users;
    m_rightsField = rightsField;
    m_rights = std::make_unique<TUsrPrm>(CurrentUserRights->ByteCount());
    // This runs when exec returns, and also if anything below throws.
    auto closed = qScopeGuard([&] {
        guard.reset();  // the dataset's own handlers first, whatever happened
        dbgUsrs->SetEditorMode(false);
        // Its close (done) stored the row or the user chose to leave it; a window that went
        // another way leaves no row half-added in the shared users table.
        if (IsEditing(users)) {
            RunShowingErrors([&] { PostIfEditing(users); });
            if (IsEditing(users))
                users.Cancel();
        }
        m_pendingPassword.reset();
        // Each cleanup step reports its own error, so one failing step does not skip the ones
        // after it.
        RunShowingErrors([&] { CloseSthPrm(); });
        dsUsrs->SetDataSet(nullptr);
        m_rights.reset();
        m_users = nullptr;
        RunShowingErrors([] {
            if (DMWarehouseKinds)
                RefreshIfActive(DMWarehouseKinds->tbSthWithUsrPrm);
        });
    });

    dsUsrs->SetDataSet(&users);
    FillSthPrm();
    LoadCurrentUser();
    // The original AfterInsert and AfterPost are read before they are replaced, so the new
    // handlers can call them.
    const TDataSetNotifyEvent savedAfterInsert = guard->Saved(&TDataSet::AfterInsert);
    // A pending edit in the warehouse grid is posted before the cursor leaves the user's row.
    users.BeforeScroll = [this](TDataSet&) { PostIfEditing(bdsSthPrm); };
    users.AfterScroll = [this](TDataSet&) { LoadCurrentUser(); };
    users.AfterCancel = [this](TDataSet&) {
        m_pendingPassword.reset();  // the row it was typed for is gone
        LoadCurrentUser();
    };
    const TDataSetNotifyEvent savedAfterPost = guard->Saved(&TDataSet::AfterPost);
    users.AfterPost = [this, savedAfterPost](TDataSet& ds) {
        if (savedAfterPost)
            savedAfterPost(ds);
        // Runs after the saved handler, once the row is stored and in browse state, which
        // storePendingPassword requires.
        storePendingPassword();
    };
    users.AfterInsert = [this, savedAfterInsert](TDataSet& ds) {
        // A new user starts with the Admin preset; the data module's own rules follow.
        TUsrPrm preset(UserRightsByteCount);
        // A new row starts with the Admin preset as its hex rights; the saved handler runs after
        // that.
        SetAdminRights(preset);
        ds.FieldByName(m_rightsField).SetValue(preset.AsHex());
        if (savedAfterInsert)
            savedAfterInsert(ds);
    };
    dbgUsrs->setFocus();
    exec();
}

void TfrmUsrs::LoadCurrentUser()
{
    // Returns while the dataset's controls are disabled, so rows passed through in that state are
    // not loaded one by one.
    if (!m_users || !m_rights || m_users->ControlsDisabled())
        return;
    TDataSet& users = *m_users;
    const bool onRow = users.Active() && !users.IsEmpty();
    const TField& rightsField = users.FieldByName(m_rightsField);
    const TField& nameField = users.FieldByName(QStringLiteral("UsrNm"));
    // With no row, or null fields, the name and the rights text are both empty.
    const QString text = onRow && !rightsField.IsNull() ? rightsField.AsString() : QString();
    const QString name = onRow && !nameField.IsNull() ? nameField.AsString() : QString();
    const bool admin = name == BuiltInUserName;
    for (QCheckBox* item : std::as_const(m_items))
        item->setEnabled(!admin);
    gbPrm->setTitle(WindowText(QStringLiteral("Права")) + QStringLiteral(" - ") + name + QLatin1Char(' '));
    gbSthPrm->setTitle(WindowText(QStringLiteral("Права на операции по складу")) + QStringLiteral(" - ") + name +
                       QLatin1Char(' '));
    // The built-in user is shown with full rights and disabled boxes, whatever its stored text
    // says.
    if (admin)
        SetAdminRights(*m_rights);
    else
        m_rights->FromHex(text);
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setChecked(m_rights->GetPrm(i));
    TickAllSthOps();
}

// ---------------------------------------------------------------- the rights

void TfrmUsrs::cgPrmItemClick(int index)
{
    if (!m_users || !m_rights || index < 0 || index >= m_items.size())
        return;
    // When this runs, the clicked box already shows its new state; ticked reads the boxes, not
    // m_rights.
    const auto ticked = [this](int right) { return m_items.at(right)->isChecked(); };
    QList<int> changed;
    // set flips a box only when it differs from value, and records in changed only the boxes it
    // actually flipped.
    const auto set = [&](int right, bool value) {
        if (ticked(right) == value)
            return;
        m_items.at(right)->setChecked(value);
        changed << right;
    };
    bool setting = true;
    const bool materialRows = ticked(Rights::AddMaterial) && ticked(Rights::EditMaterial) && ticked(Rights::DeleteMaterial);
    const bool clientRequired = ticked(Rights::ClientNameRequired) || ticked(Rights::ClientPhoneRequired);
    switch (index) {
    case Rights::ViewWarehouse:
        // The warehouse tab brings the material rows with it.
        if (ticked(Rights::ViewWarehouse) && !materialRows) {
            set(Rights::AddMaterial, true);
            set(Rights::EditMaterial, true);
            set(Rights::DeleteMaterial, true);
        }
        break;
    case Rights::AddMaterial:
    case Rights::EditMaterial:
    case Rights::DeleteMaterial:
        // Unticking any material right while ViewWarehouse is ticked unticks ViewWarehouse, with
        // the message rs040.
        if (ticked(Rights::ViewWarehouse) && !materialRows) {
            setting = false;
            set(Rights::ViewWarehouse, false);
        }
        break;
    case Rights::ClientNameRequired:
    case Rights::ClientPhoneRequired:
        // A required client needs the clients book to be chosen from.
        if (clientRequired && !ticked(Rights::ClientsBook))
            set(Rights::ClientsBook, true);
        break;
    case Rights::ClientsBook:
        // Unticking ClientsBook while a client name or phone is required unticks both
        // requirements.
        if (clientRequired && !ticked(Rights::ClientsBook)) {
            setting = false;
            set(Rights::ClientNameRequired, false);
            set(Rights::ClientPhoneRequired, false);
        }
        break;
    case Rights::RepairMaster:
        // Choosing the repairer and seeing only one's own repairs exclude each other.
        if (ticked(Rights::RepairMaster) && ticked(Rights::OwnRepairsOnly)) {
            setting = false;
            set(Rights::OwnRepairsOnly, false);
        }
        break;
    case Rights::OwnRepairsOnly:
        if (ticked(Rights::OwnRepairsOnly) && ticked(Rights::RepairMaster)) {
            setting = false;
            set(Rights::RepairMaster, false);
        }
        break;
    default:
        break;
    }
    if (!changed.isEmpty()) {
        // The message is rs039 for ticks added and rs040 for ticks removed, then one line for each
        // box that changed.
        QString text = setting ? frm_usrs::rs039.text() : frm_usrs::rs040.text();
        for (int right : std::as_const(changed))
            text += QLatin1Char('\n') + m_items.at(right)->text();
        MessageDlg(text, mtInformation, mbOK);
    }
    // The rights are written even when no rule fired.
    StoreRights();
}

void TfrmUsrs::StoreRights()
{
    // m_rights is updated from every box even when there is no row to write to.
    for (int i = 0; i < m_items.size(); ++i)
        m_rights->SetPrm(i, m_items.at(i)->isChecked());
    TDataSet& users = *m_users;
    if (!users.Active() || users.IsEmpty())
        return;
    // Storing the row may move it to its sorted place: that is no choice of another user.
    const TDataSetNotifyEvent afterScroll = users.AfterScroll;
    // AfterScroll is detached so a post that moves the row does not reload the boxes. The guard
    // restores it even if Edit or Post throws.
    users.AfterScroll = nullptr;
    auto attach = qScopeGuard([&] { users.AfterScroll = afterScroll; });
    users.Edit();
    users.FieldByName(m_rightsField).SetValue(m_rights->AsHex());
    users.Post();
}

// ---------------------------------------------------------------- users

void TfrmUsrs::btAddUsrClick()
{
    if (!m_users)
        return;
    // The editor is closed before Append and reopened on column 0, so typing starts in the new
    // row's name.
    dbgUsrs->SetEditorMode(false);
    m_users->Append();
    dbgUsrs->SetSelectedIndex(0);
    dbgUsrs->setFocus();
    dbgUsrs->SetEditorMode(true);
}

void TfrmUsrs::btDelUsrClick()
{
    // The data module asks, and refuses what may not go.
    if (m_users && m_users->Active() && !m_users->IsEmpty())
        m_users->Delete();
}

void TfrmUsrs::PasswordTyped(const QString& text)
{
    if (!m_users || !m_users->Active() || m_users->IsEmpty())
        return;
    TDataSet& users = *m_users;
    // A password belongs to a stored user: a row being edited or added is stored first. A row
    // the file can't take now keeps the password with it, to be stored with the row; a row the
    // dataset gave up takes the password with it.
    m_pendingPassword = text;
    // A row being added or edited is posted first. If it is still not in browse state, the
    // password waits for AfterPost; if the row is cancelled, AfterCancel drops it.
    if (users.State() != dsBrowse) {
        users.Post();
        if (users.State() != dsBrowse)
            return;
    }
    storePendingPassword();
}

void TfrmUsrs::storePendingPassword()
{
    if (!m_pendingPassword || !m_users || !m_users->Active() || m_users->IsEmpty() || m_users->State() != dsBrowse)
        return;
    const QVariant key = m_users->FieldByName(QStringLiteral("UsrID")).Value();
    if (IsNullValue(key))
        return;
    // The pending value is cleared before the call, so a password is sent at most once.
    const QString password = *std::exchange(m_pendingPassword, std::nullopt);
    DMUsers->SetUserPassword(key.toInt(), password);
}

void TfrmUsrs::done(int result)
{
    // A user typed but not stored yet (the file can't take it now) keeps the window open with
    // the row as typed and its password; Esc on the row asks before it is thrown away.
    dbgUsrs->SetEditorMode(false);
    // A row that can't be stored now keeps the window open.
    if (m_users && !StorePendingRowBeforeClose(m_users))
        return;
    // An error posting the warehouse grid is shown and also keeps the window open.
    if (!RunShowingErrors([this] { PostIfEditing(bdsSthPrm); }))
        return;
    QDialog::done(result);
}

// ---------------------------------------------------------------- warehouse operations

void TfrmUsrs::FillSthPrm()
{
    // The local dataset is reused across openings: it is emptied if open, created otherwise.
    if (bdsSthPrm.Active())
        bdsSthPrm.EmptyDataSet();
    else
        bdsSthPrm.CreateDataSet();
    if (DMWarehouse && DMWarehouse->tbSth.Active()) {
        TDataSet& warehouses = DMWarehouse->tbSth;
        const TField& id = warehouses.FieldByName(QStringLiteral("SthID"));
        const TField& name = warehouses.FieldByName(QStringLiteral("SthNm"));
        for (int row = 0; row < warehouses.RecordCount(); ++row) {
            QVariantList values{warehouses.RowValue(row, id), warehouses.RowValue(row, name)};
            for (int op = 0; op < int(std::size(WarehouseOps)); ++op)
                values << true;
            bdsSthPrm.AppendRecord(values);
        }
    }
    bdsSthPrm.First();
    dsSthPrm->SetDataSet(&bdsSthPrm);
    // The id and name are made read-only only after the rows are appended; CloseSthPrm clears this
    // so the next FillSthPrm can append again.
    bdsSthPrm.FieldByName(QStringLiteral("SthID")).ReadOnly = true;
    bdsSthPrm.FieldByName(QStringLiteral("SthNm")).ReadOnly = true;
}

void TfrmUsrs::TickAllSthOps()
{
    if (!bdsSthPrm.Active() || bdsSthPrm.IsEmpty())
        return;
    // Controls stay off during the pass, so the grid is not redrawn for each row. The guard turns
    // them on again even if a post throws.
    bdsSthPrm.DisableControls();
    auto enable = qScopeGuard([this] { bdsSthPrm.EnableControls(); });
    PostIfEditing(bdsSthPrm);
    // The row position is remembered and restored after every row has been set to true.
    const int current = bdsSthPrm.RecNo();
    for (bdsSthPrm.First(); !bdsSthPrm.Eof(); bdsSthPrm.Next()) {
        bdsSthPrm.Edit();
        for (int op = 0; op < int(std::size(WarehouseOps)); ++op)
            bdsSthPrm.FieldByName(RightFieldName(op)).SetValue(true);
        bdsSthPrm.Post();
    }
    bdsSthPrm.SetRecNo(current);
}

void TfrmUsrs::CloseSthPrm()
{
    // The unhooking and closing run even if posting the pending edit throws.
    auto close = qScopeGuard([this] {
        dsSthPrm->SetDataSet(nullptr);
        bdsSthPrm.FieldByName(QStringLiteral("SthID")).ReadOnly = false;
        bdsSthPrm.FieldByName(QStringLiteral("SthNm")).ReadOnly = false;
        bdsSthPrm.Close();
    });
    PostIfEditing(bdsSthPrm);
}
