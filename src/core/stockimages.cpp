/*
 * Serves the program's numbered stock pictures from PNG files compiled in under :/icons, either as
 * raw bytes for storing in a row or as decoded pixmaps. Every lookup scans one fixed table from
 * number to file. Image keeps each decoded result per number in a mutable hash, so the const
 * methods can still fill the cache.
 */
#include "core/stockimages.h"

#include <QFile>

namespace {

struct StockImageFile {
    int number;
    const char* file;  // under the :/icons resource folder
};

// From image number to icon (resources/icons/README.md says where each comes from).
constexpr StockImageFile StockImageFiles[] = {
    {1, "list-add.png"},
    {2, "document-edit.png"},
    {3, "edit-delete.png"},
    {16, "edit-link.png"},
    {30, "mail-queued.png"},
    {31, "mail-send.png"},
    {32, "task-complete.png"},
    {33, "state-error.png"},
    {35, "view-sort-ascending.png"},
    {36, "view-sort-descending.png"},
    {39, "document-new.png"},
    {43, "emblem-added.png"},
    {44, "emblem-remove.png"},
    {51, "tag.png"},
    {54, "edit-copy.png"},
    {60, "view-task.png"},
    {61, "view-task-add.png"},
    {62, "document-import.png"},
    {63, "document-export.png"},
    {64, "delete.png"},
    {65, "flag.png"},
    {67, "view-pim-notes.png"},
    {68, "view-filter.png"},
    {69, "gnumeric-autofilter-delete.png"},
    {71, "amarok_cart_add.png"},
    {73, "view-file-columns.png"},
    {74, "edit-select-all.png"},
    {75, "edit-select-none.png"},
    {76, "edit-rename.png"},
    {77, "folder.png"},
    {78, "folder-open.png"},
    {80, "configure.png"},
    {82, "view-refresh.png"},
};

// A linear scan of the whole table. It returns null for a number with no entry, and every public
// method treats null as "no picture".
const char* fileOf(int number)
{
    for (const StockImageFile& entry : StockImageFiles)
        if (entry.number == number)
            return entry.file;
    return nullptr;
}

}  // namespace

QByteArray TStockImageList::ImageStream(int number) const
{
    const char* file = fileOf(number);
    if (!file)
        return {};
    QFile resource(QStringLiteral(":/icons/") + QLatin1String(file));
    // A resource that fails to open gives an empty stream, the same as an unknown number.
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

QPixmap TStockImageList::Image(int number) const
{
    const auto decoded = m_decoded.constFind(number);
    if (decoded != m_decoded.constEnd())
        return decoded.value();
    QPixmap image;
    const QByteArray stream = ImageStream(number);
    // An empty stream leaves the pixmap null. A stream that fails to decode leaves it null as
    // well.
    if (!stream.isEmpty())
        image.loadFromData(stream, "PNG");
    // A null result is cached too, so an unknown number is not looked up again on the next paint.
    m_decoded.insert(number, image);
    return image;
}

// Checks only the table, not whether the resource opens or decodes.
bool TStockImageList::HasImage(int number) const { return fileOf(number) != nullptr; }

QList<int> TStockImageList::Numbers() const
{
    QList<int> numbers;
    for (const StockImageFile& entry : StockImageFiles)
        numbers << entry.number;
    return numbers;
}
