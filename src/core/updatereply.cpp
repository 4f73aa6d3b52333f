/*
 * Helpers for the update check. They build the request URL, parse the server's two-line reply,
 * compare strict four-part versions, hash the executable and pace the checks. ParseUpdReply and
 * IsNewerVersion both rely on FourPartVersion, which gives a null version for any malformed text.
 */
#include "core/updatereply.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

namespace {

// The installation values the server counts by: the product, the platform, the catalogue
// language and the kind of the request.
constexpr const char* UpdProduct = "vlbrk";
constexpr const char* UpdPlatform = "linux";
constexpr const char* UpdKind = "auto";

// Drops a trailing carriage return, so a reply with CRLF line ends parses like one with LF.
QString LineOf(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

}  // namespace

QVersionNumber FourPartVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {};
    QList<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok || part.isEmpty() || number < 0 || part.size() > 9 || part.at(0) == QLatin1Char('+'))
            return {};
        numbers.append(number);
    }
    return QVersionNumber(numbers);
}

bool IsNewerVersion(const QString& candidate, const QString& current)
{
    const QVersionNumber newer = FourPartVersion(candidate);
    if (newer.isNull())
        return false;
    const QVersionNumber have = FourPartVersion(current);
    return have.isNull() || QVersionNumber::compare(newer, have) > 0;
}

std::optional<TUpdReply> ParseUpdReply(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > UpdReplyMaxBytes)
        return std::nullopt;
    QByteArray body = bytes;
    // One trailing newline is allowed, so the version line, the link line and a final newline
    // still give exactly two lines.
    if (body.endsWith('\n'))
        body.chop(1);
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() != 2)
        return std::nullopt;
    TUpdReply reply;
    reply.versionText = LineOf(lines.at(0));
    reply.version = FourPartVersion(reply.versionText);
    reply.link = LineOf(lines.at(1));
    if (reply.version.isNull())
        return std::nullopt;
    const QUrl link(reply.link, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    // The scheme is lowercased first, so "HTTPS" passes; a link without a host is refused.
    if (!link.isValid() || link.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return reply;
}

QUrl UpdRequestUrl(const QString& updAddress, const TUpdRequestValues& values)
{
    QString base = updAddress;
    // Trailing slashes are stripped, so the script path is joined with exactly one slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/upd_chk2.php"));
    // Each value is encoded whole, so that "&", "=" or "#" in a name can't add or cut a parameter.
    const QList<QPair<const char*, QString>> items = {
        {"p1", QLatin1String(UpdProduct)},
        {"p2", QLatin1String(UpdPlatform)},
        {"p3", QStringLiteral("ru")},
        {"p4", values.programVersion},
        {"p5", QString(values.exeFileName).replace(QLatin1Char(' '), QLatin1Char('*'))},
        {"p6", values.exeMd5},
        {"p7", QLatin1String(UpdKind)},
        {"p8", values.dbId},
        {"p9", QString::number(values.repairCount)},
    };
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // '*' is left unencoded, so the spaces turned into '*' in the file name reach the server
        // as '*'.
        query += QByteArray(name) + '=' + QUrl::toPercentEncoding(value, QByteArrayLiteral("*"));
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString FileMd5Hex(const QString& path)
{
    QFile file(path);
    // An empty path, a file that won't open or a failed read all give an empty string.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

int DrawUpdIntervalMinutes(QRandomGenerator& random)
{
    // Draws a whole multiple of the step between the bounds. For example, with a minimum of 60, a
    // maximum of 120 and a step of 30 there are 2 steps, r is 0 to 2, and the result is 60, 90 or
    // 120.
    const int steps = (UpdIntervalMaxMinutes - UpdIntervalMinMinutes) / UpdIntervalStepMinutes;
    const int r = random.bounded(steps + 1);
    return (r + UpdIntervalMinMinutes / UpdIntervalStepMinutes) * UpdIntervalStepMinutes;
}

bool UpdCheckDue(const QDateTime& nowUtc, const QDateTime& lastCheckUtc)
{
    if (!lastCheckUtc.isValid())
        return true;
    // A clock set back makes secsTo negative, so no check is due until the full spacing has passed
    // after the stored time.
    return lastCheckUtc.secsTo(nowUtc) >= qint64(UpdCheckSpacingMinutes) * 60;
}
