// Loading a result: binding the fields to the columns and reading every row
// into the compact store, or, on demand, the row keys at once and the rows'
// cells in pages as they are read.

#include "db/recordset_p.h"
#include "db/connection.h"
#include "db/cursor.h"

#include <QScopeGuard>
#include <QSet>

#include <sqlite3.h>

namespace zdb {

namespace loading {

struct Column
{
    QString name;
    ColumnType type;
    int index = 0;
};

struct Slot
{
    int column = 0;
    FieldKind kind = FieldKind::Text;
    int cut = 0;   // characters kept of a text; 0 keeps all
};

// How a result's columns feed the fields: the declared fields, or one per
// column when none are declared; "rowid" is the row key.
struct Binding
{
    int rowidColumn = -1;
    bool autoFields = false;
    QVector<FieldDef> fields;
    std::vector<int> slotOf;
    std::vector<Slot> slots;
};

// A statement reading a table's rows in the list's order, and the list
// row it gives next.
struct Stream
{
    std::unique_ptr<Cursor> cursor;
    Binding binding;
    int next = 0;
};

} // namespace loading

using loading::Binding;
using loading::Column;
using loading::Slot;

namespace {

class BusyScope
{
public:
    BusyScope() { showBusy(true); }
    ~BusyScope() { showBusy(false); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

bool isTextKind(FieldKind k)
{
    return k == FieldKind::Text || k == FieldKind::WideText;
}

Binding bindResult(const Cursor &st, const Connection &conn, const QVector<FieldDef> &declared, bool autoFields)
{
    Binding b;
    // Result columns: repeated names get "_n".
    const int columnCount = st.columnCount();
    std::vector<Column> columns;
    QHash<QString, int> columnByName;
    for (int i = 0; i < columnCount; ++i) {
        const QByteArray rawName = st.columnName(i);
        const QString name = conn.decode(rawName.constData(), rawName.size());
        if (name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0) {
            b.rowidColumn = i;
            continue;
        }
        QString unique = name;
        for (int n = 1; columnByName.contains(unique.toLower()); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        Column c;
        c.name = unique;
        c.type = columnTypeOf(st.declaredType(i));
        c.index = i;
        columnByName.insert(unique.toLower(), int(columns.size()));
        columns.push_back(c);
    }

    b.autoFields = autoFields || declared.isEmpty();
    b.fields = b.autoFields ? QVector<FieldDef>() : declared;
    if (b.autoFields) {
        for (const Column &c : columns) {
            FieldDef f;
            f.name = c.name;
            f.kind = c.type.kind;
            f.size = isTextKind(c.type.kind) ? c.type.size : 0;
            b.fields.append(f);
        }
    }
    b.slotOf.assign(size_t(b.fields.size()), -1);
    for (int i = 0; i < b.fields.size(); ++i) {
        const FieldDef &f = b.fields[i];
        if (f.calculated)
            continue;
        const int ci = columnByName.value(f.name.toLower(), -1);
        if (ci < 0)
            throw Error(msgNotFound(f.name));
        const Column &c = columns[size_t(ci)];
        if (c.type.kind != f.kind)
            throw Error(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                            .arg(f.name, fieldKindName(f.kind), fieldKindName(c.type.kind)));
        Slot s;
        s.column = c.index;
        s.kind = f.kind;
        s.cut = isTextKind(f.kind) ? c.type.size : 0;
        b.slotOf[size_t(i)] = int(b.slots.size());
        b.slots.push_back(s);
    }
    return b;
}

// The cells of the cursor's row as the slots take them: texts cut to their
// column, dates checked. Returns the bytes read; the first date cell that is
// no date is named in `badDate`.
qint64 readCells(const Cursor &st, const std::vector<Slot> &slots, std::vector<CellRef> &cells, Encoding encoding,
                 QString *badDate)
{
    qint64 taken = 0;
    for (size_t s = 0; s < slots.size(); ++s) {
        const Slot &sl = slots[s];
        CellRef &c = cells[s];
        qsizetype n = 0;
        const char *p = st.cell(sl.column, n);
        if (!p) {
            c = CellRef();
            continue;
        }
        taken += n;
        c.null = false;
        c.data = p;
        c.size = n;
        if (sl.kind == FieldKind::Date) {
            int y, m, dd;
            if (readDate(p, n, y, m, dd) == DateRead::Invalid && badDate && badDate->isNull())
                *badDate = decodeText(p, n, encoding);
        } else if (sl.cut > 0 && n > sl.cut) {
            c.size = cutToChars(p, n, sl.cut, encoding);
        }
    }
    return taken;
}

QString invalidDate(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

// The slots of a page's result by its own columns: another desk may have
// changed the table since the open.
Binding bindPage(const Cursor &st, const Connection &conn, const QVector<FieldDef> &fields, int slotCount)
{
    Binding b = bindResult(st, conn, fields, false);
    if (int(b.slots.size()) != slotCount || b.rowidColumn < 0)
        throw Error(QStringLiteral("A tábla szerkezete megváltozott, frissítse a listát."));
    return b;
}

int g_pageRows = 256;
int g_pagesKept = 32;

} // namespace

quint32 kUnloadedBlock[1] = {kNullBit};

void RecordSet::setPaging(int rowsPerPage, int pagesKept)
{
    g_pageRows = qMax(1, rowsPerPage);
    g_pagesKept = qMax(2, pagesKept);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

int Statement::finish()
{
    const int rc = sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    return rc;
}

QString RecordSet::tooLargeMessage()
{
    return QStringLiteral("Az eredmény túl nagy, nem fér el a memóriában: a lekérdezés leállt.\n"
                          "Szűkítse a feltételt (WHERE, LIMIT) vagy a kért oszlopokat.");
}


Connection *RecordSet::openedConnection()
{
    Connection *conn = m_connection;
    if (!conn)
        throw Error(QStringLiteral("no database connection"));
    if (!conn->isConnected())
        conn->open();
    return conn;
}

void RecordSet::Impl::install(RecordSet &rs, Binding &&binding, Arena &arena, std::vector<Row> &rows, Encoding encoding,
                              const std::function<void()> &prepare)
{
    Impl *d = rs.d.get();
    Q_EMIT rs.aboutToReset();
    if (binding.autoFields) {
        d->fields = binding.fields;
        d->rebuildIndex();
    }
    d->autoFields = binding.autoFields;
    d->slotOf = std::move(binding.slotOf);
    d->slotCut.clear();
    for (const Slot &s : binding.slots)
        d->slotCut.push_back(s.cut);
    d->slotCount = int(binding.slots.size());
    d->encoding = encoding;
    d->arena.swap(arena);
    d->rows.swap(rows);
    d->buffer.clear();
    d->modified = false;
    d->positionsBuilt = false;
    // A row that is gone reads every cell empty.
    std::vector<CellRef> none(size_t(d->slotCount) + 1);
    d->goneBlock = buildRowBlock(d->arena, none.data(), d->slotCount);
    rs.m_mode = Mode::Browsing;
    rs.m_eof = d->rows.empty();
    rs.m_current = rs.m_eof ? -1 : 0;
    if (prepare) {
        // Nothing is shown before it ran; a failure leaves the set closed,
        // as it was before the open.
        try {
            prepare();
        } catch (...) {
            drop(rs);
            Q_EMIT rs.reset();
            throw;
        }
    }
    Q_EMIT rs.reset();
    Q_EMIT rs.modeChanged(rs.m_mode);
    emitCurrent(rs);
}

void RecordSet::load(const BoundSql &statement)
{
    Connection *conn = openedConnection();
    const Encoding encoding = conn->encoding;

    BusyScope busy;
    const std::unique_ptr<Cursor> st = conn->query(statement);
    Binding binding = bindResult(*st, *conn, d->fields, d->autoFields);

    // Rows: each cell's bytes are copied once into the arena, still encoded;
    // dates are checked here so that a bad one fails the open.
    const int slotCount = int(binding.slots.size());
    Arena arena;
    std::vector<Row> rows;
    std::vector<CellRef> cells(size_t(slotCount) + 1);
    qint64 ordinal = 0;
    // What the rows will take: their cells' bytes plus the bookkeeping of
    // each cell and row, counted generously.
    qint64 taken = 0;
    const qint64 perRow = qint64(sizeof(Row)) + qint64(slotCount + 1) * qint64(sizeof(CellRef)) + 16;
    QString badDate;
    while (st->next()) {
        ++ordinal;
        taken += perRow + readCells(*st, binding.slots, cells, encoding, &badDate);
        if (!badDate.isNull())
            throw Error(invalidDate(badDate));
        if (m_loadLimit > 0 && taken > m_loadLimit)
            throw Error(tooLargeMessage());
        Row row;
        row.cells = buildRowBlock(arena, cells.data(), slotCount);
        row.key = (binding.rowidColumn >= 0 && !st->isNull(binding.rowidColumn)) ? st->integer(binding.rowidColumn)
                                                                                : ordinal;
        rows.push_back(row);
    }
    Impl::install(*this, std::move(binding), arena, rows, encoding);
}

void RecordSet::loadOnDemand(const BoundSql &keys, const QString &table)
{
    Connection *conn = openedConnection();
    const Encoding encoding = conn->encoding;

    BusyScope busy;
    std::vector<Row> rows;
    {
        const std::unique_ptr<Cursor> st = conn->query(keys);
        while (st->next())
            rows.push_back(Row{kUnloadedBlock, st->integer(0)});
    }
    // The first page binds the fields; a bad value in it fails the open as
    // a full read would.
    std::vector<qint64> first;
    for (size_t i = 0; i < rows.size() && i < size_t(g_pageRows); ++i)
        first.push_back(rows[i].key);
    const std::unique_ptr<Cursor> st = conn->query(Impl::pageStatement(table, first));
    Binding binding = bindResult(*st, *conn, d->fields, d->autoFields);
    Arena arena;
    Impl::install(*this, std::move(binding), arena, rows, encoding, [&] {
        d->onDemand = true;
        d->owner = this;
        d->pageConnection = conn;
        d->pageTable = table;
        if (d->rows.empty())
            return;
        ++d->strictReads;
        const auto strict = qScopeGuard([&] { d->endStrict(); });
        d->readPage(0, st.get());
    });
}

// ---- pages -----------------------------------------------------------------

void RecordSet::readWhole()
{
    Impl::checkActive(*this);
    if (!d->onDemand)
        return;
    d->keepAll = true;
    ++d->strictReads;
    const auto strict = qScopeGuard([&] { d->endStrict(); });
    const int n = recordCount();
    for (int row = 0; row < n; row += g_pageRows)
        d->at(row);
}

BoundSql RecordSet::Impl::pageStatement(const QString &table, const std::vector<qint64> &keys, int rows)
{
    // Always as many marks as a page of its kind has rows, so that a few
    // statement texts serve every page and stay compiled.
    BoundSql out;
    const size_t marks = size_t(rows > 0 ? rows : g_pageRows);
    out.sql.reserve(int(60 + table.size() + 2 * marks));
    out.sql = QStringLiteral("select *, rowid as rowid from ") + table + QStringLiteral(" where rowid in (");
    for (size_t i = 0; i < marks; ++i) {
        out.sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        out.values.append(keys.empty() ? QVariant() : QVariant(qlonglong(keys[qMin(i, keys.size() - 1)])));
    }
    out.sql += QLatin1Char(')');
    return out;
}

void RecordSet::Impl::readPage(int row, Cursor *opened)
{
    const int n = int(rows.size());
    const auto loaded = [&](int i) { return i >= 0 && i < n && rows[size_t(i)].cells != kUnloadedBlock; };
    // A row next to none in memory was jumped to (the scroll bar dragged,
    // a row located): the screen there is read, a few rows more above and
    // below, or a quarter page while no view said how many it shows. Rows
    // read one after another take whole pages.
    const bool jump = !opened && !loaded(row - 1) && !loaded(row + 1);
    const int size = !jump ? g_pageRows
        : shownRows > 0 ? qMin(g_pageRows, shownRows + shownRows / 4 + 2)
                        : qMax(1, g_pageRows / 4);
    const int first = jump ? qMax(0, row - size / 8) : row / g_pageRows * g_pageRows;
    const int last = qMin(n, first + size);
    if (!opened && !jump && strictReads > 0 && !pageConnection->isServer())
        streamPage(first, last);   // what it could not read is read by key below
    std::vector<qint64> keys;
    std::vector<std::pair<qint64, int>> wanted;   // key, row; sorted by key
    for (int i = first; i < last; ++i)
        if (rows[size_t(i)].cells == kUnloadedBlock) {
            keys.push_back(rows[size_t(i)].key);
            wanted.emplace_back(rows[size_t(i)].key, i);
        }
    if (keys.empty())
        return;
    std::sort(wanted.begin(), wanted.end());

    std::unique_ptr<Cursor> own;
    Cursor *st = opened;
    if (!st) {
        own = pageConnection->query(pageStatement(pageTable, keys, size));
        st = own.get();
    }
    const Binding binding = bindPage(*st, *pageConnection, fields, slotCount);
    std::vector<CellRef> cells(size_t(slotCount) + 1);
    PageBlocks blocks;
    QString badDate;
    while (st->next()) {
        const qint64 key = st->integer(binding.rowidColumn);
        const auto it = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(key, INT_MIN));
        if (it == wanted.end() || it->first != key)
            continue;
        readCells(*st, binding.slots, cells, encoding, &badDate);
        if (!badDate.isNull() && strictReads)
            throw Error(invalidDate(badDate));
        blocks.add(it->second, cells.data(), slotCount);
    }
    if (!badDate.isNull())
        readFailure = invalidDate(badDate);

    // A listed row the table no longer has was deleted elsewhere.
    for (const auto &w : wanted)
        rows[size_t(w.second)].cells = goneBlock;
    keepPage(first, last, blocks);
}

void PageBlocks::add(int row, const CellRef *cells, int slotCount)
{
    const size_t size = rowBlockSize(cells, slotCount);
    const size_t at = (bytes.size() + 7) & ~size_t(7);
    bytes.resize(at + size);
    writeRowBlock(bytes.data() + at, cells, slotCount);
    placed.emplace_back(row, at);
}

void RecordSet::Impl::keepPage(int first, int last, const PageBlocks &blocks)
{
    if (!keepAll && pages.size() >= size_t(g_pagesKept)) {
        size_t oldest = 0;
        for (size_t i = 1; i < pages.size(); ++i)
            if (pages[i].used < pages[oldest].used)
                oldest = i;
        dropPage(oldest);
    }
    Page page;
    page.size = std::max<size_t>(blocks.bytes.size(), 8);
    page.mem = std::make_unique<char[]>(page.size);
    if (!blocks.bytes.empty())
        std::memcpy(page.mem.get(), blocks.bytes.data(), blocks.bytes.size());
    page.first = first;
    page.count = last - first;
    page.used = ++useClock;
    for (const auto &p : blocks.placed)
        rows[size_t(p.first)].cells = reinterpret_cast<quint32 *>(page.mem.get() + p.second);
    pages.push_back(std::move(page));
    lastPage = pages.size() - 1;
}

bool RecordSet::Impl::streamPage(int first, int last)
{
    if (!stream || stream->next > first) {
        // A walk starts at the top; the first rows are in memory since
        // the open, and the statement steps past what is read already.
        if (first > 4 * g_pageRows)
            return false;
        auto fresh = std::make_shared<loading::Stream>();
        const auto *table = static_cast<const Table *>(owner);
        fresh->cursor = pageConnection->query(
            table->orderedSelect({QStringLiteral("*"), QStringLiteral("rowid as rowid")}, {}, {}));
        fresh->binding = bindPage(*fresh->cursor, *pageConnection, fields, slotCount);
        stream = std::move(fresh);
    }
    std::vector<CellRef> cells(size_t(slotCount) + 1);
    PageBlocks blocks;
    QString badDate;
    const Binding &b = stream->binding;
    while (stream && stream->next < first) {
        if (!stream->cursor->next() || stream->cursor->integer(b.rowidColumn) != rows[size_t(stream->next)].key)
            stream.reset();
        else
            ++stream->next;
    }
    while (stream && stream->next < last) {
        // The table must give the listed rows in the listed order; where it
        // does not (changed elsewhere since the keys were read), the rest is
        // read by key.
        if (!stream->cursor->next() || stream->cursor->integer(b.rowidColumn) != rows[size_t(stream->next)].key) {
            stream.reset();
            break;
        }
        const int row = stream->next++;
        if (rows[size_t(row)].cells != kUnloadedBlock)
            continue;
        readCells(*stream->cursor, b.slots, cells, encoding, &badDate);
        if (!badDate.isNull())
            throw Error(invalidDate(badDate));
        blocks.add(row, cells.data(), slotCount);
    }
    if (!blocks.placed.empty())
        keepPage(first, last, blocks);
    return true;
}

const Row &RecordSet::Impl::at(int row)
{
    Row &r = rows[size_t(row)];
    if (r.cells != kUnloadedBlock) {
        if (!pages.empty())
            touch(row);
        return r;
    }
    try {
        readPage(row, nullptr);
    } catch (const Error &e) {
        readFailure = e.message();
        if (strictReads)
            throw;
    }
    if (r.cells == kUnloadedBlock) {
        thread_local Row unread;
        unread.cells = goneBlock;
        unread.key = r.key;
        return unread;
    }
    return r;
}

Row &RecordSet::Impl::pin(int row)
{
    at(row);
    Row &r = rows[size_t(row)];
    if (r.cells == kUnloadedBlock) {
        throw Error(readFailure);
    }
    for (const Page &p : pages)
        if (p.holds(r.cells)) {
            const size_t size = rowBlockSize(r.cells, slotCount);
            char *mem = arena.alloc(size);
            std::memcpy(mem, r.cells, size);
            r.cells = reinterpret_cast<quint32 *>(mem);
            break;
        }
    return r;
}

void RecordSet::Impl::touch(int row)
{
    if (lastPage < pages.size()) {
        Page &p = pages[lastPage];
        if (row >= p.first && row < p.first + p.count) {
            p.used = ++useClock;
            return;
        }
    }
    for (size_t i = 0; i < pages.size(); ++i)
        if (row >= pages[i].first && row < pages[i].first + pages[i].count) {
            pages[i].used = ++useClock;
            lastPage = i;
            return;
        }
}

void RecordSet::Impl::dropPage(size_t index)
{
    const Page &p = pages[index];
    const int end = qMin(int(rows.size()), p.first + p.count);
    for (int i = qMax(0, p.first); i < end; ++i)
        if (p.holds(rows[size_t(i)].cells))
            rows[size_t(i)].cells = kUnloadedBlock;
    pages.erase(pages.begin() + std::ptrdiff_t(index));
    lastPage = 0;
}

void RecordSet::Impl::rowInserted(int row)
{
    positionsBuilt = false;
    for (Page &p : pages) {
        if (p.first >= row)
            ++p.first;
        else if (row < p.first + p.count)
            ++p.count;
    }
}

void RecordSet::Impl::rowErased(int row)
{
    positionsBuilt = false;
    for (Page &p : pages) {
        if (p.first > row)
            --p.first;
        else if (row < p.first + p.count)
            --p.count;
    }
}

int RecordSet::Impl::positionOfKey(qint64 key)
{
    const size_t n = rows.size();
    if (!positionsBuilt) {
        positionByKey.clear();
        positionPairs.clear();
        qint64 low = 0, high = -1;
        for (const Row &r : rows) {
            low = std::min(low, r.key);
            high = std::max(high, r.key);
        }
        // Keys are rowids, mostly dense: an array indexed by key is the
        // smallest and fastest; sparse keys are searched in sorted pairs.
        if (low >= 0 && high < qint64(n) * 4 + 1024) {
            positionByKey.assign(size_t(high + 1), -1);
            for (size_t i = 0; i < n; ++i)
                if (rows[i].cells)
                    positionByKey[size_t(rows[i].key)] = int(i);
        } else {
            positionPairs.reserve(n);
            for (size_t i = 0; i < n; ++i)
                if (rows[i].cells)
                    positionPairs.emplace_back(rows[i].key, int(i));
            std::sort(positionPairs.begin(), positionPairs.end());
        }
        positionsBuilt = true;
    }
    if (!positionByKey.empty() || positionPairs.empty()) {
        return key >= 0 && key < qint64(positionByKey.size()) ? positionByKey[size_t(key)] : -1;
    }
    const auto it = std::lower_bound(positionPairs.begin(), positionPairs.end(), std::make_pair(key, INT_MIN));
    return it != positionPairs.end() && it->first == key ? it->second : -1;
}

} // namespace zdb
