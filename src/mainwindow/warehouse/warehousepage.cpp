#include "mainwindow/warehouse/warehousepage.h"

#include "core/dm/money.h"
#include "core/dm/warehouse.h"
#include "core/waitscope.h"
#include "platform/dataset/datasethelpers.h"

TWarehousePage::TWarehousePage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsTMC"), QStringLiteral("Склад")) {}

QList<TDataSet*> TWarehousePage::DocumentParts() const
{
    QList<TDataSet*> parts;
    if (DMWarehouse)
        parts << &DMWarehouse->qrTMCDocLst;
    if (DMMoney)
        parts << &DMMoney->qrTMCDoc_Csh;
    return parts;
}

bool TWarehousePage::CanLeave(const TPageChange&)
{
    // The document is stored part by part; a part that fails keeps the page.
    return StorePendingEdits();
}

bool TWarehousePage::StorePendingEdits()
{
    for (TDataSet* part : DocumentParts())
        if (!PostIfEditingEx(*part))
            return false;
    return true;
}

bool TWarehousePage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    return RunKeyCommand(key, Qt::Key_F10, AddDocumentRowByBarcode);
}

void TWarehousePage::ApplyUserRights(bool)
{
    // The warehouses the user may work with.
    if (DMWarehouse && DMWarehouse->tbSthWithUsrPrm.Active())
        DMWarehouse->tbSthWithUsrPrm.Refresh();
}

void TWarehousePage::PostPendingEdits(int& progress)
{
    for (TDataSet* part : DocumentParts())
        PostIfEditing(*part);
    TWaitScope::Progress(progress, 25);
}
