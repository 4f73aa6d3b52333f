// Colour rules as the repair list evaluates them for every painted row: five typical rules
// against 100,000 rows, through the expression engine (variables by name through the call-back,
// and bound to slots) and as hand-written C++ (the limit). Prints evaluations per second.
#include "platform/clock.h"
#include "platform/report/colourrules.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <vector>

using namespace report;

namespace {

// One repair row stored twice: as QVariants for the expression engine and as native values for the
// hand-written rules.
struct Row {
    QVariant status;  // integer
    QVariant docDate;  // date-time
    QVariant chkDate;  // date-time, sometimes Null
    QVariant warranty;  // Boolean
    // the same values as native types for the hand-written rules: dates as milliseconds
    qint64 nStatus;
    qint64 nDocDate, nChkDate;
    // False when the control date is Null, in which case nChkDate is 0.
    bool nHasChkDate;
    bool nWarranty;
};

// The hand-written versions read the plain numbers beside dates as days, so "Now - 30" means
// thirty days before now.
const QStringList Rules{
    QStringLiteral("ActualStatus = 6"),
    QStringLiteral("WarrantyRepair"),
    QStringLiteral("ChkDate < Now"),
    QStringLiteral("(ActualStatus = 2 or ActualStatus = 3) and DocDate < Now - 30"),
    QStringLiteral("ActualStatus <> 6 and not WarrantyRepair and ChkDate - Now < 2"),
};

constexpr qint64 MsPerDay = 86400000;

// Days since Julian day zero are multiplied by the milliseconds in a day, and the milliseconds
// since midnight are added. This gives wall-clock order with no time-zone conversion.
qint64 localMs(const QDateTime& dt) { return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay(); }

std::vector<Row> makeRows(int count)
{
    // The fixed seed gives the same rows, and so the same match counts, on every run.
    QRandomGenerator random(20240315);
    const QDateTime now = CurrentDateTime();
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Row r;
        // Document dates lie within the 60 days before the fixed current time.
        const QDateTime docDate = now.addSecs(-qint64(random.bounded(60 * 86400)));
        // About one row in twenty has a Null control date. The rest fall 14 days after the
        // document date.
        const QDateTime chkDate = random.bounded(20) == 0 ? QDateTime() : docDate.addDays(14);
        // Gives a status from 1 to 10.
        r.nStatus = random.bounded(1, 11);
        r.nWarranty = random.bounded(5) == 0;
        r.nDocDate = localMs(docDate);
        r.nHasChkDate = chkDate.isValid();
        r.nChkDate = r.nHasChkDate ? localMs(chkDate) : 0;
        r.status = r.nStatus;
        r.warranty = r.nWarranty;
        r.docDate = docDate;
        r.chkDate = r.nHasChkDate ? QVariant(chkDate) : QVariant();
        rows.push_back(r);
    }
    return rows;
}

// The same conditions written by hand; a Null control date makes its comparisons False.
int handWritten(const Row& r)
{
    const qint64 now = localMs(CurrentDateTime());
    int matches = 0;
    matches += r.nStatus == 6;
    matches += r.nWarranty;
    matches += r.nHasChkDate && r.nChkDate < now;
    // Thirty days, converted to milliseconds to match the stored dates.
    matches += (r.nStatus == 2 || r.nStatus == 3) && r.nDocDate < now - 30 * MsPerDay;
    matches += r.nStatus != 6 && !r.nWarranty && r.nHasChkDate && r.nChkDate - now < 2 * MsPerDay;
    return matches;
}

// Runs the work three times and keeps the highest rate. The checksum comes from the last run, and
// every run gives the same one.
template <typename F>
double bestRate(int evaluations, F run, long& checksum)
{
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        checksum = run();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        best = std::max(best, evaluations / seconds);
    }
    return best;
}

}  // namespace

int main()
{
    // Pins the clock, so Now stays constant during every evaluation and the rows are built
    // relative to it.
    SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
    const int rowCount = 100000;
    const std::vector<Row> rows = makeRows(rowCount);
    // 100,000 rows × 5 rules = 500,000 evaluations.
    const int evaluations = rowCount * int(Rules.size());

    // The name call-back reads through this pointer, so it must point at the current row before
    // that row's rules are evaluated.
    const Row* current = nullptr;
    ColourRules byName([&current](const QString& name, QVariant& value) {
        if (name == QLatin1String("ActualStatus"))
            value = current->status;
        else if (name == QLatin1String("Now"))
            value = CurrentDateTime();
        else if (name == QLatin1String("DocDate"))
            value = current->docDate;
        else if (name == QLatin1String("ChkDate"))
            value = current->chkDate;
        else if (name == QLatin1String("WarrantyRepair"))
            value = current->warranty;
        else
            return false;
        return true;
    });

    // Each name is bound to a slot once. Only the slot values change from row to row.
    ExpressionParser slotted;
    const int sStatus = slotted.bindSlot(QStringLiteral("ActualStatus"));
    const int sNow = slotted.bindSlot(QStringLiteral("Now"));
    const int sDocDate = slotted.bindSlot(QStringLiteral("DocDate"));
    const int sChkDate = slotted.bindSlot(QStringLiteral("ChkDate"));
    const int sWarranty = slotted.bindSlot(QStringLiteral("WarrantyRepair"));

    long sumByName = 0, sumSlots = 0, sumHand = 0;
    const double rateByName = bestRate(
        evaluations,
        [&] {
            long sum = 0;
            for (const Row& r : rows) {
                current = &r;
                for (const QString& rule : Rules)
                    sum += conditionHolds(byName.parser(), rule);
            }
            return sum;
        },
        sumByName);

    const double rateSlots = bestRate(
        evaluations,
        [&] {
            long sum = 0;
            for (const Row& r : rows) {
                slotted.setSlotValue(sStatus, r.status);
                slotted.setSlotValue(sNow, CurrentDateTime());
                slotted.setSlotValue(sDocDate, r.docDate);
                slotted.setSlotValue(sChkDate, r.chkDate);
                slotted.setSlotValue(sWarranty, r.warranty);
                for (const QString& rule : Rules)
                    sum += conditionHolds(slotted, rule);
            }
            return sum;
        },
        sumSlots);

    const double rateHand = bestRate(
        evaluations,
        [&] {
            long sum = 0;
            for (const Row& r : rows)
                sum += handWritten(r);
            return sum;
        },
        sumHand);

    std::printf("colour rules: %d rules x %d rows = %d evaluations (matches: %ld / %ld / %ld)\n", int(Rules.size()), rowCount,
                evaluations, sumByName, sumSlots, sumHand);
    std::printf("  engine, variables by name : %12.0f evaluations/s  (hand-written is %.1fx faster)\n", rateByName,
                rateHand / rateByName);
    std::printf("  engine, variables in slots: %12.0f evaluations/s  (hand-written is %.1fx faster)\n", rateSlots,
                rateHand / rateSlots);
    std::printf("  hand-written C++ (limit)  : %12.0f evaluations/s\n", rateHand);
    // All three sums must agree. Otherwise the program exits with code 1.
    if (sumByName != sumHand || sumSlots != sumHand) {
        std::printf("MISMATCH: the engine and the hand-written rules disagree\n");
        return 1;
    }
    return 0;
}
