#pragma once
// The data module's colour rules of the repair list: the rules (order, condition, colour) with
// their expression parser, the colour of a row, and the rules kept in the program settings.
#include "core/dm/dmpart.h"
#include "platform/dataset/memdataset.h"
#include "platform/report/colourrules.h"

#include <QVariant>
#include <memory>

class TDMListColours : private TDataModulePart {
public:
    explicit TDMListColours(TDM& dm);

    // The colour rules of the repair list with their expression parser.
    TMemDataSet tbLstClrCfg{QStringLiteral("tbLstClrCfg")};
    std::unique_ptr<report::ColourRules> LstClrRules;
    // The rules from the program settings (ListColors/Setting), where the settings load; an
    // empty, unknown or damaged value gives an empty open table. While the settings window
    // edits the rules (ListColorRulesEditing) the load leaves them alone and the list draws
    // none; the window stores them with StoreListColorRules.
    void LoadListColorRules();
    void StoreListColorRules();
    bool ListColorRulesEditing = false;

    // The colour of the labels cell of a repair list row, Null for the grid's normal colour.
    QVariant LstClrOfRow(int row);

    void tbLstClrCfgAfterInsert(TDataSet& ds);
    void tbLstClrCfgBeforeDelete(TDataSet& ds);

    // Once, when the whole module is built: fields, events and the rules' variables.
    void WireListColourRules();
};

TDMListColours* ListColoursPartOfDM();
inline constexpr TPartHandle<TDMListColours> DMListColours{&ListColoursPartOfDM};
