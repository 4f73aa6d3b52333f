/*
 * Shows a titled box of radio buttons kept in one exclusive button group, where each button's id
 * is its position in the item list, so the group's checked id is the value. SetItems replaces the
 * buttons, the constructor's lambda turns each new tick into itemIndexChanged, and SetItemIndex
 * either ticks a button or clears the tick.
 */
#include "refbooks/cfg/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent), m_group(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    // idToggled fires for the button losing its tick as well as for the one gaining it; only the
    // gaining one is reported, so each change emits once.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    for (QAbstractButton* button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    // The ids restart at 0 so that they match the new list's indexes: items {"a","b"} give ids 0
    // and 1.
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        button->setObjectName(objectName() + QLatin1Char('_') + QString::number(i));
        m_group->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TRadioGroup::Count() const { return int(m_group->buttons().size()); }

QRadioButton* TRadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(m_group->button(index)); }

int TRadioGroup::ItemIndex() const { return m_group->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    // An index with no button, such as -1, falls through to clearing the tick.
    if (QAbstractButton* button = m_group->button(index)) {
        button->setChecked(true);
        return;
    }
    // None ticked: the group lets go of its one ticked button only while it is not exclusive.
    if (QAbstractButton* ticked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        ticked->setChecked(false);
        m_group->setExclusive(true);
    }
}
