#pragma once
// The lookup editor: the user picks a record of a lookup list (a client, a device type, a user...)
// by typing part of its shown value or from a drop-down grid, and the chosen key goes into a field
// of another dataset. The stored key (KeyValue) is kept apart from the shown text.
//
// Bindings: LookupSource + LookupField (key) + LookupDisplay (shown fields, "Nm;Adr;Tel") with
// LookupDisplayIndex (the one shown and searched); optionally DataSource + DataField receiving the
// key as text. Typing searches after a pause (SearchDelay, 500 ms), optionally filters the list;
// Enter accepts, Esc goes back to the value at entry; leaving the control checks the text.
//
// TwudloDBEdit binds the text itself to a string field (free text with suggestions from the list);
// the typed text goes into the field when editing is done or the dataset asks for it (post, move).
#include "controls/fielddatalink.h"
#include "controls/wudlolookuppopup.h"
#include "platform/dataset/datasource.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class TwudloCustomDBLookupEdit;

// The text part.
class TEditForDBLookup : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditForDBLookup(TwudloCustomDBLookupEdit* owner);
    // The owner is being destroyed: from now on the text part is a plain line edit, so that the
    // focus leaving it while the owner goes runs none of the owner's handlers.
    void DetachOwner() { m_owner = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TwudloCustomDBLookupEdit* m_owner;
    bool m_nameLooked = false;
};

// The drop-down button; without a glyph it paints its own down arrow.
class TSpeedButtonForDBLookUp : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButtonForDBLookUp(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The editor's two links: the data source receiving the key (or the text), and the list.
class TDataSourceLink : public TFieldDataLink {
    Q_OBJECT
public:
    using TFieldDataLink::TFieldDataLink;
};
class TLookupSourceLink : public TFieldDataLink {
    Q_OBJECT
public:
    using TFieldDataLink::TFieldDataLink;
    bool DataChangeDetached = false;  // the search's own moves do not rewrite the text
};

class TwudloCustomDBLookupEdit : public QWidget {
    Q_OBJECT
    // The one switch that locks the editor (a read-only card locks every data control by it).
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    using TNotifyEvent = std::function<void(TwudloCustomDBLookupEdit& sender)>;
    using TClosePopup = TNotifyEvent;
    // Key down: set key to 0 to consume it.
    using TKeyEvent = std::function<void(TwudloCustomDBLookupEdit& sender, int& key, Qt::KeyboardModifiers shift)>;
    // A typed character ("\r" Enter, "\x1b" Esc included); set it empty to consume it.
    using TUTF8KeyPressEvent = std::function<void(TwudloCustomDBLookupEdit& sender, QString& utf8Key)>;

    explicit TwudloCustomDBLookupEdit(QWidget* parent = nullptr);
    ~TwudloCustomDBLookupEdit() override;

    // ---- lookup list
    TDataSource* LookupSource() const { return m_lookupLink->DataSource(); }
    void SetLookupSource(TDataSource* source);
    QString LookupField() const { return m_lookupField; }
    void SetLookupField(const QString& name);
    QString LookupDisplay() const { return m_lookupDisplay; }
    void SetLookupDisplay(const QString& names);
    int LookupDisplayIndex() const { return m_lookupDisplayIndex; }
    void SetLookupDisplayIndex(int index);
    QStringList DisplayFieldList() const { return m_displayList; }

    // ---- field receiving the key (virtual: TwudloDBEdit binds its text instead)
    virtual TDataSource* DataSource() const { return m_dataLink->DataSource(); }
    virtual void SetDataSource(TDataSource* source);
    virtual QString DataField() const { return m_dataFieldName; }
    virtual void SetDataField(const QString& name);

    // ---- the key
    // The key text as a value; Null (invalid QVariant) when it equals EmptyValue.
    QVariant KeyValue() const;
    void SetKeyValue(const QVariant& value);
    QString KeyText() const { return m_keyText; }
    QString EmptyValue() const { return m_emptyValue; }
    void SetEmptyValue(const QString& value);

    // ---- text
    QString GetText() const;
    // Sets the text without OnSelect; searched like typing (at once when the text part has no focus).
    void SetText(const QString& text);
    void SelectAll();
    // Passes an event to the text part and returns whether it was accepted.
    bool SendToEdit(QEvent* event);
    QString GetDisplayFieldName() const;

    // ---- settings
    QColor EmptyItemColor;  // stored only
    bool DisplayAllFields = false;  // stored only
    bool OnlyFromListValues() const { return m_onlyFromListValues; }
    void SetOnlyFromListValues(bool on);
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool UseFilterFeature() const { return m_popup->UseFilterFeature; }
    void SetUseFilterFeature(bool on) { m_popup->UseFilterFeature = on; }
    // The database's answer whether the list holds the typed text exactly (none: the list is read).
    void SetExactMatchQuery(TExactMatchQuery query) { m_popup->ExactMatchQuery = std::move(query); }
    bool SearchOnlyFromBegin() const { return m_popup->SearchOnlyFromBegin; }
    void SetSearchOnlyFromBegin(bool on) { m_popup->SearchOnlyFromBegin = on; }
    bool FilterOnlyFromBegin() const { return m_popup->FilterOnlyFromBegin; }
    void SetFilterOnlyFromBegin(bool on) { m_popup->FilterOnlyFromBegin = on; }
    int DropDownCount() const { return m_popup->Options().DropDownCount; }
    void SetDropDownCount(int count);
    int DropDownWidth() const { return m_popup->Options().DropDownWidth; }
    void SetDropDownWidth(int width);
    int ButtonWidth() const;
    void SetButtonWidth(int width);
    QIcon Glyph() const;
    void SetGlyph(const QIcon& glyph);
    int NumGlyphs = 1;
    const TPopUpFormOptions& PopUpFormOptions() const { return m_popup->Options(); }
    void SetPopUpFormOptions(const TPopUpFormOptions& options);
    // The pause after the last keystroke before the search runs.
    int SearchDelay() const;
    void SetSearchDelay(int ms);
    // The text part's colour.
    QColor Color() const;
    void SetColor(const QColor& color);

    // ---- state
    bool IsPopupVisible() const;
    bool ExactMatch() const { return m_exactMatch; }
    bool PartialMatch() const { return m_partialMatch; }
    bool SearchPending() const;
    bool LookupFieldsValid() const { return m_lookupFieldsValid; }
    bool DataFieldFound() const { return m_dataField != nullptr; }
    TField* KeyField() const { return m_keyField; }
    TField* DisplayField() const { return m_displayField; }
    // Focused while the popup shows or the text part has the focus.
    bool Focused() const;

    TEditForDBLookup* Edit() const { return m_edit; }
    TSpeedButtonForDBLookUp* Button() const { return m_button; }
    TPopUpForm* PopUp() const { return m_popup; }

    // ---- events
    TFilterRecordEvent OnLookupAcceptRecord;  // per-record test of the list while the popup shows
    TGetCellPropsEvent OnGetGridCellProps;
    TNotifyEvent OnChangedText;
    TNotifyEvent OnChangedKeyValue;
    TNotifyEvent OnChangedDataField;
    TNotifyEvent OnSelect;
    TNotifyEvent OnButtonClick;
    TClosePopup OnClosePopup;
    TUTF8KeyPressEvent OnUTF8KeyPress;
    TKeyEvent OnKeyDown;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnEditingDone;
    TNotifyEvent OnClick;

    // The drop-down button's action: toggles the popup.
    virtual void DropDown();

protected:
    virtual void DoChangedText();
    virtual void DoEditingDone();
    virtual void LookupDataChanged();
    virtual void LookupActiveChanged();

    // Fires an event with a re-entry guard; false when it is already running.
    bool fire(const TNotifyEvent& event, int id);
    bool eventRunning() const { return m_runningEvents != 0; }

    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

    // The text set by the control itself (key read, accepted row, snapshot): no search.
    void setOwnText(const QString& text);
    void setKeyText(const QString& keyText);

private:
    friend class TEditForDBLookup;
    struct Snapshot {
        std::optional<QVariant> value;
        std::optional<QString> text;
        std::optional<bool> strikeOut;
        std::optional<QString> keyText;
        bool empty() const { return !value && !text && !strikeOut && !keyText; }
    };

    // binding
    void bindLookup(bool raiseMissing);
    void checkCircular();
    void bindDataField();
    void readKeyFromField(bool afterRebind);
    void writeDataField();
    bool locateKey(const QString& keyText);
    QString displayValue() const;
    QString currentKeyText() const;
    void updateTextPartState();
    void updateButtonState();
    bool buttonEnabled() const;
    void onDataRecordChanged(TField* field);
    void onLookupRecordChanged();

    // search and keys (wudlodblookupedit_search.cpp)
    void editTextChanged();
    void runSearch();
    bool handleKeyDown(QKeyEvent* event);
    bool handleEnterEsc(int key, bool fromPopup);
    void acceptCurrentRow();
    void takeSnapshot();
    bool revertToSnapshot();
    void leaveCheck(bool fromExit);
    void refreshStrikeOut();
    void showPopup();
    void hidePopup();
    void editEntered();
    void editLeft(Qt::FocusReason reason);

    TEditForDBLookup* m_edit;
    TSpeedButtonForDBLookUp* m_button;
    TPopUpForm* m_popup;
    TLookupSourceLink* m_lookupLink;
    TDataSourceLink* m_dataLink;
    QTimer* m_searchTimer;

    QString m_lookupField;
    QString m_lookupDisplay;
    int m_lookupDisplayIndex = 0;
    QStringList m_displayList;
    QString m_missingName;
    QString m_dataFieldName;
    QString m_emptyValue;
    QString m_keyText;
    TField* m_keyField = nullptr;
    TField* m_displayField = nullptr;
    TField* m_dataField = nullptr;
    bool m_lookupFieldsValid = false;
    bool m_onlyFromListValues = false;
    bool m_directInput = true;
    bool m_readOnly = false;
    bool m_exactMatch = false;
    bool m_partialMatch = false;
    int m_buttonWidth = 0;
    Snapshot m_snapshot;

    // guards
    bool m_settingText = false;  // OnSelect suppressed
    bool m_ownText = false;  // the control sets the text itself: no search
    bool m_writingField = false;  // the field is not read back while written
    bool m_immediateSearch = false;
    bool m_inFocusOut = false;  // editing done is not reported for a focus loss
    bool m_leaving = false;
    bool m_entered = false;  // between entering the text part and leaving it
    int m_runningEvents = 0;
    quint32 m_eventMask = 0;
};

class TwudloDBLookupEdit : public TwudloCustomDBLookupEdit {
    Q_OBJECT
public:
    explicit TwudloDBLookupEdit(QWidget* parent = nullptr) : TwudloCustomDBLookupEdit(parent) {}
};

// The text itself is bound to a string field; the list only suggests texts.
class TwudloDBEdit : public TwudloDBLookupEdit {
    Q_OBJECT
public:
    explicit TwudloDBEdit(QWidget* parent = nullptr);

    TDataSource* DataSource() const override { return m_textLink->DataSource(); }
    void SetDataSource(TDataSource* source) override;
    QString DataField() const override { return m_textLink->DataField(); }
    void SetDataField(const QString& name) override;
    TField* Field() const;

protected:
    void DoChangedText() override;
    void DoEditingDone() override;

private:
    void readTextField();
    // Writes a typed text into the field (the link's update); kept until then.
    void updateData();
    TDataSourceLink* m_textLink;
    bool m_readingField = false;
    bool m_textModified = false;  // typed since the field was last read or written
};
