// The same record sets over both engines: a database file and a PostgreSQL
// server (the test run's throwaway one). What a window reads, writes,
// filters and orders must come out the same from either.

#include "db/backup.h"
#include "db/catalog.h"
#include "db/connection.h"
#include "db/dbcopy.h"
#include "db/dberror.h"
#include "db/pgsession.h"
#include "db/recordset.h"
#include "db/rowwriter.h"
#include "db/serverschema.h"
#include "db/textfold.h"

#include "../common/pgtest.h"
#include "../common/testenv.h"
#include "dbfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zdb;

namespace {

QString fileSchema()
{
    QFile file(testenv::sourceDir() + QStringLiteral("/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// One database with every table, on the engine the test row names.
struct EngineDb
{
    QTemporaryDir dir;
    QString address;   // file path or connection string
    Connection conn;

    bool make(const QString &engine, const QString &name)
    {
        if (engine == QLatin1String("server")) {
            if (pgtest::baseAddress().isEmpty())
                return false;
            address = pgtest::freshDatabase(name);
            conn.setPath(address);
            conn.open();
            conn.executeDirect(serverSchema(fileSchema()));
        } else {
            address = dir.filePath(QStringLiteral("test.sqb"));
            conn.setPath(address);
            conn.open();
            conn.executeDirect(fileSchema());
        }
        return true;
    }

    // A count through the layer, as the program's own queries read one.
    int count(const QString &where, const QVariantList &params = {})
    {
        Table t(&conn, QStringLiteral("dolog3"));
        t.setFilter(where, params);
        t.setFiltered(true);
        t.open();
        return t.recordCount();
    }
};

#define OPEN_ENGINE(db)                                                                                           \
    QFETCH(QString, engine);                                                                                      \
    EngineDb db;                                                                                                  \
    if (!db.make(engine, QStringLiteral("zt_") + QString::fromLatin1(QTest::currentTestFunction()).toLower()))      \
        QSKIP("no test server: run through ctest or scripts/pgserver run");

void addTask(Table &t, const QVariant &rovid, const QVariant &datum = {}, const QVariant &kesz = QStringLiteral("N"))
{
    t.insert();
    t.setValue(QStringLiteral("rovid"), rovid);
    t.setValue(QStringLiteral("datum"), datum);
    t.setValue(QStringLiteral("kesz"), kesz);
    t.post();
}

QStringList column(RecordSet &rs, const QString &field)
{
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QVariant v = rs.valueAt(r, field);
        out << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
    }
    return out;
}

} // namespace

class TestDbEngines : public QObject
{
    Q_OBJECT

    static void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }

private Q_SLOTS:
    void valuesRoundTrip_data() { engines(); }
    void valuesRoundTrip()
    {
        OPEN_ENGINE(db);
        {
            Table t(&db.conn);
            UseCatalogue(t, QStringLiteral("dolog3"));
            t.open();
            addTask(t, QStringLiteral("Árvíztűrő tükörfúrógép átvétele"), QDate(2026, 1, 31));
            addTask(t, QStringLiteral(""));     // an empty text stays empty
            addTask(t, QVariant());             // a null one stays null
            addTask(t, QStringLiteral("Ω a kódlapon kívül"), QDate(1999, 12, 31), QVariant());
        }
        Table t(&db.conn);
        UseCatalogue(t, QStringLiteral("dolog3"));
        t.setOrder(QStringLiteral("dolog3"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("dolog3")), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(t.valueAt(0, QStringLiteral("dolog3")).typeId(), QMetaType::Int);
        QCOMPARE(t.valueAt(0, QStringLiteral("datum")).toDate(), QDate(2026, 1, 31));
        QVERIFY(!t.valueAt(1, QStringLiteral("datum")).isValid());
        QCOMPARE(t.valueAt(3, QStringLiteral("datum")).toDate(), QDate(1999, 12, 31));
        QCOMPARE(t.valueAt(0, QStringLiteral("rovids")).toString(), QStringLiteral("ARVIZTURO TUKORFUROG"));
        QCOMPARE(db.count(QStringLiteral("rovid = ?"), {QStringLiteral("")}), 1);
        QCOMPARE(db.count(QStringLiteral("rovid is null")), 1);
        QCOMPARE(db.count(QStringLiteral("kesz is null")), 1);
        // A file keeps its texts in Windows-1250; the server loses no character.
        QCOMPARE(t.valueAt(3, QStringLiteral("rovid")).toString(),
                 engine == QLatin1String("file") ? QStringLiteral("? a kódlapon kívül") : QStringLiteral("Ω a kódlapon kívül"));
        QCOMPARE(NextIdOn(&db.conn, QStringLiteral("dolog3")), 5);
    }

    void filterOrderAndLike_data() { engines(); }
    void filterOrderAndLike()
    {
        OPEN_ENGINE(db);
        Table t(&db.conn);
        UseCatalogue(t, QStringLiteral("dolog3"));
        t.open();
        for (const char *name : {"béla", "Zoltán", "Ábel", "anna", "ÁRVÍZ vége", "_50% kész"})
            addTask(t, QString::fromUtf8(name));
        addTask(t, QStringLiteral("kész"), QDate(2026, 2, 1), QStringLiteral("I"));

        // Sort keys order as bytes, whatever the text's accents and case.
        t.setOrder(QStringLiteral("rovids"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("rovid")),
                 (QStringList{"Ábel", "anna", "ÁRVÍZ vége", "béla", "kész", "Zoltán", "_50% kész"}));

        struct Case { const char *filter; QVariantList params; int rows; };
        const Case cases[] = {
            {"rovid LIKE ?", {QStringLiteral("%árvíz%")}, 1},   // accented letters match either case
            {"rovid like ?", {QStringLiteral("ZOLT%")}, 1},
            {"rovid LIKE ?", {QStringLiteral("b_la")}, 1},
            {"kesz = ? and datum >= ?", {QStringLiteral("I"), QDate(2026, 1, 1)}, 1},
            {"kesz = ?", {QStringLiteral("N")}, 6},
            {"rovid = 'Ábel' or rovid = ?", {QStringLiteral("it's ? here")}, 1},   // quotes and "?" as data
        };
        for (const Case &c : cases)
            QVERIFY2(db.count(QString::fromUtf8(c.filter), c.params) == c.rows, c.filter);

        Query q(&db.conn, QStringLiteral("SELECT rovid FROM dolog3 WHERE dolog3 = :id OR dolog3 = :id + 1 ORDER BY dolog3"));
        q.setParam(QStringLiteral("id"), 2);
        q.open();
        QCOMPARE(column(q, QStringLiteral("rovid")), (QStringList{"Zoltán", "Ábel"}));
    }

    void editDeleteAndOtherDesks_data() { engines(); }
    void editDeleteAndOtherDesks()
    {
        OPEN_ENGINE(db);
        Table t(&db.conn);
        UseCatalogue(t, QStringLiteral("dolog3"));
        t.setOrder(QStringLiteral("dolog3"));
        t.open();
        for (const char *name : {"egy", "kettő", "három"})
            addTask(t, QString::fromUtf8(name));
        t.refresh();

        t.first();
        t.edit();
        t.setValue(QStringLiteral("rovid"), QStringLiteral("első"));
        t.post();

        // Another desk deletes the second row and changes the third.
        Connection other;
        other.setPath(db.address);
        other.open();
        other.executeDirect(QStringLiteral("DELETE FROM dolog3 WHERE dolog3 = 2"));
        other.execute(BoundSql{QStringLiteral("UPDATE dolog3 SET rovid = ? WHERE dolog3 = ?"),
                               {QStringLiteral("máshol"), 3}, {}});
        Table seen(&other, QStringLiteral("dolog3"));
        DeclareFields(seen, QStringLiteral("dolog3"));
        seen.setFilter(QStringLiteral("dolog3 = ?"), {1});
        seen.setFiltered(true);
        seen.open();
        QCOMPARE(seen.value(QStringLiteral("rovid")).toString(), QStringLiteral("első"));

        t.next();
        t.edit();
        t.setValue(QStringLiteral("rovid"), QStringLiteral("elveszne"));
        QVERIFY(errorOf([&] { t.post(); }).contains(QStringLiteral("időközben törölte")));
        t.cancel();

        t.refresh();
        QCOMPARE(column(t, QStringLiteral("rovid")), (QStringList{"első", "máshol"}));
        t.first();
        t.remove();
        QCOMPARE(db.count(QString()), 1);
        // The next identifier is still past every one given.
        QCOMPARE(NextIdOn(&db.conn, QStringLiteral("dolog3")), 4);
    }

    // Posts run the same statement row after row, kept ready by the
    // engine; another desk's new column and the console letting go of the
    // server's statements leave them working.
    void keptPostsFollowTheSchema_data() { engines(); }
    void keptPostsFollowTheSchema()
    {
        OPEN_ENGINE(db);
        Table t(&db.conn);
        UseCatalogue(t, QStringLiteral("dolog3"));
        t.setOrder(QStringLiteral("dolog3"));
        t.open();
        for (const char *name : {"egy", "kettő"})
            addTask(t, QString::fromUtf8(name));
        t.refresh();
        const auto rename = [&](int row, const QString &text) {
            t.setCurrentRow(row);
            t.edit();
            t.setValue(QStringLiteral("rovid"), text);
            t.post();
        };
        rename(0, QStringLiteral("a"));
        rename(1, QStringLiteral("b"));

        Connection other;
        other.setPath(db.address);
        other.open();
        other.executeDirect(QStringLiteral("ALTER TABLE dolog3 ADD COLUMN megjegyzes varchar(20)"));
        rename(0, QStringLiteral("c"));
        if (db.conn.isServer()) {
            db.conn.executeDirect(QStringLiteral("DEALLOCATE ALL"));
            rename(1, QStringLiteral("d"));
            db.conn.beginTransaction();
            db.conn.executeDirect(QStringLiteral("DEALLOCATE ALL"));
            QVERIFY(!errorOf([&] { rename(0, QStringLiteral("elveszne")); }).isEmpty());
            t.cancel();
            db.conn.rollback();
        }
        rename(1, QStringLiteral("e"));
        Table seen(&other, QStringLiteral("dolog3"));
        seen.setOrder(QStringLiteral("dolog3"));
        seen.open();
        QCOMPARE(column(seen, QStringLiteral("rovid")), (QStringList{"c", "e"}));
        QVERIFY(seen.fieldIndex(QStringLiteral("megjegyzes")) >= 0);
    }

    void rowWriter_data() { engines(); }
    void rowWriter()
    {
        OPEN_ENGINE(db);
        Table t(&db.conn, QStringLiteral("dolog3"));
        DeclareFields(t, QStringLiteral("dolog3"));
        t.setOrder(QStringLiteral("rovids"));
        t.open();
        const int n = t.fieldCount();
        auto row = [&](int id, const QString &rovid, const QString &key) {
            QVector<QVariant> v(n);
            v[t.fieldIndex(QStringLiteral("dolog3"))] = id;
            v[t.fieldIndex(QStringLiteral("rovid"))] = rovid;
            v[t.fieldIndex(QStringLiteral("rovids"))] = key;
            v[t.fieldIndex(QStringLiteral("datum"))] = QDate(2026, 3, id);
            return v;
        };
        {
            RowWriter w(t);
            w.append(row(1, QStringLiteral("cékla"), QStringLiteral("CEKLA")));
            const int r = w.append(row(2, QStringLiteral("alma"), QStringLiteral("ALMA")));
            w.update(r, row(2, QStringLiteral("bab"), QStringLiteral("BAB")),
                     (quint64(1) << t.fieldIndex(QStringLiteral("rovid"))) | (quint64(1) << t.fieldIndex(QStringLiteral("rovids"))));
            w.finish();
        }
        QCOMPARE(column(t, QStringLiteral("rovid")), (QStringList{"bab", "cékla"}));
        t.refresh();
        QCOMPARE(column(t, QStringLiteral("rovid")), (QStringList{"bab", "cékla"}));
        QCOMPARE(t.valueAt(1, QStringLiteral("datum")).toDate(), QDate(2026, 3, 1));
    }

    // Another desk's commit is pushed to this one; its own writes are not
    // told back to it, and nothing arrives before the commit.
    void serverPushesOtherDesksChanges()
    {
        const QString engine = QStringLiteral("server");
        EngineDb db;
        if (!db.make(engine, QStringLiteral("zt_push")))
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        Connection other;
        other.setPath(db.address);
        other.open();
        QStringList told;
        QObject receiver;
        connect(&TableChanges::instance(), &TableChanges::changed, &receiver,
                [&told](const QString &table, const QObject *) { told << table; });

        other.beginTransaction();
        other.execute(BoundSql{QStringLiteral("INSERT INTO dolog3 (dolog3, rovid) VALUES (?, ?)"), {1, QStringLiteral("máshol")}, {}});
        QTest::qWait(200);
        QVERIFY(told.isEmpty());
        other.commit();
        QTRY_COMPARE_WITH_TIMEOUT(told, QStringList{QStringLiteral("dolog3")}, 1000);

        // This desk's own write (reading it back as well) tells nobody here.
        told.clear();
        db.conn.execute(BoundSql{QStringLiteral("UPDATE ugyfel SET ugyfel_nev = ? WHERE ugyfel = ?"), {QStringLiteral("x"), 1}, {}});
        QCOMPARE(db.count(QString()), 1);
        QTest::qWait(300);
        QCOMPARE(told, QStringList{QStringLiteral("ugyfel")});   // from the other desk's session only
    }

    // An office moves to the server and back: every row comes back as it
    // was; a value the server's column cannot hold stops the copy whole.
    void copyToServerAndBack()
    {
        const QString engine = QStringLiteral("server");
        EngineDb file;
        file.make(QStringLiteral("file"), QString());
        {
            Table t(&file.conn);
            UseCatalogue(t, QStringLiteral("dolog3"));
            t.open();
            addTask(t, QStringLiteral("Árvíztűrő"), QDate(2026, 5, 4));
            addTask(t, QStringLiteral(""));
            addTask(t, QVariant(), QVariant(), QVariant());
        }
        file.conn.executeDirect(QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (1, 'Kovács Bt.')"));
        // More customers than one statement of the copy takes, in an order
        // their identifiers do not follow.
        file.conn.executeDirect(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 251) "
            "INSERT INTO ugyfel (ugyfel, ugyfel_nev) SELECT (i * 37) % 1000, 'Ügyfél ' || i FROM n"));
        const QString dump = QStringLiteral("SELECT dolog3, datum, rovid, kesz, rovids FROM dolog3 ORDER BY dolog3");
        const QString customers = QStringLiteral("SELECT ugyfel, ugyfel_nev FROM ugyfel ORDER BY rowid");

        if (pgtest::baseAddress().isEmpty())
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        Connection server;
        server.setPath(pgtest::freshDatabase(QStringLiteral("zt_copy")));
        CopyDatabase(file.conn, server, fileSchema());
        QTemporaryDir back;
        Connection copy;
        copy.setPath(back.filePath(QStringLiteral("vissza.sqb")));
        CopyDatabase(server, copy, fileSchema());
        for (Connection *c : {&server, &copy}) {
            Query a(&file.conn, dump), b(c, dump);
            a.open();
            b.open();
            for (const QString &f : {QStringLiteral("dolog3"), QStringLiteral("datum"), QStringLiteral("rovid"),
                                     QStringLiteral("kesz"), QStringLiteral("rovids")})
                QCOMPARE(column(b, f), column(a, f));
            Query c1(&file.conn, customers), c2(c, customers);
            c1.open();
            c2.open();
            QCOMPARE(c2.recordCount(), 251);
            for (const QString &f : {QStringLiteral("ugyfel"), QStringLiteral("ugyfel_nev")})
                QCOMPARE(column(c2, f), column(c1, f));
        }
        copy.close();
        // The file written back holds Windows-1250 bytes, as read by SQLite itself.
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(back.filePath(QStringLiteral("vissza.sqb")).toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rovid, typeof(dolog3) FROM dolog3 WHERE dolog3 = 1", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QByteArray("\xC1rv\xEDzt\xFBr\xF5"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), QByteArray("integer"));
        sqlite3_finalize(st);
        sqlite3_close(raw);

        file.conn.executeDirect(QStringLiteral("UPDATE dolog3 SET fontos = 'sok' WHERE dolog3 = 2"));
        Connection second;
        second.setPath(pgtest::freshDatabase(QStringLiteral("zt_copy2")));
        const QString message = errorOf([&] { CopyDatabase(file.conn, second, fileSchema()); });
        QVERIFY2(message.startsWith(QStringLiteral("dolog3 tábla 2. sora, fontos oszlop: 'sok'")), qPrintable(message));
        Query tables(&second, QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = 'public'"));
        tables.open();
        QCOMPARE(tables.value(QStringLiteral("n")).toInt(), 0);
    }

    // A file marked UTF-8 in its header (a server's restore copy) is read as
    // UTF-8 by any connection, and the connection's next file as it is set
    // again. Copied into a Windows-1250 file, its texts are kept, or the copy
    // stops at the first letter the file cannot hold.
    void utf8FileAndWindows1250Copies()
    {
        QTemporaryDir dir;
        const QString marked = dir.filePath(QStringLiteral("szerver-masolat.sqb"));
        {
            Connection w;
            w.setPath(marked);
            w.encoding = Encoding::Utf8;
            w.open();
            MarkTextEncodingUtf8(w.handle());
            w.executeDirect(fileSchema());
            w.execute({QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (1, ?)"), {QStringLiteral("Árvíztűrő Kft.")}});
        }
        Connection r;
        r.setPath(marked);
        r.open();
        QCOMPARE(r.encoding, Encoding::Utf8);
        auto names = [](Connection &c) {
            Query q(&c, QStringLiteral("SELECT ugyfel_nev FROM ugyfel ORDER BY ugyfel"));
            q.open();
            return column(q, QStringLiteral("ugyfel_nev"));
        };
        QCOMPARE(names(r), QStringList{QStringLiteral("Árvíztűrő Kft.")});

        const QString kept = dir.filePath(QStringLiteral("ablak.sqb"));
        {
            Connection narrow;
            narrow.setPath(kept);
            CopyDatabase(r, narrow, fileSchema());
        }
        {
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(kept).constData(), &raw), SQLITE_OK);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw, "SELECT ugyfel_nev FROM ugyfel", -1, &st, nullptr);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QByteArray("\xC1rv\xEDzt\xFBr\xF5 Kft."));
            sqlite3_finalize(st);
            sqlite3_close(raw);
        }

        r.execute({QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (2, ?)"), {QStringLiteral("Øresund ApS")}});
        Connection refused;
        refused.setPath(dir.filePath(QStringLiteral("nem.sqb")));
        const QString message = errorOf([&] { CopyDatabase(r, refused, fileSchema()); });
        QVERIFY2(message.startsWith(QStringLiteral("ugyfel tábla 2. sora, ugyfel_nev oszlop: 'Øresund ApS'")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("„Ø”")), qPrintable(message));
        Query tables(&refused, QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master"));
        tables.open();
        QCOMPARE(tables.value(QStringLiteral("n")).toInt(), 0);

        // The next file of the same connection is read as set again.
        r.close();
        QCOMPARE(r.encoding, Encoding::Standard);
        r.setPath(kept);
        r.open();
        QCOMPARE(r.encoding, Encoding::Standard);
        QCOMPARE(names(r), QStringList{QStringLiteral("Árvíztűrő Kft.")});
    }

    // A copy of the server goes back into it whole, and the other desks
    // hear of it; a copy the server cannot take leaves it as it was.
    void restoreIntoServer()
    {
        const QString engine = QStringLiteral("server");
        EngineDb db;
        if (!db.make(engine, QStringLiteral("zt_restore")))
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        {
            Table t(&db.conn);
            UseCatalogue(t, QStringLiteral("dolog3"));
            t.open();
            addTask(t, QStringLiteral("Árvíztűrő"), QDate(2026, 5, 4));
            addTask(t, QStringLiteral(""));
            addTask(t, QVariant(), QVariant(), QVariant());
        }
        db.conn.executeDirect(QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (1, 'Kovács Bt.')"));
        const QString dump = QStringLiteral("SELECT dolog3, datum, rovid, kesz FROM dolog3 ORDER BY dolog3");
        auto rows = [&](Connection &c) {
            Query q(&c, dump);
            q.open();
            QStringList out;
            for (const QString &f : {QStringLiteral("dolog3"), QStringLiteral("datum"), QStringLiteral("rovid"), QStringLiteral("kesz")})
                out << column(q, f).join(QLatin1Char('|'));
            return out;
        };
        const QStringList before = rows(db.conn);
        QTemporaryDir dir;
        Connection copy;
        copy.setPath(dir.filePath(QStringLiteral("masolat.sqb")));
        CopyDatabase(db.conn, copy, FileSchema());

        db.conn.executeDirect(QStringLiteral("UPDATE dolog3 SET rovid = 'rossz' WHERE dolog3 = 1; "
                                             "DELETE FROM dolog3 WHERE dolog3 = 2; DELETE FROM ugyfel; "
                                             "INSERT INTO dolog3 (dolog3, rovid) VALUES (9, 'új')"));
        const QStringList changed = rows(db.conn);
        QVERIFY(changed != before);

        Connection other;   // another desk, watching
        other.setPath(db.address);
        other.open();
        QStringList told;
        QObject receiver;
        connect(&TableChanges::instance(), &TableChanges::changed, &receiver,
                [&told](const QString &table, const QObject *) { told << table; });
        RestoreDatabase(copy, db.conn);
        QCOMPARE(rows(db.conn), before);
        QCOMPARE(rows(other), before);
        Query customers(&other, QStringLiteral("SELECT ugyfel_nev FROM ugyfel"));
        customers.open();
        QCOMPARE(column(customers, QStringLiteral("ugyfel_nev")), QStringList{QStringLiteral("Kovács Bt.")});
        QTRY_VERIFY_WITH_TIMEOUT(told.contains(QStringLiteral("dolog3")) && told.contains(QStringLiteral("ugyfel")), 1000);

        // A value the server's column cannot hold, met after every table was emptied.
        db.conn.executeDirect(QStringLiteral("UPDATE dolog3 SET rovid = 'rossz' WHERE dolog3 = 1"));
        const QStringList current = rows(db.conn);
        copy.executeDirect(QStringLiteral("UPDATE dolog3 SET fontos = 'sok' WHERE dolog3 = 3"));
        const QString message = errorOf([&] { RestoreDatabase(copy, db.conn); });
        QVERIFY2(message.startsWith(QStringLiteral("dolog3 tábla 3. sora, fontos oszlop: 'sok'")), qPrintable(message));
        QVERIFY(!db.conn.inTransaction());
        QCOMPARE(rows(db.conn), current);
        QCOMPARE(rows(other), current);
        Query still(&other, QStringLiteral("SELECT COUNT(*) AS n FROM ugyfel"));
        still.open();
        QCOMPARE(still.value(QStringLiteral("n")).toInt(), 1);

        // Nor does it run inside a transaction it would close.
        db.conn.beginTransaction();
        QVERIFY(errorOf([&] { RestoreDatabase(copy, db.conn); }).contains(QStringLiteral("tranzakció")));
        db.conn.rollback();
    }

    void serverDialect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("values");
        QTest::newRow("places") << "select * from t where a = ? and b = ?" << "select * from t where a = $1 and b = $2" << 2;
        QTest::newRow("quoted") << "select '?', \"a?\" from t where a = ? -- ?\n" << "select '?', \"a?\" from t where a = $1 -- ?\n" << 1;
        QTest::newRow("named") << "x = :id or y = :ID or z = :other" << "x = $1 or y = $1 or z = $2" << 2;
        QTest::newRow("cast") << "select a::integer from t" << "select a::integer from t" << 0;
        QTest::newRow("is value") << "where cast(a as text) is ? and b is null" << "where cast(a as text) IS NOT DISTINCT FROM $1 and b IS null" << 1;
        // A file's LIKE has no escape character unless one is named.
        QTest::newRow("like") << "where a like ? and b NOT LIKE 'x'" << "where a ILIKE $1 ESCAPE '' and b NOT ILIKE 'x' ESCAPE ''" << 1;
        QTest::newRow("like pattern expression")
            << "where (a like '%' || ? || '%') or f(b like lower(c)::text, 1) = ? or d like 'x' escape '!' or e like any (?)"
            << "where (a ILIKE '%' || $1 || '%' ESCAPE '') or f(b ILIKE lower(c)::text ESCAPE '', 1) = $2 "
               "or d ILIKE 'x' escape '!' or e ILIKE any ($3)" << 3;
        QTest::newRow("like in case") << "case when a like :p then 1 else 0 end = 1 order by 1"
                                      << "case when a ILIKE $1 ESCAPE '' then 1 else 0 end = 1 order by 1 NULLS FIRST" << 1;
        // "COLLATE hungarian" in an ORDER BY: the folded key, then the text.
        // A column number stands for its select-list expression; a query
        // that orders only by what it lists (DISTINCT, UNION) is ordered
        // from outside; what cannot be keyed stays bytes, and a number
        // stays a number (with COLLATE the server would read an integer).
        QTest::newRow("collate number alone") << "order by 1 collate hungarian" << "order by 1 NULLS FIRST" << 0;
        QTest::newRow("collate name")
            << "select a, b from t order by a collate hungarian desc, b"
            << "select a, b from t order by zentavo_sortkey(a) COLLATE \"C\" desc NULLS LAST, a COLLATE \"C\" desc NULLS LAST, "
               "b NULLS FIRST" << 0;
        QTest::newRow("collate number")
            << "select x, coalesce(k, '') as k from t order by x, 2 collate hungarian"
            << "select x, coalesce(k, '') as k from t order by x NULLS FIRST, zentavo_sortkey(coalesce(k, '')) COLLATE \"C\" NULLS FIRST, "
               "(coalesce(k, '')) COLLATE \"C\" NULLS FIRST" << 0;
        QTest::newRow("collate output name")
            << "select t.a || ? as k from t order by k collate hungarian"
            << "select t.a || $1 as k from t order by zentavo_sortkey(t.a || $1) COLLATE \"C\" NULLS FIRST, "
               "(t.a || $1) COLLATE \"C\" NULLS FIRST" << 1;
        QTest::newRow("collate distinct")
            << "SELECT DISTINCT COALESCE(kategoria, '') AS kategoria FROM termek ORDER BY 1 COLLATE hungarian;"
            << "SELECT * FROM (SELECT DISTINCT COALESCE(kategoria, '') AS kategoria FROM termek) AS zentavo_rendezett "
               "ORDER BY zentavo_sortkey(zentavo_rendezett.kategoria) COLLATE \"C\" NULLS FIRST, "
               "zentavo_rendezett.kategoria COLLATE \"C\" NULLS FIRST;" << 0;
        QTest::newRow("collate union")
            << "select a as k from t union select b from u order by k collate hungarian limit ?"
            << "SELECT * FROM (select a as k from t union select b from u) AS zentavo_rendezett order by "
               "zentavo_sortkey(zentavo_rendezett.k) COLLATE \"C\" NULLS FIRST, zentavo_rendezett.k COLLATE \"C\" NULLS FIRST limit $1" << 1;
        QTest::newRow("collate inner query")
            << "select * from (select distinct k from t order by 1 collate hungarian) where k = ?"
            << "select * from (SELECT * FROM (select distinct k from t) AS zentavo_rendezett order by "
               "zentavo_sortkey(zentavo_rendezett.k) COLLATE \"C\" NULLS FIRST, zentavo_rendezett.k COLLATE \"C\" NULLS FIRST) "
               "where k = $1" << 1;
        QTest::newRow("collate outside the union")
            << "select k from (select distinct k from t union select '' as k) as q order by k collate hungarian"
            << "select k from (select distinct k from t union select '' as k) as q order by zentavo_sortkey(k) COLLATE \"C\" "
               "NULLS FIRST, k COLLATE \"C\" NULLS FIRST" << 0;
        QTest::newRow("collate distinct unnamed")
            << "select distinct lower(a) from t order by 1 collate hungarian desc"
            << "select distinct lower(a) from t order by 1 desc NULLS LAST" << 0;
        QTest::newRow("collate no order") << "where a = 'x' collate hungarian" << "where a = 'x' collate \"C\"" << 0;
        // NULLs come first as in a file, last when descending, unless the
        // statement says; ORDER BY inside a function or a window too.
        QTest::newRow("nulls")
            << "select a from (select a from t order by b desc limit 3) order by a, c nulls last"
            << "select a from (select a from t order by b desc NULLS LAST limit 3) order by a NULLS FIRST, c nulls last" << 0;
        QTest::newRow("nulls in calls")
            << "select string_agg(a, ',' order by f(a, b)), row_number() over (order by d rows between 1 preceding and current row) from t"
            << "select string_agg(a, ',' order by f(a, b) NULLS FIRST), row_number() over (order by d NULLS FIRST rows between 1 "
               "preceding and current row) from t" << 0;
        QTest::newRow("today") << "where d < date('now', 'localtime') and date(d)" << "where d < CURRENT_DATE and date(d)" << 0;
        QTest::newRow("body") << "as $$ begin x := y like z; end $$" << "as $$ begin x := y like z; end $$" << 0;
    }
    void serverDialect()
    {
        QFETCH(QString, sql);
        QFETCH(QString, server);
        QFETCH(int, values);
        const ServerSql out = toServerSql(BoundSql{sql, {1, 2}, {{QStringLiteral(":id"), 7}}});
        QCOMPARE(out.text, server);
        QCOMPARE(out.values.size(), values);
        QVERIFY(toServerSql(BoundSql{QStringLiteral("BEGIN IMMEDIATE"), {}, {}}).lockForWrite);
        QVERIFY(!toServerSql(BoundSql{QStringLiteral("begin transaction;"), {}, {}}).lockForWrite);
        // A database without the sort-key function orders by bytes.
        QCOMPARE(toServerSql(BoundSql{QStringLiteral("select distinct a from t order by 1 collate hungarian, a collate hungarian"), {}, {}},
                             false).text,
                 QStringLiteral("select distinct a from t order by 1 NULLS FIRST, a collate \"C\" NULLS FIRST"));
    }

    // Lists ordered "COLLATE hungarian" come alike from a file and from a
    // server: by the folded key, ties by the text. The statements are the
    // note categories' and the product categories' (a union ordered from
    // outside; DISTINCT ordered by a column number).
    void hungarianOrder_data() { engines(); }
    void hungarianOrder()
    {
        OPEN_ENGINE(db);
        const QVariantList texts{QStringLiteral("Ügyfél"), QStringLiteral("ügy"), QStringLiteral("Alma"), QStringLiteral("Álom"),
                                 QStringLiteral("alma"), QStringLiteral("Zebra"), QStringLiteral(""), QStringLiteral("Őr"),
                                 QStringLiteral("Ö"), QStringLiteral("ß"), QStringLiteral("Zebra"), QVariant()};
        for (int i = 0; i < texts.size(); ++i) {
            db.conn.execute(BoundSql{QStringLiteral("INSERT INTO jegyzet (jegyzet, kategoria) VALUES (?, ?)"), {i + 1, texts[i]}, {}});
            db.conn.execute(BoundSql{QStringLiteral("INSERT INTO termek (termek, kategoria) VALUES (?, ?)"), {i + 1, texts[i]}, {}});
        }
        const QStringList expected{"", "Alma", "alma", "Álom", "Ö", "Őr", "ügy", "Ügyfél", "Zebra", "ß"};
        const QString notes = QStringLiteral(
            "SELECT kategoria FROM (\nSELECT DISTINCT kategoria\nFROM jegyzet\nWHERE (kategoria IS NOT NULL) AND (kategoria <> '')\n"
            "UNION\nSELECT\n'' AS kategoria\n) AS k\nORDER BY kategoria COLLATE hungarian;");
        const QString products =
            QStringLiteral("SELECT DISTINCT COALESCE(kategoria, '') AS kategoria FROM termek ORDER BY 1 COLLATE hungarian;");
        for (const QString &sql : {notes, products}) {
            Query q(&db.conn, sql);
            q.open();
            QCOMPARE(column(q, QStringLiteral("kategoria")), expected);
        }
        Query down(&db.conn, QStringLiteral("SELECT kategoria FROM termek WHERE kategoria IS NOT NULL ORDER BY kategoria COLLATE hungarian DESC"));
        down.open();
        QStringList reversed;
        for (auto it = expected.rbegin(); it != expected.rend(); ++it)
            reversed << *it;
        reversed.insert(1, QStringLiteral("Zebra"));   // listed twice here
        QCOMPARE(column(down, QStringLiteral("kategoria")), reversed);

        // NULL comes before every value, and last when descending, on both.
        Query nulls(&db.conn, QStringLiteral("SELECT termek FROM termek WHERE termek IN (5, 7, 12) ORDER BY kategoria"));
        nulls.open();
        QCOMPARE(column(nulls, QStringLiteral("termek")), (QStringList{"12", "7", "5"}));
        Query nullsDown(&db.conn, QStringLiteral("SELECT termek FROM termek WHERE termek IN (5, 7, 12) ORDER BY kategoria DESC"));
        nullsDown.open();
        QCOMPARE(column(nullsDown, QStringLiteral("termek")), (QStringList{"5", "7", "12"}));
        Table ordered(&db.conn, QStringLiteral("termek"));
        ordered.setOrder(QStringLiteral("kategoria"));
        ordered.setFilter(QStringLiteral("termek in (5, 7, 12)"));
        ordered.setFiltered(true);
        ordered.open();
        QCOMPARE(ordered.textAt(0, ordered.fieldIndex(QStringLiteral("termek"))), QStringLiteral("12"));
    }

    // The server's sort key is the program's, for every character of the
    // Basic Multilingual Plane; a database whose function was made by other
    // rules gets it made again when a desk connects.
    void serverSortKeyIsTheProgramsOwn()
    {
        EngineDb db;
        if (!db.make(QStringLiteral("server"), QStringLiteral("zt_sortkey")))
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        QString all;
        for (char32_t cp = 1; cp <= 0xFFFF; ++cp)
            if (cp < 0xD800 || cp > 0xDFFF)
                all += QChar(char16_t(cp));
        const auto serverKey = [](Connection &c, const QString &text) {
            auto cursor = c.query(BoundSql{QStringLiteral("SELECT zentavo_sortkey(?)"), {text}, {}});
            return cursor->next() ? QString::fromUtf8(cursor->data(0), cursor->size(0)) : QStringLiteral("<no row>");
        };
        QCOMPARE(serverKey(db.conn, all), foldSortKey(all));
        QCOMPARE(serverKey(db.conn, QStringLiteral("Árvíztűrő tükörfúrógép")), QStringLiteral("ARVIZTURO TUKORFUROGEP"));

        db.conn.executeDirect(QStringLiteral(
            "CREATE OR REPLACE FUNCTION zentavo_sortkey(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT t $$;"
            "CREATE OR REPLACE FUNCTION zentavo_sortkey_version() RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT 'régi' $$;"));
        QCOMPARE(serverKey(db.conn, QStringLiteral("ág")), QStringLiteral("ág"));
        Connection desk;
        desk.setPath(db.address);
        desk.open();
        QCOMPARE(serverKey(desk, QStringLiteral("ág")), QStringLiteral("AG"));
    }

    void serverAddresses()
    {
        QVERIFY(isServerAddress(QStringLiteral("postgresql://iroda@szerver/zentavo")));
        QVERIFY(isServerAddress(QStringLiteral("  host=/tmp dbname=zentavo")));
        QVERIFY(isServerAddress(QStringLiteral("dbname=zentavo")));
        QVERIFY(!isServerAddress(QStringLiteral("C:\\Zentavo\\Zentavo.sqb")));
        QVERIFY(!isServerAddress(QStringLiteral("/home/iroda/host=1.sqb")));
        // What goes to the ini file never holds a password.
        const std::pair<const char *, const char *> stripped[] = {
            {"postgresql://iroda:titok@szerver/zentavo", "postgresql://iroda@szerver/zentavo"},
            {"postgresql://iroda@szerver/zentavo?password=titok&sslmode=require", "postgresql://iroda@szerver/zentavo?sslmode=require"},
            {"postgresql://iroda@szerver/zentavo?password=titok", "postgresql://iroda@szerver/zentavo"},
            {"host=szerver password='ti tok' dbname=zentavo", "host=szerver dbname=zentavo"},
            {"host=szerver dbname=zentavo password=titok", "host=szerver dbname=zentavo"},
            {"C:\\Zentavo\\password=1.sqb", "C:\\Zentavo\\password=1.sqb"},
        };
        for (const auto &[address, kept] : stripped)
            QCOMPARE(addressWithoutPassword(QString::fromLatin1(address)), QString::fromLatin1(kept));
        Connection c;
        c.setPath(QStringLiteral("postgresql://iroda@szerver/zentavo?host=/run/postgresql"));
        QCOMPARE(c.fullPath(), QStringLiteral("postgresql://iroda@szerver/zentavo?host=/run/postgresql"));
        QCOMPARE(c.dialect(), QStringLiteral("PostgreSQL"));
    }

    void serverStartMessages()
    {
        const QString base = pgtest::baseAddress();
        if (base.isEmpty())
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        auto messageFor = [](const QString &address) {
            Connection c;
            c.setPath(address);
            return errorOf([&] { c.open(); });
        };
        QString missing = base;
        missing.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=nincs_ilyen"));
        QVERIFY2(messageFor(missing).startsWith(QStringLiteral("Nem létező adatbázis")), qPrintable(messageFor(missing)));
        const QString unreachable = QStringLiteral("host=/nonexistent/zentavo dbname=zentavo connect_timeout=2");
        QVERIFY2(messageFor(unreachable).startsWith(QStringLiteral("Az adatbázis-kiszolgáló nem érhető el")),
                 qPrintable(messageFor(unreachable)));
    }
};

QTEST_GUILESS_MAIN(TestDbEngines)
#include "test_db_engines.moc"
