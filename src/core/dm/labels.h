#pragma once
// The data module's labels: the labels book with its icons (a new label takes a stock icon),
// the labels of the current repair (who may add one, the question before one is removed) and
// the repair's list of label keys that the repair list draws as icons. A label added to or
// removed from a repair and the repair's list are one write: neither is stored without the other.
#include "core/dm/dmpart.h"
#include "core/writescope.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <memory>

class QPainter;

class TDMLabels : private TDataModulePart {
public:
    explicit TDMLabels(TDM& dm);

    THZTable tbLbl{&m_db, QStringLiteral("Lbl"), QStringLiteral("tbLbl")};
    TDataSource dsLbl{&tbLbl};
    // The labels of the current repair, and its distinct label keys in ascending order.
    THZQuery qrDvcLbl{&m_db, QStringLiteral("qrDvcLbl")};
    TDataSource dsDvcLbl{&qrDvcLbl};
    TReadOnlyQuery qrDvcLblLst{&m_db, QStringLiteral("qrDvcLblLst")};

    // The label icons: one image per label that has one, LblImgKeys[i] the label of image i.
    QList<QPixmap> LblImgLst;
    QVector<int> LblImgKeys;

    void ReloadLblIcons();
    int LblImgIdx(int labelKey) const;
    // Draws the label's icon at its natural size; nothing when the label has none.
    void DrawLblIcon(int labelKey, QPainter& canvas, int left, int top) const;
    // Writes the keys of the current repair's labels into its Lbls ("{3}{12}"). False: the
    // repair could not be saved with it (the failure was reported).
    bool BuildLblList();
    // The label list text of a list of keys: distinct keys in ascending order, each in braces.
    static QString LabelListText(const QList<int>& keys);

    void tbLblAfterInsert(TDataSet& ds);
    void tbLblAfterOpen(TDataSet& ds);
    void tbLblAfterPost(TDataSet& ds);
    void qrDvcLblBeforeInsert(TDataSet& ds);
    void qrDvcLblBeforePost(TDataSet& ds);
    void qrDvcLblAfterPost(TDataSet& ds);  // also after a delete
    void qrDvcLblBeforeDelete(TDataSet& ds);
    void qrDvcLblCalcFields(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireLabelRules();

private:
    // The write of a label row and the repair's list: begun before the row's statement when the
    // list is written with it (the repair is not being edited), ended after the list.
    void BeginLabelWrite(TDataSet& ds);
    void EndLabelWrite(bool commit);
    void FinishLabelWrite(TDataSet& ds);

    std::unique_ptr<TWriteScope> m_lblWrite;
};

TDMLabels* LabelsPartOfDM();
inline constexpr TPartHandle<TDMLabels> DMLabels{&LabelsPartOfDM};
