#include "mainwindow/shop/shoppage.h"

TShopPage::TShopPage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsShop"), QStringLiteral("Магазин")) {}

bool TShopPage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    return RunKeyCommand(key, Qt::Key_F10, QStringLiteral("btShopFindBC"));
}
