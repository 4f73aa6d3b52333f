#pragma once
// The data module's reference books: the tables the flat and tree books edit and the card
// offers in its pickers (complect parts, units, works, typical damages, notes, the serial
// numbers' black list, other data, labels, model documentation folders, compatibility), with
// the rules of labels and a repair's labels (labels.cpp), a repair's other data and the value
// lists of its kinds (otherdata.cpp) and the model documentation folders (modeldocs.cpp), and
// the data module's stock pictures.
#include "core/dm/dmpart.h"
#include "core/stockimages.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QVector>

class QPainter;

class TDMRefBooks : private TDataModulePart {
public:
    explicit TDMRefBooks(TDM& dm);

    THZTable tbCmpl{&m_db, QStringLiteral("Cmpl"), QStringLiteral("tbCmpl")};
    THZTable tbUnt{&m_db, QStringLiteral("Unt"), QStringLiteral("tbUnt")};
    THZTable tbWrk{&m_db, QStringLiteral("Wrk"), QStringLiteral("tbWrk")};
    THZTable tbDmg{&m_db, QStringLiteral("Dmg"), QStringLiteral("tbDmg")};
    THZQuery qrNts{&m_db, QStringLiteral("qrNts")};
    THZTable tbSNBLst{&m_db, QStringLiteral("SNBLst"), QStringLiteral("tbSNBLst")};
    THZTable tbADt{&m_db, QStringLiteral("ADt"), QStringLiteral("tbADt")};
    THZTable tbLbl{&m_db, QStringLiteral("Lbl"), QStringLiteral("tbLbl")};
    THZQuery qrMdlDoc{&m_db, QStringLiteral("qrMdlDoc")};
    THZTable tbCmptb{&m_db, QStringLiteral("Cmptb"), QStringLiteral("tbCmptb")};
    TDataSource dsDmg{&tbDmg};
    TDataSource dsNts{&qrNts};
    TDataSource dsLbl{&tbLbl};
    TDataSource dsADt{&tbADt};

    // The labels of the current repair, and its distinct label keys in ascending order.
    THZQuery qrDvcLbl{&m_db, QStringLiteral("qrDvcLbl")};
    TDataSource dsDvcLbl{&qrDvcLbl};
    TReadOnlyQuery qrDvcLblLst{&m_db, QStringLiteral("qrDvcLblLst")};
    // The other data of the current repair, and the values offered for one kind (:pADt).
    THZQuery qrDvcADt{&m_db, QStringLiteral("qrDvcADt")};
    TDataSource dsDvcADt{&qrDvcADt};
    THZQuery qrADtVal{&m_db, QStringLiteral("qrADtVal")};
    TDataSource dsADtVal{&qrADtVal};

    // The stock pictures, by their numbers.
    TStockImageList ImgLst;
    // The label icons: one image per label that has one, LblImgKeys[i] the label of image i.
    QList<QPixmap> LblImgLst;
    QVector<int> LblImgKeys;

    // ---- labels (labels.cpp)
    void ReloadLblIcons();
    int LblImgIdx(int labelKey) const;
    // Draws the label's icon at its natural size; nothing when the label has none.
    void DrawLblIcon(int labelKey, QPainter& canvas, int left, int top) const;
    // Writes the keys of the current repair's labels into its Lbls ("{3}{12}").
    void BuildLblList();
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

    // ---- other data (otherdata.cpp)
    void qrDvcADtBeforeInsert(TDataSet& ds);
    void qrDvcADtBeforePost(TDataSet& ds);
    void qrDvcADtBeforeDelete(TDataSet& ds);
    void qrDvcADtCalcFields(TDataSet& ds);
    void qrADtValAfterInsert(TDataSet& ds);

    // ---- model documentation (modeldocs.cpp)
    // The folder of a model documentation entry: MdlDocDir, its key and "/"; empty for no key.
    static QString MdlDocFolder(const QVariant& key);
    // Creates the entry's folder when it is missing; false when it could not be made.
    bool EnsureMdlDocFolder(const QVariant& key);
    // Removes the entry's folder with all it holds, never following a link out of it; true
    // when the folder is gone (or never was).
    bool RemoveMdlDocFolder(const QVariant& key);
    void qrMdlDocAfterPost(TDataSet& ds);
    void qrMdlDocBeforeDelete(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireRefBookRules();

private:
    void WireLabelRules();
    void WireOtherDataRules();
};

TDMRefBooks* RefBooksPartOfDM();
inline constexpr TPartHandle<TDMRefBooks> DMRefBooks{&RefBooksPartOfDM};
