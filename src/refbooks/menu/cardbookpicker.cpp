/*
 * Answers a book request by its kind. The request's dataset, fields, captions and key are copied
 * into the show info of the flat book, the tree book or the check-box picker, and that window's
 * result becomes the answer. freeInstance chooses between the global window and a second instance
 * owned by the call, and noChoice reads a null or zero key as no choice. The tree and check-list
 * paths need more than a dataset and answer empty without it.
 */
#include "refbooks/menu/cardbookpicker.h"

#include "core/dm/connection.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/table.h"
#include "platform/nullvalue.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/selinhbfrm.h"

#include <memory>

namespace {

// The global instance when it is free, else a second one for this request.
template <typename Book>
Book& freeInstance(QPointer<Book>& global, std::unique_ptr<Book>& second, QWidget* owner)
{
    // The global is created on first use with owner as its parent and is kept afterwards.
    if (!global)
        global = new Book(owner);
    if (!global->isVisible())
        return *global;
    // The second instance belongs to the caller's unique_ptr and is destroyed when that caller
    // returns, after the book has been shown.
    second = std::make_unique<Book>(owner);
    return *second;
}

// Zero counts as no choice too, so a flat book answering 0 gives Null, and an initial key of 0
// positions nothing.
bool noChoice(const QVariant& key) { return IsNullValue(key) || key.toLongLong() == 0; }

QVariant pickFlat(QWidget* owner, const TCardBookRequest& request)
{
    THdBkShowInfo info = DefaultHdBkShowInfo;
    info.DataSet = request.dataSet;
    info.Cols = request.fields;
    info.Captions = request.captions;
    info.Caption = request.caption;
    info.KeyField = request.keyField;
    info.ResultField = request.keyField;
    // The grid layout is saved in the local settings only when the request names a section.
    info.Ini = request.section.isEmpty() ? nullptr : &LocalSettings();
    info.Section = request.section;
    info.IconField = request.iconField;
    TDataSet* ds = request.dataSet;
    // The dataset is moved to the caller's key beforehand so the book opens on the current choice;
    // this is skipped for a closed dataset, no key or no key field.
    if (ds && ds->Active() && !noChoice(request.initialKey) && !request.keyField.isEmpty())
        ds->Locate(request.keyField, request.initialKey);
    std::unique_ptr<TfrmHdBk> second;
    QVariant value;
    freeInstance(frmHdBk, second, owner).ShowHdBkInfo(info, value);
    return noChoice(value) ? QVariant() : value;
}

QVariant pickTree(QWidget* owner, const TCardBookRequest& request)
{
    auto* table = dynamic_cast<TTable*>(request.dataSet);
    // The tree book reads a table by name through the connection, so any other dataset, or no
    // connection, answers Null.
    if (!table || !DMConnection)
        return {};
    TTreeHBShowInfo info = DefaultTreeHBShowInfo;
    info.Connection = &DMConnection->DB;
    info.TableName = table->TableName;
    info.IDField = request.keyField;
    info.UpIDField = request.parentField;
    // With no text field the first listed field names the nodes; value(0) yields an empty name
    // when no field is listed.
    info.NameField = !request.textField.isEmpty() ? request.textField : request.fields.value(0);
    info.IsFldField = request.folderField;
    info.DataSet = table;
    info.Cols = request.fields;
    info.Captions = request.captions;
    // No initial key gives InitID 0.
    info.InitID = noChoice(request.initialKey) ? 0 : request.initialKey.toInt();
    info.Caption = request.caption;
    // A negative editRight means no right is needed to edit.
    info.CanEdit = request.editRight < 0 || CurrentUserRights->GetPrm(request.editRight);
    info.Ini = request.section.isEmpty() ? nullptr : &LocalSettings();
    info.Section = request.section;
    // Rows picked while the book stays open go to the caller at once; they are not the answer:
    // a book closed without a choice answers none, so the caller's row stays as it was.
    if (request.pick) {
        info.OnAddToDoc = [&request, table](const QVariantList&, int) {
            // The key sent is that of the table's current row, read when the book reports the add.
            request.pick(table->FieldByName(request.keyField).Value());
        };
    }
    std::unique_ptr<TfrmTreeHB> second;
    const int chosen = freeInstance(frmTreeHB, second, owner).ShowTreeHBInfo(info);
    // Only a positive id counts as chosen: 0 or a negative answer gives Null.
    return chosen > 0 ? QVariant(chosen) : QVariant();
}

QVariant pickChecked(QWidget* owner, const TCardBookRequest& request)
{
    // A closed dataset answers the same empty list as a cancel.
    if (!request.dataSet || !request.dataSet->Active())
        return QStringList();
    std::unique_ptr<TfrmHBChkBxs> second;
    TfrmHBChkBxs& picker = freeInstance(frmHBChkBxs, second, owner);
    QList<int> ids;
    QString text;
    QStringList names;
    const QString display = !request.textField.isEmpty() ? request.textField : request.fields.value(0);
    // Any answer but OK gives an empty list; the collected ids and text are dropped and only the
    // names are answered.
    if (picker.SelectChecked(*request.dataSet, request.keyField, display, request.caption, ids, text, &names, false) != mrOk)
        return QStringList();
    return names;
}

}  // namespace

QVariant PickFromReferenceBook(QWidget* owner, const TCardBookRequest& request)
{
    // Even without a dataset a check-list request answers a list, so that kind always gets a
    // QStringList back.
    if (!request.dataSet)
        return request.kind == TCardBookKind::CheckList ? QVariant(QStringList()) : QVariant();
    switch (request.kind) {
    case TCardBookKind::Flat:
        return pickFlat(owner, request);
    case TCardBookKind::Tree:
        return pickTree(owner, request);
    case TCardBookKind::CheckList:
        return pickChecked(owner, request);
    }
    // Reached only for a kind outside the three handled above.
    return {};
}
