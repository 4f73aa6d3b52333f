#pragma once
// The popup of the lookup editor: a frameless stay-on-top window under the editor with a grid over
// the lookup list. It never takes the keyboard focus, so typing goes on in the editor while it
// shows. It holds the state of the search (the search text and settings) and, while it shows, the
// record filter that replaces the lookup list's own (see TLookupFilterGuard).
#include "platform/dataset/datasetmodel.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>

class QLabel;
class TLookupFilterGuard;

enum TPopUpGridOption {
    pfgIndicator = 0x1,
    pfgColLines = 0x2,
    pfgRowLines = 0x4,
    pfgColumnResize = 0x8,
    pfgColumnMove = 0x10,
};
Q_DECLARE_FLAGS(TPopUpGridOptions, TPopUpGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPopUpGridOptions)

enum TPopUpBorderStyle { bsNone, bsSingle };
enum TPopUpTitleStyle { tsLazarus, tsStandard, tsNative };

struct TPopUpColumnTitle {
    Qt::Orientation Orientation = Qt::Horizontal;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment Layout = Qt::AlignVCenter;
    QString Caption;
    QColor Color;  // invalid: the palette's button colour
};

// One explicit popup column.
struct TPopUpColumn {
    QString FieldName;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor Color;  // invalid: the window colour
    QString DisplayFormat;  // numbers and dates, as TField::DisplayFormat
    QFont Font;
    bool HasFont = false;  // false: the grid's font
    QString ValueChecked;  // shown as a check mark when the value equals it
    QString ValueUnchecked;
    int SizePriority = 1;
    int Width = 65;  // 0: the grid's default
    TPopUpColumnTitle Title;
    // Name shown in a designer: "FieldName -> Caption" when a caption is set.
    QString DisplayName() const;
};
using TPopUpFormColumns = QList<TPopUpColumn>;

// Colours or font of one cell, asked while painting; the dataset reads the painted row.
using TGetCellPropsEvent = std::function<void(TField& field, QFont& font, QColor& background)>;

// Whether the lookup list holds a record whose searched value equals the text as the search
// compares it (case ignored, Ё as Е), asked of the database: a search for an exact match then
// reads the list no further than its first match when there is none. Never asked for an empty text.
using TExactMatchQuery = std::function<bool(const QString& text)>;

// The look of the popup (the editor's PopUpFormOptions).
struct TPopUpFormOptions {
    QColor AlternateColor;  // invalid: no alternating rows
    QColor Color;  // invalid: the window colour
    bool AutoFillColumns = false;
    bool AutoSort = false;
    TPopUpBorderStyle BorderStyle = bsNone;
    TPopUpFormColumns Columns;
    int DropDownCount = 8;
    int DropDownWidth = 0;
    TPopUpGridOptions Options = TPopUpGridOptions(pfgColLines | pfgRowLines);
    bool ShowTitles = false;
    bool TitleButtons = false;
    TPopUpTitleStyle TitleStyle = tsLazarus;
    TGetCellPropsEvent OnGetCellProps;
};

// The popup grid's model: the dataset's rows with the explicit columns' titles and looks.
class TPopUpGridModel : public TDataSetModel {
    Q_OBJECT
public:
    // Follows the dataset through a source of its own, so that the model outlives the editor's
    // lookup source.
    TPopUpGridModel(TDataSet& dataSet, QObject* parent);
    void setColumns(const TPopUpFormColumns& columns) { m_columns = columns; }
    void setLook(const TPopUpFormOptions& options);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TPopUpColumn* column(int section) const;
    TPopUpFormColumns m_columns;
    QColor m_color;
    QColor m_alternateColor;
    TGetCellPropsEvent m_onGetCellProps;
};

class TPopUpGrid : public QTableView {
    Q_OBJECT
public:
    explicit TPopUpGrid(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_source; }
    TPopUpGridModel* gridModel() const { return m_model; }
    // One column per name; explicit columns, when given, replace the names.
    void SetDisplayColumns(const QStringList& names, const TPopUpFormColumns& columns);
    QStringList ColumnFieldNames() const { return m_fieldNames; }
    int ColumnCount() const { return int(m_fieldNames.size()); }

    // The column searched and filtered (the editor's LookupDisplayIndex).
    int SearchColumnIndex() const { return m_searchColumn; }
    void SetSearchColumnIndex(int index) { m_searchColumn = index; }
    QString SearchFieldName() const;
    TField* SearchField() const;

    int DefaultRowHeight() const;
    bool ShowTitles() const;
    void ApplyOptions(const TPopUpFormOptions& options);

signals:
    void acceptRequested();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_pressedRow = -1;  // the row a left button went down on, -1 none
    void followCurrentRow(int row);
    void rebindModel();
    // The view shows the model while the list is on screen (rebindModel).
    void bindView();
    void updateRowHeight();

    QPointer<TDataSource> m_source;
    TPopUpGridModel* m_model = nullptr;
    QStringList m_fieldNames;
    TPopUpFormColumns m_columns;
    TPopUpFormOptions m_options;
    int m_searchColumn = 0;
    bool m_following = false;
    QMetaObject::Connection m_sourceChanged;
    QMetaObject::Connection m_sourceDestroyed;
};

class TPopUpForm : public QFrame {
    Q_OBJECT
public:
    // The popup belongs to `control` (the editor) and is destroyed with it.
    explicit TPopUpForm(QWidget* control);
    ~TPopUpForm() override;

    QWidget* Control() const { return m_control; }
    TPopUpGrid* Grid() const { return m_grid; }
    QLabel* HourGlass() const { return m_hourGlass; }

    const TPopUpFormOptions& Options() const { return m_options; }
    void SetOptions(const TPopUpFormOptions& options);  // applies them to the grid
    void SetLookupSource(TDataSource* source);
    void SetDisplayColumns(const QStringList& names);
    void SetSearchColumnIndex(int index) { m_grid->SetSearchColumnIndex(index); }

    // Search and filter settings (copies of the editor's).
    bool UseFilterFeature = false;
    bool SearchOnlyFromBegin = true;
    bool FilterOnlyFromBegin = false;
    TFilterRecordEvent OnLookupAcceptRecord;
    // Asked before a search for an exact match reads the list (see TExactMatchQuery).
    TExactMatchQuery ExactMatchQuery;

    QString SearchText() const { return m_searchText; }
    // Moves the lookup list to the record the text names (filtering it first while the popup's
    // filter is installed). Returns whether any record matched; *exact: whether it matched exactly.
    bool Search(const QString& text, bool exactAsked, bool* exact = nullptr);
    bool FilterInstalled() const;

    void ShowPopup();
    void HidePopup();
    bool Showing() const { return m_showing; }  // inside ShowPopup
    void ShowHourGlass(bool on);
    bool HourGlassShown() const;

    // Rows of height for a DropDownCount: count + 2, one more with titles; 10 (11) for count <= 0.
    static int RowsForCount(int dropDownCount, bool showTitles);
    // Where the popup goes for the control: under it, or above it when it would pass the screen.
    QRect PopupGeometry() const;

signals:
    void accepted();
    void cancelled();
    void shown();
    void closed();
    // A mouse button was pressed outside the popup and its control.
    void outsidePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A click on the hour glass: the popup gives way and the click goes to the control beneath.
    bool passClickBeneath(QMouseEvent* event);
    bool acceptRecord(TDataSet& dataSet);
    void installFilter();
    void restoreFilter();
    void watchMouse(bool on);
    TDataSet* lookupDataSet() const;

    QPointer<QWidget> m_control;
    TPopUpFormOptions m_options;
    QFrame* m_panel;
    TPopUpGrid* m_grid;
    QLabel* m_hourGlass;
    QString m_searchText;
    QString m_foldedSearchText;
    std::unique_ptr<TLookupFilterGuard> m_filterGuard;
    bool m_showing = false;
    bool m_watching = false;
    bool m_clickPassed = false;  // the release of a click passed beneath is no longer ours
    QPointer<QWidget> m_returnActivationTo;
};
