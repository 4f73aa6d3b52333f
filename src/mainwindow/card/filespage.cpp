#include "mainwindow/card/filespage.h"

#include "core/dm/repairs.h"
#include "core/frm_dm_rs.h"
#include "core/pascalformat.h"
#include "platform/dataset/datasethelpers.h"

TCardFilesPage::TCardFilesPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsDvcFoto"), QStringLiteral("Файлы"), parent) {}

bool TCardFilesPage::CanEnter()
{
    if (!DMRepairs)
        return true;
    try {
        return CheckMasterSaved(DMRepairs->qrDvc, PascalFormat(frm_dm::rs039, {QStringLiteral("\n\r")}), false, frm_dm::rs016);
    } catch (...) {
        return false;
    }
}
