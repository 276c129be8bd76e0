#include "db/pgsession.h"

#include "db/catalog.h"
#include "db/dberror.h"

#include <libpq-fe.h>

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace zdb {

namespace {

// libpq's result, cleared with its owner.
struct Result
{
    PGresult *res = nullptr;
    explicit Result(PGresult *r = nullptr) : res(r) {}
    ~Result() { PQclear(res); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
};

// A statement that waited for another session's lock past lock_timeout
// (SQLSTATE 55P03, lock_not_available).
bool isLockTimeout(const PGresult *res)
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state && std::strcmp(state, "55P03") == 0;
}

// That failure inside a transaction: the caller may begin it again.
class LockTimeout : public Error
{
public:
    using Error::Error;
};

QString busyMessage(const QString &serverText)
{
    return QStringLiteral("Egy másik munkahely éppen ír az adatbázisba, ezért a művelet most nem végezhető el. (%1)")
        .arg(serverText);
}

// Waits up to `ms` for the socket to have something to read.
void waitReadable(int socket, int ms)
{
#ifdef _WIN32
    WSAPOLLFD p{SOCKET(socket), POLLIN, 0};
    WSAPoll(&p, 1, ms);
#else
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, ms);
#endif
}

// The server's message without its "ERROR:  " head and trailing line break.
QString serverMessage(const char *raw)
{
    QString text = QString::fromUtf8(raw ? raw : "").trimmed();
    static const QRegularExpression head(QStringLiteral("^(ERROR|FATAL|HIBA):\\s+"));
    text.remove(head);
    return text;
}

// Statements prepared per session: as many as the file engine keeps compiled.
constexpr size_t kPreparedStatements = 64;

// A write with bound values is prepared once per session: posts run the same
// text row after row. Rows a statement returns could change their type
// with the schema, which a prepared statement refuses; those run unprepared.
bool keptStatement(const ServerSql &sql)
{
    if (sql.values.isEmpty() || sql.lockForWrite)
        return false;
    const QString text = sql.text.trimmed();
    qsizetype end = 0;
    while (end < text.size() && text[end].isLetter())
        ++end;
    const QString head = text.left(end).toLower();
    return (head == QLatin1String("update") || head == QLatin1String("delete") || head == QLatin1String("insert"))
        && !text.contains(QLatin1String("returning"), Qt::CaseInsensitive);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Type OIDs of the server's catalogue.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700, kFloat8 = 701,
              kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114, kNumeric = 1700,
              kBytea = 17;

// A column's type as the file's schema would declare it, so that the record
// sets give it the same field kind from both engines.
QString declaredTypeOf(Oid type, int modifier)
{
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        return QStringLiteral("integer");
    case kDate:
        return QStringLiteral("date");
    case kVarchar:
    case kBpchar:
        return modifier > 4 ? QStringLiteral("varchar(%1)").arg(modifier - 4) : QStringLiteral("varchar(255)");
    case kText:
        return QStringLiteral("text");
    case kBool:
        return QStringLiteral("boolean");
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QStringLiteral("float");
    case kTime:
        return QStringLiteral("time");
    case kTimestamp:
        return QStringLiteral("timestamp");
    case kBytea:
        return QStringLiteral("blob");
    default:
        return QString();
    }
}

class PgCursor final : public Cursor
{
public:
    explicit PgCursor(PGresult *res) : m_res(res), m_rows(PQntuples(res)) {}
    ~PgCursor() override { PQclear(m_res); }
    PgCursor(const PgCursor &) = delete;
    PgCursor &operator=(const PgCursor &) = delete;

    int columnCount() const override { return PQnfields(m_res); }
    QByteArray columnName(int column) const override { return QByteArray(PQfname(m_res, column)); }
    QString declaredType(int column) const override
    {
        // Only a table's column has a declared type, as in a file.
        if (PQftable(m_res, column) == InvalidOid)
            return QString();
        return declaredTypeOf(PQftype(m_res, column), PQfmod(m_res, column));
    }
    bool next() override { return ++m_row < m_rows; }
    bool isNull(int column) const override { return PQgetisnull(m_res, m_row, column) != 0; }
    const char *data(int column) const override
    {
        return isNull(column) ? nullptr : PQgetvalue(m_res, m_row, column);
    }
    qsizetype size(int column) const override { return PQgetlength(m_res, m_row, column); }
    qint64 integer(int column) const override { return std::strtoll(PQgetvalue(m_res, m_row, column), nullptr, 10); }

private:
    PGresult *m_res;
    int m_rows;
    int m_row = -1;
};

// Skips a quoted literal, a quoted name or a comment starting at i; the
// index after it, or i when none starts there.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype j = i + 1;
        while (j < s.size()) {
            if (s[j] == c) {
                if (j + 1 < s.size() && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return s.size();
    }
    if (c == QLatin1Char('$') && i + 1 < s.size() && s[i + 1] == QLatin1Char('$')) {
        // A function body: its ";" and words are the server's own.
        const qsizetype j = s.indexOf(QLatin1String("$$"), i + 2);
        return j < 0 ? s.size() : j + 2;
    }
    if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
        const qsizetype j = s.indexOf(QLatin1Char('\n'), i);
        return j < 0 ? s.size() : j + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
        const qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
        return j < 0 ? s.size() : j + 2;
    }
    return i;
}

// A statement the server refused for want of a right (SQLSTATE 42501):
// which right, on what, in the user's words; the server's text stays beside it.
QString missingRightMessage(const QString &statement, const QString &serverText)
{
    static const QRegularExpression object(
        QStringLiteral("permission denied for (table|relation|view|sequence|schema|function|procedure|database) \"?([^\"\\s]+)"));
    const QRegularExpressionMatch m = object.match(serverText);
    const QString kind = m.captured(1);
    const QString written = TableWrittenBy(statement);
    const QString name = m.hasMatch() ? m.captured(2) : written;
    QString text;
    if (kind == QLatin1String("sequence"))
        text = QStringLiteral("Nincs joga a(z) %1 sorszámláló használatához").arg(name);
    else if (kind == QLatin1String("schema"))
        text = QStringLiteral("Nincs joga a(z) %1 séma használatához").arg(name);
    else if (kind == QLatin1String("function") || kind == QLatin1String("procedure"))
        text = QStringLiteral("Nincs joga a(z) %1 függvény futtatásához").arg(name);
    else if (kind == QLatin1String("database"))
        text = QStringLiteral("Nincs joga a(z) %1 adatbázis használatához").arg(name);
    else if (!written.isEmpty() && !name.isEmpty())
        text = QStringLiteral("Nincs írási joga a(z) %1 táblához").arg(name);
    else if (!name.isEmpty())
        text = QStringLiteral("Nincs olvasási joga a(z) %1 táblához").arg(name);
    else
        text = QStringLiteral("Nincs joga ehhez a művelethez");
    return text + QStringLiteral(" az adatbázis-kiszolgálón; a művelet nem történt meg. "
                                 "A jogokat a kiszolgáló rendszergazdája adhatja meg. (%1)").arg(serverText);
}

// Every keyword libpq knows, as its own table of options lists them.
const QSet<QString> &connectionKeywords()
{
    static const QSet<QString> keywords = [] {
        QSet<QString> out;
        if (PQconninfoOption *options = PQconndefaults()) {
            for (const PQconninfoOption *o = options; o->keyword; ++o)
                out.insert(QString::fromUtf8(o->keyword));
            PQconninfoFree(options);
        }
        return out;
    }();
    return keywords;
}

bool isUri(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// One "keyword = value" of a connection string, read by libpq's rules: a
// value is a word or a quoted text, and a backslash takes the next
// character as it is in either. `key` is empty for a piece without "=".
struct Pair
{
    qsizetype start, end;
    QString key, value;
};

QList<Pair> pairsOf(const QString &s)
{
    QList<Pair> out;
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < s.size() && s[i].isSpace())
            ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= s.size())
            break;
        Pair p{i, i, {}, {}};
        qsizetype k = i;
        while (k < s.size() && !s[k].isSpace() && s[k] != QLatin1Char('='))
            ++k;
        const QString word = s.mid(i, k - i);
        i = k;
        skipSpace();
        if (i >= s.size() || s[i] != QLatin1Char('=')) {
            p.value = word;   // no "=": libpq refuses it; kept as a bare word
            p.end = k;
            out << p;
            continue;
        }
        p.key = word;
        ++i;
        skipSpace();
        const bool quoted = i < s.size() && s[i] == QLatin1Char('\'');
        if (quoted)
            ++i;
        while (i < s.size()) {
            const QChar c = s[i];
            if (quoted ? c == QLatin1Char('\'') : c.isSpace())
                break;
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                ++i;
            p.value += s[i];
            ++i;
        }
        if (quoted && i < s.size())
            ++i;
        p.end = i;
        out << p;
    }
    return out;
}

// A URI's text with its %-escapes read.
QString uriDecoded(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// The address without its passwords; `hidden` gets each password's text,
// as written and as libpq reads it, so that a message can be cleaned too.
QString withoutPasswords(const QString &address, QStringList *hidden)
{
    const QString t = address.trimmed();
    const auto hide = [hidden](const QString &text) {
        if (hidden && !text.isEmpty())
            *hidden << text;
    };
    if (isUri(t)) {
        const qsizetype scheme = t.indexOf(QLatin1String("://")) + 3;
        QString out = t;
        // libpq reads the user (and password) up to an "@" before any "/".
        qsizetype at = scheme;
        while (at < out.size() && out[at] != QLatin1Char('@') && out[at] != QLatin1Char('/'))
            ++at;
        if (at < out.size() && out[at] == QLatin1Char('@')) {
            const qsizetype colon = out.indexOf(QLatin1Char(':'), scheme);
            if (colon >= 0 && colon < at) {
                hide(out.mid(colon + 1, at - colon - 1));
                hide(uriDecoded(out.mid(colon + 1, at - colon - 1)));
                out.remove(colon, at - colon);
            }
        }
        const qsizetype query = out.indexOf(QLatin1Char('?'));
        if (query < 0)
            return out;
        QStringList kept;
        for (const QString &param : out.mid(query + 1).split(QLatin1Char('&'))) {
            const qsizetype eq = param.indexOf(QLatin1Char('='));
            // A keyword libpq does not know may be "password" misspelt: its
            // value goes too (libpq refuses such a string anyway).
            const QString key = uriDecoded(param.left(eq));
            if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 || !connectionKeywords().contains(key)) {
                hide(param.mid(eq + 1));
                hide(uriDecoded(param.mid(eq + 1)));
                continue;
            }
            if (!param.isEmpty())
                kept << param;
        }
        return out.left(query) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')));
    }
    QStringList kept;
    bool dropping = false;
    for (const Pair &p : pairsOf(t)) {
        const bool known = connectionKeywords().contains(p.key);
        // What follows a password up to the next keyword may be the rest of
        // it, written without the quotes it needed.
        // A keyword libpq does not know may be "password" misspelt.
        if (p.key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 || (dropping && !known)
            || (!p.key.isEmpty() && !known)) {
            dropping = true;
            hide(t.mid(p.start, p.end - p.start));
            hide(p.value);
            if (!p.key.isEmpty())
                hide(t.mid(p.start, p.end - p.start).section(QLatin1Char('='), 1).trimmed());
            continue;
        }
        dropping = false;
        if (p.key == QLatin1String("dbname") && (isUri(p.value) || p.value.contains(QLatin1Char('=')))) {
            // A whole connection string in the database's place: libpq reads it too.
            QString inner = withoutPasswords(p.value, hidden);
            inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            inner.replace(QLatin1Char('\''), QLatin1String("\\'"));
            kept << QStringLiteral("dbname='%1'").arg(inner);
            continue;
        }
        kept << t.mid(p.start, p.end - p.start);
    }
    return kept.join(QLatin1Char(' '));
}

// A message about `address` with every password of it blotted out.
QString withoutPasswordsIn(const QString &message, const QString &address)
{
    QStringList hidden;
    withoutPasswords(address, &hidden);
    // The longest first, so a shorter one inside it leaves nothing behind.
    std::sort(hidden.begin(), hidden.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString out = message;
    for (const QString &h : std::as_const(hidden))
        out.replace(h, QStringLiteral("*****"));
    return out;
}

QString connectMessage(PGconn *conn, const QString &conninfo)
{
    const QString raw = withoutPasswordsIn(serverMessage(PQerrorMessage(conn)), conninfo);
    if (PQconnectionNeedsPassword(conn) || raw.contains(QLatin1String("password authentication failed"))
        || raw.contains(QLatin1String("no password supplied")))
        return QStringLiteral("Hibás jelszó vagy felhasználó az adatbázis-kiszolgálón:\r\n%1").arg(raw);
    if (raw.contains(QLatin1String("does not exist")) && raw.contains(QLatin1String("database")))
        return QStringLiteral("Nem létező adatbázis:\r\n%1").arg(raw);
    if (raw.contains(QLatin1String("invalid connection option")) || raw.contains(QLatin1String("invalid URI"))
        || raw.contains(QLatin1String("missing \"=\"")) || raw.contains(QLatin1String("unterminated quoted")))
        return QStringLiteral("Hibás adatbázis-kapcsolat megadás: %1\r\n%2").arg(addressWithoutPassword(conninfo), raw);
    if (raw.contains(QLatin1String("certificate")) || raw.contains(QLatin1String("SSL")))
        return QStringLiteral("Az adatbázis-kiszolgálóval nem jött létre biztonságos kapcsolat "
                              "(a tanúsítvány vagy a titkosítás beállítása nem megfelelő):\r\n%1").arg(raw);
    return QStringLiteral("Az adatbázis-kiszolgáló nem érhető el:\r\n%1").arg(raw);
}

// The options a connection string gives, as libpq reads them; empty for
// one libpq cannot read.
QHash<QString, QString> optionsOf(const QByteArray &address)
{
    QHash<QString, QString> out;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(address.constData(), &error);
    PQfreemem(error);
    if (!options)
        return out;
    for (const PQconninfoOption *o = options; o->keyword; ++o)
        if (o->val)
            out.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return out;
}

bool isLocalHost(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h.isEmpty() || h.startsWith(QLatin1Char('/')) || h.startsWith(QLatin1Char('@')) || h == QLatin1String("localhost")
        || h.endsWith(QLatin1String(".localhost")) || h == QLatin1String("::1") || h == QLatin1String("[::1]"))
        return true;
    static const QRegularExpression loopback(QStringLiteral("^127\\.\\d+\\.\\d+\\.\\d+$"));
    return loopback.match(h).hasMatch();
}

} // namespace

bool isServerAddress(const QString &database)
{
    const QString t = database.trimmed();
    if (isUri(t))
        return true;
    // key=value pairs: the first word is a libpq keyword followed by "=".
    static const QRegularExpression first(QStringLiteral("^([A-Za-z_]+)\\s*="));
    const QRegularExpressionMatch m = first.match(t);
    return m.hasMatch() && connectionKeywords().contains(m.captured(1));
}

QString addressWithoutPassword(const QString &address)
{
    if (!isServerAddress(address))
        return address;
    return withoutPasswords(address, nullptr);
}

QString messageWithoutPassword(const QString &message, const QString &address)
{
    return isServerAddress(address) ? withoutPasswordsIn(message, address) : message;
}

bool isLocalServer(const QString &address)
{
    const QHash<QString, QString> options = optionsOf(address.trimmed().toUtf8());
    // Each host of a list is tried; one elsewhere makes the whole list so.
    QString hosts = options.value(QStringLiteral("host"));
    if (hosts.isEmpty() && !options.contains(QStringLiteral("hostaddr")))
        hosts = QString::fromLocal8Bit(qgetenv("PGHOST"));
    if (hosts.isEmpty())
        hosts = options.value(QStringLiteral("hostaddr"), QString::fromLocal8Bit(qgetenv("PGHOSTADDR")));
    for (const QString &host : hosts.split(QLatin1Char(',')))
        if (!isLocalHost(host))
            return false;
    return true;
}

namespace {

// A piece of a statement for finding its clauses: a word, a number, a
// quoted text or name, or one sign; with the parentheses around it.
struct Token
{
    enum Kind { Word, Number, Quoted, Sign };
    qsizetype start, end;
    int depth;
    Kind kind;
};

std::vector<Token> tokensOf(const QString &s)
{
    std::vector<Token> out;
    int depth = 0;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype j = skipQuoted(s, i);
        if (j != i) {
            const QChar c = s[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('$'))
                out.push_back({i, j, depth, Token::Quoted});
            i = j;   // a comment is no token
            continue;
        }
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            qsizetype k = i;
            while (k < s.size() && (isWordChar(s[k]) || (c.isDigit() && s[k] == QLatin1Char('.'))))
                ++k;
            out.push_back({i, k, depth, c.isDigit() ? Token::Number : Token::Word});
            i = k;
            continue;
        }
        if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        out.push_back({i, i + 1, depth, Token::Sign});
        if (c == QLatin1Char('('))
            ++depth;
        ++i;
    }
    return out;
}

bool isWord(const QString &s, const Token &t, const char *word)
{
    return t.kind == Token::Word
        && QStringView(s).mid(t.start, t.end - t.start).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSign(const QString &s, const Token &t, char sign)
{
    return t.kind == Token::Sign && s[t.start] == QLatin1Char(sign);
}

bool isAnyWord(const QString &s, const Token &t, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (isWord(s, t, w))
            return true;
    return false;
}

// A name, plain or quoted, or a qualified one (a.b): what an output column
// of that expression is called, or empty for any other expression.
QString columnNameOf(const QString &s, const std::vector<Token> &t, size_t a, size_t b)
{
    if (b <= a || (b - a) % 2 == 0)
        return {};
    for (size_t i = a; i < b; ++i) {
        const bool name = t[i].kind == Token::Word || (t[i].kind == Token::Quoted && s[t[i].start] == QLatin1Char('"'));
        if ((i - a) % 2 == 0 ? !name : !isSign(s, t[i], '.'))
            return {};
    }
    return s.mid(t[b - 1].start, t[b - 1].end - t[b - 1].start);
}

// A word at an ORDER BY's own depth that ends its list: what follows it in
// a query, or a window's frame.
bool endsOrderBy(const QString &s, const Token &t)
{
    return isAnyWord(s, t, {"limit", "offset", "fetch", "for", "union", "intersect", "except", "select", "from", "where",
                            "group", "having", "window", "returning", "rows", "range", "groups"});
}

QString textOf(const QString &s, const std::vector<Token> &t, size_t a, size_t b)
{
    return b > a ? s.mid(t[a].start, t[b - 1].end - t[a].start) : QString();
}

// The file's "hungarian" collation compares the folded sort keys, then the
// texts as UTF-16 units; on the server the sort-key function gives the key
// and "C" compares code points, which is the same order within the BMP.
QString hungarianKeys(const QString &expression, const QString &direction, bool plain)
{
    const QString e = plain ? expression : QLatin1Char('(') + expression + QLatin1Char(')');
    const QString dir = direction.isEmpty() ? QString() : QLatin1Char(' ') + direction;
    return QStringLiteral("zentavo_sortkey(%1) COLLATE \"C\"%3, %2 COLLATE \"C\"%3").arg(expression, e, dir);
}

// The statement with its first "COLLATE hungarian" turned into the server's
// terms: in an ORDER BY, the folded key and then the text (see above); any
// other one, or one the sort keys cannot stand in for, "C".
QString withoutFirstHungarian(const QString &s, bool sortKeys, bool *found)
{
    const std::vector<Token> t = tokensOf(s);
    const size_t n = t.size();
    size_t h = 1;
    while (h < n && !(isWord(s, t[h], "hungarian") && isWord(s, t[h - 1], "collate")))
        ++h;
    *found = h < n;
    if (h >= n)
        return s;
    const size_t collate = h - 1;
    const int depth = t[h].depth;
    const auto replaced = [&](qsizetype from, qsizetype to, const QString &with) {
        return s.left(from) + with + s.mid(to);
    };
    const QString bytes = replaced(t[h].start, t[h].end, QStringLiteral("\"C\""));

    // The query around it: within its parentheses, up to a ";".
    const auto inQuery = [&](size_t i) { return t[i].depth >= depth && !(t[i].depth == depth && isSign(s, t[i], ';')); };
    size_t lo = h;
    while (lo > 0 && inQuery(lo - 1))
        --lo;
    // Its ORDER BY, when the collation is in one.
    size_t orderBy = n;
    for (size_t i = lo; i + 1 < collate; ++i)
        if (t[i].depth == depth && isWord(s, t[i], "order") && isWord(s, t[i + 1], "by"))
            orderBy = i;
    if (orderBy == n)
        return bytes;
    size_t item = orderBy + 2;
    for (size_t i = item; i < collate; ++i) {
        if (t[i].depth != depth)
            continue;
        if (endsOrderBy(s, t[i]))
            return bytes;
        if (isSign(s, t[i], ','))
            item = i + 1;
    }
    if (item >= collate)
        return bytes;
    size_t end = h + 1;   // past ASC / DESC / NULLS FIRST / NULLS LAST
    while (end < n && t[end].depth == depth
           && (isAnyWord(s, t[end], {"asc", "desc", "first", "last"})
               || (isWord(s, t[end], "nulls") && end + 1 < n)))
        ++end;
    const QString direction = textOf(s, t, h + 1, end);
    const qsizetype itemStart = t[item].start;
    const qsizetype itemEnd = t[end - 1].end;

    // The select list, to read a column number or an output name by.
    size_t select = n;
    bool distinct = false, setOperation = false;
    for (size_t i = lo; i < orderBy; ++i) {
        if (t[i].depth != depth)
            continue;
        if (select == n && isWord(s, t[i], "select")) {
            select = i;
            distinct = i + 1 < orderBy && isWord(s, t[i + 1], "distinct");
        }
        if (isAnyWord(s, t[i], {"union", "intersect", "except"}))
            setOperation = true;
    }
    struct Column
    {
        size_t a, b;   // the expression's tokens
        QString name;
    };
    QList<Column> columns;
    bool star = false;   // a "*" before leaves the numbers unknown
    if (select < n) {
        size_t a = select + 1;
        if (a < orderBy && isAnyWord(s, t[a], {"distinct", "all"}))
            ++a;
        if (distinct && a < orderBy && isWord(s, t[a], "on")) {
            ++a;
            while (a < orderBy && t[a].depth > depth)
                ++a;
            if (a < orderBy && isSign(s, t[a], ')'))
                ++a;
        }
        for (size_t i = a; i <= orderBy; ++i) {
            const bool last = i == orderBy || (t[i].depth == depth && isAnyWord(s, t[i], {"from", "into", "where", "union", "intersect", "except"}));
            if (!last && !(t[i].depth == depth && isSign(s, t[i], ',')))
                continue;
            Column c{a, i, QString()};
            if (i >= a + 2 && isWord(s, t[i - 2], "as")) {
                c.b = i - 2;
                c.name = textOf(s, t, i - 1, i);
            } else {
                c.name = columnNameOf(s, t, a, i);
            }
            if (textOf(s, t, a, i).endsWith(QLatin1Char('*')))
                star = true;
            columns << (star ? Column{a, a, QString()} : c);
            a = i + 1;
            if (last)
                break;
        }
    }

    // The ordered expression: a column number or output name stands for its
    // select-list expression, which is what a function of it must be given.
    const Column *column = nullptr;
    bool number = false;
    if (collate == item + 1 && t[item].kind == Token::Number) {
        number = true;
        bool ok = false;
        const int k = textOf(s, t, item, collate).toInt(&ok);
        if (ok && k >= 1 && k <= columns.size() && columns[k - 1].b > columns[k - 1].a)
            column = &columns[k - 1];
    } else if (!columnNameOf(s, t, item, collate).isEmpty() && collate == item + 1) {
        const QString name = textOf(s, t, item, collate);
        for (const Column &c : columns)
            if (c.b > c.a && c.name.compare(name, name.startsWith(QLatin1Char('"')) ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                column = &c;
    }
    // A number with COLLATE is an expression to the server, and one of an
    // integer that it refuses: what is not turned into keys stays the number.
    const QString asNumber = textOf(s, t, item, collate) + (direction.isEmpty() ? QString() : QLatin1Char(' ') + direction);
    if (!sortKeys)
        return number ? replaced(itemStart, itemEnd, asNumber) : bytes;

    if (distinct || setOperation) {
        // Such a query orders only by what it lists: the keys are taken
        // outside it, from the named column of its rows.
        if (!column || column->name.isEmpty())
            return number ? replaced(itemStart, itemEnd, asNumber) : bytes;
        const QString rows = QStringLiteral("zentavo_rendezett");
        return s.left(t[lo].start) + QStringLiteral("SELECT * FROM (") + s.mid(t[lo].start, t[orderBy].start - t[lo].start).trimmed()
            + QStringLiteral(") AS ") + rows + QLatin1Char(' ') + s.mid(t[orderBy].start, itemStart - t[orderBy].start)
            + hungarianKeys(rows + QLatin1Char('.') + column->name, direction, true) + s.mid(itemEnd);
    }
    if (number && !column)
        return replaced(itemStart, itemEnd, asNumber);
    const size_t a = column ? column->a : item;
    const size_t b = column ? column->b : collate;
    return replaced(itemStart, itemEnd,
                    hungarianKeys(textOf(s, t, a, b), direction, b == a + 1 || !columnNameOf(s, t, a, b).isEmpty()));
}

void orderHungarian(QString &text, bool sortKeys)
{
    if (!text.contains(QLatin1String("hungarian"), Qt::CaseInsensitive))
        return;
    for (bool found = true; found;)
        text = withoutFirstHungarian(text, sortKeys, &found);
}

// A file orders NULL before every value, and so last when descending; a
// server the other way round. Every ORDER BY item that does not say where
// its NULLs go is told the file's way.
void nullsAsInAFile(QString &text)
{
    if (!text.contains(QLatin1String("order"), Qt::CaseInsensitive))
        return;
    const std::vector<Token> t = tokensOf(text);
    const size_t n = t.size();
    std::vector<std::pair<qsizetype, bool>> ends;   // where an item ends, whether it descends
    for (size_t o = 0; o + 1 < n; ++o) {
        if (!isWord(text, t[o], "order") || !isWord(text, t[o + 1], "by"))
            continue;
        const int depth = t[o].depth;
        size_t item = o + 2;
        for (size_t i = item; i <= n; ++i) {
            const bool over = i == n || t[i].depth < depth
                || (t[i].depth == depth && (isSign(text, t[i], ';') || endsOrderBy(text, t[i])));
            if (!over && !(t[i].depth == depth && isSign(text, t[i], ',')))
                continue;
            if (i > item) {
                bool said = false;
                for (size_t k = item; k < i; ++k)
                    said = said || (t[k].depth == depth && isWord(text, t[k], "nulls"));
                if (!said)
                    ends.emplace_back(t[i - 1].end, isWord(text, t[i - 1], "desc"));
            }
            item = i + 1;
            if (over)
                break;
        }
    }
    std::sort(ends.begin(), ends.end());
    for (auto it = ends.rbegin(); it != ends.rend(); ++it)
        text.insert(it->first, it->second ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

// A file's LIKE has no escape character unless the statement names one;
// the server's takes a backslash as one. Each LIKE (ILIKE by now, starting
// at `likes`) without ESCAPE is told it has none: its pattern runs to where
// an operator of lower precedence, a keyword, a comma or the end of its
// parentheses stops it.
void likeAsInAFile(QString &text, const std::vector<qsizetype> &likes)
{
    if (likes.empty())
        return;
    const std::vector<Token> t = tokensOf(text);
    const size_t n = t.size();
    std::vector<qsizetype> ends;
    for (size_t l = 0; l < n; ++l) {
        if (!std::binary_search(likes.begin(), likes.end(), t[l].start))
            continue;
        const int depth = t[l].depth;
        // "LIKE ANY (...)" takes no ESCAPE.
        if (l + 1 < n && isAnyWord(text, t[l + 1], {"any", "all", "some"}))
            continue;
        size_t i = l + 1;
        for (; i < n; ++i) {
            if (t[i].depth < depth)
                break;
            if (t[i].depth > depth)
                continue;
            if (t[i].kind == Token::Sign) {
                const char c = char(text[t[i].start].unicode());
                // (The parenthesis around the LIKE closes a level below it.)
                if (c == ',' || c == ';' || c == '=' || c == '<' || c == '>')
                    break;
                if (c == '!' && i + 1 < n && isSign(text, t[i + 1], '='))
                    break;
                continue;
            }
            if (t[i].kind == Token::Word
                && isAnyWord(text, t[i], {"and", "or", "not", "is", "isnull", "notnull", "between", "in", "like", "ilike",
                                          "similar", "escape", "then", "else", "when", "end", "from", "where", "group",
                                          "having", "order", "limit", "offset", "fetch", "for", "union", "intersect",
                                          "except", "window", "returning", "as", "asc", "desc", "nulls", "on", "using",
                                          "join", "inner", "left", "right", "full", "cross", "natural", "into", "values",
                                          "set", "do", "select", "with"}))
                break;
        }
        if (i == l + 1 || (i < n && isWord(text, t[i], "escape")))
            continue;
        ends.push_back(t[i - 1].end);
    }
    std::sort(ends.begin(), ends.end());
    for (auto it = ends.rbegin(); it != ends.rend(); ++it)
        text.insert(*it, QStringLiteral(" ESCAPE ''"));
}

const QRegularExpression &today()
{
    static const QRegularExpression re(QStringLiteral("\\s*\\(\\s*'now'\\s*,\\s*'localtime'\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

ServerSql toServerSql(const BoundSql &statement, bool sortKeys)
{
    const QString &s = statement.sql;
    ServerSql out;
    QString &text = out.text;
    text.reserve(s.size() + 16);
    qsizetype nextValue = 0;
    QList<QString> namedSeen;   // names in the order of their first "$n"
    std::vector<int> namedIndex;
    std::vector<qsizetype> likes;   // where each LIKE's ILIKE starts in the text

    static const QRegularExpression begin(
        QStringLiteral("^\\s*begin(\\s+(deferred|immediate|exclusive))?(\\s+transaction)?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch b = begin.match(s);
    if (b.hasMatch()) {
        const QString kind = b.captured(2).toLower();
        out.lockForWrite = kind == QLatin1String("immediate") || kind == QLatin1String("exclusive");
        text = QStringLiteral("BEGIN");
        return out;
    }

    auto addValue = [&out](const QVariant &v) {
        out.values.append(v);
        return QStringLiteral("$%1").arg(out.values.size());
    };

    for (qsizetype i = 0; i < s.size();) {
        const qsizetype j = skipQuoted(s, i);
        if (j != i) {
            text += QStringView(s).mid(i, j - i);
            i = j;
            continue;
        }
        const QChar c = s[i];
        if (c == QLatin1Char('?')) {
            // An unbound place is NULL, as in a file database.
            text += addValue(nextValue < statement.values.size() ? statement.values[nextValue] : QVariant());
            ++nextValue;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < s.size() && (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('_'))
            && (i == 0 || s[i - 1] != QLatin1Char(':'))) {
            qsizetype k = i + 1;
            while (k < s.size() && isWordChar(s[k]))
                ++k;
            const QString name = s.mid(i, k - i);
            const qsizetype seen = namedSeen.indexOf(name.toLower());
            if (seen >= 0) {
                text += QStringLiteral("$%1").arg(namedIndex[size_t(seen)]);
            } else {
                QVariant value;
                for (const auto &[n, v] : statement.named)
                    if (n.compare(name, Qt::CaseInsensitive) == 0)
                        value = v;
                text += addValue(value);
                namedSeen.append(name.toLower());
                namedIndex.push_back(int(out.values.size()));
            }
            i = k;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype k = i;
            while (k < s.size() && isWordChar(s[k]))
                ++k;
            const QStringView word = QStringView(s).mid(i, k - i);
            if (word.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0) {
                // SQLite's LIKE ignores case; the server's ILIKE does the same.
                likes.push_back(text.size());
                text += QLatin1String("ILIKE");
            } else if (word.compare(QLatin1String("is"), Qt::CaseInsensitive) == 0) {
                qsizetype m = k;
                while (m < s.size() && s[m].isSpace())
                    ++m;
                // "x IS ?" compares with NULL as a value; the server says it so.
                text += (m < s.size() && s[m] == QLatin1Char('?')) ? QLatin1String("IS NOT DISTINCT FROM")
                                                                   : QLatin1String("IS");
            } else if (word.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0
                       && today().match(s, k, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption).hasMatch()) {
                // The file engine's local today.
                text += QLatin1String("CURRENT_DATE");
                k += today().match(s, k, QRegularExpression::NormalMatch,
                                   QRegularExpression::AnchorAtOffsetMatchOption).capturedLength();
            } else if (word.compare(QLatin1String("ifnull"), Qt::CaseInsensitive) == 0) {
                text += QLatin1String("COALESCE");
            } else if (word.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0
                       || word.compare(QLatin1String("systemnocase"), Qt::CaseInsensitive) == 0) {
                // Collations of the file engine; the server orders bytes.
                // ("hungarian" is turned below, with its ORDER BY.)
                const QString before = text.trimmed();
                text += before.endsWith(QLatin1String("collate"), Qt::CaseInsensitive) ? QStringLiteral("\"C\"")
                                                                                       : word.toString();
            } else {
                text += word;
            }
            i = k;
            continue;
        }
        text += c;
        ++i;
    }
    likeAsInAFile(text, likes);
    orderHungarian(text, sortKeys);
    nullsAsInAFile(text);
    return out;
}

PgSession::PgSession(const QString &conninfo, const std::function<QString()> &askPassword)
{
    const QByteArray address = conninfo.trimmed().toUtf8();
    const QHash<QString, QString> options = optionsOf(address);
    m_remote = !isLocalServer(conninfo);
    // A server elsewhere is reached through TLS unless the address (or the
    // environment, or a service file it names) says otherwise: libpq on its
    // own would fall back to plain text without a word.
    const bool sslChosen = options.contains(QStringLiteral("sslmode")) || options.contains(QStringLiteral("requiressl"))
        || options.contains(QStringLiteral("service")) || !qEnvironmentVariableIsEmpty("PGSSLMODE")
        || !qEnvironmentVariableIsEmpty("PGSERVICE");
    const bool requireSsl = m_remote && !sslChosen;
    // The whole address is read as the first keyword's value; what follows
    // it in the lists takes precedence.
    const auto connect = [&](const QByteArray &password) {
        std::vector<const char *> keys{"dbname"}, values{address.constData()};
        if (requireSsl) {
            keys.push_back("sslmode");
            values.push_back("require");
        }
        if (!password.isEmpty()) {
            keys.push_back("password");   // kept nowhere but in the session
            values.push_back(password.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        return PQconnectdbParams(keys.data(), values.data(), 1);
    };
    m_conn = connect({});
    if (m_conn && PQstatus(m_conn) != CONNECTION_OK && PQconnectionNeedsPassword(m_conn) && askPassword) {
        const QByteArray password = askPassword().toUtf8();
        if (!password.isEmpty()) {
            PQfinish(m_conn);
            m_conn = connect(password);
        }
    }
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = m_conn ? connectMessage(m_conn, conninfo) : QStringLiteral("Nincs memória");
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Error(message);
    }
    // The server's notices ("no transaction in progress") are no messages for the user.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    restoreSettings();
}

bool PgSession::encrypted() const
{
    return PQsslInUse(m_conn) != 0;
}

QString PgSession::linkWarning() const
{
    if (!m_remote || encrypted())
        return {};
    return QStringLiteral("Az adatbázis-kiszolgálóval nem titkosított a kapcsolat: a jelszó és az adatok olvashatóan "
                          "haladnak át a hálózaton, és a kiszolgáló személyazonossága sincs ellenőrizve. "
                          "Kérje meg a rendszergazdát, hogy kapcsolja be a kiszolgálón a TLS-t, és a kapcsolatban "
                          "adja meg az sslmode=verify-full beállítást.");
}

void PgSession::restoreSettings()
{
    // Texts travel as UTF-8 and dates as yyyy-mm-dd, as the layer reads them.
    if (std::strcmp(pg_encoding_to_char(PQclientEncoding(m_conn)), "UTF8") != 0)
        PQsetClientEncoding(m_conn, "UTF8");
    Result(PQexec(m_conn, "SET datestyle TO ISO, YMD"));
    if (m_lockTimeout >= 0)
        Result(PQexec(m_conn, QByteArray("SET lock_timeout = " + QByteArray::number(m_lockTimeout)).constData()));
    if (m_changed)
        Result(PQexec(m_conn, "LISTEN zentavo_changes"));
}

void PgSession::keepSettingsAfter(const PGresult *res)
{
    // A statement that resets the session (DISCARD ALL, RESET ALL, UNLISTEN,
    // SET ... from the console) would leave the desk deaf to the others,
    // waiting without end for a lock, or reading dates it cannot parse.
    const QByteArray tag(PQcmdStatus(const_cast<PGresult *>(res)));
    const char *dateStyle = PQparameterStatus(m_conn, "DateStyle");
    const char *encoding = PQparameterStatus(m_conn, "client_encoding");
    const bool reset = tag == "SET" || tag == "RESET" || tag.startsWith("DISCARD") || tag == "UNLISTEN";
    if (tag == "DISCARD ALL" || tag == "DISCARD PLANS" || tag == "DEALLOCATE ALL")
        forgetPrepared();
    if (reset || (dateStyle && std::strcmp(dateStyle, "ISO, YMD") != 0) || (encoding && std::strcmp(encoding, "UTF8") != 0))
        restoreSettings();
}

PgSession::~PgSession()
{
    m_notifier.reset();   // before its socket closes
    m_context.reset();
    PQfinish(m_conn);
}

void PgSession::watch(std::function<void(const QStringList &)> changed)
{
    m_changed = std::move(changed);
    Result r(PQexec(m_conn, "LISTEN zentavo_changes"));
    m_context = std::make_unique<QObject>();
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(PQsocket(m_conn)), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_context.get(), [this] {
        PQconsumeInput(m_conn);
        collectNotices();
    });
}

void PgSession::collectNotices()
{
    const int self = PQbackendPID(m_conn);
    while (PGnotify *n = PQnotifies(m_conn)) {
        const QString table = QString::fromUtf8(n->extra).toLower();
        if (n->be_pid != self && !table.isEmpty() && !m_pending.contains(table))
            m_pending.append(table);
        PQfreemem(n);
    }
    if (m_pending.isEmpty() || !m_changed || m_deliveryQueued)
        return;
    // Notices read along with a statement's result are told after it, from
    // the event loop, never in the middle of the statement's caller.
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(m_context.get(), [this] { deliverNotices(); }, Qt::QueuedConnection);
}

void PgSession::deliverNotices()
{
    m_deliveryQueued = false;
    const QStringList tables = std::exchange(m_pending, {});
    if (m_changed && !tables.isEmpty())
        m_changed(tables);
}

QString PgSession::version() const
{
    const int v = PQserverVersion(m_conn);
    return QStringLiteral("PostgreSQL %1.%2").arg(v / 10000).arg(v % 10000);
}

bool PgSession::inTransaction() const
{
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

void PgSession::run(const ServerSql &sql, bool keepRows, void **result)
{
    const int n = int(sql.values.size());
    std::vector<QByteArray> bytes(static_cast<size_t>(n));
    std::vector<const char *> values(static_cast<size_t>(n), nullptr);
    std::vector<int> lengths(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        if (ValueBytes(sql.values[i], Encoding::Utf8, bytes[size_t(i)])) {
            // A non-null pointer: an empty text stays empty text, not NULL.
            values[size_t(i)] = bytes[size_t(i)].constData() ? bytes[size_t(i)].constData() : "";
            lengths[size_t(i)] = int(bytes[size_t(i)].size());
        }
    }
    const QByteArray text = sql.text.toUtf8();
    const auto failed = [](PGresult *res) {
        const ExecStatusType status = PQresultStatus(res);
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    };
    // A statement the console runs under its stop poll goes unprepared; the
    // program's own bound writes are prepared once per session.
    QByteArray name = !m_poll && keptStatement(sql) ? preparedName(text, n) : QByteArray();
    PGresult *res = nullptr;
    for (;;) {
        // On its own a statement that met a lock can simply run again; in a
        // transaction the server has given the whole transaction up.
        const bool alone = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        if (m_poll)
            res = execPolled(text.constData(), n, values.data(), lengths.data());
        else if (!name.isEmpty())
            res = PQexecPrepared(m_conn, name.constData(), n, values.data(), lengths.data(), nullptr, 0);
        else
            res = PQexecParams(m_conn, text.constData(), n, nullptr, values.data(), lengths.data(), nullptr, 0);
        if (!failed(res))
            break;
        const char *state = !name.isEmpty() ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::strcmp(state, "26000") == 0 && alone) {
            // The session's statements were let go of (DEALLOCATE ALL,
            // DISCARD ALL from the console): prepared anew from now on.
            forgetPrepared();
            PQclear(res);
            name = preparedName(text, n);
            continue;
        }
        if (state && std::strcmp(state, "26000") == 0)
            forgetPrepared();
        QString message = serverMessage(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
        const bool busy = isLockTimeout(res);
        const char *sqlState = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        if (sqlState && std::strcmp(sqlState, "42501") == 0)
            message = missingRightMessage(sql.text, message);
        PQclear(res);
        if (busy && alone && m_busyPrompt && *m_busyPrompt) {
            if ((*m_busyPrompt)(message))
                continue;
            throw BusyDeclined(message);
        }
        if (busy)
            throw LockTimeout(busyMessage(message));
        throw Error(message.isEmpty() ? QStringLiteral("Az adatbázis-kiszolgáló kapcsolata megszakadt") : message);
    }
    keepSettingsAfter(res);
    if (m_context)
        collectNotices();
    const char *command = PQcmdStatus(res);
    if (std::strncmp(command, "INSERT", 6) == 0 || std::strncmp(command, "UPDATE", 6) == 0
        || std::strncmp(command, "DELETE", 6) == 0)
        m_changes = std::strtoll(PQcmdTuples(res), nullptr, 10);
    if (keepRows && result)
        *result = res;
    else
        PQclear(res);
}

QByteArray PgSession::preparedName(const QByteArray &text, int params)
{
    for (Prepared &p : m_prepared) {
        if (p.text == text) {
            p.lastUse = ++m_preparedUse;
            return p.name;
        }
    }
    const QByteArray name = "zentavo_" + QByteArray::number(++m_preparedCount);
    PGresult *res = PQprepare(m_conn, name.constData(), text.constData(), params, nullptr);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) {
        // The statement's own failure, told as running it would tell it.
        const QString message = serverMessage(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
        PQclear(res);
        throw Error(message.isEmpty() ? QStringLiteral("Az adatbázis-kiszolgáló kapcsolata megszakadt") : message);
    }
    PQclear(res);
    if (m_prepared.size() >= kPreparedStatements) {
        auto oldest = std::min_element(m_prepared.begin(), m_prepared.end(),
                                       [](const Prepared &a, const Prepared &b) { return a.lastUse < b.lastUse; });
        Result(PQexec(m_conn, ("DEALLOCATE " + oldest->name).constData()));
        m_prepared.erase(oldest);
    }
    m_prepared.push_back({text, name, ++m_preparedUse});
    return name;
}

void PgSession::forgetPrepared()
{
    m_prepared.clear();
}

void PgSession::execute(const BoundSql &statement)
{
    const ServerSql sql = toServerSql(statement, m_sortKeys);
    if (!sql.lockForWrite) {
        run(sql, false, nullptr);
        return;
    }
    // One writer at a time, as a file database has: identifiers read as
    // the largest plus one cannot be taken twice. Another desk holding the
    // lock past the time-out is the file's busy case: the transaction, empty
    // as yet, is given up and begun again if the user asks.
    ServerSql lock;
    lock.text = QStringLiteral("SELECT pg_advisory_xact_lock(2118)");
    for (;;) {
        run(sql, false, nullptr);
        try {
            run(lock, false, nullptr);
            return;
        } catch (const LockTimeout &e) {
            Result(PQexec(m_conn, "ROLLBACK"));
            if (!m_busyPrompt || !*m_busyPrompt)
                throw Error(e.message());
            if (!(*m_busyPrompt)(e.message()))
                throw BusyDeclined(e.message());
        }
    }
}

void PgSession::setProgressPoll(std::function<bool()> poll)
{
    m_poll = std::move(poll);
}

void PgSession::setLockTimeout(int ms)
{
    m_lockTimeout = qMax(0, ms);
    Result(PQexec(m_conn, QByteArray("SET lock_timeout = " + QByteArray::number(m_lockTimeout)).constData()));
}

PGresult *PgSession::execPolled(const char *text, int n, const char *const *values, const int *lengths)
{
    // The poll may let the event loop run another window's statement on this
    // session, which would read this one's answer as its own.
    if (m_polling)
        throw Error(QStringLiteral("Az adatbázis-kiszolgáló még egy utasításon dolgozik; próbálja újra, ha az véget ért."));
    if (!PQsendQueryParams(m_conn, text, n, nullptr, values, lengths, nullptr, 0))
        return nullptr;   // PQerrorMessage says why
    m_polling = true;
    bool cancelled = false;
    while (PQisBusy(m_conn)) {
        waitReadable(PQsocket(m_conn), 20);
        if (!PQconsumeInput(m_conn))
            break;
        if (!cancelled && m_poll && m_poll()) {
            cancelled = true;
            if (PGcancel *cancel = PQgetCancel(m_conn)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
        }
    }
    m_polling = false;
    // One statement, one result; an error among several is the one to keep.
    PGresult *kept = nullptr;
    while (PGresult *r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        if (!kept || (failed && PQresultStatus(kept) != PGRES_FATAL_ERROR)) {
            PQclear(kept);
            kept = r;
        } else {
            PQclear(r);
        }
    }
    // A stopped write takes its whole transaction back, as a file's does.
    if (cancelled && PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        Result(PQexec(m_conn, "ROLLBACK"));
    return kept;
}

void PgSession::executeScript(const QString &sql)
{
    // Split on ";" outside quotes and comments, so each part can carry the
    // same dialect turns as a single statement.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= sql.size();) {
        if (i < sql.size()) {
            const qsizetype j = skipQuoted(sql, i);
            if (j != i) {
                i = j;
                continue;
            }
        }
        if (i == sql.size() || sql[i] == QLatin1Char(';')) {
            const QString part = sql.mid(start, i - start);
            QString bare = part;
            for (qsizetype k = 0; k < bare.size();) {
                const qsizetype j = skipQuoted(bare, k);
                if (j != k && bare[k] != QLatin1Char('\'') && bare[k] != QLatin1Char('"')) {
                    bare.remove(k, j - k);
                    continue;
                }
                k = j != k ? j : k + 1;
            }
            if (!bare.trimmed().isEmpty())
                execute(BoundSql{part, {}, {}});
            start = i + 1;
        }
        ++i;
    }
}

std::unique_ptr<Cursor> PgSession::query(const BoundSql &statement)
{
    const ServerSql sql = toServerSql(statement, m_sortKeys);
    void *res = nullptr;
    run(sql, true, &res);
    return std::make_unique<PgCursor>(static_cast<PGresult *>(res));
}

qint64 PgSession::lastInsertId()
{
    // lastval() fails before the session's first insert; inside a
    // transaction that failure must not abort it.
    const bool inside = inTransaction();
    if (inside)
        Result(PQexec(m_conn, "SAVEPOINT zentavo_lastval"));
    Result r(PQexec(m_conn, "SELECT lastval()"));
    const bool ok = PQresultStatus(r.res) == PGRES_TUPLES_OK && PQntuples(r.res) == 1;
    if (inside)
        Result(PQexec(m_conn, ok ? "RELEASE SAVEPOINT zentavo_lastval" : "ROLLBACK TO SAVEPOINT zentavo_lastval"));
    return ok ? std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10) : 0;
}

} // namespace zdb
