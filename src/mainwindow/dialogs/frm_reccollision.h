#pragma once
// Concurrent edits of one record: a snapshot of the record's stored values, taken when the user
// began to edit it, is compared with the record as stored now; when another user changed it
// meanwhile, the dialog lets the user choose whose values win. One instance, frmRecCollision,
// holds both the snapshot and the dialog.
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"  // SameFieldValue
#include "platform/dataset/fieldtypes.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TDataSet;
struct TRowConflict;

// Flags of CheckCollision.
inline constexpr int CollisionNoSnapshot = 1;  // nothing to compare with (a new record)
inline constexpr int CollisionFieldMissing = 2;  // a field of the snapshot is not in the fresh row

// Results of CheckCollision.
inline constexpr int CollisionKeepMine = 1;
inline constexpr int CollisionKeepTheirs = 2;
inline constexpr int CollisionCancel = 3;

class TfrmRecCollision : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRecCollision(QWidget* parent = nullptr);

    // Remembers the current row of the dataset: its data fields but the excluded names (compared
    // ignoring case). Raises for no dataset or a closed one.
    void TakeSnapshot(TDataSet* dataSet, const QStringList& excluded);
    void ClearSnapshot();
    // The snapshot's values of these fields (by name, case ignored) become the ones given: this
    // copy stored them itself. Fields the snapshot does not compare stay out of it.
    void RetakeSnapshotValues(const QVariantMap& values);
    bool HasSnapshot() const { return !m_names.isEmpty(); }

    // The fresh row differs from the snapshot (the first difference decides); nothing shown.
    // Flags as CheckCollision's.
    bool SnapshotDiffers(TDataSet& fresh, int* flags = nullptr) const;
    // Compares the fresh row with the snapshot and, when it differs, asks the user, showing the
    // fields stored differently (the stored value and the user's): 1 keep mine (also when
    // nothing changed), 2 keep theirs, 3 cancel (only when allowed). On 1 and 2 the snapshot is
    // cleared.
    int CheckCollision(TDataSet& fresh, bool allowCancel, bool* changed = nullptr, int* flags = nullptr);
    // The snapshot's values by field name (the fields it compares).
    QVariantMap SnapshotValues() const;
    // Another copy stored a row this user edited: the row and its fields shown, the user asked
    // (Cancel offered): 1 keep mine, 2 keep theirs, 3 cancel. The snapshot is left alone.
    int AskRowConflict(const TRowConflict& conflict);
    // The differences shown, one line each: "<row>: <field>: <theirs> / <mine>".
    QStringList ShownDifferences() const;

    // The result code the dialog leaves (3 until the user chooses).
    int ResultCode() const { return m_result; }
    bool AllowCancel() const { return m_allowCancel; }
    // The chosen item of the radio group, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);

    QGroupBox* rg = nullptr;
    QLabel* lbIcon = nullptr;
    QLabel* lb = nullptr;
    // The rows and fields stored differently: the stored value and the user's.
    QTreeWidget* twDiff = nullptr;
    QLabel* lbNote = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    void FormCreate();
    void FormShow();
    void rgSelectionChanged();
    void btOKClick();
    void btCancelClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc and the window's close button

private:
    // Shows the differences and waits for the user's choice (the result code).
    int ask(const QList<TRowConflict>& conflicts, bool allowCancel);
    // The snapshotted row's differences with the fresh row (every field that differs).
    TRowConflict repairDifferences(TDataSet& fresh) const;

    QList<QRadioButton*> m_items;
    // The snapshotted dataset (its current row is the user's), forgotten when it goes.
    TDataSource m_source;
    QButtonGroup* m_group = nullptr;
    QStringList m_names;  // per field of the snapshotted dataset; empty: not compared
    QVector<QVariant> m_values;  // the values at snapshot time
    bool m_allowCancel = true;
    int m_result = CollisionCancel;
};

// The conflict dialog while it exists (created after the login).
extern QPointer<TfrmRecCollision> frmRecCollision;

// The dialog does the repair card's conflict checks: the services of collisionservices.h
// (nothing once it is gone).
void ProvideRecCollisionChecks(TfrmRecCollision& dialog);

// Gives the start its frmRecCollision window, doing the card's checks once created.
void InstallRecCollisionWindow();
