/*
 * Asks for one line of text through two replaceable hooks. An installed answerer is asked in place
 * of the shower. ScopedInputAnswerer installs an answerer for its own lifetime, records every
 * prompt it receives, and then puts the previous answerer back.
 */
#include "inputquery.h"

#include <QGuiApplication>

namespace {
Prompter::InputAnswerer& inputAnswerer()
{
    static Prompter::InputAnswerer a;
    return a;
}

Prompter::InputShower& inputShower()
{
    static Prompter::InputShower s;
    return s;
}
}  // namespace

// value changes only on mrOk. With neither hook installed the result stays mrCancel, so the call
// returns false and leaves value as it was.
bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    TPrompt p{prompt, caption, mtConfirmation, mbOKCancel, {}};
    if (p.caption.isEmpty())
        p.caption = QGuiApplication::applicationDisplayName();
    QString typed = value;
    TModalResult result = mrCancel;
    if (inputAnswerer())
        result = inputAnswerer()(p, typed);
    else if (inputShower())
        result = inputShower()(p, typed);  // no screen and no answerer: nobody to ask
    if (result != mrOk)
        return false;
    value = typed;
    return true;
}

Prompter::InputAnswerer Prompter::setInputAnswerer(InputAnswerer a)
{
    // The previous answerer is handed back so that nested installers can each restore their
    // predecessor.
    InputAnswerer previous = std::move(inputAnswerer());
    inputAnswerer() = std::move(a);
    return previous;
}

void Prompter::setInputShower(InputShower s) { inputShower() = std::move(s); }

ScopedInputAnswerer::ScopedInputAnswerer(const QString& typed) : m_accept(true), m_typed(typed) { install(); }

ScopedInputAnswerer::ScopedInputAnswerer() { install(); }

void ScopedInputAnswerer::install()
{
    // The lambda captures this, so the object must outlive its installation; the destructor
    // uninstalls it.
    m_previous = Prompter::setInputAnswerer([this](const TPrompt& p, QString& value) {
        m_asked.append({p, value});
        if (!m_accept)
            return mrCancel;
        value = m_typed;
        return mrOk;
    });
}

ScopedInputAnswerer::~ScopedInputAnswerer() { Prompter::setInputAnswerer(std::move(m_previous)); }
