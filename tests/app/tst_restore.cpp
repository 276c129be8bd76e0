// Restore copies: taken, kept, listed and restored; the start-up check of a
// damaged database.

#include "tests/app/appfixture.h"

#include "app/restoredialog.h"
#include "app/settingsdialog.h"
#include "app/helpers/core/restorecopies.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/recordset.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

QString storedNote(const QString &db)
{
    return testenv::storedValue(db, QStringLiteral("SELECT rovid FROM jegyzet WHERE jegyzet=1")).toString();
}

// Overwrites bytes inside the second page, where the first table's rows live.
void damage(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    QVERIFY(all.size() > 8192);
    for (qint64 at = 4096; at < all.size(); at += 4096) {
        f.seek(at);
        f.write(QByteArray(64, '\x5a'));
    }
}

// A copy as an earlier run left it: the database file and its record,
// written here by hand.
QString plantCopy(const QString &source, const QString &database, quint32 identity, qint64 serial,
                  const QDateTime &taken, const char *cause, bool sound)
{
    const QString folder = RestoreCopyFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Zentavo-%1-%2-%3.sqb")
                                                   .arg(taken.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                                   .arg(serial)
                                                   .arg(QLatin1String(cause)));
    QFile::remove(path);
    if (!QFile::copy(source, path))
        return {};
    QFile record(path + QStringLiteral(".ini"));
    if (!record.open(QIODevice::WriteOnly))
        return {};
    record.write("database=" + database.toUtf8() + "\nidentity=" + QByteArray::number(identity) + "\nserial="
                 + QByteArray::number(serial) + "\ntaken=" + taken.toUTC().toString(Qt::ISODate).toUtf8()
                 + "\ncause=" + cause + "\nsound=" + (sound ? "1" : "0") + "\nfindings=ok\n");
    return path;
}

int countOf(const QList<RestoreCopy> &copies, bool daily, int sound = -1)
{
    return int(std::count_if(copies.cbegin(), copies.cend(), [&](const RestoreCopy &c) {
        return (c.cause == CopyCause::Daily) == daily && (sound < 0 || c.sound == bool(sound));
    }));
}

// The identity in a file's header, read here without the program's code.
quint32 headerIdentity(const QString &path)
{
    const QByteArray h = testenv::fileBytes(path).left(100);
    return h.size() < 100 ? 0 : qFromBigEndian<quint32>(h.constData() + 68);
}

// The permission bits of a file, read without Qt.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A file with a day-old time, as a program killed yesterday left it.
void leaveBehind(const QString &path, bool old)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();
    if (old)
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
}

// The first column of the first row, as UTF-8 text, read by SQLite itself.
QString storedUtf8(const QString &db, const char *sql)
{
    sqlite3 *raw = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return value;
}

// A database large enough for damage() to hit its rows.
QString manyNotes(const QString &first)
{
    QString values = QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, '%1');").arg(first);
    for (int i = 2; i <= 400; ++i)
        values += QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid, szoveg) VALUES (%1, 'jegyzet %1', '%2');")
                      .arg(i).arg(QString(300, QLatin1Char('x')));
    return values;
}

QString takeCopy(const QString &dbPath, CopyCause cause = CopyCause::Import)
{
    zdb::Connection db;
    db.setPath(dbPath);
    db.open();
    const QString copy = MakeRestoreCopy(&db, cause);
    db.close();
    return copy;
}

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initAppTests(); }

    void copiesAreTakenNamedAndKept()
    {
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'első');"));
        zdb::Connection db;
        db.setPath(f.dbPath());
        db.open();
        QCOMPARE(headerIdentity(f.dbPath()), 0u);
        const QString copy = MakeRestoreCopy(&db, CopyCause::Import);
        QCOMPARE(QFileInfo(copy).absolutePath(), QDir(f.path(QStringLiteral("Backup"))).absolutePath());
        QVERIFY(QFileInfo(copy).fileName().endsWith(QStringLiteral("-import.sqb")));
        QCOMPARE(storedNote(copy), QStringLiteral("első"));
        QVERIFY(!QFile::exists(copy + QStringLiteral(".part")));
        // The database got its identity once, and the copy carries it.
        const quint32 identity = headerIdentity(f.dbPath());
        QVERIFY(identity != 0);
        QCOMPARE(headerIdentity(copy), identity);
        QCOMPARE(RestoreCopies().first().identity, identity);
        QVERIFY(RestoreCopies().first().sound);
        MakeRestoreCopy(&db, CopyCause::Sql);
        QCOMPARE(headerIdentity(f.dbPath()), identity);

        // The newest ten event copies stay; daily copies are counted apart.
        for (int i = 0; i < 10; ++i)
            MakeRestoreCopy(&db, i % 2 ? CopyCause::Sql : CopyCause::Restore);
        MakeDailyCopy(&db);
        MakeDailyCopy(&db);   // one a day
        QList<RestoreCopy> copies = RestoreCopies();
        QCOMPARE(copies.size(), 11);
        QCOMPARE(countOf(copies, true), 1);
        QVERIFY(!QFile::exists(copy));   // the oldest event copy went ...
        QVERIFY(!QFile::exists(copy + QStringLiteral(".ini")));   // ... with its record
        for (int i = 1; i < copies.size(); ++i)
            QVERIFY(copies[i - 1].serial > copies[i].serial);

        // Daily copies: the newest seven, and one a week (the week's newest)
        // for the last nine weeks.
        const QDate today = QDate::currentDate();
        for (int day = 1; day <= 70; ++day)
            QVERIFY(!plantCopy(f.dbPath(), f.dbPath(), identity, -day,
                               QDateTime(today.addDays(-day), QTime(12, 0)), "napi", true).isEmpty());
        MakeDailyCopy(&db);   // today's copy is there: only the old ones go
        QSet<int> kept;
        for (const RestoreCopy &c : RestoreCopies())
            if (c.cause == CopyCause::Daily)
                kept.insert(int(c.taken.date().daysTo(today)));
        QSet<int> expected;
        for (int day = 0; day <= 70; ++day)
            if (day <= 6 || (day <= 63 && today.addDays(-day).dayOfWeek() == Qt::Sunday))
                expected.insert(day);
        QCOMPARE(kept, expected);
        db.close();
    }

    void clockGoingBackPrunesTheOldCopies()
    {
        // Copies are ordered as they were taken, whatever their time says:
        // ten copies "from the future" are older than the one taken now.
        AppFixture f;
        f.makeDb();
        zdb::Connection db;
        db.setPath(f.dbPath());
        db.open();
        const QString first = MakeRestoreCopy(&db, CopyCause::Import);
        const quint32 identity = headerIdentity(f.dbPath());
        QStringList future;
        for (int i = 0; i < 10; ++i)
            future << plantCopy(f.dbPath(), f.dbPath(), identity, 10 + i,
                                QDateTime::currentDateTime().addSecs(3600 * (i + 1)), "sql", true);
        QFile::remove(first);
        QFile::remove(first + QStringLiteral(".ini"));
        const QString now = MakeRestoreCopy(&db, CopyCause::Import);
        QVERIFY(QFile::exists(now));
        QCOMPARE(RestoreCopies().first().path, QFileInfo(now).absoluteFilePath());
        QVERIFY(!QFile::exists(future.first()));
        db.close();
    }

    void damagedCopiesNeverPushSoundOnesOut()
    {
        AppFixture f;
        QString values;
        for (int i = 1; i <= 400; ++i)
            values += QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid, szoveg) VALUES (%1, 'jegyzet %1', '%2');")
                          .arg(i).arg(QString(300, QLatin1Char('x')));
        f.makeDb(values);
        zdb::Connection db;
        db.setPath(f.dbPath());
        db.open();
        QStringList sound;
        for (int i = 0; i < 10; ++i)
            sound << MakeRestoreCopy(&db, CopyCause::Import);
        const quint32 identity = headerIdentity(f.dbPath());
        const QDate today = QDate::currentDate();
        for (int day = 1; day <= 7; ++day)
            sound << plantCopy(f.dbPath(), f.dbPath(), identity, 100 + 7 - day,
                               QDateTime(today.addDays(-day), QTime(12, 0)), "napi", true);
        db.close();

        // The database is damaged during a session: every copy of it now is.
        damage(f.dbPath());
        db.open();
        for (int i = 0; i < 12; ++i)
            MakeRestoreCopy(&db, CopyCause::Sql);
        MakeDailyCopy(&db);
        const QList<RestoreCopy> copies = RestoreCopies();
        QCOMPARE(countOf(copies, false, 0), 10);   // the newest ten damaged ones
        QCOMPARE(countOf(copies, true, 0), 1);
        for (const QString &path : std::as_const(sound))
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(countOf(copies, false, 1), 10);
        QCOMPARE(countOf(copies, true, 1), 7);
        db.close();
    }

    void restoringTheOldestKeptCopy()
    {
        // The copy of the state before the restore prunes the event copies
        // to ten: the chosen one, the oldest, is not among those it removes.
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'legrégebbi');"));
        QVERIFY(f.start());
        MakeRestoreCopy(Db1(), CopyCause::Import);
        for (int i = 2; i <= 10; ++i) {
            Db1()->executeDirect(QStringLiteral("UPDATE jegyzet SET rovid = 'állapot %1';").arg(i));
            MakeRestoreCopy(Db1(), CopyCause::Sql);
        }
        const QString oldest = RestoreCopies().last().path;
        testhooks::onNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 10);
            dialog->list()->setCurrentItem(dialog->list()->topLevelItem(9));
            testhooks::setNextAnswer(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"))->click();
            dialog->reject();
        });
        f.main->aVisszaallit->trigger();
        QCOMPARE(testhooks::shownMessages().last().text, QStringLiteral("Az adatbázis visszaállítva."));
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("legrégebbi"));
        QVERIFY(QFile::exists(oldest));
        // The program works on with the restored file.
        zdb::Query q(Db1(), QStringLiteral("SELECT rovid FROM jegyzet"));
        q.open();
        QCOMPARE(q.text(QStringLiteral("rovid")), QStringLiteral("legrégebbi"));
    }

    void copiesOfAnotherDatabase()
    {
        // Two databases share the folder of copies: neither's work prunes
        // the other's copies, the window lists its own (others on request,
        // marked), and the start never offers the other's.
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'egyik');"));
        const QString other = f.path(QStringLiteral("Masik.sqb"));
        testenv::makeDatabase(other);
        testenv::execSql(other, QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'másik');"));
        zdb::Connection b;
        b.setPath(other);
        b.open();
        for (int i = 0; i < 3; ++i)
            MakeRestoreCopy(&b, CopyCause::Import);
        b.close();
        zdb::Connection a;
        a.setPath(f.dbPath());
        a.open();
        for (int i = 0; i < 12; ++i)
            MakeRestoreCopy(&a, CopyCause::Sql);
        const DatabaseKey key = KeyOfDatabase(&a);
        a.close();
        QCOMPARE(RestoreCopies().size(), 13);
        QCOMPARE(RestoreCopiesOf(KeyOfFile(other)).size(), 3);

        Tfrm_Visszaallit window(key, [](const QString &) {});
        QCOMPARE(window.list()->topLevelItemCount(), 10);
        window.othersBox()->setChecked(true);
        QCOMPARE(window.list()->topLevelItemCount(), 13);
        int marked = 0;
        for (int i = 0; i < 13; ++i)
            marked += window.list()->topLevelItem(i)->text(5).startsWith(QStringLiteral("MÁS: "));
        QCOMPARE(marked, 3);

        // Another database put at the very path of this one is told apart
        // by its identity: this one's copies are not offered for it.
        QFile::remove(f.dbPath());
        testenv::makeDatabase(f.dbPath());
        testenv::execSql(f.dbPath(), QStringLiteral("PRAGMA application_id = 4242;"));
        damage(f.dbPath());
        const QByteArray damaged = testenv::fileBytes(f.dbPath());
        QVERIFY(!CheckDatabaseAtStart(f.dbPath(), nullptr));
        QVERIFY(testhooks::shownMessages().last().text.contains(QStringLiteral("Nincs ép mentett másolat ennek az adatbázisnak")));
        QCOMPARE(testenv::fileBytes(f.dbPath()), damaged);
    }

    void restoreReplacesTheDatabaseFile()
    {
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'első');"));
        zdb::Connection db;
        db.setPath(f.dbPath());
        db.open();
        const QString copy = MakeRestoreCopy(&db, CopyCause::Sql);
        // The database goes on in WAL mode: its log must not outlive it.
        db.executeDirect(QStringLiteral("PRAGMA journal_mode=WAL; UPDATE jegyzet SET rovid='később'; DELETE FROM ugyfel;"));
        QVERIFY(QFileInfo(f.dbPath() + QStringLiteral("-wal")).size() > 0);
        // A side file left by a program that died with the database open.
        QVERIFY(QFile::copy(f.dbPath() + QStringLiteral("-wal"), f.path(QStringLiteral("regi-wal"))));
        db.close();
        QVERIFY(QFile::copy(f.path(QStringLiteral("regi-wal")), f.dbPath() + QStringLiteral("-wal")));
        zdb::ReplaceDatabaseFile(copy, f.dbPath());
        QVERIFY(!QFile::exists(f.dbPath() + QStringLiteral("-wal")));
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("első"));
        QCOMPARE(testenv::storedValue(f.dbPath(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QVERIFY(QDir(f.path({})).entryList({QStringLiteral("*.visszaallitas*")}).isEmpty());
        // A copy that is missing or damaged is never put in place.
        const QByteArray before = testenv::fileBytes(f.dbPath());
        QVERIFY_THROWS_EXCEPTION(zdb::Error, zdb::ReplaceDatabaseFile(f.path(QStringLiteral("nincs.sqb")), f.dbPath()));
        damage(copy);
        QVERIFY_THROWS_EXCEPTION(zdb::Error, zdb::ReplaceDatabaseFile(copy, f.dbPath()));
        QCOMPARE(testenv::fileBytes(f.dbPath()), before);
    }

    // What killed copies and restores left goes at the next copy and the
    // next start; a fresh one may be another program's work in progress
    // and stays. A copy of a WAL database leaves no side files of its own.
    void leftoversGoAtTheNextCopyAndStart()
    {
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'első');"));
        testenv::execSql(f.dbPath(), QStringLiteral("PRAGMA journal_mode=WAL;"));
        const QDir folder(RestoreCopyFolder());
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString killed = QStringLiteral("Zentavo-20260101-090000-1-import.sqb.part");
        for (const char *side : {"", "-journal", "-wal", "-shm"})
            leaveBehind(folder.filePath(killed + QLatin1String(side)), true);
        const QString making = QStringLiteral("Zentavo-20260101-090000-2-import.sqb.part");
        leaveBehind(folder.filePath(making), false);
        {
            zdb::Connection db;
            db.setPath(f.dbPath());
            db.open();
            const QString copy = QFileInfo(MakeRestoreCopy(&db, CopyCause::Import)).fileName();
            // The folder's note of where each database was seen stays too.
            QStringList expected{making, copy, copy + QStringLiteral(".ini"), QStringLiteral("azonositok.ini")};
            expected.sort();
            QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        }
        const QString restore = QStringLiteral("Zentavo.sqb.visszaallitas");
        leaveBehind(f.path(restore), true);
        leaveBehind(f.path(restore + QStringLiteral("-journal")), true);
        leaveBehind(f.path(restore + QStringLiteral("-7f3a")), false);
        QVERIFY(f.start());
        QCOMPARE(QDir(f.path({})).entryList({restore + QLatin1Char('*')}), QStringList{restore + QStringLiteral("-7f3a")});
    }

    // Copies hold the users' passwords: the user's alone. A copy put where
    // the database was keeps that file's sharing; where none was, it is
    // the user's alone.
    void copiesAreTheUsersAlone()
    {
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'első');"));
        QVERIFY(::chmod(QFile::encodeName(f.dbPath()).constData(), 0664) == 0);
        zdb::Connection db;
        db.setPath(f.dbPath());
        db.open();
        const QString copy = MakeRestoreCopy(&db, CopyCause::Sql);
        db.close();
        QCOMPARE(modeOf(copy), 0600);
        zdb::ReplaceDatabaseFile(copy, f.dbPath());
        QCOMPARE(modeOf(f.dbPath()), 0664);
        QVERIFY(QFile::remove(f.dbPath()));
        zdb::ReplaceDatabaseFile(copy, f.dbPath());
        QCOMPARE(modeOf(f.dbPath()), 0600);
    }

    void damagedDatabaseAtStart()
    {
        AppFixture f;
        QString values;
        for (int i = 1; i <= 400; ++i)
            values += QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid, szoveg) VALUES (%1, 'jegyzet %1', '%2');")
                          .arg(i).arg(QString(300, QLatin1Char('x')));
        f.makeDb(values);
        QVERIFY(CheckDatabaseAtStart(f.dbPath(), nullptr));   // a sound file passes silently
        QVERIFY(testhooks::shownMessages().isEmpty());

        // Without a copy: a clear message, the file untouched, no start.
        damage(f.dbPath());
        QVERIFY(!zdb::QuickCheck(f.dbPath()).sound);
        const QByteArray damaged = testenv::fileBytes(f.dbPath());
        QVERIFY(!CheckDatabaseAtStart(f.dbPath(), nullptr));
        QVERIFY(testhooks::shownMessages().last().text.contains(QStringLiteral("Nincs ép mentett másolat")));
        QCOMPARE(testenv::fileBytes(f.dbPath()), damaged);

        // With a sound copy: declined leaves the file as it was ...
        const QString made = f.path(QStringLiteral("mentett.sqb"));
        testenv::makeDatabase(made);
        testenv::execSql(made, QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'mentett');"));
        plantCopy(made, f.dbPath(), 0, 1, QDateTime(QDate(2026, 1, 1), QTime(9, 0)), "napi", true);
        testhooks::setNextAnswer(false);
        QVERIFY(!CheckDatabaseAtStart(f.dbPath(), nullptr));
        QCOMPARE(testenv::fileBytes(f.dbPath()), damaged);
        // ... taken puts the copy in place and keeps the damaged file beside it.
        testhooks::setNextAnswer(true);
        QVERIFY(CheckDatabaseAtStart(f.dbPath(), nullptr));
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("mentett"));
        const QStringList aside = QDir(f.path({})).entryList({QStringLiteral("Zentavo.sqb.serult-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(testenv::fileBytes(f.path(aside.first())), damaged);
        QCOMPARE(modeOf(f.path(aside.first())), 0600);

        // A file whose header is no database header is damaged too; declined,
        // it stays as it was.
        QFile junk(f.dbPath());
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write(QByteArray(8192, 'j'));
        junk.close();
        testhooks::clearMessages();
        QVERIFY(!CheckDatabaseAtStart(f.dbPath(), nullptr));
        QVERIFY(testhooks::shownMessages().first().text.contains(QStringLiteral("Visszaállítsam a legutóbbi ép másolatot")));
        QCOMPARE(testenv::fileBytes(f.dbPath()), QByteArray(8192, 'j'));
    }

    void restoreWindowAtStart()
    {
        // The newest sound copy declined, the copies' window opens before the
        // database does, and any copy can be chosen there.
        AppFixture f;
        QString values;
        for (int i = 1; i <= 400; ++i)
            values += QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid, szoveg) VALUES (%1, 'jegyzet %1', '%2');")
                          .arg(i).arg(QString(300, QLatin1Char('x')));
        f.makeDb(values + QStringLiteral("INSERT INTO beallit (beallit, vanbelep) VALUES (1, 'N');"));
        zdb::Connection db;
        db.setPath(f.dbPath());
        db.open();
        db.executeDirect(QStringLiteral("UPDATE jegyzet SET rovid = 'régebbi' WHERE jegyzet = 1;"));
        MakeRestoreCopy(&db, CopyCause::Import);
        db.executeDirect(QStringLiteral("UPDATE jegyzet SET rovid = 'újabb' WHERE jegyzet = 1;"));
        MakeRestoreCopy(&db, CopyCause::Sql);
        db.close();
        damage(f.dbPath());
        const QByteArray damaged = testenv::fileBytes(f.dbPath());

        testhooks::setNextAnswer(false);   // not the newest
        testhooks::setNextAnswer(true);    // the window
        testhooks::onNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 2);
            dialog->list()->setCurrentItem(dialog->list()->topLevelItem(1));
            testhooks::setNextAnswer(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"))->click();
        });
        QVERIFY(f.start());
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("régebbi"));
        const QStringList aside = QDir(f.path({})).entryList({QStringLiteral("Zentavo.sqb.serult-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(testenv::fileBytes(f.path(aside.first())), damaged);
    }

    void anotherFolderForCopies()
    {
        // "Beállítások" names the folder (another disk); the ini keeps it.
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        const QString elsewhere = f.path(QStringLiteral("Masik lemez/Mentesek"));
        testhooks::onNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Beallit *>(d);
            QVERIFY(dialog);
            QVERIFY(dialog->backupEdit()->text().isEmpty());
            testhooks::setNextFolder(elsewhere);
            dialog->backupButton()->click();
            dialog->accept();
        });
        f.main->aBeallit->trigger();
        QCOMPARE(QFileInfo(MakeRestoreCopy(Db1(), CopyCause::Import)).absolutePath(), QDir(elsewhere).absolutePath());
        f.closeMain();
        f.main.reset();
        QCOMPARE(QDir(elsewhere).entryList({QStringLiteral("*.sqb")}).size(), 2);   // and the day's copy
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("Backup"))));
        QCOMPARE(QDir::fromNativeSeparators(f.ini().value(QStringLiteral("Database/BackupPath")).toString()), elsewhere);
        SetRestoreCopyFolder({});
        QVERIFY(f.start());
        QCOMPARE(RestoreCopyFolder(), QDir::toNativeSeparators(elsewhere));
        SetRestoreCopyFolder({});
    }

    void restoreFromTheSystemMenu()
    {
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'első');"));
        QVERIFY(f.start());
        const QString copy = MakeRestoreCopy(Db1(), CopyCause::Import);
        testenv::execSql(f.dbPath(), QStringLiteral("UPDATE jegyzet SET rovid='rossz import';"));
        testhooks::onNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 1);
            QCOMPARE(dialog->list()->topLevelItem(0)->text(2), QStringLiteral("CSV betöltés előtt"));
            testhooks::setNextAnswer(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"))->click();
            QCOMPARE(dialog->list()->topLevelItemCount(), 2);   // the state before the restore is kept
            dialog->reject();
        });
        f.main->aVisszaallit->trigger();
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("első"));
        const QList<RestoreCopy> copies = RestoreCopies();
        QCOMPARE(copies.first().cause, CopyCause::Restore);
        QCOMPARE(storedNote(copies.first().path), QStringLiteral("rossz import"));
        QCOMPARE(testhooks::shownMessages().last().text, QStringLiteral("Az adatbázis visszaállítva."));
        Q_UNUSED(copy)

        // Closing the program leaves the day's copy.
        f.closeMain();
        QCOMPARE(RestoreCopies().first().cause, CopyCause::Daily);
    }

    // A server database's copies are file databases with its rows; a
    // restore puts a copy's rows back into the server, and a copy the
    // server cannot take leaves it as it was.
    void serverDatabaseCopiesAndRestores()
    {
        AppFixture f;
        const QString address = f.makeServerDb(QStringLiteral("zt_app_restore"),
                                               QStringLiteral("INSERT INTO jegyzet (jegyzet, rovid) VALUES (1, 'első');"));
        if (address.isEmpty())
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        zdb::Connection other;   // another desk
        other.setPath(address);
        auto serverNote = [&] {
            zdb::Query q(&other, QStringLiteral("SELECT rovid FROM jegyzet WHERE jegyzet = 1"));
            q.open();
            return q.text(QStringLiteral("rovid"));
        };
        QVERIFY(f.start());
        const QString copy = MakeRestoreCopy(Db1(), CopyCause::Import);
        // A file database, read by SQLite itself; its texts are UTF-8.
        QCOMPARE(storedUtf8(copy, "SELECT rovid FROM jegyzet WHERE jegyzet = 1"), QStringLiteral("első"));
        QVERIFY(zdb::QuickCheck(copy).sound);
        QCOMPARE(QDir(RestoreCopyFolder()).entryList(QDir::Files).size(), 2);   // the copy and its record, nothing half made
        const QList<RestoreCopy> mine = RestoreCopiesOf(KeyOfDatabase(Db1()));
        QCOMPARE(mine.size(), 1);
        QVERIFY(mine.first().sound);
        QVERIFY(QFileInfo(copy).fileName().startsWith(QStringLiteral("zt_app_restore-")));

        other.executeDirect(QStringLiteral("UPDATE jegyzet SET rovid = 'rossz import'"));
        testhooks::onNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 1);
            testhooks::setNextAnswer(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"))->click();
            QCOMPARE(dialog->list()->topLevelItemCount(), 2);   // the state before the restore is kept
            dialog->reject();
        });
        f.main->aVisszaallit->trigger();
        QCOMPARE(serverNote(), QStringLiteral("első"));
        QCOMPARE(RestoreCopies().first().cause, CopyCause::Restore);
        QCOMPARE(storedUtf8(RestoreCopies().first().path, "SELECT rovid FROM jegyzet WHERE jegyzet = 1"),
                 QStringLiteral("rossz import"));
        QCOMPARE(testhooks::shownMessages().last().text, QStringLiteral("Az adatbázis visszaállítva."));

        // A text in an integer column: the server refuses it and keeps its rows.
        other.executeDirect(QStringLiteral("UPDATE jegyzet SET rovid = 'mostani'"));
        testenv::execSql(copy, QStringLiteral("UPDATE jegyzet SET jegyzet = 'egy';"));
        testhooks::onNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            for (int i = 0; i < dialog->list()->topLevelItemCount(); ++i)
                if (dialog->list()->topLevelItem(i)->text(2) == u"CSV betöltés előtt")
                    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(i));
            testhooks::setNextAnswer(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"))->click();
            dialog->reject();
        });
        f.main->aVisszaallit->trigger();
        QVERIFY2(testhooks::shownMessages().last().text.contains(QStringLiteral("jegyzet oszlop")),
                 qPrintable(testhooks::shownMessages().last().text));
        QCOMPARE(serverNote(), QStringLiteral("mostani"));

        // Closing the program leaves the day's copy of the server database.
        f.closeMain();
        QCOMPARE(RestoreCopies().first().cause, CopyCause::Daily);
        QCOMPARE(RestoreCopiesOf(KeyOfFile(address)).first().cause, CopyCause::Daily);
    }

    // A server holds any letter; its copy keeps them (UTF-8, said in its
    // header and record) and a restore brings them back exactly.
    void serverCopyKeepsEveryCharacter()
    {
        AppFixture f;
        const QStringList names{QStringLiteral("Øresund ApS"), QStringLiteral("Иванов"), QStringLiteral("Ñandú"),
                                QStringLiteral("Árvíztűrő 😀")};
        QString rows;
        for (int i = 0; i < names.size(); ++i)
            rows += QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (%1, '%2');").arg(i + 1).arg(names[i]);
        const QString address = f.makeServerDb(QStringLiteral("zt_app_chars"), rows);
        if (address.isEmpty())
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        QVERIFY(f.start());
        const QString copy = MakeRestoreCopy(Db1(), CopyCause::Import);
        QCOMPARE(storedUtf8(copy, "SELECT ugyfel_nev FROM ugyfel WHERE ugyfel = 1"), names[0]);
        QCOMPARE(storedUtf8(copy, "SELECT ugyfel_nev FROM ugyfel WHERE ugyfel = 2"), names[1]);
        QCOMPARE(storedUtf8(copy, "PRAGMA user_version"), QString::number(0x55544638));   // "UTF8"
        QVERIFY(testenv::fileBytes(copy + QStringLiteral(".ini")).contains("\nencoding=utf-8\n"));

        zdb::Connection other;   // another desk spoils the names
        other.setPath(address);
        other.executeDirect(QStringLiteral("UPDATE ugyfel SET ugyfel_nev = 'x'"));
        testhooks::onNextDialog([](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            testhooks::setNextAnswer(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"))->click();
            dialog->reject();
        });
        f.main->aVisszaallit->trigger();
        QCOMPARE(testhooks::shownMessages().last().text, QStringLiteral("Az adatbázis visszaállítva."));
        zdb::Query q(&other, QStringLiteral("SELECT ugyfel_nev FROM ugyfel ORDER BY ugyfel"));
        q.open();
        QStringList back;
        for (q.first(); !q.eof(); q.next())
            back << q.text(QStringLiteral("ugyfel_nev"));
        QCOMPARE(back, names);
    }

    // A database file copied to another name by hand: the one opened under
    // the new name gets an identity of its own, so neither prunes, lists or
    // restores the other's copies. Moved or reached through a link, it keeps
    // its identity.
    void copiedFileGetsItsOwnIdentity()
    {
        AppFixture f;
        f.makeDb(manyNotes(QStringLiteral("A")));
        QStringList aCopies;
        for (int i = 0; i < 3; ++i)
            aCopies << takeCopy(f.dbPath());
        const quint32 a = headerIdentity(f.dbPath());
        QVERIFY(a != 0);

        // B, a copy never opened, is damaged before its first start: A's
        // copies are not its own.
        const QString unopened = f.path(QStringLiteral("Masolt.sqb"));
        QVERIFY(QFile::copy(f.dbPath(), unopened));
        damage(unopened);
        const QByteArray damaged = testenv::fileBytes(unopened);
        QCOMPARE(RestoreCopiesOf(KeyOfFile(unopened)).size(), 0);
        QVERIFY(!CheckDatabaseAtStart(unopened, nullptr));
        QVERIFY2(testhooks::shownMessages().last().text.contains(QStringLiteral("Nincs ép mentett másolat ennek az adatbázisnak")),
                 qPrintable(testhooks::shownMessages().last().text));
        QCOMPARE(testenv::fileBytes(unopened), damaged);

        // B opened and copied ten times: a new identity, A's copies stay.
        const QString b = f.path(QStringLiteral("B.sqb"));
        QVERIFY(QFile::copy(f.dbPath(), b));
        for (int i = 0; i < 10; ++i)
            takeCopy(b, CopyCause::Sql);
        QVERIFY(headerIdentity(b) != 0);
        QVERIFY(headerIdentity(b) != a);
        QCOMPARE(headerIdentity(f.dbPath()), a);
        for (const QString &c : std::as_const(aCopies))
            QVERIFY2(QFile::exists(c), qPrintable(c));
        QCOMPARE(RestoreCopiesOf(KeyOfFile(f.dbPath())).size(), 3);
        QCOMPARE(RestoreCopiesOf(KeyOfFile(b)).size(), 10);

        // B damaged at start: offered its own newest copy, never A's.
        damage(b);
        testhooks::setNextAnswer(true);
        QVERIFY(CheckDatabaseAtStart(b, nullptr));
        QCOMPARE(storedNote(b), QStringLiteral("A"));
        QCOMPARE(headerIdentity(b), RestoreCopiesOf(KeyOfFile(b)).first().identity);

        // Reached through a link, A is still A; moved away, it takes its
        // identity along.
        const QString link = f.path(QStringLiteral("Link.sqb"));
        QVERIFY(QFile::link(f.dbPath(), link));
        zdb::Connection linked;
        linked.setPath(link);
        linked.open();
        QCOMPARE(KeyOfDatabase(&linked).identity, a);
        linked.close();
        const QString moved = f.path(QStringLiteral("Athelyezett.sqb"));
        QVERIFY(QFile::rename(f.dbPath(), moved));
        zdb::Connection again;
        again.setPath(moved);
        again.open();
        QCOMPARE(KeyOfDatabase(&again).identity, a);
        QCOMPARE(RestoreCopiesOf(KeyOfDatabase(&again)).size(), 3);
        again.close();
    }

    // A copy's own header says whose it is and a fresh check whether it is
    // sound; its record may be edited, lost or out of date.
    void copyIsJudgedByItselfNotItsRecord()
    {
        AppFixture f;
        f.makeDb(manyNotes(QStringLiteral("régebbi")));
        const QString older = takeCopy(f.dbPath());
        testenv::execSql(f.dbPath(), QStringLiteral("UPDATE jegyzet SET rovid = 'újabb' WHERE jegyzet = 1;"));
        const QString newer = takeCopy(f.dbPath());
        const QString other = f.path(QStringLiteral("Masik.sqb"));
        testenv::makeDatabase(other);
        testenv::execSql(other, manyNotes(QStringLiteral("másik")));
        const QString othersCopy = takeCopy(other);
        const quint32 a = headerIdentity(f.dbPath());

        // The other database's copy, its record edited to name this one as
        // the newest copy of it.
        QString record = QString::fromUtf8(testenv::fileBytes(othersCopy + QStringLiteral(".ini")));
        record.replace(QRegularExpression(QStringLiteral("identity=\\d+")), QStringLiteral("identity=%1").arg(a));
        record.replace(QRegularExpression(QStringLiteral("database=[^\n]*")), QStringLiteral("database=") + f.dbPath());
        record.replace(QRegularExpression(QStringLiteral("serial=\\d+")), QStringLiteral("serial=99"));
        QFile edited(othersCopy + QStringLiteral(".ini"));
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write(record.toUtf8());
        edited.close();
        // The newest own copy lost its record.
        QVERIFY(QFile::remove(newer + QStringLiteral(".ini")));
        const QList<RestoreCopy> mine = RestoreCopiesOf(KeyOfFile(f.dbPath()));
        QCOMPARE(mine.size(), 2);
        QCOMPARE(mine.first().path, QFileInfo(newer).absoluteFilePath());

        damage(f.dbPath());
        testhooks::setNextAnswer(true);
        QVERIFY(CheckDatabaseAtStart(f.dbPath(), nullptr));
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("újabb"));

        // Damaged since its check, the newest copy is passed over (and its
        // record now says so); the older one is offered.
        damage(newer);
        damage(f.dbPath());
        testhooks::clearMessages();
        testhooks::setNextAnswer(true);
        QVERIFY(CheckDatabaseAtStart(f.dbPath(), nullptr));
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("régebbi"));

        // The same with its record saying "sound": it is not offered (and
        // refused) start after start; the sound one before it is.
        testenv::execSql(f.dbPath(), QStringLiteral("UPDATE jegyzet SET rovid = 'harmadik' WHERE jegyzet = 1;"));
        takeCopy(f.dbPath());
        testenv::execSql(f.dbPath(), QStringLiteral("UPDATE jegyzet SET rovid = 'negyedik' WHERE jegyzet = 1;"));
        const QString recordedDamaged = takeCopy(f.dbPath());
        damage(recordedDamaged);
        damage(f.dbPath());
        testhooks::setNextAnswer(true);
        QVERIFY(CheckDatabaseAtStart(f.dbPath(), nullptr));
        QCOMPARE(storedNote(f.dbPath()), QStringLiteral("harmadik"));
        QVERIFY(testenv::fileBytes(recordedDamaged + QStringLiteral(".ini")).contains("\nsound=0\n"));
    }

    // The window opens on this database's copies only, with nothing of
    // another database chosen; the box shows the others on request.
    void windowOpensOnOwnCopiesOnly()
    {
        AppFixture f;
        f.makeDb(manyNotes(QStringLiteral("egyik")));
        const QString other = f.path(QStringLiteral("Masik.sqb"));
        testenv::makeDatabase(other);
        testenv::execSql(other, manyNotes(QStringLiteral("másik")));
        takeCopy(other);
        damage(f.dbPath());

        // At start, with no copy of its own: an empty list, nothing to restore.
        testhooks::setNextAnswer(true);   // the window
        bool shown = false;
        testhooks::onNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<Tfrm_Visszaallit *>(d);
            QVERIFY(dialog);
            shown = true;
            auto *restore = dialog->findChild<QPushButton *>(QStringLiteral("btVisszaallit"));
            QVERIFY(!dialog->othersBox()->isChecked());
            QCOMPARE(dialog->list()->topLevelItemCount(), 0);
            QVERIFY(!restore->isEnabled());
            const auto *none = dialog->findChild<QLabel *>(QStringLiteral("lbNincs"));
            QVERIFY(none && !none->isHidden());
            // Ticked, the other's copy is listed but not chosen for the user.
            dialog->othersBox()->setChecked(true);
            QCOMPARE(dialog->list()->topLevelItemCount(), 1);
            QVERIFY(!dialog->list()->currentItem());
            QVERIFY(!restore->isEnabled());
            dialog->list()->setCurrentItem(dialog->list()->topLevelItem(0));
            QVERIFY(restore->isEnabled());
            dialog->reject();
        });
        QVERIFY(!CheckDatabaseAtStart(f.dbPath(), nullptr));
        QVERIFY(shown);

        // From the menu: this database's newest copy is the one chosen, even
        // when another database's copy is newer.
        testenv::makeDatabase(f.path(QStringLiteral("Uj.sqb")));
        const QString own = f.path(QStringLiteral("Uj.sqb"));
        const QString ownCopy = takeCopy(own);
        takeCopy(other);
        Tfrm_Visszaallit window(KeyOfFile(own), [](const QString &) {});
        QCOMPARE(window.list()->topLevelItemCount(), 1);
        window.othersBox()->setChecked(true);
        QCOMPARE(window.list()->topLevelItemCount(), 3);
        QVERIFY(window.list()->currentItem());
        QCOMPARE(window.list()->currentItem()->data(0, Qt::UserRole).toString(), QFileInfo(ownCopy).absoluteFilePath());
    }

    void damagedDatabaseEndsTheStart()
    {
        AppFixture f;
        QString values;
        for (int i = 1; i <= 400; ++i)
            values += QStringLiteral("INSERT INTO jegyzet (jegyzet, szoveg) VALUES (%1, '%2');").arg(i).arg(QString(300, QLatin1Char('y')));
        f.makeDb(values);
        damage(f.dbPath());
        const QByteArray damaged = testenv::fileBytes(f.dbPath());
        QVERIFY(!f.start());
        QCOMPARE(testenv::fileBytes(f.dbPath()), damaged);
        QVERIFY(testhooks::shownMessages().last().text.startsWith(QStringLiteral("Az adatbázis sérült")));
    }

    void lockedDatabaseIsNoVerdict()
    {
        AppFixture f;
        f.makeDb();
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(f.dbPath()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO jegyzet (jegyzet) VALUES (9);", nullptr, nullptr, nullptr), SQLITE_OK);
        const zdb::IntegrityReport report = zdb::QuickCheck(f.dbPath());
        QVERIFY(!report.checked);
        QVERIFY(CheckDatabaseAtStart(f.dbPath(), nullptr));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
