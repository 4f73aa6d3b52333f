#pragma once
// TframDBImg: the picture of a dataset's current record, kept either in a long-binary field
// (blob mode, stored padded) or as "<key>.jpg" in a folder (file mode). While bound, the frame
// chains itself into the dataset's scroll (and in file mode delete) handlers and puts them back
// when unbound; scrolling shows a loading sign and the picture is read only where the record
// stays for 300 ms. The user loads a picture from a file (stored as JPEG), clears it or saves it.
#include "platform/dataset/dataset.h"

#include <QImage>
#include <QVariant>
#include <QWidget>

class QTimer;
class QToolBar;
class QToolButton;
class TDataSource;
class TDBText;
class TFotoView;

class TframDBImg : public QWidget {
    Q_OBJECT
public:
    // The state signs shown instead of the picture.
    enum Sign { SignPicture = -1, SignNoPicture = 3, SignLoading = 4, SignDisabled = 5, SignUnreadable = 7 };
    static constexpr int ReloadDelayMs = 300;

    explicit TframDBImg(QWidget* parent = nullptr);
    ~TframDBImg() override;

    QToolBar* tblFoto = nullptr;
    QToolButton *btLoadFoto = nullptr, *btClearFoto = nullptr, *btSave = nullptr;
    TDBText* dbtNm = nullptr;
    TFotoView* imgFoto = nullptr;
    TFotoView* imgIcon = nullptr;
    QTimer* tmrFoto = nullptr;

    // Blob mode: fieldOrFolder is the long-binary field; file mode: the folder of the pictures,
    // named by the integer key field. A frame must be unbound before it is bound again.
    void BindImage(TDataSource* source, const QString& fieldOrFolder, const QString& keyField, bool fileMode,
                   const QString& nameField);
    void UnbindImage();
    // The picture file of a key (the current record's when none is given); empty for a Null key
    // or one that is not an integer.
    QString GetFotoFileName(const QVariant& key = QVariant()) const;
    // Takes effect at the next reload.
    void SetFotoDisabled(bool disabled) { m_disabled = disabled; }
    void RestartFotoTimer();
    // The owner without the right to change pictures switches loading and clearing off.
    void SetEditEnabled(bool enabled);

    int Mode() const { return m_mode; }
    int ShownSign() const { return m_shownSign; }
    QImage Picture() const { return m_picture; }
    // How many pictures the frame has read: a scroll through many records reads one.
    int LoadCount() const { return m_loadCount; }

    void btLoadFotoClick();
    void btClearFotoClick();
    void btSaveClick();

private:
    TDataSet* dataSet() const;
    bool parentShown() const;
    void showSign(int sign);
    void showPicture(const QImage& picture);
    void reload();
    void callAfterScroll();
    void storeBlob(const QByteArray& stored);

    TDataSource* m_source = nullptr;
    int m_mode = 0;
    QString m_fieldOrFolder;
    QString m_keyField;
    bool m_disabled = false;
    bool m_editEnabled = true;
    int m_shownSign = SignNoPicture;
    QImage m_picture;
    int m_loadCount = 0;
    TDataSetNotifyEvent m_oldAfterScroll, m_oldBeforeScroll, m_oldBeforeDelete, m_oldAfterDelete;
    QVariant m_deletedKey;
};
