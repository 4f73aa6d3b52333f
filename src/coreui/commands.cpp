#include "coreui/commands.h"

#include "core/usrprm.h"
#include "platform/i18n/resourcestring.h"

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
    m_commands[name] = Entry{std::move(spec), owner, owner};
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, name, owner] {
            const auto found = m_commands.find(name);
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
    return found != m_commands.end() && (!found->second.ownerAddress || found->second.owner);
}

TCommandRegistry::TState TCommandRegistry::State(const QString& name) const
{
    if (!IsRegistered(name))
        return TState::NotRegistered;
    const TCommandSpec& spec = m_commands.at(name).spec;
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
    if (run)
        run();
    return true;
}

int TCommandRegistry::Right(const QString& name) const { return IsRegistered(name) ? m_commands.at(name).spec.right : -1; }

QString TCommandRegistry::DisabledReason(TState state)
{
    switch (state) {
    case TState::NotRegistered:
        return commands::rs001;
    case TState::NoRight:
        return commands::rs002;
    case TState::NotNow:
        return commands::rs003;
    case TState::Enabled:
        break;
    }
    return QString();
}

void TCommandRegistry::Bind(QAbstractButton* button, const QString& name)
{
    if (!button)
        return;
    m_bindings << Binding{button, name, button->toolTip()};
    connect(button, &QAbstractButton::clicked, this, [this, name] { Run(name); });
    apply(m_bindings.last());
}

void TCommandRegistry::Bind(QAction* action, const QString& name)
{
    if (!action)
        return;
    m_bindings << Binding{action, name, action->toolTip()};
    connect(action, &QAction::triggered, this, [this, name] { Run(name); });
    apply(m_bindings.last());
}

void TCommandRegistry::apply(const Binding& binding) const
{
    const TState state = State(binding.name);
    const bool enabled = state == TState::Enabled;
    QString tip = binding.toolTip;
    if (!enabled)
        tip = tip.isEmpty() ? DisabledReason(state) : tip + QLatin1Char('\n') + DisabledReason(state);
    if (auto* button = qobject_cast<QAbstractButton*>(binding.control.data())) {
        button->setEnabled(enabled);
        button->setToolTip(tip);
    } else if (auto* action = qobject_cast<QAction*>(binding.control.data())) {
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
    for (const QPointer<QShortcut>& shortcut : std::as_const(m_shortcuts))
        delete shortcut.data();
    m_shortcuts.clear();
    m_shortcutWindows.removeIf([](const QPointer<QWidget>& window) { return !window; });
    for (const QPointer<QWidget>& window : std::as_const(m_shortcutWindows))
        for (const auto& [name, entry] : m_commands) {
            if (entry.spec.shortcut.isEmpty())
                continue;
            auto* shortcut = new QShortcut(entry.spec.shortcut, window.data());
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, name = name] { Run(name); });
            m_shortcuts << shortcut;
        }
}

void TCommandRegistry::provide(const QString& name, std::any function, QObject* owner)
{
    m_services[name] = Service{std::move(function), owner, owner};
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, name, owner] {
            const auto found = m_services.find(name);
            if (found != m_services.end() && found->second.ownerAddress == owner) {
                m_services.erase(found);
                emit Changed();
            }
        });
    Update();
    emit Changed();
}

void TCommandRegistry::Withdraw(const char* serviceName)
{
    if (m_services.erase(QString::fromLatin1(serviceName)) > 0)
        emit Changed();
}
