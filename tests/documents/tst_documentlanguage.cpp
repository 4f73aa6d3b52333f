// Every document of the program printed in a Russian and in an English session. The database
// holds Latin letters only, so that every Cyrillic letter on a page comes from a template or
// from the program. A Russian session prints what the program has always printed (kept line by
// line in documents.ru.txt); an English session prints no Cyrillic letter, on an American and on
// a German desktop alike.
//
// On a real American and a real German desktop (the process's own locale), the act of completed
// work printed to PDF and read back: English texts, the desktop's date form and its amounts.
//
// VLBRK_WRITE_DOCUMENTS_RU=<file> writes the Russian prints into that file instead of comparing
// them (one section a document, in the order of the rows); VLBRK_GRAB_DIR=<folder> keeps the
// desktops' PDFs there.
#include "documents/documentset.h"

#include "core/gunit.h"
#include "core/translation.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace documentset;

namespace {

// The documents' database with Latin letters only: the first rows, the fixture's and the
// documents' own texts, the branch's requisites, the repair's complect, warranty and additional
// data, so that every label of the templates prints.
class LatinDocuments {
public:
    LatinDocuments()
    {
        f = std::make_unique<DocsFixture>();
        f->exec("UPDATE DvcTp SET DvcTpNm = 'Phone'");
        f->exec("UPDATE Usr SET UsrNm = 'Peters' WHERE UsrNm = 'Петров'");
        CurrentUserName = QStringLiteral("Peters");
        f->exec("UPDATE Sth SET SthNm = 'Main store'");
        f->exec("UPDATE SubDiv SET Nm = 'FixIt Ltd', Adr = '5 Garden Street, Springfield', Tel = '+1 555 0100', "
                "Eml = 'desk@fixit.test', INN = '7701234567', KPP = '770101001', OGRN = '1027700000001', "
                "BIK = '044525225', Bnk = 'First Bank', BnkAcc = '30101810400000000225', ClntBnkAcc = '40702810900000000001'");
        f->exec("UPDATE Unt SET Nm = 'pcs' WHERE Nm = 'шт'");
        f->exec("UPDATE Unt SET Nm = 'pack' WHERE Nm = 'уп'");
        Cfg().edCashier = QStringLiteral("Ivanova A.");
        for (TDataSet* table : std::initializer_list<TDataSet*>{&f->dm->tbUsr, &f->dm->tbSth, &f->dm->tbUnt})
            table->Refresh();
        f->reloadWarehouses();
        docs.build(*f, {1500, 2500, 1800, 990.5, 0},
                   {"John Smith", "+1 555 0111", "Galaxy S9", "SN12345", "Does not switch on\r\nCracked screen",
                    "Screen replacement", "AMOLED screen", "SCR-9", "for the repair",
                    "refund for a faulty screen returned to the supplier", "R-5", "W-1", "O-15", "M-3"});
        f->setRepair(docs.repair, {{QStringLiteral("Cmpl"), QStringLiteral("charger\r\ncase\r\n")},
                                   {QStringLiteral("FDmgNm"), QStringLiteral("Broken display connector")},
                                   {QStringLiteral("Wrnt"), 3},
                                   {QStringLiteral("WrntUnt"), 2},
                                   {QStringLiteral("WrntBgn"), At(10)},
                                   {QStringLiteral("WrntEnd"), QDateTime(QDate(2025, 8, 10), QTime(0, 0))},
                                   {QStringLiteral("Nts"), QStringLiteral("Customer will call back")}});
        f->addAdditionalData(docs.repair, QStringLiteral("Password"), QStringLiteral("1234"));
        f->addAdditionalData(docs.repair, QStringLiteral("Colour"), QStringLiteral("black"));
        f->exec("UPDATE Clnt SET Adr = '7 Oak Lane, Springfield', Eml = 'john@smith.test', INN = '500100732259', KPP = "
                "'500101001', Bnk = 'Second Bank', "
                "BIK = '044525974', BnkAcc = '30101810145250000974', ClntBnkAcc = '40817810099910004312'");
    }

    // The session: its language as the settings choose it and the desktop's locale.
    void session(LangSetting language, const QLocale& locale)
    {
        QLocale::setDefault(locale);
        CurrencySymbol = language == LangSetting::Russian ? QStringLiteral("₽") : locale.currencySymbol();
        UseLanguage(*f, language);
    }

    QStringList printed(int doc)
    {
        const int before = f->previews();
        docs.print(doc);
        if (f->previews() != before + 1)
            return {QStringLiteral("(nothing printed) ") + f->promptTexts().join(QLatin1Char('\n'))};
        return f->lastLines();
    }

    std::unique_ptr<DocsFixture> f;
    DocumentSet docs;
};

// The child on a desktop of its own: the program's start takes the language and the forms from
// the desktop (no language chosen in the settings), and the act goes to the PDF file.
int printActOnThisDesktop(const QString& pdf)
{
    LatinDocuments d;
    QLocale::setDefault(QLocale::system());
    CurrencySymbol = QLocale::system().currencySymbol();
    ApplyLanguage(int(LangSetting::Automatic), AppDir, d.f->dm->DB);
    d.f->dm->tbDvcSts.Refresh();
    d.f->dm->tbWrntUnt.Refresh();
    d.printed(D2);
    report::exportPdf(d.f->lastPreview().pages, pdf, d.f->lastPreview().title);
    return QFileInfo::exists(pdf) ? 0 : 1;
}

const QRegularExpression& cyrillic()
{
    static const QRegularExpression letters(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return letters;
}

}  // namespace

class TestDocumentLanguage : public QObject {
    Q_OBJECT

    std::unique_ptr<LatinDocuments> d;
    QHash<QString, QStringList> m_russian;  // the kept prints by document

    static QString keptPrintsFile() { return QStringLiteral(VLBRK_SOURCE_DIR "/tests/documents/documents.ru.txt"); }

private slots:
    void initTestCase()
    {
        d = std::make_unique<LatinDocuments>();
        QFile kept(keptPrintsFile());
        if (!qEnvironmentVariableIsSet("VLBRK_WRITE_DOCUMENTS_RU")) {
            QVERIFY2(kept.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(keptPrintsFile()));
            QString name;
            for (const QString& line : QString::fromUtf8(kept.readAll()).split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("== ")))
                    name = line.mid(3);
                else if (!name.isEmpty() && !line.isEmpty())
                    m_russian[name] << line;
            }
        } else {
            QFile::remove(qEnvironmentVariable("VLBRK_WRITE_DOCUMENTS_RU"));
        }
    }

    void cleanupTestCase()
    {
        ResetInterfaceLanguage();
        QLocale::setDefault(QLocale::c());
        d.reset();
    }

    void russian_data()
    {
        QTest::addColumn<int>("doc");
        for (const DocEntry& entry : AllDocs())
            QTest::newRow(entry.name) << int(entry.doc);
    }
    // Every line of every document as the Russian session has always printed it.
    void russian()
    {
        QFETCH(int, doc);
        d->session(LangSetting::Russian, QLocale(QLocale::Russian, QLocale::Russia));
        const QStringList lines = d->printed(doc);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        if (qEnvironmentVariableIsSet("VLBRK_WRITE_DOCUMENTS_RU")) {
            QFile out(qEnvironmentVariable("VLBRK_WRITE_DOCUMENTS_RU"));
            QVERIFY(out.open(QIODevice::Append | QIODevice::Text));
            out.write(QStringLiteral("== %1\n%2\n\n").arg(name, lines.join(QLatin1Char('\n'))).toUtf8());
            return;
        }
        QVERIFY2(m_russian.contains(name), qPrintable(name));
        QCOMPARE(lines, m_russian.value(name));
    }

    void english_data()
    {
        QTest::addColumn<int>("doc");
        QTest::addColumn<QLocale>("desktop");
        for (const QLocale& desktop :
             {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)})
            for (const DocEntry& entry : AllDocs())
                QTest::addRow("%s, %s", entry.name, qPrintable(desktop.name())) << int(entry.doc) << desktop;
    }
    // No Cyrillic letter on any page.
    void english()
    {
        QFETCH(int, doc);
        QFETCH(QLocale, desktop);
        d->session(LangSetting::English, desktop);
        const auto back = qScopeGuard([this] { d->session(LangSetting::Russian, QLocale(QLocale::Russian, QLocale::Russia)); });
        const QStringList lines = d->printed(doc);
        QVERIFY(!lines.isEmpty());
        QStringList russian;
        for (const QString& line : lines)
            if (line.contains(cyrillic()))
                russian << line;
        QVERIFY2(russian.isEmpty(), qPrintable(QStringLiteral("\n") + russian.join(QLatin1Char('\n'))));
    }

    // A workshop's own edit of the act: a paragraph of its own, one of the program's labels changed
    // and the heading moved and enlarged. In English its own texts print as it wrote them, the rest in English; in
    // Russian the whole act as it wrote it.
    void editedTemplateKeepsItsEdits()
    {
        const QString path = AppDir + QStringLiteral("mrp2.lrf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray shipped = file.readAll();
        file.close();
        const auto restore = qScopeGuard([&] {
            QFile back(path);
            QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
            back.write(shipped);
        });
        QString edited = QString::fromUtf8(shipped);
        const QString ownText = QStringLiteral("Гарантийные обязательства мастерской Иванова");
        QVERIFY(edited.contains(QStringLiteral(">Заказчик:<")));
        edited.replace(QStringLiteral(">Заказчик:<"), QStringLiteral(">Получатель:<"));
        edited.replace(QStringLiteral(R"(<memo x="0" y="24" width="185" height="7" size="13")"),
                       QStringLiteral(R"(<memo x="0" y="22" width="185" height="7" size="14")"));
        const QString paragraph = QStringLiteral("Перечисленные работы выполнены полностью и в срок.");
        const qsizetype start = edited.indexOf(paragraph);
        QVERIFY(start > 0);
        edited.replace(start, edited.indexOf(QLatin1Char('<'), start) - start, ownText);
        QVERIFY(edited.contains(ownText));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edited.toUtf8());
        file.close();

        d->session(LangSetting::English, QLocale(QLocale::English, QLocale::UnitedStates));
        const QString english = d->printed(D2).join(QLatin1Char('\n'));
        d->session(LangSetting::Russian, QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY2(english.contains(QStringLiteral("CERTIFICATE OF COMPLETION")), qPrintable(english));
        QVERIFY2(english.contains(QStringLiteral("Phone:")), qPrintable(english));
        QVERIFY2(english.contains(ownText) && english.contains(QStringLiteral("Получатель:")), qPrintable(english));
        QVERIFY2(!english.contains(QStringLiteral("Заказчик")), qPrintable(english));
        const QString russian = d->printed(D2).join(QLatin1Char('\n'));
        QVERIFY2(russian.contains(QStringLiteral("АКТ ВЫПОЛНЕННЫХ РАБОТ")) && russian.contains(ownText) &&
                     russian.contains(QStringLiteral("Получатель:")),
                 qPrintable(russian));
    }

    void actOnDesktop_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("absent");
        // The act of May 31st, 2025: works 1,500.00 and materials 2,500.00, paid 990.50; the
        // warranty from May 10th to August 10th.
        const QStringList english{"CERTIFICATE OF COMPLETION", "Customer:",     "John Smith",
                                  "Screen replacement",        "Total amount:", "(signature)"};
        QTest::newRow("American")
            << QByteArray("en_US.UTF-8")
            << english + QStringList{"No R-77 of 05/31/2025", "4,000.00", "1,500.00", "990.50", "from 05/10/2025 to 08/10/2025",
                                     "Four thousand dollars"}
            << QStringList{"31.05.2025", "4.000,00", "4 000,00"};
        QTest::newRow("German")
            << QByteArray("de_DE.UTF-8")
            << english + QStringList{"No R-77 of 31.05.2025", "4.000,00", "1.500,00", "990,50", "from 10.05.2025 to 10.08.2025",
                                     "Four thousand 00/100 €"}
            << QStringList{"05/31/2025", "4,000.00"};
    }
    // The act printed on a real desktop of the language (a locale scripts/install-deps makes),
    // read back from its PDF.
    void actOnDesktop()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, absent);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QString::fromLatin1(desktop.left(5)) + QStringLiteral("-act.pdf"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LC_ALL", "LANGUAGE"})
            environment.insert(QLatin1String(name), QString::fromLatin1(desktop));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-act"), pdf});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        if (qEnvironmentVariableIsSet("VLBRK_GRAB_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("VLBRK_GRAB_DIR") + QLatin1Char('/') + QFileInfo(pdf).fileName());
        // pdftotext writes the ligatures of the font ("ﬁ"): read them as their letters.
        const QString text =
            reporttest::simplified(reporttest::pdfPages(pdf).join(QLatin1Char(' '))).normalized(QString::NormalizationForm_KC);
        QVERIFY2(!text.contains(cyrillic()), qPrintable(text));
        for (const QString& expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("no \"%1\" in %2").arg(expected, text)));
        for (const QString& wrong : absent)
            QVERIFY2(!text.contains(wrong), qPrintable(QStringLiteral("\"%1\" in %2").arg(wrong, text)));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--print-act") == 0)
        return printActOnThisDesktop(QString::fromLocal8Bit(argv[2]));
    TestDocumentLanguage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_documentlanguage.moc"
