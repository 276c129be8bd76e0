/*
 * Builds iCalendar text in a byte buffer. IcsEscape turns a value into escaped UTF-8,
 * IcsAppendLine folds each content line at 75 octets with CR LF, and IcsWriter frames the calendar
 * and writes one VEVENT or VTODO per IcsItem, all with the one DTSTAMP fixed when the writer is
 * made. WriteCalendarFile runs two queries, calendar entries and then tasks, and fills an IcsItem
 * per row through SharedColumns. Each item is appended between begin() and end(). The buffer goes
 * to the device and is emptied each time it reaches 1 MiB, and a last flush with threshold 0 sends
 * the rest.
 */
#include "output/icalendar.h"

#include "db/dberror.h"
#include "db/recordset.h"

#include <QIODevice>
#include <QTime>

namespace {

// Ends every physical line, the folded pieces included.
const QByteArray kCrLf("\r\n");

// Fixed-width digits; the date and time formatters of the library are slow
// for a hundred thousand items.
void appendDigits(QByteArray &out, int value, int width)
{
    // Digits are filled from the right, so a short value is padded with zeros and a long one keeps
    // only its lowest `width` digits: 7 with width 2 gives "07", and 987 with width 4 gives
    // "0987". `width` may not exceed the buffer's 8.
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, width);
}

QByteArray dateValue(const QDate &d)
{
    // The basic date form with no separators, year, month and day as 4, 2 and 2 digits.
    QByteArray out;
    out.reserve(8);
    appendDigits(out, d.year(), 4);
    appendDigits(out, d.month(), 2);
    appendDigits(out, d.day(), 2);
    return out;
}

QByteArray dateTimeValue(const QDateTime &t)
{
    // No zone suffix here; the writer's constructor adds 'Z' after converting to UTC, and event
    // times stay floating.
    QByteArray out = dateValue(t.date());
    out += 'T';
    const QTime time = t.time();
    appendDigits(out, time.hour(), 2);
    appendDigits(out, time.minute(), 2);
    appendDigits(out, time.second(), 2);
    return out;
}

QByteArray hourValue(const QDate &d, int hour)
{
    // Minutes and seconds are always zero: hour 9 gives the date followed by "T090000".
    QByteArray out = dateValue(d);
    out += 'T';
    appendDigits(out, hour, 2);
    out += "0000";
    return out;
}

// The program's task status as a to-do status; a done task is completed
// whatever its status says (the quick list files finished tasks as 3).
QByteArray todoStatus(const IcsItem &item)
{
    // Done takes precedence over any status value.
    if (item.done)
        return "COMPLETED";
    // Only status 1 is in progress; 0, 2, 3 and any other value of an unfinished task need action.
    return item.status == 1 ? QByteArray("IN-PROCESS") : QByteArray("NEEDS-ACTION");
}

} // namespace

QByteArray IcsEscape(QStringView text)
{
    // Most values need nothing escaped.
    bool plain = true;
    // The first pass only looks, so a value with nothing to escape is converted once without
    // building a second string.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Below 0x20 are CR, LF, tab and the other control characters, each handled in the second
        // pass.
        if (u < 0x20 || u == '\\' || u == ';' || u == ',') {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toUtf8();
    // The plain stretches between the characters escaped go over whole.
    QString out;
    out.reserve(text.size() + 8);
    // `run` is where the pending unescaped stretch begins; each escaped character first copies
    // text[run, i) and then moves `run` past itself.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u != '\\' && u != ';' && u != ',')
            continue;
        out.append(text.mid(run, i - run));
        run = i + 1;
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); break;
        case ';': out += QLatin1String("\\;"); break;
        case ',': out += QLatin1String("\\,"); break;
        // For a CR LF pair, `i` moves onto the LF and `run` past it, so "a\r\nb" becomes "a\nb"
        // with one escaped break.
        case '\r':
            // CR LF and a lone CR are one line break each.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                run = ++i + 1;
            out += QLatin1String("\\n");
            break;
        case '\n': out += QLatin1String("\\n"); break;
        // A tab is allowed in a text value, so it goes back in unchanged after the stretch before
        // it.
        case '\t': out += QLatin1Char('\t'); break;
        default:
            // Other control characters are not allowed in a text value.
            out += QLatin1Char(' ');
        }
    }
    // The tail after the last escaped character: for "a;b", `run` is 2, so "b" follows "a\;".
    out.append(text.mid(run));
    return out.toUtf8();
}

void IcsAppendLine(QByteArray &out, const QByteArray &line)
{
    constexpr qsizetype kMax = 75;
    qsizetype pos = 0;
    qsizetype room = kMax;   // the first line has 75 octets, the others a leading space and 74
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        // Step back to the start of a UTF-8 sequence.
        while (cut > pos && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.constData() + pos, cut - pos);
        out.append(kCrLf);
        out.append(' ');
        pos = cut;
        room = kMax - 1;
    }
    out.append(line.constData() + pos, line.size() - pos);
    out.append(kCrLf);
}

void IcsAppendLine(QByteArray &out, QByteArrayView name, QByteArrayView value)
{
    // `name` includes its ':', so this sum is the octet length of the finished line.
    if (name.size() + value.size() <= 75) {   // most lines need no folding
        out.append(name).append(value).append(kCrLf);
        return;
    }
    // One buffer for every long line of an export: an allocation a line
    // is much of a large calendar's time.
    thread_local QByteArray line;
    line.resize(0);
    line.append(name).append(value);
    // The joined line is folded by the overload above.
    IcsAppendLine(out, line);
}

int IcsPriority(int fontos)
{
    // The program's higher priority maps to iCalendar's lower number; 0 and any value outside 1..3
    // give 0, which append() treats as no PRIORITY line.
    switch (fontos) {
    case 1: return 9;   // information
    case 2: return 5;   // warning
    case 3: return 1;   // urgent
    }
    return 0;
}

// Computed once, so every item from this writer carries the same DTSTAMP; 'Z' marks the converted
// UTC time.
IcsWriter::IcsWriter(const QDateTime &stamp)
    : m_stamp(dateTimeValue(stamp.toUTC()) + 'Z')
{
}

void IcsWriter::begin(QByteArray &out) const
{
    // Must precede every append(), with end() after the last item, for the items to sit inside
    // VCALENDAR.
    IcsAppendLine(out, "BEGIN:VCALENDAR");
    IcsAppendLine(out, "VERSION:2.0");
    IcsAppendLine(out, "PRODID:-//Zentavo//Zentavo naptar//HU");
    IcsAppendLine(out, "CALSCALE:GREGORIAN");
    IcsAppendLine(out, "X-WR-CALNAME:Zentavo");
}

void IcsWriter::end(QByteArray &out) const
{
    IcsAppendLine(out, "END:VCALENDAR");
}

bool IcsWriter::append(QByteArray &out, const IcsItem &item) const
{
    // Nothing is written for an undated item, and the false result keeps the caller from counting
    // it.
    if (!item.date.isValid())
        return false;
    const bool event = item.kind == IcsItem::Kind::Event;
    IcsAppendLine(out, event ? QByteArray("BEGIN:VEVENT") : QByteArray("BEGIN:VTODO"));
    // The UID is escaped like any text, since its identifier part comes from stored data.
    IcsAppendLine(out, "UID:", IcsEscape(item.uid));
    IcsAppendLine(out, "DTSTAMP:", m_stamp);
    if (event) {
        // Hours 0..23 give a one-hour timed event. Hour 23 ends at 00:00 of the next day: DTEND is
        // the next date followed by "T000000".
        if (item.hour >= 0 && item.hour <= 23) {
            // Floating local time: the hour is the office's hour wherever it
            // is read. Built from digits: a local QDateTime asks the time zone
            // database on every item.
            IcsAppendLine(out, "DTSTART:", hourValue(item.date, item.hour));
            IcsAppendLine(out, "DTEND:", (item.hour == 23 ? hourValue(item.date.addDays(1), 0) : hourValue(item.date, item.hour + 1)));
        } else {
            // An all-day event ends on the following day, as DTEND is not inclusive in RFC 5545.
            IcsAppendLine(out, "DTSTART;VALUE=DATE:", dateValue(item.date));
            IcsAppendLine(out, "DTEND;VALUE=DATE:", dateValue(item.date.addDays(1)));
        }
    } else {
        // A to-do carries only its due day and never a time.
        IcsAppendLine(out, "DUE;VALUE=DATE:", dateValue(item.date));
    }
    IcsAppendLine(out, "SUMMARY:", IcsEscape(item.summary));
    if (!item.description.isEmpty())
        IcsAppendLine(out, "DESCRIPTION:", IcsEscape(item.description));
    // A priority of 0 leaves the PRIORITY line out.
    if (const int p = IcsPriority(item.priority))
        IcsAppendLine(out, "PRIORITY:", QByteArray::number(p));
    if (!event) {
        IcsAppendLine(out, "STATUS:", todoStatus(item));
        if (item.done) {
            // PERCENT-COMPLETE is written only for a done task, with or without a completion date.
            IcsAppendLine(out, "PERCENT-COMPLETE:100");
            // COMPLETED is a UTC date-time; noon keeps the day in every time zone near ours.
            if (item.completed.isValid())
                IcsAppendLine(out, "COMPLETED:", dateValue(item.completed) + "T120000Z");
        }
    }
    IcsAppendLine(out, event ? QByteArray("END:VEVENT") : QByteArray("END:VTODO"));
    return true;
}

namespace {

// The description of an item: the stored text, then the linked names.
QString describe(const zdb::RecordSet &rs, int row, int leiras, int ugyfel, int termek, int projekt)
{
    // The result is the stored text, a blank line, then one "label: name" line per non-empty name.
    // Text "x" with a client and a project gives "x", "", "ügyfél: …", "projekt: …"; with no names
    // it is the text alone.
    QString text = rs.textAt(row, leiras);
    QString links;
    const std::pair<int, QStringView> names[] = {
        {ugyfel, u"ügyfél: "}, {termek, u"termék: "}, {projekt, u"projekt: "}};
    for (const auto &[field, label] : names) {
        const QString name = rs.textAt(row, field);
        if (!name.isEmpty())
            links.append(label).append(name).append(QLatin1Char('\n'));
    }
    if (!links.isEmpty()) {
        // Drops the newline after the last link line.
        links.chop(1);
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += links;
    }
    return text;
}

QString periodCondition(const char *field, const QDate &from, const QDate &to)
{
    // Each condition begins with " and", so it is appended to a where clause already present. An
    // invalid bound adds none, and bindPeriod skips that parameter on the same test, so the two
    // must be called with the same dates.
    QString sql;
    if (from.isValid())
        sql += QStringLiteral(" and %1 >= :tol").arg(QLatin1String(field));
    if (to.isValid())
        sql += QStringLiteral(" and %1 <= :ig").arg(QLatin1String(field));
    return sql;
}

void bindPeriod(zdb::Query &q, const QDate &from, const QDate &to)
{
    if (from.isValid())
        q.setParam(QStringLiteral("tol"), from);
    if (to.isValid())
        q.setParam(QStringLiteral("ig"), to);
}

// Writes only once the buffer holds at least `above` bytes, and always when `above` is 0. A short
// write throws with the device's message and leaves the buffer uncleared.
void flush(QIODevice &device, QByteArray &out, qsizetype above)
{
    if (out.size() < above)
        return;
    if (device.write(out) != out.size())
        throw zdb::Error(QStringLiteral("Az állomány nem írható: ") + device.errorString());
    out.clear();
}

// The columns calendar entries and tasks share, read the same way for both.
struct SharedColumns
{
    // Column indices in the query's record set, looked up once per query instead of once per row.
    int id, rovid, leiras, ugyfel, termek, projekt, fontos, kesz, datKesz;

    SharedColumns(const zdb::RecordSet &q, const QString &idField)
        : id(q.fieldIndex(idField)), rovid(q.fieldIndex(QStringLiteral("rovid"))),
          leiras(q.fieldIndex(QStringLiteral("leiras"))), ugyfel(q.fieldIndex(QStringLiteral("ugyfel_nev"))),
          termek(q.fieldIndex(QStringLiteral("termek_nev"))), projekt(q.fieldIndex(QStringLiteral("projekt_nev"))),
          fontos(q.fieldIndex(QStringLiteral("fontos"))), kesz(q.fieldIndex(QStringLiteral("kesz"))),
          datKesz(q.fieldIndex(QStringLiteral("dat_kesz")))
    {
    }

    void fill(IcsItem &item, const zdb::RecordSet &q, int row, const QString &uidPrefix) const
    {
        // The table prefix and the row's identifier, plus a fixed suffix, give each row the same
        // UID in every export.
        item.uid = uidPrefix + q.textAt(row, id) + QStringLiteral("@zentavo");
        item.summary = q.textAt(row, rovid);
        item.description = describe(q, row, leiras, ugyfel, termek, projekt);
        item.priority = q.valueAt(row, fontos).toInt();
        // Any text other than "N" counts as done, an empty value included.
        item.done = q.textAt(row, kesz) != QLatin1String("N");
        // A missing completion date converts to an invalid QDate, and no COMPLETED line is
        // written.
        item.completed = q.valueAt(row, datKesz).toDate();
    }
};

} // namespace

IcsCounts WriteCalendarFile(zdb::Connection *connection, const QDate &from, const QDate &to, QIODevice &device)
{
    IcsCounts counts;
    const IcsWriter writer;
    QByteArray out;
    // Matches the 1 MiB flush threshold, so the buffer rarely reallocates.
    out.reserve(1 << 20);
    writer.begin(out);

    {
        zdb::Query q(connection, QStringLiteral("select dolog1, datum, ora, rovid, leiras, ugyfel_nev, termek_nev, "
                                                "projekt_nev, fontos, kesz, dat_kesz from dolog1 "
                                                "where cast(datum as varchar(10)) <> ''")
                                     + periodCondition("datum", from, to) + QStringLiteral(" order by datum, ora"));
        bindPeriod(q, from, to);
        q.open();
        // Built after open(), because field indices come from the opened query.
        const SharedColumns shared(q, QStringLiteral("dolog1"));
        const int datum = q.fieldIndex(QStringLiteral("datum")), ora = q.fieldIndex(QStringLiteral("ora"));
        const int n = q.recordCount();
        for (int row = 0; row < n; ++row) {
            IcsItem item;
            item.kind = IcsItem::Kind::Event;
            shared.fill(item, q, row, QStringLiteral("dolog1-"));
            item.date = q.valueAt(row, datum).toDate();
            const QVariant hour = q.valueAt(row, ora);
            // A missing hour becomes -1, which append() writes as an all-day event.
            item.hour = hour.isValid() ? hour.toInt() : -1;
            if (writer.append(out, item))
                ++counts.events;
            // Checked after every item, so memory stays near one chunk plus one item, however many
            // rows there are.
            flush(device, out, 1 << 20);
        }
    }
    {
        zdb::Query q(connection, QStringLiteral("select dolog3, dat_hatid, rovid, leiras, ugyfel_nev, termek_nev, "
                                                "projekt_nev, fontos, kesz, dat_kesz, statusz from dolog3 "
                                                "where cast(dat_hatid as varchar(10)) <> ''")
                                     + periodCondition("dat_hatid", from, to) + QStringLiteral(" order by dat_hatid"));
        bindPeriod(q, from, to);
        q.open();
        const SharedColumns shared(q, QStringLiteral("dolog3"));
        const int hatid = q.fieldIndex(QStringLiteral("dat_hatid")), statusz = q.fieldIndex(QStringLiteral("statusz"));
        const int n = q.recordCount();
        for (int row = 0; row < n; ++row) {
            IcsItem item;
            item.kind = IcsItem::Kind::Todo;
            shared.fill(item, q, row, QStringLiteral("dolog3-"));
            item.date = q.valueAt(row, hatid).toDate();
            // Status is read only for tasks; events leave it 0, which append() ignores.
            item.status = q.valueAt(row, statusz).toInt();
            if (writer.append(out, item))
                ++counts.todos;
            flush(device, out, 1 << 20);
        }
    }
    writer.end(out);
    // Threshold 0 sends whatever remains, the END line included.
    flush(device, out, 0);
    return counts;
}
