#pragma once
// The second grid class of the forms: cell hints, and the number of the dataset's current
// record while the rows are painted (ActiveRecNo), for field text handlers that show the row
// being edited differently.
#include "controls/wudlodbgrid.h"

enum TCellHintPriority { chpAll, chpAllNoDefault, chpTruncOnly };

class TwudloRxDBGrid : public TCustomWudloDBGrid {
    Q_OBJECT
public:
    explicit TwudloRxDBGrid(QWidget* parent = nullptr);

    // RecNo of the current record while the grid paints its rows, -1 otherwise.
    int ActiveRecNo = -1;
    TCellHintPriority CellHintPriority = chpAllNoDefault;
    // Hint of the cell under the mouse; runs with the dataset reading that row.
    std::function<void(TwudloRxDBGrid& sender, TField* field, QString& hintText)> OnGetCellHint;

    // The hint shown for a cell ("" for none).
    QString cellHint(const QModelIndex& index);

protected:
    bool viewportEvent(QEvent* event) override;
    void beforePaintRows() override;
    void afterPaintRows() override;
};
