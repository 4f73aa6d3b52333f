#pragma once
// The designer's page: the bands one under the other, each under a caption strip, with their
// objects drawn where they print. Objects are placed with the palette's tool and a click, moved
// and sized with the mouse (the lower right handle sizes) and with the arrow keys (Shift
// sizes, Ctrl takes tenths of a millimetre), never further off their band (which they may
// leave to the right up to the paper's edge), label or cell than they already are; Insert or
// Enter places the palette's tool at the top left of the selected band; Delete removes what
// is selected.
#include "platform/report/designerbands.h"

#include <QWidget>

namespace report {

class DesignerCanvas : public QWidget {
    Q_OBJECT

public:
    enum class Tool { Select, Memo, Line, Rect, Barcode };

    // What is selected: a band, a column block of it, or an object (of the block when block >= 0).
    struct Selection {
        Band* band = nullptr;
        int block = -1;
        int object = -1;
        bool operator==(const Selection&) const = default;
    };

    explicit DesignerCanvas(QWidget* parent = nullptr);

    void setTemplate(ReportTemplate* report);
    // The bands were added or removed, or something changed elsewhere (the property editor).
    void rebuild();

    void setTool(Tool tool);
    Tool tool() const { return m_tool; }

    Selection selection() const { return m_selection; }
    void select(const Selection& selection);
    DesignBand selectedBand() const;
    ReportObject* selectedObject() const;
    ColumnBlock* selectedBlock() const;
    void deleteSelection();

    // Where things are on screen, in the canvas's pixels.
    QRect bandArea(const Band* band) const;
    QRect objectArea(const Band* band, int block, int object) const;
    static constexpr double Scale = 3.0;  // pixels per millimetre

    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void templateChanged();  // an object or band was placed, moved, sized or removed here
    void toolFinished();  // an object was placed: the tool is back to selecting

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Placed {
        DesignBand band;
        QRect caption;
        QRect area;
    };
    enum class Drag { None, Move, Size };

    const Placed* placedAt(const QPoint& point) const;
    const Placed* placedOf(const Band* band) const;
    double bandWidth(const Band* band) const;
    QRectF objectBox(const ReportObject& object) const;  // mm within its band or cell
    double roomWidth(const Band* band) const;
    QSizeF roomOf(const Selection& selection) const;  // mm of the band or cell its objects lie in
    QVector<ReportObject>* objectsOf(const Selection& selection) const;
    void placeObject(const Placed& placed, const QPoint& point);
    void shift(double dx, double dy, bool size);
    void paintObject(QPainter& painter, const ReportObject& object, const QPointF& origin, bool selected) const;

    ReportTemplate* m_report = nullptr;
    QVector<Placed> m_placed;
    Tool m_tool = Tool::Select;
    Selection m_selection;
    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    ReportObject m_dragOriginal;
    double m_bandHeightOriginal = 0;
    bool m_dragged = false;
};

}  // namespace report
