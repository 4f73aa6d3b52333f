/*
 * Builds the card's notes and labels page. On one side a memo is bound to the repair row's PNts
 * field. On the other side a grid shows the repair's labels from DMLabels->qrDvcLbl, with add and
 * delete tools and a column button for changing a label. Every label is picked from the tbLbl book
 * through pickLabel. Each change to a label row runs inside RunShowingAppErrors, so errors are
 * shown and don't escape. Each change to the memo text switches the tab's icon, and the add tools
 * stay disabled until ApplyUserRights finds the books available.
 */
#include "mainwindow/card/notespage.h"
#include "platform/dataset/prompter.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/dm/labels.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/cardpages_rs.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/rights.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const int NotesImage = 67;
const int NoNotesImage = 39;
}  // namespace

TCardNotesPage::TCardNotesPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsNts"), QStringLiteral("Заметки и метки"), parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    dbmPNts = Named(new TDBMemo(this), "dbmPNts");
    // Only the field is set here; the repair row's data source is attached in AttachControls.
    dbmPNts->DataLink()->SetDataField(QStringLiteral("PNts"));
    auto* notes = new QVBoxLayout;
    notes->addWidget(LabelFor(this, "lbPNts", QStringLiteral("&Заметки (видны только сотрудникам):"), dbmPNts));
    notes->addWidget(dbmPNts, 1);
    layout->addLayout(notes, 3);

    dbgDvcLbls = CardGrid(this, "dbgDvcLbls", true);
    dbgDvcLbls->setAccessibleName(QStringLiteral("Метки"));
    // The first column shows the label's icon only.
    AddCardColumn(*dbgDvcLbls, QStringLiteral("Lbl"), QStringLiteral(" "), 18, true);
    AddCardColumn(*dbgDvcLbls, QStringLiteral("luLblNm"), QStringLiteral("Метка"), 250);
    AddCardColumn(*dbgDvcLbls, QStringLiteral("clcLog"), QStringLiteral(" "), 200, true);
    ItalicAuditColumn(*dbgDvcLbls);
    // Custom drawing for the Lbl column only: the background is filled with the highlight or base
    // colour, then the label's icon is drawn.
    dbgDvcLbls->OnDrawColumnCell = [](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int, TwudloColumn& column,
                                      const TGridDrawState& state) {
        if (column.FieldName() != QLatin1String("Lbl"))
            return;
        const QPalette& palette = sender.palette();
        canvas.fillRect(rect, state.selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        TDataSet* ds = sender.DataSet();
        if (DMLabels && ds)
            DMLabels->DrawLblIcon(NvlInt(ds->FieldByName(QStringLiteral("Lbl")).Value()), canvas, rect.right() + 1 - 18,
                                  rect.top() + 1);
    };
    // The button on the label column opens the book to change the current row's label.
    LabelButton = new TGridColumnButton(*dbgDvcLbls, QStringLiteral("luLblNm"), [this] { dbgDvcLblsEditButtonClick(); });
    LabelButton->setObjectName(QStringLiteral("btLblHB"));
    // A label is chosen from the book only: its name is never typed.
    dbgDvcLbls->Columns().ColumnByFieldName(QStringLiteral("luLblNm"))->SetReadOnly(true);

    btAddLbl = CardToolButton(this, "btAddLbl", QStringLiteral("Добавить"), QStringLiteral("Добавить метку"));
    btDelSts1 = CardToolButton(this, "btDelSts1", QStringLiteral("Удалить"), QStringLiteral("Удалить метку"));
    tbrLbl = Named(new QWidget(this), "tbrLbl");
    auto* bar = new QHBoxLayout(tbrLbl);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    // The tool buttons are moved into the toolbar widget so they lay out in one row above the
    // grid.
    for (QToolButton* b : {btAddLbl, btDelSts1}) {
        b->setParent(tbrLbl);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    auto* labels = new QVBoxLayout;
    labels->addWidget(LabelFor(this, "lbLbls", QStringLiteral("Мет&ки:"), dbgDvcLbls));
    labels->addWidget(tbrLbl);
    labels->addWidget(dbgDvcLbls, 1);
    layout->addLayout(labels, 2);

    connect(btAddLbl, &QToolButton::clicked, this, [this] { btAddLblClick(); });
    connect(btDelSts1, &QToolButton::clicked, this, [this] { btDelSts1Click(); });
    connect(dbmPNts, &QPlainTextEdit::textChanged, this, [this] { dbmPNtsChange(); });
    // Both stay disabled until ApplyUserRights has checked that the books are available.
    btAddLbl->setEnabled(false);
    LabelButton->SetEnabled(false);
}

void TCardNotesPage::dbmPNtsChange()
{
    // An empty memo selects NoNotesImage; any text selects NotesImage.
    m_tabImage = dbmPNts->toPlainText().isEmpty() ? NoNotesImage : NotesImage;
    // The tab of this page in the card's page control.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // indexOf gives -1 when this page is not directly a tab, and then no icon is set. Only
            // the nearest tab widget is tried.
            const int index = tabs->indexOf(this);
            if (index >= 0 && DMRefBooks)
                tabs->setTabIcon(index, QIcon(DMRefBooks->ImgLst.Image(m_tabImage)));
            break;
        }
}

// The book shows the labels' Nm column with their Img icons and returns the chosen LblID. The
// callers treat a null result as nothing chosen.
QVariant TCardNotesPage::pickLabel()
{
    TCardBookRequest request;
    request.dataSet = &DMLabels->tbLbl;
    request.fields = {QStringLiteral("Nm")};
    request.captions = {frm_main::rs017};
    request.caption = frm_main::rs049;
    request.section = QStringLiteral("LblHB");
    request.keyField = QStringLiteral("LblID");
    request.iconField = QStringLiteral("Img");
    return PickFromBook(request);
}

void TCardNotesPage::btAddLblClick()
{
    // Adding needs the books and DMRefBooks; without them the click is ignored.
    if (!BooksAvailable() || !DMRefBooks)
        return;
    const QVariant chosen = pickLabel();
    if (IsNullValue(chosen))
        return;
    TDataSet& rows = DMLabels->qrDvcLbl;
    RunShowingAppErrors([&] {
        rows.Append();
        rows.FieldByName(QStringLiteral("Lbl")).SetValue(chosen);
        rows.Post();
    });
    // Selects column 1, the label's name, on the new row.
    SetSelectedIndex(*dbgDvcLbls, 1);
}

void TCardNotesPage::dbgDvcLblsEditButtonClick()
{
    TDataSet& rows = DMLabels->qrDvcLbl;
    // There must be a current label row to change; otherwise the button does nothing.
    if (!BooksAvailable() || !rows.Active() || rows.IsEmpty())
        return;
    const QVariant chosen = pickLabel();
    if (IsNullValue(chosen))
        return;
    // The row is edited and posted in one step, so a failed post shows its error.
    RunShowingAppErrors([&] {
        rows.Edit();
        rows.FieldByName(QStringLiteral("Lbl")).SetValue(chosen);
        rows.Post();
    });
}

void TCardNotesPage::btDelSts1Click()
{
    TDataSet& rows = DMLabels->qrDvcLbl;
    // Deletes the current label row, if there is one.
    if (rows.Active() && !rows.IsEmpty())
        RunShowingAppErrors([&rows] { rows.Delete(); });
}

QList<TDataSet*> TCardNotesPage::DetailDataSets() const
{
    if (!DMLabels)
        return {};
    return {&DMLabels->qrDvcLbl};
}

void TCardNotesPage::AttachControls()
{
    dbmPNts->SetDataSource(DMRepairs ? &DMRepairs->dsDvc : nullptr);
    dbgDvcLbls->SetDataSource(DMLabels ? &DMLabels->dsDvcLbl : nullptr);
}

void TCardNotesPage::DetachControls()
{
    dbmPNts->SetDataSource(nullptr);
    dbgDvcLbls->SetDataSource(nullptr);
}

void TCardNotesPage::ApplyUserRights()
{
    // The private notes are enabled by the window's table of rights (rightsgate.cpp).
    // The flat book of labels comes with the reference books.
    btAddLbl->setEnabled(BooksAvailable());
    LabelButton->SetEnabled(BooksAvailable());
}
