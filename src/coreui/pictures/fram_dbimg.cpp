/*
 * Shows the picture of a dataset's current record, taken from a blob field in mode 1 or from
 * "<folder><integer key>.jpg" in mode 2, with a name field shown underneath. BindImage chains its
 * handlers onto the dataset's scroll events, and in file mode also its delete events, keeping the
 * previous handlers and calling them first; UnbindImage puts them back, and the destructor does so
 * when still bound. Each scroll shows a sign and restarts a single-shot timer, so reload runs only
 * after scrolling pauses. After the load and clear buttons change a picture, callAfterScroll runs
 * that same chain to show the result.
 */
#include "coreui/pictures/fram_dbimg.h"

#include "controls/dbfieldwidgets.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "coreui/pictures/fotoview.h"
#include "coreui/pictures/picturefiles.h"
#include "coreui/pictures/pictures_rs.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/filecopy.h"
#include "platform/filedialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Any other value, SignNoPicture included, gives the plain file icon; the sign is rendered at
// 48×48 and drawn by a non-stretching view.
QImage signImage(int sign)
{
    QStyle::StandardPixmap which = QStyle::SP_FileIcon;
    switch (sign) {
    case TframDBImg::SignLoading:
        which = QStyle::SP_BrowserReload;
        break;
    case TframDBImg::SignDisabled:
        which = QStyle::SP_DialogCancelButton;
        break;
    case TframDBImg::SignUnreadable:
        which = QStyle::SP_MessageBoxWarning;
        break;
    default:
        break;
    }
    return QApplication::style()->standardIcon(which).pixmap(48, 48).toImage();
}

// The key as an integer: Null, or a value that is not a whole number, gives none.
bool integerKey(const QVariant& value, qint64& key)
{
    // Integer types are taken as they are and a Double only when it is whole, so 12.0 gives 12
    // while 12.5, strings and other types give none; a text key such as "12" therefore never names
    // a file.
    if (value.isNull() || !value.isValid())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        key = value.toLongLong();
        return true;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // The round trip through qint64 drops any fraction: 12.5 becomes 12, which differs from
        // 12.5, so it is refused.
        if (d != double(qint64(d)))
            return false;
        key = qint64(d);
        return true;
    }
    default:
        return false;
    }
}
}  // namespace

TframDBImg::TframDBImg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framImg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tblFoto = new QToolBar(this);
    tblFoto->setObjectName(QStringLiteral("tblFoto"));
    tblFoto->setIconSize(QSize(16, 16));
    QStyle* style = QApplication::style();
    // The member-function pointer picks each button's handler, and every click runs through
    // RunShowingErrors.
    const auto button = [this](const char* name, const QString& hint, const QIcon& icon, void (TframDBImg::*click)()) {
        auto* b = new QToolButton(tblFoto);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(icon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, click] { RunShowingErrors([&] { (this->*click)(); }); });
        tblFoto->addWidget(b);
        return b;
    };
    btLoadFoto = button("btLoadFoto", QStringLiteral("Загрузить фото из файла..."),
                        style->standardIcon(QStyle::SP_DialogOpenButton), &TframDBImg::btLoadFotoClick);
    btClearFoto = button("btClearFoto", QStringLiteral("Очистить фото..."), style->standardIcon(QStyle::SP_DialogDiscardButton),
                         &TframDBImg::btClearFotoClick);
    tblFoto->addSeparator();
    btSave = button("btSave", QStringLiteral("Сохранить изображение в файл..."), style->standardIcon(QStyle::SP_DialogSaveButton),
                    &TframDBImg::btSaveClick);
    layout->addWidget(tblFoto);

    auto* pictures = new QWidget(this);
    auto* stack = new QStackedLayout(pictures);
    // StackAll keeps both views stacked in the same area; showSign decides which is visible by
    // hiding the other.
    stack->setStackingMode(QStackedLayout::StackAll);
    imgFoto = new TFotoView(true, pictures);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgIcon = new TFotoView(false, pictures);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    stack->addWidget(imgFoto);
    stack->addWidget(imgIcon);
    imgFoto->hide();
    // The frame shows the no-picture sign until it is bound and a reload runs.
    imgIcon->SetImage(signImage(SignNoPicture));
    layout->addWidget(pictures, 1);

    dbtNm = new TDBText(this);
    dbtNm->setObjectName(QStringLiteral("dbtNm"));
    dbtNm->setWordWrap(true);
    dbtNm->setAlignment(Qt::AlignCenter);
    layout->addWidget(dbtNm);

    tmrFoto = new QTimer(this);
    tmrFoto->setObjectName(QStringLiteral("tmrFoto"));
    // Restarting a single-shot timer on each scroll puts reload off until the scrolling pauses for
    // ReloadDelayMs.
    tmrFoto->setInterval(ReloadDelayMs);
    tmrFoto->setSingleShot(true);
    connect(tmrFoto, &QTimer::timeout, this, [this] { RunShowingErrors([this] { reload(); }); });
}

TframDBImg::~TframDBImg()
{
    // Unbinding returns the dataset's handlers, whose lambdas capture this frame.
    if (m_mode != 0)
        UnbindImage();
}

TDataSet* TframDBImg::dataSet() const { return m_source ? m_source->DataSet() : nullptr; }

// While this is false the frame neither loads pictures nor changes signs.
bool TframDBImg::parentShown() const { return parentWidget() ? parentWidget()->isVisible() : isVisible(); }

void TframDBImg::BindImage(TDataSource* source, const QString& fieldOrFolder, const QString& keyField, bool fileMode,
                           const QString& nameField)
{
    // A null source or dataset changes nothing, not even an earlier binding; in file mode a
    // missing key field or a folder that can't be created drops the current binding.
    if (!source || !source->DataSet())
        return;
    if (fileMode && (keyField.isEmpty() || !ForceFolder(fieldOrFolder))) {
        UnbindImage();
        return;
    }
    m_source = source;
    m_fieldOrFolder = fieldOrFolder;
    m_keyField = keyField;
    m_mode = fileMode ? 2 : 1;
    dbtNm->SetDataField(nameField);
    dbtNm->SetDataSource(source);

    TDataSet& ds = *source->DataSet();
    // The previous handler is kept and called first, so other listeners still run, and UnbindImage
    // puts it back.
    m_oldAfterScroll = ds.AfterScroll;
    ds.AfterScroll = [this](TDataSet& d) {
        if (m_oldAfterScroll)
            m_oldAfterScroll(d);
        RestartFotoTimer();
    };
    m_oldBeforeScroll = ds.BeforeScroll;
    ds.BeforeScroll = [this](TDataSet& d) {
        if (m_oldBeforeScroll)
            m_oldBeforeScroll(d);
        // A pending reload is cancelled and a sign is shown at once, so the old picture is not
        // left showing beside the new record.
        if (parentShown()) {
            tmrFoto->stop();
            showSign(m_disabled ? SignDisabled : SignLoading);
        }
        // At either end a scroll may not move: the picture is reloaded all the same.
        if ((d.Bof() || d.Eof()) && d.AfterScroll)
            d.AfterScroll(d);
    };
    if (fileMode) {
        m_oldBeforeDelete = ds.BeforeDelete;
        // The key is read before the delete, while the record still exists; a key that is not a
        // whole number leaves nothing to remove.
        ds.BeforeDelete = [this](TDataSet& d) {
            if (m_oldBeforeDelete)
                m_oldBeforeDelete(d);
            m_deletedKey = QVariant();
            qint64 key = 0;
            if (integerKey(d.FieldByName(m_keyField).Value(), key))
                m_deletedKey = key;
        };
        m_oldAfterDelete = ds.AfterDelete;
        ds.AfterDelete = [this](TDataSet& d) {
            if (m_oldAfterDelete)
                m_oldAfterDelete(d);
            // The file is removed only when no remaining record has the key, the folder is the
            // program's own and the path is a regular file: deleting record 57 removes
            // "<folder>57.jpg".
            if (m_deletedKey.isNull())
                return;
            const QVariant key = m_deletedKey;
            m_deletedKey = QVariant();
            if (!d.Lookup(m_keyField, key, m_keyField).isNull())
                return;  // another record has the key: its picture stays
            const QString file = GetFotoFileName(key);
            if (!file.isEmpty() && FolderIsOwn(m_fieldOrFolder) && QFileInfo(file).isFile())
                QFile::remove(file);
        };
    }
}

void TframDBImg::UnbindImage()
{
    // The handlers are restored only while the dataset can still be reached, and the delete pair
    // only in mode 2, the only mode that replaced them.
    if (TDataSet* ds = dataSet(); ds && m_mode != 0) {
        ds->AfterScroll = m_oldAfterScroll;
        ds->BeforeScroll = m_oldBeforeScroll;
        if (m_mode == 2) {
            ds->BeforeDelete = m_oldBeforeDelete;
            ds->AfterDelete = m_oldAfterDelete;
        }
    }
    // The rest runs whether or not the dataset was reached, leaving the frame unbound, editable
    // and in mode 0.
    m_oldAfterScroll = m_oldBeforeScroll = m_oldBeforeDelete = m_oldAfterDelete = nullptr;
    tmrFoto->stop();
    m_source = nullptr;
    m_fieldOrFolder.clear();
    m_keyField.clear();
    dbtNm->SetDataSource(nullptr);
    dbtNm->SetDataField(QString());
    dbtNm->clear();
    SetEditEnabled(true);
    m_mode = 0;
}

QString TframDBImg::GetFotoFileName(const QVariant& key) const
{
    QVariant value = key;
    // An invalid key, the default, means the current record's key. A dataset that is inactive or
    // empty, or an empty key field, gives an empty name. Key 57 with folder "/data/photos" gives
    // "/data/photos/57.jpg".
    if (!value.isValid()) {
        TDataSet* ds = dataSet();
        if (!ds || !ds->Active() || ds->IsEmpty() || m_keyField.isEmpty())
            return {};
        value = ds->FieldByName(m_keyField).Value();
    }
    qint64 number = 0;
    if (!integerKey(value, number))
        return {};
    return WithTrailingSeparator(m_fieldOrFolder) + QString::number(number) + QStringLiteral(".jpg");
}

void TframDBImg::SetEditEnabled(bool enabled)
{
    // Only loading and clearing depend on this; saving to a file stays available.
    m_editEnabled = enabled;
    btLoadFoto->setEnabled(enabled);
    btClearFoto->setEnabled(enabled);
}

void TframDBImg::RestartFotoTimer()
{
    // While the parent is hidden no timer is started.
    if (!parentShown())
        return;
    showSign(m_disabled ? SignDisabled : SignLoading);
    tmrFoto->start();
}

void TframDBImg::showSign(int sign)
{
    if (!parentShown())
        return;
    // For SignPicture only the visibility changes; showPicture sets the image beforehand.
    if (sign == SignPicture) {
        imgIcon->hide();
        imgFoto->show();
    } else {
        // Any other sign drops the photo held, and the sign image is rebuilt only when the sign
        // changes or the icon view is empty.
        imgFoto->hide();
        imgFoto->SetImage({});
        m_picture = QImage();
        if (sign != m_shownSign || imgIcon->Image().isNull())
            imgIcon->SetImage(signImage(sign));
        imgIcon->show();
    }
    m_shownSign = sign;
}

void TframDBImg::showPicture(const QImage& picture)
{
    m_picture = picture;
    imgFoto->SetImage(picture);
    showSign(SignPicture);
}

// The checks run in order: unbound or hidden does nothing, disabled shows its sign, and a missing,
// inactive or empty dataset shows no picture.
void TframDBImg::reload()
{
    tmrFoto->stop();
    if (m_fieldOrFolder.isEmpty() || !parentShown())
        return;
    if (m_disabled) {
        showSign(SignDisabled);
        return;
    }
    showSign(SignLoading);
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        showSign(SignNoPicture);
        return;
    }
    QByteArray stream;
    if (m_mode == 1) {
        // A missing field or a field that is not a blob leaves the stream empty, which ends in the
        // no-picture sign.
        TField* field = ds->FindField(m_fieldOrFolder);
        if (field && field->DataType() == ftBlob)
            stream = BlobFieldToStream(field->AsBytes());
    } else {
        const QString file = GetFotoFileName();
        QFile in(file);
        // In file mode a file that can't be opened means no picture, while an empty file counts as
        // unreadable.
        if (file.isEmpty() || !in.open(QIODevice::ReadOnly)) {
            showSign(SignNoPicture);
            return;
        }
        stream = in.readAll();
        if (stream.isEmpty()) {
            showSign(SignUnreadable);
            return;
        }
    }
    if (stream.isEmpty()) {
        showSign(SignNoPicture);
        return;
    }
    // Counts every decoding attempt, whether it succeeds or not.
    ++m_loadCount;
    const QImage picture = QImage::fromData(stream);
    if (picture.isNull())
        showSign(SignUnreadable);
    else
        showPicture(picture);
}

void TframDBImg::callAfterScroll()
{
    // Runs the dataset's current AfterScroll chain, which when bound restarts the timer, so the
    // changed picture appears after the delay.
    if (TDataSet* ds = dataSet(); ds && ds->AfterScroll)
        ds->AfterScroll(*ds);
}

void TframDBImg::storeBlob(const QByteArray& stored)
{
    // The dataset is dereferenced unchecked: callers reach this only in mode 1, after checking the
    // dataset.
    TDataSet& ds = *dataSet();
    // The dataset's own checks of an edit are not the user's: they are taken off meanwhile.
    const TDataSetNotifyEvent beforeEdit = ds.BeforeEdit;
    const TDataSetNotifyEvent beforePost = ds.BeforePost;
    ds.BeforeEdit = nullptr;
    ds.BeforePost = nullptr;
    // The guard puts the handlers back even when Edit or Post throws.
    const auto restore = qScopeGuard([&] {
        ds.BeforeEdit = beforeEdit;
        ds.BeforePost = beforePost;
    });
    ds.Edit();
    TField& field = ds.FieldByName(m_fieldOrFolder);
    // Empty bytes set the field to Null instead of storing an empty value.
    if (stored.isEmpty())
        field.Clear();
    else
        field.SetValue(stored);
    ds.Post();
}

void TframDBImg::btLoadFotoClick()
{
    TDataSet* ds = dataSet();
    // A blob needs a current record; in file mode the name comes from the current record's key.
    if (m_mode == 0 || !ds || !m_editEnabled)
        return;
    if (m_mode == 1 && (!ds->Active() || ds->IsEmpty())) {
        MessageDlg(fram_dbimg::rs002, mtWarning, mbOK);
        return;
    }
    TFileDialog dialog(this, QStringLiteral("opd"), QString(), QString(), QStringLiteral("Pictures (*.jpg *.jpeg *.bmp *.png)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A pending edit is posted first, so storeBlob starts its own edit from browse state and, in
    // file mode, the key has been posted before the file is named.
    if (ds->State() != dsBrowse)
        ds->Post();
    showSign(SignLoading);
    // This repaints the loading sign during the conversion; user input is held back so no other
    // click gets in.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QFile in(dialog.selectedFiles().constFirst());
    QByteArray jpeg;
    // Nothing is stored when the file can't be read or converted, and the current picture is shown
    // again.
    if (!in.open(QIODevice::ReadOnly) || !PictureToJpeg(in.readAll(), jpeg)) {
        callAfterScroll();
        return;
    }
    if (m_mode == 1) {
        storeBlob(StreamToBlobField(jpeg));
    } else if (const QString file = GetFotoFileName(); !file.isEmpty() && FolderIsOwn(m_fieldOrFolder)) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(jpeg);  // a failed write leaves the old picture, as a failed conversion does
    }
    callAfterScroll();
}

void TframDBImg::btClearFotoClick()
{
    TDataSet* ds = dataSet();
    if (m_mode == 0 || !ds || !m_editEnabled)
        return;
    if (m_mode == 1 && (!ds->Active() || ds->IsEmpty()))
        return;
    // After confirmation the blob is set to Null, or the file is removed if it is a regular file.
    if (MessageDlg(fram_dbimg::rs001, mtConfirmation, mbYesNo) != mrYes)
        return;
    showSign(SignLoading);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_mode == 1) {
        storeBlob({});
    } else if (const QString file = GetFotoFileName();
               !file.isEmpty() && FolderIsOwn(m_fieldOrFolder) && QFileInfo(file).isFile()) {
        QFile::remove(file);
    }
    callAfterScroll();
}

void TframDBImg::btSaveClick()
{
    TDataSet* ds = dataSet();
    // Saving needs no edit permission. In file mode a missing picture file leaves saved true, so
    // nothing is written and no message is shown.
    if (m_mode == 0 || !ds || (m_mode == 1 && (!ds->Active() || ds->IsEmpty())))
        return;
    TFileDialog dialog(this, QStringLiteral("svd"), QString(), QString(), QStringLiteral("Файлы JPEG (*.jpg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().constFirst();
    bool saved = true;
    if (m_mode == 1) {
        TField* field = ds->FindField(m_fieldOrFolder);
        // With no such field the click ends quietly.
        if (!field)
            return;
        // Written whole or not at all: a file that was there stays until the copy is complete.
        // The buffer is flushed first: a write cut short on close is not reported by commit().
        const QByteArray bytes = BlobFieldToStream(field->AsBytes());
        QSaveFile out(target);
        saved = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
        if (saved)
            saved = out.commit();
        else
            out.cancelWriting();
    } else if (const QString file = GetFotoFileName(); !file.isEmpty() && QFileInfo::exists(file)) {
        // Any result of CopyFileOnto other than Failed counts as saved.
        saved = CopyFileOnto(file, target) != TFileCopy::Failed;
    }
    if (!saved)
        MessageDlg(PascalFormat(fram_dbimglst::rs006, {target}), mtWarning, mbOK);
}
