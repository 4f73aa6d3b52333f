/*
 * Implements the device-code search as a read-only query over Dvc rows. ApplyCodeFilter rewrites
 * the query's WHERE condition from the prefix of the parsed barcode and from which of the Device
 * and History buttons is checked. FindDeviceCode resets the per-run state, checks the radio button
 * of the mode, opens the full code list in mode 1 and runs the dialog modally. The Open repair and
 * Take in again buttons only set OpenRepairAfter or TakeAgainAfter and reject. The repair card is
 * opened or the new repair added after exec returns, around reading the chosen DID and closing the
 * query.
 */
#include "mainwindow/dialogs/frm_dids.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/repairs.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/dialogs/devicecodelink.h"
#include "mainwindow/kit/devicecodeservices.h"
#include "platform/i18n/resourcestring.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

VLBRK_RESOURCESTRING(frm_dids, rs001, "Код")
VLBRK_RESOURCESTRING(frm_dids, rs002, "Устройство")
VLBRK_RESOURCESTRING(frm_dids, rs003, "Сер.№")

QPointer<TfrmDIDs> frmDIDs;

namespace {
// Index in qrDIDs.SQL of the condition line that ApplyCodeFilter replaces; the SQL list and this
// index must change together.
constexpr int ConditionLine = 3;

// Restores a dataset's after-insert handler when the scope ends.
class AfterInsertWatch {
public:
    // The new handler calls the handler that was already set, so it still runs, and then raises
    // the flag. The flag is held by reference and must outlive the watch.
    AfterInsertWatch(TDataSet& ds, bool& inserted) : m_ds(ds), m_previous(ds.AfterInsert)
    {
        m_ds.AfterInsert = [previous = m_previous, &inserted](TDataSet& dataSet) {
            if (previous)
                previous(dataSet);
            inserted = true;
        };
    }
    // Puts the earlier handler back even when the watched command raises. Copying is deleted so
    // the handler is restored exactly once.
    ~AfterInsertWatch() { m_ds.AfterInsert = m_previous; }
    AfterInsertWatch(const AfterInsertWatch&) = delete;
    AfterInsertWatch& operator=(const AfterInsertWatch&) = delete;

private:
    TDataSet& m_ds;
    TDataSetNotifyEvent m_previous;
};

// Every button of the dialog is built here, so none of them becomes a default button.
QPushButton* pushButton(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(name));
    // No default button: a scanner's Enter chooses nothing by itself.
    button->setAutoDefault(false);
    return button;
}
}  // namespace

TfrmDIDs::TfrmDIDs(QWidget* parent) : QDialog(parent), qrDIDs(nullptr, QStringLiteral("qrDIDs")), dsDIDs(&qrDIDs, this)
{
    setObjectName(QStringLiteral("frmDIDs"));
    setWindowTitle(QStringLiteral("Поиск кода"));
    setSizeGripEnabled(true);

    qrDIDs.SQL = QStringList{
        QStringLiteral("SELECT Dvc.DvcID, Dvc.DID, Dvc.Dt, Dvc.N, DvcTp.DvcTpNm, Brnd.BrndNm, Dvc.DvcNm, Dvc.SN, "
                       "DvcSts.StsNm, Clnt.Nm AS ClntNm"),
        QStringLiteral("FROM Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd "
                       "LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp"),
        QStringLiteral("WHERE "),
        QStringLiteral("( (Dvc.DvcID = 0) )"),
        QStringLiteral("ORDER BY Dvc.Dt DESC;"),
    };
    // Calculated per row by qrDIDsCalcFields: the 13-character barcode for the grid and the
    // three-line summary shown under it.
    qrDIDs.AddCalcField(QStringLiteral("clcBCStr"), ftString, 13);
    qrDIDs.AddCalcField(QStringLiteral("clcDvcStr"), ftString, 1024);
    qrDIDs.OnCalcFields = [this](TDataSet& ds) { qrDIDsCalcFields(ds); };
    // Without a connection now, FindDeviceCode attaches it on each run.
    if (DMConnection)
        qrDIDs.SetConnection(&DMConnection->DB);

    edFndC = new TBarcodeEdit(this);
    connect(edFndC, &QLineEdit::textChanged, this, &TfrmDIDs::edFndCChange);

    btFnd = pushButton("btFnd", "Найти код (F11)", this);
    connect(btFnd, &QPushButton::clicked, this, &TfrmDIDs::btFndClick);

    gbMode = new QGroupBox(QStringLiteral(" Поиск "), this);
    gbMode->setObjectName(QStringLiteral("gbMode"));
    rbDvc = new QRadioButton(QStringLiteral("Устройство"), gbMode);
    rbDvc->setObjectName(QStringLiteral("rbDvc"));
    rbHst = new QRadioButton(QStringLiteral("История"), gbMode);
    rbHst->setObjectName(QStringLiteral("rbHst"));
    auto* modeLayout = new QHBoxLayout(gbMode);
    modeLayout->addWidget(rbDvc);
    modeLayout->addWidget(rbHst);
    // Only rbDvc is connected; the two buttons are exclusive in their group, so this one signal
    // fires on a change either way. The flag keeps FindDeviceCode's own setChecked from
    // refiltering.
    connect(rbDvc, &QRadioButton::toggled, this, [this] {
        if (m_modeHandlerAttached)
            rbFindModeChange();
    });

    gbRegCodes = new QGroupBox(QStringLiteral("Результаты поиска "), this);
    gbRegCodes->setObjectName(QStringLiteral("gbRegCodes"));
    dbgDIDs = new TwudloDBGrid(gbRegCodes);
    dbgDIDs->setObjectName(QStringLiteral("dbgDIDs"));
    dbgDIDs->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect |
                        dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete);
    dbgDIDs->SetReadOnly(true);
    struct ColumnInfo {
        const char* field;
        const char* title;
        int width;
    };
    static const ColumnInfo columns[] = {
        {"clcBCStr", "Код", 100},         {"Dt", "Дата", 70},       {"N", "Номер", 70},    {"DvcTpNm", "Тип", 150},
        {"BrndNm", "Производитель", 100}, {"DvcNm", "Модель", 100}, {"SN", "Сер. №", 100}, {"StsNm", "Статус", 100},
        {"ClntNm", "Клиент", 120},
    };
    for (const ColumnInfo& info : columns)
        dbgDIDs->Columns().Add(QLatin1String(info.field), QString::fromUtf8(info.title), info.width);
    dbgDIDs->SetDataSource(&dsDIDs);
    // A double click goes through btGotoRprClick, so it does nothing while that button is
    // disabled.
    dbgDIDs->OnDblClick = [this](TCustomWudloDBGrid&) { btGotoRprClick(); };
    // Copies the row's barcode into the search box, which also clears the not-found mark through
    // edFndCChange.
    connect(dbgDIDs, &QAbstractItemView::clicked, this, [this] { dbgDIDsCellClick(); });
    auto* resultLayout = new QVBoxLayout(gbRegCodes);
    resultLayout->addWidget(dbgDIDs);

    dbtDvcStr = new TDBText(this);
    dbtDvcStr->setObjectName(QStringLiteral("dbtDvcStr"));
    dbtDvcStr->setAccessibleName(QStringLiteral("Результаты поиска "));
    QFont bold = dbtDvcStr->font();
    bold.setBold(true);
    dbtDvcStr->setFont(bold);
    dbtDvcStr->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dbtDvcStr->SetDataSource(&dsDIDs);
    dbtDvcStr->SetDataField(QStringLiteral("clcDvcStr"));

    btGotoRpr = pushButton("btGotoRpr", "Открыть ремонт", this);
    connect(btGotoRpr, &QPushButton::clicked, this, &TfrmDIDs::btGotoRprClick);
    btRcv = pushButton("btRcv", "Принять снова", this);
    connect(btRcv, &QPushButton::clicked, this, &TfrmDIDs::btRcvClick);
    btOk = pushButton("btOk", "OK", this);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    btCancel = pushButton("btCancel", "Отмена", this);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(edFndC, 1);
    searchRow->addWidget(btFnd);
    searchRow->addWidget(gbMode);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btGotoRpr);
    buttonRow->addWidget(btRcv);
    buttonRow->addStretch(1);
    buttonRow->addWidget(btOk);
    buttonRow->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(gbRegCodes, 1);
    layout->addWidget(dbtDvcStr);
    layout->addLayout(buttonRow);
    resize(900, 480);

    // The window previews the keys of all its controls.
    PreviewChildKeys(this);
}

TfrmDIDs::~TfrmDIDs()
{
    // The grid and text are children destroyed by QDialog after qrDIDs and dsDIDs are gone, so
    // they are detached first.
    dbgDIDs->SetDataSource(nullptr);
    dbtDvcStr->SetDataSource(nullptr);
}

void TfrmDIDs::qrDIDsCalcFields(TDataSet& ds)
{
    // A NULL DID becomes 0 before encoding. The summary reads, for example, code, then type brand
    // model, then serial number, each on its own line.
    const QString code =
        MakeBCode(qint32(NvlInt(ds.FieldByName(QStringLiteral("DID")).Value())), Cfg().rgBarCode, BCodePrefixDevice);
    ds.FieldByName(QStringLiteral("clcBCStr")).SetValue(code);
    const auto text = [&ds](const char* field) { return NvlStr(ds.FieldByName(QLatin1String(field)).Value()); };
    ds.FieldByName(QStringLiteral("clcDvcStr"))
        .SetValue(frm_dids::rs001.text() + QStringLiteral(": ") + code + QLatin1Char('\n') + frm_dids::rs002.text() +
                  QStringLiteral(": ") + text("DvcTpNm") + QLatin1Char(' ') + text("BrndNm") + QLatin1Char(' ') + text("DvcNm") +
                  QLatin1Char('\n') + frm_dids::rs003.text() + QStringLiteral(": ") + text("SN"));
}

// A closed query counts as empty, so fields are read only when this is false.
bool TfrmDIDs::resultEmpty() const { return !qrDIDs.Active() || qrDIDs.IsEmpty(); }

void TfrmDIDs::openResults()
{
    if (!qrDIDs.Active())
        qrDIDs.Open();
}

// The mode handler stays detached until the filter is set, so checking the mode button does not
// search. Each mode enables only its own radio button.
int TfrmDIDs::FindDeviceCode(qint32& code, int mode)
{
    DIDsMode = mode;
    OpenRepairAfter = false;
    TakeAgainAfter = false;
    m_modeHandlerAttached = false;
    edFndC->clear();
    qrDIDs.Close();
    if (DMConnection && qrDIDs.Connection() != &DMConnection->DB)
        qrDIDs.SetConnection(&DMConnection->DB);
    rbDvc->setEnabled(mode == 1);
    rbHst->setEnabled(mode != 1);
    (mode == 1 ? rbDvc : rbHst)->setChecked(true);

    // With an empty box, mode 1 skips parsing and lists every code. Mode 2 leaves the query closed
    // (it was closed above) until a search.
    ApplyCodeFilter();
    if (mode == 1)
        openResults();  // every code to choose from
    UpdateCodeButtons();
    m_modeHandlerAttached = true;
    FocusCodeSearch();
    const int result = exec();
    m_modeHandlerAttached = false;

    // Runs after the modal loop but before the query closes, because it reads the DID of the
    // current result row.
    if (TakeAgainAfter)
        TakeDeviceAgain();
    // 0 when the dialog closed with no rows or a closed query.
    code = resultEmpty() ? 0 : NvlInt(qrDIDs.FieldByName(QStringLiteral("DID")).Value());
    qrDIDs.Close();
    // Set only by OpenFoundRepair after the repair list is on the found repair, so the card opens
    // for that row.
    if (OpenRepairAfter) {
        if (const auto open = Commands().Find(Services::OpenRepairCard))
            open();
    }
    return result;
}

// The query is closed before its SQL and parameter change. It is reopened only if it was open, so
// a closed result stays closed.
void TfrmDIDs::ApplyCodeFilter()
{
    const bool wasOpen = qrDIDs.Active();
    qrDIDs.Close();
    QChar prefix = BCodePrefixDevice;
    qint32 key = 0;
    // With the Device button checked and an empty box there is no parse, and the prefix stays the
    // device prefix.
    if (!edFndC->text().isEmpty() || !rbDvc->isChecked())
        key = ParseBCode(edFndC->text(), Cfg().rgBarCode, prefix);
    QString condition;
    // Cases: Device checked with a device code lists all codes, and the key is only used later to
    // locate. History with a device code lists the assigning repair and every linked one. A repair
    // code gives that single repair; any other prefix gives nothing.
    bool keyed = true;
    if (prefix == BCodePrefixDevice && rbDvc->isChecked()) {
        condition = QStringLiteral("( (Dvc.DID = Dvc.DvcID) AND (Dvc.DID IS NOT NULL) )");  // every code
        keyed = false;
    } else if (prefix == BCodePrefixDevice) {
        condition = QStringLiteral("( (Dvc.DID = :pCode) )");  // every repair carrying the code
    } else if (prefix == BCodePrefixRepair) {
        condition = QStringLiteral("( (Dvc.DvcID = :pCode) )");  // the repair of its own barcode
    } else {
        condition = QStringLiteral("( (Dvc.DvcID = 0) )");  // nothing
        keyed = false;
    }
    qrDIDs.SQL[ConditionLine] = condition;
    // Only conditions that contain :pCode get the parameter.
    if (keyed)
        qrDIDs.ParamByName(QStringLiteral("pCode")).Value = key;
    if (wasOpen)
        qrDIDs.Open();
}

// Mode 1 keeps the full list and only moves to the code. Mode 2 refilters and reopens for every
// search.
void TfrmDIDs::btFndClick()
{
    const TWaitScope wait(frm_main::rs015);
    QChar prefix;
    const qint32 key = ParseBCode(edFndC->text(), Cfg().rgBarCode, prefix);
    // Cleared first so each branch decides the mark itself.
    MarkCodeFound(true);
    if (DIDsMode == 1) {
        if (prefix == BCodePrefixDevice) {
            if (!qrDIDs.Active()) {
                ApplyCodeFilter();
                openResults();
            }
            // A zero key is reported as not found without trying Locate.
            MarkCodeFound(key != 0 && qrDIDs.Locate(QStringLiteral("DID"), key));
        } else {
            MarkCodeFound(false);
        }
    } else if (prefix == BCodePrefixDevice) {
        ApplyCodeFilter();
        openResults();
        MarkCodeFound(!qrDIDs.IsEmpty());
    } else if (prefix == BCodePrefixRepair) {
        ApplyCodeFilter();
        openResults();
        // A repair barcode goes straight to the repair, with no extra step from the grid.
        if (!qrDIDs.IsEmpty())
            OpenFoundRepair(key);
        else
            MarkCodeFound(false);  // no repair has that key
    } else {
        MarkCodeFound(false);
    }
    UpdateCodeButtons();
    FocusCodeSearch();
}

void TfrmDIDs::MarkCodeFound(bool found) { edFndC->SetNotFound(!found); }

void TfrmDIDs::edFndCChange() { MarkCodeFound(true); }

// In Device mode only OK applies, since the dialog is choosing a code. In History mode opening and
// taking in again need at least one row.
void TfrmDIDs::UpdateCodeButtons()
{
    if (rbDvc->isChecked()) {
        btOk->setEnabled(true);
        btGotoRpr->setEnabled(false);
        btRcv->setEnabled(false);
        return;
    }
    const bool any = !resultEmpty();
    btOk->setEnabled(false);
    btGotoRpr->setEnabled(any);
    btRcv->setEnabled(any);
}

void TfrmDIDs::FocusCodeSearch()
{
    if (isVisible())
        activateWindow();
    edFndC->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the next scan replace it.
    edFndC->selectAll();
}

// Tries the repair list as it is first, and resets its filters only when the repair is not
// visible, then tries once more.
bool TfrmDIDs::GotoRepairInList(qint32 key)
{
    if (resultEmpty() || !DMRepairs)
        return false;
    TDataSet& list = DMRepairs->qrDvc;
    if (list.Active() && list.Locate(QStringLiteral("DvcID"), key))
        return true;
    // The list's filters hide it: every filter goes.
    if (const auto reset = Commands().Find(Services::ResetListFilter))
        reset();
    return list.Active() && list.Locate(QStringLiteral("DvcID"), key);
}

void TfrmDIDs::OpenFoundRepair(qint32 key)
{
    if (!qrDIDs.Active())
        return;
    const bool found = GotoRepairInList(key);
    MarkCodeFound(found);
    if (found) {
        OpenRepairAfter = true;
        // Rejects so the modal result is not Accepted; FindDeviceCode opens the card after exec.
        reject();
    }
}

void TfrmDIDs::btGotoRprClick()
{
    if (!resultEmpty() && btGotoRpr->isEnabled())
        OpenFoundRepair(qint32(NvlInt(qrDIDs.FieldByName(QStringLiteral("DvcID")).Value())));
}

void TfrmDIDs::btRcvClick()
{
    // The new repair is added by FindDeviceCode after the dialog has closed.
    TakeAgainAfter = true;
    reject();
}

void TfrmDIDs::dbgDIDsCellClick()
{
    if (resultEmpty())
        return;
    const QString code = qrDIDs.FieldByName(QStringLiteral("clcBCStr")).AsString();
    if (!code.isEmpty())
        edFndC->setText(code);
}

void TfrmDIDs::rbFindModeChange()
{
    const TWaitScope wait(frm_main::rs015);
    ApplyCodeFilter();
    UpdateCodeButtons();
}

void TfrmDIDs::TakeDeviceAgain()
{
    if (resultEmpty() || !DMRepairs)
        return;
    // The code comes from the result row the dialog closed on.
    const qint32 code = qint32(NvlInt(qrDIDs.FieldByName(QStringLiteral("DID")).Value()));
    const TWaitScope wait(frm_main::rs015);
    TDataSet& list = DMRepairs->qrDvc;
    // Only a repair that the add command really started takes the code; with the command
    // refused (an order filter on) no repair changes.
    bool started = false;
    {
        // The braces end the watch before the code is linked, so the list's own after-insert
        // handler is back in place.
        const AfterInsertWatch watch(list, started);
        if (const auto add = Commands().Find(Services::NewRepair))
            add();
    }
    // Also requires that the list is still inserting when the command returns.
    if (!started || list.State() != dsInsert)
        return;
    // Writes the code into the new repair's DID; the row is not posted here.
    LinkDeviceCode(code, list.FieldByName(QStringLiteral("DID")));
    if (const auto lock = Commands().Find(Services::ApplyDeviceCodeLock))
        lock();
}

bool TfrmDIDs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_F10:
            FocusCodeSearch();
            return true;
        case Qt::Key_F11:
            btFndClick();
            return true;
        default:
            break;
        }
    }
    // F10 and F11 are consumed here; other events go on to QDialog.
    return QDialog::eventFilter(watched, event);
}
