#pragma once
// Texts with the placeholders of the original resource strings: "%s" takes the next argument,
// "%N:s" argument N (and the one after it comes next), "%%" a percent sign.
#include <QString>
#include <QStringList>

QString PascalFormat(const QString& format, const QStringList& args);
