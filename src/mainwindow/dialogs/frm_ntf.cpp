/*
 * Builds the notification preview dialog and runs it over a dataset the caller owns. The
 * constructor binds four single-line editors and one memo to the data source ds by field name,
 * then registers the dialog as the data module's preview; the destructor unregisters it only while
 * it is still the registered one. ShowNotification attaches the caller's dataset to ds, lets
 * applyMode decide which editors may change, runs the dialog modally, then posts or cancels the
 * row's pending edit and detaches the dataset. InstallNtfWindow leaves the creation to the start's
 * slot, which parents the dialog to the main form and keeps it in frmNtf.
 */
#include "mainwindow/dialogs/frm_ntf.h"

#include "controls/dbfieldwidgets.h"
#include "core/dm/notifications.h"
#include "coreui/startup.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmNtf> frmNtf;

namespace {
// Sets the object name and hands back the same widget, so that creating and naming a widget fit in
// one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
}  // namespace

TfrmNtf::TfrmNtf(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmNtf"));
    setWindowTitle(QStringLiteral("Уведомление"));
    // ds starts with no dataset: ShowNotification attaches one for each showing and detaches it
    // afterwards, so between showings the editors are bound to nothing.
    ds = new TDataSource(nullptr, this);

    // Each editor is bound only by field name, to whatever dataset ds holds when the dialog is
    // shown.
    auto edit = [this](const char* name, const char* field) {
        auto* e = named(new TDBEdit(this), name);
        e->SetDataField(QLatin1String(field));
        e->SetDataSource(ds);
        return e;
    };
    edSndrNm = edit("edSndrNm", "SndrNm");
    edRcv = edit("edRcv", "Recv");
    edSbj = edit("edSbj", "Sbj");
    edNts = edit("edNts", "Nts");
    // The ampersand in each text gives an Alt shortcut that moves the focus to the label's buddy
    // editor.
    auto label = [this](const char* name, const QString& text, QWidget* buddy) {
        auto* l = named(new QLabel(text, this), name);
        l->setBuddy(buddy);
        return l;
    };
    lbSndrNm = label("lbSndrNm", QStringLiteral("&Отправитель:"), edSndrNm);
    lbRcv = label("lbRcv", QStringLiteral("&Адрес получателя:"), edRcv);
    lbSbj = label("lbSbj", QStringLiteral("&Тема:"), edSbj);
    lbNts = label("lbNts", QStringLiteral("&Примечание:"), edNts);

    gbMsg = named(new QGroupBox(QStringLiteral(" Сообщение "), this), "gbMsg");
    dbmMsg = named(new TDBMemo(gbMsg), "dbmMsg");
    dbmMsg->SetDataField(QStringLiteral("Msg"));
    dbmMsg->SetDataSource(ds);
    dbmMsg->setAccessibleName(QStringLiteral("Сообщение"));
    dbmMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dbmMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A long line wraps at the box's edge instead of running out of sight.
    dbmMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* msgLayout = new QVBoxLayout(gbMsg);
    msgLayout->addWidget(dbmMsg);

    btOk = named(new QPushButton(QStringLiteral("OK"), this), "btOk");
    btCancel = named(new QPushButton(QStringLiteral("Отмена"), this), "btCancel");
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(lbSndrNm, edSndrNm);
    form->addRow(lbRcv, edRcv);
    form->addRow(lbSbj, edSbj);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbMsg, 1);
    // The note gets a form of its own below the message box, so the message box stretches between
    // the header fields and the note.
    auto* note = new QFormLayout;
    note->addRow(lbNts, edNts);
    layout->addLayout(note);
    layout->addLayout(buttons);
    resize(520, 400);
    // The size is fixed after the first resize, which matches the fixed-size hint passed to the
    // window.
    setFixedSize(size());

    // From here on the data module reaches this dialog for its previews; the destructor undoes the
    // registration.
    SetNotificationPreview(this);
}

TfrmNtf::~TfrmNtf()
{
    // The registration is cleared only when it still points here, so a preview registered later is
    // kept.
    if (NotificationPreview() == this)
        SetNotificationPreview(nullptr);
}

void TfrmNtf::applyMode(int mode)
{
    // Which editors the mode lets change: sender, recipient, subject, message, note.
    bool editable[5] = {false, false, false, false, false};
    // Mode 2, for example, keeps sender and subject read-only and lets recipient, message and note
    // change; 3 and any unknown value leave all five read-only.
    switch (mode) {
    case 0:
        std::fill(std::begin(editable), std::end(editable), true);
        break;
    case 1:
        editable[4] = true;
        break;
    case 2:
        editable[1] = editable[3] = editable[4] = true;
        break;
    default:
        break;
    }
    // OK is offered only for modes 0 to 2; in any other mode only Cancel or the window's close
    // button ends the dialog, and that cancels the row's edit.
    btOk->setEnabled(mode >= 0 && mode <= 2);
    // Both lists run parallel to editable: index i of each names the same field, with the group
    // box standing for the memo's label.
    const QList<QWidget*> editors{edSndrNm, edRcv, edSbj, dbmMsg, edNts};
    const QList<QWidget*> labels{lbSndrNm, lbRcv, lbSbj, gbMsg, lbNts};
    for (int i = 0; i < editors.size(); ++i) {
        QWidget* editor = editors.at(i);
        const bool on = editable[i];
        // The memo is the only editor that is not a TDBEdit, so it is the one the else branch
        // reaches.
        if (auto* e = qobject_cast<TDBEdit*>(editor))
            e->SetReadOnly(!on);
        else
            dbmMsg->SetReadOnly(!on);
        // A read-only editor's text is grey; its label is disabled.
        QPalette palette = editor->palette();
        // Taking the colour from the dialog's own palette gives an editor its normal text colour
        // back when a later mode makes it editable again.
        palette.setColor(QPalette::Text, on ? QWidget::palette().color(QPalette::Text) : QColor(Qt::gray));
        editor->setPalette(palette);
        if (labels.at(i) != gbMsg) {
            labels.at(i)->setEnabled(on);
            continue;
        }
        // The group box stays enabled, so that a long message can still be scrolled: only its
        // title is drawn as disabled.
        QPalette title = gbMsg->palette();
        title.setColor(QPalette::WindowText, on ? QWidget::palette().color(QPalette::WindowText)
                                                : QWidget::palette().color(QPalette::Disabled, QPalette::WindowText));
        gbMsg->setPalette(title);
    }
}

int TfrmNtf::ShowNotification(TDataSet& dataSet, int mode)
{
    // A closed or empty dataset returns QDialog::Rejected, which is 0, without showing anything:
    // neither of the 1 and 2 returned after a showing.
    if (!dataSet.Active() || dataSet.IsEmpty())
        return QDialog::Rejected;
    ds->SetDataSet(&dataSet);
    applyMode(mode);
    // Centred on the main window rather than on the parent widget alone.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    const int result = exec();
    if (result == QDialog::Accepted) {
        // Only an edit or insert is posted; a row the user never touched stays in browse state.
        if (dataSet.State() == dsEdit || dataSet.State() == dsInsert)
            dataSet.Post();
    } else if (dataSet.State() == dsEdit || dataSet.State() == dsInsert) {
        dataSet.Cancel();
    }
    // Detached so the editors stop following the caller's dataset once the dialog has closed.
    ds->SetDataSet(nullptr);
    // A worker ended while the preview was open: the lists it could not refresh are fresh now.
    if (DMNotifications && !DMNotifications->NtfListsFresh) {
        // Refreshed only from browse state, which the post or cancel above has normally restored.
        if (dataSet.Active() && dataSet.State() == dsBrowse)
            dataSet.Refresh();
        // The flag is set back whether or not the refresh ran.
        DMNotifications->NtfListsFresh = true;
    }
    // 1 for OK and 2 for every other close, so the caller can tell both from the 0 of a dataset
    // that was never shown.
    return result == QDialog::Accepted ? 1 : 2;
}

void InstallNtfWindow()
{
    // Creation waits for the start's slot; frmNtf is a QPointer, so it reads null again once the
    // dialog is destroyed.
    Startup::SetCreationSlot(QStringLiteral("frmNtf"), [] {
        frmNtf = new TfrmNtf(Startup::MainForm());
        return frmNtf.data();
    });
}
