#pragma once

// Internals shared by the record set's source files: the compact row store,
// the edit buffer and the fast readers of stored texts.

#include "db/recordset.h"
#include "db/codec.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace zdb {

class Cursor;
namespace loading {
struct Binding;
struct Stream;
}

// A prepared statement, finalized with its owner.
class Statement
{
public:
    explicit Statement(sqlite3_stmt *s = nullptr) : m_stmt(s) {}
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    sqlite3_stmt **out() { return &m_stmt; }   // for sqlite3_prepare_v2
    int finish();                              // finalizes now; its result code
private:
    sqlite3_stmt *m_stmt;
};

// Bump allocator for row blocks. Rows are never freed one by one: a reopen
// drops the whole arena, so an edited or deleted row's old block simply stays
// until then.
class Arena
{
public:
    char *alloc(size_t size);
    void clear();
    void swap(Arena &other) noexcept;

private:
    static constexpr size_t kChunk = size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_cur = nullptr;
    char *m_end = nullptr;
};

// One loaded row: a block of `slotCount` end offsets (bit 31 = null) followed
// by every cell's bytes as SQLite gave them (still encoded). `cells` is null
// for the pending row of an insert, whose values live in the edit buffer.
struct Row
{
    quint32 *cells = nullptr;
    qint64 key = 0;   // rowid for tables; load ordinal when the result has none
};

constexpr quint32 kNullBit = 0x80000000u;
constexpr quint32 kOffsetMask = 0x7fffffffu;

struct CellRef
{
    const char *data = nullptr;
    qsizetype size = 0;
    bool null = true;
};

inline CellRef cellOf(const Row &row, int slot, int slotCount)
{
    const quint32 *h = row.cells;
    const quint32 end = h[slot];
    const quint32 start = slot ? (h[slot - 1] & kOffsetMask) : 0;
    CellRef c;
    c.null = (end & kNullBit) != 0;
    c.data = reinterpret_cast<const char *>(h + slotCount) + start;
    c.size = qsizetype((end & kOffsetMask) - start);
    return c;
}

// Builds a row block from byte ranges (data == nullptr with null = true for a null cell).
quint32 *buildRowBlock(Arena &arena, const CellRef *cells, int slotCount);
// The bytes of a row block holding `cells`.
size_t rowBlockSize(const CellRef *cells, int slotCount);
// Writes the block into `mem`, which holds rowBlockSize() bytes; the cells
// must not point into `mem`.
quint32 *writeRowBlock(char *mem, const CellRef *cells, int slotCount);
// The bytes a row block takes.
inline size_t rowBlockSize(const quint32 *block, int slotCount)
{
    const size_t data = slotCount ? size_t(block[slotCount - 1] & kOffsetMask) : 0;
    return std::max<size_t>(size_t(slotCount) * sizeof(quint32) + data, 4);
}

// A field value as a row block stores it (a post's form: integers in digits,
// dates as "yyyy-mm-dd", texts encoded); false for a null value.
bool cellBytes(FieldKind kind, const QVariant &value, Encoding encoding, QByteArray &out);

// A field's buffer value in the form a post stores: integers as numbers,
// dates as dates, everything else as its text. An update writes a field
// only where this differs from the stored value's.
QVariant postValue(const FieldDef &def, const QVariant &value);

// A post or delete that found no row: another program or record set deleted
// it (or gave its rowid to a newer row) since it was read.
void checkRowChanged(Connection *connection);

// Rows of an on-demand reading whose cells are not read yet point here.
extern quint32 kUnloadedBlock[1];

// One page of an on-demand reading: the blocks of rows [first, first+count)
// that were read together, in one allocation.
struct Page
{
    std::unique_ptr<char[]> mem;
    size_t size = 0;
    int first = 0;
    int count = 0;
    quint64 used = 0;
    bool holds(const quint32 *cells) const
    {
        const char *p = reinterpret_cast<const char *>(cells);
        return p >= mem.get() && p < mem.get() + size;
    }
};

// Row blocks read for a page, one after another, and the rows they belong to.
struct PageBlocks
{
    std::vector<char> bytes;
    std::vector<std::pair<int, size_t>> placed;   // row, offset in `bytes`
    void add(int row, const CellRef *cells, int slotCount);
};

struct RecordSet::Impl
{
    QVector<FieldDef> fields;
    QHash<QString, int> byName;       // lower-case name -> field index
    bool autoFields = false;          // made from the result columns at open

    // Binding of the open result.
    std::vector<int> slotOf;          // per field: storage slot, -1 when calculated
    int slotCount = 0;
    std::vector<int> slotCut;         // per slot: characters a load keeps of a text; 0 keeps all
    Encoding encoding = Encoding::Standard;
    Arena arena;
    std::vector<Row> rows;

    // On-demand reading: the rows hold their keys; cells come in pages.
    bool onDemand = false;
    const RecordSet *owner = nullptr;  // the table the pages are of
    Connection *pageConnection = nullptr;
    QString pageTable;                // the table the pages are read from
    std::vector<Page> pages;
    quint64 useClock = 0;
    size_t lastPage = 0;              // the page read last: most reads fall in it
    quint32 *goneBlock = nullptr;     // every cell null: a row deleted elsewhere
    QString readFailure;              // why the last page could not be read
    int strictReads = 0;              // while set, a failed page read throws
    bool keepAll = false;             // no page is dropped until the next open
    int shownRows = 0;                // rows a view shows at once; 0: unknown
    // While strict reads walk the rows of a file database in order, one
    // statement reads them in order instead of a query per page.
    std::shared_ptr<loading::Stream> stream;
    void endStrict() { if (--strictReads == 0) stream.reset(); }
    bool streamPage(int first, int last);
    // Keeps the blocks read for rows [first, last) as one page, dropping
    // the least recently used page when there are enough.
    void keepPage(int first, int last, const PageBlocks &blocks);
    std::vector<qint64> placed;       // rows posted since the open, maybe off their order
    // The index seek of the incremental search, kept while the field, order
    // and filter it was made for hold: a keystroke asks it again and again.
    struct Seek
    {
        QString field, order, filter;
        bool filtered = false;
        BoundSql statement;
        int valueAt = 0;              // where the sought value stands in the values
        // The last answer: the value sought, the row found and its key and value.
        QString lastValue, lastFound;
        int lastRow = -1;
        qint64 lastKey = 0;
    } seek;
    // Where each key stands, built when first asked for after a change.
    std::vector<int> positionByKey;   // indexed by key when the keys are dense
    std::vector<std::pair<qint64, int>> positionPairs;   // else sorted by key
    bool positionsBuilt = false;

    // Row `row` with its cells: reads its page when they are not in memory.
    // A page that cannot be read leaves the row reading empty (throwing
    // while strict reads are on) and names the cause in readFailure.
    const Row &at(int row);
    Row &pin(int row);                // read, and kept in memory until the next open
    void readPage(int row, Cursor *opened);   // `opened`: the page's result, already run
    static BoundSql pageStatement(const QString &table, const std::vector<qint64> &keys, int rows = 0);
    // A load's result becomes the record set's rows.
    // `prepare` runs once the rows are in place, before anyone is told.
    // Everything a close lets go, and the mode closed; nobody is told.
    static void drop(RecordSet &rs);
    static void install(RecordSet &rs, loading::Binding &&binding, Arena &arena, std::vector<Row> &rows,
                        Encoding encoding, const std::function<void()> &prepare = {});
    void touch(int row);
    void dropPage(size_t index);
    void rowInserted(int row);        // keeps the pages' places as rows move
    void rowErased(int row);
    int positionOfKey(qint64 key);    // -1 when the key is not listed

    char dateBytes[11];               // the date displayBytesAt() gave last

    // Edit and insert.
    QVector<QVariant> buffer;         // per field; calculated fields unused
    bool modified = false;

    // Query: where the "?" of each named parameter stands in the parsed text.
    std::vector<qsizetype> paramPos;
    std::vector<int> paramOf;

    void rebuildIndex();
    int slotOfField(int field) const { return field >= 0 && field < int(slotOf.size()) ? slotOf[size_t(field)] : -1; }
    QVariant storedValue(const Row &row, int field) const;
    QString storedText(const Row &row, int field) const;
    // The block a posted row leaves: the buffer's values; after an update
    // (`old` given), the fields not written keep the very bytes they were
    // read with.
    quint32 *blockFromBuffer(const Row *old = nullptr);

    // Steps shared by the operations (nested, so they reach the set's state).
    static void emitCurrent(RecordSet &rs);              // unless controls are held
    static void moveTo(RecordSet &rs, int row);
    static void checkActive(const RecordSet &rs);         // throws on a closed set
    static void checkBrowseMode(RecordSet &rs);           // posts a changed buffer, drops an unchanged one
};

// Stored-text readers used in the load loop and on access.
enum class DateRead { Ok, Blank, Invalid };
DateRead readDate(const char *p, qsizetype n, int &y, int &m, int &d);
// A decimal integer in 32 bits (blanks around allowed); false otherwise.
bool readInt(const char *p, qsizetype n, int &value);

// Text form of a value: integers in digits, dates in the short form, text as is.
QString textForm(const QVariant &value);
// Display format of a field applied to a value (zero padding of codes, dates).
QString formatWith(const QVariant &value, const QString &format);

// Bytes of the first `chars` characters of an encoded text.
qsizetype cutToChars(const char *p, qsizetype n, int chars, Encoding encoding);

inline char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Runs the GUI's busy-pointer hook, when one is set.
void showBusy(bool on);

QString msgNotFound(const QString &name);
QString msgClosed();
QString msgNotEditing();

} // namespace zdb
