/*
 * Builds the prepared pages from a template. A Builder walks the template's body in order, running
 * each data section over its rows through a cursor and placing every band it prints on the current
 * page. While it runs, it installs itself as the parser's resolver for variables, dataset fields
 * and functions, so expressions in bands can read the page number, the current row's fields, the
 * owner's values and the running SUM and COUNT kept for each footer. Page breaks, repeated
 * headers, rows in columns and bands taller than a page are handled as each band is placed. When
 * the template uses TotalPages, the whole pass runs twice so that the second knows the page count.
 */
#include "reportbuilder.h"

#include "platform/clock.h"
#include "platform/dataset/dataset.h"
#include "platform/report/bandimage.h"
#include "platform/report/exprops.h"
#include "platform/report/lr_const_rs.h"
#include "platform/report/reporterror.h"

#include <QHash>

namespace report::detail {

namespace {

// Tolerance on positions: a band may pass the limit by 0.001 mm and still fit, so rounding in
// heights does not force a page break.
constexpr double Epsilon = 0.001;  // mm
// Rows of one dataset at most, and cells of one column block: a user dataset whose CheckEOF
// never answers stops here instead of running forever.
constexpr qint64 MaxRows = 10000000;
constexpr int MaxCells = 10000;

// ---- the rows of a dataset, a user dataset or nothing

class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Callers use first(), then eof() before every row and next() after it; eof() may be true
    // right after first().
    virtual void first() = 0;
    virtual bool eof() = 0;
    virtual void next() = 0;
    // Back to the row before; false when the rows cannot go back.
    virtual bool prior() { return false; }
};

class DataSetCursor : public RowCursor {
public:
    explicit DataSetCursor(TDataSet& dataSet) : m_dataSet(dataSet) {}
    // Opens a closed dataset and leaves it open afterwards.
    void first() override
    {
        if (!m_dataSet.Active())
            m_dataSet.Open();
        m_dataSet.First();
    }
    // An empty dataset counts as ended even if Eof is not set after First.
    bool eof() override { return m_dataSet.Eof() || m_dataSet.IsEmpty(); }
    void next() override { m_dataSet.Next(); }
    // A dataset can always step back, which lets group footers be rendered on the previous row.
    bool prior() override
    {
        m_dataSet.Prior();
        return true;
    }

private:
    TDataSet& m_dataSet;
};

class UserCursor : public RowCursor {
public:
    explicit UserCursor(const ReportUserDataset& dataset) : m_dataset(dataset) {}
    void first() override
    {
        if (m_dataset.OnFirst)
            m_dataset.OnFirst();
    }
    bool eof() override
    {
        // Starts at true so a user dataset without OnCheckEOF has no rows; with one, the handler
        // sees false and decides.
        bool eof = true;
        if (m_dataset.OnCheckEOF) {
            eof = false;
            m_dataset.OnCheckEOF(eof);
        }
        return eof;
    }
    void next() override
    {
        if (m_dataset.OnNext)
            m_dataset.OnNext();
    }

private:
    const ReportUserDataset& m_dataset;
};

// Used for a name that is neither a user dataset nor a dataset: it has no rows.
class EmptyCursor : public RowCursor {
public:
    void first() override {}
    bool eof() override { return true; }
    void next() override {}
};

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Two nulls are equal and a null differs from any value; otherwise values of different kinds count
// as different even when == holds.
bool sameGroupValue(const QVariant& a, const QVariant& b)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) == isNullValue(b);
    return a == b && valueKind(a) == valueKind(b);
}

// ---- one pass of preparing

class Builder {
public:
    // Aggregates are indexed once per builder from the template, before any row is read.
    Builder(const ReportTemplate& reportTemplate, const ReportEnvironment& environment, int totalPages)
        : m_template(reportTemplate), m_page(reportTemplate.page), m_env(environment), m_totalPages(totalPages),
          m_objects(environment.parser, environment.onEnterRect)
    {
        indexAggregates();
    }

    PreparedReport run()
    {
        checkDatasetNames();
        ExpressionParser& parser = m_env.parser;
        // The resolvers capture this; ResolverReset clears them when run ends, normally or by an
        // exception, so the parser is never left calling into a destroyed builder.
        parser.setVariableResolver([this](const QString& name, QVariant& value) { return variable(name, value); });
        parser.setFieldResolver(
            [this](const QString& dataset, const QString& field, QVariant& value) { return fieldValue(dataset, field, value); });
        parser.setFunctionHandler([this](const QString& name, const ExprArguments& arguments, QVariant& result) {
            return function(name, arguments, result);
        });
        struct ResolverReset {
            ExpressionParser& parser;
            ~ResolverReset()
            {
                parser.setVariableResolver({});
                parser.setFieldResolver({});
                parser.setFunctionHandler({});
            }
        } reset{parser};

        // Summary bands' totals are reset once, before the first page, so they add up over the
        // whole report.
        for (const BodyItem& item : m_template.body)
            if (item.band && item.band->type == BandType::Summary)
                resetAggregates(item.band.get());
        startPage();
        for (const BodyItem& item : m_template.body) {
            if (item.band)
                placeBand(*item.band, false);
            else
                runData(*item.data);
        }
        // Finishes the last page: its open line of cells closes and its footer is drawn.
        finishPage();
        return std::move(m_result);
    }

private:
    // ---- names of expressions

    bool variable(const QString& name, QVariant& value)
    {
        // The owner's answer wins, so it can override the built-in names below.
        if (m_env.onGetValue && m_env.onGetValue(name, value))
            return true;
        // Built-in names match ignoring case. TotalPages never falls below the current page: in
        // the first pass m_totalPages is 0, so page 3 reads 3. Line is the row number of the
        // innermost data being printed, or 0 outside any data.
        if (sameName(name, QStringLiteral("Page")))
            value = qint64(m_pageNumber);
        else if (sameName(name, QStringLiteral("TotalPages")))
            value = qint64(std::max(m_totalPages, m_pageNumber));
        else if (sameName(name, QStringLiteral("Date")))
            value = CurrentDate();
        else if (sameName(name, QStringLiteral("Time")))
            value = CurrentDateTime().time();
        else if (sameName(name, QStringLiteral("Line")))
            value = qint64(m_lines.isEmpty() ? 0 : m_lines.last());
        else
            return false;
        return true;
    }

    // Searches link names, registered names, then the names of the datasets links point to, then
    // those of registered datasets; a matching link that points to no dataset returns nullptr at
    // once.
    TDataSet* dataSetNamed(const QString& name) const
    {
        for (const ReportDataLink* link : m_env.links)
            if (sameName(link->Name, name))
                return link->DataSet;
        for (const auto& [registered, dataSet] : m_env.dataSets)
            if (sameName(registered, name))
                return dataSet;
        // A template may also name the dataset a link points to (qrRpt2_1."Nm" through frDBDS1).
        for (const ReportDataLink* link : m_env.links)
            if (link->DataSet && sameName(link->DataSet->Name, name))
                return link->DataSet;
        for (const auto& [registered, dataSet] : m_env.dataSets)
            if (dataSet && sameName(dataSet->Name, name))
                return dataSet;
        return nullptr;
    }

    // An unknown dataset or field returns false for the parser to handle; a closed dataset gives a
    // null value for any field, even an unknown one.
    bool fieldValue(const QString& dataset, const QString& field, QVariant& value) const
    {
        TDataSet* dataSet = dataSetNamed(dataset);
        if (!dataSet)
            return false;
        if (!dataSet->Active()) {
            value = QVariant();
            return true;
        }
        TField* found = dataSet->FindField(field);
        if (!found)
            return false;
        value = found->Value();
        return true;
    }

    bool function(const QString& name, const ExprArguments& arguments, QVariant& result)
    {
        // SUM and COUNT are answered here before the owner is asked, so an owner's function of the
        // same name is never called.
        if (name == QLatin1String("SUM") || name == QLatin1String("COUNT")) {
            result = aggregateValue(name, arguments);
            return true;
        }
        if (!m_env.onUserFunction)
            return false;
        // More than three arguments is an error only when the owner handles functions; without a
        // handler the function is just unknown.
        if (arguments.size() > 3)
            throw EExprError(lr_const::rs024.arg(name), 0);
        return m_env.onUserFunction(name, arguments, result);
    }

    // ---- SUM and COUNT

    struct Accumulator {
        // One SUM or COUNT of a footer: count goes up for every row, sum adds non-null values, and
        // failed marks a sum that could not be evaluated or added once.
        const Aggregate* aggregate = nullptr;
        QVariant sum;
        qint64 count = 0;
        bool failed = false;
    };

    // Builds two views of the same accumulators: by the footer that shows them and by the row band
    // they count. m_bySource points into m_accumulators' vectors, which are filled here and
    // afterwards only looked up.
    void indexAggregates()
    {
        auto add = [this](const Band* band) {
            if (!band || band->aggregates.isEmpty())
                return;
            QVector<Accumulator>& list = m_accumulators[band];
            for (const Aggregate& aggregate : band->aggregates) {
                Accumulator accumulator;
                accumulator.aggregate = &aggregate;
                list.append(accumulator);
            }
        };
        // The page footer, data and group footers and the body's own bands are indexed; the page
        // header is not.
        add(m_template.pageFooter.get());
        std::function<void(const DataSection&)> addData = [&](const DataSection& data) {
            add(data.footer.get());
            for (const Group& group : data.groups)
                add(group.footer.get());
            for (const auto& detail : data.details)
                addData(*detail);
        };
        for (const BodyItem& item : m_template.body) {
            if (item.band)
                add(item.band.get());
            else
                addData(*item.data);
        }
        // An aggregate without a source band never receives a row, so it stays at count 0 and an
        // empty sum.
        for (QVector<Accumulator>& list : m_accumulators)
            for (Accumulator& accumulator : list)
                if (accumulator.aggregate->source)
                    m_bySource[accumulator.aggregate->source].append(&accumulator);
    }

    // A footer without aggregates is ignored; otherwise its totals restart empty and any earlier
    // failure is cleared.
    void resetAggregates(const Band* footer)
    {
        auto it = m_accumulators.find(footer);
        if (it == m_accumulators.end())
            return;
        for (Accumulator& accumulator : *it) {
            accumulator.sum = QVariant();
            accumulator.count = 0;
            accumulator.failed = false;
        }
    }

    // A row band printed: every SUM and COUNT over it takes the row.
    void accumulate(const Band* row)
    {
        auto it = m_bySource.constFind(row);
        if (it == m_bySource.constEnd())
            return;
        // COUNT counts every printed row. SUM evaluates its argument on the current row and adds
        // it, taking the first non-null value as it is; an error in one row marks that sum failed
        // and stops further adding without stopping the report.
        for (Accumulator* accumulator : *it) {
            ++accumulator->count;
            if (accumulator->aggregate->kind != Aggregate::Sum || accumulator->failed)
                continue;
            try {
                const QVariant value = m_env.parser.evaluate(accumulator->aggregate->argument);
                if (!isNullValue(value))
                    accumulator->sum = isNullValue(accumulator->sum) ? value : add(accumulator->sum, value);
            } catch (const EExprError&) {
                accumulator->failed = true;
            } catch (const ValueError&) {
                accumulator->failed = true;
            }
        }
    }

    // Looks only among the accumulators of the band being rendered for one whose kind, argument
    // text (exact) and band name (ignoring case) match the call: SUM takes (argument, band), COUNT
    // takes (band). A call that matches none raises an error.
    QVariant aggregateValue(const QString& name, const ExprArguments& arguments)
    {
        const bool sum = name == QLatin1String("SUM");
        const QString argument = sum ? arguments.value(0).text() : QString();
        const QString bandName = arguments.value(sum ? 1 : 0).text();
        auto it = m_accumulators.constFind(m_currentBand);
        if (it != m_accumulators.constEnd()) {
            for (const Accumulator& accumulator : *it) {
                const Aggregate& aggregate = *accumulator.aggregate;
                if ((aggregate.kind == Aggregate::Sum) != sum || aggregate.argument != argument ||
                    !sameName(aggregate.bandName, bandName))
                    continue;
                if (!sum)
                    return accumulator.count;
                if (accumulator.failed)
                    throw EExprError(QStringLiteral("SUM(%1) cannot be added up").arg(argument), 0);
                // A sum that never saw a non-null value shows 0.
                return isNullValue(accumulator.sum) ? QVariant(qint64(0)) : accumulator.sum;
            }
        }
        throw EExprError(lr_const::rs025.text(), 0);
    }

    // ---- datasets

    void checkDatasetNames() const
    {
        // Every dataset named by a data section or a column block must be a link, a user dataset
        // or a known dataset; this runs before any band prints, so a misspelt name fails at once
        // instead of printing nothing.
        std::function<void(const DataSection&)> check = [&](const DataSection& data) {
            checkName(data.dataset);
            for (const auto& detail : data.details)
                check(*detail);
            for (const Band* band : {data.header.get(), data.row.get(), data.footer.get()})
                checkBand(band);
            for (const Group& group : data.groups) {
                checkBand(group.header.get());
                checkBand(group.footer.get());
            }
        };
        checkBand(m_template.pageHeader.get());
        checkBand(m_template.pageFooter.get());
        for (const BodyItem& item : m_template.body) {
            if (item.band)
                checkBand(item.band.get());
            else
                check(*item.data);
        }
    }

    void checkBand(const Band* band) const
    {
        if (band)
            for (const ColumnBlock& block : band->columns)
                checkName(block.dataset);
    }

    void checkName(const QString& name) const
    {
        // A link counts as known even when it points to no dataset.
        for (const ReportDataLink* link : m_env.links)
            if (sameName(link->Name, name))
                return;
        for (const ReportUserDataset* dataset : m_env.userDatasets)
            if (sameName(dataset->Name, name))
                return;
        if (!dataSetNamed(name))
            throw EReportError(lr_const::rs021.arg(name));
    }

    // A user dataset wins over a dataset of the same name; an unknown name gets no rows.
    std::unique_ptr<RowCursor> cursorFor(const QString& name) const
    {
        for (const ReportUserDataset* dataset : m_env.userDatasets)
            if (sameName(dataset->Name, name))
                return std::make_unique<UserCursor>(*dataset);
        if (TDataSet* dataSet = dataSetNamed(name))
            return std::make_unique<DataSetCursor>(*dataSet);
        return std::make_unique<EmptyCursor>();
    }

    // ---- data, groups and details

    void runData(const DataSection& data)
    {
        std::unique_ptr<RowCursor> rows = cursorFor(data.dataset);
        rows->first();
        if (rows->eof())
            return;  // a data without rows prints nothing, not even its header and footer
        resetAggregates(data.footer.get());
        // A new line counter for this data, innermost last, read by the Line variable; it goes up
        // before each row, so the first row is 1.
        m_lines.append(0);
        if (data.header)
            placeBand(*data.header, false);
        // A header that repeats heads every page the rows go on to, up to the data's footer.
        const bool repeats = data.header && data.header->repeat;
        if (repeats)
            m_repeatedHeaders.append(data.header.get());
        QVector<QVariant> groupValues(qsizetype(data.groups.size()));
        startGroups(data, 0, groupValues);
        // Each pass prints and counts the row band, runs every nested detail in full for this row,
        // then advances; MaxRows stops a user dataset that never reports its end.
        for (qint64 count = 1;; ++count) {
            if (count > MaxRows)
                throw EReportError(lr_const::rs027.arg(QString::number(MaxRows)));
            ++m_lines.last();
            if (data.row) {
                placeBand(*data.row, true);
                accumulate(data.row.get());
            }
            for (const auto& detail : data.details)
                runData(*detail);
            rows->next();
            if (rows->eof())
                break;
            // Group values are compared on the new row. With groups 0 to 2 and group 1 changed,
            // footers 2 then 1 print, then headers 1 and 2 print with fresh totals; group 0 and
            // its totals go on.
            const int changed = firstChangedGroup(data, groupValues);
            if (changed >= 0) {
                // The footers show the last row of their group.
                const bool back = rows->prior();
                endGroups(data, changed);
                if (back)
                    rows->next();
                startGroups(data, changed, groupValues);
            }
        }
        // After the last row all group footers close, innermost first; the repeated header is
        // dropped before the data footer prints, so a footer that breaks to a new page is not
        // headed by it.
        endGroups(data, 0);
        if (repeats)
            m_repeatedHeaders.removeLast();
        if (data.footer)
            placeBand(*data.footer, false);
        m_lines.removeLast();
    }

    QVariant groupValue(const Group& group)
    {
        // Evaluated on the current row; errors other than EExprError pass on.
        try {
            return m_env.parser.evaluate(group.expression);
        } catch (const EExprError&) {
            return QVariant();  // a broken expression never changes: the rows stay one group
        }
    }

    int firstChangedGroup(const DataSection& data, const QVector<QVariant>& values)
    {
        for (int i = 0; i < int(data.groups.size()); ++i)
            if (!sameGroupValue(groupValue(data.groups[i]), values[i]))
                return i;
        return -1;
    }

    void startGroups(const DataSection& data, int from, QVector<QVariant>& values)
    {
        for (int i = from; i < int(data.groups.size()); ++i) {
            const Group& group = data.groups[i];
            values[i] = groupValue(group);
            resetAggregates(group.footer.get());
            if (group.header)
                placeBand(*group.header, false);
        }
    }

    void endGroups(const DataSection& data, int from)
    {
        for (int i = int(data.groups.size()) - 1; i >= from; --i)
            if (data.groups[i].footer)
                placeBand(*data.groups[i].footer, false);
    }

    // ---- bands on pages

    BandImage renderBand(const Band& band)
    {
        // m_currentBand is set while this band renders, so SUM and COUNT inside it find its
        // accumulators, and the previous band is restored afterwards.
        const Band* previous = m_currentBand;
        m_currentBand = &band;
        QVector<PlacedObject> placed;
        placed.reserve(band.objects.size());
        for (const ReportObject& object : band.objects)
            placed.append(m_objects.render(object, QPointF(0, 0)));
        // A column block repeats its objects once per row of its dataset, each cell shifted right
        // by block.width: with x 10 and width 30, cells start at 10, 40 and 70 mm, up to MaxCells
        // cells.
        for (const ColumnBlock& block : band.columns) {
            std::unique_ptr<RowCursor> cells = cursorFor(block.dataset);
            cells->first();
            for (int cell = 0; !cells->eof() && cell < MaxCells; ++cell) {
                for (const ReportObject& object : block.objects)
                    placed.append(m_objects.render(object, QPointF(block.x + cell * block.width, 0)));
                cells->next();
            }
        }
        m_currentBand = previous;
        return layoutBand(band.height, placed);
    }

    // The lowest y a band may reach: page height less the bottom margin and the page footer's
    // height, which is reserved on every page.
    double bottomLimit() const
    {
        return m_page.height - m_page.bottomMargin - (m_template.pageFooter ? m_template.pageFooter->height : 0);
    }

    // True while only the page header and repeated headers are on the page and no line of cells is
    // open; such a page takes a band that does not fit, instead of breaking again and again.
    bool pageIsFresh() const { return m_column == 0 && m_y <= m_bodyTop + Epsilon; }

    // Copies the band's items onto the last page, moving both rectangle and line from band to page
    // coordinates whatever the item's kind.
    void putImage(const BandImage& image, double x, double y)
    {
        PreparedPage& page = m_result.pages.last();
        for (PreparedItem item : image.items) {
            item.rect.translate(x, y);
            item.line.translate(x, y);
            page.items.append(std::move(item));
        }
    }

    void newPage()
    {
        finishPage();
        startPage();
        // The headers of the data whose rows go on, outermost first; on a fresh page they fit
        // (one that does not is printed as it is).
        for (const Band* header : std::as_const(m_repeatedHeaders)) {
            const BandImage image = renderBand(*header);
            putImage(image, m_page.leftMargin, m_y);
            m_y += image.height;
        }
        // The body starts below the repeated headers, so pageIsFresh holds for the page just
        // begun.
        m_bodyTop = m_y;
    }

    void placeBand(const Band& band, bool isRow)
    {
        // Only row bands go into columns; any other band first closes an open line of cells so it
        // starts below it.
        const bool inColumns = isRow && m_page.columns > 1;
        if (!inColumns)
            closeColumnLine();
        BandImage image = renderBand(band);
        if (inColumns) {
            placeCell(band, std::move(image));
            return;
        }
        // A band that does not fit moves to a new page unless the page is fresh; one that shows
        // the page number is rendered again to show the new number.
        if (m_y + image.height > bottomLimit() + Epsilon && !pageIsFresh()) {
            newPage();
            if (band.usesPageNumber)
                image = renderBand(band);
        }
        // A band higher than a whole page goes on over the next pages; nothing is cut off.
        while (m_y + image.height > bottomLimit() + Epsilon) {
            // Cuts at the room left: with m_y 250 and a limit of 277, the part within 27 mm goes
            // on this page and the rest starts on the next.
            auto [above, below] = splitBand(image, bottomLimit() - m_y);
            if (above.items.isEmpty())
                break;  // not one object of it fits on an empty page: it is printed as it is
            putImage(above, m_page.leftMargin, m_y);
            newPage();
            image = std::move(below);
        }
        putImage(image, m_page.leftMargin, m_y);
        m_y += image.height;
    }

    // Row bands of a page of several columns fill a line of cells from left to right, then the next line.
    void placeCell(const Band& band, BandImage image)
    {
        // A cell of an open line starts at the line's top; the first cell of a line starts at m_y.
        const double top = m_column == 0 ? m_y : m_lineTop;
        if (top + image.height > bottomLimit() + Epsilon && !pageIsFresh()) {
            closeColumnLine();
            newPage();
            if (band.usesPageNumber)
                image = renderBand(band);
        }
        if (m_column == 0) {
            m_lineTop = m_y;
            m_lineHeight = 0;
        }
        // With a left margin of 10, a column width of 60 and a gap of 5, columns start at 10, 75
        // and 140 mm.
        const double x = m_page.leftMargin + m_column * (m_page.columnWidth() + m_page.columnGap);
        putImage(image, x, m_lineTop);
        // A line is as high as its highest cell; a line that fills every column closes at once.
        m_lineHeight = std::max(m_lineHeight, image.height);
        if (++m_column == m_page.columns)
            closeColumnLine();
    }

    void closeColumnLine()
    {
        if (m_column == 0)
            return;
        // Moves below the tallest cell of the line.
        m_y = m_lineTop + m_lineHeight;
        m_column = 0;
        m_lineHeight = 0;
    }

    void startPage()
    {
        // Stops with an error after MaxPages pages rather than growing without end.
        if (m_pageNumber >= MaxPages)
            throw EReportError(lr_const::rs023.arg(QString::number(MaxPages)));
        ++m_pageNumber;
        PreparedPage page;
        page.size = QSizeF(m_page.width, m_page.height);
        m_result.pages.append(std::move(page));
        m_y = m_page.topMargin;
        m_column = 0;
        m_lineHeight = 0;
        // The page footer's totals restart on each page, so they add up only that page's rows.
        resetAggregates(m_template.pageFooter.get());
        if (m_template.pageHeader) {
            const BandImage image = renderBand(*m_template.pageHeader);
            putImage(image, m_page.leftMargin, m_y);
            m_y += image.height;
        }
        m_bodyTop = m_y;
    }

    // The page footer is rendered as the page ends, so its totals cover the page's rows, and it
    // sits at a fixed place above the bottom margin however full the page is.
    void finishPage()
    {
        closeColumnLine();
        if (m_template.pageFooter) {
            const BandImage image = renderBand(*m_template.pageFooter);
            putImage(image, m_page.leftMargin, m_page.height - m_page.bottomMargin - m_template.pageFooter->height);
        }
    }

    const ReportTemplate& m_template;
    const PageSetup& m_page;
    const ReportEnvironment& m_env;
    const int m_totalPages;
    ObjectRenderer m_objects;
    PreparedReport m_result;

    int m_pageNumber = 0;
    double m_y = 0;  // where the next band goes
    double m_bodyTop = 0;  // below the page header
    int m_column = 0;  // next cell of a line of columns
    double m_lineTop = 0;
    double m_lineHeight = 0;
    QVector<qint64> m_lines;  // line numbers of the data being printed, innermost last
    QVector<const Band*> m_repeatedHeaders;  // headers printed again on a new page, outermost first
    const Band* m_currentBand = nullptr;
    QHash<const Band*, QVector<Accumulator>> m_accumulators;  // by the footer that shows them
    QHash<const Band*, QVector<Accumulator*>> m_bySource;  // by the row band they add up
};

}  // namespace

// The first pass runs with 0 total pages; when the template uses TotalPages, a second full pass
// runs with the first pass's page count and its pages are the result. Both passes call the owner's
// call-backs and walk the datasets again.
PreparedReport buildReport(const ReportTemplate& reportTemplate, const ReportEnvironment& environment)
{
    PreparedReport result = Builder(reportTemplate, environment, 0).run();
    if (reportTemplate.usesTotalPages)
        result = Builder(reportTemplate, environment, int(result.pages.size())).run();
    return result;
}

}  // namespace report::detail
