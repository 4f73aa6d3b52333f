#pragma once
// The update server's answer and the rules read from it: the reply's form, how versions
// compare, the request address and the spacing of the periodic checks.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

class QRandomGenerator;

// A readable reply: the newest release's version (four numbers) and its download link.
struct TUpdReply {
    QVersionNumber version;
    QString versionText;
    QString link;
};

// The reply is two lines, "a.b.c.d" and an http or https link, each ended by a line feed (a
// carriage return before it is accepted, the last line feed may be missing). Anything else, or
// a reply longer than UpdReplyMaxBytes, is unreadable: it comes over plain HTTP and is stored.
inline constexpr qsizetype UpdReplyMaxBytes = 4096;
std::optional<TUpdReply> ParseUpdReply(const QByteArray& bytes);

// A version text of exactly four whole numbers; null otherwise.
QVersionNumber FourPartVersion(const QString& text);
// True when candidate is a higher version than current, comparing four numbers in order; an
// unreadable candidate is never higher, an unreadable current is lower than any readable one.
bool IsNewerVersion(const QString& candidate, const QString& current);

// What a request tells the server about this installation.
struct TUpdRequestValues {
    QString programVersion;
    QString exeFileName;
    QString exeMd5;
    QString dbId;
    qint64 repairCount = 0;
};
// The server's check address ("<update address>/upd_chk2.php") with the query p1..p9. Every
// value is percent-encoded; blanks of the file name become "*" first.
QUrl UpdRequestUrl(const QString& updAddress, const TUpdRequestValues& values);

// The lower-case hexadecimal MD5 of a file; empty when it can't be read.
QString FileMd5Hex(const QString& path);

// The periodic check's interval in minutes: 10, 15, ..., 50.
inline constexpr int UpdIntervalMinMinutes = 10;
inline constexpr int UpdIntervalMaxMinutes = 50;
inline constexpr int UpdIntervalStepMinutes = 5;
int DrawUpdIntervalMinutes(QRandomGenerator& random);

// A timed check asks the server only when the last stored check is at least this old.
inline constexpr int UpdCheckSpacingMinutes = 720;
bool UpdCheckDue(const QDateTime& nowUtc, const QDateTime& lastCheckUtc);
