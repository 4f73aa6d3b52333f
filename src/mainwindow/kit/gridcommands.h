#pragma once
// The commands a list grid offers of its own, on its keys: Ctrl+F finds a text in the current
// column, from the row after the current one on and round to the start; Ctrl+S, or a click on a
// column's title, sorts the rows by that column, ascending and then descending; Ctrl+T keeps the
// rows whose current column holds a text (an empty text: every row again); Ctrl+W opens the menu
// of the columns, each shown or hidden by its item. The rows are sorted and filtered where they
// are held, so every view of the dataset sees the same rows.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QMenu;
class TCustomWudloDBGrid;
class TDataSet;
class TwudloColumn;

class TGridCommands : public QObject {
    Q_OBJECT
public:
    // Lives with the grid.
    explicit TGridCommands(TCustomWudloDBGrid& grid);

    void Find();
    void Sort(TwudloColumn& column);
    void SortByCurrentColumn();
    void Filter();
    void ShowColumnsMenu();

    // The dialogs' answers come from here in place of the user (tests); empty: the user answers.
    std::function<bool(const QString& title, const QString& label, QString& text)> AskText;

    QMenu* ColumnsMenu() const { return m_columnsMenu; }
    QString FilterText() const { return m_filterText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool askText(const QString& title, const QString& label, QString& text);
    TwudloColumn* currentColumn() const;

    QPointer<TCustomWudloDBGrid> m_grid;
    QMenu* m_columnsMenu = nullptr;
    QString m_findText;
    QString m_filterText;
    QString m_filterField;
    std::function<void(TDataSet&, bool&)> m_previousFilter;
    bool m_filterInstalled = false;
};
