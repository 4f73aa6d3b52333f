/*
 * Reads and writes the emulated register's three files in its folder: the INI configuration, the
 * JSON state and the line-per-call journal. The configuration and state are rewritten whole
 * through QSaveFile, which replaces the file only when commit succeeds. The journal is only
 * appended to, one compact JSON object per line, and read back into entries in file order.
 */
#include "fiscalemulatorfiles.h"

#include "platform/ini/inifile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace {
const QString RegisterSection = QStringLiteral("Register");
const QString FaultPrefix = QStringLiteral("Fault:");

QString pathIn(const QString& folder, const char* fileName) { return QDir(folder).filePath(QLatin1String(fileName)); }

// Numbers come back from JSON as doubles; whole ones are read as integers.
QVariant fromJson(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers below 9e15 in magnitude come back as qint64, so a price journaled as 3.0
        // is read as 3. Larger ones stay doubles, since integers that large could lose precision
        // in a double.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool();
    // Arrays, objects and null give an invalid QVariant.
    return {};
}
}  // namespace

FiscalEmulatorConfig FiscalEmulatorConfig::load(const QString& folder)
{
    FiscalEmulatorConfig config;
    const IniFile ini(pathIn(folder, FileName));
    // Each read passes the field's default, so a missing file or key keeps the values set in the
    // struct.
    config.model = ini.readInteger(RegisterSection, QStringLiteral("Model"), config.model);
    config.ffd = ini.readString(RegisterSection, QStringLiteral("FFD"), config.ffd);
    for (const QString& section : ini.sections()) {
        // The prefix matches in any letter case, but the key keeps the rest of the name as
        // written, so "fault:payment" arms "payment".
        if (!section.startsWith(FaultPrefix, Qt::CaseInsensitive))
            continue;
        FiscalEmulatorFault fault;
        // A fault without a Code fails with code 0.
        fault.code = ini.readInteger(section, QStringLiteral("Code"), 0);
        fault.description = ini.readString(section, QStringLiteral("Description"));
        config.faults.insert(section.mid(FaultPrefix.size()), fault);
    }
    return config;
}

bool FiscalEmulatorConfig::save(const QString& folder) const
{
    QDir().mkpath(folder);
    IniFile ini;
    ini.writeInteger(RegisterSection, QStringLiteral("Model"), model);
    ini.writeString(RegisterSection, QStringLiteral("FFD"), ffd);
    for (auto it = faults.cbegin(); it != faults.cend(); ++it) {
        ini.writeInteger(FaultPrefix + it.key(), QStringLiteral("Code"), it.value().code);
        ini.writeString(FaultPrefix + it.key(), QStringLiteral("Description"), it.value().description);
    }
    QSaveFile file(pathIn(folder, FileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ini.text().toUtf8());
    return file.commit();
}

FiscalEmulatorState FiscalEmulatorState::load(const QString& folder)
{
    FiscalEmulatorState state;
    QFile file(pathIn(folder, FileName));
    // A missing state file means a fresh register with every counter at zero. Unparsable content
    // gives an empty object and the same zeros.
    if (!file.open(QIODevice::ReadOnly))
        return state;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    state.shiftOpen = o.value(QLatin1String("shiftOpen")).toBool();
    state.shiftNumber = o.value(QLatin1String("shiftNumber")).toInt();
    state.documentNumber = o.value(QLatin1String("documentNumber")).toInt();
    state.lastReceiptNumber = o.value(QLatin1String("lastReceiptNumber")).toInt();
    state.cashier = o.value(QLatin1String("cashier")).toString();
    state.receiptOpen = o.value(QLatin1String("receiptOpen")).toBool();
    state.receiptType = o.value(QLatin1String("receiptType")).toInt();
    state.positions = o.value(QLatin1String("positions")).toInt();
    // Sums are kept as their exact ten-thousandths.
    state.receiptTotal = Currency::fromRaw(o.value(QLatin1String("receiptTotal")).toInteger());
    state.receiptPaid = Currency::fromRaw(o.value(QLatin1String("receiptPaid")).toInteger());
    return state;
}

bool FiscalEmulatorState::save(const QString& folder) const
{
    QJsonObject o;
    o.insert(QLatin1String("shiftOpen"), shiftOpen);
    o.insert(QLatin1String("shiftNumber"), shiftNumber);
    o.insert(QLatin1String("documentNumber"), documentNumber);
    o.insert(QLatin1String("lastReceiptNumber"), lastReceiptNumber);
    o.insert(QLatin1String("cashier"), cashier);
    o.insert(QLatin1String("receiptOpen"), receiptOpen);
    o.insert(QLatin1String("receiptType"), receiptType);
    o.insert(QLatin1String("positions"), positions);
    // The sums are stored as raw integers, matching Currency::fromRaw in load, so they round-trip
    // without floating-point loss.
    o.insert(QLatin1String("receiptTotal"), qint64(receiptTotal.raw()));
    o.insert(QLatin1String("receiptPaid"), qint64(receiptPaid.raw()));
    QSaveFile file(pathIn(folder, FileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson());
    return file.commit();
}

bool FiscalJournalEntry::hasParam(const QString& name) const
{
    for (const auto& [key, value] : params)
        if (key == name)
            return true;
    return false;
}

QVariant FiscalJournalEntry::param(const QString& name) const
{
    for (const auto& [key, value] : params)
        if (key == name)
            return value;
    return {};
}

namespace FiscalJournal {

bool append(const QString& folder, const FiscalJournalEntry& entry)
{
    QJsonArray params;
    for (const auto& [name, value] : entry.params)
        params.append(QJsonArray{name, QJsonValue::fromVariant(value)});
    QJsonObject line;
    line.insert(QLatin1String("call"), entry.call);
    line.insert(QLatin1String("params"), params);
    line.insert(QLatin1String("result"), entry.result);
    // The "error" pair is written only for a failure, and read turns its absence back into code 0
    // and empty text.
    if (entry.errorCode != 0 || !entry.errorDescription.isEmpty())
        line.insert(QLatin1String("error"), QJsonArray{entry.errorCode, entry.errorDescription});
    QFile file(pathIn(folder, FileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The file is reopened in append mode for each entry and flushed, so every call is on disk
    // before the next one.
    return file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') > 0 && file.flush();
}

QList<FiscalJournalEntry> read(const QString& folder)
{
    QList<FiscalJournalEntry> entries;
    QFile file(pathIn(folder, FileName));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine().trimmed();
        // Blank lines are skipped; a line that is not a JSON object yields an entry with empty
        // fields.
        if (text.isEmpty())
            continue;
        const QJsonObject line = QJsonDocument::fromJson(text).object();
        FiscalJournalEntry entry;
        entry.call = line.value(QLatin1String("call")).toString();
        for (const QJsonValue& pair : line.value(QLatin1String("params")).toArray()) {
            const QJsonArray p = pair.toArray();
            // Each parameter is a two-element array of name and value.
            entry.params.append({p.at(0).toString(), fromJson(p.at(1))});
        }
        entry.result = line.value(QLatin1String("result")).toInt();
        const QJsonArray error = line.value(QLatin1String("error")).toArray();
        entry.errorCode = error.at(0).toInt();
        entry.errorDescription = error.at(1).toString();
        entries.append(entry);
    }
    return entries;
}

}  // namespace FiscalJournal
