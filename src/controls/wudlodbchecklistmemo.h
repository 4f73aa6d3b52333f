#pragma once
// A choice of several records of a list, held as a comma-separated list of their integer keys
// (Value). A read-only memo shows the chosen names separated by "; "; the button opens a dialog
// with a check-box grid over the list.
#include "controls/wudlodbgrid.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class TFieldDataLink;
class QPushButton;
class QToolButton;

// The list grid of the dialog: a check column and the name column; a click toggles a row.
class TwudloDBCheckListMemo_List : public TwudloDBGrid {
    Q_OBJECT
public:
    explicit TwudloDBCheckListMemo_List(QWidget* parent = nullptr);
    void SetListField(const QString& keyField, const QString& listField);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool rowPaintedSelected(int row, bool viewSelected) const override { return false; }
    bool indicatorTicks() const override { return false; }
};

class TDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogForm(QWidget* parent = nullptr);
    TwudloDBCheckListMemo_List* Grid() const { return m_grid; }
    QPushButton* OkButton() const { return m_ok; }

private:
    TwudloDBCheckListMemo_List* m_grid;
    QPushButton* m_ok;
};

class TwudloDBCheckListMemo : public QWidget {
    Q_OBJECT
public:
    explicit TwudloDBCheckListMemo(QWidget* parent = nullptr);
    ~TwudloDBCheckListMemo() override;

    TDataSource* ListSource() const;
    void SetListSource(TDataSource* source);
    QString ListField() const { return m_listField; }
    void SetListField(const QString& name);
    QString KeyField() const { return m_keyField; }
    void SetKeyField(const QString& name);

    // The keys of the chosen records ("3,7"), in the order they were chosen.
    QString Value();
    void SetValue(const QString& value);

    bool Enabled() const;
    void SetEnabled(bool enabled);

    QPlainTextEdit* Memo() const { return m_memo; }
    QToolButton* Button() const { return m_button; }
    TDialogForm* Dialog() const { return m_dialog; }
    // The button: the dialog over the list; the shown names follow what was chosen in it.
    void ButtonClick();

    QSize sizeHint() const override;

protected:
    // The button follows the enabling of the memo and of the windows it lies in.
    void changeEvent(QEvent* event) override;

private:
    bool linkActive() const;
    void updateButton();

    TFieldDataLink* m_listLink;
    QString m_listField;
    QString m_keyField;
    QPlainTextEdit* m_memo;
    QToolButton* m_button;
    TDialogForm* m_dialog;
};
