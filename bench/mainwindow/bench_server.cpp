// The repair list and a card's save on a PostgreSQL server, on a program folder whose vlbrk.cfg
// names the server's database (the workshop made by make_workshop and moved there):
//
//     make_workshop FOLDER 100000
//     (the [DB] keys of the server into FOLDER/vlbrk.cfg)
//     vlbrk-newdb --server --move FOLDER
//     bench_server FOLDER SERVER_LOG
//
// SERVER_LOG is the server's log file (scripts/pg-cluster writes it as "server.log" in the
// cluster's folder, which the state folder's file "cluster" names); the program's own session has
// its statements logged there for the time of one save, so that they can be sent again by hand.
// Each figure beside its aim: the list opened to its first screen painted (<= 100 ms); the list
// read to its end beside a plain libpq loop over the same statement with the same values, and
// beside the statements the list itself sends (its keys, then the shown rows by key) run by hand
// (<= 1.5x); OK on a card (one field changed) beside the statements that save sent, sent again
// one by one by hand (<= 2x). The login to the main window: bench_startup --workshop FOLDER.
#include "../benchfigures.h"
#include "benchmainwindow.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/databasefile.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/clock.h"
#include "platform/dataset/query.h"
#include "platform/db/engine.h"
#include "platform/db/pgdialect.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using bench::median;
using bench::timedMs;

constexpr int Runs = 5;

// A plain libpq connection to the folder's database.
PGconn* plainConnection()
{
    PGconn* conn = PQconnectdb(DatabaseServer(AppDir).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "the server can't be reached: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

// One statement with its values as text (a null pointer for Null).
struct Sent {
    QByteArray sql;
    std::vector<QByteArray> values;
    std::vector<bool> null;
};

// Runs it, every value of every row touched; the rows.
int runPlain(PGconn* conn, const Sent& s)
{
    std::vector<const char*> values(s.values.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = s.null[i] ? nullptr : s.values[i].constData();
    PGresult* r = PQexecParams(conn, s.sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "refused: %s\n  %s\n", PQresultErrorMessage(r), s.sql.constData());
        std::exit(1);
    }
    const int rows = PQntuples(r), columns = PQnfields(r);
    long long bytes = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c)
            bytes += PQgetlength(r, row, c) + (PQgetisnull(r, row, c) ? 0 : *PQgetvalue(r, row, c) != 0);
    PQclear(r);
    return bytes >= 0 ? rows : 0;
}

// The statements the list itself sends: its keys in its order (it keeps the columns of a
// window of rows, read by key as they are shown).
struct ListStatements : TQuery {
    static QString keys(const TQuery& list) { return (list.*(&ListStatements::readSql))(); }
};

// A statement of the list as the server takes it, with the values bound now.
Sent listStatement(TQuery& list, const QString& sql)
{
    const db::pg::Translation t = db::pg::translateStatement(list.Params().engineSql(sql));
    Sent s{t.text.toUtf8(), {}, {}};
    for (const QString& name : t.parameterNames) {
        const TParam* p = list.Params().FindParam(name);
        const QVariant value = p ? p->Value : QVariant();
        const bool null = db::BindKind(value) == db::ValueKind::Null;
        s.null.push_back(null);
        s.values.push_back(null ? QByteArray() : db::BindText(value).toUtf8());
    }
    for (char c : t.clock) {
        const QDateTime now = CurrentDateTime();
        s.null.push_back(false);
        s.values.push_back(
            (c == 'N' ? now : QDateTime(now.date(), QTime(0, 0))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
    }
    return s;
}

// The list's statement as the server takes it, with the values bound now.
Sent listStatement(TQuery& list) { return listStatement(list, list.SQLText()); }

// The list's own statements by hand: its keys read whole, then the first window's rows by key
// (the statement it reads them with, the last key repeated to fill it). The rows read.
int runPlainList(PGconn* conn, TQuery& list)
{
    const Sent keys = listStatement(list, ListStatements::keys(list));
    std::vector<const char*> values(keys.values.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = keys.null[i] ? nullptr : keys.values[i].constData();
    PGresult* r = PQexecParams(conn, keys.sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "refused: %s\n  %s\n", PQresultErrorMessage(r), keys.sql.constData());
        std::exit(1);
    }
    const int rows = PQntuples(r);
    QStringList places;
    for (int i = 0; i < TDataSet::WindowGroupRows; ++i)
        places << QStringLiteral("?");
    Sent window{db::pg::translateStatement(list.KeyedSelect.arg(places.join(QLatin1Char(',')))).text.toUtf8(), {}, {}};
    for (int i = 0; i < TDataSet::WindowGroupRows && rows > 0; ++i) {
        window.values.push_back(PQgetvalue(r, std::min(i, rows - 1), 0));
        window.null.push_back(false);
    }
    PQclear(r);
    runPlain(conn, window);
    return rows;
}

// A value of the log's "parameters:" line ('text' with '' for a quote, or NULL) at i.
bool logValue(const QByteArray& line, qsizetype& i, QByteArray& value, bool& null)
{
    if (line.mid(i, 4) == "NULL") {
        null = true;
        value.clear();
        i += 4;
        return true;
    }
    if (i >= line.size() || line.at(i) != '\'')
        return false;
    null = false;
    value.clear();
    for (++i; i < line.size(); ++i) {
        if (line.at(i) == '\'') {
            if (i + 1 < line.size() && line.at(i + 1) == '\'') {
                value += '\'';
                ++i;
                continue;
            }
            ++i;
            return true;
        }
        value += line.at(i);
    }
    return false;
}

// The statements the server logged from offset on: "statement: SQL" and "execute NAME: SQL",
// the latter's values from the "parameters:" line after it.
std::vector<Sent> loggedStatements(const QString& log, qint64 offset)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        std::fprintf(stderr, "can't read %s\n", qPrintable(log));
        std::exit(1);
    }
    std::vector<Sent> statements;
    static const QRegularExpression logLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d "));
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A statement of several lines goes on in lines of its own.
        if (!logLine.match(QString::fromUtf8(line)).hasMatch()) {
            if (!statements.empty() && statements.back().values.empty())
                statements.back().sql += '\n' + (line.startsWith('\t') ? line.mid(1) : line);
            continue;
        }
        qsizetype at = line.indexOf("LOG:  statement: ");
        if (at >= 0) {
            statements.push_back({line.mid(at + 17), {}, {}});
            continue;
        }
        at = line.indexOf("LOG:  execute ");
        if (at >= 0) {
            const qsizetype colon = line.indexOf(": ", at + 14);
            statements.push_back({line.mid(colon + 2), {}, {}});
            continue;
        }
        at = line.indexOf("DETAIL:  parameters: ");
        if (at >= 0 && !statements.empty()) {
            Sent& s = statements.back();
            qsizetype i = at + 21;
            while (i < line.size()) {
                const qsizetype eq = line.indexOf(" = ", i);
                if (eq < 0)
                    break;
                i = eq + 3;
                QByteArray value;
                bool null = false;
                if (!logValue(line, i, value, null))
                    break;
                s.values.push_back(value);
                s.null.push_back(null);
                if (line.mid(i, 2) == ", ")
                    i += 2;
            }
        }
    }
    return statements;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3 || !QFileInfo::exists(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "usage: bench_server FOLDER SERVER_LOG (FOLDER/vlbrk.cfg names the server's database)\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString serverLog = QString::fromLocal8Bit(argv[2]);
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config")));
    if (DatabaseServer(AppDir).isEmpty()) {
        std::fprintf(stderr, "%s/vlbrk.cfg names no server\n", qPrintable(folder));
        return 2;
    }
    TfrmMain* window = ShowBenchMainWindow();
    TRepairListPage* page = window->PageOf<TRepairListPage>();
    TwudloDBGrid& grid = *page->dbgDvc;
    TQuery& list = DM->qrDvc;
    const auto paint = [&grid] { grid.viewport()->repaint(); };
    PGconn* plain = plainConnection();

    // ---- the list to its first screen, and read to its end beside a plain libpq loop
    std::vector<double> screens, whole, loops, ownLoops;
    int rows = 0, ownRows = 0;
    for (int run = 0; run < Runs; ++run) {
        screens.push_back(timedMs([&] {
            page->BuildRepairListQuery(false, true);
            paint();
        }));
        whole.push_back(timedMs([&] {
            page->BuildRepairListQuery(false, true);
            list.FetchAll();
        }));
        const Sent statement = listStatement(list);
        if (run == 0) {
            std::printf("the list's statement: %s\n", statement.sql.constData());
            for (size_t i = 0; i < statement.values.size(); ++i)
                std::printf("  $%zu = %s\n", i + 1, statement.null[i] ? "NULL" : statement.values[i].constData());
        }
        loops.push_back(timedMs([&] { rows = runPlain(plain, statement); }));
        ownLoops.push_back(timedMs([&] { ownRows = runPlainList(plain, list); }));
    }
    const double screen = median(screens), fetch = median(whole), loop = median(loops), ownLoop = median(ownLoops);
    std::printf("server: %s\n", PQparameterStatus(plain, "server_version"));
    std::printf("list opened to its first screen painted %8.1f ms   aim <= 100 ms: %s\n", screen,
                screen <= 100 ? "met" : "NOT met");
    std::printf("list read to its end   rows %7d   list %8.1f ms   plain libpq loop %8.1f ms   ratio %5.2f   aim <= 1.5x: %s\n",
                list.RecordCount(), fetch, loop, fetch / loop, fetch <= 1.5 * loop ? "met" : "NOT met");
    if (rows != list.RecordCount())
        std::printf("(the plain loop read %d rows)\n", rows);
    // Like for like: the statements the list sends (its keys, the shown window's rows by key).
    std::printf("list read to its end   rows  %7d   list %8.1f ms   its own statements by hand %8.1f ms   ratio %5.2f   aim "
                "<= 1.5x: %s\n",
                ownRows, fetch, ownLoop, fetch / ownLoop, fetch <= 1.5 * ownLoop ? "met" : "NOT met");

    // ---- a card's save beside the statements it sent, sent again by hand: the serial number
    // changed as typed into its field and the card's row posted (the save of OK without what the
    // window does after it), then the same with OK on the card, the list painted again after it
    page->BuildRepairListQuery(false, true);
    paint();
    const auto saveTimes = [&](const std::function<void()>& save, size_t& count) {
        std::vector<double> saves, byHand;
        for (int run = 0; run < Runs; ++run) {
            list.MoveBy(1000);
            page->dbgDvcDblClick();
            window->repaint();
            DM->qrDvc.Edit();
            DM->qrDvc.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("SN-server-%1").arg(run));
            DM->DB.exec(QStringLiteral("SET log_statement = 'all'"));
            const qint64 offset = QFileInfo(serverLog).size();
            saves.push_back(timedMs(save));
            DM->DB.exec(QStringLiteral("SET log_statement = 'none'"));
            QApplication::processEvents();
            QThread::msleep(200);  // the server's log written
            std::vector<Sent> statements = loggedStatements(serverLog, offset);
            if (!statements.empty() && statements.back().sql.toLower().startsWith("set log_statement"))
                statements.pop_back();
            count = statements.size();
            byHand.push_back(timedMs([&] {
                for (const Sent& s : statements)
                    runPlain(plain, s);
            }));
            if (window->PageOf<TRepairCard>()->isVisible())
                window->PageOf<TRepairCard>()->btOk->click();
            QApplication::processEvents();
        }
        return std::pair{median(saves), median(byHand)};
    };
    size_t posted = 0, clicked = 0;
    const auto [save, hand] = saveTimes([&] { DM->qrDvc.Post(); }, posted);
    std::printf("a card's save (its row posted) %8.1f ms   its %zu statements by hand %8.1f ms   ratio %5.2f   aim <= 2x: %s\n",
                save, posted, hand, save / hand, save <= 2 * hand ? "met" : "NOT met");
    const auto [ok, okHand] = saveTimes(
        [&] {
            window->PageOf<TRepairCard>()->btOk->click();
            window->repaint();
        },
        clicked);
    std::printf("OK on a card, list painted     %8.1f ms   its %zu statements by hand %8.1f ms   ratio %5.2f   (the list read "
                "again on its own connection)\n",
                ok, clicked, okHand, ok / okHand);
    PQfinish(plain);
    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
