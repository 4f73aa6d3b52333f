#pragma once

#include <QString>

class QWidget;

// The text of the label whose buddy the widget is (or, given, a part inside it), its mnemonic's
// '&' taken out: the name a user knows the field by. Labels are looked for beside the widget,
// among its parent's children; empty when none labels it.
QString BuddyLabelText(const QWidget& widget, const QWidget* part = nullptr);
