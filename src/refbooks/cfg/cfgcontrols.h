#pragma once
// The settings shown in a window's controls and taken back from them, setting by setting through
// the settings table (CfgSettingKeys): each setting's control is found by its name. A check box
// holds a yes/no setting; a spin box, a drop-down list (its item index), a radio group (its
// ticked button) or a lookup editor (its key, 0 for none) a number; a line edit a text; a lookup
// editor a key (Null for none). A control named as several radio buttons ("rbLngEN;rbLngRU;...")
// holds 1, 2, 3 ... for the one ticked and 0 for none. Settings without such a control in the
// window are left alone.
class QWidget;
class TCfgSettings;

void ShowSettingsInControls(const TCfgSettings& cfg, QWidget& window);
// Texts are taken without blanks at their ends (the settings can't keep them), but a password's
// exactly as typed.
void TakeSettingsFromControls(TCfgSettings& cfg, QWidget& window);
