/*
 * Keeps the caption and makes the given name the widget's object name.
 */
#include "mainwindow/card/cardsubpage.h"

TCardSubPage::TCardSubPage(const QString& name, const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setObjectName(name);
}
