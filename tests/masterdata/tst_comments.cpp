// The comments and documents dialog and its editors, opened from the product
// list and directly.

#include "tests/masterdata/masterfixture.h"

#include "masterdata/commenteditor.h"
#include "masterdata/comments.h"
#include "masterdata/productlist.h"
#include "app/helpers/descriptioneditor.h"
#include "scheduling/pickers.h"

#include "app/helpers/datagrid.h"
#include "app/helpers/datefield.h"
#include "db/connection.h"
#include "db/recordset.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Product 7 Kalapács without comments; customer 1 with an address, with one
// comment and a document whose path was written on Windows.
const char *const kRows = R"(
INSERT INTO termek (termek, cikkszam, termek_nev, vanmegj, termek_nevs) VALUES (7, 'K-7', 'Kalapács', 'N', 'KALAPACS');
INSERT INTO ugyfel (ugyfel, ugyfelkod, ugyfel_nev, emil, vanmegj) VALUES (1, 1, 'Ásvány Kft.', 'info@asvany.hu', NULL);
INSERT INTO megjegyzes (megjegyzes, datum, rovid, ugyfel, azonstr, szoveg) VALUES
 (1, '2026-01-02', 'Hívás', 1, 'Ásvány Kft.', 'egy' || char(13,10) || 'kettő' || char(13,10));
INSERT INTO doksi (doksi, datum, rovid, ugyfel, azonstr, fileban) VALUES
 (1, NULL, 'Szerződés', 1, 'Ásvány Kft.', 'C:\Dokumentumok\szerzodes.doc');
)";

} // namespace

class TestComments : public QObject
{
    Q_OBJECT

    MasterFixture m;
    // Holds the mail log and the document files that the tests create; it lives as long as the
    // test object, so its files outlive each single test.
    QTemporaryDir files;
    // Holds only the xdg-email script; initTestCase puts this folder in front of PATH.
    QTemporaryDir bin;
    // PATH as it was before initTestCase, put back in cleanupTestCase and after every step that
    // empties PATH to leave no mail client.
    QByteArray oldPath;
    // Every target passed to the open-document hook, in order; init clears it, so an empty list
    // means nothing was handed to the desktop in this test.
    QStringList opened;

    QString storedText(const QString &sql) const { return m.stored(sql).toString(); }
    QString logPath() const { return files.filePath(QStringLiteral("mail.log")); }

    // Runs ShowComments with `steps` inside the open dialog.
    void withDialog(int kind, int id, const QString &name, const std::function<void(Tfrm_Megjegyzes *)> &steps)
    {
        // The answer is registered before ShowComments, because ShowComments only returns once the
        // dialog is closed; the reject after `steps` is what closes it.
        answerDialog<Tfrm_Megjegyzes>([steps](Tfrm_Megjegyzes *d) {
            steps(d);
            d->reject();
        });
        ShowComments(kind, id, name);
        // Each answer registered inside `steps`, such as a picker or an editor answer, must have
        // been used; one left over means the action that was expected to open that dialog did not.
        QCOMPARE(testhooks::pendingDialogCallbacks(), 0);
    }
    // The mail client starts without the program waiting for it: the
    // stand-in's log is complete once the address (the last argument) is in.
    QStringList mailArguments() const
    {
        QString log;
        // Polls for at most 20000 ms in 50 ms steps, which is 400 reads. It stops once the log
        // holds the mailto: address and ends with a 0x1e, meaning the script has finished writing
        // its last argument.
        for (int waited = 0; waited < 20000; waited += 50) {
            log = QString::fromUtf8(testenv::fileBytes(logPath()));
            if (log.contains(QStringLiteral("mailto:")) && log.endsWith(QChar(0x1e)))
                break;
            QTest::qWait(50);
        }
        // The script ends every argument with 0x1e, so the trailing one is dropped before
        // splitting; "a\x1eb\x1e" gives ["a", "b"] and not a third empty element. On a timeout,
        // whatever was read is split as it stands.
        if (log.endsWith(QChar(0x1e)))
            log.chop(1);
        return log.split(QChar(0x1e));
    }
    void answerCustomerPicker(bool choose)
    {
        // When `choose` is set, customer 1 is made current before accepting, which makes it the
        // picked customer; otherwise the picker is cancelled. A failed QVERIFY here only leaves
        // the lambda.
        answerDialog<Tfrm_Valaszt>([choose](Tfrm_Valaszt *p) {
            if (choose) {
                QVERIFY(p->table()->locate(QStringLiteral("ugyfel"), 1));
                p->accept();
            } else {
                p->reject();
            }
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        initMasterTests();
        // The script first empties the log with ": >", then appends each argument followed by
        // octal 036, which is 0x1e, the separator that mailArguments splits on.
        QFile script(bin.filePath(QStringLiteral("xdg-email")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     ": > \"$ZENTAVO_MAIL_LOG\"\n"
                     "for a in \"$@\"; do printf '%s\\036' \"$a\" >> \"$ZENTAVO_MAIL_LOG\"; done\n"
                     "exit 0\n");
        script.close();
        // Owner execute permission is set so that the shell can run the script when it is found on
        // PATH.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        // bin comes first, so this script is found before any xdg-email installed on the machine.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        // The script reads the log's path from this variable, which the started mail client
        // inherits.
        qputenv("ZENTAVO_MAIL_LOG", QFile::encodeName(logPath()));
    }
    void cleanupTestCase() { qputenv("PATH", oldPath); }
    void init()
    {
        m.start(QString::fromUtf8(kRows));
        opened.clear();
        // The hook replaces the desktop's opening of documents, so no real program starts and
        // every target is recorded.
        SetOpenDocumentHook([this](const QString &target) { opened << target; });
        // With the log removed, a log that does not exist later means the mail script did not run
        // in this test.
        QFile::remove(logPath());
    }
    void cleanup()
    {
        // The hook is cleared because it captures `this`, and the next test installs its own.
        SetOpenDocumentHook({});
        m.f.reset();
    }

    void commentAddedAndDeletedKeepsTheProductFlag()
    {
        // Opens the product list through its "aTermek" action, under the fixture's main window.
        auto *w = openListWindow<Tfrm_Termek>(m.f->main.get(), "aTermek");
        QVERIFY(w);
        answerDialog<Tfrm_Megjegyzes>([this](Tfrm_Megjegyzes *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Megjegyzések, dokumentumok"));
            QCOMPARE(d->pages()->tabText(d->pages()->currentIndex()), QStringLiteral("Megjegyzések"));
            QVERIFY(!d->aSzerkeszt->isEnabled());
            d->editRow();   // empty page: no unlinked row
            // Answers the editor that aUj opens: a new comment starts on today's date.
            answerDialog<Tfrm_MegjSzerkeszt>([](Tfrm_MegjSzerkeszt *e) {
                QCOMPARE(e->datum()->date(), QDate::currentDate());
                typeInto(e->rovid(), QStringLiteral("Ár"));
                e->szoveg()->setText(QStringLiteral("első\nmásodik\nharmadik"));
                // The text is marked as changed, so that the editor takes it as typed.
                e->szoveg()->setModified(true);
                e->accept();
            });
            d->aUj->trigger();
            QCOMPARE(d->comments()->recordCount(), 1);
            QCOMPARE(d->commentText()->toPlainText(), QStringLiteral("első\nmásodik\nharmadik"));
            QVERIFY(d->commentText()->isReadOnly());
            // Saved again unchanged, and again: no line is added.
            for (int i = 0; i < 2; ++i) {
                answerDialog<Tfrm_MegjSzerkeszt>([](Tfrm_MegjSzerkeszt *e) {
                    e->szoveg()->setModified(true);
                    e->accept();
                });
                d->aSzerkeszt->trigger();
            }
            // Every line, the last one included, is stored with a CRLF after it; two further saves
            // of the same text leave exactly these three lines.
            QCOMPARE(storedText(QStringLiteral("SELECT szoveg FROM megjegyzes WHERE termek=7")),
                     QStringLiteral("első\r\nmásodik\r\nharmadik\r\n"));
        });
        w->linked.aMegjegyzes->trigger();
        QCOMPARE(m.stored(QStringLiteral("SELECT COUNT(*) FROM megjegyzes WHERE termek=7")).toInt(), 1);
        // A comment opened from a product is linked only to it: the customer and project columns
        // stay NULL, which is read back as an invalid QVariant.
        QVERIFY(!m.stored(QStringLiteral("SELECT ugyfel FROM megjegyzes WHERE termek=7")).isValid());
        QVERIFY(!m.stored(QStringLiteral("SELECT projekt FROM megjegyzes WHERE termek=7")).isValid());
        QCOMPARE(storedText(QStringLiteral("SELECT azonstr FROM megjegyzes WHERE termek=7")), QStringLiteral("Kalapács"));
        QCOMPARE(storedText(QStringLiteral("SELECT datum FROM megjegyzes WHERE termek=7")),
                 QDate::currentDate().toString(Qt::ISODate));
        // Closing the dialog with a comment present sets the product's vanmegj to "I", both in the
        // database and in the open list's record set.
        QCOMPARE(storedText(QStringLiteral("SELECT vanmegj FROM termek WHERE termek=7")), QStringLiteral("I"));
        QCOMPARE(w->table()->text(QStringLiteral("vanmegj")), QStringLiteral("I"));

        // The yes answer is set before aTorol so that its confirmation is answered, and the box's
        // text shows which question was asked.
        answerDialog<Tfrm_Megjegyzes>([](Tfrm_Megjegyzes *d) {
            testhooks::setNextAnswer(true);
            d->aTorol->trigger();
            QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Valóban töröljem a megjegyzést?"));
            d->reject();
        });
        w->linked.aMegjegyzes->trigger();
        // With its only comment gone, the product's flag goes back to "N", while the product row
        // itself is still there.
        QCOMPARE(storedText(QStringLiteral("SELECT vanmegj FROM termek WHERE termek=7")), QStringLiteral("N"));
        QCOMPARE(m.count(QStringLiteral("termek")), 1);
    }

    void withoutAListTheOwnerIsFoundByItsIdentifier()
    {
        // A comment-less customer with an empty flag: closing writes "I" (it has rows).
        withDialog(LinkCustomer, 1, QStringLiteral("Ásvány Kft."), [](Tfrm_Megjegyzes *d) {
            // The customer's one comment and one document come from kRows.
            QCOMPARE(d->comments()->recordCount(), 1);
            QCOMPARE(d->documents()->recordCount(), 1);
        });
        QCOMPARE(storedText(QStringLiteral("SELECT vanmegj FROM ugyfel WHERE ugyfel=1")), QStringLiteral("I"));
        // An owner that is gone gets no new row.
        withDialog(LinkProject, 42, QString(), [](Tfrm_Megjegyzes *) {});
        // The missing project 42 is not created by opening or closing the dialog.
        QCOMPARE(m.count(QStringLiteral("projekt")), 0);
    }

    void documentsOpenThroughTheDesktopAndKeepTheirFiles()
    {
        const QString doc = files.filePath(QStringLiteral("ajánlat.pdf"));
        // An empty file is enough; it only has to exist so that the path passes the checks.
        QFile(doc).open(QIODevice::WriteOnly);
        withDialog(LinkCustomer, 1, QStringLiteral("Ásvány Kft."), [&](Tfrm_Megjegyzes *d) {
            d->pages()->setCurrentIndex(1);
            QCOMPARE(d->documentLink()->text().contains(QStringLiteral("C:\\Dokumentumok\\szerzodes.doc")), true);
            // A path from another machine: a message naming it, nothing handed over.
            d->openDocument();
            QVERIFY(testhooks::lastMessage().text.contains(QStringLiteral("C:\\Dokumentumok\\szerzodes.doc")));
            QVERIFY(opened.isEmpty());

            // A too long path is refused, never stored cut.
            answerDialog<Tfrm_DoksiSzerkeszt>([&](Tfrm_DoksiSzerkeszt *e) {
                QVERIFY(e->datum()->isBlank());   // stored without a date
                // A path of 121 characters, a slash and 120 letters, is refused: the editor stays
                // open and shows the "túl hosszú" message.
                e->fileban()->setText(QLatin1Char('/') + QString(120, QLatin1Char('a')));
                e->accept();
                QVERIFY(e->isVisible());
                QVERIFY(testhooks::lastMessage().text.contains(QStringLiteral("túl hosszú")));
                // The next file dialog returns `doc`; browse writes it with native separators and
                // moves the focus to OK.
                testhooks::setNextFileName(doc);
                e->browse();
                QCOMPARE(e->fileban()->text(), QDir::toNativeSeparators(doc));
                QCOMPARE(e->focusWidget(), static_cast<QWidget *>(e->okButton()));
                e->accept();
            });
            d->aSzerkeszt->trigger();
            QCOMPARE(storedText(QStringLiteral("SELECT fileban FROM doksi WHERE doksi=1")), doc);
            // Saving an entry without a date leaves datum NULL.
            QVERIFY(!m.stored(QStringLiteral("SELECT datum FROM doksi WHERE doksi=1")).isValid());
            d->openDocument();
            QCOMPARE(opened, QStringList{doc});

            testhooks::setNextAnswer(true);
            d->aTorol->trigger();
            QCOMPARE(testhooks::lastMessage().text, QStringLiteral("Valóban töröljem a bejegyzést?"));
            QCOMPARE(d->documents()->recordCount(), 0);
            QVERIFY(!d->aSzerkeszt->isEnabled());
            // With the page empty, editRow opens no editor, since no answer is registered for one.
            d->editRow();
        });
        QCOMPARE(m.count(QStringLiteral("doksi")), 0);
        // Deleting the entry removes its row only; the file itself stays.
        QVERIFY(QFile::exists(doc));
    }

    // A path another desk or an import stored may name a launcher: the
    // link asks first, naming the file.
    void aStoredLauncherIsAskedAbout()
    {
        const QString launcher = files.filePath(QStringLiteral("szamla.desktop"));
        QFile file(launcher);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Számla\nExec=sh -c 'touch /tmp/x'\n");
        file.close();
        // The path is written straight into the table, as an import would, without passing through
        // the document editor.
        zdb::Query store(Db1(), QStringLiteral("UPDATE doksi SET fileban = :f WHERE doksi = 1"));
        store.setParam(QStringLiteral("f"), launcher);
        store.execute();
        withDialog(LinkCustomer, 1, QStringLiteral("Ásvány Kft."), [&](Tfrm_Megjegyzes *d) {
            d->pages()->setCurrentIndex(1);
            // The first open only shows a question naming the file; with no yes answer set,
            // nothing is handed over. The second open, with yes set, passes the launcher on.
            d->openDocument();
            QVERIFY2(testhooks::lastMessage().text.contains(launcher), qPrintable(testhooks::lastMessage().text));
            QVERIFY(opened.isEmpty());
            testhooks::setNextAnswer(true);
            d->openDocument();
            QCOMPARE(opened, QStringList{launcher});
        });
    }

    void mailGoesToTheChosenCustomer()
    {
        withDialog(LinkCustomer, 1, QStringLiteral("Ásvány Kft."), [&](Tfrm_Megjegyzes *d) {
            // A cancelled picker sends no mail: the script never runs, so no log exists.
            answerCustomerPicker(false);
            d->aLevelben->trigger();
            QVERIFY(!QFile::exists(logPath()));

            answerCustomerPicker(true);
            d->aLevelben->trigger();
            // One mailto: address carries the subject and the body.
            const QStringList args = mailArguments();
            // The last argument is the percent-encoded mailto address: the subject comes from
            // rovid, and the body keeps the comment's CRLF line ends.
            const QString uri = QUrl::fromPercentEncoding(args.last().toUtf8());
            QVERIFY2(uri.startsWith(QStringLiteral("mailto:info@asvany.hu?")), qPrintable(args.join(QLatin1Char('|'))));
            QVERIFY(uri.contains(QStringLiteral("subject=Hívás")));
            QVERIFY(uri.contains(QStringLiteral("body=egy\r\nkettő\r\n")));

            // The document's file is missing here: said so, nothing sent.
            QFile::remove(logPath());
            // The document page is the active one, so aLevelben works on the document whose C:
            // path does not exist here.
            d->pages()->setCurrentIndex(1);
            d->aLevelben->trigger();
            QVERIFY(testhooks::lastMessage().text.contains(QStringLiteral("C:\\Dokumentumok\\szerzodes.doc")));
            QVERIFY(!QFile::exists(logPath()));

            // No mail client at all.
            d->pages()->setCurrentIndex(0);
            QTemporaryDir empty;
            // PATH now holds only an empty folder, so no xdg-email can be found; PATH is restored
            // straight after the trigger.
            qputenv("PATH", QFile::encodeName(empty.path()));
            answerCustomerPicker(true);
            // The earlier messages are cleared, so shownMessages counts only this attempt.
            testhooks::clearMessages();
            d->aLevelben->trigger();
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
            // One box says so, not one more on top of it.
            const auto shown = testhooks::shownMessages();
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown[0].text.contains(QStringLiteral("xdg-email")));
        });
    }

    // A relative document path is taken from the program folder by the
    // link, the mail's check and its attachment alike; a path the database's
    // code page cannot hold is refused, as a too long one is; a mail hand-off
    // that fails says so once.
    void documentPathsAndFailedHandOff()
    {
        // Relative document paths are resolved against ProgramDir, so the test file is placed in
        // its Doksi folder.
        const QString folder = QDir(ProgramDir()).filePath(QStringLiteral("Doksi"));
        QVERIFY(QDir().mkpath(folder));
        const QString doc = QDir(folder).filePath(QStringLiteral("ajanlat.pdf"));
        QVERIFY(QFile(doc).open(QIODevice::WriteOnly));
        // The CJK characters in this name are ones the database's code page cannot hold.
        const QString foreign = files.filePath(QStringLiteral("árajánlat-漢字.pdf"));
        QVERIFY(QFile(foreign).open(QIODevice::WriteOnly));
        Db1()->executeDirect(QStringLiteral("UPDATE doksi SET fileban='Doksi/ajanlat.pdf' WHERE doksi=1"));
        withDialog(LinkCustomer, 1, QStringLiteral("Ásvány Kft."), [&](Tfrm_Megjegyzes *d) {
            d->pages()->setCurrentIndex(1);
            testhooks::clearMessages();
            d->openDocument();
            // The stored relative path "Doksi/ajanlat.pdf" is opened as the full path under
            // ProgramDir, with native separators.
            QCOMPARE(opened, QStringList{QDir::toNativeSeparators(doc)});
            answerCustomerPicker(true);
            d->aLevelben->trigger();
            QVERIFY2(testhooks::shownMessages().isEmpty(), qPrintable(testhooks::lastMessage().text));
            const QStringList args = mailArguments();
            // The mail's attachment argument is the same resolved path.
            QVERIFY2(args.contains(doc), qPrintable(args.join(QLatin1Char('|'))));

            answerDialog<Tfrm_DoksiSzerkeszt>([&](Tfrm_DoksiSzerkeszt *e) {
                testhooks::setNextFileName(foreign);
                e->browse();
                // Browsing to the foreign name is refused: the field keeps the stored path.
                QCOMPARE(e->fileban()->text(), QStringLiteral("Doksi/ajanlat.pdf"));
                e->fileban()->setText(foreign);
                // Typing the same name and accepting is refused as well, and the editor stays
                // open; together with the browse this gives the two messages checked below.
                e->accept();
                QVERIFY(e->isVisible());
                e->reject();
            });
            d->aSzerkeszt->trigger();
            const auto shown = testhooks::shownMessages();
            QCOMPARE(shown.size(), 2);
            for (const auto &message : shown)
                QVERIFY2(message.text.contains(QStringLiteral("nem tud tárolni")), qPrintable(message.text));

            // No mail client: one message, not two.
            d->pages()->setCurrentIndex(0);
            QTemporaryDir empty;
            qputenv("PATH", QFile::encodeName(empty.path()));
            testhooks::clearMessages();
            answerCustomerPicker(true);
            d->aLevelben->trigger();
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
            QCOMPARE(testhooks::shownMessages().size(), 1);
        });
        // Neither refusal changed the stored relative path.
        QCOMPARE(storedText(QStringLiteral("SELECT fileban FROM doksi WHERE doksi=1")), QStringLiteral("Doksi/ajanlat.pdf"));
    }

    void commentTextsKeepTheirLines_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("one line") << QStringLiteral("a") << QStringLiteral("a\r\n");
        QTest::newRow("three lines") << QStringLiteral("a\nb\nc") << QStringLiteral("a\r\nb\r\nc\r\n");
        // "a\n" has two lines, "a" and an empty one, so each gets its own CRLF.
        QTest::newRow("empty last line") << QStringLiteral("a\n") << QStringLiteral("a\r\n\r\n");
        // Empty text stays empty, with no CRLF added.
        QTest::newRow("empty") << QString() << QString();
    }
    void commentTextsKeepTheirLines()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(CommentTextToStore(typed), stored);
        // Converting stored text for display and back gives the same stored text, for every row
        // above.
        QCOMPARE(CommentTextToStore(CommentTextToShow(stored)), stored);
    }
};

QTEST_MAIN(TestComments)
#include "tst_comments.moc"
