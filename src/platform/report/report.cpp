/*
 * Implements the report object, which holds one template, the data sources its owner adds and the
 * last prepared pages. Links and user datasets are kept as non-owning pointers without duplicates,
 * and registered datasets as name and pointer pairs matched ignoring case. PrepareReport bundles
 * the parser, these lists and the owner's call-backs into an environment and hands it, with the
 * template, to the builder.
 */
#include "report.h"

#include "platform/i18n/documenttext.h"
#include "platform/report/lr_const_rs.h"
#include "platform/report/reportbuilder.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportpreview.h"
#include "platform/report/templatereader.h"

namespace report {

// Texts of loaded templates pass through DocumentText unless the owner replaces TranslateText.
Report::Report() : TranslateText(DocumentText) {}
Report::~Report() = default;

void Report::LoadFromFile(const QString& path)
{
    // A template that fails leaves none behind: the next document must not print the last one.
    m_template.reset();
    m_template = readTemplateFile(path, TranslateText);
}

void Report::SetTemplate(std::unique_ptr<ReportTemplate> report) { m_template = std::move(report); }

void Report::Clear()
{
    m_template.reset();
    m_prepared.clear();
}

QString Report::FileName() const { return m_template ? m_template->fileName : QString(); }

// Keeps only a pointer to the owner's object; adding the same object twice keeps one entry.
void Report::AddDataLink(ReportDataLink& link)
{
    if (!m_links.contains(&link))
        m_links.append(&link);
}

void Report::AddUserDataset(ReportUserDataset& dataset)
{
    if (!m_userDatasets.contains(&dataset))
        m_userDatasets.append(&dataset);
}

// Names match ignoring case: registering "QRRPT1" after "qrRpt1" replaces the dataset but keeps
// the first spelling. A nullptr for a name that is not registered does nothing.
void Report::RegisterDataSet(const QString& name, TDataSet* dataSet)
{
    for (qsizetype i = 0; i < m_dataSets.size(); ++i) {
        if (m_dataSets[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            if (dataSet)
                m_dataSets[i].second = dataSet;
            else
                m_dataSets.removeAt(i);
            return;
        }
    }
    if (dataSet)
        m_dataSets.append({name, dataSet});
}

QStringList Report::DataLinkNames() const
{
    QStringList names;
    for (const ReportDataLink* link : m_links)
        names << link->Name;
    return names;
}

QStringList Report::UserDatasetNames() const
{
    QStringList names;
    for (const ReportUserDataset* dataset : m_userDatasets)
        names << dataset->Name;
    return names;
}

QStringList Report::RegisteredDataSetNames() const
{
    QStringList names;
    for (const auto& [name, dataSet] : m_dataSets)
        names << name;
    return names;
}

// Links are searched before registered names, so a link wins over a registered dataset of the same
// name, returning nullptr when the link points to no dataset.
TDataSet* Report::DataSetNamed(const QString& name) const
{
    for (const ReportDataLink* link : m_links)
        if (link->Name.compare(name, Qt::CaseInsensitive) == 0)
            return link->DataSet;
    for (const auto& [registered, dataSet] : m_dataSets)
        if (registered.compare(name, Qt::CaseInsensitive) == 0)
            return dataSet;
    return nullptr;
}

void Report::SetRawArguments(const QString& functionName, const QList<int>& indexes)
{
    m_parser.setRawArguments(functionName, indexes);
}

// m_prepared is assigned only after buildReport returns, so a build that throws keeps the earlier
// pages.
void Report::PrepareReport()
{
    if (!m_template)
        throw EReportError(lr_const::rs020.text());
    const detail::ReportEnvironment environment{m_parser,   m_links,        m_userDatasets, m_dataSets,
                                                OnGetValue, OnUserFunction, OnEnterRect};
    m_prepared = detail::buildReport(*m_template, environment);
}

// Shows whatever is prepared, which may be nothing; it does not prepare.
void Report::ShowPreparedReport(QWidget* parent) { showPreview(m_prepared, Title, DefaultCopies, parent); }

void Report::ShowReport(QWidget* parent)
{
    PrepareReport();
    ShowPreparedReport(parent);
}

}  // namespace report
