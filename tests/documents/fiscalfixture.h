#pragma once
// The report module with the workplace's emulated fiscal register in use: the register's files
// in the test's configuration folder, money written the Russian way with "₽", a unit the
// register knows as the default unit, and a driver of modal windows that acts on each window
// as it comes up, as a user would.
#include "reportfixture.h"

#include "documents/atolfr10.h"
#include "platform/fiscal/fiscaldriver.h"
#include "platform/fiscal/fiscalemulatorfiles.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

class FiscalFixture : public ReportFixture {
public:
    FiscalFixture()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        CurrencySymbol = QStringLiteral("₽");
        folder = FiscalDriverFolder();
        Cfg() = TCfgSettings();
        Cfg().cbUseFR = true;
        Cfg().lcbTaxSys = 0;
        Cfg().edCashier = QStringLiteral("Иванова А.П.");
        pieces = insert(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES ('шт', 0)"));
        loose = insert(QStringLiteral("INSERT INTO Unt (Nm) VALUES ('уп')"));
        dm->tbUnt.Refresh();
        Cfg().lcbDfltUnt = pieces;
    }
    ~FiscalFixture()
    {
        FreeFRDrv();
        Cfg() = TCfgSettings();
        QLocale::setDefault(QLocale::c());
    }

    // The register: its model and format version, and the number of its last document (an open
    // shift, so that the next receipt is the next number).
    void configure(int model = 61, const QString& ffd = QStringLiteral("1.05"), int lastDocument = 6)
    {
        FiscalEmulatorConfig config = FiscalEmulatorConfig::load(folder);
        config.model = model;
        config.ffd = ffd;
        config.save(folder);
        FiscalEmulatorState state = FiscalEmulatorState::load(folder);
        state.shiftOpen = true;
        state.documentNumber = state.lastReceiptNumber = lastDocument;
        state.save(folder);
    }
    void setFault(const QString& method, int code, const QString& text)
    {
        FiscalEmulatorConfig config = FiscalEmulatorConfig::load(folder);
        config.faults.insert(method, {code, text});
        config.save(folder);
    }
    QStringList calls() const
    {
        QStringList result;
        for (const FiscalJournalEntry& entry : FiscalJournal::read(folder))
            result << entry.call;
        return result;
    }

    // A goods item of a unit, written off to the repair at a price.
    int writeOff(int repair, const QString& name, int unit, double quantity, double price)
    {
        const int goods = addGoods(name);
        dm->DB.exec(QStringLiteral("UPDATE TMC SET Unt = %1 WHERE TMCID = %2").arg(unit).arg(goods));
        const int doc = addDocument(QVariant(), mainSth, repair);
        return addRow(doc, goods, quantity, price);
    }

    QString folder;
    int pieces = 0;
    int loose = 0;
};

// Acts on modal windows as they come up: each step waits for the active modal window of its
// name, then runs (clicks, types). Steps run in the order given.
class ModalSteps : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    ModalSteps()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    void then(const QString& windowName, Step step) { m_steps.append({windowName, std::move(step)}); }
    int remaining() const { return int(m_steps.size()); }

private:
    void poll()
    {
        if (m_steps.isEmpty())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() != m_steps.first().first)
            return;
        const Step step = m_steps.takeFirst().second;
        const QPointer<QWidget> window = modal;
        step(modal);
        // A check that failed inside the step leaves the window waiting: it is closed, and
        // the steps after it are dropped, so that the test ends with its failure.
        if (QTest::currentTestFailed()) {
            m_steps.clear();
            if (window && window->isVisible())
                window->close();
        }
    }

    QTimer m_timer;
    QList<QPair<QString, Step>> m_steps;
};
