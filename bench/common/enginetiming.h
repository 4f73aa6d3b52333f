#pragma once
// Timing a dataset's statement as the engine alone runs it (every column of every row read,
// the parameters bound as the dataset binds them): the limit a dataset is measured against.
#include "benchfigures.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <QElapsedTimer>
#include <cstdio>
#include <vector>

// The median of runs of the query's statement stepped to its end; rows: the rows it gave.
inline double EngineMs(db::Database& database, TQuery& query, int runs, int& rows)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        db::Statement st(database, query.Params().engineSql(query.SQLText()));
        const QStringList names = st.parameterNames();
        for (int i = 0; i < names.size(); ++i)
            if (TParam* p = query.Params().FindParam(names.at(i)))
                st.bind(i + 1, p->Value);
        rows = 0;
        const int columns = st.columnCount();
        while (st.step()) {
            for (int c = 0; c < columns; ++c)
                (void)st.value(c);
            ++rows;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

// The median of runs of the statement that reads the keys of the query's rows (its first line
// KeysSelect) stepped to its end; rows: the keys it gave.
inline double EngineKeysMs(db::Database& database, TQuery& query, int runs, int& rows)
{
    std::vector<double> times;
    QStringList lines = query.SQL;
    if (!lines.isEmpty())
        lines[0] = query.KeysSelect;
    const QString sql = query.Params().engineSql(lines.join(QLatin1Char('\n')));
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        db::Statement st(database, sql);
        const QStringList names = st.parameterNames();
        for (int i = 0; i < names.size(); ++i)
            if (TParam* p = query.Params().FindParam(names.at(i)))
                st.bind(i + 1, p->Value);
        rows = 0;
        while (st.step()) {
            (void)st.int64(0);
            ++rows;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

// How the engine runs the query's statement (keys: the statement of its keys alone), its
// parameters bound as the dataset binds them.
inline void PrintEnginePlan(db::Database& database, TQuery& query, bool keys = false)
{
    QStringList lines = query.SQL;
    if (keys && !lines.isEmpty())
        lines[0] = query.KeysSelect;
    db::Statement plan(database, QStringLiteral("EXPLAIN QUERY PLAN ") + query.Params().engineSql(lines.join(QLatin1Char('\n'))));
    const QStringList names = plan.parameterNames();
    for (int i = 0; i < names.size(); ++i)
        if (TParam* p = query.Params().FindParam(names.at(i)))
            plan.bind(i + 1, p->Value);
    while (plan.step())
        std::printf("  plan: %s\n", qPrintable(plan.text(3)));
}

// A list opened as the program opens it, then its first screen's texts as a grid paints them
// (every column of every visible row): the medians of runs; seen sums the texts' lengths.
struct TListTimes {
    double openMs = 0;
    double screenMs = 0;
    long long seen = 0;
};

inline TListTimes ListOpenAndScreenMs(TQuery& list, int runs, int screenRows)
{
    TListTimes result;
    std::vector<double> openTimes, screenTimes;
    for (int run = 0; run < runs; ++run) {
        list.Close();
        QElapsedTimer timer;
        timer.start();
        list.Open();
        openTimes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        for (int row = 0; row < screenRows && row < list.RecordCount(); ++row)
            for (TField* field : list.Fields())
                result.seen += list.RowDisplayText(row, *field).size();
        screenTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    result.openMs = bench::median(openTimes);
    result.screenMs = bench::median(screenTimes);
    return result;
}
