// The template designer driven as a user drives it: a template built from nothing with the
// palette, clicks and typing prints what was built; objects move and size with the mouse and
// the arrow keys and stay on their band; every kind of band, page setting and object property
// reaches the file; Enter in the property editor only finishes the value; a file the engine
// refuses is refused with the engine's message; unsaved changes are asked about, and only
// when there are some; an existing file is not replaced unasked; the preview leaves the report
// the saved template; the two switches of a run hide the preview and the program's datasets.
#include "designertesthelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/report/designerbands.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/templatereader.h"
#include "reporttesthelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace report;
using namespace reporttest;
using namespace designertest;

// The fixture is rebuilt by init before every test function: two in-memory datasets and a new
// Report joined to the link and the user dataset. Designer changes made in one test therefore
// cannot reach the next. The temporary directory lives for the whole run.
class TestReportDesigner : public QObject {
    Q_OBJECT

    std::unique_ptr<TMemDataSet> lines;
    std::unique_ptr<TMemDataSet> repair;
    // frDBDS and udsRpt1_3 are members that init does not recreate. Each init adds them to the new
    // Report and points frDBDS at the new lines dataset.
    ReportDataLink frDBDS{QStringLiteral("frDBDS")};
    ReportUserDataset udsRpt1_3{QStringLiteral("udsRpt1_3")};
    // Every designer is built on *lrp, so the report object outlives each designer within a test.
    std::unique_ptr<Report> lrp;
    QTemporaryDir dir;

    // Returns the file's bytes, or an empty array when the file cannot be opened, so a missing
    // file fails the later comparisons instead of throwing.
    QByteArray fileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The dataset is named qrRpt2, with a name and a currency column. 1500 and 700.5 add up to
        // the 2200.5 that the built report's summary prints.
        lines = makeDataSet(QStringLiteral("qrRpt2"), {{"Nm", ftString}, {"Amnt", ftCurrency}},
                            {{"Замена экрана", 1500}, {"Пайка разъема", 700.5}});
        // qrRpt1 is registered directly on the report, not through a link. switchesOfARun shows
        // that such a dataset is what programDatasetsHidden takes out.
        repair = makeDataSet(QStringLiteral("qrRpt1"), {{"N", ftString}}, {{"R-1"}});
        lrp = std::make_unique<Report>();
        lrp->AddDataLink(frDBDS);
        lrp->AddUserDataset(udsRpt1_3);
        lrp->RegisterDataSet(QStringLiteral("qrRpt1"), repair.get());
        // The link is pointed at the new dataset after AddDataLink, and every test then reads the
        // qrRpt2 rows through frDBDS.
        frDBDS.DataSet = lines.get();
    }

    void builtWithKeysAndMouseThenPrinted()
    {
        const QString path = dir.filePath(QStringLiteral("built.lrf"));
        // With ScopedFileAnswer holding path, the save below ends with the designer's file path
        // equal to it.
        ScopedFileAnswer answer(path);
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // This is a reference into the designer's template, so it sees each band the clicks add
        // without being fetched again.
        const ReportTemplate& t = designer.currentTemplate();

        // Each palette button adds its band at once. The page header is a separate member, while
        // the data section and the summary go into body in order, making the summary body[1].
        click(designer, "btPageHeader");
        QVERIFY(t.pageHeader);
        placeMemo(designer, t.pageHeader.get(), 0, 1, QStringLiteral("Акт"));
        chooseDataset(designer, QStringLiteral("frDBDS"));
        click(designer, "btData");
        QCOMPARE(t.body.size(), size_t(1));
        const Band* row = t.body[0].data->row.get();
        placeMemo(designer, row, 0, 0, QStringLiteral("[qrRpt2.\"Nm\"]"));
        placeMemo(designer, row, 100, 0, QStringLiteral("[qrRpt2.\"Amnt\"]"));
        click(designer, "btSummary");
        placeMemo(designer, t.body[1].band.get(), 100, 1, QStringLiteral("[SUM(qrRpt2.\"Amnt\")]"));
        QVERIFY(designer.isModified());
        trigger(designer, "actSave");
        QVERIFY(!designer.isModified());
        QCOMPARE(designer.filePath(), path);

        const QByteArray saved = fileText(path);
        // A memo placed with only a position is saved with the default 40 × 6 size and font size
        // 10.
        QVERIFY2(saved.contains(R"(<memo x="0" y="0" width="40" height="6" size="10">[qrRpt2."Nm"]</memo>)"), saved.constData());
        Report check;
        // A second report reads the saved file through the same link, independently of the
        // designer.
        check.AddDataLink(frDBDS);
        check.LoadFromFile(path);
        check.PrepareReport();
        const QStringList printed = reportLines(check.PreparedPages()).value(0);
        // A number without a format prints in the session's form, without group separators.
        const auto shown = [](double value) { return QString::number(value).replace(u'.', QLocale().decimalPoint()); };
        QCOMPARE(printed, (QStringList{"Акт", "Замена экрана 1500", "Пайка разъема " + shown(700.5), shown(2200.5)}));
        // The report object holds what was saved.
        QCOMPARE(lrp->FileName(), path);
    }

    void objectsMoveAndSize_data()
    {
        QTest::addColumn<QString>("keys");  // R L U D: arrows; + Shift; ^ Ctrl
        QTest::addColumn<QRectF>("expected");
        // An arrow moves one millimetre: ten Right presses take x from 20 to 30.
        QTest::newRow("ten millimetres right") << "RRRRRRRRRR" << QRectF(30, 2, 40, 6);
        QTest::newRow("up and left") << "UL" << QRectF(19, 1, 40, 6);
        // Shift changes the size instead of the place: width 40 + 2 = 42 and height 6 + 1 = 7.
        QTest::newRow("Shift sizes") << "+R+R+D" << QRectF(20, 2, 42, 7);
        // Ctrl steps a tenth of a millimetre, which is why the comparison below allows 1e-9
        // instead of exact equality.
        QTest::newRow("Ctrl takes tenths") << "^R^D" << QRectF(20.1, 2.1, 40, 6);
        // The object stays on its band; to the right it may reach the paper's edge (A4, margins 10).
        QTest::newRow("left stops at the edge") << QString("L").repeated(30) << QRectF(0, 2, 40, 6);
        // A4 is 210 mm wide and the left margin is 10, so x stops at 160. There 10 + 160 + 40
        // reaches the paper's right edge, covering the right margin.
        QTest::newRow("right stops at the paper's edge") << QString("R").repeated(200) << QRectF(160, 2, 40, 6);
        QTest::newRow("up stops at the band's top") << QString("U").repeated(10) << QRectF(20, 0, 40, 6);
        // The band is 20 mm high, so y stops at 14, with the 6 mm memo touching the band's bottom.
        QTest::newRow("down stops at the band's bottom") << QString("D").repeated(30) << QRectF(20, 14, 40, 6);
        // Width stops at 180, where 10 + 20 + 180 again ends at the paper's edge.
        QTest::newRow("no wider than the page") << QString("+R").repeated(200) << QRectF(20, 2, 180, 6);
        // Height stops at 18, where 2 + 18 fills the 20 mm band.
        QTest::newRow("no taller than the band") << QString("+D").repeated(30) << QRectF(20, 2, 40, 18);
        // Fifty Shift+Left presses would pass zero, but the width stops at 0.1.
        QTest::newRow("never narrower than a tenth") << QString("+L").repeated(50) << QRectF(20, 2, 0.1, 6);
    }
    void objectsMoveAndSize()
    {
        QFETCH(QString, keys);
        QFETCH(QRectF, expected);
        const QString path = writeTemplate(
            dir, QStringLiteral("move.lrf"),
            QStringLiteral(
                R"(<band type="title" height="20"><memo x="20" y="2" width="40" height="6" size="10">A</memo></band>)"));
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(designer.openFile(path));
        DesignerCanvas* page = canvas(designer);
        const Band* band = designer.currentTemplate().body[0].band.get();
        // Clicking the memo's centre selects it; objectArea gives the object's place on the canvas
        // in pixels.
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, page->objectArea(band, -1, 0).center());
        QVERIFY(page->selectedObject());
        // The key string is parsed here. A '+' or '^' applies its modifier to the next letter and
        // is skipped with ++i, so "+R" is one Shift+Right.
        for (int i = 0; i < keys.size(); ++i) {
            Qt::KeyboardModifiers modifiers;
            if (keys[i] == QLatin1Char('+'))
                modifiers = Qt::ShiftModifier, ++i;
            else if (keys[i] == QLatin1Char('^'))
                modifiers = Qt::ControlModifier, ++i;
            const QHash<QChar, Qt::Key> arrows{{'R', Qt::Key_Right}, {'L', Qt::Key_Left}, {'U', Qt::Key_Up}, {'D', Qt::Key_Down}};
            QTest::keyClick(page, arrows.value(keys[i]), modifiers);
        }
        // band points into the designer's template, so it shows the memo as the keys left it.
        const QRectF rect = band->objects[0].rect;
        QVERIFY2(qAbs(rect.x() - expected.x()) < 1e-9 && qAbs(rect.y() - expected.y()) < 1e-9 &&
                     qAbs(rect.width() - expected.width()) < 1e-9 && qAbs(rect.height() - expected.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
        QVERIFY(designer.isModified());
        // The property editor shows the new place.
        QCOMPARE(designer.findChild<QDoubleSpinBox*>(QStringLiteral("edX"))->value(), expected.x());
    }

    // On a page of labels the row band is one label wide; a line keeps within it too.
    void lineStaysOnItsLabel()
    {
        const QString path = writeTemplate(
            dir, QStringLiteral("labels.lrf"),
            QStringLiteral(R"(<page size="A4" columns="2" columngap="10"/><data dataset="frDBDS"><band type="row" height="20">)"
                           R"(<line x1="0" y1="5" x2="40" y2="5" linewidth="0.2"/></band></data>)"));
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(designer.openFile(path));
        DesignerCanvas* page = canvas(designer);
        const Band* row = designer.currentTemplate().body[0].data->row.get();
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, page->objectArea(row, -1, 0).center());
        QVERIFY(page->selectedObject());
        // Two columns on A4 with a 10 mm gap leave (190 − 10) / 2 = 90 mm per label. The 40 mm
        // line therefore moves from x 0 to 50 and stops with its end at 90.
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(row->objects[0].line, QLineF(50, 5, 90, 5));
        // Shift+Down moves only the line's second point: y2 grows from 5 and stops at 20, the
        // row's height, while y1 stays 5.
        for (int i = 0; i < 50; ++i)
            QTest::keyClick(page, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(row->objects[0].line, QLineF(50, 5, 90, 20));
    }

    // Dragged with the mouse, an object stops at the band's edges as it does with the keys.
    void mouseKeepsObjectsOnTheBand()
    {
        const QString path = writeTemplate(
            dir, QStringLiteral("drag.lrf"),
            QStringLiteral(
                R"(<band type="title" height="30"><memo x="10" y="2" width="40" height="6" size="10">A</memo></band>)"));
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(designer.openFile(path));
        DesignerCanvas* page = canvas(designer);
        const Band* band = designer.currentTemplate().body[0].band.get();
        // Scale converts millimetres to canvas pixels, so drags are given in millimetres times s.
        const int s = int(DesignerCanvas::Scale);
        auto drag = [&](const QPoint& from, const QPoint& by) {
            QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(page, from + by);
            QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, from + by);
        };
        // Dragged 20 mm left and 10 mm down from x 10, y 2: x would become −10 and stops at 0,
        // while y becomes 12.
        drag(page->objectArea(band, -1, 0).center(), QPoint(-20 * s, 10 * s));
        QCOMPARE(band->objects[0].rect, QRectF(0, 12, 40, 6));
        // Pressing just inside the bottom-right corner grabs the sizing handle. The width becomes
        // 40 + 30 = 70, and the height of 6 + 20 = 26 is cut to 30 − 12 = 18 by the band's bottom.
        drag(page->objectArea(band, -1, 0).bottomRight() - QPoint(2, 2), QPoint(30 * s, 20 * s));
        QCOMPARE(band->objects[0].rect, QRectF(0, 12, 70, 18));
    }

    // Keys and clicks that change nothing leave nothing to ask about at closing.
    void nothingChangedNothingAsked()
    {
        const QString path = writeTemplate(
            dir, QStringLiteral("edge.lrf"),
            QStringLiteral(
                R"(<band type="title" height="20"><memo x="0" y="0" width="40" height="6" size="10">A</memo></band>)"));
        // Had a question come, No would keep the window open, so the hidden window at the end also
        // shows that none was asked.
        ScopedPromptAnswerer prompts(mrNo);
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(designer.openFile(path));
        DesignerCanvas* page = canvas(designer);
        const Band* band = designer.currentTemplate().body[0].band.get();
        const QPoint at = page->objectArea(band, -1, 0).center();
        // A press and release at the same point selects the object without moving it.
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(page, at);
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(page->selectedObject());
        // The memo sits at 0,0, so Left and Up are stopped at the band's edges and change nothing.
        QTest::keyClick(page, Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_Up);
        // Clicking an empty area of the band clears the object selection, so the following
        // Shift+Right has nothing to size.
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, page->bandArea(band).bottomRight() - QPoint(5, 5));
        QVERIFY(!page->selectedObject());
        QTest::keyClick(page, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(!designer.isModified());
        trigger(designer, "actClose");
        QVERIFY(prompts.prompts().isEmpty());
        QVERIFY(!designer.isVisible());
    }

    void mouseMovesSizesAndDeletes()
    {
        const QString path = writeTemplate(
            dir, QStringLiteral("mouse.lrf"),
            QStringLiteral(
                R"(<band type="title" height="30"><memo x="10" y="2" width="40" height="6" size="10">A</memo><line x1="0" y1="20" x2="50" y2="20" linewidth="0.2"/></band>)"));
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(designer.openFile(path));
        DesignerCanvas* page = canvas(designer);
        const Band* band = designer.currentTemplate().body[0].band.get();
        const double s = DesignerCanvas::Scale;

        // The drag moves the memo by 15 and 4 mm: x goes from 10 to 25 and y from 2 to 6.
        QPoint from = page->objectArea(band, -1, 0).center();
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(page, from + QPoint(int(15 * s), int(4 * s)));
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, from + QPoint(int(15 * s), int(4 * s)));
        QCOMPARE(band->objects[0].rect, QRectF(25, 6, 40, 6));

        from = page->objectArea(band, -1, 0).bottomRight() - QPoint(2, 2);  // the handle
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, from);
        // The handle drag adds 10 and 2 mm to the size, while the place stays at 25, 6.
        QTest::mouseMove(page, from + QPoint(int(10 * s), int(2 * s)));
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, from + QPoint(int(10 * s), int(2 * s)));
        QCOMPARE(band->objects[0].rect, QRectF(25, 6, 50, 8));

        // The second object is the line. Delete removes only the selected object, leaving the memo
        // A alone on the band.
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, page->objectArea(band, -1, 1).center());
        QCOMPARE(page->selectedObject()->kind, ObjectKind::Line);
        QTest::keyClick(page, Qt::Key_Delete);
        QCOMPARE(band->objects.size(), 1);
        QCOMPARE(band->objects[0].text, QStringLiteral("A"));
    }

    void placedFromTheKeyboard()
    {
        ReportDesigner designer(*lrp, {});
        designer.show();
        click(designer, "btTitle");  // the new band is selected
        auto* memo = designer.findChild<QAbstractButton*>(QStringLiteral("btMemo"));
        memo->setFocus();
        // Space on the focused palette button checks the memo tool without a mouse click.
        QTest::keyClick(memo, Qt::Key_Space);
        QVERIFY(memo->isChecked());
        DesignerCanvas* page = canvas(designer);
        page->setFocus();
        // Insert places an object of the checked tool at the selected band's top-left with the
        // default 40 × 6 size. The tool then returns to selecting, so the second Insert adds
        // nothing.
        QTest::keyClick(page, Qt::Key_Insert);
        const Band& title = *designer.currentTemplate().body[0].band;
        QCOMPARE(title.objects.size(), 1);
        QCOMPARE(title.objects[0].rect, QRectF(0, 0, 40, 6));
        QVERIFY(!memo->isChecked());  // back to selecting
        QTest::keyClick(page, Qt::Key_Insert);
        QCOMPARE(title.objects.size(), 1);
    }

    // Everything the engine prints can be set up in the designer and reaches the file.
    void everyKindOfBandAndProperty()
    {
        const QString path = dir.filePath(QStringLiteral("all.lrf"));
        ScopedFileAnswer answer(path);
        ReportDesigner designer(*lrp, {});
        designer.show();
        const ReportTemplate& t = designer.currentTemplate();
        // Types the value in the session's number form, so the decimal separator matches what the
        // box accepts. Tab then leaves the box, which commits the value.
        auto spin = [&](const char* name, double value) {
            auto* box = designer.findChild<QDoubleSpinBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            box->setFocus();
            box->selectAll();
            typeText(box, QLocale().toString(value));
            QTest::keyClick(box, Qt::Key_Tab);
        };
        // Presses Down until the index is reached. It only moves forward, so the box must start at
        // or before the wanted index.
        auto combo = [&](const char* name, int index) {
            auto* box = designer.findChild<QComboBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            box->setFocus();
            while (box->currentIndex() < index)
                QTest::keyClick(box, Qt::Key_Down);
        };
        // Clicks at x 4, on the indicator, which toggles the box. cbChecksum and cbWrap start
        // checked, so the file shows checksum="no" and wrap="no".
        auto check = [&](const char* name) {
            auto* box = designer.findChild<QCheckBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        };
        // Selects all of the line edit's content first, so the typed value replaces it.
        auto text = [&](const char* name, const QString& value) {
            auto* edit = designer.findChild<QLineEdit*>(QLatin1String(name));
            QVERIFY2(edit, name);
            edit->selectAll();
            typeText(edit, value);
        };

        // The page (nothing selected): A5 turned, margins, two columns.
        combo("cbPaper", 2);
        combo("cbOrientation", 1);
        // QTRY_VERIFY retries until the page width box is found, so the page editor is in place
        // before the spins below look up their boxes.
        QTRY_VERIFY(designer.findChild<QDoubleSpinBox*>(QStringLiteral("edPageWidth")));
        spin("edLeftMargin", 12.5);
        spin("edColumns", 2);
        spin("edColumnGap", 3);

        click(designer, "btTitle");
        click(designer, "btRect");
        // A rectangle placed at 1,1 gets the default 40 × 10 size, and its line width is then set
        // to 0.5.
        clickInBand(designer, t.body[0].band.get(), 1, 1);
        spin("edLineWidth", 0.5);
        click(designer, "btBarcode");
        // The barcode gets the default 40 × 15 size; type index 1 is saved as code39.
        clickInBand(designer, t.body[0].band.get(), 50, 0);
        typeText(designer.findChild<QPlainTextEdit*>(QStringLiteral("edText")), QStringLiteral("A1"));
        combo("cbBarcodeType", 1);
        check("cbChecksum");
        text("edName", QStringLiteral("bcTag"));

        chooseDataset(designer, QStringLiteral("frDBDS"));
        click(designer, "btData");
        // The data section is body[1], after the title.
        const DataSection* data = t.body[1].data.get();
        text("edBandName", QStringLiteral("Lines"));
        placeMemo(designer, data->row.get(), 0, 0, QStringLiteral("[frDBDS.\"Nm\"]"));
        check("cbBold");
        check("cbStretch");
        check("cbFrameLeft");
        check("cbFrameBottom");
        check("cbWrap");
        combo("cbAlign", 2);
        combo("cbVAlign", 1);
        spin("edFontSize", 8);
        text("edFormat", QStringLiteral("#,##0.00"));
        click(designer, "btLine");
        clickInBand(designer, data->row.get(), 0, 7);

        // Clicking the row band's empty area selects the band, so the header, group and footer
        // buttons that follow attach to this data section.
        QTest::mouseClick(canvas(designer), Qt::LeftButton, {},
                          canvas(designer)->bandArea(data->row.get()).bottomRight() - QPoint(5, 5));
        click(designer, "btHeader");
        check("cbRepeat");
        QTest::mouseClick(canvas(designer), Qt::LeftButton, {},
                          canvas(designer)->bandArea(data->row.get()).bottomRight() - QPoint(5, 5));
        click(designer, "btGroup");
        text("edGroupExpression", QStringLiteral("frDBDS.\"Tp\""));
        QTest::mouseClick(canvas(designer), Qt::LeftButton, {},
                          canvas(designer)->bandArea(data->row.get()).bottomRight() - QPoint(5, 5));
        click(designer, "btFooter");
        QTest::mouseClick(canvas(designer), Qt::LeftButton, {},
                          canvas(designer)->bandArea(data->row.get()).bottomRight() - QPoint(5, 5));
        chooseDataset(designer, QStringLiteral("udsRpt1_3"));
        click(designer, "btColumns");
        spin("edX", 60);
        spin("edWidth", 25);
        // The columns band starts at x 60, so a memo placed at 61 is saved at x 1, relative to it.
        placeMemo(designer, data->row.get(), 61, 0, QStringLiteral("[vVal]"));
        // Choosing a dataset and then pressing btDetail adds a nested data section over frDBDS1,
        // which the file shows as its own data element.
        chooseDataset(designer, QStringLiteral("frDBDS1"));
        QTest::mouseClick(canvas(designer), Qt::LeftButton, {},
                          canvas(designer)->bandArea(data->row.get()).bottomRight() - QPoint(5, 5));
        click(designer, "btDetail");
        click(designer, "btPageFooter");

        // With ScopedFileAnswer holding path, Save As ends with the designer's file path equal to
        // it.
        trigger(designer, "actSaveAs");
        QCOMPARE(designer.filePath(), path);
        const QString saved = QString::fromUtf8(fileText(path));
        // Each line is checked by containment, so the spelling and order of attributes matter but
        // the line's position in the file does not. New bands have the default height 8.
        const QStringList expected{
            R"(<page size="A5" orientation="landscape" left="12.5" top="10" right="10" bottom="10" columns="2" columngap="3"/>)",
            R"(<rect x="1" y="1" width="40" height="10" linewidth="0.5"/>)",
            R"(<barcode name="bcTag" x="50" y="0" width="40" height="15" type="code39" checksum="no">A1</barcode>)",
            R"(<band type="header" height="8" repeat="yes"/>)",
            R"(<group expression='frDBDS."Tp"'>)",
            R"(<band type="row" name="Lines" height="8">)",
            R"(<memo x="0" y="0" width="40" height="6" size="8" style="bold" align="right" valign="middle" wrap="no" stretch="yes" frame="left bottom" format="#,##0.00">[frDBDS."Nm"]</memo>)",
            R"(<line x1="0" y1="7" x2="40" y2="7" linewidth="0.2"/>)",
            R"(<columns dataset="udsRpt1_3" x="60" width="25">)",
            R"(<memo x="1" y="0" width="40" height="6" size="10">[vVal]</memo>)",
            R"(<data dataset="frDBDS1">)",
            R"(<band type="footer" height="8"/>)",
            R"(<band type="pagefooter" height="8"/>)",
        };
        for (const QString& line : expected)
            QVERIFY2(saved.contains(line), qPrintable(line + QStringLiteral("\n---\n") + saved));
        // The engine reads it.
        Report check2;
        check2.LoadFromFile(path);
        // check2 has no link for frDBDS, and loading alone must still succeed, with the two
        // columns read back.
        QCOMPARE(check2.Template()->page.columns, 2);
    }

    // Typed as a user types, with the event loop running between the keys.
    void pageSizeTypedKeyByKey()
    {
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // Clicking the spin box's line edit gives it focus. Each character is then sent to
        // whichever widget holds focus, and processEvents after each key lets the designer react
        // to the partial values 2 and 29 before the last digit.
        auto type = [&](const char* name, const QString& value) {
            auto* box = designer.findChild<QDoubleSpinBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
            box->selectAll();
            for (const QChar c : value) {
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                QCoreApplication::processEvents();
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        };
        type("edPageWidth", QStringLiteral("297"));
        type("edPageHeight", QStringLiteral("210"));
        const PageSetup& page = designer.currentTemplate().page;
        // The final values are kept, even though the partial ones passed through first.
        QCOMPARE(page.width, 297.0);
        QCOMPARE(page.height, 210.0);
        // Paper and orientation follow the sizes typed: A4 turned.
        QCOMPARE(designer.findChild<QComboBox*>(QStringLiteral("cbPaper"))->currentText(), QStringLiteral("A4"));
        QCOMPARE(designer.findChild<QComboBox*>(QStringLiteral("cbOrientation"))->currentIndex(), 1);
    }

    // Enter in the property editor finishes the value; it is no click on a palette button.
    void enterInAPropertyAddsNothing()
    {
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        chooseDataset(designer, QStringLiteral("frDBDS"));
        click(designer, "btData");
        const ReportTemplate& t = designer.currentTemplate();
        QCOMPARE(t.body.size(), size_t(1));
        auto* name = designer.findChild<QLineEdit*>(QStringLiteral("edBandName"));
        QVERIFY(name);
        // Return is pressed in the band name field; the checks after it show that no band, column
        // band or detail was added and the selection stayed.
        QTest::mouseClick(name, Qt::LeftButton);
        typeText(name, QStringLiteral("Lines"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(t.body.size(), size_t(1));
        QCOMPARE(canvas(designer)->selection().band, t.body[0].data->row.get());
        QVERIFY(t.body[0].data->row->columns.isEmpty());
        auto* height = designer.findChild<QDoubleSpinBox*>(QStringLiteral("edBandHeight"));
        QVERIFY(height);
        QTest::mouseClick(height->findChild<QLineEdit*>(), Qt::LeftButton);
        height->selectAll();
        typeText(height, QStringLiteral("12"));
        // The keypad Enter is covered here as well as Return above.
        QTest::keyClick(height, Qt::Key_Enter);
        QCOMPARE(t.body.size(), size_t(1));
        QVERIFY(!t.pageHeader && !t.pageFooter && !t.body[0].data->header);
        QVERIFY(t.body[0].data->details.empty() && t.body[0].data->groups.empty());
        QCOMPARE(t.body[0].data->row->name, QStringLiteral("Lines"));
        QCOMPARE(t.body[0].data->row->height, 12.0);
        // The designer is still shown, so Enter did not close it either.
        QVERIFY(designer.isVisible());
    }

    // A name typed without ".lrf" is saved with it; a file of that name is not replaced unasked.
    void savedAsOverAnExistingFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No keeps the file") << int(mrNo) << false;
        QTest::newRow("Yes replaces it") << int(mrYes) << true;
    }
    void savedAsOverAnExistingFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString existing =
            writeTemplate(dir, QStringLiteral("mrp7.lrf"), QStringLiteral(R"(<band type="title" height="5"/>)"));
        const QByteArray before = fileText(existing);
        // The answer has no extension. The designer adds .lrf, which names the existing file and
        // leads to exactly one confirmation.
        ScopedFileAnswer files(dir.filePath(QStringLiteral("mrp7")));
        ScopedPromptAnswerer prompts{TModalResult(answer)};
        ReportDesigner designer(*lrp, {});
        designer.show();
        click(designer, "btSummary");
        trigger(designer, "actSaveAs");
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts()[0].type, mtConfirmation);
        QVERIFY(prompts.prompts()[0].text.contains(QStringLiteral("mrp7.lrf")));
        // With No, the file stays byte for byte, and the designer stays modified and without a
        // path. With Yes, the file is replaced and the summary band is written into it.
        QCOMPARE(fileText(existing) != before, replaced);
        QCOMPARE(designer.isModified(), !replaced);
        QCOMPARE(designer.filePath(), replaced ? existing : QString());
        QVERIFY(fileText(existing).contains("summary") == replaced);
    }

    // The preview prints the changes; the report keeps the template as saved.
    void previewLeavesTheSavedTemplate()
    {
        const QString path = writeTemplate(
            dir, QStringLiteral("kept.lrf"),
            QStringLiteral(
                R"(<band type="title" height="10"><memo x="0" y="0" width="40" height="6" size="10">Saved</memo></band>)"));
        ScopedPromptAnswerer prompts(mrYes);
        ReportDesigner designer(*lrp, {});
        designer.show();
        QVERIFY(designer.openFile(path));
        click(designer, "btSummary");
        placeMemo(designer, designer.currentTemplate().body[1].band.get(), 0, 0, QStringLiteral("Draft"));
        QStringList previewed;
        // The zero-delay timer runs once the preview's modal loop is spinning. It records lrp's
        // prepared pages at that moment and closes the modal window, so trigger returns.
        QTimer::singleShot(0, [&] {
            previewed = reportLines(lrp->PreparedPages()).value(0);
            QApplication::activeModalWidget()->close();
        });
        trigger(designer, "actPreview");
        // The preview prepared the unsaved template, with the added summary.
        QCOMPARE(previewed, (QStringList{"Saved", "Draft"}));
        // Yes answers the unsaved-changes question, and the designer closes without saving.
        trigger(designer, "actClose");
        QVERIFY(!designer.isVisible());
        // lrp's file name, and its output after a new PrepareReport, are those of the saved file,
        // so the preview did not leave the draft in the report.
        QCOMPARE(lrp->FileName(), path);
        lrp->PrepareReport();
        QCOMPARE(reportLines(lrp->PreparedPages()).value(0), QStringList{"Saved"});
    }

    void refusedFileShowsTheEngineMessage()
    {
        // The x value 1,5 makes readTemplateFile throw ETemplateError; its message is kept as the
        // expected text.
        const QString path =
            writeTemplate(dir, QStringLiteral("bad.lrf"),
                          QStringLiteral(R"(<band type="title" height="5"><memo x="1,5" y="0" width="4" height="4"/></band>)"));
        QString engineMessage;
        try {
            readTemplateFile(path);
        } catch (const ETemplateError& e) {
            engineMessage = e.message();
        }
        QVERIFY(!engineMessage.isEmpty());
        ScopedFileAnswer answer(path);
        ScopedPromptAnswerer prompts(mrOk);
        ReportDesigner designer(*lrp, {});
        designer.show();
        trigger(designer, "actOpen");
        // Opening the same file through the designer gives exactly one prompt, carrying the
        // engine's message word for word, and leaves the designer without a file.
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts()[0].text, engineMessage);
        QVERIFY(designer.filePath().isEmpty());
    }

    void unsavedChangesAreAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No keeps it open") << int(mrNo) << false;
        QTest::newRow("Yes closes") << int(mrYes) << true;
    }
    void unsavedChangesAreAskedAbout()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        ScopedPromptAnswerer prompts{TModalResult(answer)};
        ReportDesigner designer(*lrp, {});
        designer.show();
        // A fresh designer has nothing changed, so closing asks nothing and hides it.
        trigger(designer, "actClose");
        QVERIFY(prompts.prompts().isEmpty());  // nothing changed: no question
        QVERIFY(!designer.isVisible());
        designer.show();
        click(designer, "btTitle");
        // Escape closes the designer just as actClose does, and the added title makes it ask once.
        QTest::keyClick(&designer, Qt::Key_Escape);
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts()[0].type, mtConfirmation);
        QCOMPARE(designer.isVisible(), !closed);
        if (!closed) {
            QVERIFY(designer.isModified());
            QVERIFY(designer.currentTemplate().body.size() == 1);
            // Opening another template asks too, and No keeps the changes.
            trigger(designer, "actNew");
            QCOMPARE(prompts.prompts().size(), 2);
            QVERIFY(designer.currentTemplate().body.size() == 1);
        }
    }

    void switchesOfARun_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void switchesOfARun()
    {
        QFETCH(bool, on);
        // Both switches take the same value in each row.
        ReportDesigner designer(*lrp, {.previewDisabled = on, .programDatasetsHidden = on});
        designer.show();
        QCOMPARE(designer.findChild<QAction*>(QStringLiteral("actPreview"))->isEnabled(), !on);
        auto* tree = designer.findChild<QTreeWidget*>(QStringLiteral("twFields"));
        QStringList top;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            top << tree->topLevelItem(i)->text(0);
        // Links and user datasets are listed in both rows; only qrRpt1, registered directly,
        // depends on the switch.
        QVERIFY(top.contains(QStringLiteral("frDBDS")));
        QVERIFY(top.contains(QStringLiteral("udsRpt1_3")));
        QCOMPARE(top.contains(QStringLiteral("qrRpt1")), !on);
        QTreeWidgetItem* link = tree->findItems(QStringLiteral("frDBDS"), Qt::MatchExactly).value(0);
        // With the switch off, frDBDS lists the two fields of qrRpt2; with it on, its fields are
        // hidden too.
        QCOMPARE(link->childCount(), on ? 0 : 2);
        const QStringList offered = [&] {
            QStringList names;
            auto* combo = designer.findChild<QComboBox*>(QStringLiteral("cbPaletteDataset"));
            for (int i = 0; i < combo->count(); ++i)
                names << combo->itemText(i);
            return names;
        }();
        QCOMPARE(offered.contains(QStringLiteral("qrRpt1")), !on);
        if (on)
            return;
        // A field double-clicked goes into the memo's text where the cursor is.
        click(designer, "btTitle");
        placeMemo(designer, designer.currentTemplate().body[0].band.get(), 0, 0, QStringLiteral("N "));
        QTreeWidgetItem* field = link->child(0);
        tree->scrollToItem(field);
        const QRect at = tree->visualItemRect(field);
        // The single click makes the field current. The double click then inserts [frDBDS."Nm"]
        // after the memo's "N ", where the cursor stands.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at.center());
        QCOMPARE(designer.currentTemplate().body[0].band->objects[0].text, QStringLiteral("N [frDBDS.\"Nm\"]"));
    }
};

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
