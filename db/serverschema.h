#pragma once

#include <QString>
#include <QStringList>

namespace zdb {

class PgSession;

// The statements that make the tables of a server database: the columns of
// the catalogue with their server types (texts ordered as bytes and matched
// case-blind, as in a file), a rowid the record sets locate rows by, the file schema's indexes,
// a trigger per table that tells the other desks of every change, the
// sort-key function of serverSortKeySchema() and the search objects of
// serverSearchSchema().
QString serverSchema(const QString &fileSchema);

// The search table of a server database, its folding functions and the
// triggers that keep it, filled from the searched tables (db/serversearch.cpp).
// Made anew when run again.
QString serverSearchSchema();

// zentavo_sortkey(text): the program's foldSortKey on the server, by which
// the translator orders "ORDER BY x COLLATE hungarian" as a file does; and
// zentavo_changed(), the trigger function that tells the other desks of a
// change. Made before the tables, whose triggers name it.
QString serverSortKeySchema();

// Makes the sort-key and change functions on a server database that lacks
// them or has them from a program of other rules (an older program's are
// made again, hardened). False when the sort key is not there or this role
// may not run it (the owner has not granted it) and cannot be made; the
// server then orders those lists by bytes. Throws nothing.
bool EnsureServerSortKey(PgSession &session);

// The program's functions a desk's role calls itself (the triggers' run
// without a grant), as "name(type)", for granting them to a role.
QStringList ServerDeskFunctions();

// The channel the change triggers notify on; its payload is the table name.
inline constexpr const char *kChangeChannel = "zentavo_changes";

// A set of server objects made from the program's own rules (its folding,
// its sort keys): a function named `versionFunction` returns a stamp of the
// statements that make them, so a program of other rules makes them anew.
class StampedObjects
{
public:
    // `requiredTable`, when given, is one of the objects: a database without
    // it has none of them, whatever the stamp says. `lockKey` is the advisory
    // lock under which desks starting together make them once.
    StampedObjects(QString versionFunction, QString objects, qint64 lockKey, QString requiredTable = {});

    const QString &stamp() const { return m_stamp; }
    // The objects and their stamp, ready to run.
    QString script() const;
    // True when the server has them by these rules. Throws Error.
    bool isCurrent(PgSession &session) const;
    // Makes them in one transaction unless a current set is there already
    // (perhaps made meanwhile by another desk). Throws the server's refusal
    // as std::exception, after rolling back.
    void make(PgSession &session) const;

private:
    QString m_function, m_objects, m_table, m_stamp;
    qint64 m_lockKey;
};

// The characters of the Basic Multilingual Plane beyond ASCII that `fold`
// changes, each with what it becomes, for a server's translate(); `fold`
// must map code units one to one. Only those of `within` when it is given.
struct CharMap
{
    QString from, to;
};
CharMap ServerCharMap(QString (*fold)(const QString &), const QString &within = {});

// The characters a Windows-1250 text can hold beyond ASCII.
QString Windows1250Letters();

// An expression that changes the text `text` (an SQL expression) character
// for character as `fold` does, for a `fold` that changes ASCII letters as
// `asciiCase` ("lower" or "upper") does under the "C" rules.
QString ServerFoldExpression(const QString &text, const QString &asciiCase, QString (*fold)(const QString &));

// A server function `name(t text)` computing ServerFoldExpression, made as
// ServerFunction makes it.
QString ServerFoldFunction(const QString &name, const QString &asciiCase, QString (*fold)(const QString &));

// Statements made of the program's server objects run in the schema the
// tables are made in, whatever the session's search path names first:
// "@schema@" in `statement` stands for that schema as a name, and
// "@schema_text@" as a text literal.
QString InSchema(const QString &statement);

// A function of the program's on the server (`signature` as "name(arg type)",
// `attributes` up to its body, `body` its $$-quoted text): made in the
// tables' schema with its search path pinned to the catalogue, that schema
// and the session's temporary objects last, so no role's temporary or
// public objects stand in for the ones it names; executable by its owner
// alone until a role is granted it.
QString ServerFunction(const QString &signature, const QString &attributes, const QString &body);

// A text as an SQL literal.
QString SqlQuoted(const QString &text);

} // namespace zdb
