// The engine that locks a part of a window by a class table and gives it back.
#include "mainwindow/kit/controlavailability.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// A line edit of its own class: not the class the table names.
class TSubLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

// A control whose readOnly is not a bool.
class TOddReadOnly : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int readOnly READ ReadOnly WRITE SetReadOnly)
public:
    using QWidget::QWidget;
    int ReadOnly() const { return m_value; }
    void SetReadOnly(int value) { m_value = value; }
    int m_value = 0;
};

// A control whose property is spelt in another case.
class TShoutingEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    using QWidget::QWidget;
    bool ReadOnly() const { return m_value; }
    void SetReadOnly(bool value) { m_value = value; }
    bool m_value = false;
};
}  // namespace

class TestControlAvailability : public QObject {
    Q_OBJECT

    using P = TControlAvialable_Property;
    const TControlAvialable_Classes classes{
        {"QLineEdit", P::capReadOnly},     {"QPushButton", P::capEnabled}, {"TOddReadOnly", P::capReadOnly},
        {"TShoutingEdit", P::capReadOnly}, {"QGroupBox", P::capEnabled},
    };

private slots:
    void locksByExactClassAndGivesBack()
    {
        QWidget root;
        auto* edit = new QLineEdit(&root);
        auto* readOnlyBefore = new QLineEdit(&root);
        readOnlyBefore->setReadOnly(true);
        auto* sub = new TSubLineEdit(&root);
        auto* odd = new TOddReadOnly(&root);
        auto* shouting = new TShoutingEdit(&root);
        auto* nested = new QWidget(&root);
        auto* deepButton = new QPushButton(nested);
        auto* excluded = new QPushButton(&root);
        auto* other = new QCheckBox(&root);

        TControlAvialable_Statuses saved;
        SetControlsAvailability(root, classes, {excluded}, saved);
        QVERIFY(edit->isReadOnly());
        QVERIFY(shouting->ReadOnly());  // the name is found whatever its case
        QVERIFY(!deepButton->isEnabled());  // a container without a row is walked
        QVERIFY(!sub->isReadOnly());  // a subclass does not match
        QCOMPARE(odd->ReadOnly(), 0);  // readOnly is not a bool: skipped
        QVERIFY(excluded->isEnabled());
        QVERIFY(other->isEnabled());
        // Only what the lock changed is kept.
        QCOMPARE(saved.size(), 3);
        QVERIFY(ControlsHaveAvailability(saved));

        RestoreControlsAvailability(saved);
        QVERIFY(!edit->isReadOnly());
        QVERIFY(readOnlyBefore->isReadOnly());
        QVERIFY(!shouting->ReadOnly());
        QVERIFY(deepButton->isEnabled());
        QVERIFY(!ControlsHaveAvailability(saved));
    }

    void matchedControlsChildrenAreNotWalked()
    {
        QWidget root;
        auto* box = new QGroupBox(&root);
        auto* inner = new QLineEdit(box);
        TControlAvialable_Statuses saved;
        SetControlsAvailability(root, classes, {}, saved);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().control.data(), static_cast<QWidget*>(box));
        QVERIFY(!inner->isReadOnly());
    }

    // A button under a disabled parent is enabled on its own: it is locked, and given back
    // enabled once the parent is enabled again.
    void enabledIsTheWidgetsOwnState()
    {
        QWidget root;
        auto* panel = new QWidget(&root);
        auto* button = new QPushButton(panel);
        auto* ownDisabled = new QPushButton(panel);
        ownDisabled->setEnabled(false);
        panel->setEnabled(false);
        TControlAvialable_Statuses saved;
        SetControlsAvailability(root, classes, {}, saved);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().control.data(), static_cast<QWidget*>(button));
        QVERIFY(saved.first().oldValue);
        QVERIFY(ControlsHaveAvailability(saved));
        RestoreControlsAvailability(saved);
        panel->setEnabled(true);
        QVERIFY(button->isEnabled());
        QVERIFY(!ownDisabled->isEnabled());
    }

    void haveAvailability_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("expected");
        QTest::newRow("untouched") << "none" << true;
        QTest::newRow("edit unlocked") << "unlockEdit" << false;
        QTest::newRow("button enabled") << "enableButton" << false;
        QTest::newRow("edit deleted") << "deleteEdit" << false;
        QTest::newRow("nothing locked") << "empty" << false;
    }
    void haveAvailability()
    {
        QFETCH(QString, change);
        QFETCH(bool, expected);
        QWidget root;
        auto* edit = new QLineEdit(&root);
        auto* button = new QPushButton(&root);
        TControlAvialable_Statuses saved;
        if (change != QLatin1String("empty"))
            SetControlsAvailability(root, classes, {}, saved);
        if (change == QLatin1String("unlockEdit"))
            edit->setReadOnly(false);
        else if (change == QLatin1String("enableButton"))
            button->setEnabled(true);
        else if (change == QLatin1String("deleteEdit"))
            delete edit;
        QCOMPARE(ControlsHaveAvailability(saved), expected);
        // Giving back never touches a deleted control.
        RestoreControlsAvailability(saved);
        QVERIFY(button->isEnabled());
    }
};

QTEST_MAIN(TestControlAvailability)
#include "tst_controlavailability.moc"
