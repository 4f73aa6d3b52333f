// A money or quantity box in a dialog, driven with keys in a Russian session: what can only be
// a number is taken, what can be read two ways or not at all is refused with a message, and the
// dialog's OK never takes the old value meanwhile.
#include "controls/numberspinbox.h"
#include "platform/dataset/prompter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestNumberSpinBox : public QObject {
    Q_OBJECT

    struct QuantityDialog {
        QDialog dialog;
        TNumberSpinBox* box = new TNumberSpinBox(&dialog);
        QLineEdit* note = new QLineEdit(&dialog);
        QuantityDialog()
        {
            box->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
            box->setDecimals(3);
            box->setRange(0, 100000);
            box->setValue(1);
            auto* form = new QFormLayout(&dialog);
            auto* label = new QLabel(QStringLiteral("&Количество:"), &dialog);
            label->setBuddy(box);
            form->addRow(label, box);
            form->addRow(QStringLiteral("Примечание:"), note);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            form->addRow(buttons);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            buttons->button(QDialogButtonBox::Ok)->setDefault(true);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            box->setFocus();
        }
        void type(const QString& text)
        {
            QLineEdit* edit = box->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, text);
        }
    };

private slots:
    // Enter on the typed quantity: a number is taken and OK closes the dialog with it; a text
    // read two ways is refused by name, stays for mending, and the dialog stays open.
    void enterTakesOrRefuses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");  // NaN: refused
        QTest::addColumn<QString>("message");
        const double refused = std::nan("");
        QTest::newRow("own form") << "2,5" << 2.5 << "";
        QTest::newRow("point before a fraction") << "0.250" << 0.25 << "";
        QTest::newRow("grouped") << "1 250" << 1250.0 << "";
        QTest::newRow("a thousand or one and a quarter")
            << "1.250" << refused
            << "Поле <Количество>: \"1.250\" можно прочитать по-разному. Введите число так: 1 250,50 (или без разделителей "
               "групп).";
        QTest::newRow("groups of one digit") << "1 2" << refused << "Поле <Количество>: \"1 2\" не является числом.";
    }
    void enterTakesOrRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, message);
        ScopedPromptAnswerer answers;
        QuantityDialog d;
        d.type(typed);
        QTest::keyClick(d.box->findChild<QLineEdit*>(), Qt::Key_Return);
        QApplication::processEvents();
        if (std::isnan(value)) {
            QCOMPARE(answers.prompts().size(), 1);
            QCOMPARE(answers.prompts().first().text, message);
            QVERIFY(d.dialog.isVisible());
            QCOMPARE(d.dialog.result(), 0);
            QCOMPARE(d.box->findChild<QLineEdit*>()->text(), typed);
        } else {
            QVERIFY(answers.prompts().isEmpty());
            QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
            QCOMPARE(d.box->value(), value);
        }
    }

    // Leaving a refused text with Tab says so once and brings the focus back; mended, Tab goes on.
    void tabAwayFromRefusedText()
    {
        ScopedPromptAnswerer answers;
        QuantityDialog d;
        d.type(QStringLiteral("1.250"));
        QTest::keyClick(d.box->findChild<QLineEdit*>(), Qt::Key_Tab);
        QTRY_VERIFY(d.box->hasFocus());
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(d.box->findChild<QLineEdit*>()->text(), QStringLiteral("1.250"));
        d.type(QStringLiteral("1250"));
        QTest::keyClick(d.box->findChild<QLineEdit*>(), Qt::Key_Tab);
        QTRY_VERIFY(d.note->hasFocus());
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(d.box->value(), 1250.0);
    }
};

QTEST_MAIN(TestNumberSpinBox)
#include "tst_numberspinbox.moc"
