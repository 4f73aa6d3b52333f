#include "mainwindow/card/otherpage.h"

#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "mainwindow/card/cardwidgets.h"
#include "controls/dbfieldwidgets.h"
#include "mainwindow/rightsgate.h"
#include "platform/dataset/datasethelpers.h"

#include <QGridLayout>
#include <QListWidget>

TCardOtherPage::TCardOtherPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsOther"), QStringLiteral("Разное"), parent)
{
    auto* grid = new QGridLayout(this);
    mDmg = Named(new TDBMemo(this), "mDmg");
    mDmg->DataLink()->SetDataField(QStringLiteral("DmgNm"));
    mFDmg = Named(new TDBMemo(this), "mFDmg");
    mFDmg->DataLink()->SetDataField(QStringLiteral("FDmgNm"));
    lbCmpl = Named(new QListWidget(this), "lbCmpl");
    grid->addWidget(LabelFor(this, "lbDmg", QStringLiteral("&Заявленная неисправность:"), mDmg), 0, 0);
    grid->addWidget(mDmg, 1, 0);
    grid->addWidget(LabelFor(this, "lbFDmg", QStringLiteral("&Выявленная неисправность:"), mFDmg), 0, 1);
    grid->addWidget(mFDmg, 1, 1);
    grid->addWidget(LabelFor(this, "lbCmplCap", QStringLiteral("&Комплектность:"), lbCmpl), 0, 2);
    grid->addWidget(lbCmpl, 1, 2);
}

QString TCardOtherPage::ComplectText() const
{
    QStringList items;
    for (int i = 0; i < lbCmpl->count(); ++i)
        items << lbCmpl->item(i)->text();
    return items.join(QStringLiteral("\r\n"));
}

void TCardOtherPage::SetComplectText(const QString& text)
{
    lbCmpl->clear();
    if (text.isEmpty())
        return;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lbCmpl->addItems(lines.split(QLatin1Char('\n')));
}

bool TCardOtherPage::NotesHaveFocus() const
{
    const QWidget* notes = findChild<QWidget*>(QStringLiteral("dbmNts"));
    return notes && notes->hasFocus();
}

QList<TDataSet*> TCardOtherPage::DetailDataSets() const
{
    if (!DMStatuses)
        return {};
    return {&DMStatuses->qrDvcStsHst};
}

void TCardOtherPage::AttachControls()
{
    for (TDBMemo* m : {mDmg, mFDmg})
        m->SetDataSource(DMRepairs ? &DMRepairs->dsDvc : nullptr);
}

void TCardOtherPage::DetachControls()
{
    for (TDBMemo* m : {mDmg, mFDmg})
        m->SetDataSource(nullptr);
    lbCmpl->clear();
}

void TCardOtherPage::Leaving()
{
    // A pending status edit is stored when the page is left.
    if (DMStatuses && DMStatuses->qrDvcStsHst.Active())
        PostIfEditing(DMStatuses->qrDvcStsHst);
}

void TCardOtherPage::ApplyUserRights()
{
    EnableNamed(*this, "btAddSts", HeldRight(Rights::AddStatus));
    EnableNamed(*this, "btEdtSts", HeldRight(Rights::EditStatus));
    EnableNamed(*this, "btDelSts", HeldRight(Rights::DeleteStatus));
}
