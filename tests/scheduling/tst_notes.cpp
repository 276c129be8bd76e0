// The note pad: the notes window, the note editor and the text search,
// driven through the real main window over a database written the way an
// existing installation writes it (Windows-1250 texts, empty and NULL
// categories).

#include "tests/scheduling/editorfixture.h"

#include "scheduling/entries.h"
#include "scheduling/noteeditor.h"
#include "scheduling/notes.h"
#include "scheduling/notesearch.h"

#include "app/helpers/datagrid.h"
#include "app/helpers/datagridsorter.h"
#include "app/helpers/datefield.h"
#include "app/helpers/listheader.h"
#include "app/modules.h"
#include "output/report.h"
#include "app/reportoutputdialog.h"

#include "db/codec.h"
#include "db/recordset.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>

#include <csignal>
#include <sys/resource.h>

using editortest::dbRows;
using editortest::dbValue;

namespace {

// Six notes cover a category that is empty, one that is NULL, one with a doubled quote, a NULL
// text (note 5), and a text with a real CR LF. The raw string is broken off and joined with "\r\n"
// to put that CR LF into the SQL.
const char *const kNotes = R"(
INSERT INTO jegyzet (jegyzet, datum, kategoria, rovid, szoveg) VALUES
 (1, '2026-03-01', 'munka', 'Árajánlat', 'Az árvíztűrő tükörfúrógép ára'),
 (2, '2026-01-15', 'otthon', 'Bevásárlás', 'tej, kenyér)" "\r\n" R"(alma'),
 (3, '2026-02-10', '', 'Ötlet', 'Árvíz után'),
 (4, '2026-02-20', NULL, 'Cseréld ki', 'a 100% biztos_tipp'),
 (5, '2026-01-01', 'munka', 'Határidő', NULL),
 (6, '2026-04-01', 'o''neill', 'Idézőjel', 'x');
)";

// The ids are read by field name in list order, so comparisons check both which notes are listed
// and their order.
QList<int> listedIds(const zdb::RecordSet *rs)
{
    QList<int> ids;
    for (int r = 0; r < rs->recordCount(); ++r)
        ids << rs->valueAt(r, QStringLiteral("jegyzet")).toInt();
    return ids;
}

// Column 0 of the category set is the category text. The empty and NULL categories both come back
// as an empty string.
QStringList categoryRows(const zdb::RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->textAt(r, 0);
    return out;
}

QStringList captions(const QList<QAction *> &actions)
{
    QStringList out;
    // Separators become "-" so that toolbar and menu layouts compare as one string list.
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class TestNotes : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

    // The window is opened through the main window's action. A null result means the open failed,
    // and the tests then print the last message shown.
    Tfrm_Jegyzetek *open() { return openListWindow<Tfrm_Jegyzetek>(f->main.get(), "aJegyzetek"); }
    static void chooseCategory(Tfrm_Jegyzetek *w, const QString &category)
    {
        // Moving the category record set chooses the category. The grid is then synced to it, as a
        // click on the grid would leave it.
        QVERIFY(w->categories()->locate(QStringLiteral("kategoria"), category));
        w->categoryGrid()->syncFromRecordSet();
    }
    // Answers the next note editor like a user and presses OK or Mégsem.
    static void answerEditor(std::function<void(Tfrm_Jegyzet *)> fill, bool ok = true)
    {
        // The hook holds only for the next dialog. It must be set before the action that opens the
        // editor, and it runs while the editor is shown. A failed QVERIFY inside it returns only
        // from the lambda.
        testhooks::onNextDialog([fill, ok](QDialog *d) {
            auto *e = qobject_cast<Tfrm_Jegyzet *>(d);
            QVERIFY(e);
            fill(e);
            (ok ? e->aElfogad : e->aBezar)->trigger();
        });
    }
    static void typeCategory(Tfrm_Jegyzet *e, const QString &text)
    {
        QLineEdit *edit = e->categoryBox()->lineEdit();
        // Selecting all first makes the typed text replace what the drop-down showed, not add to
        // it.
        edit->selectAll();
        typeInto(edit, text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initAppTests();
        RegisterSchedulingWindows();
    }
    void init()
    {
        // Each test gets a fresh fixture and database with the six notes, so rows one test inserts
        // or deletes do not reach the next.
        f = std::make_unique<AppFixture>();
        f->makeDb(QString::fromUtf8(kNotes));
        QVERIFY(f->start());
        f->main->resize(1000, 700);
        f->main->show();
        f->main->activateWindow();
        // Waiting until the main window is active lets the key clicks and typing in later tests
        // reach their widgets.
        QVERIFY(QTest::qWaitForWindowActive(f->main.get()));
    }
    void cleanup()
    {
        // The report hook set by a test captures that test's locals by reference. It is cleared
        // before they are gone and before the fixture is torn down.
        zrep::setShowReportHook({});
        f.reset();
    }

    void opensOnEveryNoteByDate()
    {
        QVERIFY(actionOf(f->main, QStringLiteral("aJegyzetek"))->isEnabled());
        QVERIFY(actionOf(f->main, QStringLiteral("aTrJegyzet"))->isEnabled());
        Tfrm_Jegyzetek *w = open();
        QVERIFY2(w, qPrintable(testhooks::lastMessage().text));
        // The settings flag records that the notes window is open. It is checked again after the
        // close.
        QVERIFY(Beall().NotesWindowOpen);
        QCOMPARE(w->windowTitle(), QStringLiteral("Jegyzettömb"));
        QCOMPARE(w->header()->title(), QStringLiteral("Jegyzetek"));
        QCOMPARE(w->header()->sortText(), QStringLiteral("sorrend\ndátum szerint"));
        // Empty and NULL categories are one "none"; the empty entry leads.
        QCOMPARE(categoryRows(w->categories()), (QStringList{QString(), QStringLiteral("munka"),
                                                             QStringLiteral("o'neill"), QStringLiteral("otthon")}));
        // The notes are listed by ascending datum.
        QCOMPARE(listedIds(w->notes()), (QList<int>{5, 2, 3, 4, 1, 6}));
        QCOMPARE(captions(w->toolBar()->actions()),
                 (QStringList{"Új jegyzet", "Szerkeszt", "Töröl", "-", "Keresés", "-", "Bezár"}));
        std::unique_ptr<QMenu> popup(w->grid()->createPopupMenu());
        QCOMPARE(captions(popup->actions()), (QStringList{"Új jegyzet", "Szerkeszt", "Töröl", "-", "Keresés", "-", "Bezár"}));
        QCOMPARE(w->aUj->shortcut(), QKeySequence(Qt::Key_Insert));
        QCOMPARE(w->aKeres->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        // The text pane shows the current note's text in a fixed-pitch font.
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 5);
        QCOMPARE(w->textPane()->toPlainText(), QString());
        w->notes()->locate(QStringLiteral("jegyzet"), 1);
        QCOMPARE(w->textPane()->toPlainText(), QStringLiteral("Az árvíztűrő tükörfúrógép ára"));
        QVERIFY(QFontInfo(w->textPane()->font()).fixedPitch());

        // A second command brings the same window forward.
        actionOf(f->main, QStringLiteral("aJegyzetek"))->trigger();
        // The second trigger adds no window. The one MDI subwindow is the same notes window.
        QCOMPARE(f->main->mdiArea()->subWindowList().size(), 1);
        w->aBezar->trigger();
        // The close only schedules deletion. Flushing the deferred deletes destroys the window, so
        // the flag below is read after it has been cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Beall().NotesWindowOpen);
    }

    // Categories with accents and in either case list as a file lists them,
    // on either engine: by the accent- and case-folded key, ties by the text.
    void categoriesInTheFoldedOrder()
    {
        // These inserts go into the database file before the window opens, so the first read of
        // the categories already holds them.
        testenv::execSql(f->dbPath(), QStringLiteral(
            "INSERT INTO jegyzet (jegyzet, datum, kategoria, rovid) VALUES "
            "(7, '2026-05-01', 'Ügyek', 'a'), (8, '2026-05-01', 'ügy', 'b'), (9, '2026-05-01', 'Alma', 'c'), "
            "(10, '2026-05-01', 'Álom', 'd'), (11, '2026-05-01', 'alma', 'e'), (12, '2026-05-01', 'Zebra', 'f'), "
            "(13, '2026-05-01', 'Őr', 'g'), (14, '2026-05-01', 'Ö', 'h');"));
        // "" leads. "Alma" and "alma" fold alike, and the tie is broken by the text. "Ö" folds
        // shorter than "o'neill", which in turn sorts before "Őr", and "ügy" before "Ügyek".
        const QStringList expected{"", "Alma", "alma", "Álom", "munka", "Ö", "o'neill", "Őr", "otthon", "ügy", "Ügyek", "Zebra"};
        Tfrm_Jegyzetek *w = open();
        QVERIFY2(w, qPrintable(testhooks::lastMessage().text));
        QCOMPARE(categoryRows(w->categories()), expected);
        // The editor's drop-down holds the same list.
        QStringList offered;
        // The editor is only inspected: every drop-down item is collected and the dialog is
        // cancelled.
        answerEditor([&offered](Tfrm_Jegyzet *e) {
            for (int i = 0; i < e->categoryBox()->count(); ++i)
                offered << e->categoryBox()->itemText(i);
        }, false);
        w->aUj->trigger();
        QCOMPARE(offered, expected);
    }

    void categoryFilterKeepsTheNoteWhereListed()
    {
        Tfrm_Jegyzetek *w = open();
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 1));
        chooseCategory(w, QStringLiteral("munka"));
        // Under "munka" only notes 5 and 1 remain, still in date order. Note 1 stays current
        // because it is among them.
        QCOMPARE(listedIds(w->notes()), (QList<int>{5, 1}));
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 1);
        chooseCategory(w, QStringLiteral("o'neill"));
        // The quote in "o'neill" must match as it is.
        QCOMPARE(listedIds(w->notes()), QList<int>{6});
        // The category is a bound value, never part of the filter's text.
        QCOMPARE(w->notes()->filter(), QStringLiteral("kategoria=?"));
        QCOMPARE(w->notes()->filterParams(), QVariantList{QStringLiteral("o'neill")});
        // The sort survives the filter, and the empty category lists all again.
        chooseCategory(w, QString());
        QCOMPARE(listedIds(w->notes()).size(), 6);
        // Clearing the filter lists all six notes again and keeps note 6, the last one shown, as
        // current.
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 6);
    }

    void titleClickSortsByShortTitleAndSearchFollows()
    {
        Tfrm_Jegyzetek *w = open();
        chooseCategory(w, QStringLiteral("munka"));
        // A header click is simulated by emitting the grid's signal for the rovid column.
        Q_EMIT w->grid()->titleClicked(w->grid()->columnOfField(QStringLiteral("rovid")));
        QCOMPARE(w->notes()->order(), QStringLiteral("rovid"));
        // The raw field, no sort key: "Határidő" before "Árajánlat".
        QCOMPARE(listedIds(w->notes()), (QList<int>{5, 1}));
        QCOMPARE(w->header()->sortText(), QStringLiteral("sorrend\nrövid szerint"));
        QCOMPARE(w->sorter()->sortField(), QStringLiteral("rovid"));
        const auto cellColour = [w](int column) {
            return w->grid()->model()->index(0, column).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        // The sorted column gets the palette's Button colour, and the others keep Base.
        QCOMPARE(cellColour(1), QGuiApplication::palette().color(QPalette::Button));
        QCOMPARE(cellColour(0), QGuiApplication::palette().color(QPalette::Base));
        typeInto(w->header()->searchBox(), QStringLiteral("ÁRA"));
        // Typing "ÁRA" in the header search moves to note 1 ("Árajánlat"), so this search matches
        // accented letters regardless of case.
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 1);
    }

    void newNoteWithANewCategoryShowsThatCategory()
    {
        Tfrm_Jegyzetek *w = open();
        answerEditor([](Tfrm_Jegyzet *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("Jegyzet"));
            // A new note's date starts as today.
            QCOMPARE(e->dateField()->date(), QDate::currentDate());
            // The drop-down holds the categories, the empty one first.
            QCOMPARE(e->categoryBox()->count(), 4);
            QCOMPARE(e->categoryBox()->itemText(0), QString());
            typeInto(e->shortEdit(), QStringLiteral("Új ötlet"));
            typeCategory(e, QStringLiteral("Ügyek"));
            // The typed "Ügyek" is shown and stored lower-cased.
            QCOMPARE(e->categoryBox()->currentText(), QStringLiteral("ügyek"));
            e->textEditor()->setText(QStringLiteral("első sor\nmásodik"));
        });
        w->aUj->trigger();
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT kategoria FROM jegyzet WHERE jegyzet=7")), QVariant(QStringLiteral("ügyek")));
        // The editor's LF line break is stored as CR LF.
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT szoveg FROM jegyzet WHERE jegyzet=7")),
                 QVariant(QStringLiteral("első sor\r\nmásodik")));
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT datum FROM jegyzet WHERE jegyzet=7")),
                 QVariant(QDate::currentDate().toString(Qt::ISODate)));
        // After a save with a new category, that category is chosen and the list shows only the
        // new note, which is current.
        QCOMPARE(w->categories()->text(QStringLiteral("kategoria")), QStringLiteral("ügyek"));
        QCOMPARE(listedIds(w->notes()), QList<int>{7});
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 7);
    }

    void savingWithAKnownOrNoCategoryLeavesTheList()
    {
        Tfrm_Jegyzetek *w = open();
        chooseCategory(w, QStringLiteral("otthon"));
        // Typing "MUNKA" over the otthon note stores it under the existing "munka".
        answerEditor([](Tfrm_Jegyzet *e) { typeCategory(e, QStringLiteral("MUNKA")); });
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 2));
        w->aSzerkeszt->trigger();
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT kategoria FROM jegyzet WHERE jegyzet=2")), QVariant(QStringLiteral("munka")));
        // Still on "otthon": the list was not rebuilt.
        QCOMPARE(w->categories()->text(QStringLiteral("kategoria")), QStringLiteral("otthon"));
        // A known category adds no row, so the category list is not rebuilt and keeps its four
        // entries.
        QCOMPARE(w->categories()->recordCount(), 4);

        answerEditor([](Tfrm_Jegyzet *e) { typeInto(e->shortEdit(), QStringLiteral("Üres")); });
        w->aUj->trigger();
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT rovid FROM jegyzet WHERE jegyzet=7")), QVariant(QStringLiteral("Üres")));
        // A note saved with no category adds nothing either, since the empty entry is already
        // listed.
        QCOMPARE(w->categories()->recordCount(), 4);
    }

    void cancelDiscardsAndLongTextIsCut()
    {
        Tfrm_Jegyzetek *w = open();
        answerEditor([](Tfrm_Jegyzet *e) { typeInto(e->shortEdit(), QStringLiteral("Eldobott")); }, false);
        w->aUj->trigger();
        // Mégsem on a new note inserts nothing and leaves no edit open.
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT count(*) FROM jegyzet")), QVariant(6));
        QVERIFY(!w->notes()->isEditing());

        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 3));
        answerEditor([](Tfrm_Jegyzet *e) {
            typeInto(e->shortEdit(), QStringLiteral("X"));
            // The text is 5000 copies of one non-ASCII letter. This first edit is cancelled, so
            // nothing is stored.
            e->textEditor()->setText(QString(5000, QChar(0x0151)));
        }, false);
        w->aSzerkeszt->trigger();
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT rovid FROM jegyzet WHERE jegyzet=3")), QVariant(QStringLiteral("Ötlet")));

        answerEditor([](Tfrm_Jegyzet *e) { e->textEditor()->setText(QString(5000, QChar(0x0151))); });
        w->aSzerkeszt->trigger();
        // On OK the text is cut to 4096 characters, and the pane shows the cut text.
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT length(szoveg) FROM jegyzet WHERE jegyzet=3")), QVariant(4096));
        QCOMPARE(w->textPane()->toPlainText().size(), 4096);
    }

    void keysOfTheEditor()
    {
        Tfrm_Jegyzetek *w = open();
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 1));
        // Esc in the text cancels the dialog; Ctrl+Enter there stores.
        bool closed = false;
        testhooks::onNextDialog([&](QDialog *d) {
            auto *e = static_cast<Tfrm_Jegyzet *>(d);
            e->textEditor()->setFocus();
            e->textEditor()->append(QStringLiteral(" elvetve"));
            // Esc must close with Rejected even though the focus is in the multi-line editor.
            QTest::keyClick(e->textEditor(), Qt::Key_Escape);
            closed = !e->isVisible() && e->result() == QDialog::Rejected;
        });
        w->aSzerkeszt->trigger();
        QVERIFY(closed);
        testhooks::onNextDialog([&](QDialog *d) {
            auto *e = static_cast<Tfrm_Jegyzet *>(d);
            // The editor is made the active window so that the Ctrl+Return click reaches it.
            e->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(e));
            e->textEditor()->setFocus();
            e->textEditor()->append(QStringLiteral(" megtartva"));
            QTest::keyClick(e->textEditor(), Qt::Key_Return, Qt::ControlModifier);
            closed = !e->isVisible() && e->result() == QDialog::Accepted;
        });
        w->aSzerkeszt->trigger();
        QVERIFY(closed);
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT szoveg FROM jegyzet WHERE jegyzet=1")),
                 QVariant(QStringLiteral("Az árvíztűrő tükörfúrógép ára megtartva")));
    }

    void deleteAsksAndKeepsTheCategoryListed()
    {
        Tfrm_Jegyzetek *w = open();
        chooseCategory(w, QStringLiteral("otthon"));
        // The confirmation is answered no first, which must delete nothing. The yes that follows
        // deletes note 2, the only note in "otthon".
        testhooks::setNextAnswer(false);
        w->aTorol->trigger();
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Valóban töröljem a jegyzetet?"));
        QCOMPARE(testhooks::lastMessage().caption, QStringLiteral("Megerősítés"));
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT count(*) FROM jegyzet")), QVariant(6));
        testhooks::setNextAnswer(true);
        w->aTorol->trigger();
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT count(*) FROM jegyzet WHERE jegyzet=2")), QVariant(0));
        QVERIFY(w->notes()->isEmpty());
        // The now-empty category stays listed.
        QVERIFY(categoryRows(w->categories()).contains(QStringLiteral("otthon")));
        // Nothing to act on in an empty list.
        QVERIFY(!w->aSzerkeszt->isEnabled());
        QVERIFY(!w->aTorol->isEnabled());
        QVERIFY(w->aUj->isEnabled());
        QCOMPARE(w->textPane()->toPlainText(), QString());
    }

    void searchLocatesOnlyListedNotes()
    {
        Tfrm_Jegyzetek *w = open();
        chooseCategory(w, QStringLiteral("munka"));
        auto answerSearch = [](const QString &text, int row) {
            // The hook types the text, searches, picks a result row and confirms, as a user would.
            testhooks::onNextDialog([text, row](QDialog *d) {
                auto *s = qobject_cast<Tfrm_SzovegKeres *>(d);
                QVERIFY(s);
                s->searchBox()->setText(text);
                s->searchButton()->click();
                s->query()->setCurrentRow(row);
                s->confirmButton()->click();
            });
        };
        answerSearch(QStringLiteral("tükör"), 0);
        w->aKeres->trigger();
        // "tükör" is found in note 1, which is listed under "munka", so the list moves to it.
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 1);
        // "Árvíz után" is note 3, outside "munka": not found, the row stays.
        answerSearch(QStringLiteral("után"), 0);
        w->aKeres->trigger();
        QCOMPARE(w->notes()->value(QStringLiteral("jegyzet")).toInt(), 1);
        QCOMPARE(listedIds(w->notes()), (QList<int>{5, 1}));
    }

    void excerpt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("excerpt");
        QTest::addColumn<int>("boldStart");

        // In "early" the match starts at index 9. The excerpt then starts at character 0 and runs
        // 104 characters, the 4 of the match plus 100.
        const QString pre9 = QStringLiteral("123456789");
        const QString tail = QString(200, QLatin1Char('x'));
        // Found at position 10: starts at the first character, len + 100 long.
        QTest::newRow("early") << pre9 + QStringLiteral("alma") + tail << QStringLiteral("alma")
                               << (pre9 + QStringLiteral("alma") + tail).left(104) << 9;
        // In "middle" the match starts at 120. The excerpt starts 50 characters earlier, at 70,
        // and ends 50 after the match, so the bold part starts at 50. The search ignores case.
        const QString pre120 = QString(120, QLatin1Char('y'));
        QTest::newRow("middle") << pre120 + QStringLiteral("Alma") + tail << QStringLiteral("aLMA")
                                << QString(50, QLatin1Char('y')) + QStringLiteral("Alma") + QString(50, QLatin1Char('x'))
                                << 50;
        QTest::newRow("end of text") << QStringLiteral("ab alma") << QStringLiteral("alma") << QStringLiteral("ab alma") << 3;
        // Accented letters compare without case too.
        QTest::newRow("accents") << QStringLiteral("Az ÁRVÍZTŰRŐ gép") << QStringLiteral("árvíztűrő")
                                 << QStringLiteral("Az ÁRVÍZTŰRŐ gép") << 3;
        // "ß" upper-cased is "SS": a length-changing comparison would put the
        // excerpt and the bold four characters off.
        const QString sharp = QString(60, QChar(0x00DF)) + QStringLiteral("alma") + QString(60, QLatin1Char('z'));
        // The 60 characters of ß are cut to 50 before the match, just as the plain letters are in
        // "middle".
        QTest::newRow("sharp s") << sharp << QStringLiteral("ALMA")
                                 << QString(50, QChar(0x00DF)) + QStringLiteral("alma") + QString(50, QLatin1Char('z')) << 50;
        // A wildcard match LIKE found but the text does not hold literally.
        QTest::newRow("wildcard") << QStringLiteral("a 100 biztos") << QStringLiteral("1%z")
                                  << QStringLiteral("a 100 biztos") << -1;
    }
    void excerpt()
    {
        QFETCH(QString, text);
        QFETCH(QString, searched);
        QFETCH(QString, excerpt);
        QFETCH(int, boldStart);
        const NoteExcerpt e = MakeNoteExcerpt(text, searched);
        QCOMPARE(e.text, excerpt);
        QCOMPARE(e.boldStart, boldStart);
        // The bold span must hold the searched text itself, compared after case-folding.
        if (boldStart >= 0)
            QCOMPARE(e.text.mid(e.boldStart, e.boldLength).toCaseFolded(), searched.toCaseFolded());
    }

    void searchDialogFollowsLike()
    {
        // The dialog is built directly and its text box starts with the text it was given.
        Tfrm_SzovegKeres s(QStringLiteral("elő"));
        QCOMPARE(s.windowTitle(), QStringLiteral("Szöveg keresés"));
        QCOMPARE(s.searchBox()->text(), QStringLiteral("elő"));
        // Confirming before any search: 0 (nothing chosen).
        QCOMPARE(s.chosenId(), 0);

        auto found = [&](const QString &text) {
            s.searchBox()->setText(text);
            s.search();
            return listedIds(s.query());
        };
        // "%" matches every note whose text is not NULL, so note 5 is missing. The results come in
        // id order.
        QCOMPARE(found(QStringLiteral("%")), (QList<int>{1, 2, 3, 4, 6}));
        QCOMPARE(found(QStringLiteral("100%")), QList<int>{4});
        // Note 4's text, "a 100% biztos_tipp", is the only one holding "s", any one character,
        // then "tipp".
        QCOMPARE(found(QStringLiteral("s_tipp")), QList<int>{4});   // "_" stands for any one character
        QCOMPARE(found(QStringLiteral("TEJ, KENY")), QList<int>{2});   // ASCII letters ignore case
        QCOMPARE(found(QStringLiteral("nincs ilyen")), QList<int>{});
        QCOMPARE(s.chosenId(), 0);
        QCOMPARE(s.excerptPane()->toPlainText(), QString());

        QCOMPARE(found(QStringLiteral("tükör")), QList<int>{1});
        // A search with a single result makes that result the chosen id.
        QCOMPARE(s.chosenId(), 1);
        QCOMPARE(s.excerptPane()->toPlainText(), QStringLiteral("Az árvíztűrő tükörfúrógép ára"));
        // Only the match is bold.
        QTextCursor c(s.excerptPane()->document());
        // The excerpt is "Az árvíztűrő tükörfúrógép ára", and "tükör" takes characters 13 to 17.
        // The character before position 14 is the "t" of "tükör". Positions 5 and 20 fall in the
        // words before and after it.
        c.setPosition(14);   // inside "tükör"
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        c.setPosition(5);
        QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
        c.setPosition(20);
        QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
    }

    // A backslash in the searched text is a backslash, on either engine;
    // only "%" and "_" stand for other characters.
    void searchBackslashAsWritten()
    {
        // The doubled backslashes in the C++ literal put single backslashes into the SQL text.
        testenv::execSql(f->dbPath(), QStringLiteral(
            "INSERT INTO jegyzet (jegyzet, datum, kategoria, rovid, szoveg) VALUES "
            "(7, '2026-05-01', 'munka', 'Mentés', 'Mentve ide: C:\\Temp\\jelentés.txt');"));
        Tfrm_SzovegKeres s(QString{});
        auto found = [&](const QString &text) {
            s.searchBox()->setText(text);
            s.search();
            return listedIds(s.query());
        };
        QCOMPARE(found(QStringLiteral("C:\\Temp")), QList<int>{7});
        // The lower-case path matches as well, so case is ignored around the backslashes too.
        QCOMPARE(found(QStringLiteral("c:\\temp\\jel")), QList<int>{7});
        QCOMPARE(found(QStringLiteral("\\%")), QList<int>{7});   // a backslash, then anything: not the "100%" note
        QCOMPARE(found(QStringLiteral("\\_")), QList<int>{7});   // a backslash, then any one character
    }

    void searchNotesResults()
    {
        // Closing without confirming.
        testhooks::onNextDialog([](QDialog *d) { static_cast<Tfrm_SzovegKeres *>(d)->closeButton()->click(); });
        // SearchNotes gives -1 when the dialog is closed, 0 when it is confirmed with nothing
        // chosen, and otherwise the id of the activated result.
        QCOMPARE(SearchNotes(QString()), -1);
        testhooks::onNextDialog([](QDialog *d) { static_cast<Tfrm_SzovegKeres *>(d)->confirmButton()->click(); });
        QCOMPARE(SearchNotes(QString()), 0);
        testhooks::onNextDialog([](QDialog *d) {
            auto *s = static_cast<Tfrm_SzovegKeres *>(d);
            QCOMPARE(s->searchBox()->text(), QStringLiteral("alma"));
            s->search();
            Q_EMIT s->results()->activated();
        });
        // "alma" is in the text of note 2 only, on the line after its CR LF.
        QCOMPARE(SearchNotes(QStringLiteral("alma")), 2);
    }

    void editorFilesRoundTrip()
    {
        Tfrm_Jegyzetek *w = open();
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 1));
        const QString bom = f->path(QStringLiteral("bom.txt"));
        const QString utf8 = f->path(QStringLiteral("utf8.txt"));
        const QString ansi = f->path(QStringLiteral("ansi.txt"));
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // The same two lines are written four ways. The first file has a byte prefix before UTF-8
        // with CR LF. The second is UTF-8 with a bare LF. The third is Windows-1250 through
        // toCp1250. The fourth is the string's UTF-16 code units in host byte order after a
        // two-byte prefix.
        write(bom, QByteArray("\xEF\xBB\xBF") + QStringLiteral("Őszi árvíz\r\nkettő").toUtf8());
        write(utf8, QStringLiteral("Őszi árvíz\nkettő").toUtf8());
        write(ansi, zdb::toCp1250(u"Őszi árvíz\r\nkettő"));
        const QString utf16 = f->path(QStringLiteral("utf16.txt"));
        const QString utf16Text = QStringLiteral("Őszi árvíz\r\nkettő");
        write(utf16, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2));

        QStringList loaded;
        const QString saved = f->path(QStringLiteral("mentett"));
        answerEditor([&](Tfrm_Jegyzet *e) {
            for (const QString &path : {bom, utf8, ansi, utf16}) {
                testhooks::setNextFileName(path);
                e->aMegnyit->trigger();
                // Each loaded text is brought to CR LF breaks before comparing, so the file with
                // LF breaks compares equal too.
                loaded << DescriptionEditor::withCrLf(e->textEditor()->text());
            }
            // Saving adds ".txt", writes Windows-1250 with CR LF.
            e->textEditor()->setText(QStringLiteral("első\nárvíztűrő"));
            testhooks::setNextFileName(saved);
            e->aMent->trigger();
        }, false);
        w->aSzerkeszt->trigger();
        QCOMPARE(loaded.size(), 4);
        for (const QString &text : loaded)
            QCOMPARE(text, QStringLiteral("Őszi árvíz\r\nkettő"));
        QCOMPARE(testenv::fileBytes(saved + QStringLiteral(".txt")), zdb::toCp1250(u"első\r\nárvíztűrő"));
        // Neither loading nor saving touched the note.
        QCOMPARE(dbValue(f->dbPath(), QStringLiteral("SELECT szoveg FROM jegyzet WHERE jegyzet=1")),
                 QVariant(QStringLiteral("Az árvíztűrő tükörfúrógép ára")));
    }

    void failedSaveKeepsTheOldFileAndSaysSo()
    {
        Tfrm_Jegyzetek *w = open();
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 1));
        const QString old = f->path(QStringLiteral("regi.txt"));
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("régi tartalom");
        file.close();
        testhooks::clearMessages();
        answerEditor([&](Tfrm_Jegyzet *e) {
            e->textEditor()->setText(QString(3000, QLatin1Char('y')));
            // The disk takes no more than 100 bytes per file (as a full disk
            // would): the write fails part way.
            struct rlimit before;
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
            struct rlimit small = before;
            small.rlim_cur = 100;
            const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            testhooks::setNextFileName(old);
            e->aMent->trigger();
            setrlimit(RLIMIT_FSIZE, &before);
            signal(SIGXFSZ, oldHandler);
            // A file that is not there cannot be loaded; the text stays.
            testhooks::setNextFileName(f->path(QStringLiteral("nincs.txt")));
            e->aMegnyit->trigger();
            // Loading a missing file fails and keeps the 3000 characters in the editor.
            QCOMPARE(e->textEditor()->text().size(), 3000);
        }, false);
        w->aSzerkeszt->trigger();
        QCOMPARE(testenv::fileBytes(old), QByteArray("régi tartalom"));
        // Only regi.txt may be left in the folder after the failed save, with its old bytes.
        QCOMPARE(QDir(f->path(QString())).entryList({QStringLiteral("regi*")}, QDir::Files), QStringList{"regi.txt"});
        const QList<testhooks::ShownMessage> shown = testhooks::shownMessages();
        // Two messages: the failed save names regi.txt, and the failed load names nincs.txt.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).text.contains(QStringLiteral("regi.txt")));
        QVERIFY(shown.at(1).text.contains(QStringLiteral("nincs.txt")));
    }

    // "Mentés file-ba" adds ".txt" after the dialog: the dialog never saw that
    // name, so replacing an existing file of it is asked first. A file that is
    // broken UTF-8 is not loaded garbled: the message names its line.
    void savingOverAFileWithTheAddedExtensionAsks()
    {
        Tfrm_Jegyzetek *w = open();
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 1));
        const QString level = f->path(QStringLiteral("level"));
        QFile file(level + QStringLiteral(".txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("régi");
        file.close();
        const QString broken = f->path(QStringLiteral("hibas.txt"));
        QFile bad(broken);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QStringLiteral("első sor árvíz\nmásodik\n").toUtf8() + "harmadik \xF5\n");
        bad.close();
        testhooks::clearMessages();
        answerEditor([&](Tfrm_Jegyzet *e) {
            e->textEditor()->setText(QStringLiteral("új"));
            testhooks::setNextFileName(level);
            // The overwrite question is answered no first, and the old bytes stay. Then it is
            // answered yes, and the file is replaced.
            testhooks::setNextAnswer(false);
            e->aMent->trigger();
            QCOMPARE(testenv::fileBytes(level + QStringLiteral(".txt")), QByteArray("régi"));
            testhooks::setNextFileName(level);
            testhooks::setNextAnswer(true);
            e->aMent->trigger();
            QCOMPARE(testenv::fileBytes(level + QStringLiteral(".txt")), QByteArray("\xFAj"));
            // The third line of this file ends with a byte that makes the file invalid UTF-8, so
            // the load must fail and keep "új".
            testhooks::setNextFileName(broken);
            e->aMegnyit->trigger();
            QCOMPARE(e->textEditor()->text(), QStringLiteral("új"));
        }, false);
        w->aSzerkeszt->trigger();
        const QList<testhooks::ShownMessage> shown = testhooks::shownMessages();
        // Two questions about level.txt come first, then one error that names the third line.
        QCOMPARE(shown.size(), 3);
        for (int i : {0, 1}) {
            QCOMPARE(shown.at(i).icon, QStringLiteral("question"));
            QVERIFY2(shown.at(i).text.contains(QStringLiteral("level.txt")), qPrintable(shown.at(i).text));
        }
        QCOMPARE(shown.at(2).icon, QStringLiteral("error"));
        QVERIFY2(shown.at(2).text.contains(QStringLiteral("3. sor")), qPrintable(shown.at(2).text));
    }

    void printingWithoutAPrinterSaysSo()
    {
        // The test runs only where no default printer exists.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a printer is installed here");
        Tfrm_Jegyzetek *w = open();
        QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 1));
        testhooks::clearMessages();
        answerEditor([](Tfrm_Jegyzet *e) { e->aNyomtat->trigger(); }, false);
        w->aSzerkeszt->trigger();
        QCOMPARE(testhooks::shownMessages().size(), 1);
        QVERIFY(testhooks::lastMessage().text.contains(QStringLiteral("nyomtató")));
    }

    void mainWindowCommandsActOnTheNotes()
    {
        // The main window's module commands are registered here, as this test needs them.
        RegisterModules();
        Tfrm_Jegyzetek *w = open();
        QVERIFY(f->main->activeListWindow());
        QCOMPARE(f->main->activeListWindow()->childKind(), int(KindNotes));
        testhooks::clearMessages();
        actionOf(f->main, QStringLiteral("aEmil"))->trigger();
        // With the notes window active, the e-mail command finds no client and says so.
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Nincs elérhető ügyfél"));

        QString title;
        QStringList printed;
        // The hook records the report's title and the first page's texts instead of showing the
        // report. It captures title and printed by reference, and cleanup clears it.
        zrep::setShowReportHook([&](const zrep::ReportLayout &l, bool) {
            title = l.title();
            for (const zrep::ReportText &t : l.pages().value(0).texts)
                printed << t.text;
        });
        chooseCategory(w, QStringLiteral("munka"));
        // Printing the list prints only what the "munka" filter shows.
        actionOf(f->main, QStringLiteral("aNyomtatKep"))->trigger();
        QCOMPARE(title, QStringLiteral("Jegyzetek"));
        // The list as filtered: the notes of "munka" only.
        QVERIFY(printed.contains(QStringLiteral("Határidő")));
        QVERIFY(printed.contains(QStringLiteral("Árajánlat")));
        QVERIFY(!printed.contains(QStringLiteral("Bevásárlás")));

        // "Adatlap" on the current note, "Adatlap lista" on every note of the list.
        for (const bool all : {false, true}) {
            testhooks::onNextDialog([](QDialog *d) {
                auto *choice = qobject_cast<Tfrm_NyomtatasTipus *>(d);
                QVERIFY(choice);
                // The print-type choice 0 is accepted for both commands.
                choice->setChoice(0);
                d->accept();
            });
            printed.clear();
            QVERIFY(w->notes()->locate(QStringLiteral("jegyzet"), 5));
            actionOf(f->main, all ? QStringLiteral("aReszletes") : QStringLiteral("aAdatlap"))->trigger();
            QVERIFY(printed.join(QLatin1Char(' ')).contains(QStringLiteral("Határidő")));
            // Only the list command ("aReszletes") also prints note 1, the other "munka" note.
            // Neither command prints the "otthon" note.
            QCOMPARE(printed.join(QLatin1Char(' ')).contains(QStringLiteral("Árajánlat")), all);
            QVERIFY(!printed.join(QLatin1Char(' ')).contains(QStringLiteral("Bevásárlás")));
        }
    }
};

QTEST_MAIN(TestNotes)
#include "tst_notes.moc"
