// The product list window and its editor, driven through the real main window.

#include "tests/masterdata/masterfixture.h"

#include "masterdata/producteditor.h"
#include "masterdata/productlist.h"
#include "app/helpers/descriptioneditor.h"

#include "app/helpers/datagrid.h"
#include "app/helpers/datagridsorter.h"
#include "app/helpers/listheader.h"
#include "db/recordset.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Five products: one with a stale sort key, one without comment flag, one
// without identifier, one whose note another program stored longer than its
// column; tasks and calendar entries copy the names of products 3 and 5.
const char *const kProducts = R"(
INSERT INTO termek (termek, cikkszam, termek_nev, kategoria, megjegyzes, vanmegj, termek_nevs, kategorias) VALUES
 (1, 'A-1', 'Alma', 'Festék', NULL, 'N', 'ALMA', 'FESTEK'),
 (2, 'B-2', 'Körte', 'Szerszám', NULL, 'N', 'REGI KULCS', 'SZERSZAM'),
 (3, 'C-3', 'Kalapács', '', NULL, 'I', 'KALAPACS', ''),
 (0, 'D-4', 'Dió', NULL, NULL, NULL, 'DIO', NULL),
 (5, 'E-5', 'Eper', 'Élelmiszer', '%1', 'N', 'EPER', 'ELELMISZER');
INSERT INTO dolog3 (dolog3, datum, rovid, termek, termek_nev, kesz) VALUES
 (1, '2026-01-05', 'a', 3, 'Kalapács', 'N'), (2, '2026-01-05', 'b', 5, 'Eper', 'N');
INSERT INTO dolog1 (dolog1, datum, datumstr, rovid, termek, termek_nev) VALUES
 (1, '2026-01-05', '20260105', 'c', 3, 'Kalapács');
)";

// The over-long note: a server refuses one longer than its column, so
// there it fills the column.
int longNote()
{
    // The same length builds product 5's note in productRows and is compared with
    // length(megjegyzes) in the edit test, so the row and its check always agree on either engine.
    return testenv::onServer() ? 255 : 300;
}

// QString::arg fills the script's only marker, %1, which is product 5's megjegyzes, with
// longNote() copies of 'x'.
QString productRows()
{
    return QString::fromUtf8(kProducts).arg(QString(longNote(), QLatin1Char('x')));
}

} // namespace

// init rebuilds the five-row database before every test and cleanup releases it after, so no test
// sees rows changed by another. Every window is reached through the main window's action named
// "aTermek", as a user would open it.
class TestProducts : public QObject
{
    Q_OBJECT

    MasterFixture m;

    // Opens the product list by its main-window action and returns it as the product list type,
    // which each test checks or uses at once.
    Tfrm_Termek *open() { return openListWindow<Tfrm_Termek>(m.f->main.get(), "aTermek"); }
    // Turns a single stored value into text, so counts, lengths and flags compare against string
    // literals.
    QString storedText(const QString &sql) const { return m.stored(sql).toString(); }

private Q_SLOTS:
    void initTestCase() { initMasterTests(); }
    void init() { m.start(productRows()); }
    void cleanup() { m.f.reset(); }

    // The list must open on cikkszam order, with the header, the table order and the shaded grid
    // column all naming that same field.
    void opensSortedByArticleNumber()
    {
        QVERIFY(actionOf(m.f->main, QStringLiteral("aTermek"))->isEnabled());
        Tfrm_Termek *w = open();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("frm_Termek"));
        QCOMPARE(w->childKind(), 3);
        QVERIFY(Beall().ProductWindowOpen);
        QCOMPARE(w->header()->sortText(), QStringLiteral("sorrend\ncikkszám szerint"));
        QCOMPARE(w->table()->order(), QStringLiteral("cikkszam"));
        // The shaded column is the grid column showing cikkszam, the field the table is ordered
        // by.
        QCOMPARE(w->grid()->recordSetModel()->shadedColumn(), w->grid()->columnOfField(QStringLiteral("cikkszam")));
        QCOMPARE(actionTexts(w->toolBar()->actions()),
                 (QStringList{"Új termék", "Szerkeszt", "Töröl", "-", "Feladatok", "Naptár", "-", "Megjegyzés", "-", "Bezár"}));
        auto *newButton = qobject_cast<QToolButton *>(w->toolBar()->widgetForAction(w->aUj));
        QVERIFY(newButton && newButton->menu());
        QCOMPARE(actionTexts(newButton->menu()->actions()), (QStringList{"Új termék", "Termékek betöltése"}));
        // The popup carries the toolbar's entries plus the two creating ones, each placed after
        // Feladatok and Naptár.
        QCOMPARE(actionTexts(w->grid()->popupActions()),
                 (QStringList{"Új termék", "Szerkeszt", "Töröl", "-", "Feladatok", "Új feladat", "-", "Naptár",
                              "Új naptár bejegyzés", "-", "Megjegyzés", "-", "Bezár"}));
        // The comment action is bound to Ctrl+N and its tooltip differs from its toolbar caption.
        QCOMPARE(w->linked.aMegjegyzes->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(w->linked.aMegjegyzes->toolTip(), QStringLiteral("Megjegyzések"));

        // A title click sorts by the sort key: Élelmiszer with the E's.
        w->sorter()->sortByColumn(w->grid()->columnOfField(QStringLiteral("kategoria")), true);
        // The displayed field kategoria is ordered through its key field kategorias, so folded
        // keys decide: ELELMISZER before FESTEK before SZERSZAM, and product 3's '' and product
        // 0's NULL key come first.
        QCOMPARE(w->table()->order(), QStringLiteral("kategorias"));
        QStringList cats;
        for (int r = 0; r < w->table()->recordCount(); ++r)
            cats << w->table()->textAt(r, w->table()->fieldIndex(QStringLiteral("kategoria")));
        QCOMPARE(cats, (QStringList{"", "", "Élelmiszer", "Festék", "Szerszám"}));

        w->aBezar->trigger();
        // The open flag is checked only after posted deferred deletions have been delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Beall().ProductWindowOpen);
    }

    // The editor opened by aUj shows the category list, takes typed values and, once accepted,
    // stores a new product with its derived fields.
    void newProductTypedInCapitalsWithItsCategories()
    {
        Tfrm_Termek *w = open();
        QStringList categories;
        // The callback is registered before aUj is triggered, and it runs while the editor is
        // open.
        answerDialog<Tfrm_Termek_Szerkeszt>([&](Tfrm_Termek_Szerkeszt *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Termék szerkesztés"));
            for (int i = 0; i < d->kategoria()->count(); ++i)
                categories << d->kategoria()->itemText(i);
            QVERIFY(d->cikkszam()->text().isEmpty());
            d->cikkszam()->setFocus();
            // Real key events go through the field's own handling, so "abc-12" is stored as
            // "ABC-12", as the WHERE clause below expects.
            QTest::keyClicks(d->cikkszam(), QStringLiteral("abc-12"));
            typeInto(d->termekNev(), QStringLiteral("Árvíztűrő tükörfúrógép"));
            d->kategoria()->setEditText(QStringLiteral("Új kategória"));
            d->accept();
        });
        w->aUj->trigger();
        // NULL and '' give one empty entry.
        QCOMPARE(categories, (QStringList{"", "Élelmiszer", "Festék", "Szerszám"}));   // the lists' order
        // Five rows plus the new one make six, and the new identifier is 6, one past the highest
        // existing identifier 5.
        QCOMPARE(m.count(QStringLiteral("termek")), 6);
        const QString where = QStringLiteral(" FROM termek WHERE cikkszam='ABC-12'");
        QCOMPARE(m.stored(QStringLiteral("SELECT termek") + where).toInt(), 6);
        QCOMPARE(storedText(QStringLiteral("SELECT vanmegj") + where), QStringLiteral("N"));
        // termek_nevs is the name without accents, upper-cased and kept to 20 characters:
        // ARVIZTURO (9) plus a space plus TUKORFUROG (10).
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nevs") + where), QStringLiteral("ARVIZTURO TUKORFUROG"));
        // Text typed into the combo's edit field is stored even though no product has that
        // category yet.
        QCOMPARE(storedText(QStringLiteral("SELECT kategoria") + where), QStringLiteral("Új kategória"));
        // A new product rewrites no task.
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nev FROM dolog3 WHERE dolog3=1")), QStringLiteral("Kalapács"));
    }

    // Categories with accents and in either case are offered as a file
    // orders them, on either engine: by the folded key, ties by the text.
    void categoriesInTheFoldedOrder()
    {
        // With the five base rows this makes eleven; 'Festék' repeats product 1's category and is
        // offered once, while 'festék' differs in case and is offered separately.
        testenv::execSql(m.f->dbPath(), QStringLiteral(
            "INSERT INTO termek (termek, cikkszam, termek_nev, kategoria) VALUES "
            "(6, 'F-6', 'a', 'ügy'), (7, 'G-7', 'b', 'festék'), (8, 'H-8', 'c', 'Őr'), (9, 'I-9', 'd', 'Ö'), "
            "(10, 'J-10', 'e', 'alma'), (11, 'K-11', 'f', 'Festék');"));
        Tfrm_Termek *w = open();
        QStringList categories;
        answerDialog<Tfrm_Termek_Szerkeszt>([&](Tfrm_Termek_Szerkeszt *d) {
            for (int i = 0; i < d->kategoria()->count(); ++i)
                categories << d->kategoria()->itemText(i);
            // Rejecting the editor adds nothing, so the count stays at 5 + 6 = 11.
            d->reject();
        });
        w->aUj->trigger();
        // Folded keys give ALMA, ELELMISZER, FESTEK, FESTEK, O, OR, SZERSZAM, UGY; the FESTEK tie
        // goes to the text, where 'Festék' comes before 'festék'.
        QCOMPARE(categories, (QStringList{"", "alma", "Élelmiszer", "Festék", "festék", "Ö", "Őr", "Szerszám", "ügy"}));
        QCOMPARE(m.count(QStringLiteral("termek")), 11);
    }

    void editResavesOnlyWhatTheRuleChangesAndRenames()
    {
        Tfrm_Termek *w = open();
        zdb::Table *tbl = w->table();
        // Rows follow cikkszam order, A-1 to E-5, so index 2 is C-3.
        tbl->setCurrentRow(2);   // C-3, Kalapács: the third of five
        int seenId = -1;
        answerDialog<Tfrm_Termek_Szerkeszt>([&](Tfrm_Termek_Szerkeszt *d) {
            // Read while the editor is open: after the rows are resaved, the current record is
            // still product 3.
            seenId = tbl->value(QStringLiteral("termek")).toInt();
            d->termekNev()->setText(QStringLiteral("Rock'n'Roll kalapács"));
            d->accept();
        });
        w->aSzerkeszt->trigger();
        QCOMPARE(seenId, 3);
        // The stale key, the missing flag and the missing identifier are mended...
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nevs FROM termek WHERE cikkszam='B-2'")), QStringLiteral("KORTE"));
        QCOMPARE(storedText(QStringLiteral("SELECT vanmegj FROM termek WHERE cikkszam='D-4'")), QStringLiteral("N"));
        // D-4 had identifier 0 and receives 6, one past the highest identifier 5.
        QCOMPARE(m.stored(QStringLiteral("SELECT termek FROM termek WHERE cikkszam='D-4'")).toInt(), 6);
        // ...the untouched row keeps its over-long note whole.
        QCOMPARE(storedText(QStringLiteral("SELECT length(megjegyzes) FROM termek WHERE termek=5")), QString::number(longNote()));
        // The edited product, then its copies.
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nev FROM termek WHERE termek=3")), QStringLiteral("Rock'n'Roll kalapács"));
        // Renaming product 3 rewrites termek_nev in every dolog3 and dolog1 row with termek 3,
        // while dolog3 row 2, for product 5, keeps its name.
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nev FROM dolog3 WHERE dolog3=1")), QStringLiteral("Rock'n'Roll kalapács"));
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nev FROM dolog1 WHERE dolog1=1")), QStringLiteral("Rock'n'Roll kalapács"));
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nev FROM dolog3 WHERE dolog3=2")), QStringLiteral("Eper"));
        // After the saves the cursor is still on product 3.
        QCOMPARE(tbl->value(QStringLiteral("termek")).toInt(), 3);

        // Nothing left to mend: "Mégsem" still refreshes the copies.
        QCOMPARE(w->resaveProducts(), 0);
        // A stale copy is written straight into the database, so the rejected edit below must be
        // the one that rewrites it.
        testenv::execSql(m.f->dbPath(), QStringLiteral("UPDATE dolog3 SET termek_nev='régi' WHERE dolog3=1"));
        answerDialog<Tfrm_Termek_Szerkeszt>([](Tfrm_Termek_Szerkeszt *d) { d->reject(); });
        w->aSzerkeszt->trigger();
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nev FROM dolog3 WHERE dolog3=1")), QStringLiteral("Rock'n'Roll kalapács"));
    }

    void failedResaveIsReportedAndRolledBack()
    {
        // The trigger makes every update of row D-4 fail with 'tiltott sor': in plpgsql on
        // PostgreSQL, and with RAISE(ABORT) on SQLite.
        testenv::execSql(m.f->dbPath(),
                         testenv::onServer()
                             ? QStringLiteral("CREATE FUNCTION tilt() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                              "IF NEW.cikkszam = 'D-4' THEN RAISE EXCEPTION 'tiltott sor'; END IF; RETURN NEW; END $$; "
                                              "CREATE TRIGGER tilt BEFORE UPDATE ON termek FOR EACH ROW EXECUTE FUNCTION tilt();")
                             : QStringLiteral("CREATE TRIGGER tilt BEFORE UPDATE ON termek WHEN NEW.cikkszam='D-4' "
                                              "BEGIN SELECT RAISE(ABORT, 'tiltott sor'); END;"));
        Tfrm_Termek *w = open();
        // Row 0 is A-1; the cursor must be back there after the failure.
        w->table()->setCurrentRow(0);
        testhooks::clearMessages();
        w->aSzerkeszt->trigger();   // no editor may open: none is answered
        QCOMPARE(testhooks::pendingDialogCallbacks(), 0);
        // The database's own error text reaches the message shown to the user.
        QVERIFY(testhooks::lastMessage().text.contains(QStringLiteral("tiltott sor")));
        // The failed resave leaves the table without an open edit.
        QVERIFY(!w->table()->isEditing());
        // B-2 came before the failing row; the transaction took it back too.
        QCOMPARE(storedText(QStringLiteral("SELECT termek_nevs FROM termek WHERE cikkszam='B-2'")), QStringLiteral("REGI KULCS"));
        QCOMPARE(w->table()->text(QStringLiteral("cikkszam")), QStringLiteral("A-1"));
    }

    void deleteAndTheEmptyList()
    {
        Tfrm_Termek *w = open();
        w->table()->setCurrentRow(2);
        // The first confirmation is declined, so the product count must stay at 5 and only the
        // question and caption are checked.
        testhooks::setNextAnswer(false);
        w->aTorol->trigger();
        QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Valóban töröljem a terméket?"));
        QCOMPARE(testhooks::lastMessage().caption, QStringLiteral("Megerősítés"));
        QCOMPARE(m.count(QStringLiteral("termek")), 5);
        testhooks::setNextAnswer(true);
        w->aTorol->trigger();
        // Confirmed, C-3 is removed, but dolog3 still holds its row for termek 3: the deletion
        // does not reach the copies.
        QCOMPARE(m.count(QStringLiteral("termek")), 4);
        QCOMPARE(m.stored(QStringLiteral("SELECT COUNT(*) FROM dolog3 WHERE termek=3")).toInt(), 1);

        // All products are deleted outside the window; after refresh every action that needs a
        // current product must be disabled, and a failure names the action.
        testenv::execSql(m.f->dbPath(), QStringLiteral("DELETE FROM termek"));
        w->table()->refresh();
        for (QAction *a : {w->aSzerkeszt, w->aTorol, w->linked.aUjFeladat, w->linked.aUjNaptar, w->linked.aMegjegyzes})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // Called directly, bypassing the disabled action, editProduct must still neither open an
        // editor nor insert a row.
        w->editProduct();   // no editor, no blank product
        QCOMPARE(m.count(QStringLiteral("termek")), 0);
    }
};

QTEST_MAIN(TestProducts)
#include "tst_products.moc"
