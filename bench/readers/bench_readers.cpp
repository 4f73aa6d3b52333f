// The readers of outside data on large and hostile input, each of which once took time in
// proportion to the square of its length: the INI reader on 40,000 keys (7 s before sections
// and keys were indexed), bracket expansion on a template of unclosed "[", and for scale the
// dataset stream reader and the filter parser. Prints the time of each.
#include "platform/dataset/filterexpression.h"
#include "platform/dataset/memdataset.h"
#include "platform/ini/inifile.h"
#include "platform/report/bracketscanner.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

void measure(const char* what, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    std::printf("%-58s %9.1f ms\n", what, double(timer.nsecsElapsed()) / 1e6);
}

}  // namespace

int main()
{
    for (const int keys : {10000, 40000, 160000}) {
        QString text = QStringLiteral("[Layout]\n");
        for (int i = 0; i < keys; ++i)
            text += QStringLiteral("dbgRpr.Col%1.Width=%2\n").arg(i).arg(i % 300);
        IniFile ini;
        const QByteArray label = QStringLiteral("INI: read %1 keys").arg(keys).toUtf8();
        measure(label.constData(), [&] { ini.setText(text); });
        const QByteArray lookups = QStringLiteral("INI: look up %1 keys in any case").arg(keys).toUtf8();
        measure(lookups.constData(), [&] {
            qint64 sum = 0;
            for (int i = 0; i < keys; ++i)
                sum += ini.readInteger(QStringLiteral("LAYOUT"), QStringLiteral("DBGRPR.COL%1.WIDTH").arg(i), 0);
            if (sum < 0)
                std::puts("impossible");
        });
        const QByteArray writes = QStringLiteral("INI: write %1 new keys").arg(keys).toUtf8();
        measure(writes.constData(), [&] {
            for (int i = 0; i < keys; ++i)
                ini.writeInteger(QStringLiteral("Other"), QStringLiteral("K%1").arg(i), i);
        });
    }

    for (const int brackets : {10000, 100000, 1000000}) {
        const QString text = QString(brackets, QLatin1Char('[')) + QStringLiteral("[x] and 'quoted [text'");
        const QByteArray label = QStringLiteral("Template: %1 unclosed brackets").arg(brackets).toUtf8();
        measure(label.constData(), [&] {
            report::expandBrackets(text, [](const QString&) -> std::optional<QString> { return QStringLiteral("X"); });
        });
    }

    TMemDataSet source;
    source.AddField(QStringLiteral("N"), ftInteger);
    source.AddField(QStringLiteral("Nm"), ftString, 255);
    source.AddField(QStringLiteral("Cfg"), ftString);
    source.CreateDataSet();
    for (int i = 0; i < 20000; ++i)
        source.AppendRecord({i, QStringLiteral("Filter %1").arg(i), QStringLiteral("[FltrOptions]\nSts=%1\n").arg(i % 9)});
    const QByteArray stream = source.SaveToBytes();
    measure("Dataset stream: load 20,000 rows", [&] {
        TMemDataSet loaded;
        loaded.LoadFromBytes(stream);
    });

    const QString filter =
        QStringLiteral("(Nm = 'Бол*' OR Qnt >= 2) AND Dt IS NOT NULL AND ").repeated(100) + QStringLiteral("N > 0");
    measure("Filter: parse a 300-comparison text 1,000 times", [&] {
        for (int i = 0; i < 1000; ++i)
            FilterExpression parsed(filter);
    });
    return 0;
}
