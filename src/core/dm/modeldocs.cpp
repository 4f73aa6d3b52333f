// Model documentation entries: each owns the folder Files/MdlDoc/<key>/ of the program folder,
// made when the entry is saved and removed with all it holds when the entry is deleted. The
// removal never follows a link: a link inside the folder (or the folder itself, when it is one)
// is removed as a link, and what it leads to stays untouched. The folder is emptied only once
// its entry's row is gone: until then it waits beside the entries' folders under another name.
#include "core/dm/modeldocs.h"

#include "core/frm_dm.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/gunit.h"
#include "core/ownedfolder.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every real folder of the tree may be changed, so that all it holds can go.
bool treeWritable(const QString& path)
{
    if (!QFileInfo(path).isWritable())
        return false;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!entry.isSymLink() && !treeWritable(entry.filePath()))
            return false;
    return true;
}

}  // namespace

void TModelDocQuery::InternalDelete()
{
    if (BeforeDeleteWrite)
        BeforeDeleteWrite();
    try {
        THZQuery::InternalDelete();
    } catch (...) {
        if (AfterDeleteWrite)
            AfterDeleteWrite(false);
        throw;
    }
    if (AfterDeleteWrite)
        AfterDeleteWrite(!DeleteFailed());
}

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
    qrMdlDoc.BeforeDeleteWrite = [this] { SetFolderAside(); };
    qrMdlDoc.AfterDeleteWrite = [this](bool deleted) { FinishFolderRemoval(deleted); };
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
    m_deletingKey = QVariant();
    if (ds.IsEmpty())
        return;
    const QVariant key = ds.FieldByName(QStringLiteral("MdlDocID")).Value();
    if (IsNullValue(key))
        return;
    const QString model = NvlStr(ds.FieldByName(QStringLiteral("luBrnd")).Value()) + QLatin1Char(' ') +
                          NvlStr(ds.FieldByName(QStringLiteral("MdlNm")).Value());
    if (MessageDlg(PascalFormat(frm_dm::rs069, {model}), mtConfirmation, mbYesNo) != mrYes)
        Abort();
    if (!MdlDocFolderRemovable(key)) {
        MessageDlg(PascalFormat(frm_dm::rs070, {QDir::toNativeSeparators(MdlDocFolder(key))}), mtWarning, mbOK);
        Abort();
    }
    m_deletingKey = key;
}

bool TDMModelDocs::MdlDocFolderRemovable(const QVariant& key)
{
    QString folder = MdlDocFolder(key);
    if (folder.isEmpty())
        return true;
    folder.chop(1);  // the entry itself, not what a link there leads to
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.exists())
        return true;
    return info.isDir() && treeWritable(folder);
}

void TDMModelDocs::SetFolderAside()
{
    m_asideName.clear();
    const QVariant key = m_deletingKey;
    m_deletingKey = QVariant();
    if (MdlDocFolder(key).isEmpty())
        return;
    const QString name = QString::number(key.toLongLong());
    const QFileInfo info(MdlDocDir + name);
    if (!info.exists() && !info.isSymLink())
        return;
    // A name no entry has; one left by a stopped delete goes first.
    const QString aside = QStringLiteral(".") + name + QStringLiteral(".removing");
    RemoveOwnedFolder(MdlDocDir, aside, {{}, true});
    if (!QDir(MdlDocDir).rename(name, aside)) {
        MessageDlg(PascalFormat(frm_dm::rs070, {QDir::toNativeSeparators(MdlDocFolder(key))}), mtWarning, mbOK);
        Abort();
    }
    m_asideName = aside;
    m_deletingKey = key;
}

void TDMModelDocs::FinishFolderRemoval(bool deleted)
{
    const QString aside = m_asideName;
    const QVariant key = m_deletingKey;
    m_asideName.clear();
    m_deletingKey = QVariant();
    if (aside.isEmpty())
        return;
    const QString name = QString::number(key.toLongLong());
    if (!deleted) {
        QDir(MdlDocDir).rename(aside, name);  // the entry stays: so do its files, where they were
        return;
    }
    if (!RemoveOwnedFolder(MdlDocDir, aside, {{}, true})) {
        // What could not be removed is left where the user looks for it.
        QDir(MdlDocDir).rename(aside, name);
        MessageDlg(PascalFormat(frm_dm::rs070, {QDir::toNativeSeparators(MdlDocFolder(key))}), mtWarning, mbOK);
    }
}
