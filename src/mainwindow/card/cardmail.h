#pragma once
// The mail to the client about the repair, prepared for the user's own mail program: the
// subject names the device, the text lists the repair's statuses with their dates.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct TClientMailInfo {
    QString email;
    QString clientName;
    QString deviceType;
    QString brand;
    QString model;
    QList<QPair<QDate, QString>> statuses;  // date and name, in the history's order
};

// The mailto link. Each part is percent-encoded on its own, so that no character of the data
// ("&", "#", "?" in a model) can end the subject or the text early.
QUrl ClientMailLink(const TClientMailInfo& info);
