#pragma once
// The run-time template designer: the page, its bands and objects, a palette to add them, a
// property editor, the names the report offers to templates, and open, save and preview.
// It works on one report object: it starts with the report's template (if any) and leaves the
// report holding the template last opened or saved.
//
//     report::designReport(lrp, {.previewDisabled = true, .programDatasetsHidden = true});
#include "platform/report/reporttemplate.h"

#include <QDialog>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {

class Report;
class DesignerCanvas;
class DesignerProperties;

// Switches that hold for one run of the designer: nothing outlives it, so nothing is left on
// when it closes, whichever way it closes.
struct DesignerOptions {
    bool previewDisabled = false;  // the preview command is off
    bool programDatasetsHidden = false;  // only the report's links and user datasets are offered, without fields
};

class ReportDesigner : public QDialog {
    Q_OBJECT

public:
    ReportDesigner(Report& report, const DesignerOptions& options, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // The file dialogs (tests answer them); returns the previous asker. An empty asker shows
    // the standard dialogs. Answering an empty name cancels.
    using FileNameAsker = std::function<QString(bool forSaving, const QString& current)>;
    static FileNameAsker setFileNameAsker(FileNameAsker asker);

    bool openFile(const QString& path);
    bool saveTo(const QString& path);
    QString filePath() const { return m_path; }
    bool isModified() const { return m_modified; }
    const ReportTemplate& currentTemplate() const { return *m_template; }

    void reject() override;

private:
    void buildPalette(QWidget* panel);
    void buildFieldList(QTreeWidget* tree);
    void newTemplate();
    void open();
    bool save();
    bool saveAs();
    void preview();
    void addBand(BandType type);
    void addData(bool detail);
    void addGroup();
    void addColumns();
    void insertField(QTreeWidgetItem* item);
    void showSelection();
    void setTemplate(std::unique_ptr<ReportTemplate> report, const QString& path);
    void setModified(bool modified);
    bool confirmDiscard();
    QString askFileName(bool forSaving);

    Report& m_report;
    DesignerOptions m_options;
    std::unique_ptr<ReportTemplate> m_template;
    QString m_path;
    bool m_modified = false;
    DesignerCanvas* m_canvas = nullptr;
    DesignerProperties* m_properties = nullptr;
    QComboBox* m_dataset = nullptr;
    QButtonGroup* m_toolButtons = nullptr;
    QStringList m_datasetNames;
    QAction* m_previewAction = nullptr;
};

// Runs the designer modally on the report.
void designReport(Report& report, const DesignerOptions& options, QWidget* parent = nullptr);

}  // namespace report
