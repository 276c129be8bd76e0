#pragma once

// Whole-database copies with SQLite's online backup API, the checks of a
// database file, the identity a database carries in its header, and the
// atomic replacement of a database file by a copy. A copy taken while the
// program or another one writes is still a consistent database.

#include "db/codec.h"

#include <QString>

#include <functional>

struct sqlite3;

namespace zdb {

// Copies the open database into a new file at `path` (replaced if present),
// readable by its owner alone. The copy is written under a temporary name;
// `beforeRename`, when given, is called with that name once the copy is
// whole (it may look at it and throw to drop it); the copy is renamed into
// place and its folder flushed to the disk. Throws Error; a failed copy
// leaves no file behind.
void BackupDatabase(sqlite3 *from, const QString &path,
                    const std::function<void(const QString &partial)> &beforeRename = {});

// The quick integrity check of a database file. A file with a journal or a
// write-ahead log left by an interrupted writer is opened for writing, so
// that SQLite rolls the interrupted work back (or replays the log) first;
// otherwise it is opened read-only. A file that is locked or cannot be
// opened gets no verdict (`checked` false).
struct IntegrityReport
{
    bool checked = false;
    bool sound = false;
    bool recovered = false;   // an interrupted write was rolled back or replayed
    int objects = 0;          // tables, indexes and views: none means an empty database
    int code = 0;             // SQLite's result code when the check could not run
    QString findings;         // "ok", or what SQLite found or why it could not look
};
IntegrityReport QuickCheck(const QString &path);

// Every state a database file can be found in at start.
enum class FileState {
    Missing,         // no file at the path
    Empty,           // 0 bytes, or a database without a single table
    NotADatabase,    // the header is not a database header
    Damaged,         // the integrity check found damaged pages
    Sound,
    Unchecked,       // locked by another program or unreadable: no verdict
};
struct FileVerdict
{
    FileState state = FileState::Unchecked;
    bool recovered = false;   // an interrupted write was rolled back first
    QString findings;
};
FileVerdict ExamineDatabaseFile(const QString &path);

// The database's identity: the `application_id` field of its header, which
// this program writes once with a random value and then only reads (the
// copies carry it in their own header). 0 when the file has none or its
// header is unreadable.
quint32 ReadDatabaseIdentity(const QString &path);
// The identity of the open database; when it has none yet and `assign` is
// set, a new one is written (outside any open transaction only). 0 when none.
quint32 DatabaseIdentity(sqlite3 *db, bool assign);
// Writes `identity` (0: none) into the open database's header, outside any
// open transaction. Throws Error.
void WriteDatabaseIdentity(sqlite3 *db, quint32 identity);
// Gives the open database a new random identity and returns it. Throws Error.
quint32 NewDatabaseIdentity(sqlite3 *db);
// Identities of databases that are no file (a server's copies carry one);
// never given to a file, whose identities stay below this.
constexpr quint32 kServerIdentityBit = 0x80000000u;
// True when the two paths name one file (a link, another spelling), not two.
bool SameFile(const QString &a, const QString &b);

// The encoding of a database file's texts: Windows-1250, unless its header
// says UTF-8 (the `user_version` field holds the mark; a server database's
// restore copies carry it, since Windows-1250 cannot hold every text of a
// server). Read from the header itself, so a lock on the file does not hide it.
Encoding ReadTextEncoding(const QString &path);
// Marks an open database's texts as UTF-8; before anything else is written
// into a new file. Throws Error.
void MarkTextEncodingUtf8(sqlite3 *db);

// Puts the database file `source` in the place of `target` in one rename:
// the new file is written whole beside the target, flushed to the disk and
// checked, and only then renamed over it, so an interruption at any moment
// leaves either the old file or the new one. The target's side files
// (-journal, -wal, -shm) belong to the old contents: they go with it to
// `keepOldAs` (a hard link to the old file, or a copy), or are removed when
// no such name is given. Call with no connection open on the target.
// Throws Error.
void ReplaceDatabaseFile(const QString &source, const QString &target, const QString &keepOldAs = {});

// Puts the database copy at `copy` in the place of the database at `target`
// while other programs may have it open: every page of the copy is written
// into the target through SQLite's online backup, in one write transaction
// under the usual locks, so the others see an ordinary commit and read the
// restored data from then on. The copy is checked first (a damaged one is
// refused) and fitted beside the target: the target keeps its journal mode
// (WAL or rollback) and page size. While another program holds the lock
// past `timeOut` ms, `busyPrompt` decides whether to wait on (false throws
// BusyDeclined; unset, the restore fails with the message). With
// `keepOldAs`, the target's bytes (and its log) are first copied there.
// False when SQLite cannot open the target as a database at all (nothing
// has been written then); throws Error for any other failure.
struct LiveRestore
{
    int timeOut = 0;
    std::function<bool(const QString &message)> busyPrompt;
    QString keepOldAs;
};
bool RestoreIntoDatabase(const QString &copy, const QString &target, const LiveRestore &how = {});

// Creates an empty file that its owner alone may read and write (a file at
// the path is replaced). Throws Error.
void CreatePrivateFile(const QString &path);

// Removes what killed copies and restores left behind: the partial copies
// ("*.part" with their side files) in `copyFolder`, and the staged copies
// of a restore ("<database>.visszaallitas...") beside `databasePath`. Files
// written within the last hour are spared: another program may be making
// them now. Either argument may be empty.
void RemoveLeftovers(const QString &copyFolder, const QString &databasePath);

} // namespace zdb
