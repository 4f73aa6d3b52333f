/*
 * Holds the base main-window page, which keeps the shell and caption and uses the page name as its
 * object name, and the placeholder page, which adds a view right. It also holds a key dispatcher
 * and the registry step that adds a placeholder factory.
 */
#include "mainwindow/mainpage.h"

TMainPage::TMainPage(IMainShell& shell, const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_caption(caption)
{
    setObjectName(name);
}

TPlaceholderPage::TPlaceholderPage(IMainShell& shell, const QString& name, const QString& caption, int viewRight)
    : TMainPage(shell, name, caption), m_viewRight(viewRight)
{}

bool RunKeyCommand(int key, int commandKey, const std::function<void()>& command)
{
    // A matching key counts as handled even when no command is given.
    if (key != commandKey)
        return false;
    if (command)
        command();
    return true;
}

void TMainPageRegistry::AddPlaceholder(const char* name, const char* caption, int viewRight)
{
    const QString pageName = QLatin1String(name);
    const QString pageCaption = QString::fromUtf8(caption);
    m_factories.push_back([pageName, pageCaption, viewRight](IMainShell& shell) -> TMainPage* {
        return new TPlaceholderPage(shell, pageName, pageCaption, viewRight);
    });
}
