#pragma once
// The pages' one seam to the reference books (first the card's, hence the names): a request
// names the book (flat, tree or the check-box picker) and everything one opening of it needs;
// the reference books provide the service PickFromBook that answers it. While none is provided
// the book buttons stay disabled.
#include "coreui/commands.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class TDataSet;

enum class TCardBookKind {
    Flat,  // a flat list: the chosen row's key
    Tree,  // a tree with folders: the chosen row's key
    CheckList  // the check-box picker: the checked rows' texts, in the picker's order
};

struct TCardBookRequest {
    TDataSet* dataSet = nullptr;  // the table the book shows
    QStringList fields;  // its columns
    QStringList captions;  // their titles
    QString caption;  // the window's caption
    QString section;  // the workplace-settings section of its layout
    QString keyField;  // the result field: its value is the answer
    TCardBookKind kind = TCardBookKind::Flat;
    QVariant initialKey;  // the row chosen when the book opens (Null: none)
    int editRight = -1;  // the right that allows editing the book (-1: as the book decides)
    QString iconField;  // a field holding each row's icon (flat book)
    QString parentField;  // the parent key of a row (tree book)
    QString folderField;  // the folder flag of a row (tree book)
    QString textField;  // the text of a row (check-box picker)
    // Called with each row picked while the book stays open (the works book adds the work to
    // the row being edited, PickForGridRow); the answer is still only the row chosen with OK.
    std::function<void(const QVariant& key)> pick;
};

namespace Services {
// Opens the book and answers: the chosen key, Null when nothing was chosen; for the check-box
// picker a QStringList of the checked texts (empty when cancelled).
inline constexpr TService<QVariant(const TCardBookRequest& request)> PickFromBook{"PickFromBook"};
}  // namespace Services

// The reference books are there to answer.
inline bool BooksAvailable() { return Commands().Has(Services::PickFromBook); }
// The book's answer, as above; Null while no book is there.
inline QVariant PickFromBook(const TCardBookRequest& request)
{
    const auto pick = Commands().Find(Services::PickFromBook);
    return pick ? pick(request) : QVariant();
}
