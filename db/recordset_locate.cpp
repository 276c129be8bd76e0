// Locate: the first row whose named fields match the searched values.

#include "db/recordset_p.h"
#include "db/connection.h"
#include "db/cursor.h"

#include <array>

namespace zdb {

namespace {

// Every letter of the code page folds to its small form, the accented ones
// too (Á to á, Ő to ő); other bytes match themselves alone.
struct FoldTable
{
    std::array<unsigned char, 256> map{};
    FoldTable()
    {
        for (int i = 0; i < 256; ++i) {
            const char16_t c = i < 0x80 ? char16_t(i) : kCp1250High[i - 0x80];
            const char16_t lower = QChar(c).toLower().unicode();
            const unsigned char b = lower < 0x80 ? static_cast<unsigned char>(lower) : cp1250Byte(lower);
            map[size_t(i)] = b != 0 ? b : static_cast<unsigned char>(i);
        }
    }
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}

bool bytesMatch(const char *field, qsizetype fieldSize, const QByteArray &searched, bool partial, bool folded)
{
    const qsizetype n = searched.size();
    if (partial ? fieldSize < n : fieldSize != n)
        return false;
    if (!folded)
        return n == 0 || std::memcmp(field, searched.constData(), size_t(n)) == 0;
    const auto &fold = foldTable().map;
    const auto *a = reinterpret_cast<const unsigned char *>(field);
    const auto *b = reinterpret_cast<const unsigned char *>(searched.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (fold[a[i]] != b[i])   // the searched bytes are folded already
            return false;
    return true;
}

bool textMatch(QStringView field, QStringView searched, bool partial, bool folded)
{
    const qsizetype n = searched.size();
    if (partial ? field.size() < n : field.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = field[i].unicode(), b = searched[i].unicode();
        if (folded) {
            a = QChar(a).toLower().unicode();
            b = QChar(b).toLower().unicode();
        }
        if (a != b)
            return false;
    }
    return true;
}

enum class MatchWay { Bytes, Integer, Text, Never };

struct Criterion
{
    int field = 0;
    int slot = -1;
    MatchWay way = MatchWay::Text;
    QString text;        // the searched text form
    QByteArray bytes;    // encoded (and folded) for byte matching
    int number = 0;      // exact integer search
};

} // namespace

bool RecordSet::locate(const QString &fields, const QVariant &values, int options)
{
    if (!isOpen())
        return false;
    const bool folded = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartial;

    QStringList names;
    for (const QString &n : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            names.append(n.trimmed());
    if (names.isEmpty())
        return false;
    QVariantList wanted;
    if (values.typeId() == QMetaType::QVariantList || values.typeId() == QMetaType::QStringList)
        wanted = values.toList();
    else
        wanted.append(values);

    std::vector<Criterion> criteria;
    for (int i = 0; i < names.size(); ++i) {
        Criterion c;
        c.field = fieldIndex(names[i]);
        if (c.field < 0)
            throw Error(msgNotFound(names[i]));
        c.text = textForm(wanted.value(i));
        criteria.push_back(c);
    }

    Impl::checkBrowseMode(*this);

    // Stored cells are compared as they lie in memory: texts as encoded bytes,
    // exact integers as numbers. Dates and calculated fields use their text form.
    for (Criterion &c : criteria) {
        const FieldDef &f = d->fields[c.field];
        c.slot = d->slotOfField(c.field);
        if (f.calculated || c.slot < 0 || f.kind == FieldKind::Date) {
            c.way = MatchWay::Text;
        } else if (f.kind == FieldKind::Integer) {
            if (partial) {
                c.way = MatchWay::Text;
            } else if (c.text.isEmpty()) {
                c.way = MatchWay::Integer;   // only null fields have empty text
            } else {
                const QByteArray b = c.text.toUtf8();
                // The text form of an integer is canonical; anything else never matches.
                c.way = (readInt(b.constData(), b.size(), c.number) && QString::number(c.number) == c.text)
                    ? MatchWay::Integer
                    : MatchWay::Never;
            }
        } else {
            c.bytes = encodeText(c.text, d->encoding);
            // UTF-8 letters span several bytes: fold them as characters.
            const bool byteFold = d->encoding == Encoding::Standard;
            // A character the stored encoding cannot hold is in no stored text.
            if (decodeText(c.bytes.constData(), c.bytes.size(), d->encoding) != c.text) {
                c.way = MatchWay::Never;
            } else if (folded && !byteFold) {
                c.way = MatchWay::Text;
            } else {
                c.way = MatchWay::Bytes;
                if (folded) {
                    const auto &fold = foldTable().map;
                    for (char &ch : c.bytes)
                        ch = char(fold[static_cast<unsigned char>(ch)]);
                }
            }
        }
    }

    struct Hold
    {
        RecordSet &rs;
        explicit Hold(RecordSet &r) : rs(r) { rs.disableControls(); }
        ~Hold() { rs.enableControls(); }
    } hold(*this);

    // Whether row `r` matches; `textOf` gives a field's text form where
    // the cells cannot be compared as they lie.
    const auto matches = [&](const Row &r, const auto &textOf) {
        for (const Criterion &c : criteria) {
            bool ok;
            if (c.way == MatchWay::Never) {
                ok = false;
            } else if (c.way == MatchWay::Text || !r.cells) {
                ok = textMatch(textOf(c.field), c.text, partial, folded);
            } else {
                const CellRef cell = cellOf(r, c.slot, d->slotCount);
                if (c.way == MatchWay::Bytes) {
                    ok = cell.null ? textMatch(QStringView(), c.text, partial, folded)
                                   : bytesMatch(cell.data, cell.size, c.bytes, partial, folded);
                } else if (c.text.isEmpty()) {
                    ok = cell.null;
                } else {
                    int v = 0;
                    if (!cell.null && !readInt(cell.data, cell.size, v))
                        v = 0;
                    ok = !cell.null && v == c.number;
                }
            }
            if (!ok)
                return false;
        }
        return true;
    };
    const auto matchesRow = [&](int row) {
        return matches(d->at(row), [&](int field) { return textAt(row, field); });
    };

    const int n = recordCount();
    int found = -1;
    bool stored = d->onDemand;
    for (const Criterion &c : criteria)
        stored = stored && c.slot >= 0;
    if (stored) {
        // Rows read on demand are matched as the table gives them, in the
        // list's order, without reading every cell of every row.
        auto *table = static_cast<Table *>(this);
        QStringList columns;
        QString condition;
        QVariantList values;
        for (const Criterion &c : criteria) {
            columns.append(d->fields[c.field].name);
            if (c.way == MatchWay::Integer) {
                // An exact number finds its rows through the column's index.
                condition += (condition.isEmpty() ? QString() : QStringLiteral(" and ")) + d->fields[c.field].name
                    + (c.text.isEmpty() ? QStringLiteral(" is null") : QStringLiteral(" = ?"));
                if (!c.text.isEmpty())
                    values.append(c.number);
            }
        }
        columns.append(QStringLiteral("rowid"));
        const std::unique_ptr<Cursor> st = openedConnection()->query(table->orderedSelect(columns, condition, values));
        std::vector<CellRef> cells(size_t(d->slotCount) + 1);
        std::vector<char> block;
        const int keyColumn = int(criteria.size());
        const auto isPlaced = [&](qint64 key) {
            return std::find(d->placed.begin(), d->placed.end(), key) != d->placed.end();
        };
        while (found < 0 && st->next()) {
            std::fill(cells.begin(), cells.end(), CellRef());
            for (size_t i = 0; i < criteria.size(); ++i) {
                if (st->isNull(int(i)) || !st->data(int(i)))
                    continue;
                CellRef &cell = cells[size_t(criteria[i].slot)];
                cell.null = false;
                cell.data = st->data(int(i));
                cell.size = st->size(int(i));
                const int cut = d->slotCut[size_t(criteria[i].slot)];
                if (cut > 0 && cell.size > cut)
                    cell.size = cutToChars(cell.data, cell.size, cut, d->encoding);
            }
            block.resize(rowBlockSize(cells.data(), d->slotCount));
            Row scratch;
            scratch.cells = writeRowBlock(block.data(), cells.data(), d->slotCount);
            scratch.key = st->integer(keyColumn);
            // A row posted since the open may stand off its order: the
            // rows before it are still looked at.
            if (isPlaced(scratch.key))
                continue;
            if (!matches(scratch, [&](int field) { return d->storedText(scratch, field); }))
                continue;
            found = d->positionOfKey(scratch.key);
        }
        for (const qint64 key : d->placed) {
            const int row = d->positionOfKey(key);
            if (row >= 0 && (found < 0 || row < found) && matchesRow(row))
                found = row;
        }
    } else {
        for (int row = 0; row < n && found < 0; ++row)
            if (matchesRow(row))
                found = row;
    }
    if (found >= 0) {
        m_current = found;
        m_eof = false;
    } else if (n > 0) {
        // The search walked to the end: the last row stays current.
        m_current = n - 1;
        m_eof = true;
    }
    return found >= 0;
}

} // namespace zdb

namespace zdb {

int Table::seekOrdered(int field, const QString &value, QString *found)
{
    if (!isOpen() || field < 0 || field >= d->fields.size())
        return -1;
    Impl::checkBrowseMode(*this);
    const int n = recordCount();
    const auto answer = [&](int row, const QString &text) {
        if (found)
            *found = row >= 0 ? text : QString();
        return row;
    };
    // Every text, an empty one too, stands at or after the empty text.
    if (value.isEmpty() || n == 0)
        return answer(n > 0 ? 0 : -1, n > 0 ? textAt(0, field) : QString());

    const FieldDef &def = d->fields[field];
    const int slot = d->slotOfField(field);
    // Texts compared as the database compares them: by their stored bytes.
    const QByteArray sought = encodeText(value, d->encoding);
    const auto before = [&](const QString &text) { return encodeText(text, d->encoding) < sought; };
    const QStringView order = QStringView(m_order).trimmed();
    const bool byField = order.startsWith(def.name, Qt::CaseInsensitive)
        && (order.size() == def.name.size() || order[def.name.size()] == QLatin1Char(','));
    if (d->onDemand && slot >= 0 && !def.calculated && byField) {
        // One step of the table's index instead of a page read per halving.
        // A few rows more are asked for: rows added elsewhere since the open
        // are not listed, rows posted here may stand off their order.
        Impl::Seek &seek = d->seek;
        if (seek.statement.sql.isEmpty() || seek.field != def.name || seek.order != m_order
            || seek.filter != m_filter || seek.filtered != m_filtered) {
            seek.field = def.name;
            seek.order = m_order;
            seek.filter = m_filter;
            seek.filtered = m_filtered;
            seek.statement = orderedSelect({def.name, QStringLiteral("rowid")}, def.name + QStringLiteral(" >= ?"), {value});
            seek.statement.sql += QStringLiteral(" limit 64");
            seek.valueAt = int(seek.statement.values.size()) - 1;
            seek.lastRow = -1;
        }
        // Typing on: while the row found last still starts with the longer
        // text, it is that text's first row too, as every row before it
        // stands before the shorter one. A change of the rows since forgets it.
        if (seek.lastRow >= 0 && d->positionsBuilt && seek.lastRow < n
            && d->rows[size_t(seek.lastRow)].key == seek.lastKey && value.startsWith(seek.lastValue)
            && seek.lastFound.startsWith(value))
            return answer(seek.lastRow, seek.lastFound);
        // The filter's values may change without its text.
        for (int i = 0; i < seek.valueAt; ++i)
            seek.statement.values[i] = m_filterParams.value(i);
        seek.statement.values[seek.valueAt] = value;
        const std::unique_ptr<Cursor> st = openedConnection()->query(seek.statement);
        int best = -1;
        QString bestText;
        bool listedSeen = false;
        int stepped = 0;
        while (st->next()) {
            ++stepped;
            const qint64 key = st->integer(1);
            if (std::find(d->placed.begin(), d->placed.end(), key) != d->placed.end())
                continue;
            const int row = d->positionOfKey(key);
            if (row < 0)
                continue;
            listedSeen = true;
            qsizetype size = 0;
            const char *data = st->cell(0, size);
            const int cut = d->slotCut[size_t(slot)];
            if (data && cut > 0 && size > cut)
                size = cutToChars(data, size, cut, d->encoding);
            best = row;
            bestText = data ? decodeText(data, size, d->encoding) : QString();
            break;
        }
        if (listedSeen || stepped < 64) {
            for (const qint64 key : d->placed) {
                const int row = d->positionOfKey(key);
                if (row < 0)
                    continue;
                const QString text = textAt(row, field);
                if (!before(text) && (best < 0 || encodeText(text, d->encoding) < encodeText(bestText, d->encoding))) {
                    best = row;
                    bestText = text;
                }
            }
            seek.lastRow = best;
            seek.lastValue = value;
            seek.lastFound = bestText;
            seek.lastKey = best >= 0 ? d->rows[size_t(best)].key : 0;
            return answer(best, bestText);
        }
        // Many rows added elsewhere: the rows listed are halved below.
    }

    int low = 0, high = n;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (before(textAt(mid, field)))
            low = mid + 1;
        else
            high = mid;
    }
    return answer(low < n ? low : -1, low < n ? textAt(low, field) : QString());
}

} // namespace zdb
