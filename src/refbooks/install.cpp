/*
 * Registers one creation slot with the start-up for each of the four reference-book windows. Each
 * slot creates its window on the main form and keeps it in that window's global pointer.
 */
#include "refbooks/install.h"

#include "coreui/startup.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/frm_usrs.h"
#include "refbooks/selinhbfrm.h"

void InstallReferenceBookWindows(std::function<void(QWidget* mainForm)> mainFormReady)
{
    Startup::SetCreationSlot(QStringLiteral("frmHdBk"), [] {
        frmHdBk = new TfrmHdBk(Startup::MainForm());
        return frmHdBk.data();
    });
    // The slot keeps its own copy of mainFormReady and calls it only after the tree book exists;
    // an empty function is skipped.
    Startup::SetCreationSlot(QStringLiteral("frmTreeHB"), [mainFormReady] {
        frmTreeHB = new TfrmTreeHB(Startup::MainForm());
        if (mainFormReady)
            mainFormReady(Startup::MainForm());
        return frmTreeHB.data();
    });
    Startup::SetCreationSlot(QStringLiteral("frmUsrs"), [] {
        frmUsrs = new TfrmUsrs(Startup::MainForm());
        return frmUsrs.data();
    });
    Startup::SetCreationSlot(QStringLiteral("frmHBChkBxs"), [] {
        frmHBChkBxs = new TfrmHBChkBxs(Startup::MainForm());
        return frmHBChkBxs.data();
    });
}
