#pragma once
// The editor of the user's list filters: the filter rows of DM.bdsExtFltrCfg on the left (name
// edited in place, added, deleted, moved up and down), the options of the current row on the
// right. The options of a row are stored into its Cfg text whenever the table leaves the row
// and when the window closes.
#include "mainwindow/list/userfiltersql.h"
#include "platform/dataset/dataset.h"
#include "platform/ini/inifile.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QFileDialog;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TDataSource;
class TwudloDBCheckListMemo;
class TwudloDBGrid;
class TwudloDBLookupEdit;

class TfrmExtFltrCfg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExtFltrCfg(QWidget* parent = nullptr);  // FormCreate
    ~TfrmExtFltrCfg() override;

    // The branch (lcbSubDiv, btSubDiv_Clear) and the repairers (clmMstr) follow the user's
    // rights 41 and 42 through the main window's rights gates.
    int ShowModal();

    void LoadFilterRow();
    void SaveFilterRow();
    void ClearFilterControls();
    int NextFilterNumber();
    // The icon file becomes the glyph; false (after the warning) when it is no icon or larger
    // than 24 x 24 pixels.
    bool LoadIconFile(const QString& fileName);

    void tbAddClick();
    void tbDelClick();
    void tbUpClick();
    void tbDownClick();
    void btColorClick();
    void btIcoClick();
    void btSubDiv_ClearClick();
    void rbStsDaysFromStsChange();

    // The glyph as stored (a BMP file) and the colour as stored.
    QByteArray IconBytes() const { return m_icon; }
    int ColorValue() const { return m_color; }

    QToolButton *tbAdd = nullptr, *tbDel = nullptr, *tbUp = nullptr, *tbDown = nullptr;
    TwudloDBGrid* dbg = nullptr;
    QWidget* pnlCfg = nullptr;
    QToolButton *btColor = nullptr, *btIco = nullptr, *btSubDiv_Clear = nullptr;
    QLabel* lbSubDiv = nullptr;
    TwudloDBLookupEdit* lcbSubDiv = nullptr;
    QGroupBox* rgWrnt = nullptr;
    QButtonGroup* rgWrntItems = nullptr;
    QGroupBox* gbSts = nullptr;
    TwudloDBCheckListMemo* clmSts = nullptr;
    QLabel *lbStsDays = nullptr, *lbStsPrd = nullptr, *lbStsPrd1 = nullptr, *lbMstr = nullptr;
    QRadioButton *rbStsDaysFromList = nullptr, *rbStsDaysFromSts = nullptr;
    TwudloDBLookupEdit* lcbStsDaysFromSts = nullptr;
    QSpinBox *seStsDaysMin = nullptr, *seStsDaysMax = nullptr;
    TwudloDBCheckListMemo* clmMstr = nullptr;
    QFileDialog* dlgOpenIco = nullptr;

protected:
    void done(int result) override;  // FormClose

private:
    void buildWindow();
    void bindLists(bool bind);
    void setColor(int color);
    void setIcon(const QByteArray& bmp);
    void swapWithRow(int offset);
    TDataSet& rows() const;

    IniFile m_ini;  // the current row's options while the editor is open
    int m_color = clBtnFace;
    QByteArray m_icon;
    TDataSource* m_dsFilters = nullptr;
    TDataSource *m_dsSts = nullptr, *m_dsUsr = nullptr, *m_dsSubDiv = nullptr;
    TDataSetNotifyEvent m_prevBeforeScroll, m_prevAfterScroll, m_prevAfterInsert, m_prevAfterDelete;
    bool m_open = false;
};

// The one editor, made by the start (slot frmExtFltrCfg) or at its first use.
extern QPointer<TfrmExtFltrCfg> frmExtFltrCfg;
void InstallExtFltrCfgWindow();
// The glyph of a filter from its stored BMP: the colour of its bottom-left pixel is transparent
// when the image has no alpha channel, as the buttons always showed it.
QPixmap UserFilterGlyph(const QByteArray& bmp);
