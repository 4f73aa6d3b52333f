/*
 * Builds the property panel's form for what the designer has selected: the page, a band, a column
 * block or an object. Each show method stores a call to itself in m_show, so reload can rebuild
 * the same form. It then discards the previous form through startForm and adds one row per
 * property with the add helpers. Every field writes straight into the template through a setter
 * lambda that holds a reference or pointer, and then emits changed; edits that touch datasets,
 * band names or group expressions also emit bandsChanged. The page, band, block or object a form
 * was built for has to live as long as that form.
 */
#include "designerproperties.h"

#include "platform/report/lr_const_rs.h"
#include "platform/report/pagesizes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace report {

namespace {

// Millimetres as a template writes them: up to four decimals, no trailing zeros.
class MmSpinBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // E.g. 12.5000 becomes 12.5 and 3.0000 becomes 3; text with no decimal point, as with zero
    // decimals, is left whole.
    QString textFromValue(double value) const override
    {
        QString text = locale().toString(value, 'f', decimals());
        // The locale's decimal point is used, so 12,5000 in a locale with commas trims the same
        // way.
        const QChar point = locale().decimalPoint().at(0);
        // Zeros are trimmed only after a decimal point, so 100 keeps its zeros.
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(1);
        }
        return text;
    }
};

// A tolerance of 0.05 mm, so a stored page matches a named paper despite rounding in millimetres.
bool near(double a, double b) { return std::abs(a - b) < 0.05; }

// The named paper of the page's sizes either way round; past the names when none fits.
int paperIndex(const PageSetup& page)
{
    // Each named paper is compared both upright and turned, so a landscape page still finds its
    // name.
    for (int i = 0; i < int(std::size(PageSizes)); ++i) {
        const QSizeF mm = QPageSize(PageSizes[i].id).size(QPageSize::Millimeter);
        if ((near(mm.width(), page.width) && near(mm.height(), page.height)) ||
            (near(mm.width(), page.height) && near(mm.height(), page.width)))
            return i;
    }
    // One past the names: the extra item that showPage appends after them.
    return int(std::size(PageSizes));
}

}  // namespace

DesignerProperties::DesignerProperties(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnProperties"));
    auto* layout = new QVBoxLayout(this);
    // No margins, so the form fills the panel edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
}

QFormLayout* DesignerProperties::startForm()
{
    // Deleting the old form deletes its fields and their connections, so no setter of an earlier
    // selection can fire afterwards; the first time, m_form is null.
    delete m_form;
    // Every add helper puts its field on m_form's layout, so startForm has to run before any of
    // them.
    m_form = new QWidget(this);
    layout()->addWidget(m_form);
    auto* form = new QFormLayout(m_form);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Long rows wrap their field under the label, which suits a narrow panel.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return form;
}

void DesignerProperties::addNumber(const QString& label, const char* name, double value, double minimum, double maximum,
                                   std::function<void(double)> set)
{
    auto* spin = new MmSpinBox(m_form);
    spin->setObjectName(QLatin1String(name));
    // Four decimals, which textFromValue then trims.
    spin->setDecimals(4);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(0.5);
    // The value is set before the connection, so filling the form neither calls the setter nor
    // emits changed.
    spin->setValue(value);
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
        set(v);
        emit changed();
    });
    static_cast<QFormLayout*>(m_form->layout())->addRow(label, spin);
}

void DesignerProperties::addText(const QString& label, const char* name, const QString& value,
                                 std::function<void(const QString&)> set)
{
    auto* edit = new QLineEdit(value, m_form);
    edit->setObjectName(QLatin1String(name));
    // textEdited fires only on the user's typing, not when the text is set in code.
    connect(edit, &QLineEdit::textEdited, this, [this, set](const QString& text) {
        set(text);
        emit changed();
    });
    static_cast<QFormLayout*>(m_form->layout())->addRow(label, edit);
}

void DesignerProperties::addCheck(const QString& label, const char* name, bool value, std::function<void(bool)> set)
{
    auto* check = new QCheckBox(label, m_form);
    check->setObjectName(QLatin1String(name));
    // The check is set before the connection, so the initial state calls no setter.
    check->setChecked(value);
    connect(check, &QCheckBox::toggled, this, [this, set](bool on) {
        set(on);
        emit changed();
    });
    static_cast<QFormLayout*>(m_form->layout())->addRow(check);
}

void DesignerProperties::addChoice(const QString& label, const char* name, const QStringList& items, int index,
                                   std::function<void(int)> set)
{
    auto* combo = new QComboBox(m_form);
    combo->setObjectName(QLatin1String(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->addItems(items);
    // The index is set before the connection, so the initial choice calls no setter.
    combo->setCurrentIndex(index);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, set](int i) {
        set(i);
        emit changed();
    });
    static_cast<QFormLayout*>(m_form->layout())->addRow(label, combo);
}

void DesignerProperties::addDataset(const QString& label, const QString& value, std::function<void(const QString&)> set)
{
    auto* combo = new QComboBox(m_form);
    combo->setObjectName(QStringLiteral("cbDataset"));
    combo->setEditable(true);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->addItems(m_datasetNames);
    // The dataset names fill the list, but the box is editable, so any name can be typed.
    combo->setCurrentText(value);
    connect(combo, &QComboBox::currentTextChanged, this, [this, set](const QString& text) {
        set(text.trimmed());
        emit changed();
        emit bandsChanged();
    });
    static_cast<QFormLayout*>(m_form->layout())->addRow(label, combo);
}

void DesignerProperties::showNothing()
{
    startForm();
    // With m_show cleared, reload leaves the panel empty.
    m_show = nullptr;
}

void DesignerProperties::reload()
{
    // Rebuilds the current form from the template's present values, e.g. after the canvas moved or
    // sized something.
    if (m_show)
        m_show();
}

void DesignerProperties::showPage(PageSetup& page)
{
    // The page is captured by reference: both the rebuild and every setter write into it.
    m_show = [this, &page] { showPage(page); };
    startForm();
    QStringList papers;
    for (const NamedSize& size : PageSizes)
        papers << QLatin1String(size.name);
    papers << lr_const::rs178.text();
    // Paper, orientation and sizes show one another's changes in place: a field rebuilt while
    // it is typed into would lose the keys still to come.
    auto showPaper = [this, &page] {
        auto* paper = m_form->findChild<QComboBox*>(QStringLiteral("cbPaper"));
        auto* orientation = m_form->findChild<QComboBox*>(QStringLiteral("cbOrientation"));
        const QSignalBlocker blockPaper(paper), blockOrientation(orientation);
        // The paper index is worked out again from the new sizes, and may land on the extra item
        // past the names.
        paper->setCurrentIndex(paperIndex(page));
        // Wider than tall is landscape (index 1); a square page shows as portrait.
        orientation->setCurrentIndex(page.width > page.height ? 1 : 0);
    };
    auto showSizes = [this, &page] {
        auto* width = m_form->findChild<QDoubleSpinBox*>(QStringLiteral("edPageWidth"));
        auto* height = m_form->findChild<QDoubleSpinBox*>(QStringLiteral("edPageHeight"));
        const QSignalBlocker blockWidth(width), blockHeight(height);
        width->setValue(page.width);
        height->setValue(page.height);
    };
    addChoice(lr_const::rs177, "cbPaper", papers, paperIndex(page), [&page, showSizes](int index) {
        // The extra item past the names leaves the sizes as they are.
        if (index >= int(std::size(PageSizes)))
            return;
        const QSizeF mm = QPageSize(PageSizes[index].id).size(QPageSize::Millimeter);
        // The current orientation is kept; e.g. A4 at 210 by 297 mm, chosen for a page 300 wide
        // and 200 high, becomes 297 wide and 210 high.
        const bool turned = page.width > page.height;
        page.width = turned ? mm.height() : mm.width();
        page.height = turned ? mm.width() : mm.height();
        showSizes();
    });
    addChoice(lr_const::rs179, "cbOrientation", {lr_const::rs180.text(), lr_const::rs181.text()},
              page.width > page.height ? 1 : 0, [&page, showSizes](int index) {
                  // The sides swap only when the choice disagrees with the page's present shape.
                  if ((index == 1) != (page.width > page.height))
                      std::swap(page.width, page.height);
                  showSizes();
              });
    // Typed sizes update the paper and orientation choices in place.
    addNumber(lr_const::rs153, "edPageWidth", page.width, 1, 10000, [&page, showPaper](double v) {
        page.width = v;
        showPaper();
    });
    addNumber(lr_const::rs154, "edPageHeight", page.height, 1, 10000, [&page, showPaper](double v) {
        page.height = v;
        showPaper();
    });
    addNumber(lr_const::rs182, "edLeftMargin", page.leftMargin, 0, 1000, [&page](double v) { page.leftMargin = v; });
    addNumber(lr_const::rs183, "edTopMargin", page.topMargin, 0, 1000, [&page](double v) { page.topMargin = v; });
    addNumber(lr_const::rs184, "edRightMargin", page.rightMargin, 0, 1000, [&page](double v) { page.rightMargin = v; });
    addNumber(lr_const::rs185, "edBottomMargin", page.bottomMargin, 0, 1000, [&page](double v) { page.bottomMargin = v; });
    // Columns run from 1 to 100; the setter truncates to int.
    addNumber(lr_const::rs186, "edColumns", page.columns, 1, 100, [&page](double v) { page.columns = int(v); });
    addNumber(lr_const::rs187, "edColumnGap", page.columnGap, 0, 1000, [&page](double v) { page.columnGap = v; });
    // Columns show as whole numbers.
    m_form->findChild<QDoubleSpinBox*>(QStringLiteral("edColumns"))->setDecimals(0);
}

void DesignerProperties::showBand(DesignBand design)
{
    // The DesignBand is copied, but its pointers still lead into the template.
    m_show = [this, design] { showBand(design); };
    startForm();
    Band* band = design.band;
    addNumber(lr_const::rs154, "edBandHeight", band->height, 0, 10000, [band](double v) { band->height = v; });
    // Only a row band has a dataset and a name.
    if (band->type == BandType::Row) {
        addDataset(lr_const::rs138, design.data->dataset, [data = design.data](const QString& text) { data->dataset = text; });
        addText(lr_const::rs150, "edBandName", band->name, [this, band](const QString& text) {
            // The name is trimmed; bandsChanged goes out before addText's own changed.
            band->name = text.trimmed();
            emit bandsChanged();
        });
    }
    // A group's header or footer edits the group's expression, which both of its bands share.
    if (design.group) {
        addText(lr_const::rs188, "edGroupExpression", design.group->expression,
                [this, group = design.group](const QString& text) {
                    group->expression = text;
                    emit bandsChanged();
                });
    }
    // The repeat flag is offered for data headers alone.
    if (band->type == BandType::DataHeader)
        addCheck(lr_const::rs189, "cbRepeat", band->repeat, [band](bool on) { band->repeat = on; });
}

void DesignerProperties::showBlock(ColumnBlock& block)
{
    m_show = [this, &block] { showBlock(block); };
    startForm();
    addDataset(lr_const::rs138, block.dataset, [&block](const QString& text) { block.dataset = text; });
    addNumber(lr_const::rs151, "edX", block.x, 0, 10000, [&block](double v) { block.x = v; });
    // The width stays at least 0.1 mm, the same floor the canvas keeps for blocks.
    addNumber(lr_const::rs153, "edWidth", block.width, 0.1, 10000, [&block](double v) { block.width = v; });
}

void DesignerProperties::showObject(ReportObject& object)
{
    m_show = [this, &object] { showObject(object); };
    startForm();
    addObjectFields(object);
}

void DesignerProperties::addObjectFields(ReportObject& o)
{
    // The name shows only when it was given; clearing it sets nameGiven back to false.
    addText(lr_const::rs150, "edName", o.nameGiven ? o.name : QString(), [&o](const QString& text) {
        o.name = text.trimmed();
        o.nameGiven = !o.name.isEmpty();
    });
    if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode) {
        // Memos and barcodes get a multi-line text field, filled before its connection so that
        // filling it emits nothing.
        auto* text = new QPlainTextEdit(o.text, m_form);
        text->setObjectName(QStringLiteral("edText"));
        // Tab moves focus instead of typing a tab character.
        text->setTabChangesFocus(true);
        // Five text lines high.
        text->setFixedHeight(text->fontMetrics().lineSpacing() * 5);
        connect(text, &QPlainTextEdit::textChanged, this, [this, text, &o] {
            o.text = text->toPlainText();
            emit changed();
        });
        static_cast<QFormLayout*>(m_form->layout())->addRow(lr_const::rs155.text(), text);
    }
    // Positions may be negative or far beyond the band, within plus or minus Far millimetres.
    constexpr double Far = 10000;
    if (o.kind == ObjectKind::Line) {
        // Each line end is edited one coordinate at a time, keeping the other coordinate of that
        // end.
        addNumber(lr_const::rs190, "edX1", o.line.x1(), -Far, Far, [&o](double v) { o.line.setP1({v, o.line.y1()}); });
        addNumber(lr_const::rs191, "edY1", o.line.y1(), -Far, Far, [&o](double v) { o.line.setP1({o.line.x1(), v}); });
        addNumber(lr_const::rs192, "edX2", o.line.x2(), -Far, Far, [&o](double v) { o.line.setP2({v, o.line.y2()}); });
        addNumber(lr_const::rs193, "edY2", o.line.y2(), -Far, Far, [&o](double v) { o.line.setP2({o.line.x2(), v}); });
    } else {
        // moveLeft and moveTop keep the size while changing the position.
        addNumber(lr_const::rs151, "edX", o.rect.x(), -Far, Far, [&o](double v) { o.rect.moveLeft(v); });
        addNumber(lr_const::rs152, "edY", o.rect.y(), -Far, Far, [&o](double v) { o.rect.moveTop(v); });
        addNumber(lr_const::rs153, "edWidth", o.rect.width(), 0, Far, [&o](double v) { o.rect.setWidth(v); });
        addNumber(lr_const::rs154, "edHeight", o.rect.height(), 0, Far, [&o](double v) { o.rect.setHeight(v); });
    }
    // Every kind but the barcode has a line width, from 0 to 50.
    if (o.kind != ObjectKind::Barcode)
        addNumber(lr_const::rs166, "edLineWidth", o.lineWidth, 0, 50, [&o](double v) { o.lineWidth = v; });
    if (o.kind == ObjectKind::Memo) {
        TextStyle& style = o.style;
        auto* font = new QFontComboBox(m_form);
        font->setObjectName(QStringLiteral("cbFont"));
        font->setEditable(true);
        // Narrow enough for the panel: the longest family names need not show whole.
        font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        font->setMinimumContentsLength(12);
        font->setCurrentText(style.fontFamily);
        // An empty family is ignored, so clearing the editable box while typing does not blank the
        // font.
        connect(font, &QComboBox::currentTextChanged, this, [this, &style](const QString& family) {
            if (family.trimmed().isEmpty())
                return;
            style.fontFamily = family.trimmed();
            emit changed();
        });
        static_cast<QFormLayout*>(m_form->layout())->addRow(lr_const::rs156.text(), font);
        // The font size runs from 1 to 500 points.
        addNumber(lr_const::rs157, "edFontSize", style.fontSize, 1, 500, [&style](double v) { style.fontSize = v; });
        addCheck(lr_const::rs158, "cbBold", style.bold, [&style](bool on) { style.bold = on; });
        addCheck(lr_const::rs159, "cbItalic", style.italic, [&style](bool on) { style.italic = on; });
        addCheck(lr_const::rs160, "cbUnderline", style.underline, [&style](bool on) { style.underline = on; });
        // The chosen index becomes the HAlign value directly, so the item order has to match the
        // enum.
        addChoice(lr_const::rs161, "cbAlign",
                  {lr_const::rs170.text(), lr_const::rs174.text(), lr_const::rs172.text(), lr_const::rs175.text()},
                  int(style.hAlign), [&style](int i) { style.hAlign = HAlign(i); });
        addChoice(lr_const::rs162, "cbVAlign", {lr_const::rs171.text(), lr_const::rs176.text(), lr_const::rs173.text()},
                  int(style.vAlign), [&style](int i) { style.vAlign = VAlign(i); });
        addCheck(lr_const::rs163, "cbWrap", style.wrap, [&style](bool on) { style.wrap = on; });
        addCheck(lr_const::rs164, "cbStretch", o.stretch, [&o](bool on) { o.stretch = on; });
        const std::pair<const ResourceString*, unsigned> sides[] = {{&lr_const::rs170, FrameLeft},
                                                                    {&lr_const::rs171, FrameTop},
                                                                    {&lr_const::rs172, FrameRight},
                                                                    {&lr_const::rs173, FrameBottom}};
        static const char* const names[] = {"cbFrameLeft", "cbFrameTop", "cbFrameRight", "cbFrameBottom"};
        int n = 0;
        for (const auto& [text, side] : sides) {
            // Each frame side gets its own check, labelled with the frame string, a colon and the
            // side's name.
            addCheck(lr_const::rs165.text() + QStringLiteral(": ") + text->text(), names[n++], o.frame & side,
                     [&o, side](bool on) { o.frame = on ? o.frame | side : o.frame & ~side; });
        }
        addText(lr_const::rs167, "edFormat", o.format, [&o](const QString& text) { o.format = text; });
    }
    if (o.kind == ObjectKind::Barcode) {
        // The index becomes the BarcodeType directly: 0 for EAN-13, 1 for Code 39.
        addChoice(lr_const::rs168, "cbBarcodeType", {QStringLiteral("EAN-13"), QStringLiteral("Code 39")}, int(o.barcodeType),
                  [&o](int i) { o.barcodeType = BarcodeType(i); });
        addCheck(lr_const::rs169, "cbChecksum", o.checksum, [&o](bool on) { o.checksum = on; });
    }
}

}  // namespace report
