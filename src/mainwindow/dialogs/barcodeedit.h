#pragma once
// The code box of the barcode dialogs: large digits with room for thirteen of them, white on
// red while the code typed or scanned was not found, its text selected whenever it is entered
// so that the next scan replaces it.
#include <QLineEdit>
#include <QPalette>

class TBarcodeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TBarcodeEdit(QWidget* parent = nullptr);

    // White on red (not found), or the normal colours; nothing is set when they stand already.
    void SetNotFound(bool notFound);
    bool NotFound() const { return m_notFound; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QPalette m_normalPalette;
    bool m_notFound = false;
};

// The dialog sees the keys of all its controls before they do (its eventFilter decides).
void PreviewChildKeys(QWidget* dialog);
