#pragma once
// The preparing engine: walks the template's bands over the datasets and lays the printed
// bands out on pages. Used by Report; not a public interface.
#include "platform/report/report.h"

namespace report::detail {

struct ReportEnvironment {
    ExpressionParser& parser;
    const QList<ReportDataLink*>& links;
    const QList<ReportUserDataset*>& userDatasets;
    const QList<QPair<QString, TDataSet*>>& dataSets;
    const GetValueEvent& onGetValue;
    const UserFunctionEvent& onUserFunction;
    const EnterRectEvent& onEnterRect;
};

// Prepares the pages; a template that shows the number of pages is prepared twice.
PreparedReport buildReport(const ReportTemplate& reportTemplate, const ReportEnvironment& environment);

// The most pages one report may have: a user dataset that never ends stops here.
inline constexpr int MaxPages = 100000;

}  // namespace report::detail
