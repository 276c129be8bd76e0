#include "app/helpers/core/restorecopies.h"

#include "app/helpers/core/common.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/dbcopy.h"
#include "db/dberror.h"
#include "db/pgsession.h"
#include "db/recordset.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int kEventCopiesKept = 10;
constexpr int kDailyCopiesKept = 7;
constexpr int kWeeklyDays = 63;     // one daily copy a week for the last nine weeks

QString g_folder;

const char *causeTag(CopyCause cause)
{
    switch (cause) {
    case CopyCause::Import: return "import";
    case CopyCause::Sql: return "sql";
    case CopyCause::Restore: return "visszaallitas";
    case CopyCause::Daily: return "napi";
    }
    return "napi";
}

CopyCause causeOfTag(const QString &tag)
{
    return tag == u"import" ? CopyCause::Import
        : tag == u"sql"     ? CopyCause::Sql
        : tag == u"napi"    ? CopyCause::Daily
                            : CopyCause::Restore;
}

// "Zentavo-20261210-131500-42-import.sqb"; copies of older versions have no
// record beside them and at most a sequence number within the second.
const QRegularExpression &namePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^.+-(\\d{8})-(\\d{6})(?:-(\\d+))?-(import|sql|visszaallitas|napi)\\.sqb$"));
    return re;
}

QString recordOf(const QString &copy)
{
    return copy + QStringLiteral(".ini");
}

QString normalPath(const QString &path)
{
    // A server's address is no path: it is compared as written (without a password).
    if (zdb::isServerAddress(path))
        return zdb::addressWithoutPassword(path).trimmed();
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return !a.isEmpty() && normalPath(a).compare(normalPath(b), cs) == 0;
}

// A record's "key=value" lines in their order; empty when it cannot be read.
QList<std::pair<QString, QString>> readRecordLines(const QString &file)
{
    QList<std::pair<QString, QString>> values;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.append({line.left(eq), line.mid(eq + 1)});
    }
    return values;
}

QHash<QString, QString> readRecord(const QString &file)
{
    QHash<QString, QString> values;
    for (const auto &[key, value] : readRecordLines(file))
        values.insert(key, value);
    return values;
}

// Written whole or not at all: a half record would misname a copy.
void writeRecord(const QString &file, const QList<std::pair<QString, QString>> &values)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        throw zdb::Error(QStringLiteral("A másolat adatai nem írhatók: %1").arg(file));
    for (const auto &[key, value] : values) {
        QString v = value;
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        f.write(key.toUtf8() + '=' + v.toUtf8() + '\n');
    }
    if (!f.commit())
        throw zdb::Error(QStringLiteral("A másolat adatai nem írhatók: %1").arg(file));
}

// Sets some keys of a record and keeps the others, in their order.
void updateRecord(const QString &file, const QList<std::pair<QString, QString>> &changes)
{
    QList<std::pair<QString, QString>> values = readRecordLines(file);
    if (values.isEmpty())
        return;
    for (const auto &[key, value] : changes) {
        auto at = std::find_if(values.begin(), values.end(), [&](const auto &kv) { return kv.first == key; });
        if (at != values.end())
            at->second = value;
        else
            values.append({key, value});
    }
    writeRecord(file, values);
}

// Where each identity was last seen: "<identity>=<path>" lines in the
// copies' folder, which is where identities matter.
QString identitiesFile()
{
    return QDir(RestoreCopyFolder()).filePath(QStringLiteral("azonositok.ini"));
}

// The path the identity was last seen at: noted, else the newest copy's record.
QString lastSeenPath(quint32 identity)
{
    const QString noted = readRecord(identitiesFile()).value(QString::number(identity));
    if (!noted.isEmpty())
        return noted;
    for (const RestoreCopy &c : RestoreCopies())
        if (c.identity == identity && !c.database.isEmpty())
            return c.database;
    return {};
}

void noteSeenPath(quint32 identity, const QString &path)
{
    const QString file = identitiesFile();
    QHash<QString, QString> seen = readRecord(file);
    const QString key = QString::number(identity);
    if (seen.value(key) == path || !QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    seen.insert(key, path);
    QList<std::pair<QString, QString>> values;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        values.append({it.key(), it.value()});
    std::sort(values.begin(), values.end());
    try {
        writeRecord(file, values);
    } catch (const zdb::Error &) {
        // Only a note: the copies' records say the same in time.
    }
}

void removeCopy(const RestoreCopy &c)
{
    if (QFile::remove(c.path) || !QFileInfo::exists(c.path))
        QFile::remove(recordOf(c.path));
}

void prune(const DatabaseKey &key, const QString &keep)
{
    const QList<RestoreCopy> mine = RestoreCopiesOf(key);
    QSet<QString> kept;
    if (!keep.isEmpty())
        kept.insert(normalPath(keep));
    // The newest sound copy is the one a damaged database is restored from.
    for (const RestoreCopy &c : mine) {
        if (c.sound) {
            kept.insert(normalPath(c.path));
            break;
        }
    }
    // The newest of each kind stay, and as many sound ones besides: damaged
    // copies never push sound ones out.
    auto tier = [&](bool daily, int n) {
        int all = 0, sound = 0;
        for (const RestoreCopy &c : mine) {
            if ((c.cause == CopyCause::Daily) != daily)
                continue;
            if (all++ < n)
                kept.insert(normalPath(c.path));
            if (c.sound && sound++ < n)
                kept.insert(normalPath(c.path));
        }
    };
    tier(false, kEventCopiesKept);
    tier(true, kDailyCopiesKept);
    // One daily copy a week, a sound one where the week has one.
    const QDate oldest = QDate::currentDate().addDays(-kWeeklyDays);
    QHash<int, const RestoreCopy *> weekly;
    for (const RestoreCopy &c : mine) {
        if (c.cause != CopyCause::Daily || c.taken.date() < oldest)
            continue;
        int year = 0;
        const int week = c.taken.date().weekNumber(&year);
        const RestoreCopy *&best = weekly[year * 100 + week];
        if (!best || (!best->sound && c.sound))
            best = &c;
    }
    for (const RestoreCopy *c : std::as_const(weekly))
        kept.insert(normalPath(c->path));
    // A copy without a record is the user's to remove: its verdict and age
    // are unknown.
    for (const RestoreCopy &c : mine)
        if (c.recorded && !kept.contains(normalPath(c.path)))
            removeCopy(c);
}

// Writes the identity into a file's header (0: none).
void setFileIdentity(const QString &path, quint32 identity)
{
    sqlite3 *file = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &file, SQLITE_OPEN_READWRITE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw zdb::Error(QStringLiteral("A másolat nem írható: %1").arg(path));
        zdb::WriteDatabaseIdentity(file, identity);
    } catch (...) {
        sqlite3_close(file);
        throw;
    }
    sqlite3_close(file);
}

qint64 nextSerial(const QDir &folder)
{
    qint64 serial = 0;
    for (const QString &name : folder.entryList({QStringLiteral("*.sqb.ini")}, QDir::Files))
        serial = std::max(serial, readRecord(folder.filePath(name)).value(QStringLiteral("serial")).toLongLong());
    return serial + 1;
}

// A server database's copy is a file database written by the reverse copy,
// under a temporary name until it is whole, checked and recorded, as
// BackupDatabase does for a file. Its texts stay UTF-8, as on the server:
// Windows-1250 would turn every letter it lacks into "?". The header says so,
// and carries the server's identity.
void copyServer(zdb::Connection *db, const QString &path, quint32 identity,
                const std::function<void(const QString &)> &beforeRename)
{
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        {
            zdb::CreatePrivateFile(partial);
            zdb::Connection file;
            file.defaultExt.clear();
            file.setPath(partial);
            file.encoding = zdb::Encoding::Utf8;
            file.open();
            zdb::MarkTextEncodingUtf8(file.handle());
            zdb::WriteDatabaseIdentity(file.handle(), identity);
            zdb::CopyDatabase(*db, file, zdb::FileSchema());
            file.close();
        }
        beforeRename(partial);
        if (!QFile::rename(partial, path))
            throw zdb::Error(QStringLiteral("A másolat nem nevezhető át: %1").arg(path));
    } catch (...) {
        QFile::remove(partial);
        if (!QFileInfo::exists(path))
            QFile::remove(recordOf(path));
        throw;
    }
}

} // namespace

namespace {

// A server has no header to carry an identity: it is made from its address
// (FNV-1a, the same on every desk and in every version), out of the range
// files get, so that no file is ever taken for the server.
quint32 serverIdentity(const QString &address)
{
    quint32 hash = 2166136261u;
    for (const char c : normalPath(address).toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash | zdb::kServerIdentityBit;
}

// True when the identity belongs to another database than the file at
// `path`: it was last seen at another path, which still holds a database of
// that identity and is not this same file under another name.
bool identityHeldElsewhere(quint32 identity, const QString &path)
{
    if (identity & zdb::kServerIdentityBit)
        return true;
    const QString seen = lastSeenPath(identity);
    if (seen.isEmpty() || zdb::isServerAddress(seen) || samePath(seen, path))
        return false;
    return zdb::ReadDatabaseIdentity(seen) == identity && !zdb::SameFile(seen, path);
}

// The identity a file's own header gives it, unless that identity is another database's.
quint32 identityOfFile(const QString &path)
{
    const quint32 identity = zdb::ReadDatabaseIdentity(path);
    return identity && identityHeldElsewhere(identity, path) ? 0 : identity;
}

} // namespace

DatabaseKey KeyOfDatabase(zdb::Connection *db)
{
    DatabaseKey key;
    if (!db)
        return key;
    key.path = normalPath(db->fullPath());
    if (db->isServer())
        return {key.path, serverIdentity(key.path)};
    if (!db->isConnected())
        return {key.path, identityOfFile(key.path)};
    // Only a database of this program gets an identity written into it: a
    // file that lacks the settings table is someone else's, and stays as it is.
    bool ours = false;
    try {
        zdb::Query query(db, QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table' AND lower(name) = 'beallit';"));
        query.open();
        ours = query.value(QStringLiteral("n")).toInt() > 0;
    } catch (const zdb::Error &) {
        ours = false;
    }
    key.identity = zdb::DatabaseIdentity(db->handle(), ours);
    if (key.identity && identityHeldElsewhere(key.identity, key.path)) {
        // A copy made by hand: its own identity from now on. Within the
        // user's open transaction it cannot be written; until then it has
        // none, and is known by its path.
        key.identity = ours && sqlite3_get_autocommit(db->handle()) ? zdb::NewDatabaseIdentity(db->handle()) : 0;
    }
    if (key.identity)
        noteSeenPath(key.identity, key.path);
    return key;
}

DatabaseKey KeyOfFile(const QString &path)
{
    if (zdb::isServerAddress(path))
        return {normalPath(path), serverIdentity(path)};
    return {normalPath(path), identityOfFile(path)};
}

bool CopyBelongsTo(const RestoreCopy &copy, const DatabaseKey &key)
{
    if (copy.identity && key.identity)
        return copy.identity == key.identity;
    return samePath(copy.database, key.path);
}

QString RestoreCopyFolder()
{
    return g_folder.isEmpty() ? ProgramPath(QStringLiteral("Backup")) : g_folder;
}

void SetRestoreCopyFolder(const QString &folder)
{
    g_folder = folder.trimmed();
}

QString ChosenRestoreCopyFolder()
{
    return g_folder;
}

QString CopyCauseName(CopyCause cause)
{
    switch (cause) {
    case CopyCause::Import: return QStringLiteral("CSV betöltés előtt");
    case CopyCause::Sql: return QStringLiteral("SQL parancs előtt");
    case CopyCause::Restore: return QStringLiteral("visszaállítás előtt");
    case CopyCause::Daily: return QStringLiteral("napi mentés");
    }
    return {};
}

QString MakeRestoreCopy(zdb::Connection *db, CopyCause cause, const QString &keep)
{
    if (!db || !db->isConnected())
        throw zdb::Error(QStringLiteral("Nincs nyitott adatbázis"));
    const DatabaseKey key = KeyOfDatabase(db);
    const QDir folder(RestoreCopyFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        throw zdb::Error(QStringLiteral("A mentések mappája nem hozható létre: %1").arg(folder.path()));
    zdb::RemoveLeftovers(folder.path(), {});
    const QDateTime now = QDateTime::currentDateTime();
    QString base = SafeFileName(db->databaseName());
    if (base.isEmpty())
        base = QStringLiteral("Zentavo");
    // The order number, not the clock, orders the copies; it also keeps the
    // names of copies taken within one second apart.
    qint64 serial = nextSerial(folder);
    QString path;
    do {
        path = folder.filePath(QStringLiteral("%1-%2-%3-%4.sqb")
                                   .arg(base, now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                   .arg(serial++)
                                   .arg(QLatin1String(causeTag(cause))));
    } while (QFileInfo::exists(path) || QFileInfo::exists(recordOf(path)));
    const qint64 taken = serial - 1;
    // The copy is checked before it appears, and its record is in place
    // by then: a copy is never listed without its database and verdict.
    auto record = [&](const QString &partial) {
        // The copy's header names the database it is recorded for: a file
        // that could not take its new identity yet gives its copy none.
        if (zdb::ReadDatabaseIdentity(partial) != key.identity)
            setFileIdentity(partial, key.identity);
        const zdb::IntegrityReport report = zdb::QuickCheck(partial);
        const bool sound = report.sound && report.objects > 0;
        const bool utf8 = zdb::ReadTextEncoding(partial) == zdb::Encoding::Utf8;
        writeRecord(recordOf(path), {{QStringLiteral("database"), key.path},
                                     {QStringLiteral("identity"), QString::number(key.identity)},
                                     {QStringLiteral("serial"), QString::number(taken)},
                                     {QStringLiteral("taken"), now.toUTC().toString(Qt::ISODate)},
                                     {QStringLiteral("cause"), QLatin1String(causeTag(cause))},
                                     {QStringLiteral("encoding"), utf8 ? QStringLiteral("utf-8") : QStringLiteral("windows-1250")},
                                     {QStringLiteral("sound"), sound ? QStringLiteral("1") : QStringLiteral("0")},
                                     {QStringLiteral("findings"), report.objects > 0 ? report.findings.left(300) : QStringLiteral("üres")}});
    };
    if (db->isServer())
        copyServer(db, path, key.identity, record);
    else
        zdb::BackupDatabase(db->handle(), path, record);
    prune(key, keep);
    return path;
}

void MakeDailyCopy(zdb::Connection *db)
{
    if (!db || !db->isConnected())
        throw zdb::Error(QStringLiteral("Nincs nyitott adatbázis"));
    const DatabaseKey key = KeyOfDatabase(db);
    const QDate today = QDate::currentDate();
    for (const RestoreCopy &c : RestoreCopiesOf(key)) {
        if (c.cause == CopyCause::Daily && c.taken.date() == today) {
            prune(key, {});
            return;
        }
    }
    MakeRestoreCopy(db, CopyCause::Daily);
}

QList<RestoreCopy> RestoreCopies()
{
    QList<RestoreCopy> copies;
    const QDir folder(RestoreCopyFolder());
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.sqb")}, QDir::Files)) {
        RestoreCopy c;
        c.path = info.absoluteFilePath();
        c.size = info.size();
        // Whose copy it is, the copy itself says; a record may be lost or edited.
        c.identity = zdb::ReadDatabaseIdentity(c.path);
        c.utf8 = zdb::ReadTextEncoding(c.path) == zdb::Encoding::Utf8;
        const QHash<QString, QString> record = readRecord(recordOf(c.path));
        if (!record.isEmpty()) {
            c.recorded = true;
            c.database = record.value(QStringLiteral("database"));
            c.serial = record.value(QStringLiteral("serial")).toLongLong();
            c.taken = QDateTime::fromString(record.value(QStringLiteral("taken")), Qt::ISODate).toLocalTime();
            c.cause = causeOfTag(record.value(QStringLiteral("cause")));
            c.checked = true;
            c.sound = record.value(QStringLiteral("sound")) == u"1";
            c.findings = record.value(QStringLiteral("findings"));
        } else {
            // A copy of an older version, or one whose record was lost: its
            // name tells when and why, its header whose it is.
            const QRegularExpressionMatch m = namePattern().match(info.fileName());
            if (!m.hasMatch())
                continue;
            c.taken = QDateTime(QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")),
                                QTime::fromString(m.captured(2), QStringLiteral("HHmmss")));
            c.serial = m.captured(3).toLongLong();
            c.cause = causeOfTag(m.captured(4));
        }
        copies.append(c);
    }
    std::sort(copies.begin(), copies.end(), [](const RestoreCopy &a, const RestoreCopy &b) {
        if (a.serial != b.serial)
            return a.serial > b.serial;
        return a.taken != b.taken ? a.taken > b.taken : a.path > b.path;
    });
    return copies;
}

QList<RestoreCopy> RestoreCopiesOf(const DatabaseKey &key)
{
    QList<RestoreCopy> mine;
    for (const RestoreCopy &c : RestoreCopies())
        if (CopyBelongsTo(c, key))
            mine.append(c);
    return mine;
}

RestoreCopy RecheckCopy(const RestoreCopy &copy)
{
    RestoreCopy c = copy;
    c.identity = zdb::ReadDatabaseIdentity(c.path);
    c.utf8 = zdb::ReadTextEncoding(c.path) == zdb::Encoding::Utf8;
    // A copy of a database kept in WAL mode is read through side files of
    // its own; the ones the check made go with it.
    const QStringList sides{c.path + QStringLiteral("-wal"), c.path + QStringLiteral("-shm")};
    QList<bool> present;
    for (const QString &side : sides)
        present << QFileInfo::exists(side);
    const zdb::IntegrityReport report = zdb::QuickCheck(c.path);
    for (int i = 0; i < sides.size(); ++i)
        if (!present[i])
            QFile::remove(sides[i]);
    const bool sound = report.checked && report.sound && report.objects > 0;
    c.findings = report.objects > 0 || !report.checked ? report.findings.left(300) : QStringLiteral("üres");
    // Unreadable now (locked, gone): no verdict to record, and nothing to offer.
    if (!report.checked) {
        c.sound = false;
        return c;
    }
    if (c.recorded && c.checked && c.sound && !sound) {
        try {
            updateRecord(recordOf(c.path), {{QStringLiteral("sound"), QStringLiteral("0")},
                                            {QStringLiteral("findings"), c.findings}});
        } catch (const zdb::Error &) {
            // The copy is refused all the same; its record says so next time.
        }
    }
    c.checked = true;
    c.sound = sound;
    return c;
}

RestoreCopy RecheckCopy(const QString &path)
{
    const QString wanted = normalPath(path);
    for (const RestoreCopy &c : RestoreCopies())
        if (normalPath(c.path) == wanted)
            return RecheckCopy(c);
    RestoreCopy c;
    c.path = wanted;
    c.size = QFileInfo(path).size();
    return RecheckCopy(c);
}

bool NewestSoundCopy(const DatabaseKey &key, RestoreCopy &found)
{
    for (const RestoreCopy &c : RestoreCopiesOf(key)) {
        // Found damaged once, damaged for good.
        if (c.checked && !c.sound)
            continue;
        const RestoreCopy now = RecheckCopy(c);
        if (now.sound && CopyBelongsTo(now, key)) {
            found = now;
            return true;
        }
    }
    return false;
}
