#pragma once
// The device-code dialogs in the program: the start creates them (slots frmDID and frmDIDs) and
// they serve the card and the list through the command registry (devicecodeservices.h): the
// card's code field opens the binding dialog (EditDeviceCode), the binding dialog the search
// (FindDeviceCode), and the list's code button and F10 run the search (the command btFndBC).
class TfrmDID;
class TfrmDIDs;

// The binding dialog serves the card: the service EditDeviceCode.
void ProvideDeviceCodeBinding(TfrmDID& binding);
// The search serves the binding dialog and the list: the service FindDeviceCode and the command
// btFndBC.
void ProvideDeviceCodeSearch(TfrmDIDs& search);

// Gives the start its frmDID and frmDIDs windows, serving the card and the list once created.
void InstallDeviceCodeWindows();
