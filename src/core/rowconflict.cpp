/*
 * Finds the fields of an edited repair row that another copy stored differently since this copy
 * read them, and lets the user choose before the post goes on. CheckEditedRowAgainstStored reads
 * the stored row, skips audit stamps and fields still as read, and turns each other field into a
 * TFieldConflict through DescribeConflict. DescribeConflict names the field with
 * ConflictFieldCaption and writes its values with ConflictValueText. RepairRowCaption names the
 * row for the dialog and the deletion message; TakeStoredValuesOfUntouchedFields is the same
 * keep-mine rule for the card's own check.
 */
#include "core/rowconflict.h"

#include "core/dm/bridges.h"
#include "core/dm/connection.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/field.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/sqldataset.h"
#include "platform/i18n/resourcestring.h"
#include "platform/i18n/windowtext.h"

#include <QHash>
#include <QLocale>

VLBRK_RESOURCESTRING(frm_dm, rs706, "(пусто)")
VLBRK_RESOURCESTRING(frm_dm, rs707, "Да")
VLBRK_RESOURCESTRING(frm_dm, rs708, "Нет")
VLBRK_RESOURCESTRING(frm_dm, rs709, "%1 удалил другой пользователь: ваши изменения не сохранены.")
VLBRK_RESOURCESTRING(frm_dm, rs710, "Работа <%1>")
VLBRK_RESOURCESTRING(frm_dm, rs711, "Материал <%1>")
VLBRK_RESOURCESTRING(frm_dm, rs712, "Деньги <%1 от %2>")
VLBRK_RESOURCESTRING(frm_dm, rs713, "Статус <%1 от %2>")
VLBRK_RESOURCESTRING(frm_dm, rs714, "Строка <%1>")

namespace {

// The captions of the columns as the card and its grids show them (window texts, translated by
// their text); the repair's by its card's labels.
const QHash<QString, QString>& captions(const QString& table)
{
    // Keyed by the lower-cased table name, then by the column name exactly as given, where case
    // counts; a miss falls back to the column name in ConflictFieldCaption.
    static const QHash<QString, QHash<QString, QString>> byTable{
        {QStringLiteral("dvc"),
         {{QStringLiteral("N"), QStringLiteral("&№:")},
          {QStringLiteral("Dt"), QStringLiteral("&Дата:")},
          {QStringLiteral("SubDiv"), QStringLiteral("Фи&лиал:")},
          {QStringLiteral("Clnt"), QStringLiteral("Клиент")},
          {QStringLiteral("TDsc"), QStringLiteral("Скидка запч.(%):")},
          {QStringLiteral("WDsc"), QStringLiteral("Скидка раб.(%):")},
          {QStringLiteral("DvcTp"), QStringLiteral("Т&ип:")},
          {QStringLiteral("Brnd"), QStringLiteral("&Изготовитель:")},
          {QStringLiteral("DvcNm"), QStringLiteral("&Модель:")},
          {QStringLiteral("SN"), QStringLiteral("&Сер. №:")},
          {QStringLiteral("WrntRpr"), QStringLiteral("&Гарантийный ремонт")},
          {QStringLiteral("Mstr"), QStringLiteral("Мас&тер:")},
          {QStringLiteral("ChkDt"), QStringLiteral("Ко&нтроль:")},
          {QStringLiteral("Wrnt"), QStringLiteral("Гарантия")},
          {QStringLiteral("DmgNm"), QStringLiteral("&Заявленная неисправность:")},
          {QStringLiteral("FDmgNm"), QStringLiteral("&Выявленная неисправность:")},
          {QStringLiteral("Cmpl"), QStringLiteral("&Комплектность:")},
          {QStringLiteral("Nts"), QStringLiteral("П&римечания для квитка:")}}},
        {QStringLiteral("dvcwrk"),
         {{QStringLiteral("Wrk"), QStringLiteral("Наименование")},
          {QStringLiteral("Prc"), QStringLiteral("Цена")},
          {QStringLiteral("Qnt"), QStringLiteral("Кол-во")},
          {QStringLiteral("Dsc"), QStringLiteral("Скидка (%)")},
          {QStringLiteral("Prfm"), QStringLiteral("Исполнитель")},
          {QStringLiteral("Flgs"), QStringLiteral("Признаки")},
          {QStringLiteral("Dt"), QStringLiteral("Дата")}}},
        {QStringLiteral("tmcmv"),
         {{QStringLiteral("TMC"), QStringLiteral("Наименование")},
          {QStringLiteral("PrcOut"), QStringLiteral("Цена")},
          {QStringLiteral("Qnt"), QStringLiteral("Кол-во")},
          {QStringLiteral("Dsc"), QStringLiteral("Скидка (%)")},
          {QStringLiteral("TMCDoc"), QStringLiteral("Склад")},
          {QStringLiteral("DvcWrk"), QStringLiteral("Связь с работой")},
          {QStringLiteral("Nts"), QStringLiteral("Примечания")},
          {QStringLiteral("Flgs"), QStringLiteral("Признаки")}}},
        {QStringLiteral("csh"),
         {{QStringLiteral("Dt"), QStringLiteral("Дата")},
          {QStringLiteral("Amt"), QStringLiteral("Сумма")},
          {QStringLiteral("DestPay"), QStringLiteral("Назначение")},
          {QStringLiteral("Nts"), QStringLiteral("Примечания")}}},
        {QStringLiteral("dvcstshst"),
         {{QStringLiteral("Dt"), QStringLiteral("Дата")}, {QStringLiteral("Sts"), QStringLiteral("Статус")}}},
    };
    static const QHash<QString, QString> none;
    const auto it = byTable.constFind(table.toLower());
    return it == byTable.cend() ? none : *it;
}

// The lookup field of the dataset that shows a key field as a name.
const TField* lookupOf(const TField& key)
{
    // The first lookup field whose lookup dataset is set and whose KeyFields equals the key's
    // name, case ignored, is returned; a KeyFields naming several fields never equals one name.
    for (const TField* f : key.DataSet().Fields())
        if (f->Lookup() && f->LookupDataSet && f->KeyFields.compare(key.FieldName(), Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

}  // namespace

// Case is ignored; these two columns are skipped in the comparison, so a store that changed only
// them raises no dialog.
bool AuditStampField(const QString& field)
{
    return field.compare(QLatin1String("_Dt"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("_Usr"), Qt::CaseInsensitive) == 0;
}

QString ConflictFieldCaption(const QString& table, const QString& field)
{
    const QString caption = captions(table).value(field);
    if (caption.isEmpty())
        return field;
    // The caption is translated first, then cleaned: "Фи&лиал:" becomes "Филиал", with the
    // accelerator mark removed, one trailing colon chopped and spaces trimmed.
    QString text = WindowText(caption);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

QString ConflictValueText(const TField& field, const QVariant& value)
{
    // Null is tested first, so a Null key is never looked up and a Null boolean is not shown as
    // "Нет".
    if (IsNullValue(value))
        return frm_dm::rs706;
    // A key with no matching lookup row (the name comes back Null) falls through to its type's
    // text, e.g. the bare number.
    if (const TField* lookup = lookupOf(field)) {
        const QVariant name = lookup->LookupDataSet->Lookup(lookup->LookupKeyFields, value, lookup->LookupResultField);
        if (!IsNullValue(name))
            return name.toString();
    }
    switch (field.DataType()) {
    case ftCurrency:
        return FormatFloat(QStringLiteral(",0.00"), value.value<Currency>().toDouble());
    case ftFloat:
        // Up to 15 significant digits, so a sum read as 0.30000000000000004 shows as 0.3.
        return QLocale().toString(value.toDouble(), 'g', 15);
    case ftDateTime:
        return DateTimeToStr(value.toDateTime());
    case ftBoolean:
        return value.toBool() ? frm_dm::rs707 : frm_dm::rs708;
    default:
        return value.toString();
    }
}

TFieldConflict DescribeConflict(const QString& table, const TField& field, const QVariant& theirs, const QVariant& mine,
                                bool mineChanged)
{
    TFieldConflict conflict;
    conflict.field = field.FieldName();
    conflict.caption = ConflictFieldCaption(table, field.FieldName());
    conflict.theirs = ConflictValueText(field, theirs);
    conflict.mine = ConflictValueText(field, mine);
    conflict.mineChanged = mineChanged;
    return conflict;
}

void CheckEditedRowAgainstStored(TSqlDataSet& row, const QString& table)
{
    if (row.State() != dsEdit)
        return;
    // Taken while the row still holds the user's values; both the deletion message and the dialog
    // need it.
    const QString rowCaption = RepairRowCaption(table, row);
    row.WriteOnlyOverReadRow = true;
    QHash<QString, QVariant> stored;
    // False means the stored row is gone because another copy deleted it. The wait indicator is
    // hidden so the message shows, then the edit is cancelled and the dataset refreshed before the
    // post is stopped.
    if (!row.ReadStoredRow(stored)) {
        TWaitScope::Hide();
        MessageDlg(frm_dm::rs709.text().arg(rowCaption), mtWarning, mbOK);
        row.Cancel();
        RefreshIfActive(row);
        Abort();
    }
    TRowConflict conflict;
    conflict.row = rowCaption;
    // Theirs (stored now) is compared in the field's type with the old value, the one this copy
    // read, not with this user's value. Example: price read as 100, stored now as 120, typed as
    // 150: listed with theirs 120 and mine 150. If the stored price is still 100, the field is not
    // listed, whatever was typed.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const TField* field = row.FindField(it.key());
        if (!field || AuditStampField(it.key()))
            continue;
        const QVariant theirs = field->fromStored(*it);
        if (SameFieldValue(field->DataType(), theirs, field->fromStored(row.oldStoredValue(*field))))
            continue;
        conflict.fields << DescribeConflict(table, *field, theirs, field->Value(), row.FieldEdited(*field));
    }
    if (!conflict.fields.isEmpty()) {
        // Nobody is asked while a write is open (other copies wait for it): the write fails
        // instead of going over the other copy's change.
        if (DMConnection && DMConnection->DB.inTransaction())
            DatabaseError(RowChangedMeanwhileText());
        IRepairCardBridge* card = RepairCardBridge();
        // Without a repair card the answer is 1, keep mine; 2 is keep theirs, and any other answer
        // cancels.
        const int answer = card ? TWaitScope::AroundDialog([&] { return card->AskRowConflict(conflict); }) : 1;
        if (answer == 2) {
            // The stored row wins: the user's change goes, the row shows as stored.
            const QString key = row.keyFieldNames().value(0);
            const QVariant id = key.isEmpty() ? QVariant() : row.FieldByName(key).Value();
            row.Cancel();
            if (!IsNullValue(id))
                row.RefreshRows({id});
            Abort();
        }
        if (answer != 1)
            Abort();  // the row stays as the user has it, to be stored later
    }
    // What the user did not touch is written as stored now; what the user changed, as typed.
    row.RebaseOnStoredRow(stored);
}

// The table is matched with case ignored. Parts come through ConflictValueText, and a missing
// field gives an empty part, e.g. "Работа <>"; any other table is named by its name as given.
QString RepairRowCaption(const QString& table, TDataSet& row)
{
    const auto text = [&row](const char* field) {
        const TField* f = row.FindField(QLatin1String(field));
        return f ? ConflictValueText(*f, f->Value()) : QString();
    };
    const QString name = table.toLower();
    if (name == QLatin1String("dvcwrk"))
        return frm_dm::rs710.text().arg(text("luWrkNm"));
    if (name == QLatin1String("tmcmv"))
        return frm_dm::rs711.text().arg(text("luTMCNm"));
    if (name == QLatin1String("csh"))
        return frm_dm::rs712.text().arg(text("Amt"), text("Dt"));
    if (name == QLatin1String("dvcstshst"))
        return frm_dm::rs713.text().arg(text("luStsNm"), text("Dt"));
    return frm_dm::rs714.text().arg(table);
}

// Only the reference's columns are walked; a column missing on either side, a field that is not
// fkData or a read-only field is skipped. Reference 100, mine 100, stored 120: the field takes
// 120. Mine 150: it stays 150.
bool TakeStoredValuesOfUntouchedFields(TDataSet& mine, TDataSet& stored, const QVariantMap& reference)
{
    bool taken = false;
    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
        TField* field = mine.FindField(it.key());
        const TField* now = stored.FindField(it.key());
        if (!field || !now || field->FieldKind() != fkData || field->ReadOnly)
            continue;
        const TFieldType type = field->DataType();
        // Untouched by this user, changed by another: the other's value stays.
        if (SameFieldValue(type, field->Value(), it.value()) && !SameFieldValue(type, now->Value(), it.value())) {
            field->SetValue(now->Value());
            taken = true;
        }
    }
    return taken;
}
