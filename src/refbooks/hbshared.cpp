/*
 * Helpers shared by the books: icons loaded from the application's resources, the column layout
 * entries, and storing a pending row before a book closes.
 */
#include "refbooks/hbshared.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

QIcon BookImage(int number)
{
    auto pixmap = [](const char* name) { return QPixmap(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))); };
    QIcon icon;
    switch (number) {
    case 4:
        icon.addPixmap(pixmap("folder"));
        icon.addPixmap(pixmap("folder-open"), QIcon::Selected);
        break;
    case 5:
        icon.addPixmap(pixmap("folder-open"));
        break;
    case 8:
        icon.addPixmap(pixmap("element"));
        break;
    case 18:
        icon.addPixmap(pixmap("folder-root"));
        icon.addPixmap(pixmap("folder-open"), QIcon::Selected);
        break;
    case 19:
        icon.addPixmap(pixmap("folder-open"));
        break;
    default:
        break;
    }
    return icon;
}

QIcon BookToolIcon(const char* name) { return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))); }

TClassPropIniInfo BookColumnLayoutInfo()
{
    TClassPropIniInfo columns = DefaultClassPropIniInfo(QStringLiteral("TColumn"));
    for (TPropIniInfo& prop : columns.Props)
        if (prop.PropName == QLatin1String("Visible"))
            prop.Write = [](const TLayoutItem&, const QString&) {};
    return columns;
}

bool StorePendingRowBeforeClose(TDataSet* dataSet)
{
    // No dataset means nothing can be pending.
    if (!dataSet)
        return true;
    bool stored = !IsEditing(*dataSet);
    if (!stored)
        RunShowingErrors([dataSet, &stored] { stored = PostKeepingRow(*dataSet); });
    // Checked again after the attempt: true only when the post reported success and the dataset
    // has left editing; a failed post that keeps the row as typed answers false.
    return stored && !IsEditing(*dataSet);
}
