#pragma once
// Drives the report designer as a user does: palette buttons, clicks on the page, typing into
// the property editor, the tool bar's actions, and file dialogs answered with a path.
#include "platform/report/designercanvas.h"
#include "platform/report/reportdesigner.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QtTest>

namespace designertest {

// Typed key by key; letters beyond ASCII as the text of a key event.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Answers the designer's file dialogs with one path for its lifetime.
class ScopedFileAnswer {
public:
    explicit ScopedFileAnswer(const QString& path)
        : m_previous(report::ReportDesigner::setFileNameAsker([this](bool, const QString&) { return m_path; })), m_path(path)
    {}
    ~ScopedFileAnswer() { report::ReportDesigner::setFileNameAsker(m_previous); }
    void setPath(const QString& path) { m_path = path; }

private:
    report::ReportDesigner::FileNameAsker m_previous;
    QString m_path;
};

inline report::DesignerCanvas* canvas(QWidget& designer)
{
    return designer.findChild<report::DesignerCanvas*>(QStringLiteral("pbDesignPage"));
}

inline void click(QWidget& designer, const char* button)
{
    auto* b = designer.findChild<QAbstractButton*>(QLatin1String(button));
    QVERIFY2(b, button);
    QVERIFY2(b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A tool bar action, clicked on its button.
inline void trigger(QWidget& designer, const char* action)
{
    auto* a = designer.findChild<QAction*>(QLatin1String(action));
    QVERIFY2(a, action);
    auto* bar = designer.findChild<QToolBar*>(QStringLiteral("tbDesigner"));
    QWidget* button = bar->widgetForAction(a);
    QVERIFY2(button && button->isEnabled(), action);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A click on the page at millimetres of a band.
inline void clickInBand(QWidget& designer, const report::Band* band, double xMm, double yMm)
{
    report::DesignerCanvas* page = canvas(designer);
    const QRect area = page->bandArea(band);
    QVERIFY(area.isValid());
    const QPoint at = area.topLeft() + QPoint(int(std::lround(xMm * report::DesignerCanvas::Scale)),
                                              int(std::lround(yMm * report::DesignerCanvas::Scale)));
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, at);
}

// Places an object with a palette tool and types its text into the property editor.
inline void placeMemo(QWidget& designer, const report::Band* band, double xMm, double yMm, const QString& text)
{
    click(designer, "btMemo");
    clickInBand(designer, band, xMm, yMm);
    auto* edit = designer.findChild<QPlainTextEdit*>(QStringLiteral("edText"));
    QVERIFY(edit);
    edit->setFocus();
    typeText(edit, text);
}

inline void chooseDataset(QWidget& designer, const QString& name)
{
    auto* combo = designer.findChild<QComboBox*>(QStringLiteral("cbPaletteDataset"));
    QVERIFY(combo);
    combo->lineEdit()->selectAll();
    typeText(combo->lineEdit(), name);
}

}  // namespace designertest
