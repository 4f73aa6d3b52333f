#pragma once
// The pages' one seam to the reference books (first the card's, hence the names): a request
// names the book (flat, tree or the check-box picker) and everything one opening of it needs;
// the reference-book windows install the picker that answers it. With none installed the book
// buttons stay disabled.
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
    // the row being edited, PickForGridRow); the answer is then the last row picked.
    std::function<void(const QVariant& key)> pick;
};

// Opens the book and answers: the chosen key, Null when nothing was chosen; for the check-box
// picker a QStringList of the checked texts (empty when cancelled).
using TCardBookPicker = std::function<QVariant(const TCardBookRequest& request)>;
