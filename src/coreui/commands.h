#pragma once
// The program's one registry of commands. A module registers its named commands (btPrn,
// tbCfg, miClnt, ...) with what they run, when they may run and the right they need; menus,
// tool buttons, shortcuts and the rights gating read the registry instead of being filled by
// hand. A control bound to a command that no module registered is disabled and says why in
// its tool tip.
//
// Services are commands that take arguments and answer (SelectGoods, PickFromBook): a module
// provides one under its typed name; a caller asks whether it is there and calls it.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <map>

class QAbstractButton;
class QAction;
class QShortcut;
class QWidget;

// One command: what runs, whether it may run now (empty: whenever it is registered), the right
// the user needs (-1: none) and its key.
struct TCommandSpec {
    std::function<void()> run;
    std::function<bool()> enabled;
    int right = -1;
    QKeySequence shortcut;
};

// A service's typed name: TService<QVariant(const TCardBookRequest&)> PickFromBook{"PickFromBook"}.
template <typename Signature>
struct TService;
template <typename Result, typename... Args>
struct TService<Result(Args...)> {
    using Function = std::function<Result(Args...)>;
    const char* name;
};

class TCommandRegistry : public QObject {
    Q_OBJECT
public:
    // Why a command can't run now.
    enum class TState { Enabled, NotRegistered, NoRight, NotNow };

    static TCommandRegistry& Instance();

    // Registers a command (replacing one of that name); with an owner it goes with the owner.
    void Register(const QString& name, TCommandSpec spec, QObject* owner = nullptr);
    void Unregister(const QString& name);
    bool IsRegistered(const QString& name) const;
    TState State(const QString& name) const;
    bool Enabled(const QString& name) const { return State(name) == TState::Enabled; }
    // Runs the command when it may run now; false otherwise (nothing happens then).
    bool Run(const QString& name);
    // The right the command needs (-1: none or not registered).
    int Right(const QString& name) const;

    // What the control's window does around a command it runs (the print button stores the
    // pending edits first); run runs the command.
    using TRunAround = std::function<void(const std::function<void()>& run)>;
    // A button or a menu item runs the command when clicked (inside around, when given); its
    // enabled state and tool tip follow the command (the tool tip it had is kept as the first
    // line).
    void Bind(QAbstractButton* button, const QString& name, TRunAround around = {});
    void Bind(QAction* action, const QString& name, TRunAround around = {});
    // The registered commands' keys work in the window (made again when commands change); a key
    // does what the command's bound control does around it.
    void InstallShortcuts(QWidget* window);
    // Enables the bound controls again (the user's rights or a command's state changed).
    void Update();

    template <typename Result, typename... Args>
    void Provide(const TService<Result(Args...)>& service, typename TService<Result(Args...)>::Function function,
                 QObject* owner = nullptr)
    {
        provide(QString::fromLatin1(service.name), std::any(std::move(function)), owner);
    }
    template <typename Result, typename... Args>
    bool Has(const TService<Result(Args...)>& service) const
    {
        return m_services.count(QString::fromLatin1(service.name)) > 0;
    }
    // The service's function, empty when no module provides it.
    template <typename Result, typename... Args>
    typename TService<Result(Args...)>::Function Find(const TService<Result(Args...)>& service) const
    {
        const auto found = m_services.find(QString::fromLatin1(service.name));
        if (found == m_services.end())
            return {};
        return std::any_cast<typename TService<Result(Args...)>::Function>(found->second.function);
    }
    void Withdraw(const char* serviceName);

    // The tool tip's line that says why a command is disabled (empty when it is enabled).
    static QString DisabledReason(TState state);

signals:
    // A command or service was registered or removed.
    void Changed();

private:
    struct Entry {
        TCommandSpec spec;
        QPointer<QObject> owner;
        QObject* ownerAddress = nullptr;  // null: registered for good
    };
    struct Service {
        std::any function;
        QPointer<QObject> owner;
        QObject* ownerAddress = nullptr;
    };
    struct Binding {
        QPointer<QObject> control;  // a QAbstractButton or a QAction
        QString name;
        QString toolTip;  // the control's own
        bool toolTipFromText = false;  // a menu item's tip is its text, in the language it shows
        TRunAround around;  // the window's part (the command's key does it too)
    };
    TCommandRegistry() = default;
    void provide(const QString& name, std::any function, QObject* owner);
    void runAround(const QString& name, const TRunAround& around);
    void runKey(const QString& name);
    void dropGone();
    void apply(const Binding& binding) const;
    void remakeShortcuts();

    std::map<QString, Entry> m_commands;
    std::map<QString, Service> m_services;
    QList<Binding> m_bindings;
    QList<QPointer<QWidget>> m_shortcutWindows;
    QList<QPointer<QShortcut>> m_shortcuts;
};

inline TCommandRegistry& Commands() { return TCommandRegistry::Instance(); }
