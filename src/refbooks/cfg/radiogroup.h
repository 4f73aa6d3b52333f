#pragma once
// A group of radio buttons whose value is the index of the ticked one (-1 when none is), as the
// settings keep their choices: the items are set as texts, one button each.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& title, QWidget* parent = nullptr);

    // The buttons, made anew; none is ticked afterwards. Button i is named "<group>_<i>".
    void SetItems(const QStringList& items);
    int Count() const;
    QRadioButton* Button(int index) const;
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    // The user or the program ticked another button.
    void itemIndexChanged(int index);

private:
    QButtonGroup* m_group;
};
