// The client and device fields of the repair card: the four client editors over the client
// book, the client found or added on save, the client search, the black lists of clients and
// serial numbers, the model hint list, the type and maker books and the warranty hint.
#include "mainwindow/card/repaircard.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/modeldocs.h"
#include "core/dm/modelhints.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/clientbook.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/kit/devicecodeservices.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"
#include "platform/formatsettings.h"

#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QUrl>

namespace {

// A Null key and an empty text both count as no key, so an editor's "" is no client.
bool isEmptyKey(const QVariant& key) { return IsNullValue(key) || key.toString().isEmpty(); }

// Keys of the client book as numbers (the editors hold them as text).
QVariant clientKey(const QVariant& key) { return isEmptyKey(key) ? QVariant() : QVariant(key.toLongLong()); }

// Two empty keys are equal, and an empty key never equals a filled one. Otherwise keys compare as
// text, so 5 and "5" match.
bool sameKey(const QVariant& a, const QVariant& b)
{
    const bool an = isEmptyKey(a), bn = isEmptyKey(b);
    return an || bn ? an == bn : a.toString() == b.toString();
}

// The default look, the grey of a partly matching entry, or the black of a listed one.
enum class Mark { None, Partial, Listed };

void setMark(QLineEdit* edit, Mark mark)
{
    // Starting from the parent's palette means that Mark::None restores the default look. Bold is
    // set only for Listed, so any other mark removes it.
    QPalette palette = edit->parentWidget() ? edit->parentWidget()->palette() : QPalette();
    QFont font = edit->font();
    font.setBold(mark == Mark::Listed);
    if (mark == Mark::Partial) {
        palette.setColor(QPalette::Base, QColor(Qt::lightGray));
    } else if (mark == Mark::Listed) {
        palette.setColor(QPalette::Base, QColor(Qt::black));
        palette.setColor(QPalette::Text, QColor(Qt::white));
    }
    edit->setPalette(palette);
    edit->setFont(font);
}

// Another editor takes the client without telling the card (the card is what sets it).
void setKeyQuietly(TwudloDBLookupEdit& editor, const QVariant& key)
{
    // With both handlers cleared, SetKeyValue cannot call back into leClntSelect. The handlers are
    // put back afterwards.
    const auto keyHandler = editor.OnChangedKeyValue;
    const auto textHandler = editor.OnChangedText;
    editor.OnChangedKeyValue = nullptr;
    editor.OnChangedText = nullptr;
    editor.SetKeyValue(key);
    editor.OnChangedKeyValue = keyHandler;
    editor.OnChangedText = textHandler;
}

}  // namespace

// The name editor comes first; UpdateClientMatchMark uses it as the reference key.
QList<TwudloDBLookupEdit*> TRepairCard::ClientEditors() const { return {leClntNm, leClntAdr, leClntTel, leClntEml}; }

void TRepairCard::setClientHandlers(bool bound)
{
    // The state is kept so that LoadClientLookups can switch the handlers off and then restore
    // whatever was bound before.
    m_clientHandlersBound = bound;
    // A change of the text or of the client it names.
    for (TwudloDBLookupEdit* e : ClientEditors()) {
        if (bound) {
            e->OnChangedKeyValue = [this](TwudloCustomDBLookupEdit& sender) { leClntSelect(sender); };
            // A change of the text and a change of the key go to the same handler.
            e->OnChangedText = e->OnChangedKeyValue;
            e->OnSelect = [this](TwudloCustomDBLookupEdit& sender) { leClntPicked(sender); };
        } else {
            e->OnChangedKeyValue = nullptr;
            e->OnChangedText = nullptr;
            e->OnSelect = nullptr;
        }
    }
}

QString TRepairCard::ModelText() const { return lcbMdl->GetText(); }

void TRepairCard::SetModelText(const QString& text)
{
    if (lcbMdl->GetText() != text)
        lcbMdl->SetText(text);
}

// ---------------------------------------------------------------- client

void TRepairCard::LoadClientLookups(const QVariant& key)
{
    if (!DMRepairs)
        return;
    // The repair's Clnt is written only when it differs, putting the row into edit when needed.
    // The editors follow below, with the handlers off so that setting them does not trigger
    // leClntSelect.
    TDataSet& repair = DMRepairs->qrDvc;
    const QVariant wanted = clientKey(key);
    if (repair.Active() && !repair.IsEmpty()) {
        TField& clnt = repair.FieldByName(QStringLiteral("Clnt"));
        if (!sameKey(clnt.Value(), wanted)) {
            if (repair.State() != dsEdit && repair.State() != dsInsert)
                repair.Edit();
            clnt.SetValue(wanted);
        }
    }
    const bool bound = m_clientHandlersBound;
    setClientHandlers(false);
    // A client missing from the book, for instance one added elsewhere, triggers a single refresh
    // and a second Locate.
    if (!isEmptyKey(wanted) && !DMClients->tbClnt.Locate(QStringLiteral("ClntID"), wanted)) {
        DMClients->tbClnt.Refresh();
        DMClients->tbClnt.Locate(QStringLiteral("ClntID"), wanted);
    }
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetKeyValue(wanted);
    setClientHandlers(bound);
}

void TRepairCard::leClntSelect(TwudloCustomDBLookupEdit& sender)
{
    if (!DMRepairs)
        return;
    TDataSet& repair = DMRepairs->qrDvc;
    // An open, non-empty repair is put into edit even when no value changes below.
    if (repair.Active() && !repair.IsEmpty() && repair.State() != dsEdit && repair.State() != dsInsert)
        repair.Edit();
    const QVariant sourceKey = sender.KeyValue();
    TDataSet& book = DMClients->tbClnt;
    const bool bookRow = book.Active() && !book.IsEmpty();
    for (TwudloDBLookupEdit* e : ClientEditors()) {
        // An empty key from the sender moves no other editor.
        if (e == &sender || isEmptyKey(sourceKey))
            continue;
        // An editor that shows the chosen client's value, or nothing at all, follows the choice.
        QString shown;
        // The comparison uses the book's current row, looking at each editor's own display field.
        if (bookRow)
            if (TField* f = book.FindField(e->GetDisplayFieldName()))
                shown = NvlStr(f->Value());
        if ((bookRow && e->GetText() == shown && !sameKey(e->KeyValue(), sourceKey)) ||
            (isEmptyKey(e->KeyValue()) && e->GetText().isEmpty()))
            setKeyQuietly(*e, sourceKey);
    }
    const QVariant key = leClntNm->KeyValue();
    // UpdateClientMatchMark also shows or hides imgNotInHB. The client's TDsc and WDsc discounts
    // are copied to the repair only when all four editors agree on a filled key.
    if (UpdateClientMatchMark(true) && !isEmptyKey(key) && repair.Active() && !repair.IsEmpty()) {
        const QVariant discounts = book.Lookup(QStringLiteral("ClntID"), clientKey(key), QStringLiteral("TDsc;WDsc"));
        const QVariantList values = discounts.toList();
        // Lookup gives a two-item list only when the client is found; otherwise the discounts are
        // left as they are.
        if (values.size() == 2) {
            repair.FieldByName(QStringLiteral("TDsc")).SetValue(values.at(0));
            repair.FieldByName(QStringLiteral("WDsc")).SetValue(values.at(1));
        }
    }
    MarkBlackListedClient(false);
}

void TRepairCard::leClntPicked(TwudloCustomDBLookupEdit& sender)
{
    // The user chose a client of the book (from the list, or by naming it exactly): editors that
    // show another client of the book, or nothing, show the chosen one, so that the card links
    // the chosen client. A text typed that names no client stays as typed.
    const QVariant picked = sender.KeyValue();
    // An empty pick, such as a text that names no client, changes no other editor.
    if (!DMRepairs || isEmptyKey(picked))
        return;
    for (TwudloDBLookupEdit* e : ClientEditors()) {
        if (e == &sender || sameKey(e->KeyValue(), picked))
            continue;
        // An editor with typed text but no key keeps what the user typed.
        if (isEmptyKey(e->KeyValue()) && !e->GetText().isEmpty())
            continue;
        setKeyQuietly(*e, picked);
    }
    // leClntSelect then copies the discounts and updates the black-list mark for the new set of
    // keys.
    leClntSelect(sender);
}

// The result is true when every editor carries the same key and, if that key is empty, every text
// is empty too. For example, name and phone keyed 12 with blank address and email keys gives
// false. All four blank gives true.
bool TRepairCard::UpdateClientMatchMark(bool show)
{
    const QList<TwudloDBLookupEdit*> editors = ClientEditors();
    const QVariant key = editors.first()->KeyValue();
    bool result = true;
    for (TwudloDBLookupEdit* e : editors)
        if (!sameKey(e->KeyValue(), key))
            result = false;
    if (result && isEmptyKey(key))
        for (TwudloDBLookupEdit* e : editors)
            if (!e->GetText().isEmpty())
                result = false;
    if (show)
        imgNotInHB->setVisible(!result);
    return result;
}

QVariant TRepairCard::FindOrAddClient(bool findOnly)
{
    if (!DMRepairs)
        return QVariant();
    // Only a real save drops an earlier pending client; a lookup with findOnly leaves it in place.
    if (!findOnly)
        DMClients->ClearPendingClient();
    const QString nm = leClntNm->GetText(), adr = leClntAdr->GetText(), tel = leClntTel->GetText(), eml = leClntEml->GetText();
    if (nm.isEmpty() && adr.isEmpty() && tel.isEmpty() && eml.isEmpty())
        return QVariant();
    // Editors that agree on a key already name a book client, so no search is needed.
    if (UpdateClientMatchMark(false))
        return clientKey(leClntNm->KeyValue());
    // The typed client may be in the book already, in any letter case; empty texts match
    // empty values, so that saving never makes a second copy of a client.
    TDataSet& book = DMClients->tbClnt;
    const QVariant found = DMClients->FindClientKey(nm, adr, tel, eml);
    if (!IsNullValue(found)) {
        // The book's current row is moved to the found client, refreshing the book once when the
        // client is not yet in it.
        if (!book.Locate(QStringLiteral("ClntID"), found)) {
            book.Refresh();
            book.Locate(QStringLiteral("ClntID"), found);
        }
        return clientKey(found);
    }
    if (findOnly)
        return QVariant();
    // A new client goes into the book with the repair, in the repair's own write: a save that
    // is refused, cancelled or fails leaves no client behind.
    DMClients->SetPendingClient({nm, adr, tel, eml, edWDsc->value(), edTDsc->value()});
    return QVariant();
}

void TRepairCard::MarkBlackListedClient(bool clear)
{
    if (clear) {
        setMark(leClntNm->Edit(), Mark::None);
        return;
    }
    if (!cardShown() || !DMRepairs)
        return;
    // With findOnly true, checking the mark never sets a pending client. A BLst of Null counts as
    // not listed.
    const QVariant key = FindOrAddClient(true);
    bool listed = false;
    if (!IsNullValue(key) && DMClients->tbClnt.Locate(QStringLiteral("ClntID"), key)) {
        const TField& mark = DMClients->tbClnt.FieldByName(QStringLiteral("BLst"));
        listed = !mark.IsNull() && mark.AsBoolean();
    }
    setMark(leClntNm->Edit(), listed ? Mark::Listed : Mark::None);
}

void TRepairCard::btClntFindClick()
{
    const QString nm = leClntNm->GetText(), tel = leClntTel->GetText();
    // Either a name or a phone is required; the two other editors take no part in the search.
    if (nm.isEmpty() && tel.isEmpty()) {
        MessageDlg(frm_main::rs053, mtInformation, mbOK);
        return;
    }
    if (!DMRepairs)
        return;
    QVariant chosen;
    {
        // The search query lives only in this block and is gone before LoadClientLookups, which
        // works on tbClnt.
        TReadOnlyQuery found(&DMConnection->DB, QStringLiteral("qrClntFind"));
        {
            // The busy indicator ends with this inner block, before the picker window opens.
            const TWaitScope wait(frm_main::rs015);
            if (!DMClients->OpenClientSearch(found, nm, tel))
                return;
        }
        if (BooksAvailable()) {
            TCardBookRequest request;
            request.dataSet = &found;
            request.fields = QStringList{"Nm", "Tel", "Eml", "Adr", "TDsc", "WDsc", "INN", "OGRN"};
            request.captions = QStringList{frm_main::rs003, frm_main::rs004, frm_main::rs005, frm_main::rs006,
                                           frm_main::rs007, frm_main::rs008, frm_main::rs009, frm_main::rs010};
            request.caption = frm_main::rs011;
            request.section = QStringLiteral("CustHB");
            request.keyField = QStringLiteral("ClntID");
            chosen = ::PickFromBook(request);
        }
    }
    // Only a positive key is loaded; a cancelled pick gives Null and leaves the card unchanged.
    if (!IsNullValue(chosen) && chosen.toLongLong() > 0)
        LoadClientLookups(chosen);
}

void TRepairCard::btClntFromHBClick()
{
    if (!DMRepairs || !BooksAvailable())
        return;
    const TCardBookRequest request = ClientBookRequest();
    const QVariant chosen = ::PickFromBook(request);
    const QVariant own = DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty()
                             ? DMRepairs->qrDvc.FieldByName(QStringLiteral("Clnt")).Value()
                             : QVariant();
    // No choice, or the repair's own client, only refreshes the black-list mark.
    if (isEmptyKey(chosen) || sameKey(chosen, own)) {
        MarkBlackListedClient(false);
        return;
    }
    bool filled = false;
    for (TwudloDBLookupEdit* e : ClientEditors())
        filled = filled || !e->GetText().isEmpty();
    // Filled editors are overwritten only after the user confirms.
    if (filled && MessageDlg(frm_main::rs031, mtConfirmation, mbYesNo) != mrYes)
        return;
    LoadClientLookups(chosen);
    MarkBlackListedClient(false);
    TDataSet& repair = DMRepairs->qrDvc;
    if (!repair.Active() || repair.IsEmpty())
        return;
    if (repair.State() != dsEdit && repair.State() != dsInsert)
        repair.Edit();
    // The chosen client's discounts replace the repair's. As in leClntSelect, a lookup that finds
    // nothing leaves them as they are.
    const QVariantList discounts =
        DMClients->tbClnt.Lookup(QStringLiteral("ClntID"), clientKey(chosen), QStringLiteral("TDsc;WDsc")).toList();
    if (discounts.size() == 2) {
        repair.FieldByName(QStringLiteral("TDsc")).SetValue(discounts.at(0));
        repair.FieldByName(QStringLiteral("WDsc")).SetValue(discounts.at(1));
    }
}

// ---------------------------------------------------------------- device

void TRepairCard::MarkBlackListedSerial(bool clear)
{
    if (clear) {
        setMark(edSN, Mark::None);
        return;
    }
    if (!cardShown() || !DMRepairs)
        return;
    const QString sn = edSN->text().trimmed();
    Mark mark = Mark::None;
    TDataSet& list = DMRefBooks->tbSNBLst;
    // The first Locate matches partially and ignores letter case; the second decides between them.
    // An exact match ignoring case marks the serial black, and a partial one only grey. Both calls
    // move the list's current row.
    if (!sn.isEmpty() && list.Active() && list.Locate(QStringLiteral("SN"), sn, loCaseInsensitive | loPartialKey))
        mark = list.Locate(QStringLiteral("SN"), sn, loCaseInsensitive) ? Mark::Listed : Mark::Partial;
    setMark(edSN, mark);
}

void TRepairCard::edSNChange() { MarkBlackListedSerial(false); }

void TRepairCard::UpdateModelLookupParams()
{
    if (!DMRepairs)
        return;
    const QVariant type = lcbDvcTp->KeyValue();
    const QVariant maker = lcbBrnd->KeyValue();
    // Empty type or maker keys are passed as Null, so the hint filter does not narrow by them.
    SetModelHintFilter(DMClients->qrSelectDvcMdl, isEmptyKey(type) ? QVariant() : type, isEmptyKey(maker) ? QVariant() : maker);
}

void TRepairCard::lcbDvcChangedDataField()
{
    // Tag 1 marks the model hints as out of date. lcbMdlEnter acts only on that mark and clears
    // it.
    if (DMRepairs)
        DMClients->qrSelectDvcMdl.Tag = 1;
}

void TRepairCard::lcbMdlEnter()
{
    // Nothing happens unless the hints are marked out of date and the model editor reads from the
    // hint source.
    if (!DMRepairs || DMClients->qrSelectDvcMdl.Tag != 1 || lcbMdl->LookupSource() != &DMClients->dsSelectDvcMdl)
        return;
    UpdateModelLookupParams();
    TReadOnlyQuery& hints = DMClients->qrSelectDvcMdl;
    // Read again only when a repair was written meanwhile or the type or the maker differ.
    if (!hints.ReadsSameRowsAgain()) {
        hints.Close();
        hints.Open();
    }
    hints.Tag = 0;
}

void TRepairCard::lcbMdlOnSelect()
{
    if (!DMClients || !DMClients->qrSelectDvcMdl.Active() || DMClients->qrSelectDvcMdl.IsEmpty())
        return;
    TDataSet& hints = DMClients->qrSelectDvcMdl;
    // Only an empty type or maker is filled from the chosen hint; one the user already set is
    // kept.
    if (isEmptyKey(lcbDvcTp->KeyValue()))
        lcbDvcTp->SetKeyValue(hints.FieldByName(QStringLiteral("DvcTp")).Value());
    if (isEmptyKey(lcbBrnd->KeyValue()))
        lcbBrnd->SetKeyValue(hints.FieldByName(QStringLiteral("Brnd")).Value());
}

void TRepairCard::setModelHintHandlers(bool bound)
{
    if (bound) {
        lcbMdl->OnSelect = [this](TwudloCustomDBLookupEdit&) { lcbMdlOnSelect(); };
        lcbMdl->OnEnter = [this](TwudloCustomDBLookupEdit&) { lcbMdlEnter(); };
        // The button drops the list down before the editor has the focus: the list is read first.
        lcbMdl->OnButtonClick = lcbMdl->OnEnter;
    } else {
        lcbMdl->OnSelect = nullptr;
        lcbMdl->OnEnter = nullptr;
        lcbMdl->OnButtonClick = nullptr;
    }
}

void TRepairCard::btDvcTpHBClick()
{
    if (!DMRepairs || !BooksAvailable())
        return;
    TCardBookRequest request;
    request.dataSet = &DMClients->tbDvcTp;
    request.fields = {QStringLiteral("DvcTpNm")};
    request.captions = {frm_main::rs035};
    request.caption = frm_main::rs036;
    request.section = QStringLiteral("DvcTpHB");
    request.keyField = QStringLiteral("DvcTpID");
    const QVariant chosen = ::PickFromBook(request);
    // An empty choice, such as a cancelled picker, leaves the type unchanged.
    if (!isEmptyKey(chosen))
        lcbDvcTp->SetKeyValue(chosen);
}

void TRepairCard::btBrndHBClick()
{
    if (!DMRepairs || !BooksAvailable())
        return;
    TCardBookRequest request;
    request.dataSet = &DMClients->tbBrnd;
    request.fields = {QStringLiteral("BrndNm")};
    request.captions = {frm_main::rs020};
    request.caption = frm_main::rs021;
    request.section = QStringLiteral("BrndHB");
    request.keyField = QStringLiteral("BrndID");
    const QVariant chosen = ::PickFromBook(request);
    // An empty choice, such as a cancelled picker, leaves the maker unchanged.
    if (!isEmptyKey(chosen))
        lcbBrnd->SetKeyValue(chosen);
}

void TRepairCard::dbtDIDClick()
{
    // The card's edits are stored first, so the device code editor works on the saved row. The
    // lock is applied again afterwards, whether or not the editor ran.
    StoreCardEdits(true, true, true);
    if (const auto edit = Commands().Find(Services::EditDeviceCode); edit && DMRepairs)
        edit(DMRepairs->qrDvc.FieldByName(QStringLiteral("DvcID")), DMRepairs->qrDvc.FieldByName(QStringLiteral("DID")));
    ApplyDeviceCodeLock();
}

void TRepairCard::btMdlDocClick(TDataSet* book)
{
    if (!DMRepairs)
        return;
    // With a book given, its current row is used after posting its pending edit. Otherwise the
    // model's entry is found, or added, in qrMdlDoc by maker key and model name, ignoring letter
    // case.
    TDataSet& docs = book ? *book : DMModelDocs->qrMdlDoc;
    // The card's model: its entry found, or made when the user agrees.
    auto findModelEntry = [&] {
        const QVariant brand = clientKey(lcbBrnd->KeyValue());
        const QString model = ModelText();
        // Another workplace may have added the folder meanwhile.
        if (docs.Active())
            docs.Refresh();
        else
            docs.Open();
        if (docs.Locate(QStringLiteral("Brnd;MdlNm"), QVariantList{brand, model}, loCaseInsensitive))
            return true;
        const QString what = lcbBrnd->GetText() + QLatin1Char(' ') + model;
        if (MessageDlg(PascalFormat(frm_main::rs099, {what}), mtConfirmation, mbYesNo) != mrYes)
            return false;
        docs.Append();
        docs.FieldByName(QStringLiteral("Brnd")).SetValue(brand);
        docs.FieldByName(QStringLiteral("MdlNm")).SetValue(model);
        docs.Post();
        // A post that failed stops the command before any folder is made.
        return !docs.PostFailed();
    };
    if (book) {
        if (docs.State() != dsBrowse)
            docs.Post();
    } else if (!findModelEntry()) {
        return;
    }
    if (!docs.Active() || docs.IsEmpty())
        return;
    // The entry's folder, named by its key only (so that it stays inside the documentation
    // folder); made when missing, so that the command always opens it.
    bool isKey = false;
    // The folder is named only when MdlDocID reads as a positive whole number.
    const qlonglong key = docs.FieldByName(QStringLiteral("MdlDocID")).Value().toLongLong(&isKey);
    if (!isKey || key <= 0)
        return;
    const QString folder = MdlDocDir + QString::number(key) + QLatin1Char('/');
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // gives the warning.
    if (!QDir().mkpath(folder)) {
        MessageDlg(PascalFormat(frm_main::rs902, {QDir::toNativeSeparators(folder)}), mtWarning, mbOK);
        return;
    }
    // The OpenFolder hook, when set, takes the place of the desktop's default handler.
    if (OpenFolder)
        OpenFolder(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// ---------------------------------------------------------------- warranty

void TRepairCard::edWrntChange()
{
    // Nothing is shown until the warranty editor is bound to a field.
    if (!DMRepairs || !edWrnt->DataLink()->Field())
        return;
    const TField& endField = DMRepairs->qrDvc.FieldByName(QStringLiteral("WrntEnd"));
    // An empty end is the zero date: long past.
    const QDateTime end = endField.IsNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : endField.AsDateTime();
    const QDateTime now = CurrentDateTime();
    QFont font = gbWrnt->font();
    if (end >= now) {
        // The days left count today and are cut to whole days: an end 36 hours ahead gives 1.5 + 1
        // = 2.5, shown as 2. An end equal to now gives 1.
        const double daysLeft = double(now.msecsTo(end)) / 86400000.0 + 1.0;
        gbWrnt->setToolTip(
            PascalFormat(frm_main::rs047, {end.date().toString(ShortDateFormat()), QString::number(qint64(daysLeft))}));
        font.setStrikeOut(false);
    } else {
        gbWrnt->setToolTip(QString());
        // A past or empty end strikes the warranty box through and clears its hint.
        font.setStrikeOut(true);
    }
    gbWrnt->setFont(font);
}

// A change of the warranty unit recomputes the same hint as a change of the term.
void TRepairCard::lcbWrntUntChange() { edWrntChange(); }

void TRepairCard::deWrntBgnKeyPress()
{
    // A disabled term editor keeps the focus where it is.
    if (edWrnt->isEnabled())
        edWrnt->setFocus();
}
