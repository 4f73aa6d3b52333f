// The dataset's states, navigation, events, searching, bookmarks, filter and kept order,
// on an in-memory dataset (the database kinds share all of it).
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"

#include <QtTest>

class TestDataSetNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<TMemDataSet> goods()
    {
        // Nm mixes the case of Cyrillic names for the case tests. Avl values 5, 0, 2 and -1 feed
        // the filters. OrdN values 3, 1, 2 and 4 sort the rows as IDs 2, 3, 1, 4.
        auto ds = std::make_unique<TMemDataSet>(QStringLiteral("bdsGoods"));
        ds->AddField("ID", ftInteger);
        ds->AddField("Nm", ftString, 100);
        ds->AddField("Avl", ftFloat);
        ds->AddField("OrdN", ftInteger);
        ds->CreateDataSet();
        ds->AppendRecord({1, "Болт М6", 5, 3});
        ds->AppendRecord({2, "БОЛТ М8", 0, 1});
        ds->AppendRecord({3, "Гайка", 2, 2});
        ds->AppendRecord({4, "шайба", -1, 4});
        // Each test starts on the first row.
        ds->First();
        return ds;
    }

private slots:
    void navigation()
    {
        auto ds = goods();
        QCOMPARE(ds->RecordCount(), 4);
        // RecNo is one-based, and Bof holds right after First.
        QCOMPARE(ds->RecNo(), 1);
        QVERIFY(ds->Bof());
        QVERIFY(!ds->Eof());
        QList<int> ids;
        while (!ds->Eof()) {
            ids << ds->FieldByName("ID").AsInteger();
            ds->Next();
        }
        QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
        // Next past the last row sets Eof but leaves RecNo at 4.
        QCOMPARE(ds->RecNo(), 4);
        ds->Prior();
        QCOMPARE(ds->FieldByName("ID").AsInteger(), 3);
        ds->Last();
        // Eof already holds on the last row after Last, not only past it.
        QVERIFY(ds->Eof());
        ds->SetRecNo(2);
        QCOMPARE(ds->FieldByName("ID").AsInteger(), 2);
        // MoveBy returns the rows actually moved. From row 2 it stops at row 4 after 2 steps, with
        // Eof set.
        QCOMPARE(ds->MoveBy(10), 2);
        QVERIFY(ds->Eof());
    }

    void emptyDataSet()
    {
        TMemDataSet ds;
        ds.AddField("ID", ftInteger);
        ds.CreateDataSet();
        QVERIFY(ds.IsEmpty());
        QVERIFY(ds.Eof() && ds.Bof());
        // An empty dataset reports RecNo 0 and both Bof and Eof.
        QCOMPARE(ds.RecNo(), 0);
        QVERIFY(ds.FieldByName("ID").IsNull());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Delete());
        ds.Edit();  // edit on an empty dataset inserts
        QCOMPARE(ds.State(), dsInsert);
    }

    void eventsInOrder()
    {
        auto ds = goods();
        QStringList log;
        // Each handler appends its own name to the shared log, so the log shows the order in which
        // they fired.
        const auto rec = [&](const char* n) { return [&log, n](TDataSet&) { log << QLatin1String(n); }; };
        ds->BeforeInsert = rec("BeforeInsert");
        ds->OnNewRecord = rec("OnNewRecord");
        ds->AfterInsert = rec("AfterInsert");
        ds->BeforeScroll = rec("BeforeScroll");
        ds->AfterScroll = rec("AfterScroll");
        ds->BeforePost = rec("BeforePost");
        ds->AfterPost = rec("AfterPost");
        ds->BeforeEdit = rec("BeforeEdit");
        ds->AfterEdit = rec("AfterEdit");
        ds->BeforeCancel = rec("BeforeCancel");
        ds->AfterCancel = rec("AfterCancel");
        ds->BeforeDelete = rec("BeforeDelete");
        ds->AfterDelete = rec("AfterDelete");
        ds->Append();
        ds->FieldByName("ID").AsInteger() = 9;
        ds->Post();
        // Append fires the insert and scroll events around OnNewRecord, then Post adds its own
        // pair.
        QCOMPARE(log, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost",
                                   "AfterPost"}));
        log.clear();
        ds->Edit();
        ds->Cancel();
        ds->Delete();
        // Delete fires a BeforeScroll and AfterScroll pair around AfterDelete.
        QCOMPARE(log, (QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeDelete", "BeforeScroll",
                                   "AfterDelete", "AfterScroll"}));
        // The four rows, plus one appended and one deleted, leave four.
        QCOMPARE(ds->RecordCount(), 4);
    }

    void handlersCanBeSwappedAndPutBack()
    {
        auto ds = goods();
        int original = 0, dialog = 0;
        ds->BeforePost = [&](TDataSet&) { ++original; };
        // A dialog keeps the handler, installs its own that calls the kept one, then restores it.
        const TDataSetNotifyEvent kept = ds->BeforePost;
        ds->BeforePost = [&, kept](TDataSet& d) {
            ++dialog;
            kept(d);
        };
        ds->Edit();
        ds->FieldByName("Nm").AsString() = "x";
        ds->Post();
        ds->BeforePost = kept;
        ds->Edit();
        ds->FieldByName("Nm").AsString() = "y";
        ds->Post();
        QCOMPARE(dialog, 1);
        // The first post runs the wrapper, which also runs the original. The second post runs only
        // the restored original, so the counts are 1 and 2.
        QCOMPARE(original, 2);
    }

    void silentAbortStopsTheOperation()
    {
        auto ds = goods();
        ds->BeforeInsert = [](TDataSet&) { Abort(); };
        // Abort in BeforeInsert escapes Append as EAbort before any row is added.
        QVERIFY_THROWS_EXCEPTION(EAbort, ds->Append());
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecordCount(), 4);
        // Clearing the handler with nullptr lets the later Append run.
        ds->BeforeInsert = nullptr;

        bool afterPost = false;
        ds->BeforePost = [](TDataSet& d) {
            if (d.FieldByName("Nm").IsNull())
                Abort();
        };
        ds->AfterPost = [&](TDataSet&) { afterPost = true; };
        ds->Append();
        QVERIFY_THROWS_EXCEPTION(EAbort, ds->Post());
        QCOMPARE(ds->State(), dsInsert);  // the row stays for the user to complete
        QVERIFY(!afterPost);
        ds->OnNewRecord = [](TDataSet&) { Abort(); };
        // Cancel discards the unfinished append, so the next abort can be seen on its own.
        ds->Cancel();
        // Abort in OnNewRecord undoes the Insert, returning to browse with no row added.
        QVERIFY_THROWS_EXCEPTION(EAbort, ds->Insert());
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecordCount(), 4);
    }

    void ruleCancelsInBeforePost()
    {
        // A rule may cancel the row in BeforePost: the post then goes on without effect.
        auto ds = goods();
        int afterPost = 0;
        // Cancel inside BeforePost discards the row, yet AfterPost still fires once.
        ds->BeforePost = [](TDataSet& d) { d.Cancel(); };
        ds->AfterPost = [&](TDataSet&) { ++afterPost; };
        ds->Append();
        ds->FieldByName("ID").AsInteger() = 77;
        ds->Post();
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecordCount(), 4);
        QCOMPARE(afterPost, 1);
    }

    void afterEditMayCancel()
    {
        auto ds = goods();
        // A Cancel inside AfterEdit ends the edit that just began.
        ds->AfterEdit = [](TDataSet& d) { d.Cancel(); };
        ds->Edit();
        QCOMPARE(ds->State(), dsBrowse);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        // An expectedId of -1 means no row matches.
        QTest::addColumn<int>("expectedId");
        QTest::newRow("exact") << "Nm" << QVariant("Гайка") << 0 << 3;
        QTest::newRow("case differs, sensitive") << "Nm" << QVariant("болт м8") << 0 << -1;
        QTest::newRow("cyrillic ignoring case") << "Nm" << QVariant("болт м8") << int(loCaseInsensitive) << 2;
        // The prefix match is case-sensitive here, so only "Болт М6" matches and "БОЛТ М8" does
        // not.
        QTest::newRow("partial") << "Nm" << QVariant("Бол") << int(loPartialKey) << 1;
        QTest::newRow("partial ignoring case") << "Nm" << QVariant("ШАЙ") << int(loPartialKey | loCaseInsensitive) << 4;
        QTest::newRow("integer key") << "ID" << QVariant(3) << 0 << 3;
        // The text "4" matches the integer field, so values are converted before they are
        // compared.
        QTest::newRow("integer as text") << "ID" << QVariant("4") << 0 << 4;
        // Field names are separated by ';', and the values come as a list in the same order.
        QTest::newRow("two fields") << "Nm;Avl" << QVariant(QVariantList{"Болт М6", 5}) << 0 << 1;
        QTest::newRow("two fields, no row") << "Nm;Avl" << QVariant(QVariantList{"Болт М6", 4}) << 0 << -1;
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, expectedId);
        auto ds = goods();
        // The search starts on the last row, so a failed Locate can be seen to leave the cursor on
        // ID 4.
        ds->Last();
        const bool found = ds->Locate(fields, values, TLocateOptions(options));
        QCOMPARE(found, expectedId > 0);
        QCOMPARE(ds->FieldByName("ID").AsInteger(), expectedId > 0 ? expectedId : 4);
    }

    // Rows found by one integer key, whether the keys ascend row by row (a table read in its
    // key's order) or not: the first row of a key, none for a key no row holds.
    void locateByIntegerKey_data()
    {
        QTest::addColumn<QVariantList>("keys");
        QTest::newRow("ascending") << QVariantList{2, 3, 5, 8, 13, 21, 34};
        QTest::newRow("one row") << QVariantList{7};
        QTest::newRow("descending") << QVariantList{34, 21, 13, 8, 5, 3, 2};
        QTest::newRow("shuffled") << QVariantList{13, 2, 34, 5, 21, 8, 3};
        QTest::newRow("a key twice") << QVariantList{2, 3, 5, 5, 8, 13, 5};
        QTest::newRow("ascending, one empty") << QVariantList{2, 3, QVariant(), 8, 13};
        QTest::newRow("ascending, then less") << QVariantList{2, 3, 5, 8, 13, 4};
    }
    void locateByIntegerKey()
    {
        QFETCH(QVariantList, keys);
        TMemDataSet ds(QStringLiteral("bdsKeys"));
        ds.AddField("ID", ftInteger);
        ds.AddField("Nm", ftString, 20);
        ds.CreateDataSet();
        for (int row = 0; row < keys.size(); ++row)
            ds.AppendRecord({keys.at(row), QStringLiteral("row %1").arg(row)});
        // Wanted keys 0 to 40 cover every key in the data, the largest being 34, and miss on both
        // sides. In "a key twice", 5 expects row 2, the first of three. In "ascending, then less",
        // 4 expects row 5, the only row that breaks the ascending order.
        for (int wanted = 0; wanted <= 40; ++wanted) {
            int expected = -1;
            // Rows with a null key are skipped, so the null row in "ascending, one empty" matches
            // nothing.
            for (int row = 0; row < keys.size() && expected < 0; ++row)
                if (!keys.at(row).isNull() && keys.at(row).toInt() == wanted)
                    expected = row;
            const QString name = expected >= 0 ? QStringLiteral("row %1").arg(expected) : QString();
            QCOMPARE(ds.Lookup("ID", wanted, "Nm").toString(), name);
            // Last comes before each Locate, so a miss leaves RecNo on the last row, which is why
            // the check uses keys.size() minus one.
            ds.Last();
            QCOMPARE(ds.Locate("ID", wanted), expected >= 0);
            QCOMPARE(ds.RecNo() - 1, expected >= 0 ? expected : int(keys.size()) - 1);
        }
    }

    void rowBookmarksWithoutMoving()
    {
        auto ds = goods();
        ds->KeyFields = "ID";
        // The row number is zero-based, so row 2 holds ID 3. With KeyFields set, the bookmark is
        // taken without moving the cursor.
        const TBookmark third = ds->RowBookmark(2);
        QCOMPARE(ds->RecNo(), 1);  // the cursor stayed
        ds->SetIndexFieldNames("OrdN");  // reorders: ID 3 is now the second row
        QCOMPARE(ds->BookmarkRow(third), 1);
        // WithRow runs its callback with the painting row set to 1 and afterwards restores it to
        // the current row. RecNo 4 is painting row 3.
        ds->SetRecNo(4);
        int seen = -2;
        ds->WithRow(1, [&] {
            seen = ds->PaintingRow();
            return 0;
        });
        QCOMPARE(seen, 1);
        QCOMPARE(ds->PaintingRow(), 3);
        ds->SetRecNo(2);
        // In OrdN order, RecNo 2 holds ID 3, so deleting it leaves the earlier bookmark pointing
        // at no row.
        ds->Delete();
        QCOMPARE(ds->BookmarkRow(third), -1);
    }

    void lookupDoesNotMove()
    {
        auto ds = goods();
        ds->SetRecNo(2);
        QCOMPARE(ds->Lookup("ID", 3, "Nm").toString(), QStringLiteral("Гайка"));
        // Asking for several result fields returns a list in the order named, here Nm and then
        // Avl.
        QCOMPARE(ds->Lookup("ID", 3, "Nm;Avl").toList().at(1).toDouble(), 2.0);
        // A key that no row holds gives an invalid QVariant.
        QVERIFY(!ds->Lookup("ID", 99, "Nm").isValid());
        QCOMPARE(ds->RecNo(), 2);
    }

    void bookmarks()
    {
        auto ds = goods();
        ds->SetRecNo(3);
        const TBookmark mark = ds->GetBookmark();
        ds->First();
        // Inserting at the first row shifts the others down, yet the bookmark still leads to ID 3.
        ds->Insert();
        ds->FieldByName("ID").AsInteger() = 10;
        ds->Post();
        QVERIFY(ds->BookmarkValid(mark));
        ds->GotoBookmark(mark);
        QCOMPARE(ds->FieldByName("ID").AsInteger(), 3);
    }

    void filterExpression_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        // Avl is 5, 0, 2 and -1, so "Avl>0" passes IDs 1 and 3.
        QTest::newRow("Avl>0") << "Avl>0" << QList<int>{1, 3};
        // '=' on text ignores case, so the lower-case text matches "БОЛТ М8".
        QTest::newRow("cyrillic ignoring case") << "Nm = 'болт м8'" << QList<int>{2};
        QTest::newRow("prefix") << "Nm = 'бол*'" << QList<int>{1, 2};
        // ID 3 passes by Avl 2 and ID not 1. ID 4 passes by its name.
        QTest::newRow("and/or") << "(Avl >= 2 AND ID <> 1) OR Nm = 'шайба'" << QList<int>{3, 4};
        QTest::newRow("not") << "NOT Avl > 0" << QList<int>{2, 4};
        QTest::newRow("is null") << "Nm IS NULL" << QList<int>{};
    }
    void filterExpression()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        auto ds = goods();
        ds->SetFilter(filter);
        ds->SetFiltered(true);
        QList<int> got;
        for (ds->First(); !ds->Eof(); ds->Next())
            got << ds->FieldByName("ID").AsInteger();
        QCOMPARE(got, ids);
        // Switching the filter off brings back all four rows.
        ds->SetFiltered(false);
        QCOMPARE(ds->RecordCount(), 4);
    }

    void badFilterRaises()
    {
        auto ds = goods();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->SetFilter("Avl >"));
    }

    void onFilterRecord()
    {
        auto ds = goods();
        // Names longer than five characters are "Болт М6" and "БОЛТ М8", each of seven. "Гайка"
        // and "шайба" have exactly five, so two rows remain.
        ds->OnFilterRecord = [](TDataSet& d, bool& accept) { accept = d.FieldByName("Nm").AsString().length() > 5; };
        ds->SetFiltered(true);
        QCOMPARE(ds->RecordCount(), 2);
    }

    void sortedRowsStaySortedAfterPost()
    {
        auto ds = goods();
        ds->SetIndexFieldNames("OrdN");
        QList<int> order;
        for (ds->First(); !ds->Eof(); ds->Next())
            order << ds->FieldByName("ID").AsInteger();
        QCOMPARE(order, (QList<int>{2, 3, 1, 4}));
        ds->Append();
        ds->FieldByName("ID").AsInteger() = 5;
        // OrdN 2 ties with ID 3. The new row is placed after it, giving the order 2, 3, 5, 1, 4,
        // so it is the third row.
        ds->FieldByName("OrdN").AsInteger() = 2;
        ds->Post();
        QCOMPARE(ds->FieldByName("ID").AsInteger(), 5);  // the cursor follows the row
        QCOMPARE(ds->RecNo(), 3);
        // With "OrdN DESC", the largest OrdN comes first, and that row is ID 4.
        ds->SetIndexFieldNames("OrdN DESC");
        ds->First();
        QCOMPARE(ds->FieldByName("ID").AsInteger(), 4);
    }

    void calculatedFieldsOnRowsThatAreNotCurrent()
    {
        auto ds = goods();
        TField& clc = ds->AddCalcField("clcTxt", ftString);
        int calls = 0;
        ds->OnCalcFields = [&](TDataSet& d) {
            ++calls;
            d.FieldByName("clcTxt").AsString() =
                d.FieldByName("Nm").AsString() + "/" + QString::number(d.FieldByName("ID").AsInteger());
        };
        ds->SetRecNo(1);
        // RowValue and RowDisplayText take zero-based rows and run OnCalcFields for that row
        // without moving the cursor.
        QCOMPARE(ds->RowValue(2, clc).toString(), QStringLiteral("Гайка/3"));
        QCOMPARE(ds->RowDisplayText(3, clc), QStringLiteral("шайба/4"));
        QCOMPARE(ds->RecNo(), 1);
        QCOMPARE(clc.AsString(), QStringLiteral("Болт М6/1"));
        const int before = calls;
        QCOMPARE(ds->RowValue(2, clc).toString(), QStringLiteral("Гайка/3"));
        // Asking for the same row again uses the kept value, so OnCalcFields is not called.
        QCOMPARE(calls, before);  // kept until the row changes
        ds->Edit();
        ds->FieldByName("Nm").AsString() = "Винт";
        // Changing Nm during the edit recomputes the current row's calculated field.
        QCOMPARE(clc.AsString(), QStringLiteral("Винт/1"));
    }

    void lookupFields()
    {
        TMemDataSet units;
        units.AddField("UntID", ftInteger);
        units.AddField("Nm", ftString);
        units.CreateDataSet();
        units.AppendRecord({1, "шт"});
        units.AppendRecord({2, "м"});
        auto ds = goods();
        ds->AddField("Unt", ftInteger);  // a field added at run time
        TField& lu = ds->AddLookupField("luUnt", ftString, units, "Unt", "UntID", "Nm");
        ds->First();
        // Unt starts null, so the lookup has no value.
        QVERIFY(lu.IsNull());
        ds->Edit();
        ds->FieldByName("Unt").AsInteger() = 2;
        // Unt 2 selects the unit "м" from units.
        QCOMPARE(lu.AsString(), QStringLiteral("м"));
        ds->Post();
        QCOMPARE(ds->RowValue(0, lu).toString(), QStringLiteral("м"));
    }

    // A lookup field is set through its key; rows kept sorted by a lookup field.
    void lookupFieldSetAndSortedBy()
    {
        TMemDataSet units;
        units.AddField("UntID", ftInteger);
        units.AddField("Nm", ftString);
        units.CreateDataSet();
        units.AppendRecord({1, "шт"});
        units.AppendRecord({2, "м"});
        units.AppendRecord({3, "кг"});
        auto ds = goods();
        ds->AddField("Unt", ftInteger);
        TField& lu = ds->AddLookupField("luUnt", ftString, units, "Unt", "UntID", "Nm");
        // Sorting by the lookup field orders rows by unit name: кг before м before шт.
        ds->SetIndexFieldNames(QStringLiteral("luUnt"));
        const QList<std::pair<const char*, const char*>> units4{
            {"Болт М6", "шт"}, {"БОЛТ М8", "м"}, {"Гайка", "кг"}, {"шайба", "м"}};
        for (const auto& [name, unit] : units4) {
            QVERIFY(ds->Locate("Nm", QString::fromUtf8(name)));
            ds->Edit();
            // Setting the lookup field's value finds the unit by name and stores its UntID in Unt.
            lu.SetValue(QString::fromUtf8(unit));
            ds->Post();
        }
        QStringList order;
        for (int row = 0; row < ds->RecordCount(); ++row)
            order << ds->RowValue(row, lu).toString();
        QCOMPARE(order, (QStringList{"кг", "м", "м", "шт"}));
        QVERIFY(ds->Locate("Nm", QStringLiteral("Гайка")));
        // "Гайка" got "кг", whose key is 3.
        QCOMPARE(ds->FieldByName("Unt").AsInteger(), 3);
        // An empty value clears the key; a value the list does not hold is refused.
        ds->Edit();
        lu.SetValue(QString());
        QVERIFY(ds->FieldByName("Unt").IsNull());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, lu.SetValue(QStringLiteral("тонна")));
        // Cancel discards the cleared key.
        ds->Cancel();
    }

    void refreshKeepsTheCurrentRow()
    {
        auto ds = goods();
        // KeyFields lets Refresh find the same row again by its ID after re-reading.
        ds->KeyFields = "ID";
        ds->SetRecNo(3);
        ds->Refresh();
        QCOMPARE(ds->FieldByName("ID").AsInteger(), 3);
    }

    void disableControlsHoldsNotifications()
    {
        auto ds = goods();
        TDataSource src(ds.get());
        QSignalSpy spy(&src, &TDataSource::dataSetEventRaised);
        ds->DisableControls();
        ds->SetRecNo(3);
        ds->Locate("ID", 1, {});
        // Moves while controls are disabled raise no notification.
        QCOMPARE(spy.count(), 0);
        ds->EnableControls();
        QCOMPARE(spy.count(), 0);  // back on the same row: nothing to tell
        ds->DisableControls();
        ds->Edit();
        ds->FieldByName("Nm").AsString() = "z";
        ds->Post();
        ds->EnableControls();
        // The posted change is held until EnableControls and then reported as a single
        // DataSetChange.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<TDataEvent>(), TDataEvent::DataSetChange);
    }

    void tagAndCheckBrowseMode()
    {
        auto ds = goods();
        ds->Tag = 1;
        QCOMPARE(ds->Tag, 1);
        ds->Append();  // untouched: CheckBrowseMode cancels it
        ds->CheckBrowseMode();
        QCOMPARE(ds->RecordCount(), 4);
        ds->Edit();
        ds->FieldByName("Nm").AsString() = "changed";
        ds->Next();  // moving posts a changed row
        QCOMPARE(ds->State(), dsBrowse);
        ds->Prior();
        // Prior returns to the first row, which shows that Next stored the change.
        QCOMPARE(ds->FieldByName("Nm").AsString(), QStringLiteral("changed"));
    }
};

// TDataSource and the datasets need no GUI, so this test runs without one.
QTEST_GUILESS_MAIN(TestDataSetNavigation)
#include "tst_datasetnavigation.moc"
