// The list grid: model over a record set, grid <-> current row, title-click
// sorting, quick search, picture cells, reported columns and width rules.

#include "app/helpers/datagrid.h"
#include "app/helpers/datagridsorter.h"
#include "app/helpers/fieldcolumn.h"
#include "app/helpers/listheader.h"
#include "app/helpers/recordsetmodel.h"
#include "tests/common/testenv.h"
#include "app/helpers/testhooks.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/recordset.h"
#include "db/textfold.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A small customer-like table: a name with its sort key, a date and a flag.
struct Fixture
{
    // Holds the database file, so each test starts again from the same three rows.
    // quickSearchInALongList writes more rows into the same file through this folder.
    QTemporaryDir dir;
    // The table gets only the raw pointer from db.get(), so the connection must outlive it.
    // Members are destroyed in reverse order, which releases the table first.
    std::unique_ptr<zdb::Connection> db;
    std::unique_ptr<zdb::Table> table;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("grid.sqb"));
        // The rows are written before the connection opens, so an open reads them. Their natural
        // order is ids 1, 2, 3 with flags I, N, I. The sort key column holds the unaccented
        // capitals, so ordering by it gives Alma, Ásvány, Bárány.
        testenv::execSql(path, QStringLiteral(
            "create table ugyfel (ugyfel integer, ugyfel_nev varchar(75), ugyfel_nevs varchar(20),"
            " datum date, igen varchar(1));"
            "insert into ugyfel values (1, 'Ásvány Kft.', 'ASVANY KFT.', '2005-03-01', 'I');"
            "insert into ugyfel values (2, 'Bárány Bt.', 'BARANY BT.', '2005-01-15', 'N');"
            "insert into ugyfel values (3, 'Alma Kft.', 'ALMA KFT.', '2005-02-10', 'I');"));
        db = std::make_unique<zdb::Connection>();
        db->setPath(path);
        db->open();
        // The add calls after this declare the fields the record set reads, with their arguments
        // passed as the fixture needs them.
        table = std::make_unique<zdb::Table>(db.get(), QStringLiteral("ugyfel"));
        table->addInteger(QStringLiteral("ugyfel"), QStringLiteral("azon."));
        table->addText(QStringLiteral("ugyfel_nev"), 75, QStringLiteral("ügyfél"), 77);
        table->addText(QStringLiteral("ugyfel_nevs"), 20);
        table->addDate(QStringLiteral("datum"), QStringLiteral("dátum"));
        table->addText(QStringLiteral("igen"), 1);
    }
    // The table is released and the connection closed before the member destructors remove the
    // folder holding the file. If a test has already reset the table, the reset here does nothing.
    ~Fixture()
    {
        table.reset();
        db->close();
    }
};

// Picture callback for the flag column. It returns a 16×16 red pixmap for "I" and a null pixmap
// for any other value, including an invalid QVariant.
QPixmap redPicture(const QVariant &value)
{
    if (value.toString() != QLatin1String("I"))
        return {};
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    return pm;
}

// The column order must match the Col enum below. Only the name column has a sortField, so a title
// click orders it by the stored key. The date column, without one, orders by its own field.
QList<GridColumn> standardColumns()
{
    QList<GridColumn> cols;
    GridColumn flag;
    flag.field = QStringLiteral("igen");
    flag.title = QStringLiteral("!");
    flag.width = 18;
    flag.picture = redPicture;
    cols << flag;
    GridColumn id;
    id.field = QStringLiteral("ugyfel");
    id.title = QStringLiteral("azon.");
    id.width = 50;
    id.alignment = Qt::AlignRight;
    cols << id;
    GridColumn name;
    name.field = QStringLiteral("ugyfel_nev");
    name.title = QStringLiteral("ügyfél");
    name.width = 150;
    name.sortField = QStringLiteral("ugyfel_nevs");
    cols << name;
    GridColumn date;
    date.field = QStringLiteral("datum");
    date.title = QStringLiteral("dátum");
    date.width = 80;
    cols << date;
    return cols;
}

// These are logical indices into standardColumns(). Moving a header section does not change them.
enum Col { FlagCol = 0, IdCol = 1, NameCol = 2, DateCol = 3 };

// Reads the name column of each model row in row order, so a test can compare the order after a
// sort.
QStringList namesInGrid(const QAbstractItemModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, NameCol).data().toString();
    return out;
}

// Every shown cell must be the record set's current text of that row.
void verifyMirrors(const RecordSetModel &model, const zdb::RecordSet &rs)
{
    // A closed record set must show zero rows, so recordCount is asked only when it is open.
    const int rows = rs.isOpen() ? rs.recordCount() : 0;
    QCOMPARE(model.rowCount(), rows);
    // The loop starts after FlagCol because picture cells give no display text.
    for (int r = 0; r < rows; ++r)
        for (int c = IdCol; c < model.columnCount(); ++c)
            QCOMPARE(model.index(r, c).data().toString(),
                     rs.displayTextAt(r, rs.fieldIndex(model.column(c)->field)));
}

// A list window in miniature: header strip over the grid.
struct ListWidget
{
    // Parent of the header, grid and sorter. The raw pointers below are deleted with it.
    QWidget window;
    ListHeader *header;
    DataGrid *grid;
    GridSorter *sorter;

    explicit ListWidget(zdb::Table *table)
    {
        auto *layout = new QVBoxLayout(&window);
        header = new ListHeader(QStringLiteral("Ügyfelek"), &window);
        grid = new DataGrid(&window);
        layout->addWidget(header);
        layout->addWidget(grid);
        // The grid gets its record set before the sorter is made over the grid and table. The
        // header is then given to the sorter, which is what makes it show the sort label and own
        // the search box.
        grid->setRecordSet(table, standardColumns());
        sorter = new GridSorter(grid, table, &window);
        sorter->setHeader(header);
        window.resize(600, 300);
    }
    // Focus checks later need an active window. The method returns false if activation never
    // comes.
    bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Clicks the middle of the section at its current viewport position. A section that has been
    // moved or scrolled is still hit by its logical index.
    void clickTitle(int column)
    {
        QHeaderView *h = grid->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

// Each private slot is one test. A slot ending in _data feeds rows to the slot of the same name.
class TestGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        testhooks::setAutomatic(true);
    }
    void init()
    {
        // init runs before every test function. Automatic mode is set again after the reset, so no
        // test depends on what reset leaves behind.
        testhooks::reset();
        testhooks::setAutomatic(true);
    }

    // The model is built over a closed table, so it must pick up the open itself. The Fatal tester
    // aborts at the first inconsistent count or signal during every change below.
    void modelFollowsRecordSet()
    {
        Fixture fx;
        zdb::Table &t = *fx.table;
        RecordSetModel model(&t, standardColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

        QCOMPARE(model.rowCount(), 0);
        t.open();
        verifyMirrors(model, t);
        QCOMPARE(model.rowCount(), 3);

        // a new row, posted
        t.insert();
        t.setValue(QStringLiteral("ugyfel"), 4);
        t.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Cékla Zrt."));
        // After the post there are four rows, and the new one is listed.
        t.post();
        verifyMirrors(model, t);
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(namesInGrid(&model).contains(QStringLiteral("Cékla Zrt.")));

        // a new row given up leaves no stale row behind
        t.insert();
        t.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Elvetett"));
        // During an insert the model shows the extra row, as the next test counts. The cancel must
        // remove it again.
        t.cancel();
        verifyMirrors(model, t);
        QVERIFY(!namesInGrid(&model).contains(QStringLiteral("Elvetett")));

        // an edit shows while typed, and the old value comes back on cancel
        t.setCurrentRow(1);
        t.edit();
        t.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Szerkesztett"));
        // The model shows the value before it is posted.
        QCOMPARE(model.index(1, NameCol).data().toString(), QStringLiteral("Szerkesztett"));
        t.cancel();
        verifyMirrors(model, t);
        QVERIFY(!namesInGrid(&model).contains(QStringLiteral("Szerkesztett")));

        t.edit();
        t.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Bárány és Tsa."));
        t.post();
        verifyMirrors(model, t);
        QCOMPARE(model.index(1, NameCol).data().toString(), QStringLiteral("Bárány és Tsa."));

        // Removing rows one by one takes the count from 4 to 3, then to 2.
        t.setCurrentRow(0);
        t.remove();
        verifyMirrors(model, t);
        QCOMPARE(model.rowCount(), 3);

        t.setCurrentRow(t.recordCount() - 1);
        t.remove();
        verifyMirrors(model, t);

        t.close();
        QCOMPARE(model.rowCount(), 0);
        // Reopening reads from the database, so 2 rows here proves the post and both removes were
        // stored.
        t.open();
        verifyMirrors(model, t);
        QCOMPARE(model.rowCount(), 2);

        // picture cells carry the value, not text; alignment comes from the column
        QCOMPARE(model.index(0, FlagCol).data().toString(), QString());
        QVERIFY(model.index(0, FlagCol).data(RecordSetModel::ValueRole).isValid());
        // Only the horizontal bits are compared, since the role may also carry a vertical flag.
        QCOMPARE(Qt::Alignment(model.index(0, IdCol).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignRight));
        QCOMPARE(model.headerData(NameCol, Qt::Horizontal).toString(), QStringLiteral("ügyfél"));

        // the record set going away empties the list instead of leaving dangling rows
        fx.table.reset();
        QCOMPARE(model.rowCount(), 0);
    }

    void gridAndRecordSetFollowEachOther()
    {
        Fixture fx;
        zdb::Table &t = *fx.table;
        t.open();
        // An opened record set starts at row 0, and the grid must show that row without any click.
        ListWidget w(&t);
        QVERIFY(w.showActive());
        DataGrid *g = w.grid;
        QCOMPARE(g->currentIndex().row(), 0);

        // Counts the record set's current-row signals, so that a grid move feeding back into the
        // record set would show up as extra signals.
        QSignalSpy moves(&t, &zdb::RecordSet::currentChanged);
        const QRect cell = g->visualRect(g->model()->index(2, NameCol));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(t.currentRow(), 2);
        QCOMPARE(g->currentIndex().row(), 2);
        QCOMPARE(moves.count(), 1);   // one move, no echo back and forth

        // Keyboard navigation in the grid moves the record set too.
        QTest::keyClick(g, Qt::Key_Up);
        QCOMPARE(t.currentRow(), 1);

        t.setCurrentRow(0);
        QCOMPARE(g->currentIndex().row(), 0);
        // A move made from code selects exactly that one row.
        QVERIFY(g->selectionModel()->isRowSelected(0, QModelIndex()));
        QCOMPARE(g->selectionModel()->selectedRows().size(), 1);

        t.last();
        QCOMPARE(g->currentIndex().row(), 2);

        // rows coming and going move the selection with the record set, and the
        // selection's own adjustments never reach back into the record set
        t.setCurrentRow(1);
        // The insert starts at row 1. The grid shows four rows with the current index still on 1.
        t.insert();
        QCOMPARE(g->currentIndex().row(), 1);
        QCOMPARE(g->model()->rowCount(), 4);
        t.cancel();
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(g->currentIndex().row(), t.currentRow());
        // This removes the last of three rows. The current row falls back to the new last row, 1,
        // and the grid keeps it selected.
        t.last();
        t.remove();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.currentRow(), 1);
        QCOMPARE(g->currentIndex().row(), 1);
        QVERIFY(g->selectionModel()->isRowSelected(1, QModelIndex()));

        // Closing clears the selection. After reopening, the grid follows whatever row the record
        // set starts on.
        t.close();
        QVERIFY(!g->selectionModel()->hasSelection());
        t.open();
        QCOMPARE(g->currentIndex().row(), t.currentRow());
    }

    void titleClickSortsShadesAndFocuses()
    {
        Fixture fx;
        zdb::Table &t = *fx.table;
        t.open();
        ListWidget w(&t);
        QVERIFY(w.showActive());
        // Before any sort the header shows the bare "Sorrend" label, and no cell has a background.
        QCOMPARE(w.header->sortText(), QStringLiteral("Sorrend"));
        QVERIFY(!w.grid->model()->index(0, NameCol).data(Qt::BackgroundRole).isValid());
        // Focus starts in the grid, so the later check proves the title click moved it to the
        // search box.
        w.grid->setFocus();

        // The click orders by the column's sortField "ugyfel_nevs". The sorter still reports the
        // shown field "ugyfel_nev", which quick search uses. The sort goes back to the first row.
        w.clickTitle(NameCol);
        QCOMPARE(t.order(), QStringLiteral("ugyfel_nevs"));
        QCOMPARE(namesInGrid(w.grid->model()),
                 QStringList({QStringLiteral("Alma Kft."), QStringLiteral("Ásvány Kft."), QStringLiteral("Bárány Bt.")}));
        QCOMPARE(w.header->sortText(), QStringLiteral("sorrend\nügyfél szerint"));
        QCOMPARE(w.sorter->sortField(), QStringLiteral("ugyfel_nev"));
        QCOMPARE(t.currentRow(), 0);
        // Cells of the sorted column take the palette's Button colour, and the other cells keep
        // Base.
        const QColor button = QGuiApplication::palette().color(QPalette::Button);
        const QColor base = QGuiApplication::palette().color(QPalette::Base);
        QAbstractItemModel *m = w.grid->model();
        QCOMPARE(m->index(1, NameCol).data(Qt::BackgroundRole).value<QBrush>().color(), button);
        QCOMPARE(m->index(1, DateCol).data(Qt::BackgroundRole).value<QBrush>().color(), base);
        // QTRY is used because the focus move may arrive after the click returns.
        QTRY_VERIFY(w.header->searchBox()->hasFocus());

        // a column without a sort key orders by its own field
        w.clickTitle(DateCol);
        // Worked order: 2005-01-15 is Bárány, 2005-02-10 is Alma and 2005-03-01 is Ásvány. The
        // shading moves to the date column at the same time.
        QCOMPARE(t.order(), QStringLiteral("datum"));
        QCOMPARE(namesInGrid(w.grid->model()),
                 QStringList({QStringLiteral("Bárány Bt."), QStringLiteral("Alma Kft."), QStringLiteral("Ásvány Kft.")}));
        QCOMPARE(w.header->sortText(), QStringLiteral("sorrend\ndátum szerint"));
        QCOMPARE(m->index(0, DateCol).data(Qt::BackgroundRole).value<QBrush>().color(), button);
        QCOMPARE(m->index(0, NameCol).data(Qt::BackgroundRole).value<QBrush>().color(), base);

        // the initial sort of a window: label set, no shading, focus stays
        ListWidget w2(&t);
        w2.sorter->sortBy(QStringLiteral("ugyfel_nev"), QStringLiteral("ügyfél"));
        QCOMPARE(w2.header->sortText(), QStringLiteral("sorrend\nügyfél szerint"));
        QVERIFY(!w2.grid->model()->index(0, NameCol).data(Qt::BackgroundRole).isValid());
        w2.sorter->shadeColumn(QStringLiteral("ugyfel_nev"));
        QCOMPARE(w2.grid->model()->index(0, NameCol).data(Qt::BackgroundRole).value<QBrush>().color(), button);
    }

    void resortKeepsRowWhenAsked()
    {
        Fixture fx;
        zdb::Table &t = *fx.table;
        t.open();
        ListWidget w(&t);
        // With the keep-row field set, a re-sort stays on the record with the same "ugyfel" value.
        // In name order row 2 is Bárány, id 2. By date Bárány moves to row 0, yet the value must
        // still be 2.
        w.sorter->setKeepRowField(QStringLiteral("ugyfel"));
        w.sorter->sortBy(QStringLiteral("ugyfel_nev"), QStringLiteral("ügyfél"));
        t.setCurrentRow(2);   // Bárány
        w.sorter->sortByColumn(DateCol, true);
        QCOMPARE(t.value(QStringLiteral("ugyfel")).toInt(), 2);
        QCOMPARE(w.grid->currentIndex().row(), t.currentRow());
    }

    // startRow is always a different row from the expected match, so a search that does nothing
    // fails. For example, "alm" starts on row 1 (Ásvány) and must land on id 3 (Alma, row 0).
    void quickSearch_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedId");   // 0: the row stays where it was
        QTest::addColumn<int>("startRow");     // in the order Alma, Ásvány, Bárány
        QTest::newRow("prefix ignoring case") << "ugyfel_nev" << "alm" << 3 << 1;
        QTest::newRow("upper case") << "ugyfel_nev" << "ALMA K" << 3 << 1;
        QTest::newRow("accented letters") << "ugyfel_nev" << "bár" << 2 << 1;
        QTest::newRow("accented capitals") << "ugyfel_nev" << "ÁSV" << 1 << 2;
        QTest::newRow("accented small letters") << "ugyfel_nev" << "ásv" << 1 << 2;
        QTest::newRow("accents folded as the sort key") << "ugyfel_nev" << "asv" << 1 << 2;
        QTest::newRow("accent folded the other way") << "ugyfel_nev" << "BÁRÁNY B" << 2 << 1;
        QTest::newRow("no match keeps the row") << "ugyfel_nev" << "óbu" << 0 << 0;
        QTest::newRow("empty text finds the first row") << "ugyfel_nev" << "" << 3 << 1;
        // Text that cannot be a date or a number finds nothing. The row stays, and no message may
        // be shown.
        QTest::newRow("letters on a date column") << "datum" << "abc" << 0 << 1;
        QTest::newRow("letters on a number column") << "ugyfel" << "x" << 0 << 1;
    }
    void quickSearch()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, expectedId);
        QFETCH(int, startRow);
        Fixture fx;
        zdb::Table &t = *fx.table;
        t.open();
        ListWidget w(&t);
        w.sorter->sortBy(QStringLiteral("ugyfel_nev"), QStringLiteral("ügyfél"));  // Alma, Ásvány, Bárány
        // This changes only the field that quick search looks in. The rows keep the name order set
        // just before.
        w.sorter->setSortField(field);
        t.setCurrentRow(startRow);
        const int before = t.value(QStringLiteral("ugyfel")).toInt();

        w.header->searchBox()->setText(QStringLiteral("q"));   // make the next set a real change
        // Setting "q" might move the row, so it is put back before the real text is typed.
        t.setCurrentRow(startRow);
        w.header->searchBox()->setText(text);
        QCOMPARE(t.value(QStringLiteral("ugyfel")).toInt(), expectedId ? expectedId : before);
        QCOMPARE(w.grid->currentIndex().row(), t.currentRow());
        QVERIFY(testhooks::shownMessages().isEmpty());
    }

    // Each case is run in both reading modes, giving 24 rows of data.
    void quickSearchInALongList_data()
    {
        QTest::addColumn<int>("reading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedId");   // 0: nothing found, the row stays
        const struct
        {
            const char *name;
            const char *text;
            int id;
        } cases[] = {
            // Names that share their first 20 letters share their stored key.
            {"past the stored key", "nagy es tarsa kereskedelmi b", 902},
            {"past the stored key, the other", "NAGY ÉS TÁRSA KERESKEDELMI K", 901},
            {"within the stored key", "nagy es tarsa", 901},
            {"first of many", "cég 01", 100},
            {"in the middle", "cég 0450", 450},
            {"last row", "zöld", 903},
            {"before every row", "aaa", 0},
            {"after every row", "zz", 0},
            {"between two keys", "cég 0450x", 0},
            // Added by another desk after the open: not listed until a refresh.
            {"a row not listed yet", "cég 0450a", 0},
            {"past rows not listed yet", "cég 0451", 451},
            {"a row not listed yet before the one found", "cég 045", 450},
        };
        // The mode is stored as an int for the data column and cast back to Reading in the test.
        for (const auto reading : {zdb::RecordSet::Reading::Full, zdb::RecordSet::Reading::OnDemand})
            for (const auto &c : cases)
                QTest::addRow("%s, %s", reading == zdb::RecordSet::Reading::Full ? "full" : "ondemand", c.name)
                    << int(reading) << QString::fromUtf8(c.text) << c.id;
    }
    void quickSearchInALongList()
    {
        // The search halves the ordered keys instead of reading every row:
        // it must still find the first row whose whole name starts so.
        QFETCH(int, reading);
        QFETCH(QString, text);
        QFETCH(int, expectedId);
        Fixture fx;
        // This replaces the fixture's three rows before the table opens.
        QStringList sql{QStringLiteral("delete from ugyfel;")};
        for (int i = 1; i <= 900; ++i) {
            // Names are zero-padded to four digits ("Cég 0001" to "Cég 0900"), so text order
            // equals number order.
            const QString name = QStringLiteral("Cég %1").arg(i, 4, 10, QLatin1Char('0'));
            // The stored key is the folded name cut to 20 characters, matching the varchar(20)
            // column.
            sql << QStringLiteral("insert into ugyfel values (%1, '%2', '%3', null, 'N');")
                       .arg(i)
                       .arg(name, zdb::foldSortKey(name).left(20));
        }
        const QString bt = QStringLiteral("Nagy és Társa Kereskedelmi Bt.");
        const QString kft = QStringLiteral("Nagy és Társa Kereskedelmi Kft.");
        sql << QStringLiteral("insert into ugyfel values (901, '%1', '%2', null, 'N');").arg(kft, zdb::foldSortKey(kft).left(20))
            << QStringLiteral("insert into ugyfel values (902, '%1', '%2', null, 'N');").arg(bt, zdb::foldSortKey(bt).left(20))
            << QStringLiteral("insert into ugyfel values (903, 'Zöld Kft.', 'ZOLD KFT.', null, 'N');");
        // Written to the file before t.open(), so these 903 rows are the listed ones.
        testenv::execSql(fx.dir.filePath(QStringLiteral("grid.sqb")), sql.join(QLatin1Char('\n')));
        zdb::Table &t = *fx.table;
        t.setReading(zdb::RecordSet::Reading(reading));
        t.open();
        ListWidget w(&t);
        w.sorter->sortBy(QStringLiteral("ugyfel_nev"), QStringLiteral("ügyfél"));
        QCOMPARE(t.recordCount(), 903);
        // More rows than one look of the index takes, all before 451.
        QStringList elsewhere;
        // These rows are inserted after the open: "Cég 0450a000" to "Cég 0450a099", and "Cég 045".
        // In key order they fall between 0450 and 0451, or before 0450, but the record set does
        // not list them.
        for (int i = 0; i < 100; ++i)
            elsewhere << QStringLiteral("insert into ugyfel values (%1, 'Cég 0450a%2', 'CEG 0450A%2', null, 'N');")
                             .arg(1000 + i)
                             .arg(i, 3, 10, QLatin1Char('0'));
        elsewhere << QStringLiteral("insert into ugyfel values (2000, 'Cég 045', 'CEG 045', null, 'N');");
        testenv::execSql(fx.dir.filePath(QStringLiteral("grid.sqb")), elsewhere.join(QLatin1Char('\n')));
        // In this order row 100 holds id 101. Cases that find nothing compare against that id.
        t.setCurrentRow(100);
        const int before = t.value(QStringLiteral("ugyfel")).toInt();
        w.header->searchBox()->setText(text);
        QCOMPARE(t.value(QStringLiteral("ugyfel")).toInt(), expectedId ? expectedId : before);
    }

    void pictureCellsArePainted()
    {
        Fixture fx;
        zdb::Table &t = *fx.table;
        t.open();   // natural order: I, N, I
        DataGrid g;
        g.setRecordSet(&t, standardColumns());
        g.resize(500, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Row 2 is made current so rows 0 and 1 stay unselected and keep their plain colours.
        t.setCurrentRow(2);   // keep the checked rows unselected
        const QImage image = g.viewport()->grab().toImage();
        const QRect yes = g.visualRect(g.model()->index(0, FlagCol));
        const QRect no = g.visualRect(g.model()->index(1, FlagCol));
        // The row height must leave room for the 16-pixel picture.
        QVERIFY(g.rowHeight() >= 18 && g.rowHeight() <= 24);
        // The picture is drawn one pixel inside the cell. Its corner at (x+1, y+1) and its middle
        // at (x+9, y+9) are red, while the cell's own edge column is not. Row 1 holds "N" and has
        // no picture.
        QCOMPARE(QColor(image.pixel(yes.x() + 1 + 8, yes.y() + 1 + 8)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(yes.x() + 1, yes.y() + 1)), QColor(Qt::red));
        QVERIFY(QColor(image.pixel(yes.x(), yes.y() + 8)) != QColor(Qt::red));   // one pixel in
        QVERIFY(QColor(image.pixel(no.x() + 1 + 8, no.y() + 1 + 8)) != QColor(Qt::red));

        // the stock yes/no pictures tolerate missing artwork
        const auto yesNo = DataGrid::yesNoPicture();
        yesNo(QStringLiteral("I"));
        yesNo(QVariant());
    }

    void columnsReportDisplayOrderAndWidths()
    {
        Fixture fx;
        zdb::Table &t = *fx.table;
        t.open();
        DataGrid g;
        g.setRecordSet(&t, standardColumns());
        // This moves the date column's section to the front. columns() reports display order, so
        // datum comes first and igen becomes index 1.
        g.horizontalHeader()->moveSection(DateCol, 0);
        g.setColumnWidth(QStringLiteral("ugyfel_nev"), 222);
        // widths and order survive a reload of the rows
        t.close();
        t.open();
        const QList<GridColumn> cols = g.columns();
        QStringList fields;
        for (const GridColumn &c : cols)
            fields << c.field;
        QCOMPARE(fields, QStringList({QStringLiteral("datum"), QStringLiteral("igen"), QStringLiteral("ugyfel"),
                                      QStringLiteral("ugyfel_nev")}));
        QCOMPARE(cols.at(3).width, 222);
        QCOMPARE(cols.at(3).title, QStringLiteral("ügyfél"));
        QVERIFY(cols.at(1).isPicture());
        // setColumnHidden takes the logical index. A hidden column is left out of columns(),
        // leaving 3.
        g.setColumnHidden(IdCol, true);
        QCOMPARE(g.columns().size(), 3);
    }

    // Worked cases: 903 × 10% is 90.3, cut to 90. 500 × 10% is 50, raised to the minimum 64. 300 ×
    // 33% is exactly 99 and must not come out as 98. A negative space gives the minimum, 80.
    void widthShares_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("expected");
        QTest::newRow("share cut to whole") << 903 << 10.0 << 64 << 90;
        QTest::newRow("raised to minimum") << 500 << 10.0 << 64 << 64;
        QTest::newRow("whole products stay whole") << 300 << 33.0 << 0 << 99;
        QTest::newRow("nothing left") << -40 << 16.0 << 80 << 80;
    }
    void widthShares()
    {
        QFETCH(int, available);
        QFETCH(double, percent);
        QFETCH(int, minimum);
        QFETCH(int, expected);
        QCOMPARE(DataGrid::shareWidth(available, percent, minimum), expected);
    }

    void widthSharesFollowTheViewport()
    {
        Fixture fx;
        DataGrid g;
        g.setRecordSet(fx.table.get(), standardColumns());
        g.resize(800, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Each share names a column, a percent of the space and a minimum. The 52 pixels are taken
        // off the viewport width before the shares are worked out.
        const QList<DataGrid::Share> shares{{NameCol, 40, 150}, {DateCol, 10, 64}};
        g.setAutoWidthShares(52, shares);
        auto expect = [&] {
            const int avail = g.viewport()->width() - 52;
            QCOMPARE(g.columnWidth(NameCol), qMax(int(avail * 0.40), 150));
            QCOMPARE(g.columnWidth(DateCol), qMax(int(avail * 10 / 100), 64));
            QCOMPARE(g.columnWidth(FlagCol), 18);   // columns without a share keep theirs
        };
        expect();
        g.resize(1200, 200);
        // Waits until the resize has reached the viewport before checking that the widths were
        // worked out again.
        QTRY_COMPARE(g.viewport()->width() > 1000, true);
        expect();
    }

    // Columns named by their field: title, sort key, width and alignment
    // from the catalogue unless overridden.
    void columnsFromTheCatalogue_data()
    {
        // Only table and field names are given. The expected order field is the field with "s"
        // added where the rows say so (ugyfel_nev → ugyfel_nevs), and the field itself otherwise.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("orderField");
        QTest::addColumn<bool>("dateWide");
        QTest::newRow("marked name") << "ugyfel" << "ugyfel_nev" << "ügyfél" << "ugyfel_nevs" << false;
        QTest::newRow("marked category") << "termek" << "kategoria" << "kategória" << "kategorias" << false;
        QTest::newRow("task text") << "dolog3" << "rovid" << "feladat" << "rovids" << false;
        QTest::newRow("plain number") << "ugyfel" << "ugyfelkod" << "kód" << "ugyfelkod" << false;
        QTest::newRow("untitled: its name") << "alkalmazott" << "telefon" << "telefon" << "telefon" << false;
        QTest::newRow("date") << "dolog3" << "dat_hatid" << "határidő" << "dat_hatid" << true;
    }
    void columnsFromTheCatalogue()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, title);
        QFETCH(QString, orderField);
        QFETCH(bool, dateWide);
        const GridColumn c = FieldColumn(table, field);
        QCOMPARE(c.field, field);
        QCOMPARE(c.title, title);
        QCOMPARE(c.orderField(), orderField);
        QCOMPARE(c.alignment, Qt::AlignLeft);
        QCOMPARE(c.titleAlignment, Qt::AlignLeft);
        // The width is compared with the pixel width of a sample date in the application font.
        // Only the date column is wider than that.
        const int dateText = QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("2000.12.28."));
        QCOMPARE(c.width > dateText, dateWide);
        QCOMPARE(c.width >= GridColumn().width, true);
    }
    void columnOverrides()
    {
        // Each override replaces the catalogue value. plainOrder makes the order field the field
        // itself instead of its sort key.
        const GridColumn c = FieldColumn(QStringLiteral("ugyfel"), QStringLiteral("ugyfel_nev"),
                                         {.title = QStringLiteral("név"), .width = 220, .alignment = Qt::AlignRight,
                                          .titleAlignment = Qt::AlignCenter, .plainOrder = true});
        QCOMPARE(c.title, QStringLiteral("név"));
        QCOMPARE(c.width, 220);
        QCOMPARE(c.alignment, Qt::AlignRight);
        QCOMPARE(c.titleAlignment, Qt::AlignCenter);
        QCOMPARE(c.orderField(), QStringLiteral("ugyfel_nev"));
        // The title follows the cells unless given.
        QCOMPARE(FieldColumn(QStringLiteral("dolog1"), QStringLiteral("ora"), {.alignment = Qt::AlignCenter}).titleAlignment,
                 Qt::AlignCenter);
        // An unknown field or an unknown table must throw zdb::Error.
        QVERIFY_THROWS_EXCEPTION(zdb::Error, FieldColumn(QStringLiteral("ugyfel"), QStringLiteral("nincs")));
        QVERIFY_THROWS_EXCEPTION(zdb::Error, FieldColumn(QStringLiteral("nincs"), QStringLiteral("ugyfel")));
        // A title click on a catalogue column orders by its sort key.
        const QStringList fields{QStringLiteral("ugyfel_nev"), QStringLiteral("kapcsolattarto")};
        // One column is built per field, in the order given.
        const QList<GridColumn> both = FieldColumns(QStringLiteral("ugyfel"), fields);
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.at(1).orderField(), QStringLiteral("kapcsolattartos"));
    }

    void activationAndPopup()
    {
        Fixture fx;
        fx.table->open();
        DataGrid g;
        g.setRecordSet(fx.table.get(), standardColumns());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy activated(&g, &DataGrid::activated);
        // Return and keypad Enter each emit activated once. The double click adds a third signal
        // and also moves the current row to the clicked row.
        QTest::keyClick(&g, Qt::Key_Return);
        QTest::keyClick(&g, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(activated.count(), 2);
        const QRect cell = g.visualRect(g.model()->index(1, NameCol));
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(activated.count(), 3);
        QCOMPARE(fx.table->currentRow(), 1);

        QAction edit(QStringLiteral("Szerkeszt"));
        QAction close(QStringLiteral("Bezár"));
        // The null entry must become a separator. The two actions appear as the same pointers, in
        // the order given.
        g.setPopupActions({&edit, nullptr, &close});
        // The test takes the menu and deletes it itself through unique_ptr.
        std::unique_ptr<QMenu> menu(g.createPopupMenu());
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), &edit);
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(2), &close);
    }
};

// The macro creates the QApplication that the widgets need and runs every test slot. The moc
// include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
