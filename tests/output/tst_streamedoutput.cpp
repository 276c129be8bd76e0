// Exports and the printed list over a record set read on demand in small
// pages give the very bytes they give over the same rows read fully; a row
// another desk deleted after the open is left out, as if the list had been
// opened after the delete.

#include "app/helpers/core/gridcolumn.h"
#include "output/delimitedexport.h"
#include "output/htmlexport.h"
#include "output/printgrid.h"
#include "output/report.h"
#include "tests/common/testenv.h"

#include "db/connection.h"
#include "db/recordset.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The 400 here must match the count that ends the recursive insert in kMakeRows. The tests compare
// recordCount against it, and they derive from it the rows they move to and delete: 397, 133, 200,
// 201 and 399.
constexpr int kRows = 400;

// RecordSet::setPaging is called on the class, not on an object, so its setting holds for every
// record set opened while the guard lives. Destruction sets it back to 256, 32. Copying is deleted
// so that the reset runs once. The guard must be made before the ListDb whose tables it should
// affect.
struct SmallPages
{
    SmallPages() { zdb::RecordSet::setPaging(8, 3); }
    ~SmallPages() { zdb::RecordSet::setPaging(256, 32); }
    SmallPages(const SmallPages &) = delete;
    SmallPages &operator=(const SmallPages &) = delete;
};

// Texts with accents of the code page and beyond it, separators, quotes and
// line breaks; empty and null cells; a memo column.
const char *const kMakeRows = R"(
create table tetel (tetel integer, rovid varchar(50), leiras varchar(120), datum date, osszeg integer, megj text);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 400)
insert into tetel
select i,
       case i % 6 when 0 then 'Árvíztűrő tükörfúrógép' when 1 then 'Őszi ügyfél; "kiemelt"' when 2 then 'Ωmega & <társa>'
                  when 3 then '' when 4 then null else 'Kőbányai út ' || i end,
       case when i % 7 = 0 then 'első sor' || char(13) || char(10) || 'második sor' else 'leírás ' || (i * 37 % 1000) end,
       case when i % 5 = 0 then null else date('2008-01-01', '+' || i || ' days') end,
       case when i % 4 = 0 then null else (i * 7919) % 100000 - 5000 end,
       case when i % 3 = 0 then 'jegyzet ' || i || char(13) || char(10) || 'folytatás' else null end
from n;
)";

QList<GridColumn> gridColumns()
{
    // Alignment defaults to left. Of the five columns, only the osszeg column passes AlignRight.
    // The title "tétel & név" puts a character that HTML escapes into a header.
    auto column = [](const char *field, const char *title, int width, Qt::Alignment a = Qt::AlignLeft) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        c.alignment = a;
        return c;
    };
    // megj is not among the grid columns. It reaches the output only through the delimited export,
    // which takes every field of the record set.
    return {column("tetel", "sorszám", 50), column("rovid", "tétel & név", 150), column("leiras", "leírás", 160),
            column("datum", "dátum", 70), column("osszeg", "összeg", 60, Qt::AlignRight)};
}

// A printed list as text: every page's texts, lines and icons with their
// places; the print time masked.
QByteArray layoutText(const zrep::ReportLayout &l)
{
    // Clock times of the form h:mm or h:mm:ss become TIME. Two layouts built at different moments
    // then compare equal, but so would two that differed only in such a time inside a cell.
    static const QRegularExpression time(QStringLiteral("\\d{1,2}:\\d\\d(:\\d\\d)?"));
    // Each page gives its texts first, then its lines, and then only a count of its icons. The
    // icons' places never enter the text.
    QByteArray out = "pages " + QByteArray::number(l.pageCount()) + '\n';
    for (int p = 0; p < l.pageCount(); ++p) {
        const zrep::ReportPage &pg = l.pages()[p];
        out += "page " + QByteArray::number(p) + '\n';
        for (const zrep::ReportText &t : pg.texts) {
            QString text = t.text;
            text.replace(time, QStringLiteral("TIME"));
            // A text line holds x, y, w, h, font, alignment, mode and field (both cast to int),
            // then the masked text in brackets.
            out += QStringLiteral("T %1 %2 %3 %4 f%5 a%6 m%7 %8 [%9]\n")
                       .arg(t.x).arg(t.y).arg(t.w).arg(t.h).arg(t.font).arg(t.align).arg(int(t.mode)).arg(int(t.field))
                       .arg(text)
                       .toUtf8();
        }
        for (const zrep::ReportLine &ln : pg.lines)
            out += QStringLiteral("L %1 %2 %3 %4 %5\n").arg(ln.x1).arg(ln.y1).arg(ln.x2).arg(ln.y2).arg(ln.width).toUtf8();
        out += "icons " + QByteArray::number(pg.icons.size()) + '\n';
    }
    return out;
}

// One output of the list, as bytes.
QByteArray output(const QString &engine, zdb::RecordSet &rs)
{
    // Each engine gets the same columns and a total width of 490.
    const QList<GridColumn> cols = gridColumns();
    if (engine == QLatin1String("html"))
        return GridHtmlPage({cols, 490, &rs}, QStringLiteral("Tételek"), QStringLiteral("Összes tétel"),
                            QDateTime(QDate(2009, 4, 1), QTime(8, 30, 0)));
    if (engine == QLatin1String("print"))
        return layoutText(zrep::makeGridReport(cols, 490, &rs, false, QStringLiteral("Összes tétel"), 8,
                                               QStringLiteral("Tételek"), zrep::ReportOwner{}));
    // The two delimited engines differ only in their options. "delimited" keeps the defaults.
    // "delimited, qualified" adds the '"' qualifier and multiLine, which matter for the quote,
    // separator and line-break cells of kMakeRows.
    DelimitedOptions options;
    options.fields = AllDelimitedFields(rs);
    if (engine == QLatin1String("delimited, qualified")) {
        options.qualifier = QLatin1Char('"');
        options.multiLine = true;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int written = WriteDelimited(rs, options, buffer);
    // The count returned by WriteDelimited is appended to the bytes. A difference in rows written
    // then fails the comparison even where the bytes would match.
    return buffer.data() + "\nwritten " + QByteArray::number(written);
}

// Members are built in declaration order. dir exists before path is taken from it, and it is
// destroyed last, after conn has closed.
struct ListDb
{
    QTemporaryDir dir;
    QString path;
    zdb::Connection conn;

    ListDb()
    {
        path = dir.filePath(QStringLiteral("tetel.sqb"));
        // execSql writes the rows through its own access to the file, before conn opens it.
        testenv::execSql(path, QString::fromUtf8(kMakeRows));
        conn.setPath(path);
        conn.open();
    }

    // Each call makes a new Table on the one shared connection. The tests can therefore hold a
    // full and an on-demand reading of the same rows side by side. Ownership passes to the caller.
    std::unique_ptr<zdb::Table> open(zdb::RecordSet::Reading reading)
    {
        auto t = std::make_unique<zdb::Table>(&conn, QStringLiteral("tetel"));
        t->addInteger(QStringLiteral("tetel"));
        t->addText(QStringLiteral("rovid"), 50);
        t->addText(QStringLiteral("leiras"), 120);
        t->addDate(QStringLiteral("datum"));
        t->addInteger(QStringLiteral("osszeg"));
        // megj is added as a Memo field with a size of 0. The other text fields carry the widths
        // of their columns in kMakeRows.
        t->addField({QStringLiteral("megj"), zdb::FieldKind::Memo, 0});
        t->setReading(reading);
        t->setOrder(QStringLiteral("rovid"));   // ties and nulls: the row keys break them
        t->open();
        return t;
    }
};

} // namespace

class TestStreamedOutput : public QObject
{
    Q_OBJECT

    static void engines()
    {
        // Each test taking this data runs once per engine. The row name is the same string that
        // output() compares against.
        QTest::addColumn<QString>("engine");
        for (const char *e : {"html", "delimited", "delimited, qualified", "print"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }

private Q_SLOTS:
    void sameBytesFromBothReadings_data() { engines(); }
    void sameBytesFromBothReadings()
    {
        QFETCH(QString, engine);
        // smallPages is declared before db, so the paging is set before any table opens and is
        // reset only after db is gone.
        SmallPages smallPages;
        ListDb db;
        auto full = db.open(zdb::RecordSet::Reading::Full);
        auto onDemand = db.open(zdb::RecordSet::Reading::OnDemand);
        // The on-demand set reports all 400 rows right after the open, before the output has read
        // them.
        QCOMPARE(onDemand->recordCount(), kRows);
        // Both sets start at row 397, away from the first rows the output reads, so the output has
        // to move the on-demand set's reading back and forth.
        full->setCurrentRow(kRows - 3);
        onDemand->setCurrentRow(kRows - 3);

        const QByteArray expected = output(engine, *full);
        // This keeps the comparison from passing on two empty or broken outputs. The print text is
        // UTF-8 from layoutText. The other engines are checked against the byte form given here.
        QVERIFY(expected.contains(engine == QLatin1String("print") ? QByteArray("Árvíztűrő") : QByteArray("\xC1rv\xEDzt\xFBr\xF5")));
        QCOMPARE(output(engine, *onDemand), expected);
        // The list stays where it was.
        QCOMPARE(onDemand->currentRow(), kRows - 3);
        // Column 0 is tetel, so this checks that row 397 still holds the same row as in the full
        // reading.
        QCOMPARE(onDemand->textAt(kRows - 3, 0), full->textAt(kRows - 3, 0));
        // Read again after the pages moved on: the same once more.
        QCOMPARE(output(engine, *onDemand), expected);
    }

    void rowsDeletedElsewhereLeftOut_data() { engines(); }
    void rowsDeletedElsewhereLeftOut()
    {
        QFETCH(QString, engine);
        SmallPages smallPages;
        ListDb db;
        auto before = db.open(zdb::RecordSet::Reading::Full);
        auto onDemand = db.open(zdb::RecordSet::Reading::OnDemand);
        // Reading a cell now opens the on-demand reading before the delete. Without it, the list
        // might first be read after the delete, and the test would prove nothing.
        QCOMPARE(onDemand->textAt(0, 0), before->textAt(0, 0));   // the first page read

        // Another desk deletes rows in pages not read yet, the last row of the list among them.
        QStringList gone;
        // The rows are 133, 200, 201 and 399. Column 0 of the full reading gives their tetel keys,
        // which later go into the IN list joined by commas.
        for (int row : {kRows / 3, kRows / 2, kRows / 2 + 1, kRows - 1})
            gone << before->textAt(row, 0);
        // A second connection stands for the other desk. It deletes directly and closes before
        // either list reads on.
        zdb::Connection other;
        other.setPath(db.path);
        other.open();
        other.executeDirect(QStringLiteral("delete from tetel where tetel in (%1)").arg(gone.join(QLatin1Char(','))));
        other.close();

        // A full reading taken after the delete has 396 rows. Its output is what the older
        // on-demand set must now reproduce.
        auto after = db.open(zdb::RecordSet::Reading::Full);
        QCOMPARE(after->recordCount(), kRows - 4);
        const QByteArray expected = output(engine, *after);
        if (engine == QLatin1String("html"))
            QVERIFY(expected.contains("\xD6sszesen 396 sor."));
        QCOMPARE(output(engine, *onDemand), expected);
        QCOMPARE(onDemand->recordCount(), kRows);   // places kept until a refresh
    }

    // The page takes a stored cell's bytes as they are where they are its
    // text: each cell here is what the list shows, whatever form it was
    // stored in.
    void pageCellsAreWhatTheListShows_data()
    {
        QTest::addColumn<QString>("declared");   // the column's type in the table
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");     // an SQL expression
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("cell");
        // QTest data takes the field kind as an int, and it is cast back to zdb::FieldKind when
        // the field is added.
        const int text = int(zdb::FieldKind::Text), integer = int(zdb::FieldKind::Integer);
        const int date = int(zdb::FieldKind::Date);
        QTest::newRow("escapes") << "varchar(50)" << text << "'a&b <c> \"d\"'" << "" << QByteArray("a&amp;b &lt;c&gt; &quot;d&quot;");
        QTest::newRow("line breaks of every kind")
            << "varchar(50)" << text << "'a' || char(13) || 'b' || char(10) || char(13) || 'c' || char(13) || char(10)" << ""
            << QByteArray("a<br>b<br><br>c<br>");
        QTest::newRow("code page bytes") << "varchar(50)" << text << "cast(x'D5817A' as text)" << ""
                                         << QByteArray("\xD5\x81z");
        QTest::newRow("null text") << "varchar(50)" << text << "null" << "" << QByteArray();
        QTest::newRow("integer") << "integer" << integer << "-15" << "" << QByteArray("-15");
        // In an integer column, text of digits is read as its number. Text with other characters,
        // and a fraction, give a cell of 0.
        QTest::newRow("integer given as text") << "integer" << integer << "'007'" << "" << QByteArray("7");
        QTest::newRow("text in an integer column") << "integer" << integer << "'12 db'" << "" << QByteArray("0");
        QTest::newRow("fraction in an integer column") << "integer" << integer << "2.5" << "" << QByteArray("0");
        QTest::newRow("display format") << "integer" << integer << "42" << "00000" << QByteArray("00042");
        QTest::newRow("date") << "date" << date << "'2026-01-05'" << "" << QByteArray("2026.01.05.");
        // An empty string in a date column still yields a date cell, not an empty one.
        QTest::newRow("blank date") << "date" << date << "''" << "" << QByteArray("1900.01.01.");
    }
    void pageCellsAreWhatTheListShows()
    {
        QFETCH(QString, declared);
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, format);
        QFETCH(QByteArray, cell);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cella.sqb"));
        // Each row gets its own database: one row in which cella is 1 and v holds the stored
        // expression under the declared type.
        testenv::execSql(path, QStringLiteral("create table cella (cella integer, v %1);"
                                              "insert into cella values (1, %2);").arg(declared, stored));
        zdb::Connection conn;
        conn.setPath(path);
        conn.open();
        // Every case runs under both readings, on a fresh Table each time, and must give the same
        // cell.
        for (const auto reading : {zdb::RecordSet::Reading::Full, zdb::RecordSet::Reading::OnDemand}) {
            zdb::Table t(&conn, QStringLiteral("cella"));
            t.addInteger(QStringLiteral("cella"));
            t.addField({QStringLiteral("v"), zdb::FieldKind(kind), 50});
            // displayFormat is set even when it is empty, so the rows without a format also run
            // through this path.
            t.fieldDef(QStringLiteral("v")).displayFormat = format;
            t.setReading(reading);
            t.open();
            GridColumn c;
            c.field = QStringLiteral("v");
            c.width = 100;
            // The one column of width 100 fills the page width of 100.
            const QByteArray page = GridHtmlPage({{c}, 100, &t}, QStringLiteral("Cella"), QString());
            const QByteArray open = "<td width=\"100%\"><font face=\"Verdana\" size=\"1\">";
            // The search starts after the first "</tr>", so a cell opening that comes before it is
            // skipped. The cell text starts right after the opening.
            qsizetype at = page.indexOf(open, page.indexOf("</tr>")) + open.size();
            if (page.mid(at).startsWith("<p align=\"right\">"))   // numbers stand right
                at += 17;
            // The cell is everything from there up to the next "</font></td>". A null text must
            // leave nothing in between.
            QCOMPARE(page.mid(at, page.indexOf("</font></td>", at) - at), cell);
        }
    }

    // A calculated cell and the row being edited are what the list shows too.
    void calculatedAndEditedCells()
    {
        ListDb db;
        auto t = std::make_unique<zdb::Table>(&db.conn, QStringLiteral("tetel"));
        t->addInteger(QStringLiteral("tetel"));
        t->addText(QStringLiteral("rovid"), 50);
        // The calculated field has no column in the table. Its value comes only from the handler
        // below.
        t->addCalculated(QStringLiteral("szamolt"), 20);
        t->setCalcHandler([](const zdb::RecordSet &rs, int row, const QString &) {
            // The handler reads column 0, tetel, of the row asked for. The first row then gives "1
            // & társa", and the last gives "400 & társa".
            return QVariant(QStringLiteral("%1 & társa").arg(rs.textAt(row, 0)));
        });
        t->setReading(zdb::RecordSet::Reading::OnDemand);
        // Ordering by tetel makes row 0 the note with key 1 and the last row the one with key 400.
        t->setOrder(QStringLiteral("tetel"));
        t->open();
        t->setCurrentRow(1);
        t->edit();
        // The edit on row 1 stays unsaved, so the page has to take rovid from the edited values
        // rather than from the table.
        t->setValue(QStringLiteral("rovid"), QStringLiteral("gépelt <új>"));
        GridColumn rovid, szamolt;
        rovid.field = QStringLiteral("rovid");
        szamolt.field = QStringLiteral("szamolt");
        rovid.width = szamolt.width = 50;
        const QByteArray page = GridHtmlPage({{rovid, szamolt}, 100, t.get()}, QStringLiteral("Tételek"), QString());
        // The unsaved text has to appear with its angle brackets escaped.
        QVERIFY(page.contains(QByteArray("size=\"1\">g\xE9pelt &lt;\xFAj&gt;</font>")));
        QVERIFY(page.contains(QByteArray("size=\"1\">1 &amp; t\xE1rsa</font>")));
        QVERIFY(page.contains(QByteArray("size=\"1\">400 &amp; t\xE1rsa</font>")));
        // Building the page must not end or cancel the edit.
        QVERIFY(t->isEditing());
    }
};

QTEST_MAIN(TestStreamedOutput)
#include "tst_streamedoutput.moc"
