#pragma once
// Shared by the report engine's tests: templates written to a temporary folder, small
// in-memory datasets, the text of prepared pages, and what pdftotext and zbarimg read back.
#include "platform/dataset/memdataset.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reportexport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace reporttest {

// A template file of the given body (everything inside <report>).
inline QString writeTemplate(const QTemporaryDir& dir, const QString& name, const QString& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\">\n") + body.toUtf8() +
               QByteArray("\n</report>\n"));
    return path;
}

struct FieldSpec {
    const char* name;
    TFieldType type;
};

inline std::unique_ptr<TMemDataSet> makeDataSet(const QString& name, std::initializer_list<FieldSpec> fields,
                                                const QList<QVariantList>& rows)
{
    auto ds = std::make_unique<TMemDataSet>(name);
    for (const FieldSpec& f : fields)
        ds->AddField(QLatin1String(f.name), f.type, f.type == ftString ? 255 : 0);
    ds->CreateDataSet();
    for (const QVariantList& row : rows)
        ds->AppendRecord(row);
    ds->First();
    return ds;
}

// The lines of a page, the texts of each line joined with one blank.
inline QStringList pageLines(const report::PreparedPage& page)
{
    QStringList lines;
    for (const QVector<report::TextCell>& cells : report::pageTextLines(page)) {
        QStringList texts;
        for (const report::TextCell& cell : cells)
            texts << cell.text;
        lines << texts.join(QLatin1Char(' '));
    }
    return lines;
}

inline QList<QStringList> reportLines(const report::PreparedReport& report)
{
    QList<QStringList> pages;
    for (const report::PreparedPage& page : report.pages)
        pages << pageLines(page);
    return pages;
}

inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page of a PDF, as pdftotext reads it.
inline QStringList pdfPages(const QString& pdf)
{
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The barcodes zbarimg finds on a page of a PDF, as "TYPE:data".
inline QStringList pdfBarcodes(const QString& pdf, int page = 1)
{
    const QString prefix = QFileInfo(pdf).absolutePath() + QStringLiteral("/scan");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, prefix});
    const QString found = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefix + QStringLiteral(".png")});
    if (qEnvironmentVariableIsSet("VLBRK_GRAB_DIR")) {  // to look at what was scanned
        const QString copy = qEnvironmentVariable("VLBRK_GRAB_DIR") + QStringLiteral("/scan.png");
        QFile::remove(copy);
        QFile::copy(prefix + QStringLiteral(".png"), copy);
    }
    QStringList codes = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// Words of a text with any run of blanks as one blank (pdftotext lays words out with spaces).
inline QString simplified(const QString& text) { return QString(text).replace(QChar(0x00A0), QLatin1Char(' ')).simplified(); }

}  // namespace reporttest
