/*
 * Builds a line edit with a "..." tool button inside its right edge. A click on the button is
 * relayed as buttonClicked, and the text margin keeps typed text clear of the button.
 */
#include "documents/editbutton.h"

#include <QEvent>
#include <QStyle>
#include <QToolButton>

TEditButton::TEditButton(QWidget* parent) : QLineEdit(parent)
{
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &TEditButton::buttonClicked);
    const int width = m_button->sizeHint().width();
    setTextMargins(0, 0, width, 0);
    setMinimumWidth(width * 4);
}

void TEditButton::SetChoice(const QString& text, int key)
{
    setText(text);
    setCursorPosition(0);
    Tag = key;
}

void TEditButton::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int height = this->height() - 2 * frame;
    // The button is a square as tall as the inner height, set against the right frame; the margin
    // is reset to that size, replacing the constructor's sizeHint width.
    m_button->setGeometry(width() - frame - height, frame, height, height);
    setTextMargins(0, 0, height, 0);
}

void TEditButton::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
}
