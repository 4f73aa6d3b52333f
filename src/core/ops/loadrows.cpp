#include "core/ops/loadrows.h"

#include "core/dm/connection.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/frm_main_rs.h"
#include "core/lineamount.h"
#include "core/ops/goodsbyname.h"
#include "core/ops/rowsbygoodsprice.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "core/writescope.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/prompter.h"
#include "platform/moneyentry.h"
#include "platform/numbertext.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

VLBRK_RESOURCESTRING(frm_main, rs063, "Загружено позиций %0:s на сумму: %1:s")
VLBRK_RESOURCESTRING(frm_main, rs064, "Продолжить?")
VLBRK_RESOURCESTRING(frm_main, rs065, "Ошибка загрузки файла.")
VLBRK_RESOURCESTRING(frm_main, rs931, "Отклонено строк: %0:s (строки %1:s).")
VLBRK_RESOURCESTRING(frm_main, rs932, "В файле нет строк, которые можно загрузить.")
VLBRK_RESOURCESTRING(frm_main, rs711, "строка %1: %2")
VLBRK_RESOURCESTRING(frm_main, rs712, "пустая строка.")
VLBRK_RESOURCESTRING(frm_main, rs713,
                     "не хватает полей: нужны папка, артикул, наименование, количество и цена, разделённые табуляцией.")
VLBRK_RESOURCESTRING(frm_main, rs714, "не заполнено наименование.")
VLBRK_RESOURCESTRING(frm_main, rs715, "поле <%1> длиннее %2 знаков.")
VLBRK_RESOURCESTRING(frm_main, rs716, "Поле <%1>: \"%2\" - количество должно быть больше нуля.")
VLBRK_RESOURCESTRING(frm_main, rs717, "Поле <%1>: \"%2\" - цена не может быть меньше нуля.")
VLBRK_RESOURCESTRING(frm_main, rs718, "Файл пуст: загружать нечего.")
VLBRK_RESOURCESTRING(frm_main, rs719, "…и ещё строк: %1.")
VLBRK_RESOURCESTRING(frm_main, rs720, "Папка")
VLBRK_RESOURCESTRING(frm_main, rs721, "Артикул")
VLBRK_RESOURCESTRING(frm_main, rs723, "Кол-во")
VLBRK_RESOURCESTRING(frm_main, rs724, "Строка документа <%1>: %2")

namespace {

enum LoadField { FolderField = 0, ArticleField, NameField, QuantityField, PriceField };

// Reads the number of a price: the locale's thousands separators go first (a no-break space
// counts as a plain one).
bool readPrice(QString text, const QLocale& locale, double& price)
{
    const QString group = locale.groupSeparator();
    if (!group.isEmpty())
        text.remove(group);
    const bool spaceGroups =
        group == QStringLiteral("\u00a0") || group == QStringLiteral("\u202f") || group == QStringLiteral(" ");
    if (spaceGroups) {
        text.remove(QLatin1Char(' '));
        text.remove(QChar(0x00a0));
        text.remove(QChar(0x202f));
    }
    bool ok = false;
    price = locale.toDouble(text.trimmed(), &ok);
    return ok;
}

// The fields of a line: four tab-ended ones and the rest of the line; false when a tab is missing.
bool splitLine(const QString& line, QStringList& fields)
{
    fields.clear();
    qsizetype start = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0)
            return false;
        fields << line.mid(start, tab - start);
        start = tab + 1;
    }
    fields << line.mid(start);
    return true;
}

// The goods' article handler rests while goods are created here: a created item's article is
// the file's and warns of nothing.
class TArticleWarningRests {
public:
    explicit TArticleWarningRests(TField& field) : m_field(field), m_handler(std::move(field.OnChange))
    {
        field.OnChange = nullptr;
    }
    ~TArticleWarningRests() { m_field.OnChange = std::move(m_handler); }
    TArticleWarningRests(const TArticleWarningRests&) = delete;
    TArticleWarningRests& operator=(const TArticleWarningRests&) = delete;

private:
    TField& m_field;
    std::function<void(TField&)> m_handler;
};

void writeLines(TDataSet& rows, TMemDataSet& lines, int count, const std::function<void(int)>& progress);

// The file's encoding: its byte-order mark's, else UTF-8 when the bytes are UTF-8 text (no NUL,
// which UTF-16 text without a mark is full of), else the filter's.
QStringConverter::Encoding textEncoding(const QByteArray& bytes, TRowsFileEncoding filter)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    if (!bytes.contains('\0')) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        (void)utf8.decode(bytes);
        if (!utf8.hasError())
            return QStringConverter::Utf8;
    }
    return filter == TRowsFileEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf8;
}

// A quantity as people type it in the workplace's locale, without group separators: "0,250" in
// an English locale or "1.500" in a German one is no quantity (not 250 or 1500).
bool readQuantity(const QString& text, const QLocale& locale, double& quantity)
{
    QLocale strict(locale);
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    quantity = strict.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(quantity);
}

// The refused lines: how many and which ("2, 4, 7"), then one a line with its reason; the first
// few of a long list, then how many more.
QString refusedLinesText(const QList<TRefusedLine>& lines)
{
    constexpr int Shown = 20;
    QStringList numbers;
    QStringList reasons;
    for (int i = 0; i < lines.size() && i < Shown; ++i) {
        numbers << QString::number(lines.at(i).line);
        reasons << frm_main::rs711.text().arg(lines.at(i).line).arg(lines.at(i).reason);
    }
    if (lines.size() > Shown) {
        numbers << QStringLiteral("…");
        reasons << frm_main::rs719.text().arg(lines.size() - Shown);
    }
    return PascalFormat(frm_main::rs931, {QString::number(lines.size()), numbers.join(QStringLiteral(", "))}) +
           QLatin1Char('\n') + reasons.join(QLatin1Char('\n'));
}

// Why a line can't be loaded; empty when it can. The numbers read go to quantity and price.
QString lineProblem(const QString& line, const QLocale& locale, QStringList& fields, double& quantity, double& price)
{
    if (line.trimmed().isEmpty())
        return frm_main::rs712;
    if (!splitLine(line, fields))
        return frm_main::rs713;
    const ResourceString* const titles[] = {&frm_main::rs720, &frm_main::rs721, &frm_main::rs012};
    for (int field = FolderField; field <= NameField; ++field)
        if (fields.at(field).size() > LoadedTextLimit)
            return frm_main::rs715.text().arg(titles[field]->text()).arg(LoadedTextLimit);
    // A goods item is found and made by its name: a line without one names nothing.
    if (fields.at(NameField).trimmed().isEmpty())
        return frm_main::rs714;
    const QString quantityText = fields.at(QuantityField).trimmed();
    if (!readQuantity(quantityText, locale, quantity))
        return NumberRefusalText(TNumberReading::Unreadable, frm_main::rs723, quantityText, locale);
    // The rows' rules take no quantity of 0 or less, and a purchase price is never negative:
    // such lines are refused here, before anything is written.
    if (quantity <= 0)
        return frm_main::rs716.text().arg(frm_main::rs723.text(), quantityText);
    if (const TEntryCheck check = CheckQuantityEntry(quantity); check != TEntryCheck::Ok)
        return QuantityEntryRefusalText(check, frm_main::rs723, quantityText);
    const QString priceText = fields.at(PriceField).trimmed();
    if (!readPrice(priceText, locale, price))
        return NumberRefusalText(TNumberReading::Unreadable, frm_main::rs013, priceText, locale);
    if (price < 0)
        return frm_main::rs717.text().arg(frm_main::rs013.text(), priceText);
    if (const TEntryCheck check = CheckMoneyEntry(price); check != TEntryCheck::Ok)
        return MoneyEntryRefusalText(check, frm_main::rs013, priceText);
    if (!LineAmountFits(price, quantity))
        return LineAmountRefusalText();
    return {};
}

}  // namespace

bool ReadRowsFile(const QString& path, TRowsFileEncoding encoding, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QStringConverter::Encoding chosen = textEncoding(bytes, encoding);
    if ((chosen == QStringConverter::Utf16LE || chosen == QStringConverter::Utf16BE) && bytes.size() % 2 != 0)
        return false;
    QStringDecoder decoder(chosen, QStringConverter::Flag::Stateless);
    text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return true;
}

TLoadedRowsSummary ParseLoadedRows(const QString& text, const QLocale& locale, const std::function<void(int)>& progress)
{
    TMemDataSet& rows = DMWarehouse->tbLoadTMC;
    rows.Close();
    rows.Open();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A last line break ends the last line; it starts none.
    if (!lines.isEmpty() && lines.constLast().isEmpty() && text.size() > 0)
        lines.removeLast();
    TLoadedRowsSummary summary;
    summary.lines = int(lines.size());
    // A file of blanks only has nothing to load, not lines to refuse.
    summary.empty = std::all_of(lines.cbegin(), lines.cend(), [](const QString& line) { return line.trimmed().isEmpty(); });
    if (summary.empty)
        return summary;
    QStringList fields;
    for (int i = 0; i < lines.size(); ++i) {
        if (progress)
            progress(int(qint64(i) * 100 / lines.size()));
        double quantity = 0;
        double price = 0;
        if (const QString problem = lineProblem(lines.at(i), locale, fields, quantity, price); !problem.isEmpty()) {
            ++summary.bad;
            summary.refused << TRefusedLine{i + 1, problem};
            continue;
        }
        const Currency money = Currency::fromDouble(price);
        rows.Append();
        rows.Fields().at(FolderField)->SetValue(fields.at(FolderField));
        rows.Fields().at(ArticleField)->SetValue(fields.at(ArticleField));
        rows.Fields().at(NameField)->SetValue(fields.at(NameField));
        rows.Fields().at(QuantityField)->SetValue(quantity);
        rows.Fields().at(PriceField)->SetValue(QVariant::fromValue(money));
        rows.Post();
        summary.total += LineProduct(QVariant::fromValue(money), quantity);
    }
    return summary;
}

int FindOrCreateGoods(const QString& folderName, const QString& article, const QString& name)
{
    TGoodsByName known(DMWarehouse->tbTMC);
    return FindOrCreateGoods(known, folderName, article, name);
}

int FindOrCreateGoods(TGoodsByName& known, const QString& folderName, const QString& article, const QString& name)
{
    if (const int item = known.Item(name))
        return item;
    TDataSet& goods = DMWarehouse->tbTMC;
    TField& nameField = goods.FieldByName(QStringLiteral("TMCNm"));
    TField& folderFlag = goods.FieldByName(QStringLiteral("IsFld"));
    TField& key = goods.FieldByName(QStringLiteral("TMCID"));
    int folder = known.Folder(folderName);
    if (folder == 0) {
        goods.Append();
        nameField.SetValue(folderName);
        goods.FieldByName(QStringLiteral("UpID")).SetValue(0);
        folderFlag.SetValue(1);
        goods.Post();
        if (goods.PostFailed())
            Abort();
        folder = NvlInt(key.Value());
        known.Added();
    }
    goods.Append();
    nameField.SetValue(name);
    goods.FieldByName(QStringLiteral("TMCArt")).SetValue(article);
    goods.FieldByName(QStringLiteral("UpID")).SetValue(folder);
    folderFlag.SetValue(0);
    goods.Post();
    if (goods.PostFailed())
        Abort();
    known.Added();
    return NvlInt(key.Value());
}

void WriteLoadedRows(TDataSet& rows, const std::function<void(int)>& progress)
{
    TMemDataSet& lines = DMWarehouse->tbLoadTMC;
    const TArticleWarningRests resting(DMWarehouse->tbTMC.FieldByName(QStringLiteral("TMCArt")));
    const int count = lines.RecordCount();
    // One transaction for the whole file: a refusal or a failure leaves the document and the
    // goods as they were, and the datasets show what is stored (no row left half-posted for
    // the rules to refuse again and again).
    TWriteScope write(DMConnection->DB);
    try {
        writeLines(rows, lines, count, progress);
    } catch (...) {
        write.rollback();
        if (rows.State() == dsInsert || rows.State() == dsEdit)
            rows.Cancel();
        TDataSet& goods = DMWarehouse->tbTMC;
        if (goods.State() == dsInsert || goods.State() == dsEdit)
            goods.Cancel();
        RunShowingErrors([&] {
            if (rows.Active())
                rows.Refresh();
            if (goods.Active())
                goods.Refresh();
        });
        throw;
    }
    write.commit();
}

namespace {
void writeLines(TDataSet& rows, TMemDataSet& lines, int count, const std::function<void(int)>& progress)
{
    // Each line looks up its goods by name and its row by goods and price: both are read once
    // for the whole file instead of walked through for every line.
    TGoodsByName knownGoods(DMWarehouse->tbTMC);
    TRowsByGoodsAndPrice knownRows(rows);
    for (int i = 0; i < count; ++i) {
        lines.SetRecNo(i + 1);
        const int goods =
            FindOrCreateGoods(knownGoods, NvlStr(lines.Fields().at(FolderField)->Value()),
                              NvlStr(lines.Fields().at(ArticleField)->Value()), NvlStr(lines.Fields().at(NameField)->Value()));
        const double quantity = NvlFloat(lines.Fields().at(QuantityField)->Value());
        const Currency price = NvlCurr(lines.Fields().at(PriceField)->Value());
        const int row = knownRows.Find(goods, price);
        if (row >= 0) {
            rows.SetRecNo(row + 1);
            rows.Edit();
            if (rows.State() != dsEdit)
                Abort();  // the rows' rules refused the change
            TField& qnt = rows.FieldByName(QStringLiteral("Qnt"));
            const double sum = NvlFloat(qnt.Value()) + quantity;
            // Lines of one goods item and price add up in one row, which must still hold them.
            QString problem;
            if (const TEntryCheck check = CheckQuantityEntry(sum); check == TEntryCheck::TooLarge)
                problem = QuantityEntryRefusalText(check, frm_main::rs723, RefusedNumberText(sum));
            else if (!LineAmountFits(price.toDouble(), sum))
                problem = LineAmountRefusalText();
            if (!problem.isEmpty())
                throw EAppError(frm_main::rs724.text().arg(NvlStr(lines.Fields().at(NameField)->Value()), problem));
            qnt.SetValue(sum);
        } else {
            rows.Append();
            if (rows.State() != dsInsert)
                Abort();
            rows.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
        }
        rows.FieldByName(QStringLiteral("TMC")).SetValue(goods);
        rows.FieldByName(QStringLiteral("PrcIn")).SetValue(QVariant::fromValue(price));
        rows.Post();
        if (rows.PostFailed())
            Abort();
        knownRows.Posted();
        if (progress)
            progress(int(qint64(i + 1) * 100 / count));
    }
}
}  // namespace

void LoadRowsFromTextFile(const TGoodsTarget& document, const QString& path, TRowsFileEncoding encoding)
{
    if (!DMWarehouse || !document.rows)
        return;
    TMemDataSet& lines = DMWarehouse->tbLoadTMC;
    const auto closeLines = qScopeGuard([&lines] { lines.Close(); });
    TLoadedRowsSummary summary;
    {
        TWaitScope wait(frm_main::rs015, true);
        QString text;
        if (!ReadRowsFile(path, encoding, text)) {
            TWaitScope::Hide();
            MessageDlg(frm_main::rs065, mtWarning, mbOK);
            return;
        }
        int position = 0;
        summary =
            ParseLoadedRows(text, QLocale(), [&position](int percent) { TWaitScope::Progress(position, percent - position); });
    }
    if (summary.empty) {
        MessageDlg(frm_main::rs718, mtInformation, mbOK);
        return;
    }
    const QString refused = summary.bad > 0 ? QStringLiteral("\n") + refusedLinesText(summary.refused) : QString();
    if (summary.Loaded() <= 0) {
        // Nothing to confirm: the file is not what a receipt's rows are loaded from.
        MessageDlg(frm_main::rs065.text() + QLatin1Char('\n') + frm_main::rs932.text() + refused, mtWarning, mbOK);
        return;
    }
    const QString question = PascalFormat(frm_main::rs063, {QString::number(summary.Loaded()), FmtMoney(summary.total)}) +
                             refused + QLatin1Char('\n') + frm_main::rs064.text();
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;

    const TGoodsTargetOpened opened(document);
    if (!opened.Ready())
        return;
    TDataSet& rows = *document.rows;
    const TWaitScope wait(frm_main::rs015, true);
    rows.DisableControls();
    // The totals are read once, at the end, not at every row.
    TDataSet* totals = DMWarehouseDocs && DMWarehouseDocs->qrTMCDoc_Ttl.Active() ? &DMWarehouseDocs->qrTMCDoc_Ttl : nullptr;
    if (totals)
        totals->Close();
    const auto enable = qScopeGuard([&rows, totals] {
        if (totals)
            RunShowingErrors([totals] { totals->Open(); });
        rows.EnableControls();
    });
    int position = 0;
    WriteLoadedRows(rows, [&position](int percent) { TWaitScope::Progress(position, percent - position); });
}
