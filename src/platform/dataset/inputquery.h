#pragma once
// A one-line input box (caption, prompt, value) asked through the same seam as the message
// boxes: tests (and a headless run) answer it with a text or Cancel; the window layer installs
// the real box as the shower. Without an answerer or a shower the box counts as cancelled.
#include "platform/dataset/prompter.h"

#include <QList>
#include <QString>
#include <functional>

// The value goes in as the proposed text and comes back as the typed one; false on Cancel
// (the value is then unchanged).
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

namespace Prompter {
// Gets the prompt (text = prompt, caption, value = the proposed text), may change value, and
// returns mrOk to accept it.
using InputAnswerer = std::function<TModalResult(const TPrompt& prompt, QString& value)>;
InputAnswerer setInputAnswerer(InputAnswerer answerer);
using InputShower = std::function<TModalResult(const TPrompt& prompt, QString& value)>;
void setInputShower(InputShower shower);
}  // namespace Prompter

// Answers every input box for its lifetime with a text (OK) or Cancel, and records the prompts
// with the text each one proposed.
class ScopedInputAnswerer {
public:
    // OK with the text typed.
    explicit ScopedInputAnswerer(const QString& typed);
    // Cancel.
    ScopedInputAnswerer();
    ~ScopedInputAnswerer();
    ScopedInputAnswerer(const ScopedInputAnswerer&) = delete;
    ScopedInputAnswerer& operator=(const ScopedInputAnswerer&) = delete;

    struct Asked {
        TPrompt prompt;
        QString proposed;
    };
    const QList<Asked>& asked() const { return m_asked; }

private:
    void install();
    Prompter::InputAnswerer m_previous;
    bool m_accept = false;
    QString m_typed;
    QList<Asked> m_asked;
};
