// Record set: fields, state, navigation and reading values.

#include "db/recordset_p.h"
#include "db/connection.h"

namespace zdb {

namespace {

// The hook lives in a function-local static, so it exists from its first use and is the one hook
// that setBusyHook replaces and showBusy calls, shared by every record set.
std::function<void(bool)> &busyHookRef()
{
    static std::function<void(bool)> hook;
    return hook;
}

// Thrown by addField and clearFields: the field list may only change while the set is closed.
QString msgOpen()
{
    return QStringLiteral("Cannot perform this operation on an open dataset");
}

// Whether a stored integer's bytes are its text form as it would be written
// (SQLite writes an integer's digits so; they are ASCII in either encoding):
// no sign but a minus, no leading zero, nothing around the digits.
bool isIntegerText(const CellRef &c)
{
    // The bytes must first parse as an int through readInt; the checks after that then require the
    // one written form. For example "42", "-7" and "0" pass, while "007", "-0", "+5" and "5 "
    // fail.
    int v = 0;
    if (c.size <= 0 || !readInt(c.data, c.size, v))
        return false;
    const bool negative = c.data[0] == '-';
    const qsizetype digits = c.size - (negative ? 1 : 0);
    const char first = c.data[negative ? 1 : 0];
    return digits > 0 && first >= '0' && first <= '9' && (first != '0' || (digits == 1 && !negative))
        && c.data[c.size - 1] >= '0' && c.data[c.size - 1] <= '9';
}

} // namespace

// ---- Impl ------------------------------------------------------------------

void RecordSet::Impl::rebuildIndex()
{
    // Rebuilds the map from scratch, lower-casing each name so lookups are case-blind; each value
    // is the field's position in fields.
    byName.clear();
    for (int i = 0; i < fields.size(); ++i)
        byName.insert(fields[i].name.toLower(), i);
}

// A field with no slot, or a row without cells, reads as a null QVariant, as does a null cell.
// Otherwise the field's kind picks the type: an int, a QDate, or text decoded in the set's
// encoding.
QVariant RecordSet::Impl::storedValue(const Row &row, int field) const
{
    const int slot = slotOfField(field);
    if (slot < 0 || !row.cells)
        return QVariant();
    const CellRef c = cellOf(row, slot, slotCount);
    if (c.null)
        return QVariant();
    switch (fields[field].kind) {
    case FieldKind::Integer: {
        int v = 0;
        if (!readInt(c.data, c.size, v))
            v = 0;   // stored text that is not an integer reads as 0
        return QVariant(v);
    }
    case FieldKind::Date: {
        int y = 0, m = 0, d = 0;
        if (readDate(c.data, c.size, y, m, d) == DateRead::Invalid)
            return QVariant();   // cannot happen: dates are checked at load
        return QVariant(QDate(y, m, d));
    }
    default:
        return QVariant(decodeText(c.data, c.size, encoding));
    }
}

// Same results as textForm(storedValue(...)), but the common cases skip the QVariant. Bytes
// already in an integer's written form are copied as they are. Anything else, such as "007", goes
// through storedValue to 7 and then through textForm.
QString RecordSet::Impl::storedText(const Row &row, int field) const
{
    const int slot = slotOfField(field);
    if (slot < 0 || !row.cells)
        return QString();
    const FieldKind kind = fields[field].kind;
    if (kind == FieldKind::Integer) {
        // SQLite writes an integer's digits as its text form would: take them
        // as they are (they are ASCII in either encoding).
        const CellRef c = cellOf(row, slot, slotCount);
        if (!c.null && isIntegerText(c))
            return QString::fromLatin1(c.data, c.size);
        return textForm(storedValue(row, field));
    }
    if (kind == FieldKind::Date) {
        // A stored date straight to its text form, without a QVariant.
        const CellRef c = cellOf(row, slot, slotCount);
        // Read only when readDate reports Ok.
        int y, m, d;
        if (!c.null && readDate(c.data, c.size, y, m, d) == DateRead::Ok)
            return dateToText(y, m, d);
        return textForm(storedValue(row, field));
    }
    const CellRef c = cellOf(row, slot, slotCount);
    return c.null ? QString() : decodeText(c.data, c.size, encoding);
}

// Held back while disableControls has a count above zero; enableControls sends one signal when the
// count returns to zero.
void RecordSet::Impl::emitCurrent(RecordSet &rs)
{
    if (rs.m_hold == 0)
        Q_EMIT rs.currentChanged(rs.m_current);
}

// Moving to the row already current sends no signal.
void RecordSet::Impl::moveTo(RecordSet &rs, int row)
{
    if (row == rs.m_current)
        return;
    rs.m_current = row;
    emitCurrent(rs);
}

void RecordSet::Impl::checkActive(const RecordSet &rs)
{
    if (!rs.isOpen())
        throw Error(msgClosed());
}

// Leaves edit mode before any move: a modified buffer is posted, an unmodified one cancelled.
void RecordSet::Impl::checkBrowseMode(RecordSet &rs)
{
    if (!rs.isEditing())
        return;
    if (rs.d->modified)
        rs.post();
    else
        rs.cancel();
}

// ---- RecordSet -------------------------------------------------------------

RecordSet::RecordSet(Variant variant, Connection *connection, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_variant(variant)
{
    setConnection(connection);
}

RecordSet::~RecordSet()
{
    // Detached here so the connection no longer holds this record set.
    if (m_connection)
        m_connection->detach(this);
}

void RecordSet::setConnection(Connection *connection)
{
    if (connection == m_connection)
        return;
    // Closed first, so rows loaded through the old connection are dropped and the reset signals go
    // out before the switch.
    close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

// The rules are a closed set, a name that is not blank, and a name not already present in any
// letter case, since fieldIndex folds. The new entry's index is the last position, so byName stays
// in step without a rebuild.
void RecordSet::addField(const FieldDef &def)
{
    if (isOpen())
        throw Error(msgOpen());
    if (def.name.trimmed().isEmpty())
        throw Error(QStringLiteral("Field name missing"));
    if (fieldIndex(def.name) >= 0)
        throw Error(QStringLiteral("Duplicate field name '%1'").arg(def.name));
    d->fields.append(def);
    d->byName.insert(def.name.toLower(), int(d->fields.size()) - 1);
}

void RecordSet::addInteger(const QString &name, const QString &title)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Integer;
    f.title = title;
    addField(f);
}

void RecordSet::addDate(const QString &name, const QString &title)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Date;
    f.title = title;
    addField(f);
}

void RecordSet::addText(const QString &name, int size, const QString &title, int tag)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Text;
    f.size = size;
    f.title = title;
    f.tag = tag;
    addField(f);
}

// A text field whose values always come from m_calc in valueAt, never from stored cells.
void RecordSet::addCalculated(const QString &name, int size, const QString &title)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Text;
    f.size = size;
    f.title = title;
    f.calculated = true;
    addField(f);
}

// Resetting autoFields means fields added by hand after this call survive a later close, since
// drop clears the fields only while that flag is set.
void RecordSet::clearFields()
{
    if (isOpen())
        throw Error(msgOpen());
    d->fields.clear();
    d->byName.clear();
    d->autoFields = false;
}

int RecordSet::fieldCount() const
{
    return int(d->fields.size());
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    names.reserve(d->fields.size());
    for (const FieldDef &f : d->fields)
        names.append(f.name);
    return names;
}

int RecordSet::fieldIndex(const QString &name) const
{
    // Names are kept in lower case and nearly always asked for so: the exact
    // probe spares folding a copy on every value access.
    const auto it = d->byName.constFind(name);
    if (it != d->byName.constEnd())
        return *it;
    return d->byName.value(name.toLower(), -1);
}

// Unlike valueAt, an index out of range throws here instead of giving a null value.
const FieldDef &RecordSet::field(int index) const
{
    if (index < 0 || index >= d->fields.size())
        throw Error(QStringLiteral("Field index out of range"));
    return d->fields[index];
}

const FieldDef &RecordSet::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(msgNotFound(name));
    return d->fields[i];
}

// Gives a writable reference into fields; an unknown name throws, as with field(name).
FieldDef &RecordSet::fieldDef(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(msgNotFound(name));
    return d->fields[i];
}

// Opening an open set does nothing, and the connection is opened on first need. A Table reading
// OnDemand loads through its keys statement and table name; every other set loads the select
// statement.
void RecordSet::open()
{
    if (isOpen())
        return;
    if (!m_connection)
        throw Error(QStringLiteral("no database connection"));
    const BoundSql statement = selectStatement();
    if (!m_connection->isConnected())
        m_connection->open();
    if (const auto *table = qobject_cast<const Table *>(this); table && m_reading == Reading::OnDemand)
        loadOnDemand(table->keysStatement(), table->tableName());
    else
        load(statement);
}

// Swapping with empty vectors frees their memory, which clear() would keep. Fields that were built
// automatically (autoFields) are removed so the next open builds them again; declared fields stay.
// The set ends Closed, with no current row and eof set.
void RecordSet::Impl::drop(RecordSet &rs)
{
    Impl *d = rs.d.get();
    std::vector<Row>().swap(d->rows);
    d->pages.clear();
    d->onDemand = false;
    d->keepAll = false;
    d->stream.reset();
    d->goneBlock = nullptr;
    d->readFailure.clear();
    d->placed.clear();
    d->seek = {};
    std::vector<int>().swap(d->positionByKey);
    std::vector<std::pair<qint64, int>>().swap(d->positionPairs);
    d->positionsBuilt = false;
    d->arena.clear();
    d->buffer.clear();
    d->modified = false;
    d->slotOf.clear();
    d->slotCount = 0;
    if (d->autoFields) {
        d->fields.clear();
        d->byName.clear();
        d->autoFields = false;
    }
    rs.m_mode = Mode::Closed;
    rs.m_current = -1;
    rs.m_eof = true;
}

// aboutToReset goes out while the rows still exist. reset, modeChanged and the current row of -1
// follow once they are gone, and the last of these is held back under disableControls.
void RecordSet::close()
{
    if (m_mode == Mode::Closed)
        return;
    Q_EMIT aboutToReset();
    Impl::drop(*this);
    Q_EMIT reset();
    Q_EMIT modeChanged(m_mode);
    Impl::emitCurrent(*this);
}

// Counts nested scopes: each one raises strictReads, and each destructor hands the end of the
// scope to endStrict.
RecordSet::StrictReads::StrictReads(const RecordSet &rs) : m_rs(rs)
{
    ++m_rs.d->strictReads;
}

RecordSet::StrictReads::~StrictReads()
{
    m_rs.d->endStrict();
}

void RecordSet::setShownRows(int rows)
{
    // A negative count is stored as 0.
    d->shownRows = qMax(0, rows);
}

// On demand, only rows whose cells are loaded count: neither the unloaded marker nor the gone
// block. Otherwise every row counts.
int RecordSet::cachedRows() const
{
    if (!d->onDemand)
        return recordCount();
    int n = 0;
    for (const Row &r : d->rows)
        n += r.cells != kUnloadedBlock && r.cells != d->goneBlock;
    return n;
}

// The range is checked before at(row) is called, because && evaluates left to right.
bool RecordSet::rowGone(int row) const
{
    // Only reading its page tells.
    return d->onDemand && row >= 0 && row < recordCount() && d->at(row).cells == d->goneBlock
        && d->rows[size_t(row)].cells == d->goneBlock;
}

int RecordSet::recordCount() const
{
    return int(d->rows.size());
}

// A closed set or an out-of-range row is ignored, and asking for the current row only clears eof.
// Example: while inserting at row 3, asking for row 5 cancels the insert, which removes row 3, so
// the target becomes row 4.
void RecordSet::setCurrentRow(int row)
{
    if (!isOpen() || row < 0 || row >= recordCount())
        return;
    if (row == m_current) {
        m_eof = false;
        return;
    }
    if (isEditing()) {
        const bool inserting = m_mode == Mode::Inserting;
        const int pending = m_current;
        const int before = recordCount();
        Impl::checkBrowseMode(*this);
        // A cancelled insert took its row away: the rows below moved up one.
        if (inserting && recordCount() < before && row > pending)
            --row;
        if (row >= recordCount())
            return;
    }
    m_eof = false;
    Impl::moveTo(*this, row);
}

// On an empty set the current row becomes -1 and eof is set.
void RecordSet::first()
{
    Impl::checkActive(*this);
    Impl::checkBrowseMode(*this);
    m_eof = d->rows.empty();
    Impl::moveTo(*this, m_eof ? -1 : 0);
}

// At the last row, or on an empty set where the current row is -1, the position stays and only eof
// is set.
void RecordSet::next()
{
    Impl::checkActive(*this);
    Impl::checkBrowseMode(*this);
    if (m_current + 1 < recordCount()) {
        m_eof = false;
        Impl::moveTo(*this, m_current + 1);
    } else {
        m_eof = true;
    }
}

// At row 0 the position stays; eof is cleared unless the set is empty.
void RecordSet::prior()
{
    Impl::checkActive(*this);
    Impl::checkBrowseMode(*this);
    m_eof = d->rows.empty();
    if (m_current > 0)
        Impl::moveTo(*this, m_current - 1);
}

// On an empty set recordCount() - 1 gives a current row of -1.
void RecordSet::last()
{
    Impl::checkActive(*this);
    Impl::checkBrowseMode(*this);
    m_eof = d->rows.empty();
    Impl::moveTo(*this, recordCount() - 1);
}

RecordSet::Bookmark RecordSet::bookmark() const
{
    return bookmarkAt(m_current);
}

// The row's key serves as the bookmark; 0 is returned when there is no such row.
RecordSet::Bookmark RecordSet::bookmarkAt(int row) const
{
    if (row < 0 || row >= recordCount())
        return 0;
    return Bookmark(d->rows[size_t(row)].key);
}

bool RecordSet::gotoBookmark(Bookmark mark)
{
    if (!isOpen())
        return false;
    Impl::checkBrowseMode(*this);
    // positionOfKey gives -1 for a key no longer present, and the position is then left unchanged.
    const int row = d->positionOfKey(qint64(mark));
    if (row < 0)
        return false;
    m_eof = false;
    Impl::moveTo(*this, row);
    return true;
}

void RecordSet::disableControls()
{
    ++m_hold;
}

// Extra calls beyond the holds are ignored. The last release always signals the current row,
// because changes made during the hold went unsignalled.
void RecordSet::enableControls()
{
    if (m_hold == 0)
        return;
    if (--m_hold == 0)
        Q_EMIT currentChanged(m_current);
}

QVariant RecordSet::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(msgNotFound(name));
    return valueAt(m_current, i);
}

QString RecordSet::text(const QString &name) const
{
    return textForm(value(name));
}

QString RecordSet::displayText(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(msgNotFound(name));
    return displayTextAt(m_current, i);
}

// A calculated string longer than its size is cut, e.g. size 5 turns "abcdefg" into "abcde"; other
// types pass as they are. The row being edited reads from the edit buffer, and every other row
// reads stored cells.
QVariant RecordSet::valueAt(int row, int field) const
{
    if (field < 0 || field >= d->fields.size() || row < 0 || row >= recordCount())
        return QVariant();
    const FieldDef &f = d->fields[field];
    if (f.calculated) {
        if (!m_calc)
            return QVariant();
        QVariant v = m_calc(*this, row, f.name);
        if (f.size > 0 && v.typeId() == QMetaType::QString) {
            QString s = v.toString();
            if (s.size() > f.size) {
                s.truncate(f.size);
                v = s;
            }
        }
        return v;
    }
    if (isEditing() && row == m_current)
        return d->buffer.value(field);
    return d->storedValue(d->at(row), field);
}

QVariant RecordSet::valueAt(int row, const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(msgNotFound(name));
    return valueAt(row, i);
}

// Stored, uncalculated cells outside the edited row take the storedText fast path; everything else
// is formatted from valueAt.
QString RecordSet::textAt(int row, int field) const
{
    if (field >= 0 && field < d->fields.size() && row >= 0 && row < recordCount()
        && !d->fields[field].calculated && !(isEditing() && row == m_current))
        return d->storedText(d->at(row), field);
    return textForm(valueAt(row, field));
}

QString RecordSet::displayTextAt(int row, int field) const
{
    if (field < 0 || field >= d->fields.size())
        return QString();
    const QString &format = d->fields[field].displayFormat;
    if (format.isEmpty())
        return textAt(row, field);
    return formatWith(valueAt(row, field), format);
}

// Returns false wherever the raw bytes would differ from the displayed text, so the caller falls
// back to text. A null cell gives true with an empty view. A date's view points into the shared
// dateBytes, which the next date read here overwrites.
bool RecordSet::displayBytesAt(int row, int field, QByteArrayView &out) const
{
    if (field < 0 || field >= d->fields.size() || row < 0 || row >= recordCount() || d->encoding != Encoding::Standard)
        return false;
    const FieldDef &def = d->fields[field];
    if (def.calculated || !def.displayFormat.isEmpty() || (isEditing() && row == m_current))
        return false;
    const int slot = d->slotOfField(field);
    const Row &r = d->at(row);
    if (slot < 0 || !r.cells)
        return false;
    // Each kind as storedText() reads it, where that is the very bytes.
    const CellRef c = cellOf(r, slot, d->slotCount);
    if (c.null) {
        out = QByteArrayView();
        return true;
    }
    switch (def.kind) {
    case FieldKind::Integer:
        if (!isIntegerText(c))
            return false;
        out = QByteArrayView(c.data, c.size);
        return true;
    case FieldKind::Date: {
        int y, m, dd;
        if (readDate(c.data, c.size, y, m, dd) != DateRead::Ok || !dateToBytes(y, m, dd, d->dateBytes))
            return false;
        out = QByteArrayView(d->dateBytes, qsizetype(sizeof d->dateBytes));
        return true;
    }
    default:
        out = QByteArrayView(c.data, c.size);
        return true;
    }
}

// An open set is closed and reopened so the new filter and parameters apply at once; a closed set
// only stores them for the next open.
void RecordSet::setFilter(const QString &filter, const QVariantList &params)
{
    if (isOpen()) {
        close();
        m_filter = filter;
        m_filterParams = params;
        open();
    } else {
        m_filter = filter;
        m_filterParams = params;
    }
}

void RecordSet::setBusyHook(std::function<void(bool)> hook)
{
    busyHookRef() = std::move(hook);
}

void showBusy(bool on)
{
    // Does nothing until a hook is set.
    if (busyHookRef())
        busyHookRef()(on);
}

} // namespace zdb
