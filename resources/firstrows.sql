-- The rows a new database starts with. Bound by the creating code:
-- :pDBID the new database identifier, :pAdminPwd the stored form of Admin's empty password,
-- :pSubDivNm and :pSthNm the names of the first branch and warehouse in the interface language.

INSERT INTO DBInfo (DBVer, ROChk, DBID) VALUES ('20251201', 0, :pDBID);

INSERT INTO Cfg (Data, DocCntr) VALUES ('', 1);

-- System statuses; their names follow the interface language at every start.
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (1, 'Принят', 1, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (2, 'На согласовании', 2, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (3, 'Ожидание запчастей', 3, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (4, 'В ремонте', 4, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (5, 'Готово', 5, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (6, 'Выданные', 6, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (7, 'Без ремонта', 7, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (8, 'Заявка', 8, 0);
INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (9, 'Сделано на месте', 9, 0);

INSERT INTO WrntUnt (WrntUntID, WrntUntNm) VALUES (1, 'дней');
INSERT INTO WrntUnt (WrntUntID, WrntUntNm) VALUES (2, 'мес.');

-- There is always at least one branch and one warehouse.
INSERT INTO SubDiv (SubDivID, Nm) VALUES (1, :pSubDivNm);
INSERT INTO Sth (SthID, SthNm) VALUES (1, :pSthNm);

-- The built-in user; its rights are the Admin preset whatever is stored.
INSERT INTO Usr (UsrNm, UsrPwd, Enabled, SubDiv, UsrPrm, FltrOn)
  VALUES ('Admin', :pAdminPwd, 1, 1, 'FFFFB9C47F88', 0);
