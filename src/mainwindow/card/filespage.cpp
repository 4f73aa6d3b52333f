/*
 * The files sub-page shows the current repair's folder in a file-list frame. It is refused until
 * the repair is saved. On entry the list is stopped, cleared and refilled from the folder named by
 * the repair's DvcID. Leaving it stops the thumbnails and empties the list; detaching also clears
 * the frame's source.
 */
#include "mainwindow/card/filespage.h"

#include "core/dm/repairs.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "coreui/pictures/fram_dbflslst.h"
#include "platform/dataset/datasethelpers.h"

#include <QVBoxLayout>

TCardFilesPage::TCardFilesPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsDvcFoto"), QStringLiteral("Файлы"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    framDBFlsList = new TframDBFlsLst(this);
    framDBFlsList->Settings = &LocalSettings();
    layout->addWidget(framDBFlsList);
}

bool TCardFilesPage::CanEnter()
{
    // Without the repairs module there is nothing to check, so the page may be shown.
    if (!DMRepairs)
        return true;
    try {
        return CheckMasterSaved(DMRepairs->qrDvc, PascalFormat(frm_dm::rs039, {QStringLiteral("\n\r")}), false, frm_dm::rs016);
    } catch (...) {
        // Any exception from the check counts as a refusal, so the page stays hidden.
        return false;
    }
}

void TCardFilesPage::Entered()
{
    // The old list is stopped and cleared first, so files of the previous repair never stay on
    // screen when the new repair has no folder.
    framDBFlsList->SetEnabledState(false);
    framDBFlsList->StopThumbs();
    framDBFlsList->ClearList();
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    const QVariant key = DMRepairs->qrDvc.FieldByName(QStringLiteral("DvcID")).Value();
    if (key.isNull())
        return;
    // The folder is RprDir plus the key and a slash. For DvcID 57 it is RprDir + "57/".
    framDBFlsList->SetFolder(RprDir + QString::number(key.toLongLong()) + QLatin1Char('/'));
    framDBFlsList->FillList();
    framDBFlsList->StartThumbs();
    framDBFlsList->SetEnabledState(true);
}

void TCardFilesPage::Leaving()
{
    framDBFlsList->StopThumbs();
    framDBFlsList->ClearList();
}

void TCardFilesPage::DetachControls()
{
    framDBFlsList->StopThumbs();
    framDBFlsList->ClearList();
    framDBFlsList->ClearSource(2);
}
