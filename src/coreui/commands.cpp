/*
 * Keeps the process-wide registry of named commands and services, and keeps bound buttons, actions
 * and shortcuts in step with it. An entry may have an owner object whose destruction removes it.
 * Each command change rebuilds the shortcuts, reapplies every binding's enabled state and tip, and
 * emits Changed. State checks registration first, then the user's right, then the command's
 * enabled predicate. Controls and windows are held by QPointer, and destroyed ones are dropped
 * before each pass.
 */
#include "coreui/commands.h"

#include "core/usrprm.h"
#include "platform/i18n/resourcestring.h"
#include "platform/i18n/windowtext.h"

#include <QAbstractButton>
#include <QAction>
#include <QShortcut>
#include <QWidget>

VLBRK_RESOURCESTRING(commands, rs001, "Недоступно: эта функция не входит в программу на этом компьютере.")
VLBRK_RESOURCESTRING(commands, rs002, "Недоступно: у пользователя нет на это права.")
VLBRK_RESOURCESTRING(commands, rs003, "Недоступно сейчас.")

TCommandRegistry& TCommandRegistry::Instance()
{
    static TCommandRegistry* registry = new TCommandRegistry;  // as long as the process
    return *registry;
}

void TCommandRegistry::Register(const QString& name, TCommandSpec spec, QObject* owner)
{
    // The owner is stored twice: as a pointer that becomes null and as a plain address that stays
    // comparable after destruction.
    m_commands[name] = Entry{std::move(spec), owner, owner};
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, name, owner] {
            const auto found = m_commands.find(name);
            // If the name was registered again under another owner, the old owner's destruction
            // finds a different address and leaves the new entry alone.
            if (found != m_commands.end() && found->second.ownerAddress == owner)
                Unregister(name);
        });
    remakeShortcuts();
    Update();
    emit Changed();
}

void TCommandRegistry::Unregister(const QString& name)
{
    if (m_commands.erase(name) == 0)
        return;
    remakeShortcuts();
    Update();
    emit Changed();
}

bool TCommandRegistry::IsRegistered(const QString& name) const
{
    const auto found = m_commands.find(name);
    // An owned entry whose owner is already gone counts as unregistered; an entry without an owner
    // always counts.
    return found != m_commands.end() && (!found->second.ownerAddress || found->second.owner);
}

TCommandRegistry::TState TCommandRegistry::State(const QString& name) const
{
    if (!IsRegistered(name))
        return TState::NotRegistered;
    const TCommandSpec& spec = m_commands.at(name).spec;
    // A negative right needs no check; because the right is tested first, a user without it gets
    // NoRight even when the command would also be NotNow.
    if (spec.right >= 0 && !CurrentUserRights->GetPrm(spec.right))
        return TState::NoRight;
    if (spec.enabled && !spec.enabled())
        return TState::NotNow;
    return TState::Enabled;
}

bool TCommandRegistry::Run(const QString& name)
{
    if (!Enabled(name))
        return false;
    // A copy: the command may register or remove commands while it runs.
    const std::function<void()> run = m_commands.at(name).spec.run;
    // A command registered with an empty run still reports true.
    if (run)
        run();
    return true;
}

// Unregistered commands give -1, the same as a command that needs no right.
int TCommandRegistry::Right(const QString& name) const { return IsRegistered(name) ? m_commands.at(name).spec.right : -1; }

QString TCommandRegistry::DisabledReason(TState state)
{
    // In the interface language: the catalogue knows the texts, as it knows the windows' texts.
    switch (state) {
    case TState::NotRegistered:
        return WindowText(commands::rs001);
    case TState::NoRight:
        return WindowText(commands::rs002);
    case TState::NotNow:
        return WindowText(commands::rs003);
    case TState::Enabled:
        break;
    }
    return QString();
}

void TCommandRegistry::Bind(QAbstractButton* button, const QString& name, TRunAround around)
{
    if (!button)
        return;
    // The tooltip at bind time is kept as the base, because apply overwrites the control's own
    // tooltip each time.
    m_bindings << Binding{button, name, button->toolTip(), false, around};
    connect(button, &QAbstractButton::clicked, this, [this, name, around] { runAround(name, around); });
    apply(m_bindings.last());
}

namespace {
// A menu item's tip when it has none of its own: its text without the mnemonic marks and the
// dots (as Qt derives it).
QString tipOfText(QString text)
{
    // The dots are removed first; removing an ampersand shifts the next character into place and
    // the loop skips it, so "&&Print" becomes "&Print".
    text.remove(QStringLiteral("..."));
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    return text.trimmed();
}
}  // namespace

void TCommandRegistry::Bind(QAction* action, const QString& name, TRunAround around)
{
    if (!action)
        return;
    // If the action's tip is the one derived from its text, later tips follow the current text;
    // for example "&Save..." gives "Save".
    m_bindings << Binding{action, name, action->toolTip(), action->toolTip() == tipOfText(action->text()), around};
    connect(action, &QAction::triggered, this, [this, name, around] { runAround(name, around); });
    apply(m_bindings.last());
}

void TCommandRegistry::runAround(const QString& name, const TRunAround& around)
{
    // With a wrapper, Enabled is checked before the wrapper runs, and Run checks again inside it.
    if (!around) {
        Run(name);
        return;
    }
    // A control is clicked only while enabled, but the command may have gone meanwhile.
    if (Enabled(name))
        around([this, name] { Run(name); });
}

void TCommandRegistry::apply(const Binding& binding) const
{
    const TState state = State(binding.name);
    const bool enabled = state == TState::Enabled;
    // The control's own tip in the interface language (the window translator has seen only the
    // tip this composes).
    auto* action = qobject_cast<QAction*>(binding.control.data());
    QString tip = binding.toolTipFromText && action ? tipOfText(action->text()) : WindowText(binding.toolTip);
    // The reason goes alone, or on a new line after the base tip.
    if (!enabled)
        tip = tip.isEmpty() ? DisabledReason(state) : tip + QLatin1Char('\n') + DisabledReason(state);
    // Buttons are tested first; a destroyed control matches neither branch.
    if (auto* button = qobject_cast<QAbstractButton*>(binding.control.data())) {
        button->setEnabled(enabled);
        button->setToolTip(tip);
    } else if (action) {
        action->setEnabled(enabled);
        action->setToolTip(tip);
    }
}

void TCommandRegistry::dropGone()
{
    m_bindings.removeIf([](const Binding& binding) { return !binding.control; });
}

void TCommandRegistry::Update()
{
    dropGone();
    for (const Binding& binding : std::as_const(m_bindings))
        apply(binding);
}

void TCommandRegistry::InstallShortcuts(QWidget* window)
{
    if (!window || m_shortcutWindows.contains(window))
        return;
    m_shortcutWindows << window;
    remakeShortcuts();
}

void TCommandRegistry::remakeShortcuts()
{
    // Every shortcut is deleted and rebuilt for each window and each command with a key; for
    // example, two windows and three keyed commands give six shortcuts.
    for (const QPointer<QShortcut>& shortcut : std::as_const(m_shortcuts))
        delete shortcut.data();
    m_shortcuts.clear();
    m_shortcutWindows.removeIf([](const QPointer<QWidget>& window) { return !window; });
    for (const QPointer<QWidget>& window : std::as_const(m_shortcutWindows))
        for (const auto& [name, entry] : m_commands) {
            if (entry.spec.shortcut.isEmpty())
                continue;
            auto* shortcut = new QShortcut(entry.spec.shortcut, window.data());
            // The key fires only while its own window is active.
            shortcut->setContext(Qt::WindowShortcut);
            // The structured binding is copied into the lambda by an init-capture.
            connect(shortcut, &QShortcut::activated, this, [this, name = name] { runKey(name); });
            m_shortcuts << shortcut;
        }
}

void TCommandRegistry::runKey(const QString& name)
{
    dropGone();
    for (const Binding& binding : std::as_const(m_bindings))
        if (binding.name == name && binding.around) {
            runAround(name, binding.around);
            return;
        }
    Run(name);
}

void TCommandRegistry::provide(const QString& name, std::any function, QObject* owner)
{
    // Providing a name again replaces the earlier service and its owner.
    m_services[name] = Service{std::move(function), owner, owner};
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, name, owner] {
            const auto found = m_services.find(name);
            if (found != m_services.end() && found->second.ownerAddress == owner) {
                m_services.erase(found);
                emit Changed();
            }
        });
    // Bindings are reapplied but shortcuts are not rebuilt; services have no keys.
    Update();
    emit Changed();
}

void TCommandRegistry::Withdraw(const char* serviceName)
{
    // Removal ignores the owner, and Changed is emitted only if something was removed.
    if (m_services.erase(QString::fromLatin1(serviceName)) > 0)
        emit Changed();
}
