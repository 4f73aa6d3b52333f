/*
 * Grid helpers shared by the pages: finding a column by field name, testing a value for blankness,
 * the greyed lookup-cell look and the layout class descriptions.
 */
#include "coreui/kit/pagehelpers.h"

#include "controls/wudlodbgrid.h"
#include "coreui/widgetlayout.h"
#include "platform/nullvalue.h"

#include <QApplication>
#include <QFontMetrics>

TwudloColumn* FindColumnByFieldName(TCustomWudloDBGrid& grid, const QString& name)
{
    for (int i = 0; i < grid.Columns().Count(); ++i)
        if (grid.Columns()[i].FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return &grid.Columns()[i];
    return nullptr;
}

bool IsBlankValue(const QVariant& value)
{
    if (IsNullValue(value))
        return true;
    // Empty text, and text made only of blanks, tabs or line breaks, counts as blank; a single
    // letter makes it not blank.
    for (const QChar c : value.toString())
        if (c.unicode() > 32)
            return false;
    return true;
}

void SetGrayedLook(bool enabled, QFont& font, QColor& fontColor)
{
    // An enabled item has italic and strike-out cleared but keeps its colour.
    font.setItalic(!enabled);
    font.setStrikeOut(!enabled);
    if (!enabled)
        DrawCellGrayed(fontColor);
}

void DrawCellGrayed(QColor& fontColor) { fontColor = QApplication::palette().color(QPalette::Disabled, QPalette::Text); }

const TClassPropIniInfos& LayoutClassInfos()
{
    // Runs on every call, while the list is built on the first call only.
    InstallWidgetLayoutClasses();
    static const TClassPropIniInfos infos{DefaultClassPropIniInfo(QStringLiteral("TForm")),
                                          DefaultClassPropIniInfo(QStringLiteral("TColumn")),
                                          MakeClassPropIniInfo(QStringLiteral("TCustomDbGrid"), {})};
    return infos;
}
