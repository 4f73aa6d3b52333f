#pragma once
// The report module on the warehouse fixture's database: the program's templates copied into
// the program folder, every preview caught instead of shown, and builders of what a repair's
// documents print (a client, works, materials, additional data, statuses, money).
#include "core/warehousefixture.h"

#include "core/dm/bridges.h"
#include "documents/frm_rdm.h"
#include "documents/prnchoices.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reporttesthelpers.h"

#include <QDir>
#include <QFile>

class ReportFixture : public WarehouseFixture {
public:
    explicit ReportFixture(const QString& settingsText = QString()) : WarehouseFixture(settingsText)
    {
        const QDir templates(QStringLiteral(VLBRK_SOURCE_DIR "/resources/reports"));
        for (const QString& name : templates.entryList({QStringLiteral("*.lrf")}, QDir::Files))
            QFile::copy(templates.filePath(name), AppDir + name);
        rdm = std::make_unique<TRDM>();
        RDM = rdm.get();
        catcher = std::make_unique<report::ScopedPreviewCatcher>();
        PrnChoices().rgRpt = -1;
        PrnChoices().rgRpt02_ItemMode = ItemMode::WorksAndMaterials;
    }
    ~ReportFixture()
    {
        catcher.reset();
        rdm.reset();
    }

    // A template of the test's own in place of a document's (everything inside <report>).
    void writeTemplate(const QString& fileName, const QString& body) { reporttest::writeTemplate(dir, fileName, body); }
    // A template of one title band whose memos are the given texts, one a line.
    void writeMemos(const QString& fileName, const QStringList& texts, const QString& format = QString())
    {
        QString body = QStringLiteral("<band type=\"title\" height=\"%1\">").arg(texts.size() * 6);
        for (int i = 0; i < texts.size(); ++i) {
            QString text = texts.at(i);
            text.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
            body += QStringLiteral("<memo x=\"0\" y=\"%1\" width=\"190\" height=\"6\"%2>%3</memo>")
                        .arg(i * 6)
                        .arg(format.isEmpty() ? QString() : QStringLiteral(" format=\"%1\"").arg(format), text);
        }
        writeTemplate(fileName, body + QStringLiteral("</band>"));
    }

    // ---- what the previews showed
    int previews() const { return int(catcher->requests().size()); }
    const report::PreviewRequest& lastPreview() const { return catcher->requests().last(); }
    // The texts of the last preview, line by line (each line's texts joined with " | ").
    QStringList lastLines() const
    {
        QStringList lines;
        for (const report::PreparedPage& page : lastPreview().pages.pages)
            for (const QVector<report::TextCell>& cells : report::pageTextLines(page)) {
                QStringList texts;
                for (const report::TextCell& cell : cells)
                    texts << cell.text;
                lines << texts.join(QStringLiteral(" | "));
            }
        return lines;
    }
    QString lastText() const { return lastLines().join(QLatin1Char('\n')); }

    // ---- a repair to print
    int addClient(const QString& name, const QString& phone)
    {
        return insert(QStringLiteral("INSERT INTO Clnt (Nm, Tel, Adr, BLst) VALUES (:pNm, :pTel, 'ул. Садовая, 5', 0)"),
                      {{QStringLiteral("pNm"), name}, {QStringLiteral("pTel"), phone}});
    }
    // Sets columns of a repair and reads it again into the data module's repair list.
    void setRepair(int repair, const QVariantMap& values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            db::Statement st(dm->DB, QStringLiteral("UPDATE Dvc SET %1 = :pValue WHERE DvcID = :pKey").arg(it.key()));
            st.bind(QStringLiteral("pValue"), it.value());
            st.bind(QStringLiteral("pKey"), repair);
            st.execute();
        }
        dm->qrDvc.Refresh();
        QVERIFY(dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
    }
    int addRepairWork(int repair, int work, double price, double quantity, const QVariant& discount = QVariant(),
                      const QVariant& flags = 1)
    {
        return insert(
            QStringLiteral(
                "INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) VALUES (:pDvc, :pWrk, :pPrc, :pQnt, :pDsc, :pFlgs)"),
            {{QStringLiteral("pDvc"), repair},
             {QStringLiteral("pWrk"), work},
             {QStringLiteral("pPrc"), price},
             {QStringLiteral("pQnt"), quantity},
             {QStringLiteral("pDsc"), discount},
             {QStringLiteral("pFlgs"), flags}});
    }
    void addAdditionalData(int repair, const QString& name, const QString& value)
    {
        int kind = scalar("SELECT ADtID FROM ADt WHERE ADtNm = :pKey", {{QStringLiteral("pKey"), name}}).toInt();
        if (kind == 0)
            kind = insert(QStringLiteral("INSERT INTO ADt (ADtNm) VALUES (:pNm)"), {{QStringLiteral("pNm"), name}});
        insert(QStringLiteral("INSERT INTO DvcADt (Dvc, ADt, Vle) VALUES (:pDvc, :pADt, :pVle)"),
               {{QStringLiteral("pDvc"), repair}, {QStringLiteral("pADt"), kind}, {QStringLiteral("pVle"), value}});
    }
    void addStatusRow(int repair, int status, const QDateTime& at)
    {
        insert(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pDvc, :pDt, :pSts)"),
               {{QStringLiteral("pDvc"), repair}, {QStringLiteral("pDt"), at}, {QStringLiteral("pSts"), status}});
        if (dm->qrDvcStsHst.Active())
            dm->qrDvcStsHst.Refresh();
    }

    // ---- output read back
    QString exportPdf(const QString& name) const
    {
        const QString path = dir.filePath(name);
        report::exportPdf(lastPreview().pages, path, lastPreview().title);
        return path;
    }
    // The words of a PDF's text, any run of blanks as one blank.
    static QString pdfText(const QString& pdf)
    {
        return reporttest::simplified(reporttest::pdfPages(pdf).join(QLatin1Char(' ')));
    }

    std::unique_ptr<TRDM> rdm;
    std::unique_ptr<report::ScopedPreviewCatcher> catcher;
};
