/*
 * Flattens a report template into the list of bands the designer shows, and adds or removes bands
 * and data sections in the template tree. designBands walks the page header, then the body items,
 * then the page footer. A body item is either a standalone band or a data section, which collect
 * walks recursively. Each DesignBand holds raw pointers into the template, so changing the
 * template can leave earlier lists pointing at deleted bands. New bands get a fixed height;
 * removal finds a band by pointer, and removing a data row drops its whole data section.
 */
#include "designerbands.h"

#include "platform/report/lr_const_rs.h"

#include <algorithm>

namespace report {

namespace {

constexpr double NewBandHeight = 8;

std::unique_ptr<Band> newBand(BandType type)
{
    auto band = std::make_unique<Band>();
    band->type = type;
    band->height = NewBandHeight;
    return band;
}

// Order: header, group headers outer to inner, row, details one level deeper, group footers inner
// to outer, then footer.
void collect(QVector<DesignBand>& bands, DataSection& data, int depth)
{
    auto add = [&](const std::unique_ptr<Band>& band, Group* group) {
        if (band)
            bands.append({band.get(), &data, group, depth});
    };
    add(data.header, nullptr);
    for (Group& group : data.groups)
        add(group.header, &group);
    add(data.row, nullptr);
    for (auto& detail : data.details)
        collect(bands, *detail, depth + 1);
    for (auto group = data.groups.rbegin(); group != data.groups.rend(); ++group)
        add(group->footer, &*group);
    add(data.footer, nullptr);
}

// Removes the band from the data or one of its details; true when it was found there.
bool removeFrom(DataSection& data, const Band* band, bool& dropData)
{
    // A data section cannot stay without its row, so the caller is told to erase the whole
    // section.
    if (data.row.get() == band) {
        dropData = true;
        return true;
    }
    for (std::unique_ptr<Band>* slot : {&data.header, &data.footer}) {
        if (slot->get() == band) {
            slot->reset();
            return true;
        }
    }
    for (auto group = data.groups.begin(); group != data.groups.end(); ++group) {
        for (std::unique_ptr<Band>* slot : {&group->header, &group->footer}) {
            if (slot->get() == band) {
                slot->reset();
                // A group with neither header nor footer left is erased; returning at once means
                // the erased iterator is never used again.
                if (!group->header && !group->footer)
                    data.groups.erase(group);
                return true;
            }
        }
    }
    for (auto detail = data.details.begin(); detail != data.details.end(); ++detail) {
        bool drop = false;
        // Recursion into details: when a detail's row was removed, that whole detail section is
        // erased.
        if (removeFrom(**detail, band, drop)) {
            if (drop)
                data.details.erase(detail);
            return true;
        }
    }
    return false;
}

}  // namespace

QVector<DesignBand> designBands(ReportTemplate& report)
{
    QVector<DesignBand> bands;
    // Page-level bands carry only the band pointer; their data, group and depth stay at their
    // defaults.
    if (report.pageHeader)
        bands.append({report.pageHeader.get()});
    for (BodyItem& item : report.body) {
        if (item.band)
            bands.append({item.band.get()});
        else if (item.data)
            collect(bands, *item.data, 0);
    }
    if (report.pageFooter)
        bands.append({report.pageFooter.get()});
    return bands;
}

QString bandCaption(const DesignBand& band)
{
    // Indexed by the integer value of BandType, so these nine entries must follow the enum's
    // order.
    const ResourceString* names[] = {&lr_const::rs100, &lr_const::rs101, &lr_const::rs102, &lr_const::rs103, &lr_const::rs104,
                                     &lr_const::rs105, &lr_const::rs106, &lr_const::rs107, &lr_const::rs108};
    QString caption = names[int(band.band->type)]->text();
    // For a group band the group expression is shown rather than the dataset.
    if (band.group)
        caption += QStringLiteral(": ") + band.group->expression;
    else if (band.data)
        caption += QStringLiteral(": ") + band.data->dataset;
    if (!band.band->name.isEmpty())
        caption += QStringLiteral(" (") + band.band->name + QLatin1Char(')');
    return caption;
}

Band* addReportBand(ReportTemplate& report, BandType type)
{
    if (type == BandType::PageHeader || type == BandType::PageFooter) {
        std::unique_ptr<Band>& slot = type == BandType::PageHeader ? report.pageHeader : report.pageFooter;
        // Only one page header and one page footer can exist; nullptr means there already is one.
        if (slot)
            return nullptr;
        slot = newBand(type);
        return slot.get();
    }
    // At most one standalone body band of each type; a duplicate is refused with nullptr.
    for (const BodyItem& item : report.body)
        if (item.band && item.band->type == type)
            return nullptr;
    BodyItem item;
    item.band = newBand(type);
    Band* band = item.band.get();
    // A title goes first, a summary last: where they print.
    report.body.insert(type == BandType::Title ? report.body.begin() : report.body.end(), std::move(item));
    return band;
}

DataSection* addData(ReportTemplate& report, const QString& dataset, DataSection* master)
{
    auto data = std::make_unique<DataSection>();
    data->dataset = dataset;
    data->row = newBand(BandType::Row);
    DataSection* result = data.get();
    if (master) {
        master->details.push_back(std::move(data));
        return result;
    }
    // Without a master the section goes just before the summary band, or at the end when there is
    // none, so the summary prints after all data.
    auto at = std::find_if(report.body.begin(), report.body.end(),
                           [](const BodyItem& item) { return item.band && item.band->type == BandType::Summary; });
    BodyItem item;
    item.data = std::move(data);
    report.body.insert(at, std::move(item));
    return result;
}

Band* addDataBand(DataSection& data, BandType type)
{
    // Any type other than DataHeader goes to the footer slot.
    std::unique_ptr<Band>& slot = type == BandType::DataHeader ? data.header : data.footer;
    if (slot)
        return nullptr;
    slot = newBand(type);
    return slot.get();
}

Group& addGroup(DataSection& data, const QString& expression)
{
    Group group;
    group.expression = expression;
    // A new group always starts with both a header and a footer band.
    group.header = newBand(BandType::GroupHeader);
    group.footer = newBand(BandType::GroupFooter);
    data.groups.push_back(std::move(group));
    return data.groups.back();
}

void removeBand(ReportTemplate& report, const Band* band)
{
    if (report.pageHeader.get() == band) {
        report.pageHeader.reset();
        return;
    }
    if (report.pageFooter.get() == band) {
        report.pageFooter.reset();
        return;
    }
    // A band that is not found leaves the template unchanged.
    for (auto item = report.body.begin(); item != report.body.end(); ++item) {
        if (item->band && item->band.get() == band) {
            report.body.erase(item);
            return;
        }
        bool dropData = false;
        if (item->data && removeFrom(*item->data, band, dropData)) {
            if (dropData)
                report.body.erase(item);
            return;
        }
    }
}

}  // namespace report
