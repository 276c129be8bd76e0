// The product and project list windows over 100,000 rows, against plain C
// loops over the same SQLite result (prepare the window's SELECT, step it,
// copy every column's text into a malloc'd buffer of its own):
//   product_list_open_100k  creating the product window: record set open, model reset, first paint
//   product_resave_100k     "Szerkeszt" when no product needs a change: the re-save check, the
//                           category list and the editor shown
//   project_filter_100k     "Szűrés" switched on: close, filter, reopen, repaint

#include "bench/common/benchkit.h"

#include "masterdata/productlist.h"
#include "masterdata/projectlist.h"

#include "app/helpers/appcore.h"
#include "app/helpers/core/common.h"
#include "app/helpers/datagrid.h"
#include "app/helpers/testhooks.h"
#include "db/codec.h"
#include "db/connection.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <vector>

namespace {

using zbench::kRows;
// Seven timed runs for each measurement.
constexpr int kRuns = 7;
// Part of the file name; raising it makes masterDatabase build a new file instead of reusing the
// old one.
constexpr int kDataVersion = 1;

// Row i takes name i % 10. The names hold accented letters, a comma and both kinds of quote, so
// the CP1250 texts are not plain ASCII.
const char *const kNames[] = {"Árvíztűrő tükörfúrógép", "Kalapács, 500 g", "Ügyviteli szoftver licenc",
                              "Őszi karbantartás", "Csavarhúzó készlet", "Festék 'Hófehér'",
                              "Nyomtatópatron \"XL\"", "Élelmiszer csomag", "Íróasztal, tölgy", "Zárszerkezet"};
// Row i takes category (i*7) % 10, which reaches all ten, e.g. i=4 gives index 8 (empty text) and
// i=7 gives index 9 (nullptr, bound as NULL).
const char *const kCategories[] = {"Szerszám", "Festék", "Élelmiszer", "Irodaszer", "Szoftver", "Hardver",
                                   "Bútor", "Szolgáltatás", "", nullptr};

// A null pointer is bound as SQL NULL; other texts are stored as CP1250 bytes, copied by SQLite.
void bindText(sqlite3_stmt *st, int index, const char *utf8)
{
    if (!utf8) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray bytes = zdb::toCp1250(QString::fromUtf8(utf8));
    sqlite3_bind_text(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void bindQString(sqlite3_stmt *st, int index, const QString &text)
{
    const QByteArray bytes = zdb::toCp1250(text);
    sqlite3_bind_text(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// kRows products and kRows projects (half of them open), every sort key and
// comment flag already what the before-save rule gives. Made once and kept.
QString masterDatabase(const QString &dir)
{
    // If the file exists it is taken as finished; it is built under `.tmp` and renamed only when
    // complete.
    const QString path = QDir(dir).filePath(QStringLiteral("bench_masterdata_v%1.sqb").arg(kDataVersion));
    if (QFile::exists(path))
        return path;
    const QString tmp = path + QStringLiteral(".tmp");
    sqlite3 *db = zbench::newDatabase(tmp);
    sqlite3_stmt *pr = nullptr;
    zbench::check(sqlite3_prepare_v2(db,
                                     "INSERT INTO termek (termek, cikkszam, termek_nev, megjegyzes, vanmegj, kategoria, "
                                     "termek_nevs, kategorias) VALUES (?,?,?,?,?,?,?,?)",
                                     -1, &pr, nullptr),
                  db, "prepare products");
    sqlite3_stmt *pj = nullptr;
    zbench::check(sqlite3_prepare_v2(db,
                                     "INSERT INTO projekt (projekt, projekt_kod, projekt_nev, dat_indul, dat_lezar, "
                                     "lezarva, megjegyzes, vanmegj, projekt_nevs) VALUES (?,?,?,?,?,?,?,?,?)",
                                     -1, &pj, nullptr),
                  db, "prepare projects");
    for (int i = 1; i <= kRows; ++i) {
        // E.g. i=12 gives "Ügyviteli szoftver licenc 12". Products and projects share the name.
        const QString name = QString::fromUtf8(kNames[i % 10]) + QStringLiteral(" %1").arg(i);
        const char *cat = kCategories[(i * 7) % 10];
        sqlite3_bind_int(pr, 1, i);
        // Zero-padded to six digits, e.g. i=42 gives "CIK-000042".
        bindQString(pr, 2, QStringLiteral("CIK-%1").arg(i, 6, 10, QLatin1Char('0')));
        bindQString(pr, 3, name);
        // Products whose number is a multiple of 3 get a NULL comment.
        bindText(pr, 4, i % 3 ? "Megjegyzés a termékhez, több szóval." : nullptr);
        bindText(pr, 5, i % 17 ? "N" : "I");
        bindText(pr, 6, cat);
        // Sort keys come from the first 20 characters. A NULL category gets the key of an empty
        // text.
        bindQString(pr, 7, SortKeyOf(name.left(20)));
        bindQString(pr, 8, SortKeyOf(QString::fromUtf8(cat ? cat : "").left(20)));
        zbench::check(sqlite3_step(pr), db, "insert product");
        sqlite3_reset(pr);

        // Odd-numbered projects are open; even ones are closed, with a close date and lezarva "I".
        const bool open = i % 2;
        sqlite3_bind_int(pj, 1, i);
        bindQString(pj, 2, QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
        bindQString(pj, 3, name);
        // Start dates cycle over 2000 days from 2020-01-01.
        bindQString(pj, 4, QDate(2020, 1, 1).addDays(i % 2000).toString(Qt::ISODate));
        if (open)
            sqlite3_bind_null(pj, 5);
        else
            bindQString(pj, 5, QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate));
        bindText(pj, 6, open ? "N" : "I");
        bindText(pj, 7, "Projekt megjegyzés.");
        bindText(pj, 8, "N");
        bindQString(pj, 9, SortKeyOf(name.left(20)));
        zbench::check(sqlite3_step(pj), db, "insert project");
        sqlite3_reset(pj);
    }
    sqlite3_finalize(pr);
    sqlite3_finalize(pj);
    zbench::finishDatabase(db);
    QFile::rename(tmp, path);
    return path;
}

// show() followed by grab() forces a paint, so the time taken to open includes the first paint.
template<class W>
W *openWindow()
{
    auto *w = new W;
    w->resize(1000, 600);
    w->show();
    w->grab();
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    zbench::preferOffscreen();
    QApplication app(argc, argv);
    const QString path = masterDatabase(zbench::dataDir(argc, argv));

    zdb::Connection conn;
    conn.setPath(path);
    conn.open();
    Shared().Db1 = &conn;
    sqlite3 *plainDb = nullptr;
    zbench::check(sqlite3_open_v2(QFile::encodeName(path).constData(), &plainDb, SQLITE_OPEN_READWRITE, nullptr),
                  plainDb, "open");

    // ---- product_list_open_100k
    delete openWindow<Tfrm_Termek>();
    QByteArray productSql;
    {
        Tfrm_Termek *w = openWindow<Tfrm_Termek>();
        // The plain side runs the window's own SELECT, encoded as the connection encodes it, so
        // both sides read the same rows.
        productSql = conn.encode(w->table()->selectSql());
        delete w;
    }
    // One plain load before timing, to warm the file cache.
    zbench::plainLoadCount(plainDb, productSql);
    std::vector<double> ours, plain;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        Tfrm_Termek *w = openWindow<Tfrm_Termek>();
        ours.push_back(zbench::msSince(t));
        // Both the record set and the grid's model must hold every product.
        if (w->table()->recordCount() != kRows || w->grid()->model()->rowCount() != kRows)
            zbench::fail("product_list_open_100k: the window does not show every product");
        delete w;
        // The timer restarts after the window is deleted, so tearing it down is not counted.
        t.start();
        if (zbench::plainLoadCount(plainDb, productSql) != size_t(kRows))
            zbench::fail("product_list_open_100k: wrong row count");
        plain.push_back(zbench::msSince(t));
    }
    zbench::report("product_list_open_100k", ours, plain);

    // ---- product_resave_100k
    testhooks::setAutomatic(true);
    ours.clear();
    plain.clear();
    {
        Tfrm_Termek *w = openWindow<Tfrm_Termek>();
        // The current row is set to the middle of the list.
        w->table()->setCurrentRow(kRows / 2);
        // The loop runs kRuns + 1 times; the first pass is dropped below, leaving kRuns samples.
        for (int run = 0; run <= kRuns; ++run) {
            double shownAt = 0;
            QElapsedTimer t;
            // Registered before the trigger: the time is recorded as the editor dialog appears,
            // and the dialog is rejected so nothing is saved.
            testhooks::onNextDialog([&](QDialog *d) {
                shownAt = zbench::msSince(t);
                d->reject();
            });
            t.start();
            w->aSzerkeszt->trigger();
            // A zero time or an unused callback means no dialog was shown.
            if (shownAt <= 0 || testhooks::pendingDialogCallbacks() != 0)
                zbench::fail("product_resave_100k: the editor did not open");
            if (w->resaveProducts() != 0)
                zbench::fail("product_resave_100k: the data needed re-saving");
            QElapsedTimer p;
            p.start();
            // Timed with its own timer, after the window's work has finished.
            zbench::plainLoadCount(plainDb, productSql);
            if (run > 0) {   // the first one warms both sides
                ours.push_back(shownAt);
                plain.push_back(zbench::msSince(p));
            }
        }
        delete w;
    }
    zbench::report("product_resave_100k", ours, plain);

    // ---- project_filter_100k
    ours.clear();
    plain.clear();
    {
        Tfrm_Projekt *w = openWindow<Tfrm_Projekt>();
        // The SQL is read while the window is filtered as it opens; the check below requires the
        // open-projects condition.
        const QByteArray filteredSql = conn.encode(w->table()->selectSql());
        if (!filteredSql.contains("lezarva='N'"))
            zbench::fail("project_filter_100k: the window does not start filtered");
        zbench::plainLoadCount(plainDb, filteredSql);
        for (int run = 0; run < kRuns; ++run) {
            // Switching the filter off is not timed, so each timed step goes from off to on.
            w->aSzur->trigger();   // off
            QElapsedTimer t;
            t.start();
            w->aSzur->trigger();   // on
            // repaint paints at once, so the new rows' paint falls inside the timing.
            w->grid()->viewport()->repaint();
            ours.push_back(zbench::msSince(t));
            // Expects half the projects, the odd-numbered open ones.
            if (w->table()->recordCount() != kRows / 2)
                zbench::fail("project_filter_100k: wrong number of open projects");
            t.start();
            zbench::plainLoadCount(plainDb, filteredSql);
            plain.push_back(zbench::msSince(t));
        }
        delete w;
    }
    zbench::report("project_filter_100k", ours, plain);

    sqlite3_close(plainDb);
    // Clears the shared data, including Db1, which points at `conn`, before `conn` is destroyed.
    Shared() = SharedData{};
    return 0;
}
