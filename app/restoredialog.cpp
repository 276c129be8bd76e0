/*
 * Checks a database file at start-up and lets the user pick a restore copy to put in place of a
 * database. Tfrm_Visszaallit fills its tree from RestoreCopies() in reload() and keeps the user's
 * pick across reloads by the copy's path. restoreSelected() checks the chosen file again, asks for
 * confirmation and passes the path to the restore callback given at construction.
 * CheckDatabaseAtStart sorts the file into a verdict, offers the newest sound copy of the same
 * database, and otherwise opens the same dialog with its own putInPlace callback. restored() then
 * tells the start whether anything was put in place.
 */
#include "app/restoredialog.h"

#include "app/helpers/actions.h"
#include "app/helpers/core/shared.h"
#include "app/helpers/core/mounts.h"
#include "app/helpers/guard.h"
#include "app/helpers/helpers.h"
#include "app/helpers/testhooks.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/dberror.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace {

// Serves both as the dialog's object name and as the key under which its position is saved and
// restored, so the two calls always look under the same key.
const QString kFormName = QStringLiteral("frm_Visszaallit");

// How long a restore at start waits for another desk's write before asking.
constexpr int kStartWaitMs = 5000;

// The order must match the header labels set in the constructor. ColumnCount bounds the loops that
// grey rows and resize columns, so a new column goes before it and into the header list too.
enum Column { ColDate, ColTime, ColCause, ColState, ColSize, ColDatabase, ColumnCount };

// Uses 1024-based units with one decimal and the Hungarian decimal comma, so 1536 bytes shows as
// 1,5 of the kilo unit.
QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Hungarian).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// An unchecked copy reads as unchecked whatever its sound flag holds; only a checked copy is
// called sound or damaged.
QString stateText(const RestoreCopy &c)
{
    return !c.checked ? QStringLiteral("nem ellenőrzött") : c.sound ? QStringLiteral("ép") : QStringLiteral("sérült");
}

} // namespace

// reload() runs last because it reads m_list, m_others, m_none and m_restoreButton, which must all
// exist by then.
Tfrm_Visszaallit::Tfrm_Visszaallit(const DatabaseKey &database, std::function<void(const QString &)> restore,
                                   bool atStart, QWidget *parent)
    : QDialog(parent), m_database(database), m_restore(std::move(restore)), m_atStart(atStart)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Visszaállítás"));
    setWindowIcon(ZIcon(QStringLiteral("zentavo")));
    resize(640, 380);

    // Only the hint's wording depends on atStart; what really happens to the old file is up to the
    // restore callback.
    const QString after = atStart ? QStringLiteral("a sérült fájl megmarad a mostani neve mellett.")
                                  : QStringLiteral("előtte a mostani állapotról is másolat készül.");
    auto *hint = new QLabel(QStringLiteral("A(z) %1 adatbázis mentett másolatai (%2). A kiválasztott másolat "
                                           "az adatbázis helyére kerül; %3")
                                .arg(QDir::toNativeSeparators(database.path),
                                     QDir::toNativeSeparators(RestoreCopyFolder()), after),
                            this);
    hint->setWordWrap(true);
    m_others = new QCheckBox(QStringLiteral("Más adatbázisok másolatai is"), this);
    m_others->setObjectName(QStringLiteral("cbMasok"));
    m_none = new QLabel(QStringLiteral("Ennek az adatbázisnak nincs mentett másolata. Más adatbázisok másolatait "
                                       "a „Más adatbázisok másolatai is” bejelölésével láthatja."),
                        this);
    m_none->setObjectName(QStringLiteral("lbNincs"));
    m_none->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvMasolatok"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("dátum"), QStringLiteral("idő"), QStringLiteral("ok"),
                             QStringLiteral("állapot"), QStringLiteral("méret"), QStringLiteral("adatbázis")});
    m_list->header()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(this);
    m_restoreButton = buttons->addButton(QStringLiteral("Visszaállít"), QDialogButtonBox::AcceptRole);
    m_restoreButton->setObjectName(QStringLiteral("btVisszaallit"));
    QPushButton *close = buttons->addButton(QStringLiteral("Bezár"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btBezar"));
    // The button and a double-click both run restoreSelected, so both paths share its recheck and
    // its confirmation.
    connect(m_restoreButton, &QPushButton::clicked, this, Guarded([this] { restoreSelected(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { restoreSelected(); }));
    connect(m_others, &QCheckBox::toggled, this, [this] { reload(); });
    // Keeps the restore button usable only while some row is current.
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { m_restoreButton->setEnabled(current != nullptr); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_none);
    layout->addWidget(m_others);
    layout->addWidget(buttons);
    reload();
}

void Tfrm_Visszaallit::reload()
{
    // clear() destroys the items, so the current pick is remembered by the copy path stored in
    // column 0's UserRole and found again by that path below.
    const QString chosen = m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toString() : QString();
    m_list->clear();
    const bool others = m_others->isChecked();
    QTreeWidgetItem *select = nullptr;
    QTreeWidgetItem *newestOwn = nullptr;
    for (const RestoreCopy &c : RestoreCopies()) {
        const bool own = CopyBelongsTo(c, m_database);
        // Other databases' copies are listed only while the box is ticked; unticking drops them on
        // the next reload.
        if (!own && !others)
            continue;
        // A copy with no recorded database is still listed among the others, marked as unknown.
        const QString database = own ? QStringLiteral("ez az adatbázis")
            : c.database.isEmpty()   ? QStringLiteral("MÁS: ismeretlen adatbázis")
                                     : QStringLiteral("MÁS: ") + QDir::toNativeSeparators(c.database);
        auto *item = new QTreeWidgetItem(m_list, {c.taken.date().toString(QStringLiteral("yyyy.MM.dd.")),
                                                  c.taken.time().toString(QStringLiteral("HH:mm:ss")),
                                                  CopyCauseName(c.cause), stateText(c), sizeText(c.size), database});
        // The path identifies the row for both reselection and restoring; UserRole + 1 holds
        // whether the copy is this database's.
        item->setData(0, Qt::UserRole, c.path);
        item->setData(0, Qt::UserRole + 1, own);
        item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
        // Other databases' rows get the disabled text colour in every column, so they stand apart
        // from this database's copies.
        if (!own)
            for (int i = 0; i < ColumnCount; ++i)
                item->setForeground(i, palette().color(QPalette::Disabled, QPalette::Text));
        // Only a copy found damaged gets a dark red state; an unchecked one keeps the normal
        // colour.
        if (c.checked && !c.sound)
            item->setForeground(ColState, QColor(Qt::darkRed));
        // The first own row met is taken. It is the newest only as far as RestoreCopies() lists
        // copies newest first.
        if (own && !newestOwn)
            newestOwn = item;
        if (c.path == chosen)
            select = item;
    }
    for (int i = 0; i < ColumnCount; ++i)
        m_list->resizeColumnToContents(i);
    // The choice stays where the user put it; else the newest copy of this
    // database, never another database's unasked.
    if (!select)
        select = newestOwn;
    // With no own copy and no earlier pick, nothing is current. The selection is then cleared too,
    // so no row looks chosen.
    m_list->setCurrentItem(select);
    if (!select)
        m_list->clearSelection();
    m_restoreButton->setEnabled(select != nullptr);
    // The note shows whenever this database has no copy, even while other databases' copies fill
    // the list.
    m_none->setVisible(!newestOwn);
}

void Tfrm_Visszaallit::restoreSelected()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString path = item->data(0, Qt::UserRole).toString();
    // The copy as it is now, not as its record or the list remembers it.
    const RestoreCopy now = RecheckCopy(path);
    // The list is reloaded before the error so that it already shows the new verdict. Findings are
    // cut to 600 characters to keep the message box usable.
    if (!now.sound) {
        const QString findings = now.findings.isEmpty() ? QStringLiteral("a fájl nem olvasható") : now.findings;
        reload();
        ShowError(QStringLiteral("A másolat sérült, nem állítom vissza:\r\n%1\r\n\r\n%2")
                      .arg(QDir::toNativeSeparators(path), findings.left(600)),
                  this);
        return;
    }
    QString question = QStringLiteral("Valóban visszaállítsam az adatbázist a %1 %2 másolatra?\r\n")
                           .arg(item->text(ColDate), item->text(ColTime));
    // Ownership is judged on the rechecked copy, not on the row's stored flag, so the warning
    // follows the file's current record.
    if (!CopyBelongsTo(now, m_database))
        question += QStringLiteral("FIGYELEM: ez a másolat nem ennek az adatbázisnak a másolata (%1)!\r\n")
                        .arg(now.database.isEmpty() ? QStringLiteral("ismeretlen adatbázis")
                                                    : QDir::toNativeSeparators(now.database));
    question += m_atStart ? QStringLiteral("A sérült fájl megmarad a mostani neve mellett.")
                          : QStringLiteral("A mostani állapotról előbb másolat készül.");
    if (!AskYesNo(question, QStringLiteral("Megerősítés"), this))
        return;
    // The callback throws on failure. The lines after it are then skipped, so m_restored stays
    // false and no success message appears.
    m_restore(path);
    m_restored = true;
    // The list is read again since the restore may have changed the set of copies.
    reload();
    ShowInfo(QStringLiteral("Az adatbázis visszaállítva."), this);
    // At start the dialog closes after one restore so the start can go on; from the menu it stays
    // open.
    if (m_atStart)
        accept();
}

void Tfrm_Visszaallit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RestoreFormPosition(this, kFormName);
}

// Accept, reject and closing all end in done(), so the position is saved on every way out.
void Tfrm_Visszaallit::done(int result)
{
    RememberFormPosition(this, kFormName);
    QDialog::done(result);
}

void ShowRestoreCopies(const DatabaseKey &database, std::function<void(const QString &)> restore, QWidget *owner)
{
    // From the menu atStart is false; the dialog's result is not used.
    Tfrm_Visszaallit dialog(database, std::move(restore), false, owner);
    execDialog(&dialog);
}

// True lets the start go on to open the database; false ends the start.
bool CheckDatabaseAtStart(const QString &path, QWidget *owner)
{
    const QFileInfo file(path);
    const int readError = zdb::fileReadError(path);
    // ENOENT and ENOTDIR count as missing. Any other nonzero code means the file is there but
    // cannot be read.
    const bool missing = readError == ENOENT || readError == ENOTDIR;
    const QString native = QDir::toNativeSeparators(path);
    if (missing) {
        // Without its folder the file is not missing but out of reach: a
        // network share not mounted, a drive not plugged in. A copy put there
        // would be a private database the other desks never see.
        // A mount point with nothing mounted is such a folder too.
        const QString folder = file.absolutePath();
        // UnmountedShareOf is asked only when the folder exists, since a missing folder is already
        // out of reach.
        const bool folderThere = QFileInfo(folder).isDir();
        const QString share = folderThere ? UnmountedShareOf(folder) : QString();
        // An unreachable file gets no restore offer, so no copy is written where the other desks
        // cannot see it.
        if (!folderThere || !share.isEmpty()) {
            const QString where = folderThere
                ? QStringLiteral("A(z) %1 megosztás vagy meghajtó nincs csatlakoztatva.").arg(QDir::toNativeSeparators(share))
                : QStringLiteral("Az adatbázis mappája nem érhető el:\r\n%1").arg(QDir::toNativeSeparators(folder));
            ShowError(QStringLiteral("Nem létező adatbázis:\r\n%1\r\n\r\n%2\r\n"
                                     "Ha hálózati megosztáson vagy külső lemezen van, ellenőrizze, hogy csatlakoztatva van-e, "
                                     "majd indítsa újra a programot.")
                          .arg(native, where),
                      owner);
            return false;
        }
    } else if (readError != 0) {
        // The file is there and may well be sound: nothing is put in its place.
        ShowError(QStringLiteral("Az adatbázis nem nyitható meg:\r\n%1\r\n\r\nA fájl nem olvasható: %2.")
                      .arg(native, zdb::systemErrorText(readError)),
                  owner);
        return false;
    }
    zdb::FileVerdict verdict;
    // A missing file is not examined; its verdict is set to Missing directly.
    if (missing)
        verdict.state = zdb::FileState::Missing;
    else
        verdict = zdb::ExamineDatabaseFile(path);
    // Every state but Sound and Unchecked leads on to the restore offer.
    if (verdict.state == zdb::FileState::Sound || verdict.state == zdb::FileState::Unchecked)
        return true;

    const DatabaseKey key = KeyOfFile(path);
    // Copies of every database are read here only to tell, further down, whether any copy exists
    // at all.
    const QList<RestoreCopy> copies = RestoreCopies();
    // Each copy looked at again: one damaged since its check is passed over.
    RestoreCopy found;
    // NewestSoundCopy fills the local found, and newest points at it or is null.
    const RestoreCopy *newest = NewestSoundCopy(key, found) ? &found : nullptr;
    // A missing file with nothing to put in its place is said as always.
    if (missing && !newest) {
        ShowError(QStringLiteral("Nem létező adatbázis:\r\n%1").arg(native), owner);
        return false;
    }

    QString message = missing ? QStringLiteral("Nem létező adatbázis:\r\n%1").arg(QDir::toNativeSeparators(path))
                              : QStringLiteral("Az adatbázis sérült, így nem nyitom meg:\r\n%1\r\n\r\n%2")
                                    .arg(QDir::toNativeSeparators(path), verdict.findings.left(600));
    if (verdict.recovered)
        message += QStringLiteral("\r\n(Egy megszakadt írást előbb visszagörgettem.)");
    // The damaged file stays under another name.
    const QString aside = missing ? QString()
                                  : path + QStringLiteral(".serult-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The lambda captures path, missing, verdict and aside by reference. That holds only because
    // both the direct call and the dialog below run within this function.
    auto putInPlace = [&](const QString &copy) {
        // A database with damaged pages may be open on other desks: the copy
        // goes into it through SQLite, as a commit they all see. A file SQLite
        // cannot write as a database (no database header, 0 bytes, a damaged
        // first page) is open for no one's writing: the copy takes its place
        // in one rename, the damaged file linked aside first.
        if (!missing && verdict.state != zdb::FileState::NotADatabase && QFileInfo(path).size() > 0) {
            zdb::LiveRestore how;
            how.keepOldAs = aside;
            if (const zdb::Connection *db = Db1()) {
                // The open connection's timeout is used when positive; otherwise the wait is
                // kStartWaitMs, 5000 ms.
                how.timeOut = db->timeOut > 0 ? db->timeOut : kStartWaitMs;
                how.busyPrompt = db->busyPrompt;
            } else {
                how.timeOut = kStartWaitMs;
            }
            if (zdb::RestoreIntoDatabase(copy, path, how))
                return;
        }
        zdb::ReplaceDatabaseFile(copy, path, aside);
    };
    // A missing file has nothing to keep aside, so the question says nothing about it.
    const QString keptText = missing ? QString() : QStringLiteral(" A sérült fájl megmarad a mostani neve mellett.");

    if (newest) {
        if (AskYesNo(message + QStringLiteral("\r\n\r\nVisszaállítsam a legutóbbi ép másolatot (%1, %2)?%3")
                                   .arg(newest->taken.toString(QStringLiteral("yyyy.MM.dd. HH:mm")),
                                        CopyCauseName(newest->cause), keptText),
                     QStringLiteral("Megerősítés"), owner)) {
            // A failure is shown and ends the start; it does not lead on to the copies' window.
            try {
                putInPlace(newest->path);
            } catch (...) {
                ShowError(ExceptionMessage(std::current_exception()), owner);
                return false;
            }
            return true;
        }
    }
    // Reached when there is no sound copy or the user declined the offer. If no copy of any
    // database exists, the window would be empty, so it is not offered.
    if (copies.isEmpty()) {
        ShowError(message + QStringLiteral("\r\n\r\nNincs ép mentett másolat."), owner);
        return false;
    }
    // After a declined offer the question is short, since the message was already shown.
    const QString ask = newest ? QStringLiteral("Megnyissam a mentett másolatok ablakát, hogy másikat válasszon?")
                               : message + QStringLiteral("\r\n\r\nNincs ép mentett másolat ennek az adatbázisnak. "
                                                          "Megnyissam a mentett másolatok ablakát?");
    if (!AskYesNo(ask, QStringLiteral("Megerősítés"), owner))
        return false;
    // Only this database's copies at first, even when it has none: another
    // database's copy is chosen by ticking the box, never offered.
    Tfrm_Visszaallit dialog(key, putInPlace, true, owner);
    // Whether the start goes on depends only on whether a copy was put in place from the window.
    execDialog(&dialog);
    return dialog.restored();
}
