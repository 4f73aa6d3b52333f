#include "mainwindow/card/moneypage.h"

TCardMoneyPage::TCardMoneyPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsDvcCsh"), QStringLiteral("Касса"), parent) {}

QList<QWidget*> TCardMoneyPage::ReadOnlyExceptions() const
{
    if (QWidget* link = findChild<QWidget*>(QStringLiteral("lcbLnk")))
        return {link};
    return {};
}
