/*
 * Turns the print dialog's items and modes into display texts and keeps the dialog's shared
 * choices. One process-wide TPrnChoices holds a default one-month period and a copy count per item
 * read from the settings. PrnItemText reads the fixed items from a table and the special report
 * through the index kept in the choices.
 */
#include "documents/prnchoices.h"

#include "core/frm_prn_rs.h"
#include "platform/clock.h"
#include "platform/i18n/windowtext.h"
#include "platform/ini/inifile.h"

#include <algorithm>
#include <array>

QString PrnItemText(int item)
{
    // Entry i is the text of item i, so the entries must keep the items' order.
    static const std::array<const ResourceString*, PrnItem::Count> texts{
        &frm_prn::rs001, &frm_prn::rs002, &frm_prn::rs003, &frm_prn::rs004, &frm_prn::rs005, &frm_prn::rs006,
        &frm_prn::rs007, &frm_prn::rs008, &frm_prn::rs009, &frm_prn::rs010, &frm_prn::rs011, &frm_prn::rs012,
        &frm_prn::rs013, &frm_prn::rs014, &frm_prn::rs015, &frm_prn::rs016, &frm_prn::rs017, &frm_prn::rs018,
        &frm_prn::rs019, &frm_prn::rs020, &frm_prn::rs023, &frm_prn::rs024, &frm_prn::rs025, &frm_prn::rs026,
    };
    if (item >= 0 && item < PrnItem::Count)
        return texts[size_t(item)]->text();
    // Past the fixed items, only the index equal to SpecRptIndex gets a text; if that index is N,
    // item N gets rs027 and item N+1 an empty text.
    if (item >= 0 && item == PrnChoices().SpecRptIndex)
        return frm_prn::rs027;
    return {};
}

QString ItemModeText(int mode)
{
    switch (mode) {
    case ItemMode::WorksAndMaterials:
        return frm_prn::rs030;
    case ItemMode::WorksWithMaterials:
        return frm_prn::rs031;
    default:
        return {};
    }
}

QString TPrnChoices::rgRptItemText() const { return PrnItemText(rgRpt); }

void TPrnChoices::SetDefaultPeriod()
{
    deLDt = CurrentDate();
    // addMonths keeps the day where it can and clamps it otherwise, so 31 March gives the last day
    // of February.
    deFDt = deLDt.addMonths(-1);
}

void TPrnChoices::LoadCopiesByItem(const IniFile& settings)
{
    CopiesByItem.resize(ItemCount());
    // Section RptCopies, key Rpt_<index>; a missing key gives one copy.
    for (int i = 0; i < CopiesByItem.size(); ++i)
        CopiesByItem[i] = settings.readInteger(QStringLiteral("RptCopies"), QStringLiteral("Rpt_%1").arg(i), 1);
}

// An item outside the loaded counts, including any item before LoadCopiesByItem has run, prints
// one copy.
int TPrnChoices::CopiesOf(int item) const
{
    // A stored count below one would print nothing: the spin box of the dialog starts at one.
    return item >= 0 && item < CopiesByItem.size() ? std::max(1, CopiesByItem.at(item)) : 1;
}

TPrnChoices& PrnChoices()
{
    // Created on the first call and shared by every caller afterwards.
    static TPrnChoices choices;
    return choices;
}

QString Rpt04Caption(int mode)
{
    switch (mode) {
    case Rpt04::Available:
        return WindowText(QStringLiteral("Только в наличии"));
    case Rpt04::NotAvailable:
        return WindowText(QStringLiteral("Только отсутствующие"));
    // Any mode other than Available and NotAvailable gets the caption for all goods.
    default:
        return WindowText(QStringLiteral("Все"));
    }
}

QString Rpt18StatusModeCaption(bool anyStatus)
{
    return anyStatus ? WindowText(QStringLiteral("по присутствию статуса в периоде отчета "))
                     : WindowText(QStringLiteral("по последнему статусу за период отчета"));
}

QString Rpt18OnlyNotWarrantyCaption() { return WindowText(QStringLiteral("Только не гарантийные")); }
