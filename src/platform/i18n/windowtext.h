#pragma once
// Window texts (captions, hints, titles) are written in Russian in the code and translated by
// their text. Most are translated in the widget once, before it is first shown (the window
// translator of the core); texts that a control reads each time it paints them (the titles of
// grid columns) or that the code sets while the window is on screen go through WindowText().
#include <QString>

#include <functional>

namespace WindowTexts {
using Translator = std::function<QString(const QString& text)>;
// The interface language's window translator; an empty one leaves texts as written.
void setTranslator(Translator translator);
}  // namespace WindowTexts

// The text in the interface language: its translation, or the text itself when there is none.
QString WindowText(const QString& text);
