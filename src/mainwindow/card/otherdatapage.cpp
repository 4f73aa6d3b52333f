/*
 * Builds the card's other data page: a grid of the repair's qrDvcADt rows, each naming an item of
 * the tbADt book and holding a value. The add menu can insert one row per book item with its
 * default value. When the name editor of a new row closes on a known item name, the row's value is
 * set to that item's default. The value column uses a lookup editor given from outside through
 * SetValueEditor and wired to qrADtVal. The ShowADtValHB service opens the value list of the
 * book's current item.
 */
#include "mainwindow/card/otherdatapage.h"
#include "platform/dataset/prompter.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/notifications.h"
#include "core/dm/otherdata.h"
#include "core/valuehelpers.h"
#include "coreui/cardservices.h"
#include "mainwindow/card/cardpages_rs.h"
#include "mainwindow/kit/celleditors.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/datasethelpers.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TCardOtherDataPage::TCardOtherDataPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsADt"), QStringLiteral("Прочие данные"), parent)
{
    // The items' book opens an item's value list here.
    Commands().Provide(
        Services::ShowADtValHB, [this] { ShowADtValHB(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    OtherData = new TGridPage(CardGrid(nullptr, "dbgDvcADt"), "tblDvcTMC1", this);
    dbgDvcADt = OtherData->Grid();
    tblDvcTMC1 = OtherData->ToolBar();
    dbgDvcADt->setAccessibleName(QStringLiteral("Прочие данные"));
    AddCardColumn(*dbgDvcADt, QStringLiteral("luADtNm"), QStringLiteral("Наименование данных"), 200);
    AddCardColumn(*dbgDvcADt, QStringLiteral("Vle"), QStringLiteral("Значение данных"), 400);
    AddCardColumn(*dbgDvcADt, QStringLiteral("clcLog"), QStringLiteral(" "), 200, true);
    ItalicAuditColumn(*dbgDvcADt);

    btAddADt = OtherData->AddTool(TGridTool::Add, "btAddADt", QStringLiteral("Добавить прочие данные"));
    pmAddADt = Named(new QMenu(btAddADt), "pmAddADt");
    miAddADt = pmAddADt->addAction(QStringLiteral("Добавить все строки из справочника <Прочие данные>"));
    miAddADt->setObjectName(QStringLiteral("miAddADt"));
    btAddADt->setMenu(pmAddADt);
    btAddADt->setPopupMode(QToolButton::MenuButtonPopup);
    btEdtADt = OtherData->AddTool(TGridTool::Edit, "btEdtADt", QStringLiteral("Изменить прочие данные"));
    btDelADt = OtherData->AddTool(TGridTool::Delete, "btDelADt", QStringLiteral("Удалить прочие данные"));
    // A new row starts on the item's name, an edited one on its value.
    OtherData->SetEntryColumns(0, 1);
    layout->addWidget(OtherData, 1);

    connect(miAddADt, &QAction::triggered, this, [this] { miAddADtClick(); });
    // The name column's own editor: its text when it closes.
    connect(dbgDvcADt->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            text = combo->currentText();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            text = line->text();
        else
            return;
        dbgDvcADtEditingDone(text);
    });
}

// The editor may be null. The module wiring is then skipped, and the editor is still passed to
// SelectCellEditor for the Vle column.
void TCardOtherDataPage::SetValueEditor(TADtValDBGLookupEditor* editor)
{
    m_valueEditor = editor;
    if (editor && DMOtherData) {
        editor->ValueList = &DMOtherData->qrADtVal;
        editor->ItemRows = &DMOtherData->qrDvcADt;
        editor->SetLookupSource(&DMOtherData->dsADtVal);
    }
    SelectCellEditor(*dbgDvcADt, QStringLiteral("Vle"), editor);
}

// ---------------------------------------------------------------- the rows

void TCardOtherDataPage::miAddADtClick()
{
    TDataSet& rows = DMOtherData->qrDvcADt;
    TDataSet& kinds = DMOtherData->tbADt;
    if (!rows.Active() || !kinds.Active())
        return;
    const TField& key = kinds.FieldByName(QStringLiteral("ADtID"));
    const TField& value = kinds.FieldByName(QStringLiteral("DfltVal"));
    // Read by row, so that the reference book's own cursor stays where it is.
    for (int row = 0; row < kinds.RecordCount(); ++row) {
        const QVariant kind = kinds.RowValue(row, key);
        const QVariant defaultValue = kinds.RowValue(row, value);
        if (!RunShowingAppErrors([&] {
                rows.Insert();
                rows.FieldByName(QStringLiteral("ADt")).SetValue(kind);
                rows.FieldByName(QStringLiteral("Vle")).SetValue(defaultValue);
                rows.Post();
            }))
            break;
    }
}

void TCardOtherDataPage::dbgDvcADtEditingDone(const QString& editorText)
{
    TDataSet& rows = DMOtherData->qrDvcADt;
    // Only a row being inserted gets a default: an edited row keeps its value, and empty text is
    // ignored.
    if (!rows.Active() || rows.State() != dsInsert || editorText.isEmpty())
        return;
    TDataSet& kinds = DMOtherData->tbADt;
    if (IsNullValue(kinds.Lookup(QStringLiteral("ADtNm"), editorText, QStringLiteral("ADtID"))))
        return;  // not the name of an item
    // A second lookup by the same name reads the item's DfltVal.
    const QVariant defaultValue = kinds.Lookup(QStringLiteral("ADtNm"), editorText, QStringLiteral("DfltVal"));
    RunShowingAppErrors([&] { rows.FieldByName(QStringLiteral("Vle")).SetValue(defaultValue); });
}

void TCardOtherDataPage::ShowADtValHB()
{
    if (!DMOtherData || !BooksAvailable())
        return;
    TDataSet& kinds = DMOtherData->tbADt;
    // A pending edit in the book is posted first, so its current item has an ADtID. When posting
    // fails, nothing opens.
    if (!RunShowingAppErrors([&kinds] { PostIfEditing(kinds); }))
        return;
    if (!kinds.Active() || kinds.IsEmpty() || kinds.FieldByName(QStringLiteral("ADtID")).IsNull())
        return;
    TQuery& values = DMOtherData->qrADtVal;
    // The query is closed before its pADt parameter changes, then reopened for the current item.
    values.Close();
    values.ParamByName(QStringLiteral("pADt")).Value = kinds.FieldByName(QStringLiteral("ADtID")).Value();
    values.Open();
    TCardBookRequest request;
    request.dataSet = &values;
    request.fields = {QStringLiteral("Vle")};
    request.captions = {QString()};
    // The caption is the item's name followed by the rs104 text.
    request.caption = NvlStr(kinds.FieldByName(QStringLiteral("ADtNm")).Value()) + frm_main::rs104.text();
    request.keyField = QStringLiteral("ADtValID");
    try {
        PickFromBook(request);
    } catch (...) {
        // Whether the book closes normally or raises an error, the value query is closed
        // afterwards.
        values.Close();
        throw;
    }
    values.Close();
}

// ---------------------------------------------------------------- the page

QList<TDataSet*> TCardOtherDataPage::DetailDataSets() const
{
    if (!DMOtherData)
        return {};
    return {&DMOtherData->qrDvcADt};
}

void TCardOtherDataPage::AttachControls()
{
    OtherData->SetDataSource(DMOtherData ? &DMOtherData->dsDvcADt : nullptr);
    if (m_valueEditor) {
        m_valueEditor->SetDataSource(DMOtherData ? &DMOtherData->dsDvcADt : nullptr);
        SelectCellEditor(*dbgDvcADt, QStringLiteral("Vle"), m_valueEditor);  // on the grid's new columns
    }
}

void TCardOtherDataPage::DetachControls()
{
    if (m_valueEditor)
        m_valueEditor->SetDataSource(nullptr);
    OtherData->SetDataSource(nullptr);
}

void TCardOtherDataPage::Leaving()
{
    // A pending edit is stored before leaving, and notification states are then flushed when that
    // module exists.
    OtherData->StorePendingEdit();
    if (DMNotifications)
        DMNotifications->FlushStsNtf();
}
