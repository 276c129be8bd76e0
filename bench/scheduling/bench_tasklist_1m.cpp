// The task list window over 1,000,000 open tasks, against plain C loops that
// read only what the window needs: the ordered row keys of its statement
// (the same "select rowid ... order by ..." of its order and filter) and the
// shown columns of the rows on screen, by key.
//   task_list_open_1m          creating the window up to its first paint,
//                              against the keys and the first screen's rows
//   task_list_open_1m_rss      the peak memory that open adds, in MB, against
//                              what the plain loop's keys and screen add (the
//                              keys kept in a growing array, as a loop that
//                              does not know their count keeps them)
//   task_list_scroll_1m        per screen: paging from the top of the list
//                              to its bottom a screen at a time, each screen
//                              scrolled to and every visible cell read
//                              through the grid's model, against reading the
//                              same screen's rows by key
//   task_list_jump_1m          per screen: kJumps jumps spread over the list
//                              (the scroll bar dragged), the same read
//   task_list_jump_1m_paint    the same jumps with each screen painted too
// ZENTAVO_BENCH_ONLY=<name> runs one line (the jump lines come with scroll).

#include "bench/common/benchkit.h"
#include "bench/common/tasklistbench.h"

#include "app/helpers/datagrid.h"
#include "db/binder.h"
#include "scheduling/tasklist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;     // a window that reads every row takes seconds per open
constexpr int kJumps = 200;

bool wanted(const char *name)
{
    const QString only = qEnvironmentVariable("ZENTAVO_BENCH_ONLY");
    return only.isEmpty() || only == QLatin1String(name);
}

// The plain side: the ordered keys, and one prepared read of a screen's rows by key.
class PlainList
{
public:
    PlainList(sqlite3 *db, const QByteArray &keysSql, const QStringList &fields, int screenRows)
        : m_db(db), m_keysSql(keysSql), m_screenRows(screenRows)
    {
        QByteArray sql = "select " + fields.join(QStringLiteral(", ")).toUtf8() + " from dolog3 where rowid in (";
        for (int i = 0; i < screenRows; ++i)
            sql += i ? ",?" : "?";
        sql += ")";
        zbench::check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_screen, nullptr), db, "prepare");
    }
    ~PlainList() { sqlite3_finalize(m_screen); }
    PlainList(const PlainList &) = delete;
    PlainList &operator=(const PlainList &) = delete;

    const std::vector<sqlite3_int64> &keys() const { return m_keys; }

    void readKeys()
    {
        std::vector<sqlite3_int64>().swap(m_keys);
        sqlite3_stmt *st = nullptr;
        zbench::check(sqlite3_prepare_v2(m_db, m_keysSql.constData(), int(m_keysSql.size()), &st, nullptr), m_db,
                      "prepare keys");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            m_keys.push_back(sqlite3_column_int64(st, 0));
        zbench::check(rc, m_db, "keys");
        sqlite3_finalize(st);
    }

    // Copies the shown cells of the screen starting at list row `top`, each
    // into a malloc'd buffer as a grid's cache would hold them, and frees them
    // again; returns the rows read.
    int readScreen(std::size_t top)
    {
        if (top + std::size_t(m_screenRows) > m_keys.size())
            zbench::fail("the plain loop's screen runs past its keys");
        for (int i = 0; i < m_screenRows; ++i)
            sqlite3_bind_int64(m_screen, i + 1, m_keys[top + std::size_t(i)]);
        std::vector<char *> cells;
        int rows = 0;
        const int columns = sqlite3_column_count(m_screen);
        int rc;
        while ((rc = sqlite3_step(m_screen)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                const unsigned char *t = sqlite3_column_text(m_screen, c);
                const int n = sqlite3_column_bytes(m_screen, c);
                char *copy = nullptr;
                if (t) {
                    copy = static_cast<char *>(std::malloc(std::size_t(n) + 1));
                    std::memcpy(copy, t, std::size_t(n) + 1);
                }
                cells.push_back(copy);
            }
        }
        zbench::check(rc, m_db, "screen");
        sqlite3_reset(m_screen);
        for (char *c : cells)
            std::free(c);
        return rows;
    }

private:
    sqlite3 *m_db;
    QByteArray m_keysSql;
    int m_screenRows;
    sqlite3_stmt *m_screen = nullptr;
    std::vector<sqlite3_int64> m_keys;
};

// Rows the grid shows whole or in part.
int screenRows(const DataGrid *grid)
{
    const int first = grid->rowAt(0);
    const int last = grid->rowAt(grid->viewport()->height() - 1);
    if (first < 0)
        return 0;
    return (last < 0 ? grid->model()->rowCount() - 1 : last) - first + 1;
}

// List row of the top of jump `j`, spread from the first screen to the last.
std::size_t jumpTop(int j, int screen)
{
    return std::size_t(qint64(j) * (kRows - screen) / (kJumps - 1));
}

void checkOpened(const Tfrm_Feladat *w, const zdb::Table &tasks)
{
    if (tasks.recordCount() != kRows || w->grid()->model()->rowCount() != kRows)
        zbench::fail("task_list_open_1m: the window does not list every open task");
}

} // namespace

int main(int argc, char **argv)
{
    zbench::preferOffscreen();
    QApplication app(argc, argv);

    const QString path = zbench::taskDatabase(zbench::dataDir(argc, argv), zbench::TaskMix::OpenOnly, kRows);
    zbench::TaskListBench bench(path);
    zdb::Table &tasks = bench.tasks();

    sqlite3 *plainDb = nullptr;
    zbench::check(sqlite3_open_v2(QFile::encodeName(path).constData(), &plainDb, SQLITE_OPEN_READWRITE, nullptr),
                  plainDb, "open");

    try {
        // Fonts, pictures and the window's own setup are loaded over an empty
        // list, so that the memory measured next is the rows' alone.
        const QString filter = tasks.filter();
        tasks.setFilter(QStringLiteral("0"));
        Tfrm_Feladat *w = bench.openWindow(true);
        const int rowHeight = w->grid()->rowHeight();
        const int screen = rowHeight > 0 ? (w->grid()->viewport()->height() + rowHeight - 1) / rowHeight : 0;
        if (screen <= 0)
            zbench::fail("the task list shows no rows");
        QStringList fields;
        for (const GridColumn &c : w->grid()->columns())
            if (!c.field.isEmpty())
                fields << c.field;
        delete w;
        tasks.setFilter(filter);

        // The window has set its order; the keys statement follows it and the filter.
        if (!tasks.order().contains(QStringLiteral("dat_hatid")))
            zbench::fail("the task list does not open in deadline order");
        const QByteArray keysSql = bench.connection().encode(zdb::ShowBound(tasks.keysStatement()));
        PlainList plain(plainDb, keysSql, fields, screen);

        if (wanted("task_list_open_1m_rss")) {
            // In this process, while it is still small (a window does not
            // survive a fork). The plain side first: what it keeps is one
            // mapping, which hides nothing of what the window takes after it.
            const double plainMb = zbench::addedPeakMb([&] {
                plain.readKeys();
                plain.readScreen(0);
            });
            if (plain.keys().size() != std::size_t(kRows))
                zbench::fail("task_list_open_1m_rss: the plain loop read a wrong row count");
            w = nullptr;
            const double oursMb = zbench::addedPeakMb([&] { w = bench.openWindow(true); });
            checkOpened(w, tasks);
            delete w;
            zbench::report("task_list_open_1m_rss", oursMb, plainMb);
        }

        if (wanted("task_list_open_1m")) {
            // One of each first: the file cache is warm for both sides.
            delete bench.openWindow(true);
            plain.readKeys();
            plain.readScreen(0);

            std::vector<double> ours, limit;
            for (int run = 0; run < kRuns; ++run) {
                for (int side = 0; side < 2; ++side) {
                    QElapsedTimer t;
                    if ((side == 0) == (run % 2 == 0)) {
                        t.start();
                        w = bench.openWindow(true);
                        ours.push_back(zbench::msSince(t));
                        checkOpened(w, tasks);
                        delete w;
                    } else {
                        t.start();
                        plain.readKeys();
                        const int rows = plain.readScreen(0);
                        limit.push_back(zbench::msSince(t));
                        if (plain.keys().size() != std::size_t(kRows) || rows != screen)
                            zbench::fail("task_list_open_1m: the plain loop read wrong row counts");
                    }
                }
            }
            zbench::report("task_list_open_1m", ours, limit);
        }

        if (wanted("task_list_scroll_1m")) {
            w = bench.openWindow(true);
            checkOpened(w, tasks);
            DataGrid *grid = w->grid();
            if (screenRows(grid) != screen)
                zbench::fail(qPrintable(QStringLiteral("task_list_scroll_1m: the grid shows %1 rows, not %2")
                                            .arg(screenRows(grid))
                                            .arg(screen)));
            QAbstractItemModel *model = grid->model();
            const int columns = model->columnCount();
            if (plain.keys().size() != std::size_t(kRows))
                plain.readKeys();

            // Two ways through the list: screen by screen from the top to the
            // bottom (a page read serves several screens), and the scroll bar
            // dragged to kJumps places spread over it (each a read of its own).
            const int walk = kRows / screen;
            const auto pages = [&](int j) { return std::size_t(j) * std::size_t(screen); };
            const auto jumps = [&](int j) { return jumpTop(j, screen); };
            const auto measure = [&](const char *name, const char *paintName, int count, const auto &topOf) {
                // Every screen is read once by the plain loop first, so the
                // file pages the screens touch are in the cache for both sides.
                for (int j = 0; j < count; ++j)
                    plain.readScreen(topOf(j));
                std::vector<double> ours, painted, limit;
                for (int run = 0; run < kRuns; ++run) {
                    for (int side = 0; side < 2; ++side) {
                        QElapsedTimer t;
                        if ((side == 0) == (run % 2 == 0)) {
                            // Away from the screens and back: the pages they
                            // need are read again in every run.
                            tasks.close();
                            tasks.open();
                            grid->scrollToTop();
                            grid->viewport()->grab();
                            double scrolled = 0, paint = 0;
                            qint64 cells = 0;
                            for (int j = 0; j < count; ++j) {
                                const int top = int(topOf(j));
                                t.start();
                                grid->scrollTo(model->index(top, 0), QAbstractItemView::PositionAtTop);
                                for (int r = top; r < top + screen; ++r)
                                    for (int c = 0; c < columns; ++c)
                                        cells += model->data(model->index(r, c)).isValid() ? 1 : 0;
                                scrolled += zbench::msSince(t);
                                if (paintName) {
                                    // Drawn into a picture, as the first paint
                                    // is: an offscreen window may skip a repaint.
                                    t.start();
                                    grid->viewport()->grab();
                                    paint += zbench::msSince(t);
                                }
                                if (grid->rowAt(0) != top)
                                    zbench::fail("task_list_scroll_1m: the grid is not at the row it was scrolled to");
                            }
                            if (cells == 0)
                                zbench::fail("task_list_scroll_1m: the model gave no cells");
                            // Paging keeps a few pages, not the list's cells.
                            if (tasks.cachedRows() > 32 * 256 + screen)
                                zbench::fail("task_list_scroll_1m: the list keeps the rows it scrolled past");
                            ours.push_back(scrolled / count);
                            painted.push_back((scrolled + paint) / count);
                        } else {
                            int rows = 0;
                            t.start();
                            for (int j = 0; j < count; ++j)
                                rows += plain.readScreen(topOf(j));
                            limit.push_back(zbench::msSince(t) / count);
                            if (rows != count * screen)
                                zbench::fail("task_list_scroll_1m: the plain loop missed rows");
                        }
                    }
                }
                zbench::report(name, ours, limit, 3);
                if (paintName)
                    zbench::report(paintName, painted, limit, 3);
            };
            measure("task_list_scroll_1m", nullptr, walk, pages);
            measure("task_list_jump_1m", "task_list_jump_1m_paint", kJumps, jumps);
            delete w;
        }
    } catch (const std::exception &e) {
        zbench::fail(e.what());
    }

    sqlite3_close(plainDb);
    return 0;
}
