// The search table of a server database: its schema, its upkeep on the
// server and its queries.

#include "db/serversearch.h"

#include "db/catalog.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dberror.h"
#include "db/pgsession.h"
#include "db/serverschema.h"

#include <libpq-fe.h>

#include <QSet>

namespace zdb {

namespace {

// Numbers longer than this are no phone numbers or codes: only their start
// is searched, as in a file's index.
constexpr int kMaxNumberDigits = 24;

QString triggerName(const SearchSource &s)
{
    return s.table.toLower() + QStringLiteral("_kereses");
}

QString functionName(const SearchSource &s)
{
    return QStringLiteral("zentavo_kereses_") + s.table.toLower();
}

// The search table's rows of the records in `rows` (a table or a trigger's
// transition table, as "u"), those of `extra` alone when it is given. All
// of it is one statement's expressions: no function is called per record
// but the numbers' (for a record that holds digits), so a write of many
// rows is one pass over them.
QString entriesOf(const SearchSource &s, const QString &rows, const QString &extra = {})
{
    const QString kind = QString::number(s.kind);
    QStringList fields;
    for (const SearchField &f : s.fields)
        fields << QStringLiteral("u.%1::text").arg(f.column.toLower());
    const QString date = s.dateColumn.isEmpty() ? QStringLiteral("NULL::text")
                                                : QStringLiteral("to_jsonb(u.%1) #>> '{}'").arg(s.dateColumn.toLower());
    // The folded words, one space around each: a word starts after a space.
    // Letters and digits are Unicode's (the collation's character classes);
    // everything else parts words, as in a file's index.
    const QString body = QStringLiteral("' ' || regexp_replace((%1) COLLATE @schema@.zentavo_text, '[^[:alnum:]]+', ' ', 'g') || ' '")
                             .arg(ServerFoldExpression(QStringLiteral("x.t"), QStringLiteral("lower"), SearchFold));
    // Newer first: the date, then the identifier and the kind, as a file's index orders.
    const QString docid = QStringLiteral("(CASE WHEN x.d ~ '^[0-9]{4}.[0-9]{2}.[0-9]{2}' "
                                         "THEN (substr(x.d, 1, 4) || substr(x.d, 6, 2) || substr(x.d, 9, 2))::bigint ELSE 0 END << 36) "
                                         "| ((x.id & 4294967295) << 4) | %1")
                              .arg(kind);
    // Fields apart: a line break parts numbers as it parts words. A record
    // of blanks (spaces, tabs and line breaks) is not searched.
    return QStringLiteral("SELECT %1, u.rowid, x.id, %2, %3, "
                          "CASE WHEN x.t ~ '[0-9]' THEN @schema@.zentavo_kereses_szamok(x.t) ELSE '  ' END "
                          "FROM %4 u, LATERAL (SELECT coalesce(u.%5::bigint, 0) AS id, %6 AS d, "
                          "array_to_string(ARRAY[%7], E'\\n') AS t) x "
                          "WHERE btrim(x.t, E' \\t\\r\\n') <> ''%8")
        .arg(kind, docid, body, rows, s.table.toLower(), date, fields.join(QStringLiteral(", ")),
             extra.isEmpty() ? QString() : QStringLiteral(" AND ") + extra);
}

// The trigger function of one searched table: it keeps that table's
// entries and refuses to run for any other table or arguments (a role
// given it could otherwise clear or fill entries with the owner's rights).
QString changeFunction(const SearchSource &s)
{
    const QString table = s.table.toLower();
    const QString kind = QString::number(s.kind);
    QStringList searched{table};
    if (!s.dateColumn.isEmpty())
        searched << s.dateColumn.toLower();
    for (const SearchField &f : s.fields)
        searched << f.column.toLower();
    // An updated row whose searched columns are as they were keeps its
    // entry. Matched on the row first, so many rows are matched by hashing.
    const auto same = [&searched](const QString &now) {
        QStringList a, b;
        for (const QString &c : searched) {
            a << now + QLatin1Char('.') + c;
            b << QStringLiteral("o.") + c;
        }
        return QStringLiteral("%1.rowid = o.rowid AND ROW(%2) IS NOT DISTINCT FROM ROW(%3)")
            .arg(now, a.join(QStringLiteral(", ")), b.join(QStringLiteral(", ")));
    };
    const QString body = QStringLiteral(
        "$$ BEGIN "
        "IF TG_TABLE_SCHEMA <> @schema_text@ OR TG_TABLE_NAME <> '%1' OR TG_NARGS <> 0 OR TG_WHEN <> 'AFTER' "
        "OR TG_LEVEL <> 'STATEMENT' THEN "
        "RAISE EXCEPTION '%2 csak a(z) %1 tábla keresőbejegyzéseit írja'; END IF; "
        "IF TG_OP = 'TRUNCATE' THEN DELETE FROM @schema@.zentavo_kereses WHERE kind = %3; RETURN NULL; END IF; "
        "IF TG_OP = 'DELETE' THEN DELETE FROM @schema@.zentavo_kereses k USING zentavo_regi o "
        "WHERE k.kind = %3 AND k.sor = o.rowid; RETURN NULL; END IF; "
        "IF TG_OP = 'UPDATE' THEN "
        "DELETE FROM @schema@.zentavo_kereses k USING zentavo_regi o WHERE k.kind = %3 AND k.sor = o.rowid "
        "AND NOT EXISTS (SELECT 1 FROM zentavo_uj n WHERE %4); "
        "INSERT INTO @schema@.zentavo_kereses %5; RETURN NULL; END IF; "
        "INSERT INTO @schema@.zentavo_kereses %6; RETURN NULL; "
        "END $$")
        .arg(table, functionName(s), kind, same(QStringLiteral("n")),
             entriesOf(s, QStringLiteral("zentavo_uj"),
                       QStringLiteral("NOT EXISTS (SELECT 1 FROM zentavo_regi o WHERE %1)").arg(same(QStringLiteral("u")))),
             entriesOf(s, QStringLiteral("zentavo_uj")));
    return ServerFunction(functionName(s) + QStringLiteral("()"),
                          QStringLiteral("RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"), body);
}

// Everything but the stamp, which is made of it.
QString searchObjects()
{
    QStringList out;

    // Made again whole, an older program's objects included: its trigger
    // function took its arguments on trust and ran with its owner's rights.
    for (const SearchSource &s : SearchSources()) {
        for (const char *suffix : {"", "_uj", "_mod", "_tor", "_ures"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1%2 ON %3").arg(triggerName(s), QLatin1String(suffix), s.table.toLower());
    }
    out << QStringLiteral("DROP TABLE IF EXISTS zentavo_kereses");
    for (const char *old : {"zentavo_kereses_changed()", "zentavo_kereses_body(text[])", "zentavo_kereses_digits(text[])",
                            "zentavo_kereses_hastext(text[])", "zentavo_kereses_docid(integer, bigint, text)"})
        out << QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(QLatin1String(old));

    // The program's folding, character for character, ASCII letters lowered
    // as SearchFold lowers them.
    out << ServerFoldFunction(QStringLiteral("zentavo_fold"), QStringLiteral("lower"), SearchFold);
    // Numbers: digits joined over single separators; every tail of a number
    // is a word, so digits are found inside it. Only the start of a number
    // too long for a phone number or a code is searched, as in a file's index.
    out << ServerFunction(QStringLiteral("zentavo_kereses_szamok(t text)"),
                          QStringLiteral("RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE"),
                          QStringLiteral("$$ DECLARE o text := ' '; n text; BEGIN "
                                         "FOREACH n IN ARRAY string_to_array(btrim(regexp_replace(regexp_replace(t, "
                                         "'([0-9])[-/.()+ ](?=[0-9])', '\\1', 'g'), '[^0-9]+', ' ', 'g')), ' ') LOOP "
                                         "IF length(n) > %1 THEN o := o || n || ' '; "
                                         "ELSE FOR k IN 1 .. length(n) LOOP o := o || substr(n, k) || ' '; END LOOP; END IF; "
                                         "END LOOP; "
                                         "RETURN CASE WHEN o = ' ' THEN '  ' ELSE o END; END $$")
                              .arg(kMaxNumberDigits));

    out << QStringLiteral("CREATE TABLE zentavo_kereses (kind smallint NOT NULL, sor bigint NOT NULL, rid bigint NOT NULL, "
                          "docid bigint NOT NULL, body text COLLATE \"C\" NOT NULL, digits text COLLATE \"C\" NOT NULL, "
                          "PRIMARY KEY (kind, sor))");
    out << QStringLiteral("CREATE INDEX zentavo_kereses_docid ON zentavo_kereses (docid, sor)");

    // One trigger function per table, run once a statement over the rows it
    // wrote. It runs with its maker's rights: a role that may write a table
    // keeps the search table current without rights of its own on it (a
    // trigger's function needs no grant to the writer).
    for (const SearchSource &s : SearchSources()) {
        const QString table = s.table.toLower();
        out << changeFunction(s);
        const QString run = QStringLiteral("FOR EACH STATEMENT EXECUTE FUNCTION @schema@.%1()").arg(functionName(s));
        out << InSchema(QStringLiteral("CREATE TRIGGER %1_uj AFTER INSERT ON @schema@.%2 REFERENCING NEW TABLE AS zentavo_uj %3")
                            .arg(triggerName(s), table, run));
        out << InSchema(QStringLiteral("CREATE TRIGGER %1_mod AFTER UPDATE ON @schema@.%2 "
                                       "REFERENCING OLD TABLE AS zentavo_regi NEW TABLE AS zentavo_uj %3")
                            .arg(triggerName(s), table, run));
        out << InSchema(QStringLiteral("CREATE TRIGGER %1_tor AFTER DELETE ON @schema@.%2 REFERENCING OLD TABLE AS zentavo_regi %3")
                            .arg(triggerName(s), table, run));
        out << InSchema(QStringLiteral("CREATE TRIGGER %1_ures AFTER TRUNCATE ON @schema@.%2 %3").arg(triggerName(s), table, run));
        // The rows already there.
        out << InSchema(QStringLiteral("INSERT INTO @schema@.zentavo_kereses %1")
                            .arg(entriesOf(s, QStringLiteral("@schema@.") + table)));
    }
    // Trigrams find the words without reading every row; without the
    // extension (a role that may not add it) the same search reads the
    // table. Made after the rows are in: built at once, not row by row.
    out << QStringLiteral("DO $$ BEGIN CREATE EXTENSION IF NOT EXISTS pg_trgm; EXCEPTION WHEN OTHERS THEN NULL; END $$");
    out << QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_opclass WHERE opcname = 'gin_trgm_ops') THEN "
                          "EXECUTE 'CREATE INDEX zentavo_kereses_words ON zentavo_kereses USING gin (body gin_trgm_ops, digits gin_trgm_ops)'; "
                          "END IF; END $$");
    // The planner's figures of the new table: without them a keystroke's
    // query may read it all until autovacuum comes by.
    out << QStringLiteral("ANALYZE zentavo_kereses");
    return out.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
}

// The objects with a stamp made of them: another program's folding or
// matching makes another stamp, and its objects are made again.
const StampedObjects &searchStamped()
{
    static const StampedObjects objects(QStringLiteral("zentavo_kereses_version"), searchObjects(), 7405361,
                                        QStringLiteral("zentavo_kereses"));
    return objects;
}

QString cellText(const Cursor &c, int column)
{
    return c.isNull(column) ? QString() : QString::fromUtf8(c.data(column), c.size(column));
}

// Blank as a file's index sees it: spaces, tabs and line breaks only.
bool isBlank(const QString &text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

QString likeWord(const QString &word, bool exact)
{
    QString escaped;
    for (QChar ch : word) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            escaped += u'\\';
        escaped += ch;
    }
    return QStringLiteral("% ") + escaped + (exact ? QStringLiteral(" %") : QStringLiteral("%"));
}

} // namespace

QString serverSearchSchema()
{
    return searchStamped().script();
}

bool ServerSearchIsCurrent(PgSession &session)
{
    if (!searchStamped().isCurrent(session))
        return false;
    // A role the owner gave no right to read the table has no search.
    auto c = session.query({QStringLiteral("SELECT has_table_privilege('zentavo_kereses', 'SELECT')"), {}, {}});
    if (!c->next() || cellText(*c, 0) != QLatin1String("t"))
        throw Error(QStringLiteral("A keresőindexet (zentavo_kereses) ez a felhasználó nem olvashatja az adatbázis-kiszolgálón."));
    return true;
}

void EnsureServerSearch(PgSession &session)
{
    if (ServerSearchIsCurrent(session))
        return;
    // Desks starting together make it once: the others wait and find it made.
    try {
        searchStamped().make(session);
    } catch (const std::exception &e) {
        throw Error(QStringLiteral("A keresőindex nem készíthető el az adatbázis-kiszolgálón:\r\n%1")
                        .arg(QString::fromUtf8(e.what())));
    }
    ServerSearchIsCurrent(session);
}

void EnsureServerSearch(Connection &connection)
{
    if (!connection.server())
        throw Error(QStringLiteral("Nincs adatbázis-kiszolgáló kapcsolat."));
    EnsureServerSearch(*connection.server());
}

void RefreshServerStatistics(Connection &connection, const QStringList &tables, qint64 rows)
{
    // Fewer rows change the figures less than autovacuum waits for.
    constexpr qint64 kBulkRows = 1000;
    if (!connection.isServer() || rows < kBulkRows)
        return;
    QStringList names = tables;
    if (names.isEmpty())
        for (const TableDecl &t : Catalogue())
            names << t.name;
    // A database of a program without the search has no search table.
    auto c = connection.query({QStringLiteral("SELECT to_regclass('zentavo_kereses') IS NOT NULL"), {}, {}});
    if (c->next() && c->size(0) == 1 && c->data(0)[0] == 't')
        names << QStringLiteral("zentavo_kereses");
    c.reset();
    connection.executeDirect(QStringLiteral("ANALYZE %1").arg(names.join(QStringLiteral(", "))));
}

QString ServerSearchFold(Connection &connection, const QString &text)
{
    auto c = connection.query({QStringLiteral("SELECT zentavo_fold(?)"), {text}, {}});
    return c->next() ? cellText(*c, 0) : QString();
}

QString ServerPasswordOf(const Connection &connection)
{
    const PgSession *session = connection.server();
    const char *password = session ? PQpass(session->handle()) : nullptr;
    return password ? QString::fromUtf8(password) : QString();
}

ServerSearcher::ServerSearcher(const QString &address, const QString &password)
    : m_session(std::make_unique<PgSession>(address, [password] { return password; }))
{
}

ServerSearcher::~ServerSearcher() = default;

QList<SearchHit> ServerSearcher::search(const QString &query, int limit, int perKind) const
{
    const QList<SearchTerm> terms = SearchTermsOf(query);
    if (terms.isEmpty())
        return {};
    QList<SearchHit> hits;
    QList<qint64> rowOf;   // each hit's row in its table
    QSet<std::pair<int, qint64>> seen;
    // Whole-word matches, then the others: each its own statement, which
    // walks the ordering index from the newest entry and stops at its page
    // (a common word matches most rows; sorting all of them would not stop).
    for (bool exact : {true, false}) {
        if (hits.size() >= limit)
            break;
        // "~~" is LIKE itself: the layer sends a bare LIKE as ILIKE.
        BoundSql match;
        QStringList conditions;
        for (const SearchTerm &t : terms) {
            conditions << (t.digits ? QStringLiteral("digits ~~ ?") : QStringLiteral("body ~~ ?"));
            match.values << likeWord(t.text, exact);
        }
        match.sql = QStringLiteral("SELECT kind, rid, sor FROM zentavo_kereses WHERE %1 ORDER BY docid DESC, sor DESC LIMIT ?")
                        .arg(conditions.join(QStringLiteral(" AND ")));
        match.values << qint64(limit + (exact ? 0 : hits.size()));
        for (auto c = m_session->query(match); hits.size() < limit && c->next();) {
            const int kind = int(c->integer(0));
            const qint64 row = c->integer(2);
            if (seen.contains({kind, row}) || !SearchSourceOf(kind))
                continue;
            seen.insert({kind, row});
            SearchHit h;
            h.kind = kind;
            h.id = c->integer(1);
            h.exact = exact;
            hits << h;
            rowOf << row;
        }
    }

    // The records to show are read whole, one statement per kind.
    QSet<int> gone;
    for (const SearchSource &s : SearchSources()) {
        QList<int> shown;
        for (int i = 0; i < hits.size() && (perKind < 0 || shown.size() < perKind); ++i)
            if (hits[i].kind == s.kind)
                shown << i;
        if (shown.isEmpty())
            continue;
        QStringList rows;
        for (int i : shown)
            rows << QString::number(rowOf[i]);
        QHash<qint64, int> indexOfRow;
        for (int i : shown)
            indexOfRow.insert(rowOf[i], i);
        QSet<int> read;
        auto c = m_session->query({QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ANY (?::bigint[])")
                                       .arg(SearchColumnsOf(s).join(QStringLiteral(", ")), s.table),
                                   {QStringLiteral("{%1}").arg(rows.join(QLatin1Char(',')))}, {}});
        while (c->next()) {
            const int i = indexOfRow.value(c->integer(0), -1);
            if (i < 0)
                continue;
            read.insert(i);
            SearchHit &h = hits[i];
            h.shown = true;
            h.caption = cellText(*c, 2).trimmed();
            h.date = cellText(*c, 3).left(10);
            for (int k = 0; k < 3; ++k)
                if (!c->isNull(4 + k) && c->integer(4 + k) != 0) {
                    h.ownerId = c->integer(4 + k);
                    h.ownerKind = s.kind == SearchEmployee ? 0 : k;
                    break;
                }
            QList<std::pair<QString, QString>> fields;
            for (int f = 0; f < s.fields.size(); ++f) {
                const QString text = cellText(*c, 7 + f);
                if (!isBlank(text))
                    fields.append({s.fields[f].label, text});
            }
            SearchShowField(h, terms, fields);
        }
        // Deleted since the match: no result.
        for (int i : shown)
            if (!read.contains(i))
                gone.insert(i);
    }
    if (gone.isEmpty())
        return hits;
    QList<SearchHit> kept;
    for (int i = 0; i < hits.size(); ++i)
        if (!gone.contains(i))
            kept << hits[i];
    return kept;
}

} // namespace zdb
