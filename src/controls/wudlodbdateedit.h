#pragma once
// The date editor bound to a date field: shows the field's date, writes an accepted user date
// into it keeping the time of day the field holds, and clears it for an empty text. It is
// disabled while its dataset is closed, its field missing or read-only, whatever Enabled says.
#include "controls/wudlodateedit.h"

class TDataSource;
class TField;
class TFieldDataLink;

class TwudloDBDateEdit : public TwudloDateEdit {
    Q_OBJECT
public:
    explicit TwudloDBDateEdit(QWidget* parent = nullptr);

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    QString DataField() const;
    void SetDataField(const QString& name);
    TField* Field() const;
    TFieldDataLink* DataLink() const { return m_link; }

    // The program's value; the widget is enabled only when the field can be edited as well.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    std::function<void(TwudloDBDateEdit& sender)> OnDataUpdate;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void acceptHook() override;

private:
    void dataChange();
    // The dataset's update request (before a post or a move): the pending user date.
    void updateData();
    void updateEnabled();
    bool canEdit() const;

    TFieldDataLink* m_link;
    bool m_enabled = true;
};
