#pragma once
// The main window's reference-book menu (pmHB) and the pages' book picker: each item is a
// command of the registry under its name (miClnt, miSth, ... with the right it needs), opening its
// book with its columns, section, caption and result field and doing what follows it (the card's
// marks, the warehouses of the user, the status views and the list rebuilt); the picker is the
// service PickFromBook. The users window (miUsrs) opens from the same menu.
#include <QObject>
#include <QStringList>

class TfrmHdBk;
class QWidget;

class TReferenceBookMenu : public QObject {
    Q_OBJECT
public:
    explicit TReferenceBookMenu(QWidget& window);

    // The menu items' names, each registered as a command.
    static QStringList ItemNames();

    void miSelfClick();
    void miUsrsClick();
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

    // The statuses book's hook: up (2) and down (3) exchange the order number of the current
    // status with its neighbour's; a row added (4) is put into edit.
    static void DvcStsOrderHook(TfrmHdBk& book, int action);

private:
    void registerCommands();

    QWidget& m_window;  // the main window: the books' owner
};

// Registers the menu's commands and provides the pages' book picker; the menu object lives with
// the window, and its commands and service go with it.
TReferenceBookMenu* InstallReferenceBookMenu(QWidget& window);
