#pragma once
// The saved queries of the database (stock and prices per warehouse and goods item).
// SQLite views take no parameters, so they are kept here as SQL and put in front of the
// statements that read them as a WITH clause; their parameters are bound at run time.
//
//   vwAvl_IDs       AvlID, SthID, TMCID           every warehouse/goods pair that ever moved
//   vwAvl           AvlID, InQnt, OutQnt          quantities in and out (several rows per pair)
//   vwAvl_LastPrc   AvlID, LastPrcIn, LastPrcOut  prices of the pair's latest receipt
//   vwAvl_LastInDt  AvlID, SthI, TMC, LastInDt    date of the pair's latest receipt
//
// AvlID is the text "<SthID>-<TMCID>". Parameters: :pFDt, :pLDt (period of the documents,
// Null = open) and :pIgnFlgs (non-zero: count rows whatever their flags; otherwise only rows
// whose Flgs has bit 0 set or is Null).
#include <QString>
#include <QStringList>

// Names of the saved queries.
QStringList SavedQueryNames();
// The SELECT of one saved query; empty for an unknown name.
QString SavedQuerySql(const QString& name);
// The saved queries one saved query reads.
QStringList SavedQueryDependencies(const QString& name);
// The parameters a saved query reads, directly or through the queries it reads.
QStringList SavedQueryParameters(const QString& name);

// The bracketed parameters that statements over the saved queries use: pFDt, pLDt,
// pIgnFlgs, pSthID, pTMCID, pShop, pCmptb, pUpID, pTMCNm.
QStringList JetQueryParameterNames();

// The availability of goods per warehouse stated over the saved queries: every pair that ever
// moved with its totals and last prices, then filtered by the bracketed parameters ("%" or Null:
// any). It totals every movement whatever is asked; the lists read the statement built for what
// they ask (availability.h), which must give exactly these rows.
QString SavedAvailabilitySql();

// Makes a statement that reads saved queries by name runnable: puts the definitions of
// the saved queries it names (and of those they read) in front of it as a WITH clause, and
// turns the bracketed parameters above ("[pSthID]") into bound ones (":pSthID").
QString ExpandSavedQueries(const QString& statement);
