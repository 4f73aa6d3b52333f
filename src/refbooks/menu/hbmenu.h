#pragma once
// The main window's reference-book menu (pmHB) and the repair card's book picker: each item opens
// its book with its columns, section, caption and result field, and does what follows it (the
// card's marks, the warehouses of the user, the status views and the list rebuilt).
#include <QObject>
#include <QPointer>
#include <functional>

class QString;
class TfrmHdBk;
class TfrmMain;

class TReferenceBookMenu : public QObject {
    Q_OBJECT
public:
    explicit TReferenceBookMenu(TfrmMain& window);

    // Runs the menu item of that name ("miClnt" ...); false for a name it does not serve.
    bool Run(const QString& item);

    void miSelfClick();
    void miDvcStsClick();
    void miMdlDocClick();
    void miClntClick();
    void miBrndClick();
    void miDevTpClick();
    void miSthClick();
    void miDestPayClick();
    void miCmplClick();
    void miADtClick();
    void miLblsClick();
    void miSNBLstClick();
    void miDmgClick();
    void miNtsClick();
    void miUntClick();
    void miTMCClick();
    void miWrkClick();

    // Pieces that come with other windows: the users window (miUsrs) and the value list of an
    // additional-data item (the "Значения..." column of miADt). Unset, miUsrs does nothing and
    // miADt opens without that column.
    std::function<void()> ShowUsrs;
    std::function<void()> ShowADtValHB;

    // The statuses book's hook: up (2) and down (3) exchange the order number of the current
    // status with its neighbour's; a row added (4) is put into edit.
    static void DvcStsOrderHook(TfrmHdBk& book, int action);

private:
    TfrmMain& m_window;
};

// Installs the menu's command and the card's book picker into the main window; the menu object
// lives with the window.
TReferenceBookMenu* InstallReferenceBookMenu(TfrmMain& window);
