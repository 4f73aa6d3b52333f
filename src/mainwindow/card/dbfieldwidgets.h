#pragma once
// Plain editors bound to one field of a data source, as the repair card uses them: a line edit,
// a memo, a check box, a spin editor and a text label. Each shows the field of the current row,
// and a user change puts the row in edit and writes the field at once, so that a post from any
// path sees what is on the screen. Each keeps its ReadOnly (or, for the label, Enabled) flag as
// the one switch that locks it.
#include "platform/dataset/datasource.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <functional>

class TDataSource;
class TField;

// The binding shared by the editors below.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* owner) : QObject(owner) {}

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return m_field; }
    void SetDataField(const QString& name);
    // The bound field of the open dataset, null otherwise.
    TField* Field() const;
    // Puts the row in edit (when needed) and writes the value; false when the field can't be
    // written (no field, read-only, refused by a rule).
    bool Write(const QVariant& value);
    bool CanWrite() const;

    std::function<void()> OnDataChange;  // the field's value or the row changed

private:
    void changed();
    QPointer<TDataSource> m_source;
    QString m_field;
    QList<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

// What every editor below shares: its binding.
template <typename Widget>
class TFieldBound : public Widget {
public:
    explicit TFieldBound(QWidget* parent) : Widget(parent), m_link(new TFieldDataLink(this)) {}
    TFieldBound(const QString& text, QWidget* parent) : Widget(text, parent), m_link(new TFieldDataLink(this)) {}
    TFieldDataLink* DataLink() const { return m_link; }
    void SetDataSource(TDataSource* source) { m_link->SetDataSource(source); }
    void SetDataField(const QString& name) { m_link->SetDataField(name); }

protected:
    TFieldDataLink* m_link;
};

class TDBEdit : public TFieldBound<QLineEdit> {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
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
