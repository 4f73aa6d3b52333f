// Fields: typed reads and writes, Null, old values, flags, display rules and events.
#include "platform/dataset/memdataset.h"

#include <QtTest>
#include <cmath>

// Each slot builds its own dataset through make(), so no record or field setting carries over
// between tests. Slots that change the default QLocale set it back to C before their checks, so a
// failed check cannot leave another locale in place for later slots.
class TestField : public QObject {
    Q_OBJECT

    std::unique_ptr<TMemDataSet> make()
    {
        auto ds = std::make_unique<TMemDataSet>(QStringLiteral("bdsTest"));
        // AppendRecord fills fields by position in the order they are added here, so {1, "a"} sets
        // ID and then Nm.
        ds->AddField(QStringLiteral("ID"), ftInteger);
        // Nm is the only field given a size. textIsCutToTheFieldSize relies on this limit of 10.
        ds->AddField(QStringLiteral("Nm"), ftString, 10);
        ds->AddField(QStringLiteral("Qnt"), ftFloat);
        ds->AddField(QStringLiteral("Prc"), ftCurrency);
        ds->AddField(QStringLiteral("Flg"), ftBoolean);
        ds->AddField(QStringLiteral("Dt"), ftDateTime);
        ds->AddField(QStringLiteral("Img"), ftBlob);
        // CreateDataSet comes after every AddField. Each slot then calls Append or AppendRecord
        // before it writes, since writes outside an edit state raise (see writesNeedEditState).
        ds->CreateDataSet();
        return ds;
    }

private slots:
    // Every typed accessor is written during an Append and stored by Post. The values are then
    // read back through a TDataSet reference, so the base-class interface is what gets checked.
    void typedWritesAndReads()
    {
        auto ds = make();
        ds->Append();
        ds->FieldByName("ID").AsInteger() = 42;
        ds->FieldByName("Nm").AsString() = "Ремонт";
        ds->FieldByName("Qnt").AsFloat() = 1.5;
        ds->FieldByName("Prc").AsCurrency() = Currency::fromRaw(1234567);  // 123.4567
        ds->FieldByName("Flg").AsBoolean() = true;
        ds->FieldByName("Dt").AsDateTime() = QDateTime(QDate(2025, 12, 1), QTime(14, 30, 5));
        // The byte array is given an explicit length of 3 because the literal starts with a zero
        // byte, which the plain const char* constructor would treat as the end.
        ds->FieldByName("Img").AsBytes() = QByteArray("\x00\x01\x02", 3);
        ds->Post();

        TDataSet& d = *ds;
        // Explicit casts turn each accessor's result into the plain type that QCOMPARE needs to
        // match against the expected value.
        QCOMPARE(int(d.FieldByName("ID").AsInteger()), 42);
        QCOMPARE(QString(d.FieldByName("Nm").AsString()), QStringLiteral("Ремонт"));
        QCOMPARE(double(d.FieldByName("Qnt").AsFloat()), 1.5);
        QCOMPARE(Currency(d.FieldByName("Prc").AsCurrency()).raw(), 1234567);
        QVERIFY(d.FieldByName("Flg").AsBoolean());
        QCOMPARE(QDateTime(d.FieldByName("Dt").AsDateTime()), QDateTime(QDate(2025, 12, 1), QTime(14, 30, 5)));
        QCOMPARE(QByteArray(d.FieldByName("Img").AsBytes()), QByteArray("\x00\x01\x02", 3));
        // Values are typed as the field.
        QCOMPARE(d.FieldByName("ID").Value().typeId(), QMetaType::LongLong);
        // The test expects Currency to stay its own metatype inside the variant rather than become
        // a double. Integer fields hold qint64, which is why later rows expect qint64 variants.
        QCOMPARE(d.FieldByName("Prc").Value().typeId(), qMetaTypeId<Currency>());
        QCOMPARE(d.FieldByName("Dt").Value().typeId(), QMetaType::QDateTime);
        QCOMPARE(d.FieldByName("Flg").Value().typeId(), QMetaType::Bool);
        // Comparisons read naturally on the references.
        QVERIFY(d.FieldByName("Nm").AsString() == "Ремонт");
        QVERIFY(d.FieldByName("ID").AsInteger() == 42);
        QVERIFY(d.FieldByName("Prc").AsCurrency() > Currency::fromInt(100));
    }

    // A freshly appended record starts with every field Null. Typed reads of Null give the type's
    // empty value, while Value() gives an invalid QVariant.
    void nullReadsAsEmptyValues()
    {
        auto ds = make();
        ds->Append();
        TDataSet& d = *ds;
        // The field name is the failure message, so a failing pass names the field that was not
        // Null.
        for (TField* f : d.Fields())
            QVERIFY2(f->IsNull(), qPrintable(f->FieldName()));
        QCOMPARE(d.FieldByName("ID").AsInteger(), 0);
        QCOMPARE(d.FieldByName("Nm").AsString(), QString());
        QCOMPARE(d.FieldByName("Prc").AsCurrency().raw(), 0);
        QVERIFY(!d.FieldByName("Flg").AsBoolean());
        QVERIFY(!d.FieldByName("Dt").AsDateTime().isValid());
        QVERIFY(!d.FieldByName("ID").Value().isValid());
        // Writing an empty string makes the field non-Null; only Clear makes it Null again.
        ds->FieldByName("Nm").AsString() = "";
        QVERIFY(!ds->FieldByName("Nm").IsNull());  // an empty text is not Null
        ds->FieldByName("Nm").Clear();
        QVERIFY(ds->FieldByName("Nm").IsNull());
    }

    void textIsCutToTheFieldSize()
    {
        auto ds = make();
        ds->Append();
        // Fourteen characters written into a size-10 field keep the first ten, with no error
        // raised.
        ds->FieldByName("Nm").AsString() = "12345678901234";
        QCOMPARE(QString(ds->FieldByName("Nm").AsString()), QStringLiteral("1234567890"));
    }

    // Each row gives a field, the text passed to SetText and the Value() expected. An invalid
    // QVariant means the field must stay Null.
    void conversions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // The blanks around 17 are expected to be trimmed, and the result is typed qint64.
        QTest::newRow("integer") << "ID"
                                 << " 17 " << QVariant::fromValue<qint64>(17);
        // Typed text is read in the session's form (here the desktop's).
        QTest::newRow("float") << "Qnt" << QLocale().toString(2.25) << QVariant(2.25);
        // At four decimal places raw 100500 is 10.05. The text is formatted with the default
        // locale, so it carries whatever decimal mark that locale uses.
        QTest::newRow("currency") << "Prc" << QLocale().toString(10.05, 'f', 2) << QVariant::fromValue(Currency::fromRaw(100500));
        QTest::newRow("boolean") << "Flg"
                                 << "True" << QVariant(true);
        QTest::newRow("date") << "Dt"
                              << "2025-01-31 08:00:00" << QVariant(QDateTime(QDate(2025, 1, 31), QTime(8, 0)));
        QTest::newRow("empty is Null") << "ID"
                                       << "" << QVariant();
    }
    void conversions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        auto ds = make();
        ds->Append();
        ds->FieldByName(field).SetText(text);
        const QVariant v = ds->FieldByName(field).Value();
        // Currency rows are compared as Currency values taken out of both variants, not as whole
        // QVariants.
        if (!expected.isValid())
            QVERIFY(!v.isValid());
        else if (expected.typeId() == qMetaTypeId<Currency>())
            QCOMPARE(v.value<Currency>(), expected.value<Currency>());
        else
            QCOMPARE(v, expected);
    }

    void badTextRaises()
    {
        auto ds = make();
        ds->Append();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("ID").SetText("abc"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("Dt").SetText("not a date"));
        // Money typed keeps the currency's cents: a tenth of a kopeck is refused, not stored.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("Prc").SetText(QLocale().toString(10.005, 'f', 3)));
        QVERIFY(ds->FieldByName("Prc").IsNull());
    }

    // A number typed by a user is read in the session's form, or with the other decimal mark
    // where it can only be a decimal; what could be read two ways, or not at all, is refused
    // with the field's name, never read a hundred times too large.
    void typedNumbersInTheSessionsForm_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");  // NaN: refused
        const QLocale en(QLocale::English, QLocale::UnitedStates), ru(QLocale::Russian, QLocale::Russia);
        const QLocale de(QLocale::German, QLocale::Germany);
        const double refused = std::nan("");
        // In a US session the comma is a grouping mark, but a comma followed by two digits can
        // only be a decimal, so 1250,50 is read as 1250.5.
        QTest::newRow("en 1250,50") << en << "1250,50" << 1250.5;
        QTest::newRow("en 1 250,50") << en << "1 250,50" << 1250.5;
        QTest::newRow("en 1,250.50") << en << "1,250.50" << 1250.5;
        // Three digits after the comma fit grouping, so the row expects 1250, not 1.25.
        QTest::newRow("en 1,250") << en << "1,250" << 1250.0;
        QTest::newRow("en -3,5") << en << "-3,5" << -3.5;
        QTest::newRow("en 12,5,0") << en << "12,5,0" << refused;
        // Four digits after the comma fit neither grouping nor a decimal, so the row expects a
        // refusal.
        QTest::newRow("en 1,2345") << en << "1,2345" << refused;
        QTest::newRow("en 0,33") << en << "0,33" << 0.33;
        QTest::newRow("ru 1250,50") << ru << "1250,50" << 1250.5;
        QTest::newRow("ru 1250.50") << ru << "1250.50" << 1250.5;
        QTest::newRow("ru 1 250,50") << ru << "1 250,50" << 1250.5;
        QTest::newRow("ru no-break 1\u00a0250,50") << ru << QStringLiteral("1\u00a0250,50") << 1250.5;
        QTest::newRow("ru 1.250") << ru << "1.250" << refused;
        QTest::newRow("ru 12.345") << ru << "12.345" << refused;
        QTest::newRow("ru 0.250") << ru << "0.250" << 0.25;
        QTest::newRow("ru 1234.567") << ru << "1234.567" << refused;
        QTest::newRow("ru -0.5") << ru << "-0.5" << -0.5;
        QTest::newRow("ru 1,250.50") << ru << "1,250.50" << refused;
        QTest::newRow("de 1.250,50") << de << "1.250,50" << 1250.5;
        QTest::newRow("de 1.5") << de << "1.5" << 1.5;
        QTest::newRow("letters") << ru << "abc" << refused;
        QTest::newRow("a mark alone") << ru << "," << refused;
    }
    void typedNumbersInTheSessionsForm()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        // The locale is made the default before make(), and it is reset right after SetText and
        // before any check.
        QLocale::setDefault(locale);
        auto ds = make();
        ds->Append();
        TField& price = ds->FieldByName("Prc");
        price.DisplayLabel = QStringLiteral("Цена");
        QString refusal;
        try {
            price.SetText(text);
        } catch (const EDatabaseError& e) {
            refusal = e.message();
        }
        QLocale::setDefault(QLocale::c());
        if (std::isnan(expected)) {
            QVERIFY2(refusal.startsWith(QStringLiteral("Поле <Цена>: \"") + text.trimmed() + QLatin1Char('"')),
                     qPrintable(refusal));
            QVERIFY(price.IsNull());
        } else {
            QCOMPARE(refusal, QString());
            // The expected double goes through Currency::fromDouble, so both sides are converted
            // to currency in the same way.
            QCOMPARE(price.AsCurrency(), Currency::fromDouble(expected));
        }
    }

    // A whole-number field takes whole numbers as typed and refuses a fraction by name, never
    // rounding it (1,5 months of warranty is no 2).
    void wholeNumbersAreNotRounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");  // invalid: refused
        QTest::newRow("whole") << "12" << QVariant(qint64(12));
        QTest::newRow("grouped") << "1 250" << QVariant(qint64(1250));
        // A zero fraction such as 3,0 is accepted as the whole number 3, while 1,5 and 2.5 are
        // refused.
        QTest::newRow("zero fraction") << "3,0" << QVariant(qint64(3));
        QTest::newRow("negative") << "-4" << QVariant(qint64(-4));
        QTest::newRow("a half") << "1,5" << QVariant();
        QTest::newRow("a point half") << "2.5" << QVariant();
    }
    void wholeNumbersAreNotRounded()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        auto ds = make();
        ds->Append();
        TField& months = ds->FieldByName("ID");
        months.DisplayLabel = QStringLiteral("Гарантия");
        // The field is set to 7 first, so a refused case can show that the old value survives
        // rather than being cleared or rounded.
        months.SetValue(7);
        QString refusal;
        try {
            months.SetText(text);
        } catch (const EDatabaseError& e) {
            refusal = e.message();
        }
        QLocale::setDefault(QLocale::c());
        if (!expected.isValid()) {
            // The whole message is compared, with the text exactly as it was typed.
            QCOMPARE(refusal, QStringLiteral("Поле <Гарантия>: \"%1\" не является целым числом.").arg(text));
            QCOMPARE(months.Value().toLongLong(), 7);
        } else {
            QCOMPARE(refusal, QString());
            QCOMPARE(months.Value().toLongLong(), expected.toLongLong());
        }
    }

    void writesNeedEditState()
    {
        auto ds = make();
        ds->AppendRecord({1, "a"});
        // After AppendRecord the dataset is not in an edit state, so the assignment raises.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("Nm").AsString() = "b");
        ds->FieldByName("Nm").ReadOnly = true;
        ds->Edit();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("Nm").AsString() = "b");
        QCOMPARE(ds->FieldByName("Nm").AsString(), QStringLiteral("a"));
    }

    void oldValueDuringEdit()
    {
        auto ds = make();
        ds->AppendRecord({1, "old"});
        ds->Edit();
        ds->FieldByName("Nm").AsString() = "new";
        // During Edit, OldValue keeps the stored value while Value shows the pending one. Cancel
        // then restores the stored value.
        QCOMPARE(ds->FieldByName("Nm").OldValue().toString(), QStringLiteral("old"));
        QCOMPARE(ds->FieldByName("Nm").Value().toString(), QStringLiteral("new"));
        ds->Cancel();
        QCOMPARE(ds->FieldByName("Nm").AsString(), QStringLiteral("old"));
        ds->Append();
        // A newly appended record has no stored value, so OldValue is invalid.
        QVERIFY(!ds->FieldByName("Nm").OldValue().isValid());
    }

    void onChangeAndOnGetText()
    {
        auto ds = make();
        QStringList changes;
        ds->FieldByName("Qnt").OnChange = [&](TField& f) {
            changes << f.FieldName();
            // The handler writes Prc while the change is handled, so after Qnt is set to 3 the
            // test expects 3 × 10 = 30 in Prc.
            f.DataSet().FieldByName("Prc").AsCurrency() = Currency::fromDouble(f.AsFloat() * 10);
        };
        ds->FieldByName("Nm").OnGetText = [](TField& f, QString& text, bool display) {
            // The test expects DisplayText to call this with display true and Text to call it with
            // false, so only DisplayText gets the brackets.
            text = display ? QStringLiteral("<%1>").arg(f.AsString()) : f.AsString();
        };
        ds->Append();
        ds->FieldByName("Qnt").AsFloat() = 3;
        ds->FieldByName("Nm").AsString() = "x";
        // Nm has no OnChange, so the list holds a single entry, Qnt.
        QCOMPARE(changes, QStringList{"Qnt"});
        QCOMPARE(ds->FieldByName("Prc").AsCurrency(), Currency::fromInt(30));
        QCOMPARE(ds->FieldByName("Nm").DisplayText(), QStringLiteral("<x>"));
        QCOMPARE(ds->FieldByName("Nm").Text(), QStringLiteral("x"));
    }

    void displayFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // In these formats # is an optional digit and 0 a required one. 12.5 under #0.00 shows
        // 12.50.
        QTest::newRow("two decimals") << "#0.00" << 12.5 << "12.50";
        QTest::newRow("optional decimals") << "0.###" << 2.5 << "2.5";
        // A format with no decimals rounds 2.6 to 3.
        QTest::newRow("integer") << "0" << 2.6 << "3";
        // A leading comma turns on grouping, so 1234567.891 shows as 1,234,567.89 with two
        // decimals.
        QTest::newRow("grouping") << ",0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("negative") << "#0.00" << -3.456 << "-3.46";
        // Text after the digits is copied as a literal suffix.
        QTest::newRow("suffix") << "0.00 руб." << 5.0 << "5.00 руб.";
    }
    void displayFormat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        // The C locale fixes the decimal mark and the grouping mark that the expected strings use.
        QLocale::setDefault(QLocale::c());
        auto ds = make();
        ds->Append();
        ds->FieldByName("Qnt").DisplayFormat = format;
        ds->FieldByName("Qnt").AsFloat() = value;
        QCOMPARE(ds->FieldByName("Qnt").DisplayText(), expected);
    }

    // Money in the locale's formats, its thousands separator a plain blank where the locale's is
    // a no-break space: a Russian session reads "1 234,50".
    void moneyInTheLocalesFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // French also expects a plain blank between groups.
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "1 234 567,50";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "1 234 567,50";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1.234.567,50";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,234,567.50";
    }
    void moneyInTheLocalesFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        auto ds = make();
        ds->Append();
        ds->FieldByName("Prc").AsCurrency() = Currency::fromDouble(1234567.5);
        const QString shown = ds->FieldByName("Prc").DisplayText();
        // The default locale is reset before the comparison, so a failing check does not leave it
        // changed.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(shown, expected);
    }

    void dateDisplayFormat()
    {
        auto ds = make();
        ds->Append();
        // In this format mm is the month and nn the minutes. Seconds are not shown, and every part
        // is padded to two digits.
        ds->FieldByName("Dt").DisplayFormat = "dd.mm.yyyy hh:nn";
        ds->FieldByName("Dt").AsDateTime() = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7));
        QCOMPARE(ds->FieldByName("Dt").DisplayText(), QStringLiteral("04.03.2025 05:06"));
    }

    void declaredTypes_data()
    {
        QTest::addColumn<QString>("decl");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("INTEGER") << "INTEGER" << int(ftInteger) << 0;
        QTest::newRow("REAL") << "REAL" << int(ftFloat) << 0;
        QTest::newRow("TEXT") << "TEXT" << int(ftString) << 0;
        QTest::newRow("TEXT(255)") << "TEXT(255)" << int(ftString) << 255;
        // Matching ignores case, and the number in parentheses becomes the size. Without
        // parentheses the size is 0.
        QTest::newRow("VARCHAR(50)") << "varchar(50)" << int(ftString) << 50;
        QTest::newRow("BLOB") << "BLOB" << int(ftBlob) << 0;
        QTest::newRow("DATETIME") << "DATETIME" << int(ftDateTime) << 0;
        QTest::newRow("CURRENCY") << "CURRENCY" << int(ftCurrency) << 0;
        // YESNO and BOOLEAN both map to ftBoolean.
        QTest::newRow("YESNO") << "YESNO" << int(ftBoolean) << 0;
        QTest::newRow("BOOLEAN") << "BOOLEAN" << int(ftBoolean) << 0;
        // An empty declaration gives ftUnknown with size 0.
        QTest::newRow("expression") << "" << int(ftUnknown) << 0;
    }
    void declaredTypes()
    {
        QFETCH(QString, decl);
        QFETCH(int, type);
        QFETCH(int, size);
        // gotSize starts at -1, so a call that never writes the size fails the comparison against
        // 0.
        int gotSize = -1;
        QCOMPARE(int(fieldTypeFromDeclType(decl, &gotSize)), type);
        QCOMPARE(gotSize, size);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI application created.
QTEST_GUILESS_MAIN(TestField)
#include "tst_field.moc"
