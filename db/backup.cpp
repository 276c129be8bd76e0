#include "db/backup.h"

#include "db/dberror.h"

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zdb {

namespace {

const char kHeaderMagic[] = "SQLite format 3";   // and its terminating zero: 16 bytes
constexpr int kHeaderSize = 100;
constexpr int kIdentityOffset = 68;              // application_id, big-endian
constexpr int kUserVersionOffset = 60;           // user_version, big-endian
// "UTF8" in the user_version field: a value no one sets by chance.
constexpr quint32 kUtf8Mark = 0x55544638u;

// An SQLite failure with its code, for the restore to tell apart a file
// SQLite cannot read from any other failure.
class SqliteFailure : public Error
{
public:
    SqliteFailure(int code, const QString &message) : Error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

QString messageOf(sqlite3 *db, int rc)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // A database another program holds locked is said in the program's own
    // words, as everywhere else; the other codes concern the copy's file,
    // which SQLite's text (in Hungarian) names well enough.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? sqliteErrorText(rc, message) : sqliteMessageText(message);
}

// Copies all pages of `from` into `to` in one step.
int copyPages(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return sqlite3_errcode(to);
    int rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finish;
    return rc;
}

QByteArray headerOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kHeaderSize);
}

bool isDatabaseHeader(const QByteArray &header)
{
    return header.size() >= kHeaderSize && header.startsWith(QByteArray(kHeaderMagic, sizeof kHeaderMagic));
}

bool nonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// A renamed or written file reaches the disk before the program goes on; a
// disk that cannot say so (a failed flush, a failed close) fails the work.
void syncFile(const QString &path, bool folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0) {
        if (folder)
            return;   // a folder that cannot be opened for this is synced by its file system
        throw Error(QStringLiteral("Nem írható ki a lemezre: %1").arg(path));
    }
    int failure = 0;
    // Some file systems cannot flush a folder at all; that is no failure.
    if (::fsync(fd) != 0 && !(folder && (errno == EINVAL || errno == ENOTSUP)))
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure)
        throw Error(QStringLiteral("Nem írható ki a lemezre (%1): %2")
                        .arg(systemErrorText(failure), path));
#else
    Q_UNUSED(path)
    Q_UNUSED(folder)
#endif
}

// The user's alone: copies and new databases hold the users' passwords.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kModeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Leftovers younger than this may belong to a copy or restore another
// program is making right now.
constexpr qint64 kLeftoverAgeSecs = 3600;

void removeWithSideFiles(const QString &path)
{
    QFile::remove(path);
    for (const char *side : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(side));
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Copies the file byte for byte into a new file with the given permissions
// and sees it on the disk.
void copyWhole(const QString &source, const QString &target, QFileDevice::Permissions permissions = kPrivate)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("A másolat nem olvasható: %1").arg(source));
    QFile::remove(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        throw Error(QStringLiteral("Nem írható: %1").arg(target));
    // The mask of the process may take permissions away, never add them:
    // the file gets exactly what was asked.
    out.setPermissions(permissions);
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throw Error(QStringLiteral("Nem írható (megtelt a lemez?): %1").arg(target));
    }
    if (in.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("A másolat nem olvasható: %1").arg(source));
    if (!out.flush())
        throw Error(QStringLiteral("Nem írható: %1").arg(target));
#ifdef Q_OS_UNIX
    if (::fsync(out.handle()) != 0)
        throw Error(QStringLiteral("Nem írható ki a lemezre (%1): %2")
                        .arg(systemErrorText(errno), target));
#endif
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Nem írható (%1): %2").arg(out.errorString(), target));
}

} // namespace

void BackupDatabase(sqlite3 *from, const QString &path, const std::function<void(const QString &)> &beforeRename)
{
    if (!from)
        throw Error(QStringLiteral("Nincs nyitott adatbázis"));
    const QString partial = path + QStringLiteral(".part");
    removeWithSideFiles(partial);
    CreatePrivateFile(partial);
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &to, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = copyPages(to, from);
    QString message = rc == SQLITE_OK ? QString() : messageOf(to, rc);
    if (sqlite3_close(to) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR;
    try {
        if (rc == SQLITE_OK && beforeRename)
            beforeRename(partial);
    } catch (...) {
        removeWithSideFiles(partial);
        throw;
    }
    // A copy of a database kept in WAL mode is read through side files of
    // its own; nobody else has the partial copy open, so they are nobody's.
    for (const char *side : {"-journal", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(side));
    // The copy appears under its name only when it is whole, in one rename.
    std::error_code ec;
    if (rc == SQLITE_OK) {
        std::filesystem::rename(fsPath(partial), fsPath(path), ec);
        if (ec)
            message = systemErrorText(ec.value());
    }
    if (rc != SQLITE_OK || ec) {
        removeWithSideFiles(partial);
        throw Error(QStringLiteral("A másolat nem készült el (%1): %2")
                        .arg(path, message.isEmpty() ? QStringLiteral("nem írható") : message));
    }
    syncFile(QFileInfo(path).absolutePath(), true);
}

void CreatePrivateFile(const QString &path)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivate))
        throw Error(QStringLiteral("Nem hozható létre (%1): %2").arg(file.errorString(), path));
    file.setPermissions(kPrivate);
    file.close();
}

IntegrityReport QuickCheck(const QString &path)
{
    IntegrityReport report;
    // A leftover journal or log is what an interrupted writer leaves: reading
    // through a writable connection lets SQLite put the file right first.
    const bool interrupted = nonEmptyFile(path + QStringLiteral("-journal")) || nonEmptyFile(path + QStringLiteral("-wal"));
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             interrupted ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    QStringList findings;
    sqlite3_stmt *stmt = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            report.objects = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    if (rc == SQLITE_OK) {
        report.recovered = interrupted;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    }
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        findings = QStringList{messageOf(db, rc)};
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const int primary = rc & 0xff;
    // Damage is a verdict; a lock or an unreadable file is not (the start
    // reports those on its own).
    report.code = rc;
    report.checked = rc == SQLITE_OK || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    report.sound = rc == SQLITE_OK && findings == QStringList{QStringLiteral("ok")};
    report.findings = findings.join(QLatin1Char('\n'));
    return report;
}

FileVerdict ExamineDatabaseFile(const QString &path)
{
    FileVerdict verdict;
    const QFileInfo info(path);
    if (!info.exists()) {
        verdict.state = FileState::Missing;
        return verdict;
    }
    if (info.isFile() && info.size() == 0) {
        verdict.state = FileState::Empty;
        verdict.findings = QStringLiteral("a fájl üres (0 bájt)");
        return verdict;
    }
    const QByteArray header = headerOf(path);
    if (info.isFile() && !header.isNull() && !isDatabaseHeader(header)) {
        verdict.state = FileState::NotADatabase;
        verdict.findings = QStringLiteral("a fájl fejléce nem adatbázisé");
        return verdict;
    }
    const IntegrityReport report = QuickCheck(path);
    verdict.recovered = report.recovered;
    verdict.findings = report.findings;
    if (!report.checked)
        verdict.state = FileState::Unchecked;
    else if ((report.code & 0xff) == SQLITE_NOTADB)
        verdict.state = FileState::NotADatabase;
    else if (!report.sound)
        verdict.state = FileState::Damaged;
    else if (report.objects == 0) {
        verdict.state = FileState::Empty;
        verdict.findings = QStringLiteral("az adatbázisban nincs egyetlen tábla sem");
    } else
        verdict.state = FileState::Sound;
    return verdict;
}

namespace {

// A file's new identity: random, below the range servers' identities take.
quint32 freshIdentity()
{
    return QRandomGenerator::system()->bounded(1u, kServerIdentityBit - 1);
}

quint32 headerField(const QString &path, int offset)
{
    const QByteArray header = headerOf(path);
    if (!isDatabaseHeader(header))
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(header.constData()) + offset;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

} // namespace

quint32 ReadDatabaseIdentity(const QString &path)
{
    return headerField(path, kIdentityOffset);
}

Encoding ReadTextEncoding(const QString &path)
{
    return headerField(path, kUserVersionOffset) == kUtf8Mark ? Encoding::Utf8 : Encoding::Standard;
}

void MarkTextEncodingUtf8(sqlite3 *db)
{
    const QByteArray sql = "PRAGMA main.user_version = " + QByteArray::number(qint32(kUtf8Mark));
    const int rc = db ? sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("A másolat kódolása nem jelölhető: %1").arg(messageOf(db, rc)));
}

bool SameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(fsPath(a), fsPath(b), ec);
    return !ec && same;
}

void WriteDatabaseIdentity(sqlite3 *db, quint32 identity)
{
    if (!db)
        throw Error(QStringLiteral("Nincs nyitott adatbázis"));
    if (!sqlite3_get_autocommit(db))
        throw Error(QStringLiteral("Az adatbázisban nyitott tranzakció van; az azonosítója most nem írható."));
    // The field is a signed 32-bit number to SQLite.
    const QByteArray sql = "PRAGMA main.application_id = " + QByteArray::number(qint32(identity));
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Az adatbázis azonosítója nem írható: %1").arg(messageOf(db, rc)));
}

quint32 NewDatabaseIdentity(sqlite3 *db)
{
    const quint32 fresh = freshIdentity();
    WriteDatabaseIdentity(db, fresh);
    return fresh;
}

quint32 DatabaseIdentity(sqlite3 *db, bool assign)
{
    if (!db)
        return 0;
    auto read = [db]() -> quint32 {
        sqlite3_stmt *stmt = nullptr;
        quint32 id = 0;
        if (sqlite3_prepare_v2(db, "PRAGMA main.application_id", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            id = quint32(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return id;
    };
    quint32 id = read();
    // Written once, never inside the user's own transaction (an SQL console
    // session may hold one open), and never over a value already there.
    if (id == 0 && assign && sqlite3_get_autocommit(db)) {
        const QByteArray sql = "PRAGMA main.application_id = " + QByteArray::number(freshIdentity());
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            id = read();
    }
    return id;
}

void ReplaceDatabaseFile(const QString &source, const QString &target, const QString &keepOldAs)
{
    const QString partial = target + QStringLiteral(".visszaallitas");
    QFile::remove(partial);
    try {
        // The new file is shared as the old one was; a database put where
        // none was is the user's alone.
        QFileDevice::Permissions permissions = kPrivate;
        if (QFileInfo::exists(target))
            permissions = (QFile::permissions(target) & kModeBits) | kPrivate;
        copyWhole(source, partial, permissions);
        const IntegrityReport report = QuickCheck(partial);
        // A copy of a database kept in WAL mode is read through side files
        // of its own; they belong to no one once it is checked.
        QFile::remove(partial + QStringLiteral("-wal"));
        QFile::remove(partial + QStringLiteral("-shm"));
        if (!report.sound)
            throw Error(QStringLiteral("A másolat sérült, nem teszem a helyére (%1): %2").arg(source, report.findings));
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
        throw;
    }
    std::error_code ec;
    if (!keepOldAs.isEmpty() && QFileInfo::exists(target)) {
        // The old file stays readable under the other name, and the target
        // keeps it until the new one takes its place.
        QFile::remove(keepOldAs);
        std::filesystem::create_hard_link(fsPath(target), fsPath(keepOldAs), ec);
        if (ec && !QFile::copy(target, keepOldAs)) {
            QFile::remove(partial);
            throw Error(QStringLiteral("A régi fájl nem tehető félre: %1").arg(keepOldAs));
        }
    }
    // Side files left beside the target describe the old contents; beside
    // the new file SQLite would apply them to it. They go before the rename.
    for (const char *side : {"-wal", "-shm", "-journal"}) {
        const QString file = target + QLatin1String(side);
        if (!QFileInfo::exists(file))
            continue;
        const bool gone = keepOldAs.isEmpty() ? QFile::remove(file)
                                              : (QFile::remove(keepOldAs + QLatin1String(side)),
                                                 QFile::rename(file, keepOldAs + QLatin1String(side)));
        if (!gone) {
            QFile::remove(partial);
            throw Error(QStringLiteral("A(z) %1 fájl nem tehető félre").arg(file));
        }
    }
    std::filesystem::rename(fsPath(partial), fsPath(target), ec);
    if (ec) {
        QFile::remove(partial);
        throw Error(QStringLiteral("A másolat nem tehető a helyére (%1): %2")
                        .arg(target, systemErrorText(ec.value())));
    }
    syncFile(QFileInfo(target).absolutePath(), true);
}

namespace {

// Runs one statement of a restore's own connection to its end; false when
// it met the file locked. Throws Error for any other failure.
bool runStatement(sqlite3 *db, const char *sql, QString *firstValue = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (firstValue && firstValue->isNull())
            *firstValue = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_OK)
        return true;
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return false;
    throw SqliteFailure(rc, messageOf(db, rc));
}

struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

void openHandle(Handle &h, const QString &path, int flags)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h.db, flags, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteFailure(rc, messageOf(h.db, rc));
}

} // namespace

bool RestoreIntoDatabase(const QString &copy, const QString &target, const LiveRestore &how)
{
    // The copy is checked and fitted to the target beside the target, under
    // a name of its own: two desks may restore at once.
    const QString staged = target + QStringLiteral(".visszaallitas-")
        + QString::number(QRandomGenerator::system()->generate(), 16);
    auto unstage = qScopeGuard([&] { removeWithSideFiles(staged); });
    copyWhole(copy, staged);
    Handle source;
    openHandle(source, staged, SQLITE_OPEN_READWRITE);
    QString check;
    runStatement(source.db, "PRAGMA quick_check", &check);
    if (check != u"ok")
        throw Error(QStringLiteral("A másolat sérült, nem teszem a helyére (%1): %2").arg(copy, check));

    // The target answers through SQLite, or the caller puts the copy in its
    // place another way (a file whose first page is damaged).
    Handle into;
    try {
        openHandle(into, target, SQLITE_OPEN_READWRITE);
    } catch (const SqliteFailure &) {
        return false;
    }
    if (how.timeOut > 0)
        sqlite3_busy_timeout(into.db, how.timeOut);
    auto waitFor = [&](const std::function<bool()> &step) {
        while (!step()) {
            const QString message = messageOf(nullptr, SQLITE_BUSY);
            if (!how.busyPrompt)
                throw Error(message);
            if (!how.busyPrompt(message))
                throw BusyDeclined(message);
        }
    };
    // The journal mode and page size are read from the header: a damaged
    // schema would fail any statement asking for them.
    const QByteArray header = headerOf(target);
    if (!isDatabaseHeader(header))
        return false;
    const bool targetWal = header[18] == 2;
    const int sizeField = uchar(header[16]) << 8 | uchar(header[17]);
    const QString targetPageSize = QString::number(sizeField == 1 ? 65536 : sizeField);

    // The target keeps its journal mode and page size whatever the copy's:
    // a database on a share must never turn to WAL because its copy was.
    // The staged file is this program's alone, so it may be changed.
    QString sourceMode, sourcePageSize;
    runStatement(source.db, "PRAGMA main.journal_mode", &sourceMode);
    runStatement(source.db, "PRAGMA main.page_size", &sourcePageSize);
    const bool sourceWal = sourceMode.compare(u"wal", Qt::CaseInsensitive) == 0;
    if (sourcePageSize != targetPageSize) {
        if (sourceWal)
            runStatement(source.db, "PRAGMA main.journal_mode = DELETE");
        const QByteArray resize = "PRAGMA main.page_size = " + targetPageSize.toLatin1() + "; VACUUM;";
        if (sqlite3_exec(source.db, resize.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("A másolat nem igazítható az adatbázishoz: %1").arg(messageOf(source.db, SQLITE_ERROR)));
    } else if (sourceWal && !targetWal) {
        runStatement(source.db, "PRAGMA main.journal_mode = DELETE");
    }

    // The damaged file, when it is to be kept, is taken while no one can
    // commit to it: the write lock keeps the other desks' writes out.
    if (!how.keepOldAs.isEmpty()) {
        waitFor([&] { return runStatement(into.db, "BEGIN IMMEDIATE"); });
        try {
            copyWhole(target, how.keepOldAs);
            const QString wal = target + QStringLiteral("-wal");
            if (nonEmptyFile(wal))
                copyWhole(wal, how.keepOldAs + QStringLiteral("-wal"));
        } catch (...) {
            sqlite3_exec(into.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        sqlite3_exec(into.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Every page of the copy in one write transaction of the target: the
    // other desks see an ordinary commit (a new schema version among it)
    // and read the restored data from then on.
    sqlite3_backup *backup = sqlite3_backup_init(into.db, "main", source.db, "main");
    if (!backup)
        throw Error(QStringLiteral("Az adatbázis nem állítható vissza: %1").arg(messageOf(into.db, sqlite3_errcode(into.db))));
    int rc = SQLITE_OK;
    try {
        waitFor([&] {
            rc = sqlite3_backup_step(backup, -1);
            const int primary = rc & 0xff;
            return primary != SQLITE_BUSY && primary != SQLITE_LOCKED;
        });
    } catch (...) {
        sqlite3_backup_finish(backup);
        throw;
    }
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finish;
    // Nothing was written: SQLite cannot take the file for a database.
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
        return false;
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Az adatbázis nem állítható vissza: %1").arg(messageOf(into.db, rc)));
    return true;
}

void RemoveLeftovers(const QString &copyFolder, const QString &databasePath)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSecs);
    auto sweep = [&](const QDir &dir, const QStringList &patterns) {
        for (const QFileInfo &info : dir.entryInfoList(patterns, QDir::Files | QDir::Hidden)) {
            if (info.lastModified().toUTC() < before)
                QFile::remove(info.absoluteFilePath());
        }
    };
    if (!copyFolder.isEmpty())
        sweep(QDir(copyFolder), {QStringLiteral("*.part"), QStringLiteral("*.part-journal"),
                                 QStringLiteral("*.part-wal"), QStringLiteral("*.part-shm")});
    if (!databasePath.isEmpty()) {
        const QFileInfo db(databasePath);
        sweep(db.absoluteDir(), {db.fileName() + QStringLiteral(".visszaallitas*")});
    }
}

} // namespace zdb
