#pragma once
// The designer's view of a template's bands: all of them in the order they print, and the
// edits that add and remove them while keeping the template one the reader takes.
#include "platform/report/reporttemplate.h"

namespace report {

struct DesignBand {
    Band* band = nullptr;
    DataSection* data = nullptr;  // the data the band belongs to; none for the page's and report's own bands
    Group* group = nullptr;  // a group's header or footer
    int depth = 0;  // nesting of its data (details are one deeper than their master)
};

// Page header, title, the data with their headers, groups, rows, details and footers, summary,
// page footer: as they print.
QVector<DesignBand> designBands(ReportTemplate& report);
// "Title", "Row: frDBDS", "Group header: frDBDS."Tp""...
QString bandCaption(const DesignBand& band);

// A title, summary, page header or page footer; none when the template has one already.
Band* addReportBand(ReportTemplate& report, BandType type);
// A data of the dataset with its row band: at the top level (before the summary) or as a
// detail of master.
DataSection* addData(ReportTemplate& report, const QString& dataset, DataSection* master = nullptr);
// The data's header or footer; none when it has one already.
Band* addDataBand(DataSection& data, BandType type);
// A group (innermost) with its header and footer.
Group& addGroup(DataSection& data, const QString& expression);
// Removes the band; a row band takes its whole data with it, a group goes with its last band.
void removeBand(ReportTemplate& report, const Band* band);

}  // namespace report
