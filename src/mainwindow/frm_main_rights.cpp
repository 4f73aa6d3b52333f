// The user's rights applied to the main window. This is the one place that does it: controls
// that later parts of the window add are found by their names, so their rights apply as soon
// as they exist.
#include "frm_main.h"

#include "controls/wudlodbgrid.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/usrprm.h"

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

namespace {
bool held(int right) { return CurrentUserRights->GetPrm(right); }

// Enables every control or menu item of that name on the window.
void enableNamed(QWidget& window, const char* name, bool enabled)
{
    const QString objectName = QLatin1String(name);
    for (QWidget* w : window.findChildren<QWidget*>(objectName))
        w->setEnabled(enabled);
    for (QAction* a : window.findChildren<QAction*>(objectName))
        a->setEnabled(enabled);
}

// Shows or hides a page of whichever tab control holds it; the active page moves first.
void showPage(QWidget& window, const char* name, bool visible, QWidget* fallback)
{
    QWidget* page = window.findChild<QWidget*>(QLatin1String(name));
    if (!page)
        return;
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        const int index = tabs->indexOf(page);
        if (index < 0)
            continue;
        if (!visible && tabs->currentWidget() == page) {
            QWidget* target = fallback && tabs->indexOf(fallback) >= 0 ? fallback : tabs->widget(0);
            if (auto* pc = qobject_cast<TwudloPageControl*>(tabs))
                pc->SetActivePage(target);
            else
                tabs->setCurrentWidget(target);
        }
        tabs->setTabVisible(index, visible);
    }
}

QString restrictionValue(const QVariant& key)
{
    const QString text = key.isValid() && !key.isNull() ? QString::number(key.toLongLong()) : QStringLiteral("0");
    return text == QLatin1String("0") ? QStringLiteral("%") : text;
}
}  // namespace

void TfrmMain::ApplyUserRights(bool newUser)
{
    QWidget& w = *this;
    // 1. Commands and card fields.
    enableNamed(w, "btEdRpt", held(2));
    enableNamed(w, "miUsrs", held(0));
    enableNamed(w, "tbCfg", held(8));
    enableNamed(w, "edN", held(9));
    enableNamed(w, "deDt", held(9));
    enableNamed(w, "dbmPNts", held(23));
    enableNamed(w, "btAddWrk", held(10));
    enableNamed(w, "btEdtWrk", held(11));
    enableNamed(w, "btDelWrk", held(12));
    enableNamed(w, "btAddSts", held(13));
    enableNamed(w, "btEdtSts", held(14));
    enableNamed(w, "btDelSts", held(15));

    // 2. Caption with the user.
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - [") + CurrentUserName + QLatin1Char(']'));

    // 4., 5. Notification, warehouse and money pages.
    QWidget* tsOther = findChild<QWidget*>(QStringLiteral("tsOther"));
    showPage(w, "tsNtf", held(19), tsDvcLst);
    showPage(w, "tsDvcNtf", held(19), tsOther);
    showPage(w, "tsTMC", held(20), tsDvcLst);
    showPage(w, "tsCsh", held(26), tsDvcLst);
    showPage(w, "tsDvcCsh", held(26), tsOther);
    showPage(w, "tsTMCDocMny", held(26), nullptr);

    // 6. Warehouses the user may work with.
    if (DM && DM->tbSthWithUsrPrm.Active())
        DM->tbSthWithUsrPrm.Refresh();

    // 7. Warehouses reference book.
    enableNamed(w, "miSth", held(21));

    // 8. Materials of a repair can be changed while a warehouse allows the write-off to a repair.
    if (DM)
        DM->ApplyWarehouseOpRights();

    // 9. Performer column of the card's works.
    if (auto* works = findChild<TCustomWudloDBGrid*>(QStringLiteral("dbgDvcWrk")))
        if (TwudloColumn* performer = FindColumnByFieldName(*works, QStringLiteral("luPrfm")))
            performer->SetReadOnly(!held(30));

    // 10. Materials of the card, repairer, branch.
    enableNamed(w, "btAddTMC", held(32));
    enableNamed(w, "btRprTMCBC", held(32));
    enableNamed(w, "btEdtTMC", held(33));
    enableNamed(w, "btDelTMC", held(34));
    enableNamed(w, "lcbMstr", held(35));
    enableNamed(w, "lcbSubDiv", !held(41));

    // 11., 12. Branch and repairer restrictions of the lists.
    bool restrictionChanged = false;
    if (DM) {
        const QString subDiv = held(41) ? restrictionValue(DM->GetUsrSubDiv(DM->GetUsrID(CurrentUserName)))
                                        : QStringLiteral("%");
        const QString master = held(42) ? restrictionValue(DM->GetUsrID(CurrentUserName)) : QStringLiteral("%");
        for (const auto& [param, value] : {std::pair{QStringLiteral("pSubDiv"), subDiv}, std::pair{QStringLiteral("pMstr"), master}}) {
            if (DM->qrDvc.ParamByName(param).Value.toString() == value)
                continue;
            restrictionChanged = true;
            for (TQuery* query : std::initializer_list<TQuery*>{&DM->qrDvc, &DM->qrTMCDocLst, &DM->qrTMCDoc_Dvc})
                query->FindOrAddParam(param).Value = value;
        }
    }

    // 13. Back to the list; the lists follow the new restrictions.
    if ((restrictionChanged || newUser) && pcMain->ActivePage() == tsDvc) {
        pcMain->SetActivePage(tsDvcLst);
        dbgDvc->setFocus();
    }
    if (restrictionChanged && DM) {
        if (DM->qrDvc.Active())
            RefreshRepairList();
        for (TQuery* query : std::initializer_list<TQuery*>{&DM->qrTMCDocLst, &DM->qrTMCDoc_Dvc})
            if (query->Active())
                query->Refresh();
        if (!newUser && btExtFltr->isChecked() && Commands.RefreshUserFilterCounts)
            Commands.RefreshUserFilterCounts();
    }

    // 14. Clients reference book and the card's client fields.
    for (const char* name : {"leClntNm", "leClntAdr", "leClntTel", "leClntEml", "btClntFind", "btClntFromHB", "miClnt"})
        enableNamed(w, name, held(43));

    // 15. The new user's list filters.
    if (newUser && DM && DM->tbUsr.Active()) {
        bool fltrOn = false;
        int height = 0;
        DM->LoadUsrFltrCfg(CurrentUserName, fltrOn, height);
        btExtFltr->setChecked(fltrOn);
        if (height > 0)
            sbxExtFltr->setMinimumHeight(0), sbxExtFltr->resize(sbxExtFltr->width(), height);
        RepairListFilterChanged(btExtFltr, false);
    }
}
