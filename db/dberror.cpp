/*
 * Turns SQLite result codes, SQLite's English messages and system error numbers into the Hungarian
 * texts the user sees. sqliteErrorText is the usual way in: it passes a constraint message through
 * unchanged, puts an explanation chosen by the primary code before the message, translates
 * SQLite's fixed texts through one table, and, via withSystemReason, adds the operating system's
 * reason after a failure to open, read or write the file. fileReadError finds such a reason for a
 * path directly, and errorDisplayText only finishes a sentence.
 */
#include "db/dberror.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zdb {

// Only Deleted gets the deleted text; every other kind gets the modified text.
QString RowConflict::messageOf(Kind kind)
{
    return kind == Kind::Deleted ? QStringLiteral("Egy másik felhasználó időközben törölte ezt a rekordot.")
                                 : QStringLiteral("Egy másik felhasználó időközben módosította ezt a rekordot.");
}

// Returns an empty text for a code it has no explanation for, which sends sqliteErrorText to the
// translated message alone. Example: SQLITE_BUSY_SNAPSHOT is 517; 517 & 0xff is 5, SQLITE_BUSY, so
// it gets the "used by another program" text.
QString sqliteExplanation(int resultCode)
{
    // Extended codes (SQLITE_BUSY_SNAPSHOT, SQLITE_READONLY_DBMOVED...) carry
    // their primary code in the low byte.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Az adatbázist most egy másik program használja. Próbálja újra egy kicsit később.");
    case SQLITE_READONLY:
        return QStringLiteral("Az adatbázis csak olvasható, a változás nem menthető. "
                              "Ellenőrizze, hogy a fájl és a mappája írható-e.");
    case SQLITE_NOTADB:
        return QStringLiteral("A megadott fájl nem adatbázis. "
                              "Ellenőrizze az adatbázis elérési útját a beállításokban.");
    case SQLITE_FULL:
        return QStringLiteral("Megtelt a lemez, a változás nem menthető. "
                              "Szabadítson fel helyet, majd próbálja újra.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Az adatbázis megsérült. Állítsa vissza egy biztonsági mentésből.");
    case SQLITE_IOERR:
        return QStringLiteral("Az adatbázisfájl olvasása vagy írása nem sikerült (lemez- vagy hálózati hiba).");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Az adatbázisfájl nem nyitható meg. "
                              "Ellenőrizze, hogy a fájl és a mappája elérhető és írható-e.");
    default:
        return {};
    }
}

namespace {

// SQLite's fixed texts (sqlite3_errstr and the messages it gives with them).
const QHash<QString, QString> &fixedTexts()
{
    // Built once, on the first call. Keys must equal SQLite's English texts exactly; a message
    // with anything more falls through untranslated. The table also tells sqliteErrorText whether
    // a message is fixed or the statement's own.
    static const QHash<QString, QString> texts{
        {QStringLiteral("SQL logic error"), QStringLiteral("SQL-hiba")},
        {QStringLiteral("access permission denied"), QStringLiteral("hozzáférés megtagadva")},
        {QStringLiteral("query aborted"), QStringLiteral("a művelet megszakadt")},
        {QStringLiteral("database is locked"), QStringLiteral("az adatbázis zárolva van")},
        {QStringLiteral("database table is locked"), QStringLiteral("az adatbázis egy táblája zárolva van")},
        {QStringLiteral("out of memory"), QStringLiteral("nincs elég memória")},
        {QStringLiteral("attempt to write a readonly database"),
         QStringLiteral("írási kísérlet egy csak olvasható adatbázisba")},
        {QStringLiteral("interrupted"), QStringLiteral("megszakítva")},
        {QStringLiteral("disk I/O error"), QStringLiteral("lemez- vagy hálózati írási-olvasási hiba")},
        {QStringLiteral("database disk image is malformed"), QStringLiteral("az adatbázisfájl szerkezete sérült")},
        {QStringLiteral("unknown operation"), QStringLiteral("ismeretlen művelet")},
        {QStringLiteral("database or disk is full"), QStringLiteral("megtelt az adatbázis vagy a lemez")},
        {QStringLiteral("unable to open database file"), QStringLiteral("az adatbázisfájl nem nyitható meg")},
        {QStringLiteral("locking protocol"), QStringLiteral("zárolási hiba")},
        {QStringLiteral("database schema has changed"), QStringLiteral("megváltozott az adatbázis szerkezete")},
        {QStringLiteral("string or blob too big"), QStringLiteral("túl hosszú szöveg vagy bináris adat")},
        {QStringLiteral("constraint failed"), QStringLiteral("megsértett megszorítás")},
        {QStringLiteral("datatype mismatch"), QStringLiteral("nem megfelelő adattípus")},
        {QStringLiteral("bad parameter or other API misuse"), QStringLiteral("hibás paraméter vagy hibás hívás")},
        {QStringLiteral("large file support is disabled"), QStringLiteral("nagy fájlok kezelése nem lehetséges")},
        {QStringLiteral("authorization denied"), QStringLiteral("engedély megtagadva")},
        {QStringLiteral("column index out of range"), QStringLiteral("az oszlop sorszáma kívül esik a tartományon")},
        {QStringLiteral("file is not a database"), QStringLiteral("a fájl nem adatbázis")},
        {QStringLiteral("file is encrypted or is not a database"), QStringLiteral("a fájl titkosított, vagy nem adatbázis")},
        {QStringLiteral("not an error"), QStringLiteral("nincs hiba")},
        {QStringLiteral("unknown error"), QStringLiteral("ismeretlen hiba")},
    };
    return texts;
}

} // namespace

QString sqliteMessageText(const QString &sqliteMessage)
{
    // An exact match wins before the prefix test below.
    const auto it = fixedTexts().constFind(sqliteMessage);
    if (it != fixedTexts().cend())
        return *it;
    // The damaged schema names the object it found damaged.
    static const QString malformedSchema = QStringLiteral("malformed database schema");
    // Only the prefix is translated and the rest stays as it is: "malformed database schema (t1)"
    // becomes the Hungarian prefix followed by " (t1)".
    if (sqliteMessage.startsWith(malformedSchema))
        return QStringLiteral("az adatbázis szerkezetleírása sérült") + sqliteMessage.mid(malformedSchema.size());
    return sqliteMessage;
}

// Checked first, so a trigger's message is never replaced, even when its words match a fixed text.
QString sqliteErrorText(int resultCode, const QString &sqliteMessage)
{
    // A trigger's RAISE says what its author wrote, whatever that is.
    if ((resultCode & 0xff) == SQLITE_CONSTRAINT)
        return sqliteMessage;
    const QString explanation = sqliteExplanation(resultCode);
    if (explanation.isEmpty())
        return sqliteMessageText(sqliteMessage);
    // A fixed text says no more than the explanation; its code is what a
    // helper or a search engine knows. A message of its own stays beside it.
    if (fixedTexts().contains(sqliteMessage) || sqliteMessage.isEmpty())
        return explanation + QStringLiteral("\n(SQLite-hibakód: %1)").arg(resultCode);
    // The engine's own message stays beside the explanation, translated where the table knows it.
    return explanation + QLatin1Char('\n') + sqliteMessageText(sqliteMessage);
}

QString sqliteErrorText(sqlite3 *db)
{
    // A null handle is reported as out of memory, in the table's Hungarian text.
    if (!db)
        return sqliteMessageText(QStringLiteral("out of memory"));
    // Uses the extended code; sqliteExplanation and withSystemReason both reduce it to its low
    // byte themselves.
    return withSystemReason(db, sqliteErrorText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))));
}

QString withSystemReason(sqlite3 *db, const QString &text)
{
    // SQLite keeps the system's reason of the file's failures to open, read
    // or write; after any other failure it would be an older one.
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    // Any other primary code returns the text unchanged.
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN)
        return text;
    // An error number of 0 gives an empty reason, so the text is returned as it is.
    const QString reason = systemErrorText(sqlite3_system_errno(db));
    return reason.isEmpty() ? text : text + QStringLiteral("\n(%1)").arg(reason);
}

QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    // No system error: empty, so callers add nothing.
    case 0:
        return {};
    case EACCES:
    case EPERM:
        return QStringLiteral("nincs jogosultsága hozzá (hozzáférés megtagadva)");
    case ENOENT:
        return QStringLiteral("nincs ilyen fájl vagy mappa");
    case ENOTDIR:
        return QStringLiteral("az útvonal egyik tagja nem mappa");
    case EISDIR:
        return QStringLiteral("ez egy mappa, nem fájl");
    case EIO:
        return QStringLiteral("lemez- vagy hálózati olvasási hiba");
    case EFBIG:
        return QStringLiteral("a fájl elérte a megengedett legnagyobb méretet");
    // ENOSPC and EDQUOT share one text; EDQUOT is listed only where the platform defines it.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("megtelt a lemez");
    case EROFS:
        return QStringLiteral("a lemez csak olvasható");
    case ELOOP:
        return QStringLiteral("körbe mutató hivatkozás");
    case ENAMETOOLONG:
        return QStringLiteral("túl hosszú név");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("túl sok megnyitott fájl");
#ifdef ESTALE
    case ESTALE:
        return QStringLiteral("a hálózati megosztás kapcsolata megszakadt");
#endif
#ifdef EHOSTDOWN
    // EHOSTUNREACH is handled here only when EHOSTDOWN is defined; otherwise it gets the numbered
    // default text.
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("a hálózati megosztás gépe nem érhető el");
#endif
    case ETIMEDOUT:
        return QStringLiteral("a hálózati megosztás nem válaszolt időben");
    default:
        // An unlisted number is shown as a number, so it stays searchable.
        return QStringLiteral("rendszerhiba (hibakód: %1)").arg(errorNumber);
    }
}

// Returns 0 when the path opens for reading as a file, otherwise a number systemErrorText can
// explain.
int fileReadError(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // errno is read right after the failed open, before any other call can change it.
    if (fd < 0)
        return errno;
    struct stat info {};
    // On Unix a folder opens for reading too, so fstat tells the two apart; when fstat fails, the
    // path is treated as a file and 0 is returned.
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return folder ? EISDIR : 0;
#else
    QFile file(path);
    // QFile gives no error number, so any failure is reported as EACCES.
    return file.open(QIODevice::ReadOnly) ? 0 : EACCES;
#endif
}

QString errorDisplayText(const QString &message)
{
    // Compares the last character by its code: "hiba" becomes "hiba.", while a text ending in "."
    // or in a lower code such as ")" or "!" stays as it is. An empty message stays empty.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace zdb
