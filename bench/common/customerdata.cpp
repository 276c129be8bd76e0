/*
 * Generates the customers for the import and list benchmarks: a customer database made once in the
 * data folder and a semicolon-separated Windows-1250 customer file written anew each time. Names,
 * contacts, phones and towns are pure functions of a number, so the database and the file derive
 * matching values from the same codes without any random state.
 */
#include "bench/common/customerdata.h"

#include "bench/common/benchkit.h"
#include "app/helpers/core/common.h"
#include "db/codec.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

namespace zbench {

namespace {

const char *const kFamily[] = {"Kovács", "Szabó", "Tóth", "Horváth", "Nagy", "Varga", "Kiss", "Molnár", "Németh",
                               "Farkas", "Balogh", "Papp", "Takács", "Juhász", "Ürge", "Érsek", "Őri", "Fehér"};
const char *const kFirm[] = {"Kft.", "Bt.", "Zrt.", "és Társa Kft.", "Építő Bt.", "Kereskedőház"};
const char *const kTown[] = {"Budapest", "Győr", "Pécs", "Szeged", "Debrecen", "Érd", "Sopron", "Eger"};

// The index wraps around the list, so any non-negative number picks an entry.
QString pick(const char *const *list, size_t n, int i)
{
    return QString::fromUtf8(list[size_t(i) % n]);
}
// Only for real arrays: the size comes from sizeof of the array itself.
#define PICK(list, i) pick(list, sizeof(list) / sizeof(list[0]), i)

// The trailing number makes every customer name distinct.
QString name(int i) { return PICK(kFamily, i * 7) + QLatin1Char(' ') + PICK(kFirm, i * 3) + QLatin1Char(' ') + QString::number(i); }
QString contact(int i) { return PICK(kFamily, i * 5 + 1) + QStringLiteral(" Anna"); }
QString phone(int i) { return QStringLiteral("06-1-%1").arg(1000000 + i); }
QString town(int i) { return PICK(kTown, i); }

} // namespace

// The customers as the program stores them, made once and copied per run.
QString customerTemplate(const QString &dir, int rows)
{
    const QString path = QDir(dir).filePath(QStringLiteral("customers_%1.sqb").arg(rowCountName(rows)));
    // Here existence alone decides reuse: there is no version or count check, so a changed
    // generator needs the old file deleted.
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "making %s ...\n", qPrintable(path));
    // Built under a temporary name and renamed only when finished, so an interrupted build never
    // leaves a file at `path` that the existence check would accept.
    const QString tmp = path + QStringLiteral(".tmp");
    sqlite3 *db = zbench::newDatabase(tmp);
    sqlite3_stmt *st = nullptr;
    zbench::check(sqlite3_prepare_v2(db,
                                     "insert into ugyfel (ugyfel, ugyfelkod, ugyfel_nev, kapcsolattarto, telefon, varos,"
                                     " vanmegj, ugyfel_nevs, kapcsolattartos) values (?,?,?,?,?,?,'N',?,?)",
                                     -1, &st, nullptr),
                  db, "prepare");
    for (int i = 1; i <= rows; ++i) {
        const QByteArray cells[] = {zdb::toCp1250(name(i)), zdb::toCp1250(contact(i)), zdb::toCp1250(phone(i)),
                                    zdb::toCp1250(town(i)), zdb::toCp1250(SortKeyOf(name(i).left(20))),
                                    zdb::toCp1250(SortKeyOf(contact(i).left(20)))};
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, i);
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_text(st, c + 3, cells[c].constData(), int(cells[c].size()), SQLITE_TRANSIENT);
        zbench::check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    zbench::finishDatabase(db);
    QFile::rename(tmp, path);
    return path;
}

// The file: odd lines carry a present code, even lines a new one.
QString customerFile(const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("customers_50k.csv"));
    QByteArray bytes = "ugyfelkod;ugyfel_nev;kapcsolattarto;telefon;emil;varos;cim\r\n";
    for (int j = 1; j <= kLines; ++j) {
        // Odd j gives 2j − 1, at most 99999 for kLines 50000, always within the template's codes;
        // even j gives kCustomers + j, e.g. j = 2 gives 100002, never present.
        const int code = (j % 2) ? 2 * j - 1 : kCustomers + j;
        // %1, the code, fills both the first column and the e-mail address; the four strings fill
        // %2 to %5 and %6 gets a house number from 1 to 200.
        const QString line = QStringLiteral("%1;%2;%3;%4;info%1@ceg.hu;%5;Fő utca %6.\r\n")
                                 .arg(code)
                                 .arg(name(code + 3), contact(code + 1), phone(code + 2), town(code + 5))
                                 .arg(j % 200 + 1);
        bytes += zdb::toCp1250(line);
    }
    QFile f(path);
    // A failed open or a short write ends the program.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        zbench::fail("cannot write the CSV file");
    return path;
}

} // namespace zbench
