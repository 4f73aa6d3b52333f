-- The structure of vlbrk.mdb.
-- Declared types: INTEGER (Long, AutoNumber), REAL (Double), TEXT(255) COLLATE UNOCASE (Text:
-- the dataset limits its fields and editors to 255 characters), TEXT COLLATE UNOCASE (Memo),
-- BLOB (long binary), DATETIME (text "yyyy-MM-dd HH:mm:ss"), CURRENCY (REAL, four decimals),
-- YESNO (0/1). The dataset layer maps field types and text sizes from these names; a column
-- declared NOT NULL makes its field required.
-- References between tables are kept by the data module's rules, as the program always did:
-- only indexes are declared for them here.

-- Repairs, clients, statuses

CREATE TABLE Dvc (
  -- The key is the repair's number where the automatic numbering is off: on the server it is the
  -- next number of the repairs' counter (NumCntr), drawn by the insert itself (the file's key
  -- counter goes back with a write rolled back anyway, and the file never uses the default).
  DvcID INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT (NextNumber('Dvc')),
  Dt DATETIME,
  N TEXT(255) COLLATE UNOCASE,
  Clnt INTEGER,
  DvcTp INTEGER NOT NULL,
  Brnd INTEGER NOT NULL,
  DvcNm TEXT(255) COLLATE UNOCASE,
  SN TEXT(255) COLLATE UNOCASE,
  Cmpl TEXT COLLATE UNOCASE,
  DmgNm TEXT COLLATE UNOCASE,
  FDmgNm TEXT COLLATE UNOCASE,
  Nts TEXT COLLATE UNOCASE,
  PNts TEXT COLLATE UNOCASE,
  LSts INTEGER NOT NULL,
  Mstr INTEGER,
  SubDiv INTEGER,
  Wrnt INTEGER,
  WrntUnt INTEGER,
  WrntBgn DATETIME,
  WrntEnd DATETIME,
  WrntRpr YESNO NOT NULL,
  ChkDt DATETIME,
  WDsc INTEGER,
  TDsc INTEGER,
  DID INTEGER,
  Lbls TEXT COLLATE UNOCASE,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
-- The repair list in its order with the columns every list filters on: a status filter reads
-- this index alone, not the repairs' rows.
CREATE INDEX ixDvc_Dt_Lst ON Dvc (Dt, DvcID, LSts, SubDiv, Mstr);
CREATE INDEX ixDvc_N ON Dvc (N);
CREATE INDEX ixDvc_SN ON Dvc (SN);
CREATE INDEX ixDvc_DvcNm ON Dvc (DvcNm);
-- A client's repairs with the list's order, the columns every list filters on and those its joins
-- read: a quick find on the client reads this index alone, not the repairs' rows.
CREATE INDEX ixDvc_Clnt_LstKeys ON Dvc (Clnt, Dt, DvcID, LSts, SubDiv, Mstr, Brnd, DvcTp);
CREATE INDEX ixDvc_DvcTp ON Dvc (DvcTp);
-- A maker's repairs by type and model: the card's model hint list reads its distinct models here.
CREATE INDEX ixDvc_Brnd_DvcTp_DvcNm ON Dvc (Brnd, DvcTp, DvcNm);
CREATE INDEX ixDvc_LSts ON Dvc (LSts);
CREATE INDEX ixDvc_Mstr ON Dvc (Mstr);
CREATE INDEX ixDvc_SubDiv ON Dvc (SubDiv);
CREATE INDEX ixDvc_WrntUnt ON Dvc (WrntUnt);
CREATE INDEX ixDvc_DID ON Dvc (DID);

CREATE TABLE Clnt (
  ClntID INTEGER PRIMARY KEY AUTOINCREMENT,
  Nm TEXT(255) COLLATE UNOCASE,
  Adr TEXT(255) COLLATE UNOCASE,
  Tel TEXT(255) COLLATE UNOCASE,
  Eml TEXT(255) COLLATE UNOCASE,
  INN TEXT(255) COLLATE UNOCASE,
  OGRN TEXT(255) COLLATE UNOCASE,
  KPP TEXT(255) COLLATE UNOCASE,
  Bnk TEXT(255) COLLATE UNOCASE,
  BIK TEXT(255) COLLATE UNOCASE,
  BnkAcc TEXT(255) COLLATE UNOCASE,
  ClntBnkAcc TEXT(255) COLLATE UNOCASE,
  WDsc INTEGER,
  TDsc INTEGER,
  BLst YESNO NOT NULL,
  Nts TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixClnt_Nm ON Clnt (Nm);
CREATE INDEX ixClnt_Tel ON Clnt (Tel);
-- The quick find on the address reads this index, not the clients' rows.
CREATE INDEX ixClnt_Adr ON Clnt (Adr);

-- Program-assigned keys: 1 to 9 the system statuses, user statuses from 101.
CREATE TABLE DvcSts (
  StsID INTEGER PRIMARY KEY NOT NULL,
  StsNm TEXT(255) COLLATE UNOCASE NOT NULL,
  OrdN INTEGER,
  Img BLOB,
  NtfEnbl YESNO NOT NULL,
  NtfToEmlTmpl TEXT(255) COLLATE UNOCASE,
  NtfSbjTmpl TEXT(255) COLLATE UNOCASE,
  NtfTmpl TEXT COLLATE UNOCASE
);
CREATE INDEX ixDvcSts_OrdN ON DvcSts (OrdN);

CREATE TABLE DvcStsHst (
  DvcStsID INTEGER PRIMARY KEY AUTOINCREMENT,
  Dvc INTEGER NOT NULL,
  Dt DATETIME NOT NULL,
  Sts INTEGER NOT NULL,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixDvcStsHst_Dvc ON DvcStsHst (Dvc, Dt);
CREATE INDEX ixDvcStsHst_Sts ON DvcStsHst (Sts, Dt);

CREATE TABLE Wrk (
  WrkID INTEGER PRIMARY KEY AUTOINCREMENT,
  UpID INTEGER NOT NULL,
  IsFld INTEGER NOT NULL,
  WrkNm TEXT(255) COLLATE UNOCASE,
  WrkPrc REAL,
  WrkNts TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixWrk_UpID ON Wrk (UpID);
CREATE INDEX ixWrk_WrkNm ON Wrk (WrkNm);

CREATE TABLE DvcWrk (
  DvcWrkID INTEGER PRIMARY KEY AUTOINCREMENT,
  Dvc INTEGER NOT NULL,
  Wrk INTEGER NOT NULL,
  Prc CURRENCY,
  Qnt REAL,
  Dsc INTEGER,
  Prfm INTEGER,
  Flgs INTEGER,
  Dt DATETIME,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixDvcWrk_Dvc ON DvcWrk (Dvc);
CREATE INDEX ixDvcWrk_Wrk ON DvcWrk (Wrk);
CREATE INDEX ixDvcWrk_Prfm ON DvcWrk (Prfm);

CREATE TABLE Lbl (
  LblID INTEGER PRIMARY KEY AUTOINCREMENT,
  Nm TEXT(255) COLLATE UNOCASE,
  Img BLOB
);

CREATE TABLE DvcLbl (
  DvcLbl INTEGER PRIMARY KEY AUTOINCREMENT,
  Dvc INTEGER,
  Lbl INTEGER,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixDvcLbl_Dvc ON DvcLbl (Dvc);
CREATE INDEX ixDvcLbl_Lbl ON DvcLbl (Lbl);

CREATE TABLE ADt (
  ADtID INTEGER PRIMARY KEY AUTOINCREMENT,
  ADtNm TEXT(255) COLLATE UNOCASE,
  DfltVal TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixADt_ADtNm ON ADt (ADtNm);

CREATE TABLE DvcADt (
  DvcADtID INTEGER PRIMARY KEY AUTOINCREMENT,
  Dvc INTEGER,
  ADt INTEGER,
  Vle TEXT(255) COLLATE UNOCASE,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixDvcADt_Dvc ON DvcADt (Dvc);
CREATE INDEX ixDvcADt_ADt ON DvcADt (ADt);

CREATE TABLE ADtVal (
  ADtValID INTEGER PRIMARY KEY AUTOINCREMENT,
  ADt INTEGER,
  Vle TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixADtVal_ADt ON ADtVal (ADt, Vle);

-- The numbers of orders, warehouse documents, repairs, shop sales and money rows: one row per
-- table (Tbl), Cntr the number its last row stored took. Drawn in the statement that stores the
-- row, so that a write rolled back or never committed (a workstation killed mid-write) gives its
-- number back: no number is skipped or given twice, however many workstations store at once (the
-- second waits for the first's commit). It runs with the table's key: the file's key counter goes
-- the same way.
CREATE TABLE NumCntr (
  Tbl TEXT(255) COLLATE UNOCASE NOT NULL,
  Cntr INTEGER NOT NULL
);
CREATE UNIQUE INDEX ixNumCntr_Tbl ON NumCntr (Tbl);
-- A repair's key, given by the insert or named by it (a moved database), is the last its counter
-- gave: the counter never goes back behind a key.
CREATE TRIGGER trDvc_Key AFTER INSERT ON Dvc
BEGIN
  UPDATE NumCntr SET Cntr = NEW.DvcID WHERE Tbl = 'Dvc' AND Cntr < NEW.DvcID;
END;

CREATE TABLE Ord (
  OrdID INTEGER PRIMARY KEY AUTOINCREMENT,
  Dt DATETIME,
  N TEXT(255) COLLATE UNOCASE,
  Nts TEXT COLLATE UNOCASE
);
CREATE INDEX ixOrd_Dt ON Ord (Dt);
-- Every order stored takes the next number of its counter (NumCntr), in the statement that
-- stores it; one stored without a number of its own is numbered "O-" and that number, as a
-- warehouse document is. On the file the counter goes with the key.
CREATE TRIGGER trOrd_Number AFTER INSERT ON Ord
BEGIN
  UPDATE NumCntr SET Cntr = Cntr + 1 WHERE Tbl = 'Ord';
  UPDATE Ord SET N = 'O-' || (SELECT Cntr FROM NumCntr WHERE Tbl = 'Ord')
    WHERE OrdID = NEW.OrdID AND (N IS NULL OR N = '');
END;

CREATE TABLE DvcOrd (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Ord INTEGER,
  Dvc INTEGER
);
CREATE INDEX ixDvcOrd_Ord ON DvcOrd (Ord);
CREATE INDEX ixDvcOrd_Dvc ON DvcOrd (Dvc);

CREATE TABLE Ntf (
  NtfID INTEGER PRIMARY KEY AUTOINCREMENT,
  Dvc INTEGER,
  Dt DATETIME,
  SndrNm TEXT(255) COLLATE UNOCASE,
  Sndr TEXT(255) COLLATE UNOCASE,
  Recv TEXT(255) COLLATE UNOCASE,
  Sbj TEXT(255) COLLATE UNOCASE,
  Msg TEXT COLLATE UNOCASE,
  Sts INTEGER,
  StsDt DATETIME,
  Nts TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixNtf_Dvc ON Ntf (Dvc);
CREATE INDEX ixNtf_Sts ON Ntf (Sts);
CREATE INDEX ixNtf_Dt ON Ntf (Dt);

-- Warehouse, goods, money

CREATE TABLE TMC (
  TMCID INTEGER PRIMARY KEY AUTOINCREMENT,
  UpID INTEGER NOT NULL,
  IsFld INTEGER NOT NULL,
  TMCArt TEXT(255) COLLATE UNOCASE,
  TMCNm TEXT(255) COLLATE UNOCASE,
  Dsc TEXT(255) COLLATE UNOCASE,
  Foto BLOB,
  Shop YESNO NOT NULL,
  Unt INTEGER,
  Cmptb INTEGER
);
-- A folder's subfolders apart from its goods: the shop's folder tree reads only folders.
CREATE INDEX ixTMC_UpID_IsFld ON TMC (UpID, IsFld);
CREATE INDEX ixTMC_TMCNm ON TMC (TMCNm);
-- Goods or folders by name with their articles: the goods editors' lists read this index alone.
CREATE INDEX ixTMC_IsFld_TMCNm ON TMC (IsFld, TMCNm, TMCArt);
CREATE INDEX ixTMC_TMCArt ON TMC (TMCArt);
CREATE INDEX ixTMC_Unt ON TMC (Unt);
CREATE INDEX ixTMC_Cmptb ON TMC (Cmptb);

CREATE TABLE Sth (
  SthID INTEGER PRIMARY KEY AUTOINCREMENT,
  SthNm TEXT(255) COLLATE UNOCASE
);

CREATE TABLE Unt (
  UntID INTEGER PRIMARY KEY AUTOINCREMENT,
  Nm TEXT(255) COLLATE UNOCASE,
  Code TEXT(255) COLLATE UNOCASE,
  FRUntID INTEGER
);

CREATE TABLE Cmptb (
  CmptbID INTEGER PRIMARY KEY AUTOINCREMENT,
  CmptbNm TEXT(255) COLLATE UNOCASE
);

CREATE TABLE ShopDoc (
  -- The key is the sale's number ("T-" and the key, printed on its warranty card): on the server
  -- the next number of the sales' counter (NumCntr), drawn by the insert itself, as for repairs.
  ShopDocID INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT (NextNumber('ShopDoc')),
  Dt DATETIME,
  N TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixShopDoc_Dt ON ShopDoc (Dt);
-- A sale's key is the last its counter gave, as a repair's.
CREATE TRIGGER trShopDoc_Key AFTER INSERT ON ShopDoc
BEGIN
  UPDATE NumCntr SET Cntr = NEW.ShopDocID WHERE Tbl = 'ShopDoc' AND Cntr < NEW.ShopDocID;
END;

CREATE TABLE TMCDoc (
  TMCDocID INTEGER PRIMARY KEY AUTOINCREMENT,
  Dt DATETIME,
  N TEXT(255) COLLATE UNOCASE,
  Nts TEXT COLLATE UNOCASE,
  CurRate REAL,
  SthI INTEGER,
  SthO INTEGER,
  Dvc INTEGER,
  ShopDoc INTEGER,
  Clnt INTEGER,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixTMCDoc_Dt ON TMCDoc (Dt);
CREATE INDEX ixTMCDoc_N ON TMCDoc (N);
-- The documents that carry a currency rate, by date: the newest rate is read at every start
-- without passing over the documents that have none.
CREATE INDEX ixTMCDoc_Rate_Dt ON TMCDoc (Dt) WHERE CurRate IS NOT NULL;
-- A warehouse's receipts by date: the last receipt of a goods item in a warehouse gives its prices.
CREATE INDEX ixTMCDoc_SthI_Dt ON TMCDoc (SthI, Dt);
CREATE INDEX ixTMCDoc_SthO ON TMCDoc (SthO);
CREATE INDEX ixTMCDoc_Dvc ON TMCDoc (Dvc);
CREATE INDEX ixTMCDoc_ShopDoc ON TMCDoc (ShopDoc);
CREATE INDEX ixTMCDoc_Clnt ON TMCDoc (Clnt);
-- Every document stored takes the next number of its counter (NumCntr); one stored without a
-- number of its own is numbered "S-" and that number by the same statement that stores it, so
-- that no document is ever left without one (a process killed between two writes).
CREATE TRIGGER trTMCDoc_Number AFTER INSERT ON TMCDoc
BEGIN
  UPDATE NumCntr SET Cntr = Cntr + 1 WHERE Tbl = 'TMCDoc';
  UPDATE TMCDoc SET N = 'S-' || (SELECT Cntr FROM NumCntr WHERE Tbl = 'TMCDoc')
    WHERE TMCDocID = NEW.TMCDocID AND (N IS NULL OR N = '');
END;

CREATE TABLE TMCMv (
  TMCMvID INTEGER PRIMARY KEY AUTOINCREMENT,
  TMCDoc INTEGER NOT NULL,
  TMC INTEGER NOT NULL,
  Qnt REAL,
  PrcIn CURRENCY,
  CurPrcIn CURRENCY,
  PrcOut CURRENCY,
  Dsc REAL,
  Wrnt INTEGER,
  WrntUnt INTEGER,
  Flgs INTEGER,
  DvcWrk INTEGER,
  Nts TEXT(255) COLLATE UNOCASE,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixTMCMv_TMCDoc ON TMCMv (TMCDoc);
-- A goods item's lines document by document, with the quantity and the flags their totals add:
-- the stock of a few goods reads only this index, not the lines themselves.
CREATE INDEX ixTMCMv_TMC_Qnt ON TMCMv (TMC, TMCDoc, Qnt, Flgs);
CREATE INDEX ixTMCMv_WrntUnt ON TMCMv (WrntUnt);
CREATE INDEX ixTMCMv_DvcWrk ON TMCMv (DvcWrk);

CREATE TABLE Csh (
  -- The key is the money row's number ("№" in the money journal, "C" and the key on receipts): on
  -- the server the next number of the money rows' counter (NumCntr), drawn by the insert itself,
  -- as for repairs.
  CshID INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT (NextNumber('Csh')),
  Dt DATETIME,
  Amt CURRENCY,
  DestPay INTEGER,
  Nts TEXT(255) COLLATE UNOCASE,
  Dvc INTEGER,
  TMCDoc INTEGER,
  ShopDoc INTEGER,
  Clnt INTEGER,
  _Dt DATETIME,
  _Usr TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixCsh_Dt ON Csh (Dt);
CREATE INDEX ixCsh_DestPay ON Csh (DestPay);
CREATE INDEX ixCsh_Dvc ON Csh (Dvc);
CREATE INDEX ixCsh_TMCDoc ON Csh (TMCDoc);
CREATE INDEX ixCsh_ShopDoc ON Csh (ShopDoc);
CREATE INDEX ixCsh_Clnt ON Csh (Clnt);
-- A money row's key is the last its counter gave, as a repair's.
CREATE TRIGGER trCsh_Key AFTER INSERT ON Csh
BEGIN
  UPDATE NumCntr SET Cntr = NEW.CshID WHERE Tbl = 'Csh' AND Cntr < NEW.CshID;
END;

CREATE TABLE DestPay (
  DestPayID INTEGER PRIMARY KEY AUTOINCREMENT,
  DestPayNm TEXT(255) COLLATE UNOCASE
);

-- Reference books, users, settings, version record

CREATE TABLE Brnd (
  BrndID INTEGER PRIMARY KEY AUTOINCREMENT,
  BrndNm TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixBrnd_BrndNm ON Brnd (BrndNm);

CREATE TABLE DvcTp (
  DvcTpID INTEGER PRIMARY KEY AUTOINCREMENT,
  DvcTpNm TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixDvcTp_DvcTpNm ON DvcTp (DvcTpNm);

CREATE TABLE Dmg (
  DmgID INTEGER PRIMARY KEY AUTOINCREMENT,
  DmgNm TEXT(255) COLLATE UNOCASE
);

CREATE TABLE Cmpl (
  CmplID INTEGER PRIMARY KEY AUTOINCREMENT,
  CmplNm TEXT(255) COLLATE UNOCASE
);

CREATE TABLE Nts (
  NtsID INTEGER PRIMARY KEY AUTOINCREMENT,
  NtsNm TEXT(255) COLLATE UNOCASE
);

CREATE TABLE WrntUnt (
  WrntUntID INTEGER PRIMARY KEY AUTOINCREMENT,
  WrntUntNm TEXT(255) COLLATE UNOCASE
);

CREATE TABLE SNBLst (
  SNBLstID INTEGER PRIMARY KEY AUTOINCREMENT,
  SN TEXT(255) COLLATE UNOCASE,
  Nts TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixSNBLst_SN ON SNBLst (SN);

CREATE TABLE MdlDoc (
  MdlDocID INTEGER PRIMARY KEY AUTOINCREMENT,
  Brnd INTEGER,
  MdlNm TEXT(255) COLLATE UNOCASE
);
CREATE INDEX ixMdlDoc_Brnd ON MdlDoc (Brnd, MdlNm);

CREATE TABLE SubDiv (
  SubDivID INTEGER PRIMARY KEY AUTOINCREMENT,
  Nm TEXT(255) COLLATE UNOCASE,
  Adr TEXT(255) COLLATE UNOCASE,
  Tel TEXT(255) COLLATE UNOCASE,
  Eml TEXT(255) COLLATE UNOCASE,
  INN TEXT(255) COLLATE UNOCASE,
  OGRN TEXT(255) COLLATE UNOCASE,
  KPP TEXT(255) COLLATE UNOCASE,
  BIK TEXT(255) COLLATE UNOCASE,
  Bnk TEXT(255) COLLATE UNOCASE,
  BnkAcc TEXT(255) COLLATE UNOCASE,
  ClntBnkAcc TEXT(255) COLLATE UNOCASE
);

-- UsrPwd holds a salted hash ("pbkdf2-sha256$<iterations>$<salt>$<hash>"), never the password.
CREATE TABLE Usr (
  UsrID INTEGER PRIMARY KEY AUTOINCREMENT,
  UsrNm TEXT(255) COLLATE UNOCASE NOT NULL,
  UsrPwd TEXT(255) COLLATE UNOCASE,
  Enabled YESNO NOT NULL,
  SubDiv INTEGER,
  UsrPrm TEXT COLLATE UNOCASE,
  FltrCfg BLOB,
  FltrPnlHeight INTEGER,
  FltrOn YESNO NOT NULL,
  DfltDestPay BLOB
);
CREATE INDEX ixUsr_UsrNm ON Usr (UsrNm);
CREATE INDEX ixUsr_SubDiv ON Usr (SubDiv);

-- No key of its own: a user and a warehouse identify a row.
CREATE TABLE UsrSthPrm (
  Sth INTEGER,
  Usr INTEGER,
  Prm TEXT(255) COLLATE UNOCASE
);
CREATE UNIQUE INDEX ixUsrSthPrm_UsrSth ON UsrSthPrm (Usr, Sth);
CREATE INDEX ixUsrSthPrm_Sth ON UsrSthPrm (Sth);

-- Cfg and DBInfo hold exactly one row each.
CREATE TABLE Cfg (
  Data TEXT COLLATE UNOCASE,
  DocCntr INTEGER
);
CREATE TRIGGER trCfg_OneRowInsert BEFORE INSERT ON Cfg
  WHEN (SELECT count(*) FROM Cfg) > 0
BEGIN
  SELECT RAISE(ABORT, 'Cfg holds exactly one row');
END;
CREATE TRIGGER trCfg_OneRowDelete BEFORE DELETE ON Cfg
BEGIN
  SELECT RAISE(ABORT, 'Cfg holds exactly one row');
END;

CREATE TABLE DBInfo (
  DBVer TEXT(255) COLLATE UNOCASE,
  ROChk INTEGER,
  DBID TEXT(255) COLLATE UNOCASE,
  UChk BLOB,
  UChkDt DATETIME
);
CREATE TRIGGER trDBInfo_OneRowInsert BEFORE INSERT ON DBInfo
  WHEN (SELECT count(*) FROM DBInfo) > 0
BEGIN
  SELECT RAISE(ABORT, 'DBInfo holds exactly one row');
END;
CREATE TRIGGER trDBInfo_OneRowDelete BEFORE DELETE ON DBInfo
BEGIN
  SELECT RAISE(ABORT, 'DBInfo holds exactly one row');
END;
