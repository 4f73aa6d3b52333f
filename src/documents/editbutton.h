#pragma once
// A text edit with a button at its right edge (the print dialog's client, device type and goods
// fields): the button opens a book, and the edit keeps the chosen row's key in its tag.
#include <QLineEdit>

class QToolButton;

class TEditButton : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditButton(QWidget* parent = nullptr);

    QToolButton* Button() const { return m_button; }
    int Tag = 0;  // the key of the row chosen, 0 for none

    // The text and the key at once (cleared: empty and 0).
    void SetChoice(const QString& text, int key);

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* m_button = nullptr;
};
