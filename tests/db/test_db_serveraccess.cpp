// Who may reach a server database and how: connection strings and their
// passwords, encrypted links, the desk's own session settings, and server
// roles that may read only or read and write.

#include "db/catalog.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dberror.h"
#include "db/pgsession.h"
#include "db/recordset.h"
#include "db/serverroles.h"
#include "db/serverschema.h"
#include "db/serversearch.h"

#include "../common/pgtest.h"
#include "../common/testenv.h"
#include "dbfixture.h"

#include <libpq-fe.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zdb;

namespace {

QString fileSchema()
{
    QFile file(testenv::sourceDir() + QStringLiteral("/db/schema.sql"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString text(Connection &c, const QString &sql)
{
    auto cursor = c.query({sql, {}, {}});
    return cursor->next() && !cursor->isNull(0) ? QString::fromUtf8(cursor->data(0), cursor->size(0)) : QString();
}

QString withUser(QString address, const QString &user)
{
    static const QRegularExpression re(QStringLiteral("user=\\S+"));
    return address.replace(re, QStringLiteral("user=") + user);
}

// A TCP port nobody listens on just now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A server of its own speaking TLS on 127.0.0.1 with a certificate made
// here for the name "localhost"; stopped when the object goes.
struct TlsServer
{
    QTemporaryDir certs;
    QString dir;
    int port = 0;
    QString error;

    TlsServer()
    {
        QProcess openssl;
        openssl.setWorkingDirectory(certs.path());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-nodes"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                       QStringLiteral("-out"), QStringLiteral("server.crt")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
            return;
        }
        port = freePort();
        dir = QStringLiteral("/tmp/zentavo-pgtls-%1").arg(::getpid());
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGSERVER_TLS_PORT"), QString::number(port));
        env.insert(QStringLiteral("PGSERVER_TLS_CERT"), certs.filePath(QStringLiteral("server.crt")));
        env.insert(QStringLiteral("PGSERVER_TLS_KEY"), certs.filePath(QStringLiteral("server.key")));
        server.setProcessEnvironment(env);
        server.start(testenv::sourceDir() + QStringLiteral("/scripts/pgserver"), {QStringLiteral("start"), dir});
        if (!server.waitForFinished(120000) || server.exitCode() != 0)
            error = QStringLiteral("pgserver: ") + QString::fromLocal8Bit(server.readAllStandardError());
    }
    ~TlsServer()
    {
        if (!dir.isEmpty())
            QProcess::execute(testenv::sourceDir() + QStringLiteral("/scripts/pgserver"), {QStringLiteral("stop"), dir});
    }
    QString rootCert() const { return certs.filePath(QStringLiteral("server.crt")); }
    // host names the server by name; the address is always the loopback one.
    QString address(const QString &host, const QString &more) const
    {
        return QStringLiteral("host=%1 hostaddr=127.0.0.1 port=%2 dbname=zentavo user=zentavo connect_timeout=10 %3")
            .arg(host).arg(port).arg(more);
    }
};

QString sslModeOf(PgSession *session)
{
    QString mode;
    PQconninfoOption *options = PQconninfo(session->handle());
    for (const PQconninfoOption *o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "sslmode") == 0 && o->val)
            mode = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return mode;
}

} // namespace

class TestDbServerAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Any connection string libpq reads is a server's, whatever keyword it
    // starts with; what is kept of it or shown never holds its password.
    void passwordsNeverKept_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kept");
        QTest::newRow("leading timeout") << "connect_timeout=5 host=szerver password=Titok1 dbname=zentavo"
                                         << "connect_timeout=5 host=szerver dbname=zentavo";
        QTest::newRow("application name") << "application_name=iroda password=Titok1 host=szerver"
                                          << "application_name=iroda host=szerver";
        QTest::newRow("quoted with escapes") << R"(host=szerver password = 'Ti\'t ok\\1' dbname=zentavo)"
                                             << "host=szerver dbname=zentavo";
        QTest::newRow("unquoted escape") << R"(password=Ti\ tok1 host=szerver)" << "host=szerver";
        QTest::newRow("space without quotes") << "host=szerver password=Ti tok1 dbname=zentavo" << "host=szerver dbname=zentavo";
        QTest::newRow("uri user") << "postgresql://iroda:Titok1@szerver:5432/zentavo?sslmode=verify-full"
                                  << "postgresql://iroda@szerver:5432/zentavo?sslmode=verify-full";
        QTest::newRow("uri escaped") << "postgres://iroda:Ti%40tok1@szerver/zentavo" << "postgres://iroda@szerver/zentavo";
        QTest::newRow("uri parameter") << "postgresql://szerver/zentavo?user=iroda&password=Titok1&sslmode=require"
                                       << "postgresql://szerver/zentavo?user=iroda&sslmode=require";
        QTest::newRow("uri escaped parameter") << "postgresql://szerver/zentavo?pass%77ord=Titok1"
                                               << "postgresql://szerver/zentavo";
        QTest::newRow("misspelt keyword") << "host=szerver pasword=Titok1 dbname=zentavo" << "host=szerver dbname=zentavo";
        QTest::newRow("misspelt uri parameter") << "postgresql://szerver/zentavo?pasword=Titok1&user=iroda"
                                                << "postgresql://szerver/zentavo?user=iroda";
        QTest::newRow("string in dbname") << "dbname='host=szerver password=Titok1' user=iroda"
                                          << "dbname='host=szerver' user=iroda";
    }
    void passwordsNeverKept()
    {
        QFETCH(QString, address);
        QFETCH(QString, kept);
        QVERIFY(isServerAddress(address));
        QCOMPARE(addressWithoutPassword(address), kept);
        const QString message = QStringLiteral("hiba: ") + address;
        QVERIFY2(!messageWithoutPassword(message, address).contains(QLatin1String("tok1")),
                 qPrintable(messageWithoutPassword(message, address)));
        QVERIFY(!messageWithoutPassword(message, address).contains(QLatin1String("Titok1")));
    }

    void filesStayFiles()
    {
        for (const char *path : {"C:\\Zentavo\\Zentavo.sqb", "/home/iroda/host=1.sqb", "Zentavo", "timeout=5.sqb",
                                 "C:\\Zentavo\\password=1.sqb"}) {
            QVERIFY2(!isServerAddress(QString::fromLatin1(path)), path);
            QCOMPARE(addressWithoutPassword(QString::fromLatin1(path)), QString::fromLatin1(path));
        }
    }

    // A server that cannot be reached, or a string libpq cannot read, is
    // reported without the password the string holds.
    void failedConnectionsHidePasswords_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("unreachable") << "connect_timeout=2 host=/nonexistent/zentavo password=Titok1 dbname=zentavo";
        QTest::newRow("bad option") << "host=/nonexistent/zentavo password=Titok1 nincsilyen=1";
        QTest::newRow("unquoted space") << "host=/nonexistent/zentavo password=Ti tok1";
        QTest::newRow("unterminated") << "host=/nonexistent/zentavo password='Titok1";
        QTest::newRow("uri") << "postgresql://iroda:Titok1@%2Fnonexistent%2Fzentavo/zentavo?connect_timeout=2";
        QTest::newRow("misspelt uri parameter") << "postgresql://iroda@szerver/zentavo?pasword=Titok1";
        QTest::newRow("misspelt keyword") << "host=/nonexistent/zentavo pasword=Titok1";
    }
    void failedConnectionsHidePasswords()
    {
        QFETCH(QString, address);
        Connection c;
        c.mustExist = true;   // as the program opens it: no file is made
        c.setPath(address);
        QVERIFY(c.isServer());
        const QString message = errorOf([&] { c.open(); });
        QVERIFY2(message != QLatin1String("<no error>") && !message.contains(QLatin1String("tok1")), qPrintable(message));
    }

    // Statements from the console that reset the session leave the desk
    // as it was: it still hears the other desks, waits for a lock only as
    // long as set, and reads dates in its own style.
    void consoleResetsKeepTheDesk_data()
    {
        QTest::addColumn<QString>("statement");
        for (const char *s : {"DISCARD ALL", "RESET ALL", "UNLISTEN *", "UNLISTEN zentavo_changes", "RESET lock_timeout",
                              "SET lock_timeout = 0", "RESET datestyle", "SET datestyle TO German",
                              "SELECT set_config('DateStyle', 'SQL, DMY', false)", "SET SESSION AUTHORIZATION DEFAULT",
                              "RESET SESSION AUTHORIZATION", "SET client_encoding TO 'LATIN2'", "DEALLOCATE ALL"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void consoleResetsKeepTheDesk()
    {
        QFETCH(QString, statement);
        if (pgtest::baseAddress().isEmpty())
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        // One database for every row: making the search objects takes a while.
        static const QString address = [] {
            const QString a = pgtest::freshDatabase(QStringLiteral("zt_resets"));
            Connection maker;
            maker.setPath(a);
            maker.open();
            maker.executeDirect(serverSchema(fileSchema()));
            return a;
        }();
        Connection desk;
        desk.setPath(address);
        desk.timeOut = 5000;
        desk.open();
        Connection other;
        other.setPath(address);
        other.open();
        QStringList told;
        QObject receiver;
        connect(&TableChanges::instance(), &TableChanges::changed, &receiver,
                [&told](const QString &table, const QObject *) { told << table; });
        // A kept write first, so a dropped prepared statement would show.
        const BoundSql write{QStringLiteral("UPDATE ugyfel SET ugyfel_nev = ? WHERE ugyfel = ?"), {QStringLiteral("x"), 1}, {}};
        desk.execute(write);

        // As the console runs it: under its stop poll.
        desk.setProgressPoll([] { return false; });
        desk.query({statement, {}, {}});
        desk.setProgressPoll({});

        QCOMPARE(text(desk, QStringLiteral("SHOW lock_timeout")), QStringLiteral("5s"));
        QCOMPARE(text(desk, QStringLiteral("SHOW DateStyle")), QStringLiteral("ISO, YMD"));
        QCOMPARE(text(desk, QStringLiteral("SELECT DATE '2026-03-01'")), QStringLiteral("2026-03-01"));
        QCOMPARE(text(desk, QStringLiteral("SHOW client_encoding")), QStringLiteral("UTF8"));
        QCOMPARE(text(desk, QStringLiteral("SELECT 'árvíztűrő'")), QStringLiteral("árvíztűrő"));
        desk.execute(write);
        // Only this desk can tell of the other's write (nobody tells itself).
        told.clear();
        other.execute(BoundSql{QStringLiteral("INSERT INTO dolog3 (rovid) VALUES (?)"), {QStringLiteral("máshol")}, {}});
        QTRY_VERIFY_WITH_TIMEOUT(told.contains(QStringLiteral("dolog3")), 3000);
    }

    // A server elsewhere is asked for TLS unless the string says how; what
    // the string says is done: verify-full with the certificate's host
    // name connects, with another name it is refused. An unencrypted link
    // to another machine is told to the user.
    void encryptedLinks()
    {
        if (qEnvironmentVariableIsSet("PGSSLMODE"))
            QSKIP("PGSSLMODE is set in this environment");
        TlsServer server;
        QVERIFY2(server.error.isEmpty(), qPrintable(server.error));
        const QString root = QStringLiteral("sslrootcert=") + server.rootCert();

        Connection verified;
        verified.setPath(server.address(QStringLiteral("localhost"), QStringLiteral("sslmode=verify-full ") + root));
        verified.open();
        QVERIFY(verified.server()->encrypted());
        QCOMPARE(verified.linkWarning(), QString());

        Connection wrongName;
        wrongName.setPath(server.address(QStringLiteral("iroda-szerver.example"), QStringLiteral("sslmode=verify-full ") + root));
        const QString refused = errorOf([&] { wrongName.open(); });
        QVERIFY2(refused.contains(QLatin1String("iroda-szerver.example")) && !wrongName.isConnected(), qPrintable(refused));

        // Another machine by its name, no sslmode: TLS is required.
        Connection elsewhere;
        elsewhere.setPath(server.address(QStringLiteral("iroda-szerver.example"), QString()));
        elsewhere.open();
        QCOMPARE(sslModeOf(elsewhere.server()), QStringLiteral("require"));
        QVERIFY(elsewhere.server()->encrypted());
        QCOMPARE(elsewhere.linkWarning(), QString());

        // This machine: libpq's own choice stays.
        Connection here;
        here.setPath(server.address(QStringLiteral("localhost"), QString()));
        here.open();
        QCOMPARE(sslModeOf(here.server()), QStringLiteral("prefer"));

        // Plain text to another machine because the string asks for it: said.
        Connection plain;
        plain.setPath(server.address(QStringLiteral("iroda-szerver.example"), QStringLiteral("sslmode=disable")));
        plain.open();
        QVERIFY(!plain.server()->encrypted());
        QVERIFY(plain.linkWarning().contains(QStringLiteral("nem titkosított")));
    }

    void localServers()
    {
        for (const char *a : {"host=/run/postgresql dbname=x", "dbname=x", "host=localhost dbname=x", "hostaddr=127.0.0.1",
                              "postgresql:///zentavo", "postgresql://localhost/zentavo", "host=::1"})
            QVERIFY2(isLocalServer(QString::fromLatin1(a)), a);
        for (const char *a : {"host=szerver dbname=x", "hostaddr=192.168.1.5", "postgresql://iroda@10.0.0.2/zentavo",
                              "host=localhost,szerver", "host=szerver hostaddr=127.0.0.1"})
            QVERIFY2(!isLocalServer(QString::fromLatin1(a)), a);
    }

    // Two desks with their own roles side by side: the full one reads and
    // writes, the reading one opens every table and searches, and every
    // write of it is refused with the right it lacks named, nothing written.
    void rolesSideBySide()
    {
        if (pgtest::baseAddress().isEmpty())
            QSKIP("no test server: run through ctest or scripts/pgserver run");
        const QString address = pgtest::freshDatabase(QStringLiteral("zt_roles"));
        const QString suffix = QString::number(::getpid());
        const QString full = QStringLiteral("zt_teljes_") + suffix, reader = QStringLiteral("zt_olvaso_") + suffix;
        Connection owner;
        owner.setPath(address);
        owner.open();
        owner.executeDirect(serverSchema(fileSchema()));
        for (const QString &role : {full, reader})
            owner.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN").arg(role));
        auto dropRoles = qScopeGuard([&] {
            for (const QString &role : {full, reader})
                owner.executeDirect(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
        });
        // Nobody else has rights the grants could hide behind.
        owner.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC; "
                                           "REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC"));
        owner.execute({QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (1, 'Kovács és Társa')"), {}, {}});
        QCOMPARE(errorOf([&] { GrantServerRole(owner, QStringLiteral("nincs_ilyen_szerep"), false); }).left(21),
                 QStringLiteral("Nincs ilyen szerepkör"));
        GrantServerRole(owner, full, false);
        GrantServerRole(owner, reader, true);

        Connection writer;
        writer.setPath(withUser(address, full));
        writer.open();
        Connection readOnly;
        readOnly.setPath(withUser(address, reader));
        readOnly.open();

        // Every table opens for both, through the layer as the lists read.
        for (const TableDecl &t : Catalogue()) {
            for (Connection *c : {&writer, &readOnly}) {
                Table table(c, t.name);
                table.open();
                QVERIFY2(table.isOpen(), qPrintable(t.name));
            }
        }
        for (Connection *c : {&writer, &readOnly}) {
            ServerSearcher searcher(c->database, QString());
            const QList<SearchHit> hits = searcher.search(QStringLiteral("kovács"));
            QCOMPARE(hits.size(), 1);
        }

        // The full desk adds, changes and deletes.
        Table customers(&writer, QStringLiteral("ugyfel"));
        customers.open();
        customers.insert();
        customers.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Új Kft."));
        customers.post();
        QVERIFY(writer.lastInsertId() > 0);
        customers.edit();
        customers.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Új Bt."));
        customers.post();
        QCOMPARE(text(owner, QStringLiteral("SELECT count(*) FROM ugyfel")), QStringLiteral("2"));
        customers.remove();
        QCOMPARE(text(owner, QStringLiteral("SELECT count(*) FROM ugyfel")), QStringLiteral("1"));

        // The reading desk: each kind of write refused, told which right is missing.
        Table read(&readOnly, QStringLiteral("ugyfel"));
        read.open();
        read.insert();
        read.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Nem kerül be"));
        QString message = errorOf([&] { read.post(); });
        QVERIFY2(message.startsWith(QStringLiteral("Nincs írási joga a(z) ugyfel táblához")), qPrintable(message));
        read.cancel();
        read.first();
        read.edit();
        read.setValue(QStringLiteral("ugyfel_nev"), QStringLiteral("Átírva"));
        message = errorOf([&] { read.post(); });
        QVERIFY2(message.startsWith(QStringLiteral("Nincs írási joga a(z) ugyfel táblához")), qPrintable(message));
        read.cancel();
        message = errorOf([&] { read.remove(); });
        QVERIFY2(message.startsWith(QStringLiteral("Nincs írási joga a(z) ugyfel táblához")), qPrintable(message));
        // An import: its rows in one transaction, none of them kept.
        message = errorOf([&] {
            readOnly.beginTransaction();
            try {
                readOnly.execute({QStringLiteral("INSERT INTO termek (termek, termek_nev) VALUES (1, 'a')"), {}, {}});
            } catch (...) {
                readOnly.rollback();
                throw;
            }
        });
        QVERIFY2(message.startsWith(QStringLiteral("Nincs írási joga a(z) termek táblához")), qPrintable(message));
        // The console.
        message = errorOf([&] { readOnly.executeDirect(QStringLiteral("DELETE FROM ugyfel")); });
        QVERIFY2(message.startsWith(QStringLiteral("Nincs írási joga a(z) ugyfel táblához")), qPrintable(message));
        QCOMPARE(text(owner, QStringLiteral("SELECT string_agg(ugyfel_nev, ',') FROM ugyfel")), QStringLiteral("Kovács és Társa"));
        QCOMPARE(text(owner, QStringLiteral("SELECT count(*) FROM termek")), QStringLiteral("0"));
        QVERIFY(!readOnly.inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestDbServerAccess)
#include "test_db_serveraccess.moc"
