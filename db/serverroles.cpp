#include "db/serverroles.h"

#include "db/catalog.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dberror.h"

#include <QStringList>

namespace zdb {

QString QuotedIdentifier(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

void GrantServerRole(Connection &connection, const QString &role, bool readOnly)
{
    if (!connection.isServer())
        throw Error(QStringLiteral("Jogot csak adatbázis-kiszolgálón lehet adni; egy adatbázisfájlt a fájl jogai védenek."));
    if (role.trimmed().isEmpty())
        throw Error(QStringLiteral("Nincs megadva a szerepkör neve."));
    if (!connection.isConnected())
        connection.open();
    {
        auto c = connection.query({QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}, {}});
        if (!c->next())
            throw Error(QStringLiteral("Nincs ilyen szerepkör az adatbázis-kiszolgálón: %1").arg(role));
    }
    QString schema;
    {
        auto c = connection.query({QStringLiteral("SELECT current_schema()"), {}, {}});
        if (c->next() && !c->isNull(0))
            schema = QString::fromUtf8(c->data(0), c->size(0));
    }
    if (schema.isEmpty())
        throw Error(QStringLiteral("Az adatbázisnak nincs sémája, amelyben a táblák lennének."));
    // Tables made later (the search table made anew by a newer program)
    // come with the same rights: defaults of the role that owns the tables,
    // whoever grants.
    QString owner;
    {
        auto c = connection.query({QStringLiteral("SELECT tableowner FROM pg_tables WHERE schemaname = current_schema() "
                                                  "AND tablename = ?"), {Catalogue().first().name}, {}});
        if (c->next() && !c->isNull(0))
            owner = QString::fromUtf8(c->data(0), c->size(0));
    }
    if (owner.isEmpty())
        throw Error(QStringLiteral("Az adatbázisban nincsenek meg a program táblái; előbb a zentavo-mkdb készítse el őket."));
    const QString r = QuotedIdentifier(role);
    const QString s = QuotedIdentifier(schema);
    const QString defaults = QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 ").arg(QuotedIdentifier(owner), s);
    QStringList statements;
    statements << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r);
    // Every table can be read (the search table too); the program's own
    // tables written when the role is a full desk. The search table is kept
    // by the triggers with the owner's rights and is never written by a desk.
    statements << QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, r);
    statements << QStringLiteral("GRANT SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, r);
    statements << defaults + QStringLiteral("GRANT SELECT ON TABLES TO %1").arg(r);
    if (!readOnly) {
        for (const TableDecl &t : Catalogue())
            statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1.%2 TO %3").arg(s, t.name, r);
        statements << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, r);
        statements << defaults + QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %1").arg(r);
    } else {
        // A role that was a full desk before keeps no right to write.
        statements << QStringLiteral("REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA %1 FROM %2").arg(s, r);
        statements << QStringLiteral("REVOKE USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA %1 FROM %2").arg(s, r);
    }
    // The functions the lists and the search call. Trigger functions run
    // with the writer's statement whatever the role may call, so they are
    // granted to nobody.
    {
        auto c = connection.query({QStringLiteral(
            "SELECT p.oid::regprocedure::text FROM pg_proc p WHERE p.pronamespace = ?::regnamespace "
            "AND p.proname LIKE 'zentavo%' AND p.prorettype <> 'trigger'::regtype ORDER BY 1"), {s}, {}});
        while (c->next())
            statements << QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                              .arg(QString::fromUtf8(c->data(0), c->size(0)), r);
    }
    connection.beginTransaction();
    try {
        for (const QString &statement : std::as_const(statements))
            connection.executeDirect(statement);
        connection.commit();
    } catch (...) {
        if (connection.inTransaction())
            connection.rollback();
        throw;
    }
}

} // namespace zdb
