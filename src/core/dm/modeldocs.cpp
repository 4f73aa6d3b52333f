// Model documentation entries: each owns the folder Files/MdlDoc/<key>/ of the program folder,
// made when the entry is saved and removed with all it holds when the entry is deleted. The
// removal never follows a link: a link inside the folder (or the folder itself, when it is one)
// is removed as a link, and what it leads to stays untouched.
#include "core/dm/modeldocs.h"

#include "core/frm_dm.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Removes the entries of a real folder, then the folder; false when anything stayed.
bool removeFolderTree(const QString& path)
{
    bool removed = true;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removed = removeFolderTree(entry.filePath()) && removed;
        else
            removed = QFile::remove(entry.filePath()) && removed;  // a link goes, never its target
    }
    return QDir().rmdir(path) && removed;
}

}  // namespace

TDMModelDocs* ModelDocsPartOfDM() { return DM; }

TDMModelDocs::TDMModelDocs(TDM& dm) : TDataModulePart(dm)
{
    qrMdlDoc.SetSQL(QStringLiteral("SELECT * FROM MdlDoc ORDER BY Brnd, MdlNm;"));
}

void TDMModelDocs::WireModelDocRules()
{
    qrMdlDoc.AddLookupField(QStringLiteral("luBrnd"), ftString, m_dm.tbBrnd, QStringLiteral("Brnd"), QStringLiteral("BrndID"),
                            QStringLiteral("BrndNm"));
    qrMdlDoc.AfterPost = [this](TDataSet& ds) { qrMdlDocAfterPost(ds); };
    qrMdlDoc.BeforeDelete = [this](TDataSet& ds) { qrMdlDocBeforeDelete(ds); };
}

QString TDMModelDocs::MdlDocFolder(const QVariant& key)
{
    if (IsNullValue(key))
        return {};
    bool isNumber = false;
    const qlonglong number = key.toLongLong(&isNumber);
    if (!isNumber || number <= 0)
        return {};
    return MdlDocDir + QString::number(number) + QLatin1Char('/');
}

bool TDMModelDocs::EnsureMdlDocFolder(const QVariant& key)
{
    const QString folder = MdlDocFolder(key);
    return !folder.isEmpty() && QDir().mkpath(folder);
}

bool TDMModelDocs::RemoveMdlDocFolder(const QVariant& key)
{
    QString folder = MdlDocFolder(key);
    if (folder.isEmpty())
        return true;
    folder.chop(1);  // the entry itself, not what a link there leads to
    const QFileInfo info(folder);
    if (info.isSymLink())
        return QFile::remove(folder);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;  // not a folder of ours: left alone
    return removeFolderTree(folder);
}

void TDMModelDocs::qrMdlDocAfterPost(TDataSet& ds)
{
    if (ds.IsEmpty())
        return;
    const QVariant key = ds.FieldByName(QStringLiteral("MdlDocID")).Value();
    if (!IsNullValue(key))
        EnsureMdlDocFolder(key);
}

void TDMModelDocs::qrMdlDocBeforeDelete(TDataSet& ds)
{
    if (ds.IsEmpty())
        return;
    const QVariant key = ds.FieldByName(QStringLiteral("MdlDocID")).Value();
    if (IsNullValue(key))
        return;
    const QString model = NvlStr(ds.FieldByName(QStringLiteral("luBrnd")).Value()) + QLatin1Char(' ') +
                          NvlStr(ds.FieldByName(QStringLiteral("MdlNm")).Value());
    if (MessageDlg(PascalFormat(frm_dm::rs069, {model}), mtConfirmation, mbYesNo) != mrYes)
        Abort();
    if (!RemoveMdlDocFolder(key)) {
        MessageDlg(PascalFormat(frm_dm::rs070, {QDir::toNativeSeparators(MdlDocFolder(key))}), mtWarning, mbOK);
        Abort();
    }
}
