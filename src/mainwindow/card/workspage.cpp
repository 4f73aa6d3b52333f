#include "mainwindow/card/workspage.h"

#include "controls/wudlodbgrid.h"
#include "mainwindow/rightsgate.h"
#include "mainwindow/shared.h"

TCardWorksPage::TCardWorksPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsWrk"), QStringLiteral("Работы"), parent) {}

void TCardWorksPage::ApplyUserRights()
{
    EnableNamed(*this, "btAddWrk", HeldRight(Rights::AddWork));
    EnableNamed(*this, "btEdtWrk", HeldRight(Rights::EditWork));
    EnableNamed(*this, "btDelWrk", HeldRight(Rights::DeleteWork));
    // The performer column of the works.
    if (auto* works = findChild<TCustomWudloDBGrid*>(QStringLiteral("dbgDvcWrk")))
        if (TwudloColumn* performer = FindColumnByFieldName(*works, QStringLiteral("luPrfm")))
            performer->SetReadOnly(!HeldRight(Rights::WorkPerformer));
}
