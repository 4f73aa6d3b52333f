/*
 * A modal editor that keeps its own copy of a report's template and shows it on a canvas, beside a
 * palette, a field tree and a property editor. The report gets the copy back only on open or save.
 * The canvas and the property editor reach each other through the dialog: a canvas change reloads
 * the properties and marks the copy modified, and a property change rebuilds the canvas. The
 * palette and the field list are built once, in the constructor, from the dataset names fixed
 * there. Every replacement of the template goes through setTemplate, which clears the modified
 * flag. Preview swaps the report's template for one preparation and then puts the previous one
 * back.
 */
#include "reportdesigner.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/prompter.h"
#include "platform/filedialog.h"
#include "platform/report/designercanvas.h"
#include "platform/report/designerproperties.h"
#include "platform/report/lr_const_rs.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report {

namespace {

// A function-local static shared by every designer, so an asker set once applies to all later
// dialogs until it is replaced. It starts empty, which means the standard file dialogs.
ReportDesigner::FileNameAsker& fileNameAsker()
{
    static ReportDesigner::FileNameAsker asker;
    return asker;
}

// A copy through the file form: what the designer edits is exactly what a file would hold.
std::unique_ptr<ReportTemplate> copyOf(const ReportTemplate& report, const QString& fileName)
{
    // Throws whatever the reader throws for text it refuses, so a template that would not load
    // again surfaces as an error wherever a copy is taken.
    return readTemplate(writeTemplate(report), fileName);
}

// Item data role holding the expression a double-click inserts. Dataset nodes and the values
// heading lack it and read back as an empty string, which insertField ignores.
constexpr int InsertRole = Qt::UserRole + 1;

}  // namespace

ReportDesigner::FileNameAsker ReportDesigner::setFileNameAsker(FileNameAsker asker)
{
    // std::exchange installs the new asker and returns the one it replaces, so a caller such as a
    // test can restore it afterwards.
    return std::exchange(fileNameAsker(), std::move(asker));
}

ReportDesigner::ReportDesigner(Report& report, const DesignerOptions& options, QWidget* parent)
    : QDialog(parent), m_report(report), m_options(options)
{
    setObjectName(QStringLiteral("frmRptDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    // Links and user datasets are always offered by name; registered program datasets are added
    // only when not hidden. The same list feeds the property editor and the palette's dataset box.
    m_datasetNames = report.DataLinkNames() + report.UserDatasetNames();
    if (!options.programDatasetsHidden)
        m_datasetNames += report.RegisteredDataSetNames();

    m_canvas = new DesignerCanvas;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbDesigner"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates one toolbar action and connects it with this dialog as context, so the connection
    // ends with the dialog; slot may be any callable.
    auto action = [&](const char* name, const ResourceString& text, QKeySequence key, auto slot) {
        QAction* a = tools->addAction(text.text());
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("actNew", lr_const::rs111, QKeySequence::New, [this] { newTemplate(); });
    action("actOpen", lr_const::rs112, QKeySequence::Open, [this] { open(); });
    action("actSave", lr_const::rs045, QKeySequence::Save, [this] { save(); });
    action("actSaveAs", lr_const::rs114, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { saveAs(); });
    tools->addSeparator();
    // Besides being disabled here, preview() itself returns early when previewDisabled is set.
    m_previewAction = action("actPreview", lr_const::rs059, QKeySequence(Qt::CTRL | Qt::Key_P), [this] { preview(); });
    m_previewAction->setEnabled(!options.previewDisabled);
    action("actDelete", lr_const::rs116, QKeySequence(), [this] { m_canvas->deleteSelection(); });
    tools->addSeparator();
    // Close goes through reject(), so unsaved changes are confirmed before the dialog closes.
    action("actClose", lr_const::rs047, QKeySequence(), [this] { reject(); });
    layout->addWidget(tools);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // buildPalette adds its group boxes through left's layout, so leftLayout must already exist;
    // the palette therefore sits above the field list.
    buildPalette(left);
    auto* fieldsLabel = new QLabel(lr_const::rs139.text(), left);
    auto* fields = new QTreeWidget(left);
    fields->setObjectName(QStringLiteral("twFields"));
    fields->setHeaderHidden(true);
    fieldsLabel->setBuddy(fields);
    buildFieldList(fields);
    fields->expandAll();
    connect(fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertField(item); });
    leftLayout->addWidget(fieldsLabel);
    leftLayout->addWidget(fields, 1);

    auto* canvasScroll = new QScrollArea(splitter);
    canvasScroll->setWidget(m_canvas);
    canvasScroll->setWidgetResizable(true);
    canvasScroll->setBackgroundRole(QPalette::Mid);

    m_properties = new DesignerProperties;
    m_properties->setDatasetNames(m_datasetNames);
    auto* propertiesScroll = new QScrollArea(splitter);
    propertiesScroll->setWidget(m_properties);
    propertiesScroll->setWidgetResizable(true);
    propertiesScroll->setMinimumWidth(300);
    propertiesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Index 1 is the canvas scroll area, the second child added to the splitter, so only the
    // canvas grows on resize; setSizes gives the starting widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 620, 360});
    layout->addWidget(splitter, 1);

    // When the canvas finishes placing an object, every tool button goes off. Unchecking the one
    // that was on runs its toggled handler, which sets the canvas back to Select if that tool is
    // still current.
    connect(m_canvas, &DesignerCanvas::toolFinished, this, [this] {
        for (QAbstractButton* button : m_toolButtons->buttons())
            button->setChecked(false);
    });
    connect(m_canvas, &DesignerCanvas::selectionChanged, this, [this] { showSelection(); });
    // Canvas edits mark the template modified and reload the property editor; property edits mark
    // it modified and rebuild the canvas from the template.
    connect(m_canvas, &DesignerCanvas::templateChanged, this, [this] {
        setModified(true);
        m_properties->reload();
    });
    connect(m_properties, &DesignerProperties::changed, this, [this] {
        setModified(true);
        m_canvas->rebuild();
    });
    // Band changes from the property editor only repaint the canvas; they neither rebuild it nor
    // mark the template modified.
    connect(m_properties, &DesignerProperties::bandsChanged, m_canvas, [this] { m_canvas->update(); });

    // The designer always edits a copy, never the report's own template; without one it starts
    // empty and unnamed. This must run after the canvas exists, because setTemplate hands the
    // template to it.
    if (report.HasTemplate()) {
        setTemplate(copyOf(*report.Template(), report.FileName()), report.FileName());
    } else {
        setTemplate(std::make_unique<ReportTemplate>(), QString());
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Fits the default size inside the primary screen's work area, with at most 1280 by 760: a
    // 1024 by 768 area gives 984 by 708.
    resize(qMin(1280, screen.width() - 40), qMin(760, screen.height() - 60));
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::buildPalette(QWidget* panel)
{
    auto* objects = new QGroupBox(lr_const::rs142.text(), panel);
    auto* objectsLayout = new QGridLayout(objects);
    auto* group = new QButtonGroup(this);
    // Not exclusive, so a checked tool can be switched off by clicking it again; exclusivity among
    // the tools is done by hand in the toggled handler.
    group->setExclusive(false);
    const std::tuple<const char*, const ResourceString*, DesignerCanvas::Tool> tools[] = {
        {"btMemo", &lr_const::rs130, DesignerCanvas::Tool::Memo},
        {"btLine", &lr_const::rs131, DesignerCanvas::Tool::Line},
        {"btRect", &lr_const::rs132, DesignerCanvas::Tool::Rect},
        {"btBarcode", &lr_const::rs133, DesignerCanvas::Tool::Barcode},
    };
    int n = 0;
    for (const auto& [name, text, tool] : tools) {
        auto* button = new QToolButton(objects);
        button->setObjectName(QLatin1String(name));
        button->setText(text->text());
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        // Two buttons per row: n = 0..3 gives cells (0,0), (0,1), (1,0), (1,1), and the columns
        // button then spans row n / 2 = 2.
        objectsLayout->addWidget(button, n / 2, n % 2);
        ++n;
        // Checking a tool unchecks the others. The old tool's handler runs with on false and,
        // since its tool is still current, resets the canvas to Select before the new tool is set.
        // Unchecking the current tool's button leaves the canvas on Select.
        connect(button, &QToolButton::toggled, this, [this, group, button, t = tool](bool on) {
            if (!on) {
                if (m_canvas->tool() == t)
                    m_canvas->setTool(DesignerCanvas::Tool::Select);
                return;
            }
            for (QAbstractButton* other : group->buttons())
                if (other != button)
                    other->setChecked(false);
            m_canvas->setTool(t);
        });
    }
    // The palette's buttons act only when clicked: in a dialog a push button would otherwise
    // take the Enter that finishes a value in the property editor.
    auto* columns = new QPushButton(lr_const::rs134.text(), objects);
    columns->setObjectName(QStringLiteral("btColumns"));
    columns->setAutoDefault(false);
    connect(columns, &QPushButton::clicked, this, [this] { addColumns(); });
    // Spans both columns of the row after the four tool buttons.
    objectsLayout->addWidget(columns, n / 2, 0, 1, 2);

    auto* bands = new QGroupBox(lr_const::rs141.text(), panel);
    auto* bandsLayout = new QGridLayout(bands);
    auto* datasetLabel = new QLabel(lr_const::rs138.text(), bands);
    m_dataset = new QComboBox(bands);
    m_dataset->setObjectName(QStringLiteral("cbPaletteDataset"));
    // Editable, so a name missing from the list can be typed; addData and addColumns use the
    // trimmed text.
    m_dataset->setEditable(true);
    m_dataset->addItems(m_datasetNames);
    datasetLabel->setBuddy(m_dataset);
    bandsLayout->addWidget(datasetLabel, 0, 0);
    bandsLayout->addWidget(m_dataset, 0, 1);
    const std::tuple<const char*, const ResourceString*, std::function<void()>> buttons[] = {
        {"btPageHeader", &lr_const::rs102, [this] { addBand(BandType::PageHeader); }},
        {"btTitle", &lr_const::rs100, [this] { addBand(BandType::Title); }},
        {"btData", &lr_const::rs135, [this] { addData(false); }},
        {"btDetail", &lr_const::rs136, [this] { addData(true); }},
        {"btHeader", &lr_const::rs104, [this] { addBand(BandType::DataHeader); }},
        {"btFooter", &lr_const::rs106, [this] { addBand(BandType::DataFooter); }},
        {"btGroup", &lr_const::rs137, [this] { addGroup(); }},
        {"btSummary", &lr_const::rs101, [this] { addBand(BandType::Summary); }},
        {"btPageFooter", &lr_const::rs103, [this] { addBand(BandType::PageFooter); }},
    };
    n = 0;
    for (const auto& [name, text, run] : buttons) {
        auto* button = new QPushButton(text->text(), bands);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        // Row 0 holds the dataset box, so the nine buttons start at row 1 with two per row; the
        // ninth, n = 8, sits alone at row 5, column 0.
        bandsLayout->addWidget(button, 1 + n / 2, n % 2);
        ++n;
    }
    panel->layout()->addWidget(objects);
    panel->layout()->addWidget(bands);
    // Assigned last; the toolFinished handler, connected later in the constructor, walks this
    // group.
    m_toolButtons = group;
}

void ReportDesigner::buildFieldList(QTreeWidget* tree)
{
    // Each name becomes a top-level node. Only with withFields and a dataset the report finds by
    // that name does it get one child per field, whose expression quotes the field: dataset Orders
    // with field Total gives Orders."Total".
    auto addDataset = [&](const QString& name, bool withFields) {
        auto* item = new QTreeWidgetItem(tree, {name});
        const TDataSet* dataSet = withFields ? m_report.DataSetNamed(name) : nullptr;
        if (!dataSet)
            return;
        for (const TField* field : dataSet->Fields()) {
            const QString expression = name + QStringLiteral(".\"") + field->FieldName() + QLatin1Char('"');
            auto* child = new QTreeWidgetItem(item, {field->FieldName()});
            child->setData(0, InsertRole, expression);
        }
    };
    // The links' datasets are the program's: their fields are offered only when those are.
    for (const QString& name : m_report.DataLinkNames())
        addDataset(name, !m_options.programDatasetsHidden);
    // User datasets are listed by name only, never with fields.
    for (const QString& name : m_report.UserDatasetNames())
        addDataset(name, false);
    if (!m_options.programDatasetsHidden)
        for (const QString& name : m_report.RegisteredDataSetNames())
            addDataset(name, true);
    // Fixed names and functions a template can use; each inserts its own text, so COUNT() goes in
    // as [COUNT()].
    auto* values = new QTreeWidgetItem(tree, {lr_const::rs140.text()});
    for (const char* name : {"Page", "TotalPages", "Date", "Time", "Line", "SUM()", "COUNT()"}) {
        auto* item = new QTreeWidgetItem(values, {QLatin1String(name)});
        item->setData(0, InsertRole, QLatin1String(name));
    }
}

void ReportDesigner::insertField(QTreeWidgetItem* item)
{
    const QString expression = item->data(0, InsertRole).toString();
    // The text editor is looked up by object name inside the property editor. When the current
    // selection shows none, or the item carries no expression, nothing is inserted.
    auto* text = m_properties->findChild<QPlainTextEdit*>(QStringLiteral("edText"));
    if (expression.isEmpty() || !text)
        return;
    // Wrapped in brackets as an expression and inserted at the cursor: Orders."Total" becomes
    // [Orders."Total"].
    text->insertPlainText(QLatin1Char('[') + expression + QLatin1Char(']'));
    text->setFocus();
}

void ReportDesigner::setTemplate(std::unique_ptr<ReportTemplate> report, const QString& path)
{
    // The canvas keeps a raw pointer to the template this dialog owns, so the pointer is handed
    // over only after m_template holds it.
    m_template = std::move(report);
    m_path = path;
    m_canvas->setTemplate(m_template.get());
    setModified(false);
}

void ReportDesigner::setModified(bool modified)
{
    m_modified = modified;
    // The title is the designer's name, the file's name (or the untitled text when there is no
    // path) and a star when modified: a modified /reports/sales.lrf shows " - sales.lrf *" after
    // the name.
    const QString name = m_path.isEmpty() ? lr_const::rs123.text() : QFileInfo(m_path).fileName();
    setWindowTitle(lr_const::rs110.text() + QStringLiteral(" - ") + name + (modified ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::showSelection()
{
    // The most specific selection wins: an object, then a column block, then a band; with nothing
    // selected the page properties show.
    if (ReportObject* object = m_canvas->selectedObject())
        m_properties->showObject(*object);
    else if (ColumnBlock* block = m_canvas->selectedBlock())
        m_properties->showBlock(*block);
    else if (m_canvas->selection().band)
        m_properties->showBand(m_canvas->selectedBand());
    else
        m_properties->showPage(m_template->page);
}

// Asks only when there are unsaved changes, and any answer but yes keeps the template.
bool ReportDesigner::confirmDiscard() { return !m_modified || MessageDlg(lr_const::rs121, mtConfirmation, mbYesNo) == mrYes; }

QString ReportDesigner::askFileName(bool forSaving)
{
    // A set asker replaces both dialogs and gets the current path as its starting point; for every
    // caller an empty answer means cancel.
    if (fileNameAsker())
        return fileNameAsker()(forSaving, m_path);
    const QString filter = lr_const::rs118.text();
    return forSaving ? FileDialogs::SaveFileName(this, QStringLiteral("dlgSaveTemplate"), lr_const::rs120, m_path, filter)
                     : FileDialogs::OpenFileName(this, QStringLiteral("dlgOpenTemplate"), lr_const::rs119, m_path, filter);
}

void ReportDesigner::newTemplate()
{
    if (confirmDiscard())
        setTemplate(std::make_unique<ReportTemplate>(), QString());
}

void ReportDesigner::open()
{
    // The question about unsaved changes comes before the file name, so cancelling either leaves
    // everything as it was.
    if (!confirmDiscard())
        return;
    const QString path = askFileName(false);
    if (!path.isEmpty())
        openFile(path);
}

bool ReportDesigner::openFile(const QString& path)
{
    // The engine's own reader: a file it refuses is refused here with its message.
    return RunShowingAppErrors([&] {
        // The report gets a separate copy and the designer keeps the one it read. If reading or
        // copying throws, neither the report nor the designer changes, and the result of
        // RunShowingAppErrors is returned.
        auto report = readTemplateFile(path);
        m_report.SetTemplate(copyOf(*report, path));
        setTemplate(std::move(report), path);
    });
}

// Without a path, saving falls back to asking for a name.
bool ReportDesigner::save() { return m_path.isEmpty() ? saveAs() : saveTo(m_path); }

bool ReportDesigner::saveAs()
{
    QString path = askFileName(true);
    if (path.isEmpty())
        return false;
    // Only a name with no extension gets .lrf: "sales" becomes "sales.lrf", while "sales.txt" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The dialog asked about replacing the name as typed, not about this one.
        path += QStringLiteral(".lrf");
        // Declining the replace question cancels the save and returns false.
        if (QFileInfo::exists(path) &&
            MessageDlg(lr_const::rs124.text().arg(QDir::toNativeSeparators(path)), mtConfirmation, mbYesNo) != mrYes)
            return false;
    }
    return saveTo(path);
}

bool ReportDesigner::saveTo(const QString& path)
{
    return RunShowingAppErrors([&] {
        // What the engine would refuse to read is not written.
        auto written = copyOf(*m_template, path);
        // The copy is taken before writing, so a template the reader refuses throws before the
        // file is touched. The report gets its copy only after the write succeeds, and the path
        // and the modified flag change last.
        writeTemplateFile(*m_template, path);
        m_report.SetTemplate(std::move(written));
        m_path = path;
        setModified(false);
    });
}

void ReportDesigner::preview()
{
    if (m_options.previewDisabled)
        return;
    // The report prints the changes for the preview only: it keeps what was opened or saved.
    std::unique_ptr<ReportTemplate> kept;
    // Set only once the report holds the preview template, so the restore below runs exactly when
    // the report was changed, even if preparing or showing throws.
    bool replaced = false;
    RunShowingAppErrors([&] {
        // Taken before the replacement; it is null when the report had no template, and null is
        // then put back.
        kept = m_report.HasTemplate() ? copyOf(*m_report.Template(), m_report.FileName()) : nullptr;
        // The preview shows the texts as the document prints them, in the session's language.
        m_report.SetTemplate(readTemplate(writeTemplate(*m_template), m_path, m_report.TranslateText));
        replaced = true;
        m_report.PrepareReport();
        m_report.ShowPreparedReport(this);
    });
    // The preview's prepared pages are dropped before the kept template returns to the report.
    if (replaced) {
        m_report.ClearPreparedPages();
        m_report.SetTemplate(std::move(kept));
    }
}

void ReportDesigner::addBand(BandType type)
{
    Band* band = nullptr;
    // Data headers and footers attach to the data section of the selected band, and without one
    // nothing is added. Every other band type goes to the template itself.
    if (type == BandType::DataHeader || type == BandType::DataFooter) {
        if (DataSection* data = m_canvas->selectedBand().data)
            band = addDataBand(*data, type);
    } else {
        band = addReportBand(*m_template, type);
    }
    // A null band means nothing was added, so there is no rebuild and the modified flag is
    // untouched.
    if (!band)
        return;
    // Rebuilt before selecting, so the canvas already shows the band it is asked to select.
    m_canvas->rebuild();
    m_canvas->select({band});
    setModified(true);
}

void ReportDesigner::addData(bool detail)
{
    const QString dataset = m_dataset->currentText().trimmed();
    DataSection* master = detail ? m_canvas->selectedBand().data : nullptr;
    // A detail needs a selected data section as its master; a plain data band needs only a dataset
    // name, picked or typed.
    if (dataset.isEmpty() || (detail && !master))
        return;
    // The qualified name calls the free function in namespace report, not this member of the same
    // name.
    DataSection* data = report::addData(*m_template, dataset, master);
    m_canvas->rebuild();
    // The new section's row band is selected.
    m_canvas->select({data->row.get()});
    setModified(true);
}

void ReportDesigner::addGroup()
{
    DataSection* data = m_canvas->selectedBand().data;
    if (!data)
        return;
    // The group starts with an empty condition, to be filled in the property editor; its header
    // band gets the selection.
    Group& group = report::addGroup(*data, QString());
    Band* header = group.header.get();
    m_canvas->rebuild();
    m_canvas->select({header});
    setModified(true);
}

void ReportDesigner::addColumns()
{
    Band* band = m_canvas->selection().band;
    const QString dataset = m_dataset->currentText().trimmed();
    if (!band || dataset.isEmpty())
        return;
    // A new column block of width 20 for the named dataset is appended to the selected band, then
    // selected by its index, the last one.
    ColumnBlock block;
    block.dataset = dataset;
    block.width = 20;
    band->columns.append(block);
    m_canvas->rebuild();
    m_canvas->select({band, int(band->columns.size()) - 1, -1});
    setModified(true);
}

void ReportDesigner::reject()
{
    // Closes only after unsaved changes are confirmed; QDialog routes Escape and the window's
    // close button here as well.
    if (confirmDiscard())
        QDialog::reject();
}

void designReport(Report& report, const DesignerOptions& options, QWidget* parent)
{
    // The dialog lives on the stack, so its copy of the template is discarded when exec returns.
    ReportDesigner designer(report, options, parent);
    designer.exec();
}

}  // namespace report
