#pragma once
// The busy window as the rules and windows use it. The window itself belongs to the window
// layer, which installs it here when it is created; without one every call does nothing, so
// the rules run headless.
//
// TWaitScope is the one way to use it: a scope shows the window with a text and hides it
// completely when it ends, however it ends; AroundDialog keeps the window out of the way of a
// question or a window of the user and brings it back as it was.
#include <QString>
#include <utility>

// What the window layer's busy window offers (its calls nest; Hide(false) ends every level).
class IBusyWindow {
public:
    virtual ~IBusyWindow() = default;
    virtual void Show(const QString& text) = 0;  // starts a wait or nests in one; appears after a delay
    virtual void ShowNow() = 0;  // a pending window appears at once
    virtual void Hide(bool nested) = 0;  // one level (nested) or the whole wait
    virtual void Progress(int& position, int delta) = 0;
    virtual void SetProgress(int value) = 0;
    virtual int GetProgress() const = 0;
    virtual bool Shown() const = 0;  // on screen
    virtual bool Pending() const = 0;  // a wait whose window has not appeared yet
    virtual QString Text() const = 0;
};

// The installed busy window, null without one.
IBusyWindow* BusyWindow();
void SetBusyWindow(IBusyWindow* window);

class TWaitScope {
public:
    // Shows the busy window with the text; at once with showNow, else after the window's delay.
    explicit TWaitScope(const QString& text, bool showNow = false);
    // The wait ends completely (every level), also when the scope is left by an exception.
    ~TWaitScope();
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;

    // position := min(position + delta, 100), shown on the window's bar.
    static void Progress(int& position, int delta);
    // Hides the busy window completely (before a message that ends the operation).
    static void Hide();

    // Runs a dialog (a question, a window of the user) with the busy window hidden, and brings
    // the window back as it was: its text and progress, on screen or still pending.
    template <typename Dialog>
    static decltype(auto) AroundDialog(Dialog&& dialog)
    {
        const Paused paused;
        return std::forward<Dialog>(dialog)();
    }

private:
    class Paused {
    public:
        Paused();
        ~Paused();
        Paused(const Paused&) = delete;
        Paused& operator=(const Paused&) = delete;

    private:
        bool m_shown = false;
        bool m_pending = false;
        QString m_text;
        int m_progress = 0;
    };
};
