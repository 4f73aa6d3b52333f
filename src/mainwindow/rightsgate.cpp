#include "mainwindow/rightsgate.h"

#include <QAction>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QWidget>

const QList<TRightsGate>& RightsGates()
{
    using namespace Rights;
    static const QList<TRightsGate> gates{
        // 1: the repair's number and date, the private notes (the report designer, the users
        // and the settings are commands that declare their rights where they are registered;
        // the buttons of the works and the statuses follow their rights in their grid pages)
        {1, nullptr, "edN", RepairDateAndNumber, true},
        {1, nullptr, "deDt", RepairDateAndNumber, true},
        {1, nullptr, "dbmPNts", PrivateNotes, true},
        // 3: the copies of the print dialog (the warehouses book of step 7 is a command of the
        // reference books, registered with its right)
        {3, "frmPrn", "seCps", PrintCopies, true},
        // 10: the repair's materials, repairer and branch; the user filters' branch and repairers
        {10, nullptr, "btAddTMC", AddMaterial, true},
        {10, nullptr, "btRprTMCBC", AddMaterial, true},
        {10, nullptr, "btEdtTMC", EditMaterial, true},
        {10, nullptr, "btDelTMC", DeleteMaterial, true},
        {10, nullptr, "lcbMstr", RepairMaster, true},
        {10, nullptr, "lcbSubDiv", OwnBranchOnly, false},
        {10, "frmExtFltrCfg", "lcbSubDiv", OwnBranchOnly, false},
        {10, "frmExtFltrCfg", "btSubDiv_Clear", OwnBranchOnly, false},
        {10, "frmExtFltrCfg", "clmMstr", OwnRepairsOnly, false},
        // 14: the card's client fields (the clients book is a command of the reference books)
        {14, nullptr, "leClntNm", ClientsBook, true},
        {14, nullptr, "leClntAdr", ClientsBook, true},
        {14, nullptr, "leClntTel", ClientsBook, true},
        {14, nullptr, "leClntEml", ClientsBook, true},
        {14, nullptr, "btClntFind", ClientsBook, true},
        {14, nullptr, "btClntFromHB", ClientsBook, true},
    };
    return gates;
}

QString RightsGateTarget(const TRightsGate& gate)
{
    const QString name = QLatin1String(gate.name);
    return gate.window ? QLatin1String(gate.window) + QLatin1Char('.') + name : name;
}

QStringList ApplyRightsGates(QWidget& mainWindow, int step)
{
    // The gated controls of the step, found in one walk of each window's objects: the main
    // window holds thousands, and a walk for each control made every login wait for them.
    QSet<QString> wanted;
    for (const TRightsGate& gate : RightsGates())
        if (gate.step == step)
            wanted.insert(QLatin1String(gate.name));
    QHash<QWidget*, QMultiHash<QString, QObject*>> named;  // per window, its wanted objects by name
    const auto objectsOf = [&](QWidget* root) -> const QMultiHash<QString, QObject*>& {
        auto it = named.find(root);
        if (it != named.end())
            return *it;
        QMultiHash<QString, QObject*> byName;
        for (QObject* object : root->findChildren<QObject*>())
            if (wanted.contains(object->objectName()) && (object->isWidgetType() || qobject_cast<QAction*>(object)))
                byName.insert(object->objectName(), object);
        return *named.insert(root, byName);
    };
    QStringList missing;
    for (const TRightsGate& gate : RightsGates()) {
        if (gate.step != step)
            continue;
        QWidget* root = gate.window ? NamedWindow(gate.window) : &mainWindow;
        const QList<QObject*> targets = root ? objectsOf(root).values(QLatin1String(gate.name)) : QList<QObject*>();
        if (targets.isEmpty()) {
            missing << RightsGateTarget(gate);
            continue;
        }
        const bool enabled = HeldRight(gate.right) == gate.enabledWithRight;
        for (QObject* target : targets) {
            if (target->isWidgetType())
                static_cast<QWidget*>(target)->setEnabled(enabled);
            else
                static_cast<QAction*>(target)->setEnabled(enabled);
        }
    }
    return missing;
}
