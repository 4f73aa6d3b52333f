#pragma once
// Analogue columns: the goods grids (the availability page, the goods selection, the goods tree
// book, the shop) show each row's analogue group as a picture in a column of their own, with
// the hand cursor over it, and open the analogues window from it. The window itself is another
// module's: it provides the services below, and while none is there the columns open nothing.
#include "coreui/commands.h"

#include <QCursor>
#include <QPixmap>
#include <QVariant>
#include <functional>

class QPainter;
class QRect;
class TCustomWudloDBGrid;
class TwudloColumn;
struct TGridDrawState;

// The two change flags the window reports together.
struct TAnalogueChanges {
    bool goodsBookModified = false;  // the goods book used for adding wrote something
    bool analoguesChanged = false;  // an analogue was added or removed
};

// What the analogue-only switch narrows a caller's list to, when it is down.
struct TAnalogueFilter {
    QVariant group;  // the shown item's group
    QString itemName;  // the shown item's name
};

// What the modeless window tells its caller: 0 the window closed (argument: the close reason
// the closer gave, null when the user closed it); 1 the analogue-only switch was clicked
// (argument: a TAnalogueFilter while it is down, null when up); 2 something changed (argument:
// the TAnalogueChanges).
enum TAnalogueCallBackKind { AnalogueWindowClosed = 0, AnalogueFilterSwitched = 1, AnaloguesChanged = 2 };
using TCmptbPartCallBack = std::function<void(int kind, const void* argument)>;

namespace Services {
// The window over the goods key, modal: its result, and the change flags.
inline constexpr TService<int(const QVariant& goods, bool editRight, TAnalogueChanges& changes)> ShowAnaloguesModal{
    "ShowAnaloguesModal"};
// The window over the goods key, staying on top while the caller keeps working.
inline constexpr TService<void(TCmptbPartCallBack callBack, const QVariant& goods, bool editRight)> ShowAnaloguesModeless{
    "ShowAnaloguesModeless"};
// Closes the window with a reason its call-back is handed (null: as the user closing it).
inline constexpr TService<void(const void* reason)> HideAnalogues{"HideAnalogues"};
// While the analogue-only switch is down: true, with the group and the item's name.
inline constexpr TService<bool(TAnalogueFilter& filter)> AnalogueFilterOn{"AnalogueFilterOn"};
}  // namespace Services

// Closes the analogues window, when there is one (a caller whose list is going).
void HideAnalogues(const void* reason);
// The analogue-only switch is down: the group and the item's name then.
bool AnalogueFilterOn(TAnalogueFilter& filter);

// The window's two pictures: 0 the analogue mark, 1 three small boxes (no analogues).
QPixmap AnalogueImage(int index);

// Paints the analogue picture of the row being painted: the mark when the row's value is not
// Null, the boxes otherwise; nothing on an empty dataset. What lies under it is the grid's.
void DrawAnalogueCell(TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn& column,
                      const TGridDrawState& state);
// The cursor over the grid at a point of its viewport: the hand over the cells of the column
// (its index among the grid's columns); elsewhere, with setCursor, the other cursor, and without
// it the cursor is left as the caller set it.
void AnalogueColumnCursor(TCustomWudloDBGrid& grid, const QPoint& position, int columnIndex, bool setCursor,
                          Qt::CursorShape other = Qt::ArrowCursor);

// Opens the analogues window for the row of the grid (the click of every analogue column):
// nothing on an empty list or on a folder row (folderField names the flag, empty: no folders).
// With a call-back the window opens modeless; without, modal, and when it reports a change the
// mode asks for (bit 0: the goods book modified, bit 1: analogues changed) the grid's rows are
// read again where they stand, under the busy window when showBusy.
void ShowAnalogues(TCustomWudloDBGrid& grid, TwudloColumn& column, int refreshMode, bool showBusy,
                   const TCmptbPartCallBack& callBack, const QString& folderField = QString());

// Makes the column of that field an analogue column of the grid: its value is not written,
// the picture is painted, the cursor turns to the hand over it and a click on it runs open. A
// folder row (folderField names the flag; Null counts as a folder) paints nothing. The wiring
// lives with the grid; UnwireAnalogueColumn ends it earlier, putting the grid's own painting
// back (a book's grid lent for one opening).
QObject* WireAnalogueColumn(TCustomWudloDBGrid& grid, const QString& fieldName,
                            std::function<void(TCustomWudloDBGrid& grid, TwudloColumn& column)> open,
                            const QString& folderField = QString());
void UnwireAnalogueColumn(QObject* wiring);
