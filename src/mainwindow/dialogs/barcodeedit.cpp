/*
 * A large-font line edit for barcodes. It keeps its starting palette so SetNotFound can switch
 * between white on red and the normal colours. Each time it gains focus its text is selected.
 * PreviewChildKeys routes a dialog's own events and its children's events through the dialog's
 * eventFilter.
 */
#include "mainwindow/dialogs/barcodeedit.h"

#include <QTimer>

TBarcodeEdit::TBarcodeEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("edFndC"));
    setAccessibleName(QStringLiteral("Штрих-код"));
    QFont codeFont = font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 1.5);
    setFont(codeFont);
    // Thirteen digits and room for the cursor and the frame.
    setMinimumWidth(QFontMetrics(codeFont).horizontalAdvance(QStringLiteral("0000000000000000")));
    // This palette is kept as the one SetNotFound restores.
    m_normalPalette = palette();
}

void TBarcodeEdit::SetNotFound(bool notFound)
{
    if (notFound == m_notFound)
        return;
    m_notFound = notFound;
    if (!notFound) {
        setPalette(m_normalPalette);
        return;
    }
    QPalette alarm = m_normalPalette;
    alarm.setColor(QPalette::Base, Qt::red);
    alarm.setColor(QPalette::Text, Qt::white);
    setPalette(alarm);
}

void TBarcodeEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // After a click has placed the cursor.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void PreviewChildKeys(QWidget* dialog)
{
    dialog->installEventFilter(dialog);
    // Only the children that exist at the time of the call get the filter.
    for (QWidget* child : dialog->findChildren<QWidget*>())
        child->installEventFilter(dialog);
}
