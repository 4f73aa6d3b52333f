#include "mainwindow/card/materialspage.h"

#include "mainwindow/mainpage.h"

TCardMaterialsPage::TCardMaterialsPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsDvcTMC"), QStringLiteral("Материалы"), parent)
{
}

bool TCardMaterialsPage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    return RunKeyCommand(key, Qt::Key_F10, AddRepairMaterialByBarcode);
}
