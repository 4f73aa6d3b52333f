#pragma once
// The device-code dialogs in the program: the start creates them (slots frmDID and frmDIDs)
// and connects them to the main window: the card's code field opens the binding dialog, the
// list's code button and F10 open the search, and the dialogs reach the list and the card
// through their host (devicecodehost.h).
class TfrmMain;

// Connects the main window and the two dialogs (frmDID, frmDIDs).
void ConnectDeviceCodeWindows(TfrmMain& window);

// Gives the start its frmDID and frmDIDs windows.
void InstallDeviceCodeWindows();
