/*
 * Runs a modal barcode search over either a query that is reopened for each key or a dataset that
 * is already open; the two ShowBCodeSearch overloads set the source and then share showSearch.
 * btFndClick parses the code, picks the text explaining a miss, reopens the query only when its
 * parameters differ, finds the goods by TMCID and fills the info grid. A hit enables OK and starts
 * a countdown, one tick per second, that presses OK by itself. Any edit of the code box cancels
 * the hit, and every close goes through done, which stops the timer and zeroes the key unless the
 * dialog was accepted.
 */
#include "mainwindow/dialogs/frm_bcode.h"

#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/startup.h"
#include "platform/dataset/query.h"
#include "platform/i18n/resourcestring.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

VLBRK_RESOURCESTRING(frm_bcode, rs001, "[OK]")
// Why a code found nothing, in the code box's status text.
VLBRK_RESOURCESTRING(frm_bcode, rs901, "Неверная контрольная цифра: код считан с ошибкой.")
VLBRK_RESOURCESTRING(frm_bcode, rs902, "Это код устройства или ремонта, а не товара.")
VLBRK_RESOURCESTRING(frm_bcode, rs903, "Товар с таким кодом не найден.")

QPointer<TfrmBCode> frmBCode;

namespace {
const QString GoodsKeyField = QStringLiteral("TMCID");
const QString NoValue = QStringLiteral("-");
// One tick per second, so m_counter counts whole seconds.
constexpr int TickMs = 1000;
// The grid is made at least tall enough to show five rows without scrolling.
constexpr int InfoRowsShown = 5;

// The code format of the settings (BarCode/Format, 0 Code 39, 1 EAN-13).
int barCodeFormat() { return Cfg().rgBarCode; }
}  // namespace

TfrmBCode::TfrmBCode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBCode"));
    setWindowTitle(QStringLiteral("Поиск штрих-кода"));

    edFndC = new TBarcodeEdit(this);
    // This initial text never reaches the user, because showSearch clears the box before each
    // opening.
    edFndC->setText(QStringLiteral("0000000000000"));
    connect(edFndC, &QLineEdit::textChanged, this, &TfrmBCode::edFndCChange);

    btFnd = new QPushButton(QStringLiteral("Найти код (F11)"), this);
    btFnd->setObjectName(QStringLiteral("btFnd"));
    connect(btFnd, &QPushButton::clicked, this, &TfrmBCode::btFndClick);

    sgInfo = new QTableWidget(0, 2, this);
    sgInfo->setObjectName(QStringLiteral("sgInfo"));
    sgInfo->setAccessibleName(QStringLiteral("Сведения о товаре"));
    sgInfo->horizontalHeader()->hide();
    sgInfo->verticalHeader()->hide();
    sgInfo->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    sgInfo->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    sgInfo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgInfo->setSelectionMode(QAbstractItemView::NoSelection);
    sgInfo->setFocusPolicy(Qt::NoFocus);
    sgInfo->setMinimumHeight(sgInfo->verticalHeader()->defaultSectionSize() * InfoRowsShown + 2 * sgInfo->frameWidth());

    btOk = new QPushButton(QStringLiteral("OK (Enter)"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("Отмена (Esc)"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter and Esc are the window's own keys, wherever the focus is.
    for (QPushButton* button : {btFnd, btOk, btCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btOk, &QPushButton::clicked, this, &TfrmBCode::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmBCode::btCancelClick);

    lbOKTmr = new QLabel(this);
    lbOKTmr->setObjectName(QStringLiteral("lbOKTmr"));
    QFont timerFont = lbOKTmr->font();
    timerFont.setBold(true);
    timerFont.setUnderline(true);
    lbOKTmr->setFont(timerFont);
    lbOKTmr->setCursor(Qt::PointingHandCursor);
    lbOKTmr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbOKTmr->hide();

    tmrOK = new QTimer(this);
    tmrOK->setObjectName(QStringLiteral("tmrOK"));
    tmrOK->setInterval(TickMs);
    connect(tmrOK, &QTimer::timeout, this, &TfrmBCode::tmrOKTimer);

    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(edFndC, 1);
    codeRow->addWidget(btFnd);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(lbOKTmr, 1);
    buttonRow->addWidget(btOk);
    buttonRow->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(codeRow);
    layout->addWidget(sgInfo, 1);
    layout->addLayout(buttonRow);

    setTabOrder(edFndC, btFnd);
    setTabOrder(btFnd, btOk);
    setTabOrder(btOk, btCancel);

    // The window previews the keys of all its controls.
    PreviewChildKeys(this);
}

TfrmBCode::~TfrmBCode() = default;

int TfrmBCode::ShowBCodeSearch(TQuery& query, const QString& keyParam, const QString& secondParam, int secondValue,
                               const QString& resultField, const QStringList& fieldNames, const QStringList& captions,
                               int countdownSeconds, const TBCodeCallback& callback)
{
    // A count mismatch would leave grid rows without a field to fill, so the window is not shown
    // at all.
    if (fieldNames.size() != captions.size())
        return 0;
    m_query = &query;
    // Only one source is set at a time; btFndClick uses the query whenever it is set.
    m_dataSet = nullptr;
    m_keyParam = keyParam;
    m_secondParam = secondParam;
    m_secondValue = secondValue;
    m_resultField = resultField;
    return showSearch(fieldNames, captions, countdownSeconds, callback);
}

int TfrmBCode::ShowBCodeSearch(TDataSet& dataSet, const QString& resultField, const QStringList& fieldNames,
                               const QStringList& captions, int countdownSeconds, const TBCodeCallback& callback)
{
    if (fieldNames.size() != captions.size())
        return 0;
    m_query = nullptr;
    m_dataSet = &dataSet;
    m_keyParam.clear();
    m_secondParam.clear();
    m_secondValue = 0;
    m_resultField = resultField;
    return showSearch(fieldNames, captions, countdownSeconds, callback);
}

int TfrmBCode::showSearch(const QStringList& fieldNames, const QStringList& captions, int countdownSeconds,
                          const TBCodeCallback& callback)
{
    m_fieldNames = fieldNames;
    // Clears what the previous opening left behind; resetSearch below starts from the new
    // countdown length.
    m_resultKey = 0;
    m_countdownSeconds = countdownSeconds;
    edFndC->clear();
    resetSearch();
    sgInfo->setRowCount(0);
    // Row i of the grid shows the field named at m_fieldNames[i], with a dash until a search finds
    // something.
    for (const QString& caption : captions) {
        const int row = sgInfo->rowCount();
        sgInfo->insertRow(row);
        sgInfo->setItem(row, 0, new QTableWidgetItem(caption));
        sgInfo->setItem(row, 1, new QTableWidgetItem(NoValue));
    }
    m_callback = callback;
    selectCode();
    // Blocks until done runs; m_resultKey is still non-zero afterwards only if OK accepted the
    // dialog.
    exec();
    m_callback = nullptr;  // the caller's call-back lives for one opening
    return m_resultKey;
}

void TfrmBCode::resetSearch()
{
    stopCountdown();
    m_counter = m_countdownSeconds;
    btOk->setEnabled(false);
    for (int row = 0; row < sgInfo->rowCount(); ++row)
        sgInfo->item(row, 1)->setText(NoValue);
    m_valuesShown = false;
    m_searched = false;
    selectCode();
}

void TfrmBCode::selectCode()
{
    if (isVisible())
        activateWindow();
    edFndC->setFocus(Qt::OtherFocusReason);
    edFndC->selectAll();
}

bool TfrmBCode::reopenNeeded(int key) const
{
    // A closed query always has to be opened.
    if (!m_query->Active())
        return true;
    const TParam* keyParam = m_query->Params().FindParam(m_keyParam);
    const TParam* secondParam = m_query->Params().FindParam(m_secondParam);
    // The query is reopened when either parameter is missing, null or different, so searching the
    // same key again reuses the open query.
    return !keyParam || keyParam->IsNull() || keyParam->Value.toLongLong() != key || !secondParam || secondParam->IsNull() ||
           secondParam->Value.toLongLong() != m_secondValue;
}

void TfrmBCode::btFndClick()
{
    const TWaitScope wait(frm_main::rs015);

    m_searched = true;
    QChar prefix;
    int key = ParseBCode(edFndC->text(), barCodeFormat(), prefix);
    // Why nothing is found: a code misread (its check character), one of another kind, no goods.
    QString reason = frm_bcode::rs903;
    // A known prefix with key 0 is reported as a bad check character, and a non-zero key under a
    // prefix other than goods as the wrong kind of code. Everything else, including text that does
    // not parse, keeps the not-found message.
    if (key == 0 && (prefix == BCodePrefixGoods || prefix == BCodePrefixDevice || prefix == BCodePrefixRepair))
        reason = frm_bcode::rs901;
    else if (key != 0 && prefix != BCodePrefixGoods)
        reason = frm_bcode::rs902;
    if (prefix != BCodePrefixGoods)
        key = 0;  // a device or repair code is no goods code
    TDataSet* source = m_dataSet;
    if (m_query) {
        source = m_query;
        // Example: scanning the same goods twice keeps the open query. A new key closes it, sets
        // both parameters and reopens it behind the busy window.
        if (reopenNeeded(key)) {
            if (IBusyWindow* busy = BusyWindow())
                busy->ShowNow();
            m_query->Close();
            m_query->ParamByName(m_keyParam).Value = key;
            m_query->ParamByName(m_secondParam).Value = m_secondValue;
            m_query->Open();
        }
    }
    // Key 0 never reaches Locate, so a misread or non-goods code always takes the miss branch.
    if (source && source->Active() && key != 0 && source->Locate(GoodsKeyField, key)) {
        showReason(QString());
        for (int row = 0; row < m_fieldNames.size(); ++row)
            sgInfo->item(row, 1)->setText(source->FieldByName(m_fieldNames.at(row)).DisplayText());
        m_valuesShown = true;
        btOk->setEnabled(true);
        startCountdown();
        // The result comes from resultField of the row found, which does not have to be TMCID.
        m_resultKey = NvlInt(source->FieldByName(m_resultField).Value());
    } else {
        btOk->setEnabled(false);
        showReason(reason);
        stopCountdown();
        m_resultKey = 0;
    }
    // Focus and selection return to the code box, so the next scan replaces the old text.
    selectCode();
}

void TfrmBCode::showReason(const QString& reason)
{
    // An empty reason takes away the red state and clears all three texts.
    edFndC->SetNotFound(!reason.isEmpty());
    edFndC->setStatusTip(reason);
    edFndC->setToolTip(reason);
    edFndC->setAccessibleDescription(reason);
}

void TfrmBCode::startCountdown()
{
    m_counter = m_countdownSeconds;
    showCounter();
    lbOKTmr->show();
    tmrOK->start();
}

void TfrmBCode::showCounter()
{
    lbOKTmr->setText(QStringLiteral("Auto ") + frm_bcode::rs001.text() + QStringLiteral(" - ") + QString::number(m_counter));
}

void TfrmBCode::stopCountdown()
{
    tmrOK->stop();
    lbOKTmr->hide();
}

void TfrmBCode::tmrOKTimer()
{
    // Example: with 3 seconds the label shows 3, then 2, then 1, and the third tick presses OK.
    --m_counter;
    if (m_counter > 0) {
        showCounter();
        return;
    }
    m_counter = m_countdownSeconds;
    btOkClick();
}

// Clicking the label stops only the automatic OK; the hit and the enabled OK button stay.
void TfrmBCode::lbOKTmrClick() { stopCountdown(); }

void TfrmBCode::edFndCChange()
{
    // Any change in the box, typed or scanned, cancels the last search: OK is disabled and the
    // values go back to dashes.
    m_searched = false;
    showReason(QString());
    stopCountdown();
    btOk->setEnabled(false);
    if (m_valuesShown) {
        for (int row = 0; row < sgInfo->rowCount(); ++row)
            sgInfo->item(row, 1)->setText(NoValue);
        m_valuesShown = false;
    }
}

void TfrmBCode::btOkClick()
{
    // Enter has three outcomes: accept a hit, search a non-empty code not yet searched, or only
    // return focus to the box after a miss.
    if (btOk->isEnabled())
        accept();
    else if (!m_searched && !edFndC->text().isEmpty())
        btFndClick();  // a code scanned or typed and Enter: searched first, as F11 does
    else
        selectCode();
}

void TfrmBCode::btCancelClick()
{
    m_resultKey = 0;
    reject();
}

void TfrmBCode::HandOverFound()
{
    stopCountdown();
    // Without a hit or a call-back, F10 only returns focus to the code box.
    if (btOk->isEnabled() && m_callback) {
        m_callback();
        if (m_query && m_query->Active())
            m_query->Refresh();  // the query holds the one row of the key: read it again
    }
    selectCode();
}

void TfrmBCode::done(int result)
{
    stopCountdown();
    // Esc, Cancel and closing the window all reach done; only Accepted keeps the key.
    if (result != QDialog::Accepted)
        m_resultKey = 0;
    QDialog::done(result);
}

bool TfrmBCode::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The constructor routes its controls' keys here before they reach them. These four keys
        // are consumed, so the code box and the buttons never see them.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btOkClick();
            return true;
        case Qt::Key_Escape:
            btCancelClick();
            return true;
        case Qt::Key_F10:
            HandOverFound();
            return true;
        case Qt::Key_F11:
            btFndClick();
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A left-button release on the countdown label stands for its click, since QLabel has no
        // clicked signal.
        if (watched == lbOKTmr && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            lbOKTmrClick();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
