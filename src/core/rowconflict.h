#pragma once
// Two copies of the program on one repair's rows (its works, materials, money rows and
// statuses). Each copy's grid holds the rows as it read them; before a row this copy edited is
// stored, the row as stored now is read. Where another copy stored a field differently from what
// this copy read (its audit stamp aside), the user is told which row and fields differ and
// chooses, as for the repair itself: keep mine writes only the fields this user changed (the
// other copy's value stays in every field this user did not touch), keep theirs drops this
// user's change and shows the row as stored. The write itself only goes through over the row as
// accepted then (TSqlDataSet::WriteOnlyOverReadRow): a store of another copy in between fails
// it instead of being written over.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class TDataSet;
class TField;
class TSqlDataSet;

// One field stored differently by another copy, as the conflict dialog shows it.
struct TFieldConflict {
    QString field;  // the column
    QString caption;  // as the user knows it
    QString theirs;  // the value as stored now, as text
    QString mine;  // this user's value, as text
    bool mineChanged = false;  // this user changed the field too
};

// The differences of one row: what it is ("Работа <Замена экрана>") and its fields.
struct TRowConflict {
    QString row;
    QList<TFieldConflict> fields;
};

// The caption of a column of a table as the windows show it (in the session's language); the
// column's name when the windows show no such field.
QString ConflictFieldCaption(const QString& table, const QString& field);
// A field's value as the user reads it: a key as the name its lookup field shows, money with
// its cents, a date as the session writes dates; "(пусто)" for Null.
QString ConflictValueText(const TField& field, const QVariant& value);
// One difference of a field: its caption in the table, theirs and mine as text.
TFieldConflict DescribeConflict(const QString& table, const TField& field, const QVariant& theirs, const QVariant& mine,
                                bool mineChanged);

// The audit stamps: every store changes them, none is a change of its own.
bool AuditStampField(const QString& field);

// Before an edited row of a repair is stored (its before-post rule, before the rule's own
// write begins): the row is compared with the row as stored now and, on a difference, the
// user asked through the repair card (core/dm/bridges.h; without one, keep mine). Keep mine:
// the row goes on to be stored, its untouched fields as stored now. Keep theirs: the edit is
// cancelled, the row read again, the post aborted silently. Cancel: the post is aborted and the
// row stays in edit. A row another copy deleted is said so; the edit is dropped and the post
// aborted. table is the row's table (DvcWrk, TMCMv, Csh, DvcStsHst).
void CheckEditedRowAgainstStored(TSqlDataSet& row, const QString& table);
// What a row of a repair is, as the conflict dialog names it ("Работа <Замена экрана>").
QString RepairRowCaption(const QString& table, TDataSet& row);

// The fields of the edited repair row that this user left as the reference had them (the
// values the card's conflict check compared against) take the values stored now: keep mine
// never puts back another copy's change to a field this user did not touch. True when a field
// took a stored value.
bool TakeStoredValuesOfUntouchedFields(TDataSet& mine, TDataSet& stored, const QVariantMap& reference);
