// The discount-by-sum question: the discount that makes a line cost the sum typed in the box;
// the box proposes the line's amount as a whole number. Cancel, a text that is no amount change
// nothing.
#include "coreui/discountbysum.h"
#include "platform/dataset/inputquery.h"
#include "platform/dataset/memdataset.h"

#include <QLocale>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(QVariant)

class TestDiscountBySum : public QObject {
    Q_OBJECT

private slots:
    // The Russian locale is set for the whole test, so the comma in "255,555" is read as the
    // decimal separator.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void discountBySum_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QVariant>("discount");
        const QVariant unchanged(7.5);
        // Worked: 3 × 100 = 300, and to pay 255 the discount is (300 − 255) / 300 × 100 = 15.
        QTest::newRow("3 x 100 for 255") << QVariant(100.0) << QVariant(3.0) << QVariant(300.0) << true << "255"
                                         << "300" << QVariant(15.0);
        // The typed sum is rounded to two decimals, 255.56, before the discount is worked out from
        // the line's 300.
        QTest::newRow("sum rounded to 2 decimals") << QVariant(100.0) << QVariant(3.0) << QVariant(300.0) << true << "255,555"
                                                   << "300" << QVariant(14.813333333);
        // The box proposes the amount 199.5 as the whole number 200; typing 199.5, equal to the
        // amount, gives a discount of 0.
        QTest::newRow("amount proposed rounded") << QVariant(99.75) << QVariant(2.0) << QVariant(199.5) << true << "199.5"
                                                 << "200" << QVariant(0.0);
        // Cancel, a text that is no amount and an empty text all leave the discount at the 7.5 the
        // row started with.
        QTest::newRow("cancel") << QVariant(100.0) << QVariant(3.0) << QVariant(300.0) << false << ""
                                << "300" << unchanged;
        QTest::newRow("not an amount") << QVariant(100.0) << QVariant(3.0) << QVariant(300.0) << true << "abc"
                                       << "300" << unchanged;
        QTest::newRow("empty text") << QVariant(100.0) << QVariant(3.0) << QVariant(300.0) << true << ""
                                    << "300" << unchanged;
        // With no price and no amount the box proposes 0, and the discount becomes 0 whatever is
        // typed.
        QTest::newRow("no price") << QVariant() << QVariant(3.0) << QVariant() << true << "10"
                                  << "0" << QVariant(0.0);
    }

    void discountBySum()
    {
        QFETCH(QVariant, price);
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, amount);
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, proposed);
        QFETCH(QVariant, discount);
        TMemDataSet row;
        row.AddField(QStringLiteral("Dsc"), ftFloat);
        row.AddField(QStringLiteral("Amnt"), ftCurrency);
        row.AddField(QStringLiteral("Prc"), ftCurrency);
        row.AddField(QStringLiteral("Qnt"), ftFloat);
        row.CreateDataSet();
        // The values follow the order the fields were added in: Dsc 7.5, then Amnt, Prc and Qnt.
        row.AppendRecord({7.5, amount, price, quantity});
        // The row is put in edit so that AskDiscountBySum can write Dsc.
        row.Edit();

        // Given a text, the answerer returns it to the box; made without one, it cancels the box.
        // Either way it records each question asked.
        std::unique_ptr<ScopedInputAnswerer> answerer =
            accept ? std::make_unique<ScopedInputAnswerer>(typed) : std::make_unique<ScopedInputAnswerer>();
        AskDiscountBySum(row.FieldByName(QStringLiteral("Dsc")), row.FieldByName(QStringLiteral("Amnt")),
                         row.FieldByName(QStringLiteral("Prc")), row.FieldByName(QStringLiteral("Qnt")));
        // Exactly one question is asked in every row, even in those that end up changing nothing.
        QCOMPARE(answerer->asked().size(), 1);
        QCOMPARE(answerer->asked()[0].prompt.caption, QStringLiteral("Расчет % скидки по сумме"));
        QCOMPARE(answerer->asked()[0].prompt.text, QStringLiteral("Введите сумму"));
        QCOMPARE(answerer->asked()[0].proposed, proposed);
        QCOMPARE(row.FieldByName(QStringLiteral("Dsc")).AsFloat(), discount.toDouble());
    }
};

QTEST_GUILESS_MAIN(TestDiscountBySum)
#include "tst_discountbysum.moc"
