#pragma once
// The quick search of the reference books: the link label lbFind pops up pmFind, the list of the
// grid's columns; choosing one names it in the label and binds the lookup editor to it, which
// then searches that column anywhere in its text. A data or calculated field is searched in the
// book's dataset itself (choosing a row moves the book to it), a lookup field in its lookup list.
#include "platform/dataset/datasource.h"

#include <QObject>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QWidget;
class TField;
class TwudloCustomDBLookupEdit;
class TwudloDBLookupEdit;

class TBookQuickSearch : public QObject {
    Q_OBJECT
public:
    // The controls are created on parent; the editor gets the name given.
    TBookQuickSearch(QWidget* parent, const QString& editName);
    ~TBookQuickSearch() override;

    QWidget* pnlFind = nullptr;
    QLabel* lbFind = nullptr;
    QLabel* lbFind1 = nullptr;
    TwudloDBLookupEdit* lcbFind = nullptr;
    QMenu* pmFind = nullptr;
    TDataSource ds_lcb;

    // Set by the book for an opening.
    TDataSet* DataSet = nullptr;
    QString KeyField;  // the key of the book's own rows
    // The label's text for a chosen column's caption.
    std::function<QString(const QString& caption)> LabelText;
    // The field of the column an item stands for (its tag).
    std::function<TField*(int tag)> FieldOfTag;
    // After the search popup closed, with the field searched (null when unbound).
    std::function<void(TField* field)> OnClosed;

    // Hides the three controls and empties the list; the editor lets go of its list.
    void Clear();
    void AddItem(const QString& caption, int tag);
    bool HasItems() const;
    // Shows the controls and chooses the first column.
    void ShowAndActivateFirst();
    // The column chosen: its tag (-1 none).
    int ActiveTag() const { return m_activeTag; }
    void Activate(QAction* item);
    // Pops the column list up (a click on the label, or its link by keyboard).
    void PopupColumns();

private:
    void bindTo(TField* field);
    void setVisible(bool visible);

    int m_activeTag = -1;
    TField* m_field = nullptr;
};
