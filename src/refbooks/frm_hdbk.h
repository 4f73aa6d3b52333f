#pragma once
// The flat reference book: every flat list of the program (clients, units, branches, makers,
// statuses...) is kept and chosen from here. The caller hands it a dataset and the columns to
// show; the window edits the dataset in its grid, offers a quick search on any column, may show
// a 16x16 icon kept in a long binary field, and in selection mode returns a field of the row
// the user chose (0 when none, or when that field is Null). The caller may take part through
// one call-back: before showing (0), after closing (1), up (2), down (3), a row added (4).
//
// One instance lives from the start (frmHdBk); a second one may be made for a short while (the
// value list of an additional-data item): no state is shared between instances.
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class IniFile;
class QAction;
class QFileDialog;
class QPushButton;
class QToolBar;
class QToolButton;
class TBookQuickSearch;
class TDataSet;
class TDataSource;
class TField;
class TfrmHdBk;
class TwudloDBGrid;

using THdBkAction = std::function<void(TfrmHdBk& book, int action)>;

enum THdBkActionCode { hbaShow = 0, hbaClosed = 1, hbaUp = 2, hbaDown = 3, hbaAdded = 4 };

struct THdBkShowInfo {
    TDataSet* DataSet = nullptr;
    QStringList Cols;
    QStringList Captions;
    QString Caption;
    QString KeyField;
    QString ResultField;  // empty: keeping mode
    IniFile* Ini = nullptr;
    QString Section;
    QString IconField;  // long binary field with a 16x16 icon; empty: no icon column
    bool ShowExport = false;
    bool ShowUpDown = false;
    THdBkAction OnAction;
};

// Every field empty, null or false.
inline const THdBkShowInfo DefaultHdBkShowInfo{};

// A flat book chosen from: selection mode on its key, its layout in the workplace settings.
THdBkShowInfo FlatBookInfo(TDataSet& dataSet, const QStringList& cols, const QStringList& captions, const QString& key,
                           const char* section, const QString& caption);

class TfrmHdBk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHdBk(QWidget* parent = nullptr);
    ~TfrmHdBk() override;

    void ShowHdBk(TDataSet* DataSet, const QStringList& Cols, const QStringList& Captions, const QString& Caption,
                  const QString& KeyField, const QString& ResultField, IniFile* Ini, const QString& Section,
                  const QString& IconField, bool ShowExport, bool ShowUpDown, QVariant& Value);
    void ShowHdBkInfo(const THdBkShowInfo& Info, QVariant& Value);

    // ---- controls
    QToolBar* ToolBar1 = nullptr;
    QToolButton *btAdd = nullptr, *btDel = nullptr, *btUp = nullptr, *btDown = nullptr, *btExport = nullptr;
    QAction *tbSpr1 = nullptr, *tbSpr2 = nullptr, *tbSpr3 = nullptr, *tbSpr4 = nullptr;
    TBookQuickSearch* Search = nullptr;  // pnlFind, lbFind, lbFind1, lcbHdBkFind, pmFind, ds_lcb
    QWidget* pnlBtn = nullptr;
    QPushButton *btOk = nullptr, *btCancel = nullptr;
    TwudloDBGrid* dbg = nullptr;
    TDataSource* DtSourc = nullptr;

    // The grid column (index into its columns) that shows the icons; -1 without one.
    int IconColumnIndex() const { return m_iconColumn; }
    // The dataset of the opening (null between openings).
    TDataSet* DataSet() const;

    // ---- event handlers
    void btOkClick();  // also a double-click on the grid
    void btAddClick();
    void btDelClick();
    void btUpClick();
    void btDownClick();
    // The icon column's cell button: an icon file chosen and stored in the current row.
    void IconButtonClick();
    // Stores the icon of a file in the current row; false (and rs004 shown) when it is no
    // 16x16 icon.
    bool LoadIconFile(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;  // every way of closing

private:
    void buildWindow();
    void buildToolBar();
    void buildGrid();
    void drawIconCell(QPainter& canvas, const QRect& rect, int column);
    void restoreLayout();
    void saveLayout();
    void placeToolButtons(bool showUpDown, bool showExport);
    void searchClosed(TField* field);
    void action(int code);

    QHash<QWidget*, QAction*> m_toolItems;
    QStringList m_cols;
    QString m_keyField;
    QString m_resultField;
    IniFile* m_ini = nullptr;
    QString m_section;
    QString m_iconField;
    THdBkAction m_onAction;
    bool m_okPressed = false;
    bool m_layoutRestored = false;
    int m_iconColumn = -1;
};

// The flat book made at start; null before and after.
extern QPointer<TfrmHdBk> frmHdBk;
