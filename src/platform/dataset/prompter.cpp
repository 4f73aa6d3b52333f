#include "prompter.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>

namespace {
Prompter::Answerer& answerer()
{
    static Prompter::Answerer a;
    return a;
}

TModalResult showBox(const TPrompt& p)
{
    QMessageBox box;
    box.setWindowTitle(p.caption);
    box.setText(p.text);
    switch (p.type) {
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    }
    switch (p.buttons) {
    case mbOK: box.setStandardButtons(QMessageBox::Ok); break;
    case mbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case mbYesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case mbOKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Cancel: return mrCancel;
    default: return p.buttons == mbOK ? mrOk : mrCancel;
    }
}
}  // namespace

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption)
{
    TPrompt prompt{text, caption, type, buttons};
    if (prompt.caption.isEmpty())
        prompt.caption = QGuiApplication::applicationDisplayName();
    if (answerer())
        return answerer()(prompt);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return buttons == mbOK || buttons == mbOKCancel ? mrOk : mrNo;  // no screen: nobody to ask
    return showBox(prompt);
}

void ShowMessage(const QString& text) { MessageDlg(text, mtInformation, mbOK); }

Prompter::Answerer Prompter::setAnswerer(Answerer a)
{
    Answerer previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}

ScopedPromptAnswerer::ScopedPromptAnswerer(TModalResult answer) : m_answer(answer)
{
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
