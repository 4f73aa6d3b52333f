/*
 * Parses a report template from XML bytes into a ReportTemplate, throwing ETemplateError with the
 * file name and a line number at the first problem. readTemplateFile checks and reads the file,
 * readTemplate builds a Reader, and Reader::read walks the root report element. read hands page,
 * band and data children to helpers that recurse into bands, column blocks, objects, data sections
 * and groups. While parsing, every band and data section is also recorded in the reader's own
 * pointer lists. Once the whole document is read, finish() uses them to bind SUM and COUNT calls
 * to row bands and to mark where page numbers are used.
 */
#include "templatereader.h"

#include "platform/report/lr_const_rs.h"
#include "platform/report/pagesizes.h"
#include "platform/report/reporterror.h"
#include "platform/report/templatescan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QXmlStreamReader>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace report {

namespace {

// Highest format version this reader accepts; also the version assumed when the root element has
// no version attribute.
constexpr int FormatVersion = 1;
// Stands for "no bound" in number(): ranges default to the whole finite double range.
constexpr double Unlimited = std::numeric_limits<double>::max();

// Single-use parser holding the XML cursor plus non-owning pointers to every band and data section
// read. finish() needs those pointers, which point into objects owned by the template being built.
class Reader {
public:
    Reader(const QByteArray& text, const QString& fileName, const TextTranslator& translate)
        : m_xml(text), m_fileName(fileName), m_translate(translate)
    {}

    // Builds the template top-down. The root must be a report element; its children may come in
    // any order, and top-level bands and data sections go into body in document order. Any failure
    // throws, so no partly read template is returned.
    std::unique_ptr<ReportTemplate> read()
    {
        auto result = std::make_unique<ReportTemplate>();
        result->fileName = m_fileName;
        // Without a first element, a pending XML error is reported first; otherwise the
        // missing-root message is used, as for empty input.
        if (!m_xml.readNextStartElement()) {
            checkXml();
            fail(lr_const::rs003.text());
        }
        if (m_xml.name() != QLatin1String("report"))
            fail(lr_const::rs003.text());
        checkAttributes({"version"});
        // Version must be at least 1 or number() fails. A fractional value such as 1.5 truncates
        // to 1, while version="2" passes the range check but exceeds FormatVersion.
        const int version = int(number("version", FormatVersion, 1, Unlimited));
        if (version > FormatVersion)
            fail(lr_const::rs004.arg(QString::number(version)));
        // readNextStartElement returns false both at the closing report tag and on an XML error,
        // hence the checkXml after the loop.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page")) {
                readPage(result->page);
            } else if (name == QLatin1String("band")) {
                readTopBand(*result);
            } else if (name == QLatin1String("data")) {
                BodyItem item;
                item.data = readData();
                result->body.push_back(std::move(item));
            } else {
                fail(lr_const::rs005.arg(name.toString()));
            }
        }
        checkXml();
        // Aggregates can only be resolved once every band exists, since a SUM or COUNT may name a
        // row band that appears later in the file.
        finish(*result);
        return result;
    }

private:
    // Every error leaves through here as an exception. Without an explicit line the reader's
    // current line is used; finish() passes an object's stored line, because by then the reader
    // stands at the end of the document.
    [[noreturn]] void fail(const QString& message, int line = -1)
    {
        if (line < 0)
            line = int(m_xml.lineNumber());
        throw ETemplateError(lr_const::rs002.text().arg(m_fileName, QString::number(line), message), m_fileName, line);
    }

    // Turns a pending XML parse error into a template error. It is called after each child loop,
    // because the loop alone cannot tell an end tag from an error.
    void checkXml()
    {
        if (m_xml.hasError())
            fail(lr_const::rs014.arg(m_xml.errorString()));
    }

    // ---- attributes

    void checkAttributes(std::initializer_list<const char*> allowed)
    {
        // Unknown attributes are rejected rather than ignored, so a misspelt attribute fails the
        // load, naming the attribute and its element.
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            bool known = false;
            // Attribute names compare exactly (case-sensitive), unlike the values parsed by
            // choice() and flags().
            for (const char* name : allowed)
                known = known || a.name() == QLatin1String(name);
            if (!known)
                fail(lr_const::rs007.text().arg(a.name().toString(), m_xml.name().toString()));
        }
    }

    bool has(const char* name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }
    // An absent attribute yields an empty string; callers that must tell absent from empty use
    // has().
    QString attribute(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

    // Checks presence only; an empty value passes and is returned as is.
    QString required(const char* name)
    {
        if (!has(name))
            fail(lr_const::rs010.text().arg(m_xml.name().toString(), QLatin1String(name)));
        return attribute(name);
    }

    // An absent attribute returns fallback with no range check. Present text is trimmed and must
    // parse as a finite number within [minimum, maximum]. For example, " 12.5 " gives 12.5, "abc"
    // fails as not a number, and "0" with minimum 1 fails as out of range.
    double number(const char* name, double fallback, double minimum = -Unlimited, double maximum = Unlimited)
    {
        if (!has(name))
            return fallback;
        const QString text = attribute(name);
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            fail(lr_const::rs008.text().arg(text, QLatin1String(name)));
        if (value < minimum || value > maximum)
            fail(lr_const::rs009.text().arg(text, QLatin1String(name)));
        return value;
    }

    // Presence is checked first, so a missing value raises the missing-attribute error instead of
    // quietly becoming 0; there is no upper bound.
    double requiredNumber(const char* name, double minimum = -Unlimited)
    {
        required(name);
        return number(name, 0, minimum);
    }

    // Maps the trimmed value to one of the listed words, ignoring case. An absent attribute gives
    // fallback and an unlisted word fails; align=" Center " gives HAlign::Center.
    template <typename T>
    T choice(const char* name, T fallback, std::initializer_list<std::pair<const char*, T>> values)
    {
        if (!has(name))
            return fallback;
        const QString text = attribute(name).trimmed();
        for (const auto& [word, value] : values)
            if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return value;
        fail(lr_const::rs009.text().arg(text, QLatin1String(name)));
    }

    // Accepts yes, no, true or false in any case.
    bool yesNo(const char* name, bool fallback)
    {
        return choice<bool>(name, fallback, {{"yes", true}, {"no", false}, {"true", true}, {"false", false}});
    }

    // A list of words, each from a set of flags: "bold italic", "left top".
    unsigned flags(const char* name, unsigned fallback, std::initializer_list<std::pair<const char*, unsigned>> words)
    {
        if (!has(name))
            return fallback;
        const QString text = attribute(name);
        unsigned result = 0;
        // Words are split on single spaces with empty parts dropped, so repeated spaces are
        // harmless. Matching values are OR-ed together: style="bold italic" gives 1|2 = 3. "none"
        // adds 0, so frame="none left" is just FrameLeft, and an all-space value gives 0.
        for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool known = false;
            for (const auto& [word, value] : words) {
                if (part.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                    result |= value;
                    known = true;
                }
            }
            if (!known)
                fail(lr_const::rs009.text().arg(text, QLatin1String(name)));
        }
        return result;
    }

    // ---- page and bands

    void readPage(PageSetup& page)
    {
        // Attributes are applied over the page's current values in a fixed order: a named size
        // sets width and height, explicit width and height override it, orientation may then swap
        // them, and margins and columns come last.
        checkAttributes({"size", "width", "height", "orientation", "left", "top", "right", "bottom", "columns", "columngap"});
        if (has("size")) {
            const QString text = attribute("size").trimmed();
            bool found = false;
            // Size names compare ignoring case; the dimensions come from Qt's page size table, in
            // millimetres.
            for (const NamedSize& size : PageSizes) {
                if (text.compare(QLatin1String(size.name), Qt::CaseInsensitive) == 0) {
                    const QSizeF mm = QPageSize(size.id).size(QPageSize::Millimeter);
                    page.width = mm.width();
                    page.height = mm.height();
                    found = true;
                }
            }
            if (!found)
                fail(lr_const::rs009.text().arg(text, QStringLiteral("size")));
        }
        // Explicit sizes override a named one: size="A4" height="150" keeps the A4 width. Each
        // dimension must lie in 1..10000.
        page.width = number("width", page.width, 1, 10000);
        page.height = number("height", page.height, 1, 10000);
        // An orientation given turns the page; without one the sizes stand as written (labels).
        if (has("orientation")) {
            const bool landscape = choice<bool>("orientation", false, {{"portrait", false}, {"landscape", true}});
            // Swaps only when the current shape disagrees with the requested one, and never for a
            // square. For example, 210x297 with landscape becomes 297x210, while 297x210 with
            // landscape stays as it is.
            if (landscape != (page.width > page.height) && page.width != page.height)
                std::swap(page.width, page.height);
        }
        page.leftMargin = number("left", page.leftMargin, 0);
        page.topMargin = number("top", page.topMargin, 0);
        page.rightMargin = number("right", page.rightMargin, 0);
        page.bottomMargin = number("bottom", page.bottomMargin, 0);
        // Columns and gap are not taken from the incoming page: without the attributes the page
        // has 1 column and gap 0.
        page.columns = int(number("columns", 1, 1, 100));
        page.columnGap = number("columngap", 0, 0);
        // A page whose columns or body height leave no room is rejected, quoting the size and
        // width text as given.
        if (page.columnWidth() <= 0 || page.height - page.topMargin - page.bottomMargin <= 0)
            fail(lr_const::rs009.text().arg(attribute("size") + attribute("width"), QStringLiteral("page")));
        // Any content inside page is skipped unread.
        m_xml.skipCurrentElement();
    }

    // Reads the required type attribute. A type allowed here returns its BandType; a known type in
    // the wrong place gets the misplaced-type error, and anything else gets the unknown-type
    // error. For example, type="row" at top level is known but not allowed there.
    BandType bandType(std::initializer_list<std::pair<const char*, BandType>> allowed)
    {
        static const std::pair<const char*, BandType> all[] = {
            {"title", BandType::Title},           {"summary", BandType::Summary},   {"pageheader", BandType::PageHeader},
            {"pagefooter", BandType::PageFooter}, {"header", BandType::DataHeader}, {"row", BandType::Row},
            {"footer", BandType::DataFooter},
        };
        const QString text = required("type").trimmed();
        for (const auto& [word, type] : allowed)
            if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return type;
        for (const auto& [word, type] : all)
            if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                fail(lr_const::rs011.arg(text));
        fail(lr_const::rs006.arg(text));
    }

    // Fails if the slot is already filled, which keeps each of these bands to at most one.
    void once(const std::unique_ptr<Band>& slot, const QString& typeText)
    {
        if (slot)
            fail(lr_const::rs012.arg(typeText));
    }

    // Page header and footer are stored apart from the body. Title and summary go into body in
    // document order, and each may appear at most once there.
    void readTopBand(ReportTemplate& result)
    {
        // The untrimmed text is kept for the duplicate-band message.
        const QString typeText = attribute("type");
        const BandType type = bandType({{"title", BandType::Title},
                                        {"summary", BandType::Summary},
                                        {"pageheader", BandType::PageHeader},
                                        {"pagefooter", BandType::PageFooter}});
        if (type == BandType::PageHeader) {
            once(result.pageHeader, typeText);
            result.pageHeader = readBand(type);
        } else if (type == BandType::PageFooter) {
            once(result.pageFooter, typeText);
            result.pageFooter = readBand(type);
        } else {
            for (const BodyItem& item : result.body)
                if (item.band && item.band->type == type)
                    fail(lr_const::rs012.arg(typeText));
            BodyItem item;
            item.band = readBand(type);
            result.body.push_back(std::move(item));
        }
    }

    // Only data headers accept repeat; for any other band it is rejected as an unknown attribute.
    // Child columns elements become column blocks, and every other child is parsed as an object,
    // which fails on unknown names.
    std::unique_ptr<Band> readBand(BandType type)
    {
        if (type == BandType::DataHeader)
            checkAttributes({"type", "name", "height", "repeat"});
        else
            checkAttributes({"type", "name", "height"});
        auto band = std::make_unique<Band>();
        band->type = type;
        // Line of the band's start tag, taken before reading the children moves the cursor.
        band->sourceLine = int(m_xml.lineNumber());
        band->name = attribute("name").trimmed();
        // Height is required and may be 0.
        band->height = requiredNumber("height", 0);
        band->repeat = type == BandType::DataHeader && yesNo("repeat", false);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("columns"))
                band->columns.append(readColumns());
            else
                band->objects.append(readObject());
        }
        checkXml();
        // Registered only after the band parsed fully. The pointer stays valid as the unique_ptr
        // moves into the template, because moving a unique_ptr keeps the Band's address.
        m_bands.append(band.get());
        return band;
    }

    ColumnBlock readColumns()
    {
        // A column block needs a dataset and a width of at least 0.1; x defaults to 0 and has no
        // bounds.
        checkAttributes({"dataset", "x", "width"});
        ColumnBlock block;
        block.sourceLine = int(m_xml.lineNumber());
        block.dataset = required("dataset").trimmed();
        block.x = number("x", 0);
        block.width = requiredNumber("width", 0.1);
        while (m_xml.readNextStartElement())
            block.objects.append(readObject());
        checkXml();
        return block;
    }

    ReportObject readObject()
    {
        // Dispatches on the element name, and each kind accepts its own attribute set. Memo and
        // barcode take their text content, while line and rect skip any content. An object without
        // a name gets one made from the element name and line.
        const QString element = m_xml.name().toString();
        ReportObject object;
        object.sourceLine = int(m_xml.lineNumber());
        if (element == QLatin1String("memo")) {
            checkAttributes({"name", "x", "y", "width", "height", "font", "size", "style", "align", "valign", "wrap", "stretch",
                             "frame", "linewidth", "format"});
            object.kind = ObjectKind::Memo;
            readRect(object);
            TextStyle& style = object.style;
            if (has("font"))
                style.fontFamily = attribute("font").trimmed();
            // Font size keeps TextStyle's default unless given, and must lie in 1..500.
            style.fontSize = number("size", style.fontSize, 1, 500);
            // Bit values here match the masks read back just below: bold 1, italic 2, underline 4.
            const unsigned fontStyle = flags("style", 0, {{"bold", 1}, {"italic", 2}, {"underline", 4}});
            style.bold = fontStyle & 1;
            style.italic = fontStyle & 2;
            style.underline = fontStyle & 4;
            style.hAlign = choice<HAlign>(
                "align", HAlign::Left,
                {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}, {"justify", HAlign::Justify}});
            style.vAlign = choice<VAlign>("valign", VAlign::Top,
                                          {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}});
            // Text wraps unless wrap says no.
            style.wrap = yesNo("wrap", true);
            object.stretch = yesNo("stretch", false);
            object.frame = flags("frame", 0,
                                 {{"none", 0},
                                  {"all", FrameAll},
                                  {"left", FrameLeft},
                                  {"top", FrameTop},
                                  {"right", FrameRight},
                                  {"bottom", FrameBottom}});
            object.lineWidth = number("linewidth", object.lineWidth, 0, 50);
            object.format = attribute("format");
            // readText consumes the end tag, so memo and barcode need no skipCurrentElement.
            object.text = readText();
            // Translation happens before finish() scans the texts, so SUM, COUNT, Page and
            // TotalPages are found in the text as it prints.
            if (m_translate)
                object.text = m_translate(object.text);
        } else if (element == QLatin1String("line")) {
            checkAttributes({"name", "x1", "y1", "x2", "y2", "linewidth"});
            object.kind = ObjectKind::Line;
            object.name = attribute("name").trimmed();
            // All four endpoints are required and have no range limit.
            object.line = QLineF(requiredNumber("x1"), requiredNumber("y1"), requiredNumber("x2"), requiredNumber("y2"));
            object.lineWidth = number("linewidth", object.lineWidth, 0, 50);
            m_xml.skipCurrentElement();
        } else if (element == QLatin1String("rect")) {
            checkAttributes({"name", "x", "y", "width", "height", "linewidth"});
            object.kind = ObjectKind::Rect;
            readRect(object);
            object.lineWidth = number("linewidth", object.lineWidth, 0, 50);
            m_xml.skipCurrentElement();
        } else if (element == QLatin1String("barcode")) {
            checkAttributes({"name", "x", "y", "width", "height", "type", "checksum"});
            object.kind = ObjectKind::Barcode;
            readRect(object);
            object.barcodeType =
                choice<BarcodeType>("type", BarcodeType::Ean13, {{"ean13", BarcodeType::Ean13}, {"code39", BarcodeType::Code39}});
            object.checksum = yesNo("checksum", true);
            object.text = readText();
        } else {
            fail(lr_const::rs005.arg(element));
        }
        // Decided after the name was trimmed, so a blank or all-space name counts as not given;
        // the writer leaves such generated names out.
        object.nameGiven = !object.name.isEmpty();
        if (!object.nameGiven)
            object.name = lr_const::rs015.text().arg(element, QString::number(object.sourceLine));
        return object;
    }

    void readRect(ReportObject& object)
    {
        object.name = attribute("name").trimmed();
        object.rect = QRectF(requiredNumber("x"), requiredNumber("y"), requiredNumber("width", 0), requiredNumber("height", 0));
    }

    QString readText()
    {
        // ErrorOnUnexpectedElement makes a child element inside the text an XML error, which
        // checkXml then throws.
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkXml();
        return text;
    }

    // ---- data

    std::unique_ptr<DataSection> readData()
    {
        // A data section needs a dataset. It may hold one header, one row and one footer band,
        // plus any number of groups and nested data sections, in any order.
        checkAttributes({"dataset"});
        auto data = std::make_unique<DataSection>();
        data->sourceLine = int(m_xml.lineNumber());
        data->dataset = required("dataset").trimmed();
        // Registered before its children, so outer sections come before nested ones in m_sections.
        m_sections.append(data.get());
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("band")) {
                const QString typeText = attribute("type");
                const BandType type =
                    bandType({{"header", BandType::DataHeader}, {"row", BandType::Row}, {"footer", BandType::DataFooter}});
                // A reference to the chosen member, so once() and the assignment act on the same
                // slot.
                std::unique_ptr<Band>& slot = type == BandType::DataHeader ? data->header
                                              : type == BandType::Row      ? data->row
                                                                           : data->footer;
                once(slot, typeText);
                slot = readBand(type);
            } else if (name == QLatin1String("group")) {
                data->groups.push_back(readGroup());
            } else if (name == QLatin1String("data")) {
                data->details.push_back(readData());
            } else {
                fail(lr_const::rs005.arg(name.toString()));
            }
        }
        checkXml();
        return data;
    }

    Group readGroup()
    {
        // The expression is required and kept untrimmed. Only band children are allowed, and
        // header and footer map to the group band types, each at most once.
        checkAttributes({"expression"});
        Group group;
        group.sourceLine = int(m_xml.lineNumber());
        group.expression = required("expression");
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("band"))
                fail(lr_const::rs005.arg(m_xml.name().toString()));
            const QString typeText = attribute("type");
            const BandType type = bandType({{"header", BandType::GroupHeader}, {"footer", BandType::GroupFooter}});
            std::unique_ptr<Band>& slot = type == BandType::GroupHeader ? group.header : group.footer;
            once(slot, typeText);
            slot = readBand(type);
        }
        checkXml();
        return group;
    }

    // ---- what the engine learns from the texts

    void finish(ReportTemplate& result)
    {
        // Default source for summary and page-footer aggregates: the row band of the first
        // top-level data section that has one, or null if none does.
        const Band* firstRow = nullptr;
        for (const BodyItem& item : result.body)
            if (!firstRow && item.data)
                firstRow = item.data->row.get();
        // Footers of each data section and of its groups count that section's own row band by
        // default.
        for (DataSection* data : std::as_const(m_sections)) {
            if (data->footer)
                resolveAggregates(*data->footer, data->row.get());
            for (Group& group : data->groups)
                if (group.footer)
                    resolveAggregates(*group.footer, data->row.get());
        }
        for (const BodyItem& item : result.body)
            if (item.band && item.band->type == BandType::Summary)
                resolveAggregates(*item.band, firstRow);
        if (result.pageFooter)
            resolveAggregates(*result.pageFooter, firstRow);

        // Every band's object texts are scanned for the names Page and TotalPages, ignoring case.
        // Page marks that band; TotalPages marks the whole template.
        for (Band* band : std::as_const(m_bands)) {
            forEachObject(*band, [&](const ReportObject& object) {
                const ExpressionScan scan = scanTemplateText(object.text);
                for (const QString& name : scan.identifiers) {
                    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
                        band->usesPageNumber = true;
                    if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
                        result.usesTotalPages = true;
                }
            });
        }
    }

    template <typename F>
    static void forEachObject(const Band& band, F&& visit)
    {
        for (const ReportObject& object : band.objects)
            visit(object);
        for (const ColumnBlock& block : band.columns)
            for (const ReportObject& object : block.objects)
                visit(object);
    }

    // Returns the first row band, in reading order, whose name matches ignoring case; row bands of
    // nested sections are included.
    const Band* rowBandNamed(const QString& name) const
    {
        for (const Band* band : m_bands)
            if (band->type == BandType::Row && band->name.compare(name, Qt::CaseInsensitive) == 0)
                return band;
        return nullptr;
    }

    // Each SUM or COUNT call in the band's texts becomes one Aggregate. SUM takes its band name as
    // the second argument and COUNT as the first; a missing or empty name uses defaultSource. For
    // example, "[SUM(Price, Items)]" sums Price over the row named Items, and "[COUNT()]" counts
    // the default row.
    void resolveAggregates(Band& band, const Band* defaultSource)
    {
        forEachObject(band, [&](const ReportObject& object) {
            const ExpressionScan scan = scanTemplateText(object.text);
            for (const FunctionCall& call : scan.calls) {
                Aggregate aggregate;
                // scan.calls holds only SUM and COUNT, so anything that is not SUM is COUNT.
                aggregate.kind = call.upperName == QLatin1String("SUM") ? Aggregate::Sum : Aggregate::Count;
                const int bandArgument = aggregate.kind == Aggregate::Sum ? 1 : 0;
                if (aggregate.kind == Aggregate::Sum)
                    aggregate.argument = call.arguments.value(0);
                aggregate.bandName = call.arguments.value(bandArgument);
                aggregate.source = defaultSource;
                // A band name that matches no row band fails, reported at the object's own line.
                if (!aggregate.bandName.isEmpty()) {
                    aggregate.source = rowBandNamed(aggregate.bandName);
                    if (!aggregate.source)
                        fail(lr_const::rs013.arg(aggregate.bandName), object.sourceLine);
                }
                band.aggregates.append(aggregate);
            }
        });
    }

    QXmlStreamReader m_xml;
    QString m_fileName;
    // May be empty; memo texts then stay as written.
    TextTranslator m_translate;
    // Every band read, in reading order; non-owning.
    QVector<Band*> m_bands;
    // Every data section, outer before nested; non-owning.
    QVector<DataSection*> m_sections;
};

}  // namespace

std::unique_ptr<ReportTemplate> readTemplate(const QByteArray& text, const QString& fileName, const TextTranslator& translate)
{
    Reader reader(text, fileName, translate);
    return reader.read();
}

std::unique_ptr<ReportTemplate> readTemplateFile(const QString& path, const TextTranslator& translate)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw ETemplateError(lr_const::rs001.arg(QDir::toNativeSeparators(path)), path, 0);
    if (!file.open(QIODevice::ReadOnly))
        throw ETemplateError(lr_const::rs032.text().arg(QDir::toNativeSeparators(path), file.errorString()), path, 0);
    return readTemplate(file.readAll(), path, translate);
}

}  // namespace report
