// The search over all data at 300,000 records (100,000 tasks, notes and
// customers each). search_type_300k: one keystroke's query, a two-word
// accent-free prefix search, to its first page of results, against the bare
// FTS5 query over the same index. search_reindex_300k: re-indexing the three
// tables against SQLite's own INSERT INTO fts SELECT of the same texts.

#include "bench/common/benchkit.h"
#include "bench/db/searchdata.h"
#include "db/codec.h"
#include "db/searchindex.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

using zbench::kRows;
// A positive ZENTAVO_BENCH_RUNS sets the run count. Unset, zero, negative or non-numeric values
// give 3, because qEnvironmentVariableIntValue returns 0 for them.
const int kRuns = qEnvironmentVariableIntValue("ZENTAVO_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("ZENTAVO_BENCH_RUNS") : 3;
// The version is part of the file name, so raising it makes searchDatabase build a new file
// instead of reusing one made with older data.
constexpr int kDataVersion = 1;

using searchdata::Rng;

// Texts are stored as CP1250 bytes. SQLITE_TRANSIENT makes SQLite copy them, because `b` is
// destroyed when the function returns.
void bindText(sqlite3_stmt *st, int i, const QString &text)
{
    const QByteArray b = zdb::toCp1250(text);
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// The 300,000-record database, made once and kept in the data folder.
QString searchDatabase(const QString &dir)
{
    // An existing file is taken as finished. A build cut short leaves only the `.tmp` file, which
    // is never reused, so a half-made database can't pass for a finished one.
    const QString path = dir + QStringLiteral("/search300k-v%1.sqb").arg(kDataVersion);
    if (QFile::exists(path))
        return path;
    // The database is built under a temporary name and renamed only after finishDatabase, so
    // `path` appears only once every row is in.
    const QString tmp = path + QStringLiteral(".tmp");
    sqlite3 *db = zbench::newDatabase(tmp);
    Rng rng;
    sqlite3_stmt *task = nullptr, *note = nullptr, *cust = nullptr;
    // The three INSERTs are prepared once and rebound for every row. The task's done flag and
    // status, and the note's category, are fixed values in the SQL.
    zbench::check(sqlite3_prepare_v2(db, "INSERT INTO dolog3 (dolog3, datum, rovid, leiras, kesz, statusz) VALUES (?1, ?2, ?3, ?4, 'N', 0)", -1, &task, nullptr), db, "prep");
    zbench::check(sqlite3_prepare_v2(db, "INSERT INTO jegyzet (jegyzet, datum, kategoria, rovid, szoveg) VALUES (?1, ?2, 'Általános', ?3, ?4)", -1, &note, nullptr), db, "prep");
    zbench::check(sqlite3_prepare_v2(db, "INSERT INTO ugyfel (ugyfel, ugyfelkod, ugyfel_nev, kapcsolattarto, telefon, emil, varos, megjegyzes) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &cust, nullptr), db, "prep");
    for (int i = 1; i <= kRows; ++i) {
        // The day offset is 0..3999 from 2015-01-01, e.g. a draw of 365 gives 2016-01-01. The same
        // date goes to the task and the note of row i.
        const QString date = QDate(2015, 1, 1).addDays(int(rng.next() % 4000)).toString(Qt::ISODate);
        sqlite3_bind_int(task, 1, i);
        bindText(task, 2, date);
        bindText(task, 3, rng.words(3));
        // The trailing phone number has an area code of 20..69 and a seven-digit number of
        // 1000000..9998998, since next() % 8999999 is at most 8999998.
        bindText(task, 4, rng.words(25) + QStringLiteral(" tel: 06-%1-%2").arg(20 + int(rng.next() % 50)).arg(1000000 + int(rng.next() % 8999999)));
        zbench::check(sqlite3_step(task), db, "task");
        // Each statement is reset before its next row is bound. Every parameter is rebound on each
        // pass.
        sqlite3_reset(task);
        sqlite3_bind_int(note, 1, i);
        bindText(note, 2, date);
        bindText(note, 3, rng.words(3));
        bindText(note, 4, rng.words(40));
        zbench::check(sqlite3_step(note), db, "note");
        sqlite3_reset(note);
        sqlite3_bind_int(cust, 1, i);
        bindText(cust, 2, rng.words(2) + QStringLiteral(" Kft"));
        bindText(cust, 3, rng.words(2));
        bindText(cust, 4, QStringLiteral("06-30-%1").arg(1000000 + int(rng.next() % 8999999)));
        // The e-mail carries the row number, so every customer's e-mail is distinct.
        bindText(cust, 5, QStringLiteral("info%1@example.hu").arg(i));
        bindText(cust, 6, rng.words(1));
        bindText(cust, 7, rng.words(8));
        zbench::check(sqlite3_step(cust), db, "customer");
        sqlite3_reset(cust);
    }
    sqlite3_finalize(task);
    sqlite3_finalize(note);
    sqlite3_finalize(cust);
    zbench::finishDatabase(db);
    QFile::rename(tmp, path);
    return path;
}

void removeIndex(const QString &indexPath)
{
    // Deletes the index file together with its WAL and shared-memory files, so the next build
    // starts from no index at all.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(indexPath + QString::fromLatin1(suffix));
}

// The same three tables that searchDatabase fills.
const QStringList kTables{QStringLiteral("dolog3"), QStringLiteral("jegyzet"), QStringLiteral("ugyfel")};

} // namespace

int main(int argc, char **argv)
{
    const QString dir = zbench::dataDir(argc, argv);
    const QString path = searchDatabase(dir);
    // The search index lives in a side file whose path is derived from the database path.
    const QString indexPath = zdb::SearchIndexPath(path);

    sqlite3 *mainDb = nullptr;
    // The main database is opened read-only and is only the source that reindexTables reads.
    zbench::check(sqlite3_open_v2(QFile::encodeName(path).constData(), &mainDb, SQLITE_OPEN_READONLY, nullptr), mainDb, "open");

    // ---- re-index ----
    std::vector<double> ours, limit;
    for (int run = 0; run < kRuns; ++run) {
        // Each run re-indexes from nothing, so every sample measures a full build.
        removeIndex(indexPath);
        {
            // The inner scope closes the index before the plain side runs. The time is taken
            // inside the scope, so closing is not counted.
            zdb::SearchIndexFile index(indexPath);
            QElapsedTimer t;
            t.start();
            index.reindexTables(mainDb, zdb::Encoding::Standard, kTables);
            ours.push_back(zbench::msSince(t));
        }
        // SQLite's own copy of the same texts into an FTS5 table of the same
        // shape, in the same kind of side file.
        const QString plainPath = dir + QStringLiteral("/search-plain.fts");
        // The plain side gets the same clean start as ours.
        removeIndex(plainPath);
        sqlite3 *plain = nullptr;
        zbench::check(sqlite3_open(QFile::encodeName(plainPath).constData(), &plain), plain, "open plain");
        // The record database is attached as `m`, so the plain INSERT … SELECTs read its tables
        // directly.
        const QByteArray attach = QByteArrayLiteral("ATTACH '") + QFile::encodeName(path) + "' AS m";
        // The plain table has the same two columns and the same 2- and 3-character prefix indexes.
        // `digits` is filled with empty strings.
        zbench::check(sqlite3_exec(plain, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                          "CREATE VIRTUAL TABLE fts USING fts5 (body, digits, prefix='2 3');", nullptr, nullptr, nullptr), plain, "plain schema");
        zbench::check(sqlite3_exec(plain, attach.constData(), nullptr, nullptr, nullptr), plain, "attach");
        QElapsedTimer t;
        t.start();
        // Only the copy itself is timed, in one transaction. coalesce keeps a NULL column from
        // turning the whole concatenated text NULL, since NULL || text is NULL in SQLite.
        zbench::check(sqlite3_exec(plain,
            "BEGIN;"
            "INSERT INTO fts (body, digits) SELECT coalesce(rovid,'') || ' ' || coalesce(leiras,''), '' FROM m.dolog3;"
            "INSERT INTO fts (body, digits) SELECT coalesce(rovid,'') || ' ' || coalesce(szoveg,''), '' FROM m.jegyzet;"
            "INSERT INTO fts (body, digits) SELECT coalesce(ugyfel_nev,'') || ' ' || coalesce(kapcsolattarto,'') || ' ' || coalesce(varos,'') || ' ' || coalesce(telefon,'') || ' ' || coalesce(mobil,'') || ' ' || coalesce(fax,'') || ' ' || coalesce(emil,'') || ' ' || coalesce(megjegyzes,'') || ' ' || coalesce(ugyfelkod,''), '' FROM m.ugyfel;"
            "COMMIT;", nullptr, nullptr, nullptr), plain, "plain insert");
        limit.push_back(zbench::msSince(t));
        sqlite3_close(plain);
        removeIndex(plainPath);
    }
    zbench::report("search_reindex_300k", ours, limit);

    // ---- one keystroke ----
    // The index made above stays; typed texts that a user would type.
    const QStringList queries{QStringLiteral("kovacs bud"), QStringLiteral("szamla hat"), QStringLiteral("arviz tuk"),
                              QStringLiteral("ugyfel sze"), QStringLiteral("tavaszi fut"), QStringLiteral("karb gyo")};
    // Opens the index left by the last re-index run; kRuns is at least 1, so one always exists.
    zdb::SearchIndexFile index(indexPath);
    sqlite3 *bare = nullptr;
    zbench::check(sqlite3_open_v2(QFile::encodeName(indexPath).constData(), &bare, SQLITE_OPEN_READONLY, nullptr), bare, "open index");
    sqlite3_stmt *st = nullptr;
    // The bare query's page: the 300 highest rowids that match.
    zbench::check(sqlite3_prepare_v2(bare, "SELECT rowid FROM fts WHERE fts MATCH ?1 ORDER BY rowid DESC LIMIT 300", -1, &st, nullptr), bare, "prep");
    std::vector<double> oursQ, limitQ;
    int hits = 0;
    for (int run = 0; run < kRuns; ++run) {
        for (const QString &q : queries) {
            QElapsedTimer t;
            t.start();
            // `hits` only shows that something was found; it is never compared between the two
            // sides.
            hits += int(index.search(q, 300, 30).size());   // as the window asks
            oursQ.push_back(zbench::msSince(t));

            // The typed text is turned into an FTS5 match expression before the timer restarts, so
            // the bare side's time covers only bind, step and reset.
            const QByteArray match = zdb::SearchMatchText(q, false).toUtf8();
            t.restart();
            sqlite3_bind_text(st, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                ++hits;
            sqlite3_reset(st);
            limitQ.push_back(zbench::msSince(t));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(bare);
    // If both sides found nothing, both could have run over an empty result, so the benchmark
    // stops.
    if (hits == 0)
        zbench::fail("no search results");
    zbench::report("search_type_300k", oursQ, limitQ, 2);
    sqlite3_close(mainDb);
    return 0;
}
