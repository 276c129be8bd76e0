// The widget-free helpers as headless tools use them: no QApplication, and
// the test links zentavo_helpers_core alone (no Qt Gui or Widgets). Table
// watching over real record sets on one connection.

#include "app/helpers/core/common.h"
#include "app/helpers/core/mounts.h"
#include "app/helpers/core/tablewatch.h"
#include "tests/db/dbfixture.h"

#include "db/recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCore : public QObject
{
    Q_OBJECT

    static void fill(DbFixture &db)
    {
        db.exec(QStringLiteral("CREATE TABLE termek (termek integer, termek_nev varchar(50))"));
        db.exec(QStringLiteral("INSERT INTO termek VALUES (1, 'Alma'), (2, 'Barack'), (3, 'Citrom')"));
    }

private Q_SLOTS:
    // A folder the table of file systems puts on a share of its own, while
    // nothing is mounted there: the share is named. A mounted one, a folder
    // the table does not name, or a neighbour sharing the name's start is not.
    void unmountedShareIsFound()
    {
        QTemporaryDir dir;
        const QString share = dir.filePath(QStringLiteral("iroda megosztas"));
        QVERIFY(QDir().mkpath(share + QStringLiteral("/adat")));
        QVERIFY(QDir().mkpath(share + QStringLiteral("-regi")));
        const QString table = dir.filePath(QStringLiteral("fstab"));
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# <file system> <mount point> <type> <options> <dump> <pass>\n"
                   "UUID=0a1b / ext4 errors=remount-ro 0 1\n"
                   "/dev/sdb2 none swap sw 0 0\n"
                   "proc /proc proc defaults 0 0\n"
                   "//szerver/iroda\t" + QFile::encodeName(share).replace(" ", "\\040")
                   + "  cifs credentials=/etc/iroda.cred,noauto 0 0\n");
        file.close();
        QCOMPARE(UnmountedShareOf(share + QStringLiteral("/adat"), table), share);
        QCOMPARE(UnmountedShareOf(share, table), share);
        QCOMPARE(UnmountedShareOf(share + QStringLiteral("-regi"), table), QString());
        QCOMPARE(UnmountedShareOf(dir.path(), table), QString());
        QCOMPARE(UnmountedShareOf(QStringLiteral("/proc/self"), table), QString());
        QCOMPARE(UnmountedShareOf(share, dir.filePath(QStringLiteral("nincs"))), QString());
    }

    void noWidgetsNeeded()
    {
        QVERIFY(QCoreApplication::instance());
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    }

    // A watched list reloads on another record set's write, keeps its order
    // and current row, moves to the row in the place of one that went, and
    // leaves a row being edited alone.
    void watchedListFollowsWrites()
    {
        DbFixture db;
        fill(db);
        zdb::Table view(&db.conn, QStringLiteral("termek"));
        view.setOrder(QStringLiteral("termek_nev"));
        view.open();
        QVERIFY(view.locate(QStringLiteral("termek"), 2));
        RefreshOnTableChange(&view);

        zdb::Table writer(&db.conn, QStringLiteral("termek"));
        writer.open();
        QVERIFY(writer.locate(QStringLiteral("termek"), 1));
        writer.edit();
        writer.setValue(QStringLiteral("termek_nev"), QStringLiteral("Zab"));
        writer.post();
        QCOMPARE(CurrentRowInt(&view, QStringLiteral("termek")), 2);
        QCOMPARE(view.currentRow(), 0);   // "Alma" became "Zab" and went last
        view.setCurrentRow(2);
        QCOMPARE(CurrentRowText(&view, QStringLiteral("termek_nev")), QStringLiteral("Zab"));

        view.setCurrentRow(1);   // Citrom
        QVERIFY(writer.locate(QStringLiteral("termek"), 3));
        writer.remove();
        QCOMPARE(view.recordCount(), 2);
        QCOMPARE(CurrentRowText(&view, QStringLiteral("termek_nev")), QStringLiteral("Zab"));

        view.edit();
        view.setValue(QStringLiteral("termek_nev"), QStringLiteral("Mandula"));
        QVERIFY(writer.locate(QStringLiteral("termek"), 2));
        writer.edit();
        writer.setValue(QStringLiteral("termek_nev"), QStringLiteral("Dinnye"));
        writer.post();
        QVERIFY(view.isEditing());
        QCOMPARE(CurrentRowText(&view, QStringLiteral("termek_nev")), QStringLiteral("Mandula"));
        view.cancel();
    }

    // A record set nobody watches keeps what it read.
    void unwatchedListStays()
    {
        DbFixture db;
        fill(db);
        zdb::Table view(&db.conn, QStringLiteral("termek"));
        view.open();
        zdb::Table writer(&db.conn, QStringLiteral("termek"));
        writer.open();
        writer.remove();
        QCOMPARE(view.recordCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
