#include "mainwindow/card/materialspage.h"

#include "mainwindow/mainpage.h"
#include "mainwindow/rightsgate.h"

TCardMaterialsPage::TCardMaterialsPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsDvcTMC"), QStringLiteral("Материалы"), parent)
{
}

bool TCardMaterialsPage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    return RunKeyCommand(key, Qt::Key_F10, AddRepairMaterialByBarcode);
}

void TCardMaterialsPage::ApplyUserRights()
{
    EnableNamed(*this, "btAddTMC", HeldRight(Rights::AddMaterial));
    EnableNamed(*this, "btRprTMCBC", HeldRight(Rights::AddMaterial));
    EnableNamed(*this, "btEdtTMC", HeldRight(Rights::EditMaterial));
    EnableNamed(*this, "btDelTMC", HeldRight(Rights::DeleteMaterial));
}
