/*
 * Keeps the installed busy window in a file-level pointer, and every call checks it for null
 * first. Without a window, TWaitScope does nothing except Progress, which still advances the
 * position. Paused saves the window's text, progress and visibility, hides it, and restores it
 * when destroyed.
 */
#include "waitscope.h"

#include <QtGlobal>

namespace {
IBusyWindow* g_window = nullptr;
}

IBusyWindow* BusyWindow() { return g_window; }
void SetBusyWindow(IBusyWindow* window) { g_window = window; }

TWaitScope::TWaitScope(const QString& text, bool showNow)
{
    if (IBusyWindow* window = BusyWindow()) {
        window->Show(text);
        if (showNow)
            window->ShowNow();
    }
}

TWaitScope::~TWaitScope() { Hide(); }

void TWaitScope::Progress(int& position, int delta)
{
    if (IBusyWindow* window = BusyWindow())
        window->Progress(position, delta);
    else
        position = qMin(position + delta, 100);
}

void TWaitScope::Hide()
{
    if (IBusyWindow* window = BusyWindow())
        window->Hide(false);
}

TWaitScope::Paused::Paused()
{
    IBusyWindow* window = BusyWindow();
    if (!window)
        return;
    m_shown = window->Shown();
    // Pending counts only when not on screen, so restoring decides between ShowNow and the delayed
    // show.
    m_pending = window->Pending() && !m_shown;
    if (!m_shown && !m_pending)
        return;
    m_text = window->Text();
    m_progress = window->GetProgress();
    window->Hide(false);
}

TWaitScope::Paused::~Paused()
{
    IBusyWindow* window = BusyWindow();
    if (!window || (!m_shown && !m_pending))
        return;
    window->Show(m_text);
    if (m_shown)
        window->ShowNow();
    // The saved progress is clamped to 0–255 before it is restored.
    window->SetProgress(qBound(0, m_progress, 255));
}
