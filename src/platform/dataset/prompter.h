#pragma once
// Message boxes and questions of the program go through here, so that tests (and a headless
// run) can answer them: install an answerer and no window is shown. The message box itself
// belongs to the window layer, which installs it as the shower; without an answerer or a
// shower a prompt gets its default answer (OK, or No).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation };
enum TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel, mbOKCancel };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TPrompt {
    QString text;
    QString caption;
    TMsgDlgType type = mtInformation;
    TMsgDlgButtons buttons = mbOK;
    // Own captions of the buttons, in their order (Yes then No...); empty: the standard ones.
    QStringList buttonTexts;
    TModalResult defaultButton = mrNone;  // the button Enter presses; none: the first (OK, Yes)
};

// Shows the message (caption: the application's title when empty) and returns the button.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption = QString());
// The same with buttons that say what they do ("Отменить продажу" for Yes, ...), in the order of
// the buttons' kind.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QStringList& buttonTexts);
TModalResult MessageDlg(TPrompt prompt);
// An information box with OK.
void ShowMessage(const QString& text);
// Runs a user's command: an abort ends it quietly, the program's own error is shown in an error
// box (a failure of the database in the user's words, dbbusy.h); true when it ran to its end.
// Other exceptions go on to the caller.
bool RunShowingAppErrors(const std::function<void()>& command);
// The same, with any other exception shown in an error box too.
bool RunShowingErrors(const std::function<void()>& command);

namespace Prompter {
using Answerer = std::function<TModalResult(const TPrompt& prompt)>;
// Replaces the answerer (an empty one shows real message boxes); returns the previous one.
Answerer setAnswerer(Answerer answerer);
// Shows a prompt on screen and returns the button pressed (the window layer's message box).
using Shower = std::function<TModalResult(const TPrompt& prompt)>;
void setShower(Shower shower);
}  // namespace Prompter

// Answers every prompt for its lifetime and records them (tests).
class ScopedPromptAnswerer {
public:
    explicit ScopedPromptAnswerer(TModalResult answer = mrOk);
    explicit ScopedPromptAnswerer(Prompter::Answerer answerer);
    ~ScopedPromptAnswerer();
    ScopedPromptAnswerer(const ScopedPromptAnswerer&) = delete;
    ScopedPromptAnswerer& operator=(const ScopedPromptAnswerer&) = delete;

    const QList<TPrompt>& prompts() const { return m_prompts; }
    void setAnswer(TModalResult answer) { m_answer = answer; }

private:
    Prompter::Answerer m_previous;
    Prompter::Answerer m_custom;
    TModalResult m_answer = mrOk;
    QList<TPrompt> m_prompts;
};
