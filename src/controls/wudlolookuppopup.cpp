/*
 * Provides the lookup editor's drop-down list: a frameless tool-tip window (TPopUpForm) holds a
 * table (TPopUpGrid) over a dataset model (TPopUpGridModel), plus an hour-glass label that takes
 * the table's place while a search is pending. The editor drives it through ShowPopup, Search and
 * HidePopup. ShowPopup installs a filter guard over the lookup dataset, so each Search can filter
 * the rows again by the folded typed text and by OnLookupAcceptRecord; HidePopup puts the
 * dataset's own filter back. The table attaches its model only while visible. Clicks, Enter and
 * Esc in the table come out as accepted and cancelled, and while shown an application-wide event
 * filter reports presses outside both the popup and the editor as outsidePressed. Showing one
 * popup hides any other, through g_shownPopup.
 */
#include "controls/wudlolookuppopup.h"

#include "platform/nullvalue.h"
#include "platform/textfold.h"

#include "controls/wudlolookupsearch.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

namespace {
// The popup shown now; showing another one hides it (one outside-press watch at a time).
QPointer<TPopUpForm> g_shownPopup;

// A 24 by 24 hour glass: a bar at top and bottom, and between them two triangles meeting at the
// middle, filled light yellow.
QPixmap hourGlassPixmap()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1.5));
    p.drawLine(5, 2, 19, 2);
    p.drawLine(5, 22, 19, 22);
    QPainterPath glass;
    glass.moveTo(6, 3);
    glass.lineTo(18, 3);
    glass.lineTo(12, 12);
    glass.lineTo(18, 21);
    glass.lineTo(6, 21);
    glass.lineTo(12, 12);
    glass.closeSubpath();
    p.setBrush(QColor(250, 230, 160));
    p.drawPath(glass);
    return pixmap;
}
}  // namespace

QString TPopUpColumn::DisplayName() const
{
    // "Name" with caption "Client" gives "Name -> Client"; without a caption only the field name.
    return Title.Caption.isEmpty() ? FieldName : FieldName + QStringLiteral(" -> ") + Title.Caption;
}

// ---------------------------------------------------------------- TPopUpGridModel

TPopUpGridModel::TPopUpGridModel(TDataSet& dataSet, QObject* parent) : TDataSetModel(dataSet, parent) {}

void TPopUpGridModel::setLook(const TPopUpFormOptions& options)
{
    // These feed data(): the base and alternate background and the per-cell callback.
    m_color = options.Color;
    m_alternateColor = options.AlternateColor;
    m_onGetCellProps = options.OnGetCellProps;
}

const TPopUpColumn* TPopUpGridModel::column(int section) const
{
    // Sections without a configured column give nullptr, and those cells take the defaults.
    return section >= 0 && section < m_columns.size() ? &m_columns.at(section) : nullptr;
}

QVariant TPopUpGridModel::data(const QModelIndex& index, int role) const
{
    const TPopUpColumn* col = column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A column with a checked or unchecked value shows no text; its check state compares the
        // cell's text with ValueChecked, and any other text, ValueUnchecked included, is
        // unchecked.
        if (col && (!col->ValueChecked.isEmpty() || !col->ValueUnchecked.isEmpty()))
            return QVariant();  // painted as a check mark
        // With a DisplayFormat a null cell is empty, a date-time is formatted by it, and anything
        // else goes through FormatFloat as a double.
        if (col && !col->DisplayFormat.isEmpty()) {
            TField* field = fieldAt(index.column());
            TDataSet* ds = dataSet();
            if (field && ds) {
                const QVariant value = ds->RowValue(index.row(), *field);
                if (IsNullValue(value))
                    return QString();
                if (value.typeId() == QMetaType::QDateTime)
                    return value.toDateTime().toString(col->DisplayFormat);
                return FormatFloat(col->DisplayFormat, value.toDouble());
            }
        }
        break;
    case Qt::CheckStateRole:
        if (col && (!col->ValueChecked.isEmpty() || !col->ValueUnchecked.isEmpty())) {
            const QString text = TDataSetModel::data(index, Qt::DisplayRole).toString();
            return text == col->ValueChecked ? Qt::Checked : Qt::Unchecked;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        if (col)
            return int(col->Alignment);
        break;
    case Qt::FontRole:
    // Font and background are worked out together: the column's font or the default, the column's
    // colour or the model's, odd rows taking the alternate colour; the callback then sees both
    // with the dataset at that row and may change them. Row 3 with a valid alternate colour starts
    // from the alternate colour.
    case Qt::BackgroundRole: {
        QFont font = col && col->HasFont ? col->Font : QFont();
        QColor background = col && col->Color.isValid() ? col->Color : m_color;
        if (m_alternateColor.isValid() && index.row() % 2 == 1)
            background = m_alternateColor;
        TField* field = fieldAt(index.column());
        TDataSet* ds = dataSet();
        if (m_onGetCellProps && field && ds)
            ds->WithRow(index.row(), [&] { m_onGetCellProps(*field, font, background); });
        if (role == Qt::FontRole)
            return (col && col->HasFont) || m_onGetCellProps ? QVariant(font) : QVariant();
        return background.isValid() ? QVariant(background) : QVariant();
    }
    default:
        break;
    }
    return TDataSetModel::data(index, role);
}

QVariant TPopUpGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // The column's caption, alignment and title colour where set; everything else comes from
        // the base model.
        if (const TPopUpColumn* col = column(section)) {
            if (role == Qt::DisplayRole && !col->Title.Caption.isEmpty())
                return col->Title.Caption;
            if (role == Qt::TextAlignmentRole)
                return int(col->Title.Alignment);
            if (role == Qt::BackgroundRole && col->Title.Color.isValid())
                return col->Title.Color;
        }
    }
    return TDataSetModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- TPopUpGrid

TPopUpGrid::TPopUpGrid(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("PopUpGrid"));
    setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the editor
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    updateRowHeight();
    // A press on a cell moves the dataset's current row to that row.
    connect(this, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (m_model && index.isValid())
            m_model->setCurrentRow(index.row());
    });
    // The default options are applied at once.
    ApplyOptions(m_options);
}

void TPopUpGrid::SetDataSource(TDataSource* source)
{
    // The same source again changes nothing. The old connections are dropped, so only the current
    // source's dataset change or destruction rebuilds the model.
    if (m_source == source)
        return;
    disconnect(m_sourceChanged);
    disconnect(m_sourceDestroyed);
    m_source = source;
    if (source) {
        m_sourceChanged = connect(source, &TDataSource::dataSetChanged, this, &TPopUpGrid::rebindModel);
        m_sourceDestroyed = connect(source, &QObject::destroyed, this, &TPopUpGrid::rebindModel);
    }
    rebindModel();
}

void TPopUpGrid::rebindModel()
{
    // The view is switched away from the old model before it is deleted, so it never refers to a
    // deleted model.
    TPopUpGridModel* old = m_model;
    m_model = nullptr;
    if (m_source && m_source->DataSet()) {
        m_model = new TPopUpGridModel(*m_source->DataSet(), this);
        m_model->setColumns(m_columns);
        m_model->setLook(m_options);
        m_model->setFieldNames(m_fieldNames.join(QLatin1Char(';')));
        connect(m_model, &TDataSetModel::currentRowChanged, this, &TPopUpGrid::followCurrentRow);
    }
    // A hidden list keeps no view of its rows: the row header of a view holds an entry per row,
    // which for the 200,000 clients a card's four client editors offer came to 10 MB and was
    // built at every card.
    setModel(isVisible() ? m_model : nullptr);
    delete old;
    if (isVisible())
        bindView();
}

void TPopUpGrid::bindView()
{
    // Attaches the model if needed, sets each configured positive column width, and selects the
    // dataset's current row.
    if (model() != m_model)
        setModel(m_model);
    if (!m_model)
        return;
    for (int i = 0; i < m_columns.size() && i < m_model->columnCount(); ++i)
        if (m_columns.at(i).Width > 0)
            setColumnWidth(i, m_columns.at(i).Width);
    if (TDataSet* ds = m_model->dataSet())
        followCurrentRow(ds->CurrentRow());
}

void TPopUpGrid::showEvent(QShowEvent* event)
{
    // Bound before the base show, so the first painting already has its rows.
    bindView();
    QTableView::showEvent(event);
}

void TPopUpGrid::hideEvent(QHideEvent* event)
{
    QTableView::hideEvent(event);
    // Detached on hiding; the model itself stays for the next showing.
    setModel(nullptr);
}

void TPopUpGrid::SetDisplayColumns(const QStringList& names, const TPopUpFormColumns& columns)
{
    // With columns their field names are used and names is ignored; without, names is used.
    // Repainting is held off while the model is rebuilt.
    m_columns = columns;
    m_fieldNames.clear();
    if (!columns.isEmpty()) {
        for (const TPopUpColumn& c : columns)
            m_fieldNames << c.FieldName;
    } else {
        m_fieldNames = names;
    }
    setUpdatesEnabled(false);
    rebindModel();
    setUpdatesEnabled(true);
}

// An out-of-range search column gives an empty name, and SearchField then returns null.
QString TPopUpGrid::SearchFieldName() const { return m_fieldNames.value(m_searchColumn); }

TField* TPopUpGrid::SearchField() const
{
    TDataSet* ds = m_model ? m_model->dataSet() : nullptr;
    const QString name = SearchFieldName();
    return ds && !name.isEmpty() ? ds->FindField(name) : nullptr;
}

int TPopUpGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

bool TPopUpGrid::ShowTitles() const { return m_options.ShowTitles; }

void TPopUpGrid::updateRowHeight()
{
    // Rows and header are the font's height plus 4, so 20 pixels for a 16-pixel font; a minimum of
    // 1 keeps small heights from being raised by the header's minimum.
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

void TPopUpGrid::ApplyOptions(const TPopUpFormOptions& options)
{
    m_options = options;
    // The indicator option shows the row header, either lines option shows the grid, and
    // AutoFillColumns stretches the columns ahead of the resize option.
    verticalHeader()->setVisible(options.Options.testFlag(pfgIndicator));
    setShowGrid(options.Options.testFlag(pfgColLines) || options.Options.testFlag(pfgRowLines));
    horizontalHeader()->setSectionResizeMode(options.AutoFillColumns                     ? QHeaderView::Stretch
                                             : options.Options.testFlag(pfgColumnResize) ? QHeaderView::Interactive
                                                                                         : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(options.Options.testFlag(pfgColumnMove));
    horizontalHeader()->setVisible(options.ShowTitles);
    horizontalHeader()->setSectionsClickable(options.TitleButtons);
    setSortingEnabled(false);  // the list's order is the lookup dataset's
    setAlternatingRowColors(options.AlternateColor.isValid());
    if (m_model)
        m_model->setLook(options);
    // Configured columns replace the display columns; the current field names passed along are
    // then ignored.
    if (!options.Columns.isEmpty())
        SetDisplayColumns(m_fieldNames, options.Columns);
    viewport()->update();
}

void TPopUpGrid::followCurrentRow(int row)
{
    // Skipped when nested in itself or when the model is not on the view. A row out of range, such
    // as -1 for no current record, clears the selection.
    if (!m_model || m_following || model() != m_model)
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_following = false;
}

void TPopUpGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc become acceptRequested and cancelRequested; every other key is the table's.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit acceptRequested();
        return;
    case Qt::Key_Escape:
        event->accept();
        emit cancelRequested();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

// A click on an item chooses it, as Enter does: the button goes down and comes up on the same row.
void TPopUpGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The row under a left press, or -1 for any other button or a press outside the rows.
    m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    QTableView::mousePressEvent(event);
}

void TPopUpGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // Reset for the next click; a release accepts only on the row that was pressed, so a press on
    // row 2 dragged to row 4 accepts nothing.
    const int pressed = std::exchange(m_pressedRow, -1);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == pressed)
        emit acceptRequested();
}

void TPopUpGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // A double click on a row asks for acceptance too.
    if (indexAt(event->position().toPoint()).isValid())
        emit acceptRequested();
}

void TPopUpGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The row height follows a font change.
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

// ---------------------------------------------------------------- TPopUpForm

// A tool-tip window: shown without activation and never focused by the window system (not a
// Qt::Popup, which would grab the keyboard from the editor).
TPopUpForm::TPopUpForm(QWidget* control)
    : QFrame(control, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_control(control)
{
    setObjectName(QStringLiteral("PopUpForm"));
    setWindowTitle(QStringLiteral("PopUp"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("PopUpPanel"));
    m_panel->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_panel);
    auto* panelLayout = new QVBoxLayout(m_panel);
    m_grid = new TPopUpGrid(m_panel);
    m_hourGlass = new QLabel(m_panel);
    m_hourGlass->setObjectName(QStringLiteral("HourGlass"));
    m_hourGlass->setAlignment(Qt::AlignCenter);
    m_hourGlass->setPixmap(hourGlassPixmap());
    m_hourGlass->setAutoFillBackground(true);
    m_hourGlass->hide();
    panelLayout->addWidget(m_grid);
    panelLayout->addWidget(m_hourGlass);
    connect(m_grid, &TPopUpGrid::acceptRequested, this, &TPopUpForm::accepted);
    connect(m_grid, &TPopUpGrid::cancelRequested, this, &TPopUpForm::cancelled);
    // The list closes when the application stops being active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            HidePopup();
    });
    // The defaults are applied at once.
    SetOptions(m_options);
}

TPopUpForm::~TPopUpForm()
{
    // The outside-press watch stops and the grid lets go of the source before the guard goes.
    watchMouse(false);
    m_grid->SetDataSource(nullptr);
    m_filterGuard.reset();  // the lookup list's own filter comes back
}

void TPopUpForm::SetOptions(const TPopUpFormOptions& options)
{
    m_options = options;
    m_grid->ApplyOptions(options);
    auto* panelLayout = static_cast<QVBoxLayout*>(m_panel->layout());
    // A single border draws a box with 2-pixel margins; otherwise no frame, with margins of 1 at
    // top and left and 2 at right and bottom.
    if (options.BorderStyle == bsSingle) {
        m_panel->setFrameShape(QFrame::Box);
        panelLayout->setContentsMargins(2, 2, 2, 2);
    } else {
        m_panel->setFrameShape(QFrame::NoFrame);
        panelLayout->setContentsMargins(1, 1, 2, 2);
    }
}

void TPopUpForm::SetLookupSource(TDataSource* source) { m_grid->SetDataSource(source); }

// The columns come from the current options.
void TPopUpForm::SetDisplayColumns(const QStringList& names) { m_grid->SetDisplayColumns(names, m_options.Columns); }

TDataSet* TPopUpForm::lookupDataSet() const
{
    TPopUpGridModel* model = m_grid->gridModel();
    return model ? model->dataSet() : nullptr;
}

bool TPopUpForm::FilterInstalled() const { return m_filterGuard && m_filterGuard->active(); }

bool TPopUpForm::acceptRecord(TDataSet& dataSet)
{
    // A record passes OnLookupAcceptRecord, then the list's saved filter, then the typed text when
    // the filter feature is on and the text is not empty. A null search field rejects the record;
    // with no search field the text test is skipped.
    bool accept = true;
    if (OnLookupAcceptRecord)
        OnLookupAcceptRecord(dataSet, accept);
    if (accept && m_filterGuard)
        accept = m_filterGuard->acceptedBySavedFilter(dataSet);
    if (accept && UseFilterFeature && !m_foldedSearchText.isEmpty()) {
        TField* field = m_grid->SearchField();
        if (field) {
            if (field->IsNull())
                return false;
            accept = lookupsearch::containsText(m_foldedSearchText, field->AsString(), FilterOnlyFromBegin);
        }
    }
    return accept;
}

void TPopUpForm::installFilter()
{
    TDataSet* ds = lookupDataSet();
    // No guard without a dataset, or when neither the filter feature nor the callback is in use.
    // The old guard is dropped before the new one is made, and the last argument tells the guard
    // whether a callback is set.
    if (!ds || !(UseFilterFeature || OnLookupAcceptRecord))
        return;
    m_filterGuard.reset();
    m_filterGuard = std::make_unique<TLookupFilterGuard>(
        *ds, [this](TDataSet& dataSet, bool& accept) { accept = acceptRecord(dataSet); }, bool(OnLookupAcceptRecord));
}

void TPopUpForm::restoreFilter()
{
    if (!m_filterGuard)
        return;
    // Moved out first, so m_filterGuard is already empty even if restore throws; the guard goes at
    // the end of the scope.
    std::unique_ptr<TLookupFilterGuard> guard = std::move(m_filterGuard);
    guard->restore();
}

bool TPopUpForm::Search(const QString& text, bool exactAsked, bool* exact)
{
    // The text is kept even when the dataset is missing or closed.
    m_searchText = text;
    m_foldedSearchText = FoldSearchText(text);
    if (exact)
        *exact = false;
    TDataSet* ds = lookupDataSet();
    if (!ds || !ds->Active())
        return false;
    // Filter with the new text; only while the popup's own filter stands in for the list's.
    if ((UseFilterFeature || OnLookupAcceptRecord) && FilterInstalled()) {
        ds->CheckBrowseMode();
        if (ds->Filtered())
            ds->SetFilter(ds->Filter());  // applies the record filter again
        else
            ds->SetFiltered(true);
    }
    TField* field = m_grid->SearchField();
    // No model, or a search field that cannot be searched: nothing is found.
    if (!m_grid->gridModel() || !lookupsearch::isSearchableField(field))
        return false;
    std::optional<bool> exactInList;
    // ExactMatchQuery is asked only when exactness is wanted and the text is not empty, and its
    // answer goes to locateText.
    if (exactAsked && ExactMatchQuery && !text.isEmpty())
        exactInList = ExactMatchQuery(text);
    const lookupsearch::Result r = lookupsearch::locateText(*ds, *field, text, SearchOnlyFromBegin, exactAsked, exactInList);
    if (exact)
        *exact = r.exact;
    return r.found;
}

int TPopUpForm::RowsForCount(int dropDownCount, bool showTitles)
{
    // Zero or less gives 10 rows, or 11 with titles; otherwise the count plus 2, plus 1 with
    // titles: 8 with titles makes 11 rows, 220 pixels at a 20-pixel row height.
    if (dropDownCount <= 0)
        return showTitles ? 11 : 10;
    return dropDownCount + 2 + (showTitles ? 1 : 0);
}

QRect TPopUpForm::PopupGeometry() const
{
    if (!m_control)
        return {};
    const QPoint topLeft = m_control->mapToGlobal(QPoint(0, 0));
    // As wide as DropDownWidth or the control. It sits below the control and goes above when it
    // would pass the screen's bottom: control top 980, height 20, list 220 on a 1080 screen gives
    // 1220, so top becomes 760.
    const int width = m_options.DropDownWidth > 0 ? m_options.DropDownWidth : m_control->width();
    const int height = m_grid->DefaultRowHeight() * RowsForCount(m_options.DropDownCount, m_grid->ShowTitles());
    int top = topLeft.y() + m_control->height();
    QScreen* screen = m_control->screen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    if (screen && top + height > screenRect.y() + screenRect.height())
        top = topLeft.y() - height;
    return QRect(topLeft.x(), top, width, height);
}

void TPopUpForm::ShowPopup()
{
    // Already visible: nothing happens, and the search text is not reset.
    if (!m_control || isVisible())
        return;
    if (g_shownPopup && g_shownPopup != this)
        g_shownPopup->HidePopup();
    m_searchText.clear();
    m_foldedSearchText.clear();
    // True while showing, for Showing(). On an exception the flag, the filter and the window are
    // undone before rethrowing.
    m_showing = true;
    try {
        installFilter();
        setGeometry(PopupGeometry());
        // The window active before showing gets the activation back if showing moved it.
        m_returnActivationTo = QApplication::activeWindow();
        show();
        raise();
        if (m_returnActivationTo && QApplication::activeWindow() != m_returnActivationTo)
            m_returnActivationTo->activateWindow();  // the focus stays in the editor
    } catch (...) {
        m_showing = false;
        restoreFilter();
        hide();
        throw;
    }
    m_showing = false;
    // Registered and watching the mouse only once showing has succeeded.
    g_shownPopup = this;
    watchMouse(true);
    emit shown();
}

void TPopUpForm::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A window system that activates it anyway: the editor's window gets the activation back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_returnActivationTo && m_returnActivationTo != this)
        m_returnActivationTo->activateWindow();
}

void TPopUpForm::HidePopup()
{
    // A hidden popup emits no closed.
    if (!isVisible())
        return;
    watchMouse(false);
    if (g_shownPopup == this)
        g_shownPopup = nullptr;
    // If restoring the filter throws, the text is still cleared and the window hidden before
    // rethrowing.
    try {
        restoreFilter();
    } catch (...) {
        m_searchText.clear();
        m_foldedSearchText.clear();
        hide();
        throw;
    }
    m_searchText.clear();
    m_foldedSearchText.clear();
    // The hour glass is put away, so the next showing shows the grid.
    ShowHourGlass(false);
    hide();
    emit closed();
}

void TPopUpForm::ShowHourGlass(bool on)
{
    // The hour glass and the grid are never visible together.
    m_hourGlass->setVisible(on);
    m_grid->setVisible(!on);
}

bool TPopUpForm::HourGlassShown() const { return !m_hourGlass->isHidden(); }

void TPopUpForm::watchMouse(bool on)
{
    // Repeated calls with the same state change nothing, so the filter is installed or removed
    // only once.
    if (on == m_watching)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TPopUpForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only left, right and middle presses on widgets count. A press outside both the popup and the
    // control stops the watch and emits outsidePressed once; the press itself is not consumed.
    if (event->type() == QEvent::MouseButtonPress && m_watching && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = mouse->button();
        if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton) {
            const QPoint pos = mouse->globalPosition().toPoint();
            const bool inPopup = isVisible() && frameGeometry().contains(pos);
            const bool inControl = m_control && QRect(m_control->mapToGlobal(QPoint(0, 0)), m_control->size()).contains(pos);
            if (!inPopup && !inControl) {
                watchMouse(false);
                emit outsidePressed();
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// While the hour glass shows, the popup offers nothing to pick: a click on it is meant for what
// lies beneath (a user who types and clicks the next field at once), so the popup gives way and
// the click, with the focus, goes where it would have gone without the popup.
void TPopUpForm::mousePressEvent(QMouseEvent* event)
{
    // Cleared at every press, so only a passed click swallows its release.
    m_clickPassed = false;
    if (HourGlassShown() && passClickBeneath(event)) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TPopUpForm::mouseReleaseEvent(QMouseEvent* event)
{
    // The release belonging to a passed press is swallowed here.
    if (std::exchange(m_clickPassed, false)) {
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

bool TPopUpForm::passClickBeneath(QMouseEvent* event)
{
    // The target is the child of the control's window under the cursor, or the window itself.
    QWidget* window = m_control ? m_control->window() : nullptr;
    if (!window)
        return false;
    const QPointF global = event->globalPosition();
    // A QPointer, since hiding the popup and moving the focus may delete the target.
    QPointer<QWidget> target = window->childAt(window->mapFromGlobal(global.toPoint()));
    if (!target)
        target = window;
    HidePopup();
    // The focus goes as a click gives it: to the first control, from the one clicked outwards,
    // that takes the focus by a click.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        // Only widgets taking the focus by click count, and the walk stops at the window's edge.
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow())
            break;
    }
    // Set before sending, so the release that still reaches the popup is swallowed.
    m_clickPassed = true;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!target)
            break;
        // A press carrying the held buttons and then a release with none, at the target's own
        // coordinates.
        QMouseEvent click(type, target->mapFromGlobal(global), global, event->button(),
                          type == QEvent::MouseButtonPress ? event->buttons() : Qt::NoButton, event->modifiers());
        QApplication::sendEvent(target, &click);
    }
    return true;
}
