#pragma once
// Window and grid layouts kept in the workplace settings: a window's place and size, and a
// grid's column order, widths and visibility, each under a key prefix in one section.
#include <QString>

class IniFile;
class QWidget;
class TCustomWudloDBGrid;

void SaveLayout(const QWidget& window, IniFile& settings, const QString& section, const QString& prefix);
void RestoreLayout(QWidget& window, const IniFile& settings, const QString& section, const QString& prefix);
void SaveGridLayout(const TCustomWudloDBGrid& grid, IniFile& settings, const QString& section, const QString& prefix);
void RestoreGridLayout(TCustomWudloDBGrid& grid, const IniFile& settings, const QString& section, const QString& prefix);
