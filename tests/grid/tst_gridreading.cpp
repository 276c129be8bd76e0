// A list grid over a table of a few thousand rows, read fully and on demand
// in small pages: scrolled to the middle and to the end, the cells shown are
// the rows of a plain ordered select at those places.

#include "app/helpers/datagrid.h"
#include "app/helpers/recordsetmodel.h"
#include "tests/common/testenv.h"
#include "app/helpers/testhooks.h"

#include "db/codec.h"
#include "db/connection.h"
#include "db/recordset.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

constexpr int kRows = 3000;
constexpr int kPageRows = 16;
constexpr int kPagesKept = 3;

struct SmallPages
{
    SmallPages() { zdb::RecordSet::setPaging(kPageRows, kPagesKept); }
    ~SmallPages() { zdb::RecordSet::setPaging(256, 32); }
    SmallPages(const SmallPages &) = delete;
    SmallPages &operator=(const SmallPages &) = delete;
};

// Names unique and out of the row order, with accented first letters; a
// date on most rows.
const char *const kMakeRows = R"(
create table ugyfel (ugyfel integer, ugyfel_nev varchar(75), datum date);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)
insert into ugyfel
select i,
       case i % 5 when 0 then 'Ásvány' when 1 then 'Bárány' when 2 then 'Őz' when 3 then 'Ürge' else 'Cékla' end
         || ' ' || printf('%05d', (i * 7919) % 100003),
       case when i % 9 = 0 then null else date('2001-01-01', '+' || i || ' days') end
from n;
)";

// The rows of the select, as the grid shows them: number, name, short date.
QList<QStringList> plainRows(const QString &path)
{
    QList<QStringList> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return rows;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select ugyfel, ugyfel_nev, datum from ugyfel order by ugyfel_nev, rowid", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int c) {
            return zdb::fromCp1250(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        };
        const QDate date = sqlite3_column_type(st, 2) == SQLITE_NULL ? QDate() : QDate::fromString(text(2), Qt::ISODate);
        rows << QStringList{text(0), text(1), date.isValid() ? zdb::dateToText(date) : QString()};
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

QList<GridColumn> columns()
{
    auto column = [](const char *field, const char *title, int width) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    return {column("ugyfel", "azon.", 60), column("ugyfel_nev", "ügyfél", 200), column("datum", "dátum", 90)};
}

// The list's fields, read as `reading` says, in name order.
void openList(zdb::Table &t, zdb::RecordSet::Reading reading)
{
    t.addInteger(QStringLiteral("ugyfel"));
    t.addText(QStringLiteral("ugyfel_nev"), 75);
    t.addDate(QStringLiteral("datum"));
    t.setReading(reading);
    t.setOrder(QStringLiteral("ugyfel_nev"));
    t.open();
}

} // namespace

class TestGridReading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testhooks::setAutomatic(true); }

    void scrolledCells_data()
    {
        QTest::addColumn<int>("reading");
        QTest::newRow("full") << int(zdb::RecordSet::Reading::Full);
        QTest::newRow("ondemand") << int(zdb::RecordSet::Reading::OnDemand);
    }
    void scrolledCells()
    {
        QFETCH(int, reading);
        SmallPages smallPages;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.sqb"));
        testenv::execSql(path, QString::fromUtf8(kMakeRows));
        const QList<QStringList> expected = plainRows(path);
        QCOMPARE(expected.size(), kRows);

        zdb::Connection db;
        db.setPath(path);
        db.open();
        zdb::Table t(&db, QStringLiteral("ugyfel"));
        openList(t, zdb::RecordSet::Reading(reading));

        DataGrid grid;
        grid.setRecordSet(&t, columns());
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QAbstractItemModel *model = grid.model();
        QCOMPARE(model->rowCount(), kRows);

        // The rows in view, painted, against the select.
        auto verifyShown = [&](const char *where) {
            grid.viewport()->grab();   // paints what is in view
            const int top = grid.rowAt(0);
            int bottom = grid.rowAt(grid.viewport()->height() - 1);
            if (bottom < 0)
                bottom = kRows - 1;
            QVERIFY2(top >= 0 && bottom > top, where);
            for (int r = top; r <= bottom; ++r)
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(model->index(r, c).data().toString(), expected[r][c]);
        };

        QScrollBar *bar = grid.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        verifyShown("middle");
        QVERIFY(grid.rowAt(0) > kRows / 3 && grid.rowAt(0) < 2 * kRows / 3);

        bar->setValue(bar->maximum());
        verifyShown("end");
        QCOMPARE(grid.rowAt(grid.viewport()->height() - 1) < 0 ? kRows - 1 : grid.rowAt(grid.viewport()->height() - 1),
                 kRows - 1);

        bar->setValue(0);
        verifyShown("top");
        QCOMPARE(grid.rowAt(0), 0);

        // Keys move the record set with the grid, far and back.
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(t.currentRow(), kRows - 1);
        QCOMPARE(t.value(QStringLiteral("ugyfel_nev")).toString(), expected.last()[1]);
        verifyShown("after the last row");
        QTest::keyClick(&grid, Qt::Key_PageUp);
        QVERIFY(t.currentRow() < kRows - 1);
        QCOMPARE(t.value(QStringLiteral("ugyfel")).toString(), expected[t.currentRow()][0]);
        QCOMPARE(grid.currentIndex().row(), t.currentRow());

        t.setCurrentRow(kRows / 2 + 7);   // the grid follows to a row far away
        QCOMPARE(grid.currentIndex().row(), kRows / 2 + 7);
        verifyShown("moved by the record set");
        QVERIFY(grid.rowAt(0) <= kRows / 2 + 7 && kRows / 2 + 7 <= grid.rowAt(grid.viewport()->height() - 1));

        // Scrolling through never takes more than a few pages.
        if (t.reading() == zdb::RecordSet::Reading::OnDemand)
            QVERIFY2(t.cachedRows() <= kPageRows * kPagesKept,
                     qPrintable(QStringLiteral("%1 rows in memory").arg(t.cachedRows())));
        else
            QCOMPARE(t.cachedRows(), kRows);
    }

    // The scroll bar dragged far: the grid's screen is read there, a few rows
    // more, not a fixed share of a page; a taller grid reads a taller screen.
    void aJumpReadsTheScreen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.sqb"));
        testenv::execSql(path, QString::fromUtf8(kMakeRows));
        const QList<QStringList> expected = plainRows(path);
        zdb::Connection db;
        db.setPath(path);
        db.open();
        zdb::Table t(&db, QStringLiteral("ugyfel"));
        openList(t, zdb::RecordSet::Reading::OnDemand);
        DataGrid grid;
        grid.setRecordSet(&t, columns());
        QScrollBar *bar = grid.verticalScrollBar();
        for (const int height : {300, 800}) {
            grid.resize(400, height);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            const int shown = grid.viewport()->height() / grid.rowHeight() + 1;
            const int before = t.cachedRows();
            bar->setValue(bar->maximum() * (height == 300 ? 1 : 3) / 4);
            grid.viewport()->grab();
            const int top = grid.rowAt(0);
            for (int r = top; r < top + shown - 1; ++r)
                QCOMPARE(grid.model()->index(r, 1).data().toString(), expected[r][1]);
            const int read = t.cachedRows() - before;
            QVERIFY2(read >= shown - 1 && read <= shown + shown / 4 + 2,
                     qPrintable(QStringLiteral("%1 rows read for %2 shown").arg(read).arg(shown)));
        }
    }
};

QTEST_MAIN(TestGridReading)
#include "tst_gridreading.moc"
