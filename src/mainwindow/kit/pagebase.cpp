/*
 * Sets the page's object name and keeps its shell and caption; both RunKeyCommand overloads count
 * a matching key as used even when nothing runs.
 */
#include "mainwindow/kit/pagebase.h"

#include "coreui/commands.h"

TMainPage::TMainPage(IMainShell& shell, const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_caption(caption)
{
    setObjectName(name);
}

bool RunKeyCommand(int key, int commandKey, const std::function<void()>& command)
{
    if (key != commandKey)
        return false;
    // With an empty command the key is still reported as used.
    if (command)
        command();
    return true;
}

bool RunKeyCommand(int key, int commandKey, const QString& commandName)
{
    if (key != commandKey)
        return false;
    Commands().Run(commandName);
    return true;
}
