#pragma once
// A sub-page of the repair card: a widget of its own on the card's page control pcDvc, with
// the small interface of a page: entering and leaving it, the detail rows it keeps (opened with
// the card, posted or cancelled with it), the user's rights on it and what the lock of an
// issued repair leaves alone. Its object name is its name (tsOther, tsWrk, ...). Sub-pages
// never include each other; the card holds them in their order (repaircard.cpp).
#include <QList>
#include <QString>
#include <QWidget>

class TDataSet;

class TCardSubPage : public QWidget {
    Q_OBJECT
public:
    TCardSubPage(const QString& name, const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }

    // ---- the sub-page guard: may it be shown (the files need a saved repair); shown; leaving it.
    virtual bool CanEnter() { return true; }
    virtual void Entered() {}
    virtual void Leaving() {}

    // ---- the card's repair: its detail rows on this page (opened when the card opens, posted
    // or cancelled when it is saved or left), and the page's controls bound while it is open.
    virtual QList<TDataSet*> DetailDataSets() const { return {}; }
    virtual void AttachControls() {}
    virtual void DetachControls() {}
    // Rows the page keeps until they are stored (money taken for a printed receipt), stored
    // before the card is left, whichever way; false when one could not be, and the user was told.
    virtual bool StoreHeldRows() { return true; }

    // ---- rights: the right without which the sub-page is hidden (-1: always shown), what the
    // user's rights change on it, and its controls the lock of an issued repair leaves usable.
    virtual int ViewRight() const { return -1; }
    virtual void ApplyUserRights() {}
    virtual QList<QWidget*> ReadOnlyExceptions() const { return {}; }

    // ---- a key of the card while this sub-page is shown; true when the sub-page used it.
    virtual bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) { return false; }

private:
    QString m_caption;
};
