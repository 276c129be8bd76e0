/*
 * Builds and reuses the SQLite test databases the benchmarks read, runs the plain C loop and the
 * sqlite3 shell that the data layer is measured against, and supplies timing, memory and
 * result-line helpers. A data maker opens a file with newDatabase, fills it inside the open write
 * transaction, then calls finishDatabase, which commits and stamps kDataVersion into user_version.
 * taskDatabase and notesDatabase reuse a kept file only when a read-only query through
 * keptDatabaseFits finds that stamp and the expected counts; otherwise they remake it. The rows
 * come from a fixed-seed Rng, so the same maker always writes the same data.
 */
#include "bench/common/benchkit.h"

#include "db/codec.h"
#include "db/textfold.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <unistd.h>
#include <sys/wait.h>

#ifndef ZENTAVO_BENCH_DATA_DIR
#error "ZENTAVO_BENCH_DATA_DIR must name the default data folder"
#endif
#ifndef ZENTAVO_SCHEMA_FILE
#error "ZENTAVO_SCHEMA_FILE must name the program's schema"
#endif

namespace zbench {

// Checked by haveSqliteShell and started by runSqliteShell.
const char *const kSqliteShell = "/usr/bin/sqlite3";

namespace {

// Raised whenever the generated rows change, so kept databases are remade.
constexpr int kDataVersion = 2;

struct Rng
{
    // Fixed seed: every run draws the same sequence, so generated files are reproducible byte for
    // byte until the order of draws changes.
    quint64 s = 0x2545F4914F6CDD1DULL;
    quint32 next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // One xorshift step; the 32 bits returned are taken from above the lowest eleven of the
        // state.
        return quint32(s >> 11);
    }
    // Uniform enough for benchmark data; `n` must be positive or the modulo divides by zero.
    int below(int n) { return int(next() % quint32(n)); }
    template <size_t N>
    QString pick(const char *const (&a)[N]) { return QString::fromUtf8(a[below(int(N))]); }
};

const char *const kFamily[] = {"Kovács", "Szabó", "Tóth", "Horváth", "Nagy", "Varga", "Kiss", "Molnár", "Németh",
                               "Farkas", "Balogh", "Papp", "Takács", "Juhász", "Lakatos", "Mészáros", "Oláh", "Simon",
                               "Rácz", "Fekete", "Szilágyi", "Török", "Fehér", "Balázs", "Gál", "Kocsis", "Orsós",
                               "Ábrahám", "Érsek", "Ürge"};
// Some names carry what a page or a delimited file has to escape or quote.
const char *const kFirm[] = {"és Társa Kft.", "Építő Bt.", "Szerviz Kft.", "Kereskedelmi Zrt.", "Ügyvédi Iroda",
                             "Könyvelő & Adó Kft.", "Számítástechnika Bt.", "Fuvarozó Kft.", "\"Nyomda\" Kft.",
                             "Pékség"};
const char *const kProduct[] = {"Éves karbantartás", "Számlázó modul", "Nyomtató festékpatron", "Hálózati kábel <5m>",
                                "Szerverbérlés", "Webáruház csomag", "Irodai szék", "Mentési szolgáltatás",
                                "Tűzfal licenc", "Ügyfélkártya"};
const char *const kProject[] = {"Székház felújítás", "Raktárköltöztetés", "Új telephely", "Őszi kampány",
                                "Évzáró leltár", "Pályázat 2005", "Belső képzés", "Honlap megújítás"};
const char *const kVerb[] = {"Felhívni", "Árajánlatot küldeni", "Egyeztetni", "Számlát kiállítani", "Megrendelni",
                             "Kiszállítani", "Ellenőrizni", "Visszahívni", "Szerződést előkészíteni"};
// Description words; a few carry a separator, a quote or a line break.
const char *const kWords[] = {"a",        "ügyfél",    "kérte",      "hogy",        "jövő",      "héten",
                              "keressük", "meg;",      "mert",       "az",          "\"előző\"", "szállítás",
                              "során",    "sérült",    "csomagot",   "kapott",      "és",        "szeretné",
                              "ha",       "cserélnénk", "ki",        "díjmentesen", "árajánlat", "módosítás",
                              "határidő", "fontos",    "részletek",  "telefonon",   "egyeztetve", "írásban\r\n",
                              "visszaigazolni", "összeg", "forint",  "áfával",      "együtt"};

// A date in the 1100 days from 2024-01-01, as ISO text such as "2024-03-15".
QString day(Rng &r)
{
    return QDate(2024, 1, 1).addDays(r.below(1100)).toString(Qt::ISODate);
}

// Text columns are stored in Windows-1250, as the program stores them.
QByteArray cp(const QString &s)
{
    return zdb::toCp1250(s);
}

// The *s sort columns hold the folded key of only the first 20 characters, so long texts share
// keys past that point.
QByteArray sortKey(const QString &s)
{
    return zdb::toCp1250(zdb::foldSortKey(s.left(20)));
}

// Whether a kept database answers `sql` (one row, read only) to the liking of `fits`.
bool keptDatabaseFits(const QString &path, const char *sql, const std::function<bool(sqlite3_stmt *)> &fits)
{
    // A missing file counts as not fitting, so the caller makes it.
    if (!QFile::exists(path))
        return false;
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // The first column of the row must be the data version; only then is `fits` asked about
        // the remaining columns.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            ok = sqlite3_column_int(st, 0) == kDataVersion && fits(st);
        // Finalizing and closing also run when prepare or open failed, releasing whatever SQLite
        // handed back.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

bool upToDate(const QString &path, TaskMix mix, int rows)
{
    // Columns are data version, task count and open-task count; Mixed needs at least one done
    // task, OpenOnly needs every task open.
    return keptDatabaseFits(path,
                            "select (select user_version from pragma_user_version), count(*),"
                            " coalesce(sum(kesz='N'), 0) from dolog3",
                            [mix, rows](sqlite3_stmt *st) {
                                const int open = sqlite3_column_int(st, 2);
                                return sqlite3_column_int(st, 1) == rows
                                    && (mix == TaskMix::Mixed ? open < rows : open == rows);
                            });
}

} // namespace

sqlite3 *newDatabase(const QString &path)
{
    QFile schemaFile(QStringLiteral(ZENTAVO_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no schema at %s\n", ZENTAVO_SCHEMA_FILE);
        std::exit(1);
    }
    // Any old file is deleted first, so a stale or half-written database never mixes with the new
    // rows.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    check(sqlite3_exec(db, schemaFile.readAll().constData(), nullptr, nullptr, nullptr), db, "schema");
    // The indexes take rows in random key order: a million-row table is
    // written in a fraction of the time when their pages stay in memory.
    check(sqlite3_exec(db, "pragma cache_size = -262144", nullptr, nullptr, nullptr), db, "cache");
    // The caller's inserts all run inside this one transaction; without it each insert would
    // commit by itself.
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
    return db;
}

void finishDatabase(sqlite3 *db)
{
    // The version is stamped only after the rows are committed: a process that dies earlier leaves
    // a file that keptDatabaseFits rejects, so it is remade.
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
    const QByteArray version = "pragma user_version = " + QByteArray::number(kDataVersion);
    check(sqlite3_exec(db, version.constData(), nullptr, nullptr, nullptr), db, "version");
    sqlite3_close(db);
    // Making the rows left freed heap behind (the index sorts): given back,
    // so that a memory line measured next in this process sees what it adds.
    malloc_trim(0);
}

namespace {

void makeTaskDatabase(const QString &path, TaskMix mix, int rows)
{
    sqlite3 *db = newDatabase(path);
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into dolog3 (dolog3, datum, dat_hatid, rovid, leiras, ugyfel, ugyfel_nev, termek,"
                             " termek_nev, projekt, projekt_nev, fontos, fileban, kesz, dat_kesz, statusz, rovids,"
                             " ugyfel_nevs, termek_nevs, projekt_nevs)"
                             " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    // A fresh Rng per database, and each row draws the same values in the same order regardless of
    // `rows`, so the first rows match across sizes; changing any draw or its order needs a higher
    // kDataVersion.
    Rng r;
    for (int i = 1; i <= rows; ++i) {
        const QString customer = r.pick(kFamily) + QLatin1Char(' ') + r.pick(kFirm);
        const QString product = r.pick(kProduct);
        const QString project = r.pick(kProject);
        const QString shortText = r.pick(kVerb) + QLatin1Char(' ') + r.pick(kFamily) + QStringLiteral(" ügyében");
        QString description;
        // Words are appended until 200 characters are reached, then cut to exactly 200, possibly
        // mid-word.
        while (description.size() < 200)
            description += r.pick(kWords) + QLatin1Char(' ');
        description.truncate(200);
        const QString file =
            QStringLiteral("/home/iroda/Dokumentumok/Ügyfelek/%1/level_%2.odt").arg(customer.left(6)).arg(i);
        // OpenOnly tasks draw no coin, so its sequence differs from Mixed's.
        const bool done = mix == TaskMix::Mixed && r.below(2) == 0;

        // The braced list is evaluated left to right, fixing the draw order; the cells must stay
        // alive until sqlite3_step below, because they are bound with SQLITE_STATIC and SQLite
        // does not copy them.
        const QByteArray cells[] = {cp(day(r)),          cp(day(r)),           cp(shortText),       cp(description),
                                    cp(customer),        cp(product),          cp(project),         cp(file),
                                    QByteArray(done ? "I" : "N"), cp(day(r)),  sortKey(shortText),  sortKey(customer),
                                    sortKey(product),    sortKey(project)};
        auto text = [&](int col, const QByteArray &b) {
            sqlite3_bind_text(st, col, b.constData(), int(b.size()), SQLITE_STATIC);
        };
        sqlite3_bind_int(st, 1, i);
        text(2, cells[0]);
        text(3, cells[1]);
        text(4, cells[2]);
        text(5, cells[3]);
        sqlite3_bind_int(st, 6, 1 + r.below(500));
        text(7, cells[4]);
        sqlite3_bind_int(st, 8, 1 + r.below(200));
        text(9, cells[5]);
        sqlite3_bind_int(st, 10, 1 + r.below(50));
        text(11, cells[6]);
        sqlite3_bind_int(st, 12, r.below(4));
        text(13, cells[7]);
        text(14, cells[8]);
        // The done date is drawn for every row to keep the sequence fixed, but stored only for
        // done tasks; open ones get NULL.
        if (done)
            text(15, cells[9]);
        else
            sqlite3_bind_null(st, 15);
        sqlite3_bind_int(st, 16, r.below(2));
        text(17, cells[10]);
        text(18, cells[11]);
        text(19, cells[12]);
        text(20, cells[13]);
        check(sqlite3_step(st), db, "insert");
        // Reset lets the prepared insert be reused; the next iteration rebinds every column before
        // stepping.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    finishDatabase(db);
}

// A text of about `length` characters from the word list.
QString words(Rng &r, int length)
{
    QString text;
    while (text.size() < length)
        text += r.pick(kWords) + QLatin1Char(' ');
    text.truncate(length);
    return text;
}

bool notesUpToDate(const QString &path)
{
    // The marker is passed as a hex blob cast to text, so its Windows-1250 bytes reach the query
    // unchanged whatever encoding the SQL text has.
    const QByteArray sql = "select (select user_version from pragma_user_version),"
                           " (select count(*) from jegyzet), (select count(*) from munka where feladat=1),"
                           " (select count(*) from jegyzet where instr(szoveg, cast(x'"
        + cp(QString::fromUtf8(kNoteMarker)).toHex() + "' as text)) > 0)";
    return keptDatabaseFits(path, sql.constData(), [](sqlite3_stmt *st) {
        // A kept file must hold kRows notes, kWorkEntries entries of task 1 and exactly
        // kNoteMatches notes containing the marker.
        return sqlite3_column_int(st, 1) == kRows && sqlite3_column_int(st, 2) == kWorkEntries
            && sqlite3_column_int(st, 3) == kNoteMatches;
    });
}

void makeNotesDatabase(const QString &path)
{
    sqlite3 *db = newDatabase(path);
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, "insert into jegyzet (jegyzet, datum, kategoria, rovid, szoveg) values (?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    // The empty category lets some notes have an empty text and others NULL.
    static const char *const categories[] = {"", "munka", "otthon", "ötletek", "ügyfelek", "számlák"};
    Rng r;
    for (int i = 1; i <= kRows; ++i) {
        QString text = words(r, 300);
        // Every hundredth note holds the searched word, somewhere in its middle.
        if (i % (kRows / kNoteMatches) == 0)
            text.insert(120, QString::fromUtf8(kNoteMarker) + QLatin1Char(' '));
        const QByteArray cells[] = {cp(day(r)), cp(QString::fromUtf8(categories[r.below(6)])),
                                    cp(r.pick(kVerb) + QLatin1Char(' ') + r.pick(kFamily)), cp(text)};
        sqlite3_bind_int(st, 1, i);
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(st, c + 2, cells[c].constData(), int(cells[c].size()), SQLITE_STATIC);
        // Rebinding column 3 replaces the empty text with NULL for about half the empty-category
        // notes; the coin is drawn only when the category is empty.
        if (cells[1].isEmpty() && r.below(2) == 0)
            sqlite3_bind_null(st, 3);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    // The single task that the even-numbered work entries belong to.
    check(sqlite3_exec(db, "insert into dolog3 (dolog3, datum, rovid, kesz, statusz) values (1, '2026-01-05',"
                           " 'Munkanapló', 'N', 1)",
                       nullptr, nullptr, nullptr),
          db, "task");
    check(sqlite3_prepare_v2(db, "insert into munka (munka, feladat, datum, rovid, leiras) values (?,?,?,?,?)", -1,
                             &st, nullptr),
          db, "prepare");
    // The task's entries, and as many of other tasks around them.
    for (int i = 1; i <= 2 * kWorkEntries; ++i) {
        const QByteArray cells[] = {cp(day(r)), cp(r.pick(kVerb) + QLatin1Char(' ') + r.pick(kFamily)),
                                    cp(words(r, 150))};
        sqlite3_bind_int(st, 1, i);
        // Even ids go to task 1 and odd ids to tasks 2 through 1001: of 20000 entries, 10000
        // belong to task 1.
        sqlite3_bind_int(st, 2, i % 2 == 0 ? 1 : 2 + r.below(1000));
        for (int c = 0; c < 3; ++c)
            sqlite3_bind_text(st, c + 3, cells[c].constData(), int(cells[c].size()), SQLITE_STATIC);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    finishDatabase(db);
}

} // namespace

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void check(int rc, sqlite3 *db, const char *what)
{
    // ROW and DONE are success codes from sqlite3_step, so one check serves prepare, exec and
    // step.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void preferOffscreen()
{
    // An explicitly set platform, such as a real display, is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString dataDir(int argc, char **argv)
{
    QString dir;
    // Precedence: first argument, then the environment variable, then the compiled-in folder.
    if (argc > 1)
        dir = QString::fromLocal8Bit(argv[1]);
    else if (!qEnvironmentVariableIsEmpty("ZENTAVO_BENCH_DIR"))
        dir = qEnvironmentVariable("ZENTAVO_BENCH_DIR");
    else
        dir = QStringLiteral(ZENTAVO_BENCH_DATA_DIR);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        std::exit(1);
    }
    return dir;
}

QString notesDatabase(const QString &dir)
{
    // The name carries no row count, because the notes database always has kRows notes.
    const QString path = QDir(dir).filePath(QStringLiteral("notes100k.sqb"));
    if (!notesUpToDate(path))
        makeNotesDatabase(path);
    return path;
}

QString rowCountName(int rows)
{
    // 1000000 gives "1m", 100000 gives "100k", 1500 stays "1500"; 1500000 gives "1500k" and 0
    // gives "0m".
    if (rows % 1000000 == 0)
        return QStringLiteral("%1m").arg(rows / 1000000);
    if (rows % 1000 == 0)
        return QStringLiteral("%1k").arg(rows / 1000);
    return QString::number(rows);
}

QString taskDatabase(const QString &dir, TaskMix mix, int rows)
{
    const QString path = QDir(dir).filePath((mix == TaskMix::Mixed ? QStringLiteral("tasks_mixed_%1.sqb")
                                                                   : QStringLiteral("tasks_open_%1.sqb"))
                                                .arg(rowCountName(rows)));
    if (!upToDate(path, mix, rows)) {
        std::fprintf(stderr, "making %s ...\n", qPrintable(path));
        makeTaskDatabase(path, mix, rows);
    }
    return path;
}

void PlainRows::clear()
{
    // Each cell is freed on its own, NULL cells included, then the row's pointer array.
    for (char **row : m_rows) {
        for (int c = 0; c < m_columns; ++c)
            std::free(row[c]);
        std::free(row);
    }
    m_rows.clear();
    // Releasing the vector's capacity too means memory measured after clear does not still hold
    // the row array.
    m_rows.shrink_to_fit();
}

void plainLoad(sqlite3 *db, const QByteArray &sql, PlainRows &out)
{
    // Earlier rows are freed, so `out` holds only this result.
    out.clear();
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr), db, "prepare");
    out.m_columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto **row = static_cast<char **>(std::malloc(sizeof(char *) * size_t(out.m_columns)));
        for (int c = 0; c < out.m_columns; ++c) {
            // The text is fetched before its length, so the byte count is that of the text
            // returned.
            const unsigned char *t = sqlite3_column_text(st, c);
            const int n = sqlite3_column_bytes(st, c);
            row[c] = nullptr;
            if (t) {
                row[c] = static_cast<char *>(std::malloc(size_t(n) + 1));
                // n + 1 bytes copy SQLite's terminating zero as well, so each cell is a C string.
                std::memcpy(row[c], t, size_t(n) + 1);
            }
        }
        out.m_rows.push_back(row);
    }
    sqlite3_finalize(st);
}

std::size_t plainLoadCount(sqlite3 *db, const QByteArray &sql)
{
    PlainRows rows;
    // `rows` is destroyed on return, which frees every copy.
    plainLoad(db, sql, rows);
    return rows.size();
}

bool haveSqliteShell()
{
    if (QFile::exists(QString::fromLatin1(kSqliteShell)))
        return true;
    std::fprintf(stderr, "%s is missing (scripts/deps installs it)\n", kSqliteShell);
    return false;
}

bool runSqliteShell(const QStringList &arguments, const QString &outFile)
{
    QProcess shell;
    shell.setProgram(QString::fromLatin1(kSqliteShell));
    shell.setArguments(arguments);
    // Truncate: each run replaces the file's earlier contents.
    shell.setStandardOutputFile(outFile, QIODevice::Truncate);
    shell.start();
    // A run longer than 120 seconds, a crash or a nonzero exit all count as failure.
    return shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

double median(std::vector<double> samples)
{
    // An empty series reports 0 rather than indexing an empty vector.
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // For an even count this takes the upper middle: sorted {1, 2, 3, 4} gives 3.
    return samples[samples.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char *name, double ours, double limit, int decimals)
{
    // The ratio is ours over the limit, so values below 1 mean the data layer was faster.
    std::printf("%s: ours=%.*f limit=%.*f ratio=%.2f\n", name, decimals, ours, decimals, limit, ours / limit);
    std::fflush(stdout);
}

void report(const char *name, const std::vector<double> &ours, const std::vector<double> &limit, int decimals)
{
    report(name, median(ours), median(limit), decimals);
}

namespace {

long statusKb(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const size_t len = std::strlen(key);
    // Every line is scanned and the last match wins; the value is the kB count after the key, with
    // leading spaces skipped by strtol, and 0 when the file or key is absent.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, len) == 0)
            kb = std::strtol(line + len, nullptr, 10);
    std::fclose(f);
    return kb;
}

} // namespace

namespace {

void restartPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        // Writing 5 resets the process's peak resident size (VmHWM) to its current size, so the
        // peak read afterwards covers only what follows.
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace

double addedPeakMb(const std::function<void()> &work)
{
    restartPeak();
    const long before = statusKb("VmRSS:");
    work();
    // The peak reached during `work`, minus resident memory just before it, in MB.
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

double peakMb(const std::function<void()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    // If fork fails, the parent path closes the write end and the read sees end of file, returning
    // 0.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The child measures and sends the result; memory it allocates vanishes with it, so the
        // parent stays as small as before.
        restartPeak();
        const long before = statusKb("VmRSS:");
        work();
        const double mb = double(statusKb("VmHWM:") - before) / 1024.0;
        if (write(fds[1], &mb, sizeof mb) != sizeof mb)
            _exit(1);
        // _exit skips the exit handlers and destructors the child inherited from the parent.
        _exit(0);
    }
    close(fds[1]);
    double mb = 0;
    // A short or failed read, such as a child that died in `work`, yields 0.
    if (read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = 0;
    close(fds[0]);
    int status = 0;
    // Reaps the child so it does not linger as a zombie.
    waitpid(pid, &status, 0);
    return mb;
}


} // namespace zbench
