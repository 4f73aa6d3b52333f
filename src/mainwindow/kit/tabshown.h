#pragma once
// Shows or hides one tab. Qt forgets a hidden tab bar's pending relayout when told again what a
// tab already is, and then keeps a gap where a hidden tab was until a tab is clicked: only a
// change is passed on.
class QTabWidget;

void SetTabShown(QTabWidget& tabs, int index, bool visible);
