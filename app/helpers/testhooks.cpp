/*
 * Keeps one process-wide State of queued answers and recorded messages. Tests fill it through the
 * set… functions, and the program's dialog wrappers drain it through the take… functions while
 * automatic mode is on. In that mode execDialog and the file and folder choosers use a prepared
 * answer instead of showing a box, and an empty queue counts as a cancel or a reject.
 * armFromEnvironment turns the mode on from the environment and then polls until the main window
 * can be closed. reset empties the queues and messages but keeps the automatic flag, echo and the
 * unexpected-dialog handler.
 */
#include "app/helpers/testhooks.h"

#include "app/helpers/appcore.h"

#include <QApplication>

#include "app/helpers/helpers.h"
#include "db/searchindex.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPointer>
#include <QQueue>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace testhooks {

namespace {

struct State
{
    // Read by every wrapper below to choose between the queues and real dialogs.
    bool automatic = false;
    QQueue<bool> answers;
    QQueue<std::pair<bool, QString>> inputs;
    QQueue<QString> fileNames;
    QString fileFilter;
    bool trayAssumed = false;
    QQueue<QString> folders;
    QQueue<std::function<void(QDialog *)>> dialogCallbacks;
    // Grows with each recordMessage until clearMessages or reset.
    QList<ShownMessage> messages;
    // Set only by armFromEnvironment; reset leaves it on.
    bool echo = false;
    std::function<void(QDialog *)> unexpected;
};

State &state()
{
    // Built on first use and shared by every caller in the process.
    static State s;
    return s;
}

// Leaves out untouched on an empty queue, so callers preset it to their cancel value, such as an
// empty file name.
template <typename T>
bool takeFrom(QQueue<T> &queue, T &out)
{
    if (queue.isEmpty())
        return false;
    out = queue.dequeue();
    return true;
}

} // namespace

void setAutomatic(bool on) { state().automatic = on; }
bool automatic() { return state().automatic; }

void setNextAnswer(bool yes) { state().answers.enqueue(yes); }
void setNextInput(bool ok, const QString &text) { state().inputs.enqueue({ok, text}); }
void setNextFileName(const QString &fileName) { state().fileNames.enqueue(fileName); }
void setSystemTrayAssumed(bool on) { state().trayAssumed = on; }
bool systemTrayAssumed() { return state().trayAssumed; }
// A single value, not a queue: a second call before the next save dialog replaces the first.
void setNextFileFilter(const QString &filter) { state().fileFilter = filter; }
void setNextFolder(const QString &folder) { state().folders.enqueue(folder); }

QList<ShownMessage> shownMessages() { return state().messages; }

ShownMessage lastMessage()
{
    const auto &messages = state().messages;
    // An empty queue gives a ShownMessage whose three strings are all empty.
    return messages.isEmpty() ? ShownMessage{} : messages.last();
}

void clearMessages() { state().messages.clear(); }

void onNextDialog(std::function<void(QDialog *)> callback)
{
    state().dialogCallbacks.enqueue(std::move(callback));
}

int pendingDialogCallbacks() { return static_cast<int>(state().dialogCallbacks.size()); }

void onUnexpectedDialog(std::function<void(QDialog *)> handler)
{
    state().unexpected = std::move(handler);
}

// Does nothing when no handler is set or an empty function was given.
void unexpectedDialog(QDialog *dialog)
{
    if (state().unexpected)
        state().unexpected(dialog);
}

// automatic, echo and unexpected are deliberately left as they are.
void reset()
{
    State &s = state();
    s.answers.clear();
    s.inputs.clear();
    s.fileNames.clear();
    s.fileFilter.clear();
    s.trayAssumed = false;
    s.folders.clear();
    s.dialogCallbacks.clear();
    s.messages.clear();
}

bool takeAnswer(bool &yes) { return takeFrom(state().answers, yes); }

// On an empty queue ok and text keep their previous values.
bool takeInput(bool &ok, QString &text)
{
    std::pair<bool, QString> input;
    if (!takeFrom(state().inputs, input))
        return false;
    ok = input.first;
    text = input.second;
    return true;
}

bool takeFileName(QString &fileName) { return takeFrom(state().fileNames, fileName); }
// Empties the stored filter while returning it, so it applies to one save dialog only.
QString takeFileFilter() { return std::exchange(state().fileFilter, QString()); }
bool takeFolder(QString &folder) { return takeFrom(state().folders, folder); }
void recordMessage(const ShownMessage &m)
{
    state().messages.append(m);
    if (state().echo) {
        QString text = m.text;
        // Newlines become spaces so each message is exactly one stderr line; the flush lets a
        // reading script see it even if the process ends right after.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "zentavo-message: %s: %s\n", m.caption.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stderr);
    }
}

void armFromEnvironment()
{
    bool ok = false;
    // ok is false when the variable is unset or not a number; negative values are also refused.
    // With "0" the timer fires on every pass of the event loop.
    const int ms = qEnvironmentVariableIntValue("ZENTAVO_TEST_QUIT_MS", &ok);
    if (!ok || ms < 0)
        return;
    setAutomatic(true);
    state().echo = true;
    // Tried again until the main window is shown and no dialog runs: a quit
    // asked for before the event loop starts would be lost.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            // With no frm_Main among the top-level widgets the loop falls through and the
            // application quits directly.
            if (w->objectName() != QLatin1String("frm_Main"))
                continue;
            // A search index being made is waited for too: what it ends
            // in is part of the run.
            const auto *keeper = zdb::SearchIndexKeeper::current();
            // Returning without stopping the timer makes it try again after another interval.
            if (!w->isVisible() || QApplication::activeModalWidget() || (keeper && keeper->isReindexing()))
                return;
            timer->stop();
            w->close();
            return;
        }
        timer->stop();
        QCoreApplication::quit();
    });
    timer->start();
}

// For execDialog only: the callback that answers the next dialog.
static bool takeDialogCallback(std::function<void(QDialog *)> &callback)
{
    // Kept outside the header, so only execDialog in this file can dequeue a dialog callback.
    return takeFrom(state().dialogCallbacks, callback);
}

} // namespace testhooks

QWidget *DialogParent()
{
    // activeWindow is null when no window of the program has focus.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return Shared().mainWindow;
}

int execDialog(QDialog *dialog)
{
    // A null dialog is never run and counts as rejected.
    if (!dialog)
        return QDialog::Rejected;
    if (testhooks::automatic()) {
        // The guard turns null if the callback deletes the dialog, so the later visibility check
        // cannot touch a freed object.
        QPointer<QDialog> guard(dialog);
        std::function<void(QDialog *)> callback;
        if (testhooks::takeDialogCallback(callback)) {
            // Runs inside the modal loop, the way a user would answer. When the
            // callback leaves the dialog open, it is cancelled rather than
            // leaving the run waiting for a user who is not there.
            QTimer::singleShot(0, dialog, [guard, callback] {
                callback(guard.data());
                if (guard && guard->isVisible())
                    guard->reject();
            });
        } else {
            // The handler sees the dialog before it runs; the queued reject ends the modal loop as
            // soon as it starts.
            testhooks::unexpectedDialog(dialog);
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    }
    return dialog->exec();
}

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (testhooks::automatic()) {
        QString name;
        // An empty queue leaves name empty, which callers treat as a cancel.
        testhooks::takeFileName(name);
        return name;
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                       QString *selectedFilter)
{
    if (testhooks::automatic()) {
        QString name;
        testhooks::takeFileName(name);
        // The filter is taken even without selectedFilter, so it cannot carry over to a later
        // dialog.
        const QString chosen = testhooks::takeFileFilter();
        if (selectedFilter && !chosen.isEmpty())
            *selectedFilter = chosen;
        return name;
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

namespace {

// The first "*.ext" of a filter such as "Text file-ok (*.txt *.csv)".
QString filterSuffix(const QString &filter, const QString &fallback)
{
    // Compiled once. "Text (*.txt *.csv)" gives "txt"; "All files (*)" has no match and gives the
    // fallback.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : fallback;
}

} // namespace

QString chooseSaveFileWithSuffix(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                 const QString &suffix, QString *selectedFilter)
{
    // For example, with no preset filter, "CSV (*.csv);;Text (*.txt)" starts from "CSV (*.csv)".
    QString chosenFilter = selectedFilter && !selectedFilter->isEmpty() ? *selectedFilter : filter.section(QStringLiteral(";;"), 0, 0);
    QString name;
    if (testhooks::automatic()) {
        testhooks::takeFileName(name);
        const QString hooked = testhooks::takeFileFilter();
        if (!hooked.isEmpty())
            chosenFilter = hooked;
    } else {
        // The dialog adds the extension itself where it can, and then asks
        // about the very file that will be written.
        QFileDialog dialog(parent, caption, dir, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectNameFilter(chosenFilter);
        dialog.setDefaultSuffix(filterSuffix(chosenFilter, suffix));
        // Capturing dialog and suffix by reference holds only because exec() below is modal and
        // the dialog dies with this block.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &suffix](const QString &f) { dialog.setDefaultSuffix(filterSuffix(f, suffix)); });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        name = dialog.selectedFiles().constFirst();
        chosenFilter = dialog.selectedNameFilter();
    }
    // On a cancel, selectedFilter keeps its old value.
    if (name.isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    const QString ext = filterSuffix(chosenFilter, suffix);
    // "report" with "CSV (*.csv)" becomes "report.csv" and asks if that exists; "a.txt" already
    // has a suffix and is returned unchanged.
    if (QFileInfo(name).suffix().isEmpty() && !ext.isEmpty()) {
        name += QLatin1Char('.') + ext;
        if (QFileInfo::exists(name)
            && !AskYesNo(QStringLiteral("A(z) „%1” file már létezik.\nLecseréli?").arg(QDir::toNativeSeparators(name)), caption,
                         parent))
            return {};
    }
    return name;
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &dir)
{
    if (testhooks::automatic()) {
        QString folder;
        // As with file names, an empty queue means the choice was cancelled.
        testhooks::takeFolder(folder);
        return folder;
    }
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
