// The search over a server database at 300,000 records (100,000 tasks,
// notes and customers each, the texts of the file's search benchmark).
// search_type_300k_server: one keystroke's query, a two-word accent-free
// prefix search, to its first page of results as the window asks for it
// (whole-word matches first, the shown records read), against the bare
// server query over the same search table (its prefix match alone, by
// libpq). Measured on a freshly moved database: the records are made once in
// a database file (kept in the data folder), and every run copies it to the
// server database "zentavo_bench_kereses" as `zentavo-mkdb --from` does and
// searches at once, with the statistics the move left. Needs a server:
// ZENTAVO_BENCH_PG or ZENTAVO_TEST_PG names it, as `scripts/pgserver run`
// sets the latter.

#include "bench/common/benchkit.h"
#include "bench/db/searchdata.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dbcopy.h"
#include "db/dberror.h"
#include "db/searchindex.h"
#include "db/serversearch.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <cstdio>
#include <vector>

namespace {

using searchdata::Rng;
using zbench::kRows;
const int kRuns = qEnvironmentVariableIntValue("ZENTAVO_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("ZENTAVO_BENCH_RUNS") : 3;
constexpr int kBatch = 500;
const QString kDatabase = QStringLiteral("zentavo_bench_kereses");

QString schemaText()
{
    QFile f(QStringLiteral(ZENTAVO_SCHEMA_FILE));
    if (!f.open(QIODevice::ReadOnly))
        zbench::fail("schema file");
    return QString::fromUtf8(f.readAll());
}

qint64 scalar(zdb::Connection &db, const QString &sql)
{
    auto c = db.query({sql, {}, {}});
    return c->next() && !c->isNull(0) ? c->integer(0) : -1;
}

// Rows of one table in statements of kBatch rows; `row` gives row i's values.
void insertRows(zdb::Connection &db, const QString &head, int columns, const std::function<QVariantList(int)> &row)
{
    QStringList marks;
    for (int c = 0; c < columns; ++c)
        marks << QStringLiteral("?");
    const QString one = QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
    db.beginTransaction();
    for (int from = 1; from <= kRows; from += kBatch) {
        zdb::BoundSql st;
        QStringList rows;
        for (int i = from; i < from + kBatch && i <= kRows; ++i) {
            rows << one;
            st.values << row(i);
        }
        st.sql = head + rows.join(QStringLiteral(", "));
        db.execute(st);
    }
    db.commit();
}

// The 300,000 records in a database file, made once and kept.
QString recordFile(const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("search_server_300k.sqb"));
    {
        zdb::Connection existing;
        existing.setPath(path);
        existing.mustExist = true;
        try {
            existing.open();
            if (scalar(existing, QStringLiteral("SELECT count(*) FROM ugyfel")) == kRows
                && scalar(existing, QStringLiteral("SELECT count(*) FROM jegyzet")) == kRows)
                return path;
        } catch (const std::exception &) {
            // Not made yet.
        }
    }
    QFile::remove(path);
    zdb::Connection db;
    db.setPath(path);
    db.open();
    db.executeDirect(schemaText());
    // The same texts in the same order as the file's benchmark makes them.
    Rng rng;
    struct Row
    {
        QString date, taskShort, taskText, noteShort, noteText, name, contact, phone, email, city, remark;
    };
    std::vector<Row> rows(size_t(kRows) + 1);
    for (int i = 1; i <= kRows; ++i) {
        Row &r = rows[size_t(i)];
        r.date = QDate(2015, 1, 1).addDays(int(rng.next() % 4000)).toString(Qt::ISODate);
        r.taskShort = rng.words(3);
        r.taskText = rng.words(25) + QStringLiteral(" tel: 06-%1-%2").arg(20 + int(rng.next() % 50)).arg(1000000 + int(rng.next() % 8999999));
        r.noteShort = rng.words(3);
        r.noteText = rng.words(40);
        r.name = rng.words(2) + QStringLiteral(" Kft");
        r.contact = rng.words(2);
        r.phone = QStringLiteral("06-30-%1").arg(1000000 + int(rng.next() % 8999999));
        r.email = QStringLiteral("info%1@example.hu").arg(i);
        r.city = rng.words(1);
        r.remark = rng.words(8);
    }
    insertRows(db, QStringLiteral("INSERT INTO dolog3 (dolog3, datum, rovid, leiras, kesz, statusz) VALUES "), 6, [&](int i) {
        const Row &r = rows[size_t(i)];
        return QVariantList{i, r.date, r.taskShort, r.taskText, QStringLiteral("N"), 0};
    });
    insertRows(db, QStringLiteral("INSERT INTO jegyzet (jegyzet, datum, kategoria, rovid, szoveg) VALUES "), 5, [&](int i) {
        const Row &r = rows[size_t(i)];
        return QVariantList{i, r.date, QStringLiteral("Általános"), r.noteShort, r.noteText};
    });
    insertRows(db, QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfelkod, ugyfel_nev, kapcsolattarto, telefon, emil, varos, megjegyzes) VALUES "), 8,
               [&](int i) {
                   const Row &r = rows[size_t(i)];
                   return QVariantList{i, QString::number(i), r.name, r.contact, r.phone, r.email, r.city, r.remark};
               });
    return path;
}

// The records moved to an empty server database, as `zentavo-mkdb --from` moves them.
QString movedDatabase(const QString &base, const QString &file)
{
    static const QRegularExpression dbname(QStringLiteral("dbname=\\S+"));
    QString address = base;
    address.replace(dbname, QStringLiteral("dbname=") + kDatabase);
    zdb::Connection admin;
    admin.setPath(base);
    admin.open();
    admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
    admin.executeDirect(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'").arg(kDatabase));
    admin.close();
    zdb::Connection from, to;
    from.setPath(file);
    from.open();
    to.setPath(address);
    to.open();
    zdb::CopyDatabase(from, to, schemaText());
    return address;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);   // the server connection listens for changes
    QString base = qEnvironmentVariable("ZENTAVO_BENCH_PG");
    if (base.isEmpty())
        base = qEnvironmentVariable("ZENTAVO_TEST_PG");
    if (base.isEmpty()) {
        std::printf("search_type_300k_server: skipped (no server; run under scripts/pgserver run)\n");
        return 0;
    }
    try {
        const QString address = movedDatabase(base, recordFile(zbench::dataDir(argc, argv)));
        const QStringList queries{QStringLiteral("kovacs bud"), QStringLiteral("szamla hat"), QStringLiteral("arviz tuk"),
                                  QStringLiteral("ugyfel sze"), QStringLiteral("tavaszi fut"), QStringLiteral("karb gyo")};
        zdb::ServerSearcher searcher(address, QString());
        PGconn *bare = PQconnectdb(address.toUtf8().constData());
        if (PQstatus(bare) != CONNECTION_OK)
            zbench::fail("bare connection");
        PQsetClientEncoding(bare, "UTF8");
        std::vector<double> ours, limit;
        int hits = 0;
        for (int run = 0; run < kRuns; ++run) {
            for (const QString &q : queries) {
                QElapsedTimer t;
                t.start();
                hits += int(searcher.search(q, 300, 30).size());   // as the window asks
                ours.push_back(zbench::msSince(t));

                // The prefix match alone over the same table, its first page.
                QList<QByteArray> patterns;
                for (const zdb::SearchTerm &term : zdb::SearchTermsOf(q))
                    patterns << ("% " + term.text.toUtf8() + "%");
                const char *values[2] = {patterns.value(0).constData(), patterns.value(1).constData()};
                t.restart();
                PGresult *r = PQexecParams(bare,
                                           "SELECT kind, rid, sor FROM zentavo_kereses WHERE body ~~ $1 AND body ~~ $2 "
                                           "ORDER BY docid DESC LIMIT 300",
                                           2, nullptr, values, nullptr, nullptr, 0);
                if (PQresultStatus(r) != PGRES_TUPLES_OK)
                    zbench::fail(PQresultErrorMessage(r));
                hits += PQntuples(r);
                PQclear(r);
                limit.push_back(zbench::msSince(t));
            }
        }
        PQfinish(bare);
        if (hits == 0)
            zbench::fail("no search results");
        zbench::report("search_type_300k_server", ours, limit, 2);
    } catch (const std::exception &e) {
        zbench::fail(e.what());
    }
    return 0;
}
