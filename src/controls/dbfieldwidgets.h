#pragma once
// Plain editors bound to one field of a data source, as the repair card uses them: a line edit,
// a memo, a check box, a spin editor and a text label. Each shows the field of the current row,
// and a user change puts the row in edit and writes the field at once, so that a post from any
// path sees what is on the screen. Each keeps its readOnly property (or, for the label, Enabled)
// as the one switch that locks it.
#include "controls/fielddatalink.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <functional>

class TDataSource;
class TField;

// What every editor below shares: its binding.
template <typename Widget>
class TFieldBound : public Widget {
public:
    explicit TFieldBound(QWidget* parent) : Widget(parent), m_link(new TFieldDataLink(this)) { follow(); }
    TFieldBound(const QString& text, QWidget* parent) : Widget(text, parent), m_link(new TFieldDataLink(this)) { follow(); }
    TFieldDataLink* DataLink() const { return m_link; }
    void SetDataSource(TDataSource* source)
    {
        m_link->SetDataSource(source);
        showField();
    }
    void SetDataField(const QString& name)
    {
        m_link->SetDataField(name);
        showField();
    }

    // Shows the field of the current row (each editor sets it).
    std::function<void()> OnDataChange;

protected:
    void showField()
    {
        if (OnDataChange)
            OnDataChange();
    }
    TFieldDataLink* m_link;

private:
    // The field's value, the row, the dataset or its state changed: the field is shown again.
    void follow()
    {
        m_link->OnActiveChanged = [this] { showField(); };
        m_link->OnLayoutChanged = [this] { showField(); };
        m_link->OnStateChanged = [this] { showField(); };
        m_link->OnRecordChanged = [this](TField* field) {
            if (!field || field == m_link->Field())
                showField();
        };
    }
};

class TDBEdit : public TFieldBound<QLineEdit> {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }

protected:
    void changeEvent(QEvent* event) override;
};

class TDBMemo : public TFieldBound<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }

private:
    bool m_reading = false;
};

class TDBCheckBox : public TFieldBound<QCheckBox> {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TDBCheckBox(const QString& text, QWidget* parent = nullptr);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

protected:
    void nextCheckState() override;

private:
    bool m_readOnly = false;
};

class TRxDBSpinEdit : public TFieldBound<QSpinBox> {
    Q_OBJECT
public:
    explicit TRxDBSpinEdit(QWidget* parent = nullptr);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }

private:
    bool m_reading = false;
};

// A label that shows a field's display text; a click runs OnClick.
class TDBText : public TFieldBound<QLabel> {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
