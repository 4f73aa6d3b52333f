/*
 * Serialises a ReportTemplate to the XML form the reader accepts, leaving out many attributes
 * whose values match what the reader assumes when they are absent. Writer builds the whole text in
 * one string: write() emits the prolog, page, page header and footer, then the body items in
 * order. Nested Element objects write their tags at an indent taken from the writer's shared depth
 * counter. writeTemplateFile saves the bytes through QSaveFile.
 */
#include "templatewriter.h"

#include "platform/numbertext.h"
#include "platform/report/lr_const_rs.h"
#include "platform/report/pagesizes.h"
#include "platform/report/reporterror.h"

#include <QDir>
#include <QSaveFile>
#include <cmath>

namespace report {

namespace {

// Millimetres and points to a tenth of a micrometre, without trailing zeros: "12.5", "185".
QString number(double value) { return NumberEditText(std::round(value * 10000) / 10000, 4, QLocale::c()); }

// Element text keeps line feeds and tabs raw; only markup characters and carriage returns are
// escaped.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;  // a raw one would be read as a line feed
        default:
            out += c;
        }
    }
    return out;
}

// Double quotes, unless the value holds one: then single quotes, so that frDBDS."Tp" stays as
// it is written.
QString attributeValue(const QString& value)
{
    // Raw newlines, carriage returns and tabs in attributes would become spaces under XML
    // attribute-value normalisation, so they are written as references. Only the chosen quote
    // character is escaped: a"b is written as 'a"b'.
    const QChar quote = value.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    QString out = quote;
    for (const QChar c : value) {
        if (c == quote)
            out += quote == QLatin1Char('"') ? QLatin1String("&quot;") : QLatin1String("&apos;");
        else if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("&#10;");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("&#9;");
        else
            out += c;
    }
    return out + quote;
}

class Writer {
public:
    // Page header and footer come right after page, wherever they stood in the source, since the
    // reader takes top-level children in any order.
    QByteArray write(const ReportTemplate& report)
    {
        m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\">\n");
        m_depth = 1;
        writePage(report.page);
        if (report.pageHeader)
            writeBand(*report.pageHeader);
        if (report.pageFooter)
            writeBand(*report.pageFooter);
        for (const BodyItem& item : report.body) {
            if (item.band)
                writeBand(*item.band);
            else if (item.data)
                writeData(*item.data);
        }
        m_out += QLatin1String("</report>\n");
        return m_out.toUtf8();
    }

private:
    // Writes one element into the writer's buffer. The constructor indents and opens the start
    // tag, so attributes must be set first; exactly one of text() or finish() then closes it, and
    // open() must precede any child.
    class Element {
    public:
        Element(Writer& writer, const char* name) : m_writer(writer), m_name(QLatin1String(name))
        {
            m_writer.indent();
            m_writer.m_out += QLatin1Char('<') + m_name;
        }
        void set(const char* name, const QString& value)
        {
            m_writer.m_out += QLatin1Char(' ') + QLatin1String(name) + QLatin1Char('=') + attributeValue(value);
        }
        // Numbers go through number(), which rounds to four decimals and drops trailing zeros.
        void set(const char* name, double value) { set(name, number(value)); }
        void setIf(bool condition, const char* name, const QString& value)
        {
            if (condition)
                set(name, value);
        }
        // Children follow on their own lines; finish() closes the element.
        void open()
        {
            m_writer.m_out += QLatin1String(">\n");
            m_open = true;
            ++m_writer.m_depth;
        }
        // Closes the element on the same line with escaped content; finish() must not follow.
        void text(const QString& text)
        {
            m_writer.m_out += QLatin1Char('>') + escapeText(text) + QLatin1String("</") + m_name + QLatin1String(">\n");
        }
        // Without open() the element is self-closing. Otherwise depth drops back, so the end tag
        // gets the same indent as its start tag.
        void finish()
        {
            if (!m_open) {
                m_writer.m_out += QLatin1String("/>\n");
                return;
            }
            --m_writer.m_depth;
            m_writer.indent();
            m_writer.m_out += QLatin1String("</") + m_name + QLatin1String(">\n");
        }

    private:
        Writer& m_writer;
        QString m_name;
        bool m_open = false;
    };

    // Two spaces per level of depth.
    void indent() { m_out += QString(m_depth * 2, QLatin1Char(' ')); }

    // A 0.05 mm tolerance lets sizes that went through rounding still match a named size.
    static bool same(double a, double b) { return std::abs(a - b) < 0.05; }

    // Writes a named size when width and height match one within the tolerance in either
    // orientation, otherwise explicit width and height. Orientation is written only for a swapped
    // match, and a square counts as portrait. Margins are always written, while columns and gap
    // only with more than one column.
    void writePage(const PageSetup& page)
    {
        Element e(*this, "page");
        bool named = false;
        for (const NamedSize& size : PageSizes) {
            const QSizeF mm = QPageSize(size.id).size(QPageSize::Millimeter);
            const bool portrait = same(page.width, mm.width()) && same(page.height, mm.height());
            const bool landscape = same(page.width, mm.height()) && same(page.height, mm.width());
            if (portrait || landscape) {
                e.set("size", QLatin1String(size.name));
                if (landscape && !portrait)
                    e.set("orientation", QStringLiteral("landscape"));
                named = true;
                break;
            }
        }
        if (!named) {
            e.set("width", page.width);
            e.set("height", page.height);
        }
        e.set("left", page.leftMargin);
        e.set("top", page.topMargin);
        e.set("right", page.rightMargin);
        e.set("bottom", page.bottomMargin);
        if (page.columns > 1) {
            e.set("columns", QString::number(page.columns));
            e.set("columngap", page.columnGap);
        }
        e.finish();
    }

    // Data and group headers share the word header, and footers likewise; the enclosing element
    // tells the reader which is meant.
    static QString bandTypeName(BandType type)
    {
        switch (type) {
        case BandType::Title:
            return QStringLiteral("title");
        case BandType::Summary:
            return QStringLiteral("summary");
        case BandType::PageHeader:
            return QStringLiteral("pageheader");
        case BandType::PageFooter:
            return QStringLiteral("pagefooter");
        case BandType::DataHeader:
        case BandType::GroupHeader:
            return QStringLiteral("header");
        case BandType::Row:
            return QStringLiteral("row");
        case BandType::DataFooter:
        case BandType::GroupFooter:
            return QStringLiteral("footer");
        }
        return {};
    }

    // Writes the band's attributes, then its objects, then its column blocks; a band with neither
    // is self-closing.
    void writeBand(const Band& band)
    {
        Element e(*this, "band");
        e.set("type", bandTypeName(band.type));
        e.setIf(!band.name.isEmpty(), "name", band.name);
        e.set("height", band.height);
        e.setIf(band.repeat && band.type == BandType::DataHeader, "repeat", QStringLiteral("yes"));
        if (!band.objects.isEmpty() || !band.columns.isEmpty())
            e.open();
        for (const ReportObject& object : band.objects)
            writeObject(object);
        for (const ColumnBlock& block : band.columns) {
            Element c(*this, "columns");
            c.set("dataset", block.dataset);
            c.set("x", block.x);
            c.set("width", block.width);
            if (!block.objects.isEmpty())
                c.open();
            for (const ReportObject& object : block.objects)
                writeObject(object);
            c.finish();
        }
        e.finish();
    }

    static void writeRect(Element& e, const ReportObject& object)
    {
        // Generated names are left out, so reading the file back generates them again.
        e.setIf(object.nameGiven, "name", object.name);
        e.set("x", object.rect.x());
        e.set("y", object.rect.y());
        e.set("width", object.rect.width());
        e.set("height", object.rect.height());
    }

    static QString styleWords(const TextStyle& style)
    {
        QStringList words;
        if (style.bold)
            words << QStringLiteral("bold");
        if (style.italic)
            words << QStringLiteral("italic");
        if (style.underline)
            words << QStringLiteral("underline");
        return words.join(QLatin1Char(' '));
    }

    // "all" is used when every FrameAll bit is set. Otherwise there is one word per set side, in
    // left, top, right, bottom order.
    static QString frameWords(unsigned frame)
    {
        if ((frame & FrameAll) == FrameAll)
            return QStringLiteral("all");
        QStringList words;
        const std::pair<unsigned, const char*> sides[] = {
            {FrameLeft, "left"}, {FrameTop, "top"}, {FrameRight, "right"}, {FrameBottom, "bottom"}};
        for (const auto& [side, word] : sides)
            if (frame & side)
                words << QLatin1String(word);
        return words.join(QLatin1Char(' '));
    }

    void writeObject(const ReportObject& object)
    {
        switch (object.kind) {
        case ObjectKind::Memo: {
            Element e(*this, "memo");
            writeRect(e, object);
            const TextStyle& style = object.style;
            // The font is written only when it differs from a default TextStyle's family; size is
            // always written.
            e.setIf(style.fontFamily != TextStyle().fontFamily, "font", style.fontFamily);
            e.set("size", style.fontSize);
            e.setIf(style.bold || style.italic || style.underline, "style", styleWords(style));
            // These arrays are indexed by the enum's integer value, so their words must follow the
            // order of HAlign and VAlign.
            static const char* const hAligns[] = {"left", "center", "right", "justify"};
            e.setIf(style.hAlign != HAlign::Left, "align", QLatin1String(hAligns[int(style.hAlign)]));
            static const char* const vAligns[] = {"top", "middle", "bottom"};
            e.setIf(style.vAlign != VAlign::Top, "valign", QLatin1String(vAligns[int(style.vAlign)]));
            e.setIf(!style.wrap, "wrap", QStringLiteral("no"));
            e.setIf(object.stretch, "stretch", QStringLiteral("yes"));
            e.setIf(object.frame != 0, "frame", frameWords(object.frame));
            // Line width is left out when it prints as "0.2", compared after the same rounding
            // used for writing.
            e.setIf(number(object.lineWidth) != QLatin1String("0.2"), "linewidth", number(object.lineWidth));
            e.setIf(!object.format.isEmpty(), "format", object.format);
            // text() closes the memo, so no finish() follows; the same holds for barcode.
            e.text(object.text);
            break;
        }
        case ObjectKind::Line: {
            Element e(*this, "line");
            e.setIf(object.nameGiven, "name", object.name);
            e.set("x1", object.line.x1());
            e.set("y1", object.line.y1());
            e.set("x2", object.line.x2());
            e.set("y2", object.line.y2());
            e.set("linewidth", object.lineWidth);
            e.finish();
            break;
        }
        case ObjectKind::Rect: {
            Element e(*this, "rect");
            writeRect(e, object);
            e.set("linewidth", object.lineWidth);
            e.finish();
            break;
        }
        case ObjectKind::Barcode: {
            Element e(*this, "barcode");
            writeRect(e, object);
            e.setIf(object.barcodeType == BarcodeType::Code39, "type", QStringLiteral("code39"));
            e.setIf(!object.checksum, "checksum", QStringLiteral("no"));
            e.text(object.text);
            break;
        }
        }
    }

    void writeData(const DataSection& data)
    {
        // The data element is always opened, even when empty. Children follow a fixed order:
        // header, groups, row, nested sections, then footer.
        Element e(*this, "data");
        e.set("dataset", data.dataset);
        e.open();
        if (data.header)
            writeBand(*data.header);
        for (const Group& group : data.groups) {
            Element g(*this, "group");
            g.set("expression", group.expression);
            if (group.header || group.footer)
                g.open();
            if (group.header)
                writeBand(*group.header);
            if (group.footer)
                writeBand(*group.footer);
            g.finish();
        }
        if (data.row)
            writeBand(*data.row);
        for (const auto& detail : data.details)
            writeData(*detail);
        if (data.footer)
            writeBand(*data.footer);
        e.finish();
    }

    QString m_out;
    int m_depth = 0;
};

}  // namespace

// Each call uses a fresh Writer.
QByteArray writeTemplate(const ReportTemplate& report) { return Writer().write(report); }

void writeTemplateFile(const ReportTemplate& report, const QString& path)
{
    // QSaveFile replaces path only on commit, so a failed open, write or commit leaves any
    // existing file untouched; each of these failures throws EReportError with the file's error
    // text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writeTemplate(report)) < 0 || !file.commit())
        throw EReportError(lr_const::rs031.text().arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace report
