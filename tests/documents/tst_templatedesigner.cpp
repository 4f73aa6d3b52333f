// The template designer on the report module's report: btEdRpt opens it for a user with the
// right, empty, without preview and without the program's datasets; a work completion act built
// in it with keys and mouse prints a repair's lines and their total; an object of the acceptance
// act moved and retyped prints at its new place, and the saved file differs in that line only.
#include "documents/reportfixture.h"

#include "coreui/commands.h"
#include "documents/documentsmodule.h"
#include "platform/report/designertesthelpers.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

using namespace designertest;

namespace {

// The first text item of the last preview that holds the text.
const report::PreparedItem* printed(const ReportFixture& f, const QString& text)
{
    // Pages are walked in order, so the first matching text item of the earliest page is returned.
    // The pointer refers into the fixture's last preview.
    for (const report::PreparedPage& page : f.lastPreview().pages.pages)
        for (const report::PreparedItem& item : page.items)
            if (item.kind == report::PreparedItem::Kind::Text && item.text.contains(text))
                return &item;
    // Reached when no text item contains the text, including an empty preview. Callers check for
    // null with QVERIFY.
    return nullptr;
}

QByteArrayList fileLines(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives an empty list. A final newline leaves a trailing empty
    // element, which both reads of the same file share.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QByteArrayList();
}

}  // namespace

class TestTemplateDesigner : public QObject {
    Q_OBJECT

private slots:
    void btEdRptOpensTheDesignerWithBothSwitches()
    {
        ReportFixture f;
        const int repair = f.newRepair();
        f.setRepair(repair, {{QStringLiteral("N"), QStringLiteral("R-12")}});
        InstallReportDesignerCommand();
        // Without the designer right the command reports NoRight. Granting the right at the next
        // line must be enough to enable it.
        QCOMPARE(Commands().State(QStringLiteral("btEdRpt")), TCommandRegistry::TState::NoRight);
        CurrentUserRights->SetPrm(Rights::ReportDesigner, true);
        QVERIFY(Commands().Enabled(QStringLiteral("btEdRpt")));

        PrnChoices().rgRpt = PrnItem::AcceptanceAct;
        // Printing document 1 first leaves a template loaded in lrp. The empty designer then shows
        // that btEdRpt clears it rather than reusing it.
        f.rdm->PrintRpt1();  // the report holds a document's template before
        QVERIFY(f.rdm->lrp.HasTemplate());
        bool seen = false;
        // The zero-delay timer runs this check from inside the modal loop that Run starts at the
        // Run call below. seen, checked after Run returns, proves the check happened while the
        // designer was up.
        QTimer::singleShot(0, [&] {
            auto* designer = qobject_cast<report::ReportDesigner*>(QApplication::activeModalWidget());
            QVERIFY(designer);
            seen = true;
            // Cleared first: an empty template.
            QVERIFY(designer->currentTemplate().body.empty());
            QVERIFY(designer->filePath().isEmpty());
            QVERIFY(!designer->findChild<QAction*>(QStringLiteral("actPreview"))->isEnabled());
            auto* tree = designer->findChild<QTreeWidget*>(QStringLiteral("twFields"));
            QStringList listed;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                listed << (*it)->text(0);
            // These names come from the report module and must be offered as fields.
            for (const QString& name : {QStringLiteral("frDBDS"), QStringLiteral("frDBDS1"), QStringLiteral("udsRpt1_3")})
                QVERIFY2(listed.contains(name), qPrintable(listed.join(QLatin1Char(' '))));
            // No name starting with "qr" and no DvcID may be listed, since the program's datasets
            // are hidden.
            for (const QString& listedName : listed)
                QVERIFY2(!listedName.startsWith(QLatin1String("qr")) && listedName != QLatin1String("DvcID"),
                         qPrintable(listed.join(QLatin1Char(' '))));
            // Closing the designer ends its modal loop, which is what lets Run return.
            trigger(*designer, "actClose");
        });
        QVERIFY(Commands().Run(QStringLiteral("btEdRpt")));
        QVERIFY(seen);

        // Closed: document 1 prints with its own template and variables again.
        const int before = f.previews();
        f.rdm->PrintRpt1();
        QCOMPARE(f.previews(), before + 1);
        QVERIFY2(f.lastText().contains(QStringLiteral("АКТ ПРИЕМКИ ОБОРУДОВАНИЯ В РЕМОНТ")), qPrintable(f.lastText()));
        QVERIFY2(f.lastText().contains(QStringLiteral("Напечатал: Петров")), qPrintable(f.lastText()));
        QVERIFY2(f.lastText().contains(QStringLiteral("R-12")), qPrintable(f.lastText()));
    }

    void completionActBuiltInTheDesignerPrints()
    {
        ReportFixture f;
        const int repair = f.newRepair();
        f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 1200, 1);
        f.addRepairWork(repair, f.addWork(QStringLiteral("Чистка")), 150, 2);
        // Cleared so that the designer starts from an empty template.
        f.rdm->lrp.Clear();
        ScopedFileAnswer answer(AppDir + QStringLiteral("mrp2.lrf"));
        {
            // The designer lives only in this block, so it is gone before the template is printed.
            report::ReportDesigner designer(f.rdm->lrp, {.previewDisabled = true, .programDatasetsHidden = true});
            designer.show();
            const report::ReportTemplate& t = designer.currentTemplate();
            click(designer, "btPageHeader");
            placeMemo(designer, t.pageHeader.get(), 0, 0, QStringLiteral("Акт"));
            chooseDataset(designer, QStringLiteral("frDBDS"));
            click(designer, "btData");
            // The data band's row is read only after btData has created it.
            const report::Band* row = t.body[0].data->row.get();
            placeMemo(designer, row, 0, 0, QStringLiteral("[qrRpt2.\"Nm\"]"));
            // The amount sits at x 120, beside the name at x 0. The summary below uses the same x,
            // so the total lines up under the amounts.
            placeMemo(designer, row, 120, 0, QStringLiteral("[qrRpt2.\"Amnt\"]"));
            click(designer, "btSummary");
            // body[1] is the summary band. The expected text shows amounts 1200 (1200 × 1) and 300
            // (150 × 2), and their sum 1500.
            placeMemo(designer, t.body[1].band.get(), 120, 0, QStringLiteral("[SUM(qrRpt2.\"Amnt\")]"));
            trigger(designer, "actSaveAs");
            QVERIFY(!designer.isModified());
        }
        PrnChoices().rgRpt = PrnItem::CompletionAct;
        // PrintRpt2 prints the repair that qrDvc is positioned on, so the cursor is moved to the
        // new repair first.
        QVERIFY(f.dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        f.rdm->PrintRpt2();
        // Any prompt raised during the print fails the test and lists its texts.
        QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
        const QString text = f.pdfText(f.exportPdf(QStringLiteral("act.pdf")));
        QVERIFY2(text.contains(QStringLiteral("Акт Замена экрана 1200 Чистка 300 1500")), qPrintable(text));
    }

    void movedAndRetypedObjectPrintsAtItsNewPlace()
    {
        ReportFixture f;
        const int repair = f.newRepair();
        f.setRepair(repair, {{QStringLiteral("N"), QStringLiteral("R-5")}});
        const QString path = AppDir + QStringLiteral("mrp1.lrf");
        // The file is read before editing, so that the saved version can be compared with it line
        // by line.
        const QByteArrayList before = fileLines(path);
        PrnChoices().rgRpt = PrnItem::AcceptanceAct;
        f.rdm->PrintRpt1();
        const report::PreparedItem* old = printed(f, QStringLiteral("АКТ ПРИЕМКИ ОБОРУДОВАНИЯ В РЕМОНТ"));
        QVERIFY(old);
        // The rect is kept as a value, so the final comparison does not read through a pointer
        // into the first preview after printing again.
        const QRectF oldRect = old->rect;

        ScopedFileAnswer answer(path);
        {
            report::ReportDesigner designer(f.rdm->lrp, {.previewDisabled = true, .programDatasetsHidden = true});
            designer.show();
            trigger(designer, "actOpen");
            QCOMPARE(designer.filePath(), path);
            const report::Band* title = designer.currentTemplate().body[0].band.get();
            int index = -1;
            // If more than one object has the title text, the last one is kept.
            for (int i = 0; i < title->objects.size(); ++i)
                if (title->objects[i].text == QStringLiteral("АКТ ПРИЕМКИ ОБОРУДОВАНИЯ В РЕМОНТ"))
                    index = i;
            QVERIFY(index >= 0);
            report::DesignerCanvas* page = canvas(designer);
            QTest::mouseClick(page, Qt::LeftButton, {}, page->objectArea(title, -1, index).center());
            QCOMPARE(page->selectedObject(), &title->objects[index]);
            // Ten Right presses are expected to shift the object by 10 units, as the final
            // QCOMPARE checks.
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(page, Qt::Key_Right);
            auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("edText"));
            text->setFocus();
            text->selectAll();
            // Selecting everything first means the typed text replaces the old title. [qrRpt1."N"]
            // prints as R-5, the N set for this repair.
            typeText(text, QStringLiteral("АКТ ПРИЕМА В РЕМОНТ № [qrRpt1.\"N\"]"));
            trigger(designer, "actSave");
            QVERIFY(!designer.isModified());
        }
        const QByteArrayList after = fileLines(path);
        // The same line count and exactly one changed line show that the move and the retype were
        // both saved in that object's single line.
        QCOMPARE(after.size(), before.size());
        QStringList changed;
        for (int i = 0; i < before.size(); ++i)
            if (before[i] != after[i])
                changed << QString::fromUtf8(after[i]);
        QCOMPARE(changed.size(), 1);
        QVERIFY2(changed[0].contains(QStringLiteral(R"(>АКТ ПРИЕМА В РЕМОНТ № [qrRpt1."N"]</memo>)")), qPrintable(changed[0]));

        f.rdm->PrintRpt1();
        const report::PreparedItem* moved = printed(f, QStringLiteral("АКТ ПРИЕМА В РЕМОНТ № R-5"));
        QVERIFY2(moved, qPrintable(f.lastText()));
        // Only x changes: the new rect is the old one moved 10 to the right, at the same height
        // and size.
        QCOMPARE(moved->rect, oldRect.translated(10, 0));
    }
};

QTEST_MAIN(TestTemplateDesigner)
#include "tst_templatedesigner.moc"
