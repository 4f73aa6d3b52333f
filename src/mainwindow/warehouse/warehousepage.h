#pragma once
// The warehouse page tsTMC ("Склад"), shown with right 20: the warehouse documents. The page
// is built by the warehouse's own issue; what is here is what the rest of the window relies
// on: the document is stored, part by part, when the page is left and with the pending edits.
#include "core/usrprm.h"
#include "mainwindow/mainpage.h"

#include <QList>
#include <functional>

class TDataSet;

class TWarehousePage : public TMainPage {
    Q_OBJECT
public:
    explicit TWarehousePage(IMainShell& shell);

    // Adds a document row found by its barcode (F10); installed with the warehouse's commands.
    std::function<void()> AddDocumentRowByBarcode;

    // The parts of the warehouse document, posted in this order: the document list, its money
    // (its rows follow the list when the page adds them).
    QList<TDataSet*> DocumentParts() const;

    int ViewRight() const override { return Rights::ViewWarehouse; }
    bool CanLeave(const TPageChange& change) override;
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void ApplyUserRights(bool newUser) override;
    void PostPendingEdits(int& progress) override;
    bool StorePendingEdits() override;
};
