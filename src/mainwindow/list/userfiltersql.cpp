#include "mainwindow/list/userfiltersql.h"

#include "core/dm/laststatus.h"
#include "platform/db/database.h"
#include "platform/ini/inifile.h"

namespace {
const QString Section = QLatin1String(UserFilterSection);

// A key written as decimal text; "null", empty and anything else give Null.
QVariant keyOf(const QString& text)
{
    bool ok = false;
    const int key = text.trimmed().toInt(&ok);
    return ok ? QVariant(key) : QVariant();
}

QString keyText(const QVariant& key)
{
    return key.isValid() && !key.isNull() ? QString::number(key.toInt()) : QStringLiteral("null");
}

QString dayStart(const QDate& day) { return db::dateTimeToText(QDateTime(day, QTime(0, 0))); }

// "(column In (:p0,:p1))" with the keys bound; an empty list lets no row through.
QString inList(const QString& column, const QList<int>& keys, const QString& prefix, QVariantMap& params)
{
    if (keys.isEmpty())
        return QStringLiteral("(0=1)");
    QStringList names;
    for (int i = 0; i < keys.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names << QLatin1Char(':') + name;
        params.insert(name, keys.at(i));
    }
    return QStringLiteral("((%1) In (%2))").arg(column, names.join(QLatin1Char(',')));
}
}  // namespace

QList<int> ParseKeyList(const QString& text)
{
    QList<int> keys;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = item.trimmed().toInt(&ok);
        if (ok)
            keys << key;
    }
    return keys;
}

QString KeyListText(const QList<int>& keys)
{
    QStringList items;
    for (int key : keys)
        items << QString::number(key);
    return items.join(QLatin1Char(','));
}

TUserFilterOptions ReadUserFilterOptions(const IniFile& ini)
{
    TUserFilterOptions o;
    o.Color = ini.readInteger(Section, QStringLiteral("Color"), clBtnFace);
    o.Ico = ini.readBinary(Section, QStringLiteral("Ico"));
    const QString sts = ini.readString(Section, QStringLiteral("Sts")).trimmed();
    o.StsGiven = !sts.isEmpty();
    o.Sts = ParseKeyList(sts);
    o.SubDiv = keyOf(ini.readString(Section, QStringLiteral("SubDiv"), QStringLiteral("null")));
    // Without "Wrnt" both kinds, as the editor shows such a filter.
    o.Wrnt = ini.readInteger(Section, QStringLiteral("Wrnt"), 2);
    const QString mstr = ini.readString(Section, QStringLiteral("Mstr")).trimmed();
    o.MstrGiven = !mstr.isEmpty();
    o.Mstr = ParseKeyList(mstr);
    o.StsDaysMin = ini.readInteger(Section, QStringLiteral("StsDaysMin"), -1);
    o.StsDaysMax = ini.readInteger(Section, QStringLiteral("StsDaysMax"), -1);
    o.StsDaysFrom = ini.readInteger(Section, QStringLiteral("StsDaysFrom"), 0);
    o.StsDaysFromSts = keyOf(ini.readString(Section, QStringLiteral("StsDaysFromSts"), QStringLiteral("null")));
    return o;
}

TUserFilterOptions ReadUserFilterOptions(const QString& cfgText)
{
    IniFile ini;
    ini.setText(cfgText);
    return ReadUserFilterOptions(ini);
}

void WriteUserFilterOptions(IniFile& ini, const TUserFilterOptions& o)
{
    ini.writeInteger(Section, QStringLiteral("Color"), o.Color);
    ini.writeString(Section, QStringLiteral("Sts"), KeyListText(o.Sts));
    ini.writeString(Section, QStringLiteral("SubDiv"), keyText(o.SubDiv));
    ini.writeInteger(Section, QStringLiteral("Wrnt"), o.Wrnt);
    ini.writeString(Section, QStringLiteral("Mstr"), KeyListText(o.Mstr));
    ini.writeInteger(Section, QStringLiteral("StsDaysMin"), o.StsDaysMin);
    ini.writeInteger(Section, QStringLiteral("StsDaysMax"), o.StsDaysMax);
    ini.writeInteger(Section, QStringLiteral("StsDaysFrom"), o.StsDaysFrom);
    ini.writeString(Section, QStringLiteral("StsDaysFromSts"), keyText(o.StsDaysFromSts));
    ini.writeBinary(Section, QStringLiteral("Ico"), o.Ico);
}

TUserFilterCondition UserFilterCondition(const TUserFilterOptions& o, const TUserFilterRights& rights, const QDate& today,
                                         const QString& prefix)
{
    TUserFilterCondition out;
    QStringList parts;
    if (o.StsGiven)
        parts << inList(QStringLiteral("Dvc.LSts"), o.Sts, prefix + QStringLiteral("Sts"), out.params);

    // The branch: the user's own with right 41, whatever the filter holds.
    const QVariant branch = rights.ownBranchOnly ? rights.userBranch : o.SubDiv;
    if (branch.isValid() && !branch.isNull()) {
        parts << QStringLiteral("(Dvc.SubDiv = :%1SubDiv)").arg(prefix);
        out.params.insert(prefix + QStringLiteral("SubDiv"), branch.toInt());
    }

    if (o.Wrnt == 0 || o.Wrnt == 1)
        parts << QStringLiteral("(Dvc.WrntRpr = %1)").arg(o.Wrnt);

    // The repairers: the user alone with right 42.
    if (rights.ownRepairsOnly)
        parts << inList(QStringLiteral("Dvc.Mstr"), {rights.userKey}, prefix + QStringLiteral("Mstr"), out.params);
    else if (o.MstrGiven)
        parts << inList(QStringLiteral("Dvc.Mstr"), o.Mstr, prefix + QStringLiteral("Mstr"), out.params);

    // Days since the status was set: "at least N days" means set before the start of the day
    // after today - N, "at most M days" set on today - M or later. Day counts go no further
    // back than the first day of the calendar.
    const qint64 cap = QDate(1, 1, 1).daysTo(today) - 1;
    const qint64 max = std::min<qint64>(cap, o.StsDaysMax);
    const qint64 min = std::min<qint64>(cap, o.StsDaysMin);
    if (min >= 0 || max >= 0) {
        // The day the repair's last status was set, or the last day the chosen status was.
        QString setOn = LastStatus::DateSql(QStringLiteral("Dvc.DvcID"));
        if (o.StsDaysFrom != 0) {
            setOn = QStringLiteral("(SELECT Max(DvcStsHst.Dt) FROM DvcStsHst WHERE DvcStsHst.Sts = :%1FromSts AND "
                                   "DvcStsHst.Dvc = Dvc.DvcID)")
                        .arg(prefix);
            out.params.insert(prefix + QStringLiteral("FromSts"),
                              o.StsDaysFromSts.isNull() ? QVariant() : QVariant(o.StsDaysFromSts.toInt()));
        }
        QStringList bounds;
        if (max >= 0) {
            bounds << setOn + QStringLiteral(" >= :%1DaysFrom").arg(prefix);
            out.params.insert(prefix + QStringLiteral("DaysFrom"), dayStart(today.addDays(-max)));
        }
        if (min >= 0) {
            bounds << setOn + QStringLiteral(" < :%1DaysTo").arg(prefix);
            out.params.insert(prefix + QStringLiteral("DaysTo"), dayStart(today.addDays(-min + 1)));
        }
        parts << QLatin1Char('(') + bounds.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    out.sql = parts.join(QStringLiteral(" AND "));
    return out;
}
