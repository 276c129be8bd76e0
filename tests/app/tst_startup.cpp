// The start sequence, the ini file and a database that is missing or bad.

#include "tests/app/appfixture.h"

#include "app/helpers/core/restorecopies.h"
#include "db/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Qt Test cases for the application start: each builds a fresh AppFixture, prepares a database
// file and the ini file, calls start() and then checks what start returned, the messages captured
// by testhooks, the global settings from Beall() and the files left on disk. Rows from each _data
// function reach their test through QFETCH. Messages, Beall() and Shared() are read only after
// start() has run, and one test resets Beall() to a default TBeall between two starts so that the
// second start reads only what the first close wrote back.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt runs initTestCase once, before any test function, so initAppTests has run before any
    // fixture is built.
    void initTestCase() { initAppTests(); }

    void missingDatabaseEndsWithoutCreatingIt()
    {
        AppFixture f;
        QVERIFY(!f.start());
        // The expected text is a fixed prefix, a CRLF and the default database path in native
        // separators, so on Windows the slashes appear as backslashes.
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Nem létező adatbázis:\r\n") + QDir::toNativeSeparators(f.dbPath()));
        QCOMPARE(testhooks::lastMessage().caption, QStringLiteral("Hiba"));
        QVERIFY(!QFileInfo::exists(f.dbPath()));

        // The same for a path named in the ini.
        AppFixture g;
        const QString elsewhere = g.path(QStringLiteral("nincs/Masik.sqb"));
        {
            // The QSettings object lives only in this inner scope, so it is destroyed and its
            // value written to the ini file before start() reads that file.
            QSettings ini = g.ini();
            ini.setValue(QStringLiteral("Database/Path"), elsewhere);
        }
        QVERIFY(!g.start());
        QVERIFY(!QFileInfo::exists(elsewhere));
        // The parent folder must be absent as well, so start creates no directories on the way to
        // a missing database.
        QVERIFY(!QFileInfo::exists(QFileInfo(elsewhere).path()));

        // A path without an extension names the ".sqb" file the connection
        // opens: an extensionless file of that name does not count, and the
        // ".sqb" file is never created.
        AppFixture h;
        const QString bare = h.path(QStringLiteral("Adat"));
        // A real database is written at the extensionless path, yet start still fails because only
        // the ".sqb" name is looked at.
        testenv::makeDatabase(bare);
        {
            QSettings ini = h.ini();
            ini.setValue(QStringLiteral("Database/Path"), bare);
        }
        QVERIFY(!h.start());
        // The reported name is the ini path with ".sqb" appended, so ".../Adat" is reported as
        // ".../Adat.sqb".
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Nem létező adatbázis:\r\n") + bare + QStringLiteral(".sqb"));
        QVERIFY(!QFileInfo::exists(bare + QStringLiteral(".sqb")));
        // The window left by the failed start is destroyed before the same fixture starts again;
        // after the rename the second start finds the database and connects.
        h.main.reset();
        QFile::rename(bare, bare + QStringLiteral(".sqb"));
        QFile::remove(bare);
        QVERIFY(h.start());
        QVERIFY(Shared().Db1->isConnected());
    }

    // A database whose folder is gone (a share not mounted, a drive not
    // plugged in) is out of reach, not missing: the start says so and never
    // puts a copy where the share should be. A file missing from a folder
    // that is there still gets the copy offered.
    void missingFolderIsToldApartFromMissingFile_data()
    {
        // "file" deletes only the database, "folder" deletes its folder, and any other value, here
        // "parent", deletes the share folder and everything under it.
        QTest::addColumn<QString>("remove");
        QTest::addColumn<bool>("offered");
        QTest::newRow("file gone from its folder") << "file" << true;
        QTest::newRow("folder gone") << "folder" << false;
        QTest::newRow("folder and its parent gone") << "parent" << false;
    }
    void missingFolderIsToldApartFromMissingFile()
    {
        QFETCH(QString, remove);
        QFETCH(bool, offered);
        AppFixture f;
        const QString share = f.path(QStringLiteral("halozat"));
        const QString folder = share + QStringLiteral("/iroda");
        const QString db = folder + QStringLiteral("/Zentavo.sqb");
        QVERIFY(QDir().mkpath(folder));
        testenv::makeDatabase(db);
        f.ini().setValue(QStringLiteral("Database/Path"), db);
        {
            // The restore copy is made before anything is removed, so the "file" row has a copy to
            // offer; the connection is scoped so it is closed before the file is deleted.
            zdb::Connection c;
            c.setPath(db);
            c.open();
            QVERIFY(!MakeRestoreCopy(&c, CopyCause::Sql).isEmpty());
        }
        if (remove == u"file")
            QVERIFY(QFile::remove(db));
        else
            QVERIFY(QDir(remove == u"folder" ? folder : share).removeRecursively());

        // Yes is given to the next question, so in the offered row the copy comes back and start
        // succeeds; in the other rows no question may be shown and start returns false.
        testhooks::setNextAnswer(true);
        QCOMPARE(f.start(), offered);
        // value(0) gives a default message when nothing was shown, so the check below fails
        // instead of reading past the list.
        const testhooks::ShownMessage said = testhooks::shownMessages().value(0);
        QVERIFY2(said.text.contains(QDir::toNativeSeparators(db)), qPrintable(said.text));
        if (offered) {
            QCOMPARE(said.icon, QStringLiteral("question"));
            QVERIFY(QFileInfo(db).isFile());
            return;
        }
        // Exactly one message, the error, with no question before it.
        QCOMPARE(testhooks::shownMessages().size(), 1);
        QCOMPARE(said.caption, QStringLiteral("Hiba"));
        QVERIFY2(said.text.contains(QStringLiteral("mappája nem érhető el:\r\n") + QDir::toNativeSeparators(folder)),
                 qPrintable(said.text));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!Shared().Db1->isConnected());
    }

    void noIniGivesDefaultsAndCloseWritesEveryKey()
    {
        AppFixture f;
        // The owner row is what the window title shows in brackets.
        f.makeDb(QStringLiteral("INSERT INTO tulajdonos (tulajdonos) VALUES ('Példa Iroda Kft.');"));
        QVERIFY(f.start());
        QVERIFY(testhooks::shownMessages().isEmpty());
        const TBeall &b = Beall();
        QCOMPARE(b.DatabasePath, QDir::toNativeSeparators(f.dbPath()));
        QCOMPARE(b.HtmlDir, QDir::toNativeSeparators(f.path(QStringLiteral("Html"))));
        QVERIFY(QFileInfo(f.path(QStringLiteral("Html"))).isDir());
        QVERIFY(!b.FullScreen);
        QVERIFY(!b.LoginRequired);
        QCOMPARE(b.CurrentUser, QStringLiteral("rendszergazda"));
        QVERIFY(b.IsAdministrator && b.CanEditMasterData);
        QCOMPARE(b.CalendarDay, QDate::currentDate());
        QCOMPARE(f.main->windowTitle(), QStringLiteral("Zentavo: [Példa Iroda Kft.]"));

        f.main->showMain();
        // With no Screen keys in the ini, the window opens at its default client size of 777 by
        // 550 at the origin.
        QCOMPARE(f.main->size(), QSize(777, 550));
        QCOMPARE(f.main->pos(), QPoint(0, 0));
        // Closing the window writes the ini, and the loop then requires each listed key to be
        // present.
        f.closeMain();

        QSettings ini = f.ini();
        const QStringList keys = ini.allKeys();
        for (const char *key : {"Screen/FullScreen", "Screen/Left", "Screen/Top", "Screen/Width", "Screen/Height",
                                "Database/Path", "Defaults/HtmlPath"})
            QVERIFY2(keys.contains(QString::fromLatin1(key)), key);
        QCOMPARE(ini.value(QStringLiteral("Screen/FullScreen")).toString(), QStringLiteral("0"));
        QCOMPARE(ini.value(QStringLiteral("Screen/Width")).toInt(), 777);
        QCOMPARE(ini.value(QStringLiteral("Screen/Height")).toInt(), 550);
        QCOMPARE(ini.value(QStringLiteral("Database/Path")).toString(), QDir::toNativeSeparators(f.dbPath()));
    }

    void deletedHtmlFolderIsReplaced()
    {
        AppFixture f;
        f.makeDb();
        {
            QSettings ini = f.ini();
            // HtmlPath names a folder that does not exist, while the width of 900 shows that other
            // ini values still apply when one is replaced.
            ini.setValue(QStringLiteral("Defaults/HtmlPath"), f.path(QStringLiteral("torolt_mappa")));
            ini.setValue(QStringLiteral("Screen/Width"), 900);
        }
        QVERIFY(f.start());
        QCOMPARE(Beall().HtmlDir, QDir::toNativeSeparators(f.path(QStringLiteral("Html"))));
        f.main->showMain();
        QCOMPARE(f.main->width(), 900);
        f.closeMain();
        // The fallback Html folder is what gets written back on close.
        QCOMPARE(f.ini().value(QStringLiteral("Defaults/HtmlPath")).toString(), QDir::toNativeSeparators(f.path(QStringLiteral("Html"))));
    }

    void garbageIniValuesKeepDefaults()
    {
        AppFixture f;
        f.makeDb();
        QFile iniFile(IniFilePath());
        QVERIFY(iniFile.open(QIODevice::WriteOnly));
        // Every value is unusable: a word for a number, an empty value, a negative width and a
        // line of control bytes; each setting keeps its default, and the empty Database/Path falls
        // back to the default database.
        iniFile.write("[Screen]\nFullScreen=igen\nLeft=abc\nTop=\nWidth=-5\nHeight=zz\n[Database]\nPath=\n\x01\x02 garbage line\n");
        iniFile.close();
        QVERIFY(f.start());
        f.main->showMain();
        QVERIFY(!Beall().FullScreen);
        QCOMPARE(f.main->size(), QSize(777, 550));
        QCOMPARE(Beall().DatabasePath, QDir::toNativeSeparators(f.dbPath()));
    }

    // Paths typed into the file by hand may hold commas: each is one value.
    void iniValuesWithCommasAreOneString()
    {
        AppFixture f;
        // QSettings in ini format reads an unquoted value containing commas as a string list, so
        // these folder names test that each path still arrives as one string.
        const QString dbDir = f.path(QStringLiteral("Kiss, Nagy és társa"));
        const QString htmlDir = f.path(QStringLiteral("web,lapok"));
        QVERIFY(QDir().mkpath(dbDir) && QDir().mkpath(htmlDir));
        testenv::makeDatabase(dbDir + QStringLiteral("/Adat.sqb"));
        QFile iniFile(IniFilePath());
        QVERIFY(iniFile.open(QIODevice::WriteOnly));
        // The file is written raw rather than through QSettings so that the commas stay unquoted,
        // as if typed by hand.
        iniFile.write(QStringLiteral("[Database]\nPath=%1/Adat.sqb\n[Defaults]\nHtmlPath=%2\n").arg(dbDir, htmlDir).toUtf8());
        iniFile.close();
        QVERIFY(f.start());
        QCOMPARE(Beall().DatabasePath, dbDir + QStringLiteral("/Adat.sqb"));
        QCOMPARE(Beall().HtmlDir, htmlDir);
        // Written back, they read as one string again.
        f.closeMain();
        f.main.reset();
        // Settings are reset to defaults so the second start reads only what closeMain wrote back.
        Beall() = TBeall{};
        QVERIFY(f.start());
        QCOMPARE(Beall().HtmlDir, htmlDir);
        // After the write-back the path may come back in native separators, so it is converted
        // before the comparison.
        QCOMPARE(QDir::fromNativeSeparators(Beall().DatabasePath), dbDir + QStringLiteral("/Adat.sqb"));
    }

    void fullScreenTakesTheWorkArea()
    {
        AppFixture f;
        f.makeDb();
        {
            QSettings ini = f.ini();
            ini.setValue(QStringLiteral("Screen/FullScreen"), 1);
        }
        QVERIFY(f.start());
        QVERIFY(Beall().FullScreen);
        f.main->showMain();
        // availableGeometry is the primary screen's work area, without reserved areas such as a
        // taskbar.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The window with its frame fills the work area.
        QCOMPARE(f.main->frameGeometry().size(), QSize(area.right() + 1, area.bottom() + 1));
        // The client area is narrower than the frame by the frame margins.
        QVERIFY(f.main->size().width() < area.right() + 1);
    }

    void fullScreenFitsTheFrame()
    {
        // Width 1280 - 4 - 4 = 1272; height is bottom 769 + 1 = 770, less 28 + 4, giving 738.
        QCOMPARE(FullScreenClientSize(QRect(0, 0, 1280, 770), QMargins(4, 28, 4, 4)), QSize(1272, 738));
        // A work area starting at y 30 with height 770 has bottom 799, so the client size reaches
        // 800 from the origin.
        QCOMPARE(FullScreenClientSize(QRect(0, 30, 1280, 770), QMargins()), QSize(1280, 800));
    }

    void badDatabasesAreReportedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("opens");
        // A file that is no database is damaged: the start ends before it
        // opens it, with no copy to offer.
        QTest::newRow("not a database") << QByteArray("Ez egy sima szövegfájl, nem adatbázis.\n").repeated(200)
                                        << QStringLiteral("Az adatbázis sérült, így nem nyitom meg:")
                                        << false;
        // Empty content selects the branch that creates only the owner table, with no settings
        // table.
        QTest::newRow("missing table") << QByteArray() << QStringLiteral("no such table: beallit.") << true;
    }
    void badDatabasesAreReportedAndLeftUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QFETCH(bool, opens);
        AppFixture f;
        // Empty content builds a database through SQL; otherwise the raw bytes overwrite the
        // database file.
        if (content.isEmpty()) {
            testenv::execSql(f.dbPath(), QStringLiteral("CREATE TABLE tulajdonos (tulajdonos varchar(75));"));
        } else {
            QFile file(f.dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // The bytes are taken before start so that the final comparison proves start wrote nothing
        // to the file.
        const QByteArray before = testenv::fileBytes(f.dbPath());
        // Without a settings table the window opens; the lists will report their own errors.
        QCOMPARE(f.start(), opens);
        // A start that opens the window shows the error under the program-name caption; one that
        // ends shows it under the error caption.
        QCOMPARE(testhooks::lastMessage().caption, opens ? QStringLiteral("Zentavo") : QStringLiteral("Hiba"));
        if (opens)
            QCOMPARE(testhooks::lastMessage().text, expected);
        else
            QVERIFY2(testhooks::lastMessage().text.startsWith(expected), qPrintable(testhooks::lastMessage().text));
        // The default administrator user is set only when the window opens.
        QCOMPARE(Beall().CurrentUser, opens ? QStringLiteral("rendszergazda") : QString());
        f.closeMain();
        f.main.reset();
        QCOMPARE(testenv::fileBytes(f.dbPath()), before);
    }

    void missingColumnIsNamed()
    {
        AppFixture f;
        // The settings table lacks the sendername column; start still succeeds and names the
        // column in its message.
        testenv::execSql(f.dbPath(), QStringLiteral("CREATE TABLE beallit (beallit integer, vanbelep varchar(1));"
                                                    "CREATE TABLE tulajdonos (tulajdonos varchar(75));"));
        QVERIFY(f.start());
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Field 'sendername' not found."));
    }

    void loginSwitch_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("asks");
        // Only an uppercase 'I' turns the login on; 'N', lowercase 'i', NULL and no row at all
        // leave it off.
        QTest::newRow("I asks") << QStringLiteral("INSERT INTO beallit (vanbelep) VALUES ('I');") << true;
        QTest::newRow("N") << QStringLiteral("INSERT INTO beallit (vanbelep) VALUES ('N');") << false;
        QTest::newRow("lower i") << QStringLiteral("INSERT INTO beallit (vanbelep) VALUES ('i');") << false;
        // The row sets only sendername, so vanbelep is NULL.
        QTest::newRow("null") << QStringLiteral("INSERT INTO beallit (sendername) VALUES ('x');") << false;
        QTest::newRow("no row") << QString() << false;
    }
    void loginSwitch()
    {
        QFETCH(QString, rows);
        QFETCH(bool, asks);
        AppFixture f;
        f.makeDb(rows);
        bool dialogShown = false;
        // The hook runs for the next dialog; rejecting it cancels the login.
        testhooks::onNextDialog([&](QDialog *d) {
            dialogShown = d->objectName() == QLatin1String("frm_Login");
            d->reject();
        });
        QCOMPARE(f.start(), !asks); // a cancelled login ends the program
        QCOMPARE(dialogShown, asks);
        QCOMPARE(Beall().LoginRequired, asks);
    }

    // A failing step after the login switch never opens the program without
    // the password.
    void laterFailureStillAsksForThePassword()
    {
        AppFixture f;
        // The login is switched on and the owner table dropped, so a step after the login switch
        // fails.
        f.makeDb(QStringLiteral("INSERT INTO beallit (vanbelep) VALUES ('I'); DROP TABLE tulajdonos;"));
        bool dialogShown = false;
        testhooks::onNextDialog([&](QDialog *d) {
            dialogShown = d->objectName() == QLatin1String("frm_Login");
            d->reject();
        });
        QVERIFY(!f.start());
        QVERIFY(dialogShown);
        // The first captured message is the failing step's error.
        QCOMPARE(testhooks::shownMessages().first().text, QStringLiteral("no such table: tulajdonos."));
        // After the failure no user is set and no administrator rights are granted.
        QVERIFY(Beall().CurrentUser.isEmpty());
        QVERIFY(!Beall().IsAdministrator);
    }

    // Settings locked by another program past the busy wait: the switch
    // cannot be read, so the start ends with the message.
    void lockedSettingsEndTheStart()
    {
        AppFixture f;
        f.makeDb(QStringLiteral("INSERT INTO beallit (vanbelep) VALUES ('I');"));
        // The lock is held for the whole test, longer than start's busy wait.
        testenv::FileLock lock(f.dbPath());
        QVERIFY(lock.locked());
        bool dialogShown = false;
        // Any dialog at all counts here, not only the login.
        testhooks::onNextDialog([&](QDialog *) { dialogShown = true; });
        QVERIFY(!f.start());
        QVERIFY(!dialogShown);
        QCOMPARE(testhooks::lastMessage().caption, QStringLiteral("Zentavo"));
        // The message ends with SQLite's result code, 5, which is SQLite's busy code.
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Az adatbázist most egy másik program használja. Próbálja újra egy kicsit később.\n(SQLite-hibakód: 5)"));
        QVERIFY(Beall().CurrentUser.isEmpty());
    }

    void senderDataIsRead()
    {
        AppFixture f;
        // The sender e-mail is read from the column spelled senderemil.
        f.makeDb(QStringLiteral("INSERT INTO beallit (vanbelep, sendername, senderemil) VALUES ('N', 'Kiss Éva', 'eva@pelda.hu');"));
        QVERIFY(f.start());
        QCOMPARE(Beall().SenderName, QStringLiteral("Kiss Éva"));
        QCOMPARE(Beall().SenderEmail, QStringLiteral("eva@pelda.hu"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
