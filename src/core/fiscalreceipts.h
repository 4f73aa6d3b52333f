#pragma once
// A payment gets at most one fiscal receipt. A receipt printed on the register is recorded in
// the note of the money row it paid ("…; Наличными; Чек ФР № 4", the receipt window's text), so
// the notes tell which money already has its receipt. Every way to the register (the print
// dialog's, the cash posting's, the receipt window itself) asks here first and refuses a second
// receipt, naming the first; a lost paper copy is printed on the printer, never on the register.
#include "platform/currency.h"
#include "platform/i18n/resourcestring.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Database;
}

// The receipt's word in a money note, followed by a blank and the register's number.
VLBRK_RESOURCESTRING(frm_fprn, rs003, "Чек ФР №")

// The receipt a money note names ("Чек ФР № 4"; in the session's language, in Russian, or in the
// English catalogue's words, whichever copy wrote it), empty when it names none.
QString ReceiptNamedInNote(const QString& note);

// The first money row whose note names a receipt.
struct TIssuedReceipt {
    QVariant cshID;  // Null: none
    QString receipt;  // "Чек ФР № 4"
    QDateTime date;
    Currency amount;
    bool Issued() const { return cshID.isValid() && !cshID.isNull(); }
};

// The receipt already issued for what the receipt rows of a mode cover (the modes of the receipt
// rows): 1 a repair (its money rows), 2 a warehouse document (its money rows; a shop sale's
// document also the sale's), 3 one money row, 4 a shop sale (its money rows and its documents').
TIssuedReceipt IssuedFiscalReceipt(db::Database& database, int mode, const QVariant& key);

// The refusal of a second receipt on the register, naming the first and the copy's way.
QString SecondReceiptRefusalText(const TIssuedReceipt& issued);
// The same in a line, for a window that shows it beside its buttons.
QString IssuedReceiptText(const TIssuedReceipt& issued);
