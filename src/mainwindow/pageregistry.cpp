/*
 * A placeholder page only carries its name, caption and view right.
 */
#include "mainwindow/pageregistry.h"

TPlaceholderPage::TPlaceholderPage(IMainShell& shell, const QString& name, const QString& caption, int viewRight)
    : TMainPage(shell, name, caption), m_viewRight(viewRight)
{}

void TMainPageRegistry::AddPlaceholder(const char* name, const char* caption, int viewRight)
{
    // The name is read as Latin-1 and the caption as UTF-8; both are copied into the factory, so
    // the char pointers need not outlive the call.
    const QString pageName = QLatin1String(name);
    const QString pageCaption = QString::fromUtf8(caption);
    m_factories.push_back([pageName, pageCaption, viewRight](IMainShell& shell) -> TMainPage* {
        return new TPlaceholderPage(shell, pageName, pageCaption, viewRight);
    });
}
