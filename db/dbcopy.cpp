#include "db/dbcopy.h"

#include "db/catalog.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dberror.h"
#include "db/recordset_p.h"
#include "db/serverschema.h"
#include "db/serversearch.h"

#include <QStringList>

#include <climits>

namespace zdb {

namespace {

// The first character of `text` Windows-1250 lacks; empty when it has them all.
QString missingFromCodePage(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.unicode() < 0x80 || cp1250Byte(c.unicode()) != 0)
            continue;
        return c.isHighSurrogate() && at + 1 < text.size() ? text.mid(at, 2) : QString(c);
    }
    return {};
}

// The value as the target stores it, or an Error naming where it stands.
// `narrow`: the target keeps Windows-1250 texts and the source may hold any.
QVariant targetValue(const TableDecl &table, const FieldDef &field, qint64 row, const QString &text, bool server,
                     bool narrow = false)
{
    auto refuse = [&](const QString &why) {
        return Error(QStringLiteral("%1 tábla %2. sora, %3 oszlop: %4\r\nA másolás leállt, a célba semmi sem került át.")
                         .arg(table.name)
                         .arg(row)
                         .arg(field.name, why));
    };
    switch (field.kind) {
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (ok && v >= INT_MIN && v <= INT_MAX)
            return QVariant(v);
        // A file holds whatever another program wrote; a server's column only integers.
        if (server)
            throw refuse(QStringLiteral("'%1' nem egész szám").arg(text));
        return QVariant(text);
    }
    case FieldKind::Date: {
        if (text.trimmed().isEmpty())
            return QVariant();   // an empty date reads as no date from either engine
        const QByteArray bytes = text.toLatin1();
        int y, m, d;
        if (readDate(bytes.constData(), bytes.size(), y, m, d) != DateRead::Ok)
            throw refuse(QStringLiteral("'%1' nem dátum").arg(text));
        return QVariant(QDate(y, m, d));
    }
    default:
        if (server && field.size > 0 && text.size() > field.size)
            throw refuse(QStringLiteral("%1 karakternél hosszabb szöveg").arg(field.size));
        // Stored as "?" it would come back as another text.
        if (narrow) {
            const QString missing = missingFromCodePage(text);
            if (!missing.isEmpty())
                throw refuse(QStringLiteral("'%1': a(z) „%2” karaktert a fájl Windows-1250 kódlapja nem tudja tárolni")
                                 .arg(text, missing));
        }
        return QVariant(text);
    }
}

} // namespace

namespace {

// Every catalogue table's rows of `from` into `to`'s tables, in the order of
// their rowid. The caller holds the target's transaction.
// Returns how many rows it wrote.
qint64 copyRows(Connection &from, Connection &to, const std::function<void(const QString &, qint64)> &progress)
{
    const bool server = to.isServer();
    qint64 written = 0;
    const bool narrow = !server && to.encoding == Encoding::Standard && from.encoding != Encoding::Standard;
    for (const TableDecl &t : Catalogue()) {
        QStringList names, marks;
        for (const FieldDef &f : t.fields) {
            names << f.name;
            marks << QStringLiteral("?");
        }
        const QString columns = names.join(QLatin1Char(','));
        const std::unique_ptr<Cursor> rows =
            from.query(BoundSql{QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, t.name), {}, {}});
        // Rows go a hundred to a statement: a server pays a round trip and
        // its statement triggers once a statement, not once a row.
        constexpr int kBatchRows = 100;
        const QString oneRow = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        const auto insertOf = [&](int count) {
            QStringList values;
            values.fill(oneRow, count);
            return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(t.name, columns, values.join(QLatin1Char(',')));
        };
        const QString fullBatch = insertOf(kBatchRows);
        BoundSql insert;
        int batched = 0;
        const auto flush = [&] {
            if (batched == 0)
                return;
            insert.sql = batched == kBatchRows ? fullBatch : insertOf(batched);
            to.execute(insert);
            insert.values.clear();
            batched = 0;
        };
        qint64 row = 0;
        while (rows->next()) {
            ++row;
            for (int c = 0; c < t.fields.size(); ++c) {
                if (rows->isNull(c)) {
                    insert.values.append(QVariant());
                    continue;
                }
                const QString text = from.decode(rows->data(c), rows->size(c));
                insert.values.append(targetValue(t, t.fields[c], row, text, server, narrow));
            }
            if (++batched == kBatchRows)
                flush();
            if (progress && row % 1000 == 0)
                progress(t.name, row);
        }
        flush();
        if (progress)
            progress(t.name, row);
        written += row;
    }
    return written;
}

// Runs `work` inside a transaction of `to` opened with `begin`, and one of
// `from` that reads every table as of one moment (other desks may write
// meanwhile). Whatever fails, both are rolled back and the first failure
// goes on.
void inTransactions(Connection &from, Connection &to, const QString &begin, const std::function<void()> &work)
{
    if (!from.isConnected())
        from.open();
    if (!to.isConnected())
        to.open();
    const bool reading = !from.inTransaction();
    if (reading)
        from.executeDirect(from.isServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                           : QStringLiteral("BEGIN"));
    auto endReading = [&] {
        if (reading && from.inTransaction()) {
            try {
                from.rollback();
            } catch (const Error &) {
                // Only read: nothing to lose.
            }
        }
    };
    try {
        to.executeDirect(begin);
        work();
        to.commit();
    } catch (...) {
        if (to.inTransaction()) {
            try {
                to.rollback();
            } catch (const Error &) {
                // The first failure is the one to report.
            }
        }
        endReading();
        throw;
    }
    endReading();
}

} // namespace

void CopyDatabase(Connection &from, Connection &to, const QString &fileSchema,
                  const std::function<void(const QString &, qint64)> &progress)
{
    inTransactions(from, to, QStringLiteral("BEGIN"), [&] {
        to.executeDirect(to.isServer() ? serverSchema(fileSchema) : fileSchema);
        RefreshServerStatistics(to, {}, copyRows(from, to, progress));
    });
}

void RestoreDatabase(Connection &from, Connection &to)
{
    // The write lock the posts take, and the tables themselves: no desk
    // writes between the emptying and the last row; reading goes on.
    if (!to.isConnected())
        to.open();
    // Inside another transaction the commit would close that one as well.
    if (to.inTransaction())
        throw Error(QStringLiteral("Az adatbázisban nyitott tranzakció van; a visszaállítás előtt zárja le."));
    inTransactions(from, to, QStringLiteral("BEGIN IMMEDIATE"), [&] {
        QStringList tables;
        for (const TableDecl &t : Catalogue())
            tables << t.name;
        if (to.isServer())
            to.executeDirect(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
        for (const QString &t : std::as_const(tables))
            to.executeDirect(QStringLiteral("DELETE FROM %1").arg(t));
        RefreshServerStatistics(to, {}, copyRows(from, to, {}));
    });
}

QString FileSchema()
{
    return QString::fromUtf8(
#include "db/schema_sql.inc"
    );
}

} // namespace zdb
