#pragma once
// The report object: it loads a template, links the template's dataset names to datasets,
// asks its owner for variables and functions while it prepares the pages, and shows, prints
// and exports the prepared report.
//
//     report::Report lrp;
//     report::ReportDataLink frDBDS("frDBDS");
//     lrp.AddDataLink(frDBDS);
//     frDBDS.DataSet = &qrRpt2;
//     lrp.RegisterDataSet("qrRpt1", &qrRpt1);  // the template reads qrRpt1."DvcNm" too
//     lrp.OnGetValue = [](const QString& name, QVariant& value) { ...; return true; };
//     lrp.LoadFromFile(AppDir + "mrp2.lrf");
//     lrp.PrepareReport();
//     lrp.ShowPreparedReport();
//     lrp.ClearPreparedPages();
#include "platform/report/expressionparser.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/templatereader.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class TDataSet;
class QWidget;

namespace report {

// A named link from templates to a dataset ("frDBDS"); its owner points it at a dataset.
class ReportDataLink {
public:
    explicit ReportDataLink(QString name) : Name(std::move(name)) {}
    QString Name;
    TDataSet* DataSet = nullptr;  // none: the link has no rows
};

// Rows that the owner walks itself ("udsRpt1_3"): the engine calls OnFirst, then OnCheckEOF
// before every row and OnNext after it. Without OnCheckEOF the dataset has no rows.
class ReportUserDataset {
public:
    explicit ReportUserDataset(QString name) : Name(std::move(name)) {}
    QString Name;
    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    std::function<void(bool& eof)> OnCheckEOF;
};

// A variable by its name exactly as written, letter case included. Returns false to decline:
// the name then means what the engine gives it (Page, TotalPages, Date, Time, Line) or nothing.
using GetValueEvent = std::function<bool(const QString& name, QVariant& value)>;
// A function the language does not know, by its name in capitals, with up to three arguments:
// each has its text as written and its value on request. Returns false for an unknown function.
using UserFunctionEvent = std::function<bool(const QString& upperName, const ExprArguments& arguments, QVariant& result)>;
// Called for each object every time it is printed, with a copy the owner may change.
using EnterRectEvent = std::function<void(ReportObject& object)>;

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // ---- template
    // Raises ETemplateError naming the file (and the line) when the file is missing or cannot
    // be read; the report then holds no template until a good one is loaded. The memos' texts
    // pass through TranslateText.
    void LoadFromFile(const QString& path);
    // The texts of the templates this report loads as they print: in the session's language
    // (DocumentText) unless the owner chooses otherwise; empty keeps them as written.
    TextTranslator TranslateText;
    // Takes a template made elsewhere (the designer's); Clear drops the template and the pages.
    void SetTemplate(std::unique_ptr<ReportTemplate> report);
    void Clear();
    bool HasTemplate() const { return bool(m_template); }
    QString FileName() const;
    const ReportTemplate* Template() const { return m_template.get(); }

    QString Title;  // the preview's caption; kept from one template to the next
    int DefaultCopies = 1;  // what the preview's print offers

    // ---- data; the owner keeps links and datasets alive while the report uses them
    void AddDataLink(ReportDataLink& link);
    void AddUserDataset(ReportUserDataset& dataset);
    // A dataset templates may read by this name beside the links; nullptr removes the name.
    void RegisterDataSet(const QString& name, TDataSet* dataSet);
    // The names templates may read, in the order they were added (what the designer lists).
    QStringList DataLinkNames() const;
    QStringList UserDatasetNames() const;
    QStringList RegisteredDataSetNames() const;
    // The dataset a link or a registered name points to, or none.
    TDataSet* DataSetNamed(const QString& name) const;

    // ---- call-backs; they may read and query the database
    GetValueEvent OnGetValue;
    UserFunctionEvent OnUserFunction;
    EnterRectEvent OnEnterRect;
    // Arguments of a user function that are handed over as text and never compiled, so that
    // they need not be expressions at all (GetAData(DvcID, Serial number)).
    void SetRawArguments(const QString& functionName, const QList<int>& indexes);

    // ---- preparing and showing
    // Prepares the pages from the template and the datasets. Errors of the data layer and of
    // the call-backs pass on; the pages prepared before stay as they were.
    void PrepareReport();
    const PreparedReport& PreparedPages() const { return m_prepared; }
    void ClearPreparedPages() { m_prepared.clear(); }
    // The prepared pages in the modal preview, with the title as its caption.
    void ShowPreparedReport(QWidget* parent = nullptr);
    void ShowReport(QWidget* parent = nullptr);

private:
    ExpressionParser m_parser;
    std::unique_ptr<ReportTemplate> m_template;
    QList<ReportDataLink*> m_links;
    QList<ReportUserDataset*> m_userDatasets;
    QList<QPair<QString, TDataSet*>> m_dataSets;
    PreparedReport m_prepared;
};

}  // namespace report
