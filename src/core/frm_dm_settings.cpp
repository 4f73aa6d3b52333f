// The program settings kept in the one row of Cfg, and repair numbering.
#include "frm_dm.h"

#include "core/docnumbering.h"
#include "core/gunit.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/hzdataset.h"

void TDM::LoadCfgFromDB(bool reopen)
{
    if (reopen) {
        tbCfg.Close();
        tbCfg.Open();  // its after-open loads the settings
        return;
    }
    SharedSettings().setText(tbCfg.Active() && !tbCfg.IsEmpty() ? tbCfg.FieldByName(QStringLiteral("Data")).AsString() : QString());
}

void TDM::SaveCfgToDB()
{
    if (!DB.isOpen() || DBReadOnly || !tbCfg.Active())
        return;
    tbCfg.Edit();
    tbCfg.FieldByName(QStringLiteral("Data")).AsString() = SharedSettings().text();
    tbCfg.Post();
}

QString TDM::GetNewDocN()
{
    // The counter is drawn in one write transaction; a failure to store it is reported like any
    // failed write of the data module and the number built from the value read is still used.
    const QString number = ::GetNewDocN(DB, SharedSettings(), [this](const EAppError& e) {
        ReportWriteFailure(tbCfg, e.message());
    });
    RefreshIfActive(tbCfg);
    return number;
}
