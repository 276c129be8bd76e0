// The main window's commands, status bar, wheel rule, tray, settings and the
// small windows.

#include "tests/app/appfixture.h"
#include "app/modules.h"
#include "app/listcommands.h"
#include "app/application.h"
#include "app/readmedialog.h"
#include "app/settingsdialog.h"
#include "app/splash.h"

#include "db/connection.h"
#include "db/catalog.h"
#include "db/recordset.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QShortcut>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QStatusTipEvent>
#include <QRegularExpression>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// A stand-in list window, so the dispatch can be seen without real lists.
class FakeList : public QWidget, public ListWindow
{
public:
    // Keeps the kind and an optional record set that it does not own; with no rows given,
    // listRecordSet returns null. The title comes from ChildKindTitle, so a sub-window shows the
    // registered kind's title: for kind 7 the registered title is "Próbák", which
    // registeredKindsMakeTheCommands checks.
    explicit FakeList(int kind, zdb::RecordSet *rows = nullptr) : m_kind(kind), m_rows(rows)
    {
        setWindowTitle(ChildKindTitle(kind));
    }
    int childKind() const override { return m_kind; }
    // No grid is ever offered, so only commands that work from the kind and the record set can be
    // seen through this window.
    DataGrid *listGrid() const override { return nullptr; }
    // May be null. In registeredKindsMakeTheCommands it is the table held by that test's
    // unique_ptr, so the window must be closed before that table is reset.
    zdb::RecordSet *listRecordSet() const override { return m_rows; }

private:
    int m_kind;
    // The raw pointer is taken when the factory runs. The trial kind's factory reads rows.get() at
    // that moment, so the table has to exist before the window is opened.
    zdb::RecordSet *m_rows;
};

// Stands for the desktop's handler of a URL scheme.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to open, in call order. documentsAreOpenedNeverExecuted compares the whole
    // list, so a second hand-over would show up as a second entry.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices::setUrlHandler invokes the handler by its slot name ("open"), so this has
    // to stay a slot of a Q_OBJECT class.
    void open(const QUrl &url) { urls << url; }
};

// Records the key codes it receives. It has no wheel handler of its own, so any key in the list
// was produced from a wheel event sent to it.
class KeyCounter : public QWidget
{
public:
    QList<int> keys;

protected:
    // The base handler is not called, so the recorded keys go no further.
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

// Captions of a menu's or tool bar's entries, "-" for a separator and the
// object name of a widget placed in a tool bar.
QStringList entriesOf(QWidget *bar)
{
    // Entries are collected in the order the actions were added, so the comparisons also check
    // their order.
    QStringList list;
    // For a QMenu the cast gives null, so menu entries always take the caption branch.
    auto *toolBar = qobject_cast<QToolBar *>(bar);
    // Tool-bar widgets with an empty caption are named by their object name, for example
    // "NyomtatButton" in the large tool bar's expected list. Separators become "-".
    for (QAction *a : bar->actions()) {
        if (a->isSeparator())
            list << QStringLiteral("-");
        else if (toolBar && toolBar->widgetForAction(a) && a->text().isEmpty())
            list << toolBar->widgetForAction(a)->objectName();
        else
            list << a->text();
    }
    // Returns an empty list when the bar has no actions.
    return list;
}

// A menu by its caption's words, its mnemonic mark left out.
QMenu *menuOf(QMainWindow *main, const QString &title)
{
    // The caption is copied before the ampersands are removed, because QString::remove works in
    // place. "A&blak" therefore matches "Ablak". The result is null when no caption matches.
    for (QAction *a : main->menuBar()->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == title)
            return a->menu();
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test in declaration order. A slot with a _data twin runs
// once for each row that twin adds.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test. The menus, tool bar and tray lists compared later are built
    // from the kinds registered here.
    void initTestCase()
    {
        initAppTests();
        RegisterModules();
    }

    // Each row's tag is also the action's object name. An empty shortcut column means the action
    // has no key sequence, because PortableText of an empty QKeySequence is empty.
    void actionsCarryNamesCaptionsAndShortcuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shortcut");
        // The captions and hints contain accented letters, so they are read as UTF-8 rather than
        // Latin-1.
        auto row = [](const char *n, const char *c, const char *h, const char *k) {
            QTest::newRow(n) << QString::fromUtf8(n) << QString::fromUtf8(c) << QString::fromUtf8(h) << QString::fromUtf8(k);
        };
        row("aGyorsLista", "Gyorslista", "Gyorslista", "Ctrl+Q");
        row("aKeres", "Keresés mindenben", "Keresés minden adatban", "Ctrl+F");
        row("aNyomtat", "Nyomtat", "Nyomtat", "Ctrl+P");
        row("aNyomtatKep", "Nyomtatási kép", "Nyomtatási kép", "Ctrl+K");
        row("aExcelbe", "Excelbe...", "Excelbe...", "Ctrl+E");
        row("aHtml", "Html export", "Html export", "Ctrl+H");
        row("aAdatlap", "Adatlap", "Adatlap", "Ctrl+Shift+P");
        row("aReszletes", "Adatlap lista", "Adatlap lista", "Ctrl+Alt+P");
        row("aEmil", "E-Mail", "E-Mail", "Ctrl+M");
        row("aTray", "Tálcára...", "Tálcára... (Tray)", "");
        row("aSugo", "Súgó", "Súgó", "F1");
        row("aLevel", "Levélküldés Bertaloxnak", "Levélküldés Bertaloxnak", "");
        row("aOsszesLatszik", "Összes látszik", "Összes látszik", "");
        row("aTrFokepernyo", "Főképernyő", "Főképernyő", "");
    }
    // A bare Tfrm_Main with no fixture started is enough: the actions are expected to exist with
    // their texts right after construction.
    void actionsCarryNamesCaptionsAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, shortcut);
        Tfrm_Main main;
        QAction *a = actionOf(main, name);
        QVERIFY(a);
        QCOMPARE(a->objectName(), name);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->statusTip(), hint);
        // PortableText gives the same form on every locale and platform, for example
        // "Ctrl+Shift+P", so the expected strings can be literal.
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
    }

    // Checks the status bar. The clock panel fills in after showMain and then changes, and a
    // button's hint appears in the hint panel.
    void clockTicksAndHintShowsInSecondPanel()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        f.main->showMain();
        // Right after showMain the panel is still empty, so the first clock text must come from a
        // later tick.
        QVERIFY(f.main->clockPanel()->text().isEmpty());
        // The panel has up to 2.5 s to fill in. The pattern then demands exactly two digits each
        // for hours, minutes and seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!f.main->clockPanel()->text().isEmpty(), 2500);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(f.main->clockPanel()->text()).hasMatch());
        const QString first = f.main->clockPanel()->text();
        // A second change within another 2.5 s shows that the clock keeps ticking rather than
        // being set once.
        QTRY_VERIFY_WITH_TIMEOUT(f.main->clockPanel()->text() != first, 2500);

        // Resting on the "Bezár" tool button shows its hint.
        QToolButton *bezar = nullptr;
        // The button is found through its default action, because tool buttons made from actions
        // carry no object name of their own.
        for (QToolButton *b : f.main->findChildren<QToolButton *>())
            if (b->defaultAction() == actionOf(f.main, QStringLiteral("aBezar")))
                bezar = b;
        QVERIFY(bezar);
        // QWidget answers an Enter event by sending its status tip to its parents. A tool button
        // with a default action takes that tip from the action.
        QEnterEvent enter(QPointF(2, 2), bezar->mapToGlobal(QPointF(2, 2)), bezar->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(bezar, &enter);
        // The hint panel shows the tip after two leading spaces.
        QCOMPARE(f.main->hintPanel()->text(), QStringLiteral("  Bezár"));
        // An empty status tip sent to the main window must clear the panel again.
        QStatusTipEvent empty{QString()};
        QApplication::sendEvent(f.main.get(), &empty);
        QVERIFY(f.main->hintPanel()->text().isEmpty());
    }

    // In an angle delta, positive y is a turn away from the user and is expected to become Key_Up;
    // negative y becomes Key_Down.
    void wheelBecomesOneArrowKey_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QList<int>>("keys");
        const int none = Qt::NoScrollPhase;
        QTest::newRow("away") << QPoint(0, 120) << none << QList<int>{Qt::Key_Up};
        // Six notches (720) still give a single Up, so each wheel event yields at most one arrow
        // press, whatever its size.
        QTest::newRow("large") << QPoint(0, 720) << none << QList<int>{Qt::Key_Up};
        QTest::newRow("towards") << QPoint(0, -120) << none << QList<int>{Qt::Key_Down};
        // Only the sign of the vertical part decides: (40, -15) gives Down even though the
        // horizontal movement is larger.
        QTest::newRow("slanted") << QPoint(40, -15) << none << QList<int>{Qt::Key_Down};
        // No vertical movement: no arrow press.
        QTest::newRow("zero") << QPoint(0, 0) << none << QList<int>{};
        QTest::newRow("sideways") << QPoint(120, 0) << none << QList<int>{};
        // The start and end events of a touchpad gesture carry no delta, so they must not produce
        // a key.
        QTest::newRow("gesture begins") << QPoint(0, 0) << int(Qt::ScrollBegin) << QList<int>{};
        QTest::newRow("gesture ends") << QPoint(0, 0) << int(Qt::ScrollEnd) << QList<int>{};
    }
    // Sends one wheel event and compares the keys that reached the widget with the expected list.
    void wheelBecomesOneArrowKey()
    {
        QFETCH(QPoint, delta);
        QFETCH(int, phase);
        QFETCH(QList<int>, keys);
        KeyCounter w;
        // The widget needs active focus so that key presses made from the wheel are delivered to
        // it. The wait makes sure the window is active before the event is sent.
        w.setFocusPolicy(Qt::StrongFocus);
        w.show();
        w.activateWindow();
        w.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The arguments are position, global position, an empty pixel delta, the angle delta under
        // test, no buttons, no modifiers, the phase and a non-inverted direction.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::ScrollPhase(phase), false);
        // The event is delivered directly, bypassing the window system, so the result does not
        // depend on the pointer's position.
        QApplication::sendEvent(&w, &wheel);
        QCOMPARE(w.keys, keys);
    }

    // Checks two things: list commands reach their handler only while a list window is active, and
    // the tiling commands are enabled only while a sub-window exists.
    void listCommandsNeedAChildAndArrangingNeedsOne()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        QList<std::pair<int, ListCommand>> calls;
        // Each handler records the window's kind and the command, so the test can see which window
        // received which command.
        for (ListCommand c : {ListCommand::Print, ListCommand::Preview, ListCommand::Excel, ListCommand::Html,
                              ListCommand::Sheet, ListCommand::SheetAll, ListCommand::Mail})
            RegisterListCommandHandler(c, [&calls](ListWindow *w, ListCommand cmd) { calls.append({w->childKind(), cmd}); });

        const char *listActions[] = {"aNyomtat", "aNyomtatKep", "aExcelbe", "aHtml", "aAdatlap", "aReszletes", "aEmil"};
        for (const char *name : listActions)
            actionOf(f.main, QString::fromLatin1(name))->trigger();
        // With no child window, none of the seven list actions reaches a handler.
        QVERIFY(calls.isEmpty());
        for (const char *name : {"aOsszesLatszik", "aVizszintes", "aFuggoleges"})
            QVERIFY(!actionOf(f.main, QString::fromLatin1(name))->isEnabled());

        f.main->showMain();
        // addChild wraps the widget in a new sub-window of the window area. The sub-window is
        // shown and made active so that list commands find it.
        QMdiSubWindow *sub = f.main->addChild(new FakeList(KindCustomers));
        sub->show();
        f.main->mdiArea()->setActiveSubWindow(sub);
        QVERIFY(actionOf(f.main, QStringLiteral("aVizszintes"))->isEnabled());
        actionOf(f.main, QStringLiteral("aNyomtat"))->trigger();
        actionOf(f.main, QStringLiteral("aEmil"))->trigger();
        // Only the two triggers made after the window opened are recorded: first Print from the
        // customers' window, then Mail.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].first, int(KindCustomers));
        QCOMPARE(calls[1].second, ListCommand::Mail);

        // Horizontal tiling stacks the windows at full width.
        QMdiSubWindow *sub2 = f.main->addChild(new FakeList(KindProducts));
        sub2->show();
        // With two windows, horizontal tiling gives both the viewport's full width at different
        // heights. Vertical tiling gives them equal heights side by side.
        actionOf(f.main, QStringLiteral("aVizszintes"))->trigger();
        const int width = f.main->mdiArea()->viewport()->width();
        QCOMPARE(sub->width(), width);
        QCOMPARE(sub2->width(), width);
        QVERIFY(sub->y() != sub2->y());
        actionOf(f.main, QStringLiteral("aFuggoleges"))->trigger();
        QCOMPARE(sub->height(), sub2->height());
        QVERIFY(sub->x() != sub2->x());

        sub->close();
        sub2->close();
        // The enabled state changes only once the closes have been processed, so it is polled.
        QTRY_VERIFY(!actionOf(f.main, QStringLiteral("aOsszesLatszik"))->isEnabled());
        // The handlers capture the local calls list by reference. Replacing them with empty ones
        // keeps later tests from calling into a list that no longer exists.
        for (ListCommand c : {ListCommand::Print, ListCommand::Preview, ListCommand::Excel, ListCommand::Html,
                              ListCommand::Sheet, ListCommand::SheetAll, ListCommand::Mail})
            RegisterListCommandHandler(c, {});
    }

    // The opening commands, menus, tool bar, tray menu and list commands come
    // from the registered kinds: a kind registered by one line gets them all.
    void registeredKindsMakeTheCommands()
    {
        AppFixture f;
        // Customer 41 ("Alfa") is the only row with a name, so it becomes the current row of the
        // filtered list opened later.
        f.makeDb(QStringLiteral("INSERT INTO ugyfel (ugyfel, ugyfel_nev) VALUES (41, 'Alfa');"));
        QVERIFY(f.start());
        QCOMPARE(entriesOf(menuOf(f.main.get(), QStringLiteral("Dolgaim"))),
                 (QStringList{"Naptár", "Feladatok", "Jegyzetek", "-", "Gyorslista", "Keresés mindenben", "-", "Nyomtat", "Nyomtatási kép",
                              "-", "Excelbe...", "Html export", "-", "Bezár"}));
        QCOMPARE(entriesOf(menuOf(f.main.get(), QStringLiteral("Adatok"))),
                 (QStringList{"Ügyfelek", "Termékek", "Projektek"}));
        auto *large = f.main->findChild<QToolBar *>(QStringLiteral("ToolBarLarge"));
        QCOMPARE(entriesOf(large), (QStringList{"Gyorslista", "Keresés mindenben", "-", "Naptár", "Feladatok", "Jegyzetek", "-", "Ügyfelek",
                                                "Termékek", "Projektek", "-", "NyomtatButton"}));
        // The main window is destroyed so that the next start builds its menus again, this time
        // including the kind registered below.
        f.main.reset();

        // A seventh kind, its sheet of one row read by its identifier column.
        constexpr int kTrial = 7;
        QList<SheetRequest> sheets;
        std::unique_ptr<zdb::Table> rows;
        // The factory captures rows by reference, so the window made at the trigger below gets
        // whatever table exists at that moment. With place 1, the kind lands between "Termékek"
        // and "Projektek" in the menu.
        RegisterListKind({.kind = kTrial, .title = QStringLiteral("Próbák"), .iconName = QStringLiteral("ugyfel"),
                          .actionName = QStringLiteral("aProba"), .trayActionName = QStringLiteral("aTrProba"),
                          .group = MenuGroup::Adatok, .place = 1,
                          .factory = [&rows](QWidget *) -> QWidget * { return new FakeList(kTrial, rows.get()); },
                          .idField = QStringLiteral("ugyfel"),
                          .printSheet = [&sheets](const SheetRequest &r) { sheets << r; }});
        // The kind is unregistered on every way out, including a failed check, so later tests see
        // only the usual kinds.
        const auto unregister = qScopeGuard([] { UnregisterListKind(kTrial); });
        // The list commands are registered again after the new kind exists, and before the start
        // that builds the window from them.
        RegisterListCommands();
        QVERIFY(f.start());
        // The table is created after the start and before the trial window opens, so the factory
        // passes a live table to the window.
        rows = std::make_unique<zdb::Table>(Db1(), QStringLiteral("ugyfel"));
        zdb::DeclareFields(*rows, QStringLiteral("ugyfel"));
        f.main->showMain();
        QCOMPARE(entriesOf(menuOf(f.main.get(), QStringLiteral("Adatok"))),
                 (QStringList{"Ügyfelek", "Termékek", "Próbák", "Projektek"}));
        QVERIFY(entriesOf(f.main->findChild<QToolBar *>(QStringLiteral("ToolBarLarge"))).contains(QStringLiteral("Próbák")));
        QCOMPARE(entriesOf(f.main->trayIcon()->contextMenu()),
                 (QStringList{"Főképernyő", "Gyorslista", "Keresés mindenben", "-", "Naptár", "Feladatok", "Jegyzetek", "Ügyfelek", "Termékek",
                              "Próbák", "Projektek", "-", "Bezár"}));

        actionOf(f.main, QStringLiteral("aProba"))->trigger();
        // Triggering the kind's action opens its window and makes it the active list window.
        QVERIFY(f.main->activeListWindow());
        QCOMPARE(f.main->activeListWindow()->childKind(), kTrial);
        QCOMPARE(f.main->mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("Próbák"));
        // An empty list has no row for "Adatlap": said, and nothing printed.
        actionOf(f.main, QStringLiteral("aAdatlap"))->trigger();
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Nincs kiválasztott sor, az adatlap nem készíthető el."));
        QVERIFY(sheets.isEmpty());
        // The filter, its switch and the order set here are expected to travel unchanged in the
        // sheet request below.
        rows->setFilter(QStringLiteral("ugyfel_nev <> ''"));
        rows->setFiltered(true);
        rows->setOrder(QStringLiteral("ugyfel_nev"));
        rows->open();
        // Adatlap asks for one sheet for the current row, read through idField. Adatlap lista asks
        // for one that carries -1 as its id.
        actionOf(f.main, QStringLiteral("aAdatlap"))->trigger();
        actionOf(f.main, QStringLiteral("aReszletes"))->trigger();
        QCOMPARE(sheets.size(), 2);
        // 41 is the only customer that passes the filter, so it is the current row once the set is
        // open.
        QCOMPARE(sheets[0].id, 41);
        QCOMPARE(sheets[0].filter, QStringLiteral("ugyfel_nev <> ''"));
        QVERIFY(sheets[0].filtered);
        QCOMPARE(sheets[0].order, QStringLiteral("ugyfel_nev"));
        QCOMPARE(sheets[1].id, -1);

        // The order matters: the windows close first because FakeList keeps a raw pointer to the
        // table, then the table goes, then the main window.
        f.main->mdiArea()->closeAllSubWindows();
        rows.reset();
        f.main.reset();
    }

    // The window-exists flags are read from the window area: a list window
    // counts from its creation to its close, whoever made it.
    void windowFlagsFollowTheWindowArea()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        f.main->showMain();
        // No list window exists yet, so the flag is false.
        QVERIFY(!Beall().CustomerWindowOpen);
        QMdiSubWindow *sub = f.main->addChild(new FakeList(KindCustomers));
        sub->show();
        QVERIFY(Beall().CustomerWindowOpen);
        QVERIFY(!Beall().ProductWindowOpen);
        // The command brings the window already there forward, makes none.
        QCOMPARE(f.main->openListWindow(KindCustomers), sub->widget());
        QCOMPARE(f.main->mdiArea()->subWindowList().size(), 1);
        // Deleting the sub-window directly, without a close, must also clear the flag.
        delete sub;
        QVERIFY(!Beall().CustomerWindowOpen);
        // Resetting the settings record does not make a flag lie.
        f.main->addChild(new FakeList(KindProducts))->show();
        Beall() = TBeall{};
        // The flag stays true even after the settings record is replaced with a default one, so it
        // is worked out from the window area when read rather than stored in the record.
        QVERIFY(Beall().ProductWindowOpen);
        f.main->mdiArea()->closeAllSubWindows();
    }

    void listWindowOpensOnce()
    {
        // The registered factory is saved here and put back at the end, so later tests open the
        // real window again.
        const ListWindowFactory real = ListWindowFactoryOf(KindProducts);
        int created = 0;
        RegisterListWindow(KindProducts, [&created](QWidget *) {
            ++created;
            return new FakeList(KindProducts);
        });
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        f.main->showMain();
        QVERIFY(actionOf(f.main, QStringLiteral("aTermek"))->isEnabled());
        actionOf(f.main, QStringLiteral("aTermek"))->trigger();
        // The second trigger finds the open window, so the counting factory still shows one
        // creation.
        actionOf(f.main, QStringLiteral("aTermek"))->trigger();
        QCOMPARE(created, 1);
        QCOMPARE(f.main->mdiArea()->subWindowList().size(), 1);
        f.main->mdiArea()->subWindowList().first()->close();
        // The sub-window leaves the list only after its close is processed, so the count is
        // polled.
        QTRY_COMPARE(f.main->mdiArea()->subWindowList().size(), 0);
        actionOf(f.main, QStringLiteral("aTermek"))->trigger();
        // With the first window gone, the command creates a new one.
        QCOMPARE(created, 2);
        RegisterListWindow(KindProducts, real);
    }

    // However large the list window makes itself, it opens inside the window
    // area: its title and last rows in sight.
    void listWindowOpensInsideTheWindowArea()
    {
        const ListWindowFactory real = ListWindowFactoryOf(KindProducts);
        RegisterListWindow(KindProducts, [](QWidget *) {
            auto *w = new FakeList(KindProducts);
            // The window asks for 3000 by 2000 inside a 900 by 600 main window, so it must be
            // shrunk or moved to fit.
            w->resize(3000, 2000);
            return w;
        });
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        f.main->resize(900, 600);
        f.main->showMain();
        actionOf(f.main, QStringLiteral("aTermek"))->trigger();
        QMdiSubWindow *sub = f.main->mdiArea()->subWindowList().value(0);
        QVERIFY(sub);
        // The failure message prints the sub-window's position and size.
        QVERIFY2(f.main->mdiArea()->viewport()->rect().contains(sub->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height())));
        RegisterListWindow(KindProducts, real);
    }

    // Alt and the underlined letter, or F10, reach the menus; the captions'
    // words are unchanged. Qt's own texts are Hungarian.
    void menusFromTheKeyboardAndQtInHungarian()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        f.main->showMain();
        QStringList titles;
        for (QAction *a : f.main->menuBar()->actions())
            titles << a->text();
        // Every menu caption marks its Alt letter with an ampersand. The first letter is marked in
        // all except "A&blak".
        QCOMPARE(titles, (QStringList{"&Dolgaim", "&Adatok", "&Rendszer", "A&blak", "&Súgó"}));
        auto *f10 = f.main->findChild<QShortcut *>(QStringLiteral("scMenuBar"));
        QVERIFY(f10);
        QCOMPARE(f10->key(), QKeySequence(Qt::Key_F10));
        // Emitting the shortcut's signal directly has the same effect as pressing F10: the first
        // menu becomes the active entry.
        Q_EMIT f10->activated();
        QCOMPARE(f.main->menuBar()->activeAction(), f.main->menuBar()->actions().first());
        // The active entry is cleared and any open popup closed, so no menu stays open for the
        // steps that follow.
        f.main->menuBar()->setActiveAction(nullptr);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();

        QVERIFY(LoadQtTranslations(*qApp));
        // Each source text is looked up in Qt's own contexts. Any result that differs from the
        // English source passes; the language itself is not checked.
        for (const auto &[context, text] : {std::pair{"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"},
                                            {"QPlatformTheme", "Cancel"}, {"QPrintPreviewDialog", "Page setup"}}) {
            const QString shown = QCoreApplication::translate(context, text);
            QVERIFY2(shown != QLatin1String(text), text);
        }
    }

    void nextIdAndRunSql()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        // With an empty table the first id is 1.
        QCOMPARE(NextId(QStringLiteral("jegyzet")), 1);
        testenv::execSql(f.dbPath(), QStringLiteral("INSERT INTO jegyzet (jegyzet) VALUES (3); INSERT INTO jegyzet (jegyzet) VALUES (41);"));
        // The next id follows the largest stored value, not the row count: with ids 3 and 41 it is
        // 42.
        QCOMPARE(NextId(QStringLiteral("jegyzet")), 42);
        // A text another program left in the column is passed over.
        testenv::execSql(f.dbPath(), QStringLiteral("INSERT INTO jegyzet (jegyzet) VALUES ('abc');"));
        QCOMPARE(NextId(QStringLiteral("jegyzet")), 42);
        // The second argument names the table when the column's name differs from it. The table
        // has no rows, so the result is 1.
        QCOMPARE(NextId(QStringLiteral("ugyfelkod"), QStringLiteral("ugyfel")), 1);

        RunSql(QStringLiteral("UPDATE jegyzet SET rovid='ok' WHERE jegyzet=41"));
        // By default a failing statement is swallowed: the next check expects that no message was
        // shown.
        RunSql(QStringLiteral("UPDATE nincs_ilyen SET x=1")); // swallowed
        QVERIFY(testhooks::shownMessages().isEmpty());
        zdb::Query q(Db1(), QStringLiteral("SELECT rovid FROM jegyzet WHERE jegyzet=41"));
        q.open();
        QCOMPARE(q.text(QStringLiteral("rovid")), QStringLiteral("ok"));
        q.close();

        // Values are bound: quotes, colons and question marks of a name stay text.
        QStringList changed;
        QObject listener;
        // The listener is connected only now, so the updates made above are not counted among the
        // change notifications.
        QObject::connect(&zdb::TableChanges::instance(), &zdb::TableChanges::changed, &listener,
                         [&changed](const QString &table, const QObject *) { changed << table; });
        const QString name = QStringLiteral("O'Neil: ?Kft:Bp :nev");
        RunSql(QStringLiteral("UPDATE jegyzet SET rovid=:nev WHERE jegyzet=:id"),
               {{QStringLiteral("nev"), name}, {QStringLiteral("id"), 41}});
        q.open();
        QCOMPARE(q.text(QStringLiteral("rovid")), name);
        // The one successful update gives exactly one notification, naming its table.
        QCOMPARE(changed, QStringList{QStringLiteral("jegyzet")});
        // Reported errors reach the caller instead of vanishing.
        QVERIFY_THROWS_EXCEPTION(zdb::Error, RunSql(QStringLiteral("UPDATE nincs_ilyen SET x=1"), {}, SqlErrors::Report));
        // A statement that failed and threw gives no notification.
        QCOMPARE(changed.size(), 1);

        // The shared task record set shows a rewritten name at once and keeps its row.
        testenv::execSql(f.dbPath(), QStringLiteral("INSERT INTO dolog3 (dolog3, ugyfel, ugyfel_nev, kesz) VALUES (1, 5, 'Régi', 'N');"
                                                    "INSERT INTO dolog3 (dolog3, ugyfel, ugyfel_nev, kesz) VALUES (2, 5, 'Régi', 'N');"));
        zdb::Table *tasks = Shared().TblFeladat;
        tasks->setFiltered(false);
        tasks->setOrder(QStringLiteral("dolog3"));
        tasks->open();
        // The set is placed on the last row (id 2) so the checks below can show the update did not
        // move it.
        tasks->last();
        RunSql(QStringLiteral("UPDATE dolog3 SET ugyfel_nev=:nev WHERE ugyfel=:id"),
               {{QStringLiteral("nev"), QStringLiteral("Új név")}, {QStringLiteral("id"), 5}});
        // The shared set shows the new name at once, without being reopened, and still stands on
        // row 2.
        QCOMPARE(tasks->text(QStringLiteral("ugyfel_nev")), QStringLiteral("Új név"));
        QCOMPARE(tasks->value(QStringLiteral("dolog3")).toInt(), 2);
        tasks->close();
    }

    void helpAndWebCommandsGoToTheDesktop()
    {
        QStringList opened;
        // The hook receives every target instead of the desktop, so the test sees exactly what
        // would have been opened.
        SetOpenDocumentHook([&opened](const QString &t) { opened << t; });
        Tfrm_Main main;
        actionOf(main, QStringLiteral("aSugo"))->trigger();
        actionOf(main, QStringLiteral("aLevel"))->trigger();
        // The hook is removed before the checks, so a failing check cannot leave it pointing at
        // this test's local list.
        SetOpenDocumentHook({});
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened[0].endsWith(QStringLiteral("Help/index.htm")));
        QVERIFY(opened[1].startsWith(QStringLiteral("mailto:")));
        // The mail link ends with a subject query.
        QVERIFY(opened[1].endsWith(QStringLiteral("?subject=Zentavo")));
    }

    // A stored document goes to the desktop's handler even when it carries
    // the executable bit and no extension; only the program's own side
    // program is started.
    void documentsAreOpenedNeverExecuted()
    {
        AppFixture f;
        // Writes a shell script with the owner's execute bit set. If the script ever ran, it would
        // create a marker file.
        const auto script = [&](const QString &rel, const QString &body) {
            QFile file(f.path(rel));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
            file.close();
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        };
        script(QStringLiteral("szerzodes"), QStringLiteral("touch '%1'").arg(f.path(QStringLiteral("executed"))));
        // The side program started by the aUjdonsag command here is this script; the file it
        // creates shows that it ran.
        script(QStringLiteral("Ujdonsag"), QStringLiteral("touch '%1'").arg(f.path(QStringLiteral("side-program-ran"))));

        UrlCatcher desktop;
        // With no document hook set, OpenDocument goes through QDesktopServices. File URLs are
        // routed to the catcher instead of a real desktop handler.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        // A script is handed over only when the user says so.
        testhooks::setNextAnswer(true);
        OpenDocument(f.path(QStringLiteral("szerzodes")));
        // The catcher is a local object, so the handler is removed as soon as it is no longer
        // needed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(testhooks::lastMessage().text.contains(f.path(QStringLiteral("szerzodes"))));
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(f.path(QStringLiteral("szerzodes")))});
        // The wait gives a started script time to create its marker file, so the check below has
        // meaning.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("executed"))));

        Tfrm_Main main;
        actionOf(main, QStringLiteral("aUjdonsag"))->trigger();
        // Up to 5 s for the side program to create its marker file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.path(QStringLiteral("side-program-ran"))), 5000);
    }

    // A document that would start a program, by its name or by its content,
    // is opened only after a question naming it; documents, folders, web
    // addresses and mail links go as they are.
    void documentsThatRunProgramsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The executable column sets or clears the execute bits of owner, group and others
        // together.
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("asked");
        const QByteArray text("Ajánlat a 2024. évre\n");
        QTest::newRow("desktop launcher") << "szamla.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c 'touch x'\n") << false << true;
        QTest::newRow("launcher content, no name") << "szamla" << QByteArray("[Desktop Entry]\nType=Application\nExec=touch x\n") << false << true;
        QTest::newRow("shell script") << "frissit.sh" << QByteArray("echo hi\n") << false << true;
        QTest::newRow("shebang, no name") << "frissit" << QByteArray("#!/bin/sh\necho hi\n") << false << true;
        // The name says document but the content is a script, so the content decides and a
        // question is asked.
        QTest::newRow("shebang behind a document name") << "level.txt" << QByteArray("#!/bin/sh\necho hi\n") << true << true;
        QTest::newRow("ELF program") << "adatok" << QByteArray("\x7f" "ELF\x02\x01\x01").append(QByteArray(120, '\0')) << false << true;
        QTest::newRow("Windows program") << "telepito.exe" << QByteArray("MZ").append(QByteArray(120, '\0')) << false << true;
        QTest::newRow("batch file") << "INDIT.BAT" << text << false << true;
        QTest::newRow("cmd") << "indit.cmd" << text << false << true;
        QTest::newRow("com") << "regi.com" << text << false << true;
        QTest::newRow("installer") << "csomag.msi" << text << false << true;
        QTest::newRow("shortcut") << "parancsikon.lnk" << text << false << true;
        QTest::newRow("java archive") << "eszkoz.jar" << QByteArray("PK\x03\x04").append(QByteArray(60, '\0')) << false << true;
        QTest::newRow("AppImage") << "Program.AppImage" << text << false << true;
        QTest::newRow("python script") << "szamol.py" << QByteArray("print(1)\n") << false << true;
        // A plain-text file with no extension and the execute bit set is still asked about.
        QTest::newRow("marked executable, no type") << "jegyzokonyv" << text << true << true;
        QTest::newRow("plain text") << "jegyzokonyv.txt" << text << false << false;
        // Shares and sticks mark every file executable: a document stays one.
        QTest::newRow("marked pdf from a share") << "ajanlat.pdf" << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") << true << false;
        // An HTML page with no execute bit opens without a question.
        QTest::newRow("web page") << "lista.html" << QByteArray("<html><body>x</body></html>\n") << false << false;
    }
    // Writes the file with the given content and execute bits, opens it once without an answer
    // and, when a question is expected, once more with the answer yes.
    void documentsThatRunProgramsAreAskedAbout()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, asked);
        AppFixture f;
        const QString path = f.path(name);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            const auto exe = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
            // The permission change is itself checked, so a row's execute bits really match its
            // executable column.
            QVERIFY(file.setPermissions(executable ? file.permissions() | exe : file.permissions() & ~exe));
        }
        QStringList opened;
        SetOpenDocumentHook([&opened](const QString &t) { opened << t; });
        // The hook is removed on every way out of the test, including a failed check.
        auto unhook = qScopeGuard([] { SetOpenDocumentHook({}); });

        // Declined (or no answer: the safe default), nothing is handed over.
        OpenDocument(path);
        if (asked) {
            // Exactly one question, shown with the question icon and naming the full path, and
            // nothing was handed over.
            QCOMPARE(testhooks::shownMessages().size(), 1);
            QCOMPARE(testhooks::lastMessage().icon, QStringLiteral("question"));
            QVERIFY2(testhooks::lastMessage().text.contains(path), qPrintable(testhooks::lastMessage().text));
            QVERIFY(opened.isEmpty());
            testhooks::setNextAnswer(true);
            // The same document opened again after a yes shows a second question and is then
            // handed over.
            OpenDocument(path);
            QCOMPARE(testhooks::shownMessages().size(), 2);
        } else {
            QVERIFY2(testhooks::shownMessages().isEmpty(), qPrintable(testhooks::lastMessage().text));
        }
        // Both branches end with the document handed over exactly once, under its unchanged path.
        QCOMPARE(opened, QStringList{path});
    }

    void webAddressesAndMailLinksAreNotAskedAbout()
    {
        AppFixture f;
        QStringList opened;
        SetOpenDocumentHook([&opened](const QString &t) { opened << t; });
        auto unhook = qScopeGuard([] { SetOpenDocumentHook({}); });
        // The web address ends in .exe and the mail subject in .bat, and f.path({}) is the
        // fixture's folder. None of them is asked about, and each is passed on exactly as given.
        const QStringList targets{QStringLiteral("https://pelda.hu/letoltes/telepito.exe"),
                                  QStringLiteral("mailto:info@pelda.hu?subject=indit.bat"), f.path({})};
        for (const QString &t : targets)
            OpenDocument(t);
        QCOMPARE(opened, targets);
        QVERIFY(testhooks::shownMessages().isEmpty());
    }

    void trayWithoutSystemTrayMinimises()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        f.main->showMain();
        // The offscreen platform has no system tray, so the tray command must fall back to
        // minimising.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has none
        actionOf(f.main, QStringLiteral("aTray"))->trigger();
        QVERIFY(f.main->isMinimized());
        QVERIFY(f.main->isVisible());
        // The window stays visible but minimised, and the tray icon stays hidden.
        QVERIFY(!f.main->trayIcon()->isVisible());
        actionOf(f.main, QStringLiteral("aTrFokepernyo"))->trigger();
        QVERIFY(f.main->isVisible());
        QVERIFY(!f.main->isMinimized());
        // Bringing the window back restores it to the top-left corner.
        QCOMPARE(f.main->pos(), QPoint(0, 0));
    }

    // With a system tray: hidden behind the icon, back by a double click or
    // through the tray menu, whose list commands also open their window.
    void trayHidesAndBringsBack()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        // From here on a system tray is taken to exist, so the tray command hides the window
        // behind the icon.
        testhooks::setSystemTrayAssumed(true);
        f.main->showMain();
        QSystemTrayIcon *tray = f.main->trayIcon();
        QCOMPARE(tray->toolTip(), QStringLiteral("Zentavo"));
        QStringList menu;
        // The tray menu lists the same registered kinds as the other menus, in the same order,
        // between the common commands and "Bezár".
        for (QAction *a : tray->contextMenu()->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(menu, (QStringList{"Főképernyő", "Gyorslista", "Keresés mindenben", "-", "Naptár", "Feladatok", "Jegyzetek", "Ügyfelek",
                                    "Termékek", "Projektek", "-", "Bezár"}));

        // The window is moved away from the origin, so the position check below shows that
        // bringing it back moves it to 0,0.
        f.main->move(50, 40);
        actionOf(f.main, QStringLiteral("aTray"))->trigger();
        QVERIFY(!f.main->isVisible());
        QVERIFY(tray->isVisible());
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);   // a single click does nothing
        QVERIFY(!f.main->isVisible());
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(f.main->isVisible());
        // A double click shows the window again and hides the icon.
        QVERIFY(!tray->isVisible());
        QCOMPARE(f.main->pos(), QPoint(0, 0));

        actionOf(f.main, QStringLiteral("aTray"))->trigger();
        QVERIFY(!f.main->isVisible());
        // The tray menu's first entry is the other way back, with the same effect.
        actionOf(f.main, QStringLiteral("aTrFokepernyo"))->trigger();
        QVERIFY(f.main->isVisible());
        QVERIFY(!tray->isVisible());
    }

    void splashClosesItselfAfterFourSeconds()
    {
        Tfrm_Logo *splash = ShowSplash();
        // QPointer becomes null only when the splash is deleted, so the splash must delete itself,
        // not just hide.
        QPointer<Tfrm_Logo> guard(splash);
        QCOMPARE(splash->size(), QSize(400, 240));
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        // The splash is still there at 3.5 s and must be gone within the next 2 s, which puts its
        // closing around 4 s.
        QTest::qWait(3500);
        QVERIFY(guard);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 2000);
    }

    void settingsOkStoresAndCancelKeeps()
    {
        AppFixture f;
        f.makeDb(); // no beallit row
        QVERIFY(f.start());
        const QString oldPath = Beall().DatabasePath;

        // The hook acts on the next dialog shown. Here the changes are made and then thrown away
        // by reject, so nothing may be stored.
        testhooks::onNextDialog([](QDialog *dialog) {
            auto *d = static_cast<Tfrm_Beallit *>(dialog);
            d->databaseEdit()->setText(QStringLiteral("/mashol/Masik.sqb"));
            d->fullScreenBox()->setChecked(true);
            d->reject();
        });
        actionOf(f.main, QStringLiteral("aBeallit"))->trigger();
        QCOMPARE(Beall().DatabasePath, oldPath);
        QVERIFY(!Beall().FullScreen);

        // The folder choice opened by the HTML button gets this path instead of asking the user.
        testhooks::setNextFolder(f.path(QStringLiteral("Html")));
        testhooks::onNextDialog([](QDialog *dialog) {
            auto *d = static_cast<Tfrm_Beallit *>(dialog);
            d->fullScreenBox()->setChecked(true);
            d->htmlButton()->click();
            typeInto(d->senderNameEdit(), QStringLiteral("Kiss Éva"));
            d->accept();
        });
        actionOf(f.main, QStringLiteral("aBeallit"))->trigger();
        QVERIFY(Beall().FullScreen);
        QCOMPARE(Beall().HtmlDir, f.path(QStringLiteral("Html")));
        // The settings record keeps the old sender name until the next start, though the database
        // row below already has the new one.
        QCOMPARE(Beall().SenderName, QString()); // read again only at the next start

        // The first row is stored with what was typed; the untouched login box stays null.
        zdb::Query q(Db1(), QStringLiteral("SELECT vanbelep IS NULL AS n, sendername, beallit IS NULL AS b FROM beallit"));
        q.open();
        // Accepting with no settings row present creates exactly one.
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text(QStringLiteral("n")), QStringLiteral("1"));
        QCOMPARE(q.text(QStringLiteral("b")), QStringLiteral("1"));
        QCOMPARE(q.text(QStringLiteral("sendername")), QStringLiteral("Kiss Éva"));

        // Closing the main window writes the ini file: full screen as "1", and the database path
        // that the dialog never changed.
        f.closeMain();
        QCOMPARE(f.ini().value(QStringLiteral("Screen/FullScreen")).toString(), QStringLiteral("1"));
        QCOMPARE(f.ini().value(QStringLiteral("Database/Path")).toString(), oldPath);
    }

    // The login switch ticked in the settings is stored, and the next start
    // asks for the password.
    void tickingLoginMakesTheNextStartAsk()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        testhooks::onNextDialog([](QDialog *dialog) {
            auto *d = static_cast<Tfrm_Beallit *>(dialog);
            // In a fresh database the login switch starts unticked.
            QVERIFY(!d->loginBox()->isChecked());
            // A click, unlike the untouched box in the previous test, makes the stored column
            // non-null.
            d->loginBox()->click();
            d->accept();
        });
        actionOf(f.main, QStringLiteral("aBeallit"))->trigger();
        f.closeMain();
        f.main.reset();
        // The ticked switch is stored as "I".
        QCOMPARE(testenv::storedValue(f.dbPath(), QStringLiteral("SELECT vanbelep FROM beallit")).toString(),
                 QStringLiteral("I"));

        // The settings record is cleared so that the next start reads the switch from the database
        // again.
        Beall() = TBeall{};
        QString asked;
        testhooks::onNextDialog([&](QDialog *d) {
            asked = d->objectName();
            d->reject();
        });
        // Cancelling the login dialog makes start return false.
        QVERIFY(!f.start());   // the login was cancelled: the program ends
        QCOMPARE(asked, QStringLiteral("frm_Login"));
    }

    void aboutAndReadme()
    {
        AppFixture f;
        f.makeDb();
        QVERIFY(f.start());
        QString version;
        testhooks::onNextDialog([&version](QDialog *d) {
            // The about dialog's title and its version label are read inside the hook, while the
            // dialog is still shown.
            QCOMPARE(d->windowTitle(), QStringLiteral("Névjegy"));
            version = d->findChild<QLabel *>(QStringLiteral("lblVerzio"))->text();
            d->accept();
        });
        actionOf(f.main, QStringLiteral("aNevjegy"))->trigger();
        QCOMPARE(version, QStringLiteral("V1.0.0.52"));

        Tfrm_Readme readme;
        // The readme window opens at 552 by 399, with a text of more than 500 characters.
        QCOMPARE(readme.size(), QSize(552, 399));
        QVERIFY(readme.viewer()->toPlainText().length() > 500);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(f.path(QStringLiteral("readme.pdf")));
        // Printing to a PDF file must give at least one page, carry the document name, and produce
        // a file larger than 1000 bytes.
        QVERIFY(readme.printTo(&printer) >= 1);
        QCOMPARE(printer.docName(), QStringLiteral("Felhasználói szerződés"));
        QVERIFY(QFileInfo(f.path(QStringLiteral("readme.pdf"))).size() > 1000);
    }
};

// QTEST_MAIN creates the application object and runs the test slots. The moc file included below
// is needed because classes with Q_OBJECT are declared in this file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
