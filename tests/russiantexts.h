#pragma once
// The texts of windows that are still Russian in an English session: captions, hints, titles,
// tabs, menu items, list items and column titles of widgets and their actions. Data read from the database
// shown in data labels is not a caption and is left out.
#include "controls/dbfieldwidgets.h"
#include "coreui/potranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBox>
#include <QtDebug>

namespace {
bool hasCyrillic(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

QString pathOf(const QObject* object)
{
    QStringList names;
    for (const QObject* o = object; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return names.join(QLatin1Char('/'));
}

// Gathers the captions of widgets and actions that still hold Cyrillic letters.
class RussianTexts {
public:
    void addWidgetTree(QWidget* root)
    {
        addWidget(root);
        for (QWidget* child : root->findChildren<QWidget*>())
            addWidget(child);
    }
    void addWidget(QWidget* w)
    {
        // A widget whose texts are data (a status name, a language named in its own words).
        if (w->property(DataTextProperty).toBool())
            return;
        const QString where = pathOf(w);
        check(where, "title", w->windowTitle());
        check(where, "tool tip", w->toolTip());
        check(where, "status tip", w->statusTip());
        check(where, "what's this", w->whatsThis());
        check(where, "accessible name", w->accessibleName());
        // A data label shows a field of the database.
        if (auto* label = qobject_cast<QLabel*>(w); label && !qobject_cast<TDBText*>(w))
            check(where, "text", label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            check(where, "text", button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w))
            check(where, "title", group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            check(where, "placeholder", edit->placeholderText());
        if (auto* menu = qobject_cast<QMenu*>(w))
            check(where, "menu title", menu->title());
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                check(where, "tab", bar->tabText(i));
                check(where, "tab tool tip", bar->tabToolTip(i));
            }
        }
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                check(where, "list item", list->itemText(i));
        }
        if (auto* box = qobject_cast<QToolBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                check(where, "item", box->itemText(i));
        }
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
            const int count =
                header->orientation() == Qt::Horizontal ? header->model()->columnCount() : header->model()->rowCount();
            for (int i = 0; i < count; ++i)
                check(where, "column title", header->model()->headerData(i, header->orientation()).toString());
        }
        for (QAction* action : w->actions())
            addAction(where, action);
    }
    void addAction(const QString& owner, QAction* action)
    {
        const QString where =
            owner + QStringLiteral(" action ") + (action->objectName().isEmpty() ? action->text() : action->objectName());
        check(where, "text", action->text());
        check(where, "tool tip", action->toolTip());
        check(where, "status tip", action->statusTip());
    }

    const QStringList& found() const { return m_found; }
    // Each text on its own line (a failure message alone would be cut short).
    QString report() const
    {
        for (const QString& entry : m_found)
            qWarning().noquote() << "still Russian:" << entry;
        return QStringLiteral("%1 texts still Russian, the first: %2").arg(m_found.size()).arg(m_found.value(0));
    }

private:
    void check(const QString& where, const char* kind, const QString& text)
    {
        const QString entry = where + QStringLiteral(" [") + QLatin1String(kind) + QStringLiteral("] ") + text;
        if (hasCyrillic(text) && !m_found.contains(entry))
            m_found << entry;
    }
    QStringList m_found;
};
}  // namespace
