/*
 * Tells whether a payment already has a fiscal receipt by reading the notes of its money rows.
 * IssuedFiscalReceipt picks a row filter by mode, reads the rows that have a note, oldest first,
 * and passes each note to ReceiptNamedInNote. That function tries every spelling of the receipt
 * word that receiptWords collects, and the first row that names a receipt fills the
 * TIssuedReceipt. The two text functions turn that result into messages through receiptAndRow.
 */
#include "core/fiscalreceipts.h"

#include "core/translation.h"
#include "core/valuehelpers.h"
#include "platform/db/database.h"
#include "platform/i18n/pocatalog.h"

#include <QRegularExpression>

VLBRK_RESOURCESTRING(frm_fprn, rs701,
                     "По этой оплате уже выдан чек: %1.\nВторой чек на фискальном регистраторе не печатается: копию для "
                     "клиента напечатайте на принтере (документ <22. Чек>, <На принтере>).")
VLBRK_RESOURCESTRING(frm_fprn, rs702, "%1 (запись кассы № %2 от %3 на %4)")
VLBRK_RESOURCESTRING(frm_fprn, rs703, "Чек уже выдан: %1")

namespace {

// The receipt word in each language a copy of the program may have written it in.
QStringList receiptWords()
{
    // Static, so the English catalogue is parsed only once, at the first call; the other two words
    // are fetched on every call.
    static const QString english = PoCatalog::fromFile(QString::fromLatin1(EnglishCatalogueResource))
                                       .translateIdentifier(QString::fromLatin1(frm_fprn::rs003.name()));
    QStringList words{frm_fprn::rs003.text(), frm_fprn::rs003.defaultText(), english};
    // An empty word would shrink the pattern to bare digits and match any note holding a number,
    // so empties are dropped; a duplicate would only repeat the same search.
    words.removeAll(QString());
    words.removeDuplicates();
    return words;
}

// The money rows whose notes tell the receipts of a mode's source, oldest first.
QString rowsOf(int mode)
{
    // Each filter uses only :pKey, bound once by the caller. Mode 2 also takes the rows of the
    // shop sale its document belongs to, and mode 4 the rows of that sale's documents. An unknown
    // mode gives an empty filter.
    switch (mode) {
    case 1:
        return QStringLiteral("Dvc = :pKey");
    case 2:
        return QStringLiteral("TMCDoc = :pKey OR ShopDoc IN (SELECT ShopDoc FROM TMCDoc WHERE TMCDocID = :pKey)");
    case 3:
        return QStringLiteral("CshID = :pKey");
    case 4:
        return QStringLiteral("ShopDoc = :pKey OR TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE ShopDoc = :pKey)");
    default:
        return {};
    }
}

}  // namespace

QString ReceiptNamedInNote(const QString& note)
{
    if (note.isEmpty())
        return {};
    for (const QString& word : receiptWords()) {
        // The word is escaped so it matches literally; spaces are optional, then digits or a
        // single "-". The match is unanchored, so "…; Наличными; Чек ФР № 4" yields the word, a
        // blank and "4".
        const QRegularExpression mark(QRegularExpression::escape(word) + QStringLiteral("\\s*(\\d+|-)"));
        if (const QRegularExpressionMatch found = mark.match(note); found.hasMatch())
            return word + QLatin1Char(' ') + found.captured(1);
    }
    return {};
}

TIssuedReceipt IssuedFiscalReceipt(db::Database& database, int mode, const QVariant& key)
{
    TIssuedReceipt issued;
    const QString rows = rowsOf(mode);
    // An unknown mode or a null key returns a Null cshID, so Issued() is false.
    if (rows.isEmpty() || IsNullValue(key))
        return issued;
    db::Statement money(
        database,
        QStringLiteral("SELECT CshID, Nts, Dt, Amt FROM Csh WHERE (%1) AND Nts IS NOT NULL ORDER BY Dt, CshID").arg(rows));
    money.bind(QStringLiteral("pKey"), key);
    while (money.step()) {
        const QString receipt = ReceiptNamedInNote(money.value(1).toString());
        if (receipt.isEmpty())
            continue;
        issued.cshID = money.value(0);
        issued.receipt = receipt;
        issued.date = NvlDateTime(db::dateTimeFromText(money.value(2).toString()));
        issued.amount = NvlCurr(money.value(3));
        break;
    }
    return issued;
}

namespace {
// "Чек ФР № 4 (запись кассы № 15 от 01.07.2025 на 21 731,00₽)".
QString receiptAndRow(const TIssuedReceipt& issued)
{
    // One multi-argument arg() fills %1–%4 in a single pass, so a "%2" inside the receipt text is
    // not substituted again.
    return frm_fprn::rs702.text().arg(issued.receipt, NvlStr(issued.cshID), ShortDateText(issued.date), FmtMoney(issued.amount));
}
}  // namespace

QString IssuedReceiptText(const TIssuedReceipt& issued) { return frm_fprn::rs703.text().arg(receiptAndRow(issued)); }

QString SecondReceiptRefusalText(const TIssuedReceipt& issued) { return frm_fprn::rs701.text().arg(receiptAndRow(issued)); }
