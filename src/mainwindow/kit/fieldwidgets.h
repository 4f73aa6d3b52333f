#pragma once
// Small builders of the pages' controls (first the card's, hence the names): every control gets
// its name, a label names its field (its mnemonic moves there).
#include "controls/wudlodblookupedit.h"

#include <QLabel>
#include <QToolButton>

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QLabel* LabelFor(QWidget* parent, const char* name, const QString& caption, QWidget* field)
{
    auto* label = Named(new QLabel(caption, parent), name);
    QWidget* focusTarget = field;
    if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(field))
        focusTarget = lookup->Edit();
    label->setBuddy(focusTarget);
    return label;
}

inline QToolButton* CardToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

inline TwudloDBLookupEdit* CardLookupEdit(QWidget* parent, const char* name, const char* display, const char* key)
{
    auto* edit = Named(new TwudloDBLookupEdit(parent), name);
    edit->SetLookupField(QLatin1String(key));
    edit->SetLookupDisplay(QLatin1String(display));
    return edit;
}
