// The customer list over 1,000,000 customers, sorted by name as it opens:
//   customer_search_1m        per keystroke: name prefixes searched letter by
//                             letter by the list's quick search (each text
//                             finds the first customer whose name begins so
//                             and scrolls the grid to it: what a change of the
//                             search box's text runs), against a plain C loop
//                             seeking the name's sort-key index for each of
//                             the same texts (the folded key bound, one row
//                             stepped)
//   customer_search_1m_typed  the same texts typed into the search box: the
//                             box's own text layout on top, the same on a
//                             list of any length

#include "bench/common/benchkit.h"
#include "bench/common/customerdata.h"

#include "masterdata/customerlist.h"

#include "app/helpers/appcore.h"
#include "app/helpers/datagrid.h"
#include "app/helpers/datagridsorter.h"
#include "app/helpers/listheader.h"
#include "db/codec.h"
#include "db/connection.h"
#include "db/recordset.h"
#include "db/textfold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>

#include <sqlite3.h>

#include <exception>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;
constexpr int kPrefixes = 5;       // spread over the sorted list
constexpr int kPrefixLength = 10;  // letters typed of each

// The plain side: the first row of the name order at or after the folded key.
class PlainSeek
{
public:
    explicit PlainSeek(sqlite3 *db) : m_db(db)
    {
        zbench::check(sqlite3_prepare_v2(db,
                                         "select ugyfel, ugyfel_nevs from ugyfel where ugyfel_nevs >= ?"
                                         " order by ugyfel_nevs, rowid limit 1",
                                         -1, &m_seek, nullptr),
                      db, "prepare");
    }
    ~PlainSeek() { sqlite3_finalize(m_seek); }
    PlainSeek(const PlainSeek &) = delete;
    PlainSeek &operator=(const PlainSeek &) = delete;

    // The identifier of the first customer whose name begins with `text`, 0 when none.
    int find(const QString &text)
    {
        const QByteArray key = zdb::toCp1250(zdb::foldSortKey(text));
        sqlite3_bind_text(m_seek, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        int id = 0;
        if (sqlite3_step(m_seek) == SQLITE_ROW) {
            const char *found = reinterpret_cast<const char *>(sqlite3_column_text(m_seek, 1));
            if (found && QByteArray(found).startsWith(key))
                id = sqlite3_column_int(m_seek, 0);
        }
        sqlite3_reset(m_seek);
        return id;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_seek = nullptr;
};

// Names of customers spread over the name order, cut to what is typed.
QStringList prefixes(sqlite3 *db)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    zbench::check(sqlite3_prepare_v2(db, "select ugyfel_nev from ugyfel order by ugyfel_nevs, rowid limit 1 offset ?",
                                     -1, &st, nullptr),
                  db, "prepare");
    for (int i = 0; i < kPrefixes; ++i) {
        // From a tenth of the way in to the last tenth: a search that scans
        // finds none of them at once.
        sqlite3_bind_int(st, 1, kRows / 10 + i * (kRows * 8 / 10) / (kPrefixes - 1));
        if (sqlite3_step(st) != SQLITE_ROW)
            zbench::fail("customer_search_1m: too few customers");
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        out << zdb::fromCp1250(name).left(kPrefixLength);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    zbench::preferOffscreen();
    QApplication app(argc, argv);

    const QString path = zbench::customerTemplate(zbench::dataDir(argc, argv), kRows);
    zdb::Connection conn;
    conn.setPath(path);
    sqlite3 *plainDb = nullptr;
    zbench::check(sqlite3_open_v2(QFile::encodeName(path).constData(), &plainDb, SQLITE_OPEN_READONLY, nullptr),
                  plainDb, "open");

    try {
        conn.open();
        Shared().Db1 = &conn;
        Beall() = TBeall{};

        auto *w = new Tfrm_Ugyfel;
        w->resize(1000, 600);
        w->show();
        w->grab();
        zdb::Table *tbl = w->table();
        QLineEdit *box = w->header() ? w->header()->searchBox() : nullptr;
        if (!box || tbl->recordCount() != kRows)
            zbench::fail("customer_search_1m: the list does not show every customer");
        if (!tbl->order().contains(QStringLiteral("ugyfel_nevs")))
            zbench::fail("customer_search_1m: the list is not sorted by the name's key");

        PlainSeek plain(plainDb);
        const QStringList typed = prefixes(plainDb);
        int keystrokes = 0;
        for (const QString &p : typed)
            keystrokes += int(p.size());

        GridSorter *sorter = w->sorter();
        if (!sorter)
            zbench::fail("customer_search_1m: the list has no quick search");
        // Each prefix letter by letter, typed or searched as the box's text
        // changes; the box is emptied between them and the grid painted, as a
        // user would see it, outside the timing.
        const auto typeAll = [&](bool intoBox) {
            double ms = 0;
            for (const QString &p : typed) {
                box->clear();
                w->grid()->viewport()->grab();
                for (int n = 1; n <= p.size(); ++n) {
                    QElapsedTimer t;
                    if (intoBox) {
                        t.start();
                        box->setText(p.left(n));
                    } else {
                        const QSignalBlocker quiet(box);
                        box->setText(p.left(n));
                        t.start();
                        sorter->search(p.left(n));
                    }
                    ms += zbench::msSince(t);
                }
                const int id = tbl->value(QStringLiteral("ugyfel")).toInt();
                if (id != plain.find(p) || id == 0)
                    zbench::fail(qPrintable(QStringLiteral("customer_search_1m: typing \"%1\" found another customer")
                                                .arg(p)));
            }
            return ms;
        };
        const auto seekAll = [&] {
            QElapsedTimer t;
            t.start();
            int found = 0;
            for (const QString &p : typed)
                for (int n = 1; n <= p.size(); ++n)
                    found += plain.find(p.left(n)) != 0;
            const double ms = zbench::msSince(t);
            if (found != keystrokes)
                zbench::fail("customer_search_1m: the plain seek missed a prefix");
            return ms;
        };

        // One of each first: the file cache and the found rows are warm for both.
        typeAll(true);
        seekAll();
        std::vector<double> ours, typedIn, limit;
        for (int run = 0; run < kRuns; ++run) {
            if (run % 2 == 0) {
                ours.push_back(typeAll(false) / keystrokes);
                typedIn.push_back(typeAll(true) / keystrokes);
                limit.push_back(seekAll() / keystrokes);
            } else {
                limit.push_back(seekAll() / keystrokes);
                typedIn.push_back(typeAll(true) / keystrokes);
                ours.push_back(typeAll(false) / keystrokes);
            }
        }
        zbench::report("customer_search_1m", ours, limit, 3);
        zbench::report("customer_search_1m_typed", typedIn, limit, 3);
        delete w;
    } catch (const std::exception &e) {
        zbench::fail(e.what());
    }

    Shared() = SharedData{};
    sqlite3_close(plainDb);
    return 0;
}
