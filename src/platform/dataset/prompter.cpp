/*
 * Routes every message box through two process-wide function slots: an answerer, installed by
 * tests, always wins over the shower that the window layer installs. With neither installed, mbOK
 * and mbOKCancel return mrOk and the question kinds return mrNo. ScopedPromptAnswerer swaps its
 * own answerer in and puts the previous one back when it ends. The Run helpers turn exceptions
 * into error boxes.
 */
#include "prompter.h"

#include "platform/dataset/dbbusy.h"
#include "platform/errors.h"

#include <QGuiApplication>
#include <QList>

namespace {
// A function-local static is built on first use, whatever order static objects are initialised in.
Prompter::Answerer& answerer()
{
    static Prompter::Answerer a;
    return a;
}

Prompter::Shower& shower()
{
    static Prompter::Shower s;
    return s;
}
}  // namespace

TModalResult MessageDlg(TPrompt prompt)
{
    const TMsgDlgButtons buttons = prompt.buttons;
    // Filled before the answerer is asked, so answerers see the application's title too.
    if (prompt.caption.isEmpty())
        prompt.caption = QGuiApplication::applicationDisplayName();
    if (answerer())
        return answerer()(prompt);
    // mbYesNo and mbYesNoCancel get mrNo when nobody can answer.
    if (!shower())
        return buttons == mbOK || buttons == mbOKCancel ? mrOk : mrNo;  // no screen: nobody to ask
    return shower()(prompt);
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption)
{
    return MessageDlg(TPrompt{text, caption, type, buttons, {}});
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QStringList& buttonTexts)
{
    return MessageDlg(TPrompt{text, QString(), type, buttons, buttonTexts});
}

void ShowMessage(const QString& text) { MessageDlg(text, mtInformation, mbOK); }

Prompter::Answerer Prompter::setAnswerer(Answerer a)
{
    Answerer previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}

void Prompter::setShower(Shower s) { shower() = std::move(s); }

ScopedPromptAnswerer::ScopedPromptAnswerer(TModalResult answer) : m_answer(answer)
{
    // The lambda captures this; scopes must end in the reverse order of their creation for each
    // one to restore the answerer it replaced.
    m_previous = Prompter::setAnswerer([this](const TPrompt& p) {
        m_prompts.append(p);
        return m_answer;
    });
}

ScopedPromptAnswerer::ScopedPromptAnswerer(Prompter::Answerer custom) : m_custom(std::move(custom))
{
    m_previous = Prompter::setAnswerer([this](const TPrompt& p) {
        m_prompts.append(p);
        return m_custom(p);
    });
}

ScopedPromptAnswerer::~ScopedPromptAnswerer() { Prompter::setAnswerer(std::move(m_previous)); }

bool RunShowingAppErrors(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const EAppError& e) {
        MessageDlg(ErrorText(e), mtError, mbOK);
        return false;
    }
}

bool RunShowingErrors(const std::function<void()>& command)
{
    try {
        // Aborts and the program's own errors are already handled inside; only other
        // std::exception types reach the handler below, and anything not derived from
        // std::exception still propagates.
        return RunShowingAppErrors(command);
    } catch (const std::exception& e) {
        MessageDlg(ErrorText(e), mtError, mbOK);
        return false;
    }
}
