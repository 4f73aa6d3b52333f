#pragma once
// The card's first sub-page tsOther ("Разное"): the declared and found damages, the complect
// (one item a line, kept in the repair's Cmpl) and the status history of the repair.
#include "mainwindow/card/cardsubpage.h"

class QListWidget;
class TDBMemo;

class TCardOtherPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardOtherPage(QWidget* parent = nullptr);

    TDBMemo *mDmg = nullptr, *mFDmg = nullptr;
    QListWidget* lbCmpl = nullptr;

    // The complect as the repair stores it: the items joined by line breaks.
    QString ComplectText() const;
    void SetComplectText(const QString& text);
    // The notes memo has the focus (F10 belongs to it there).
    bool NotesHaveFocus() const;

    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void Leaving() override;
    void ApplyUserRights() override;
};
