#include "app/helpers/appcore.h"

#include "db/catalog.h"
#include "app/helpers/helpers.h"

#include "db/connection.h"
#include "db/recordset.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

void TBeall::clearWindowFlags()
{
    // The list windows' flags follow the window area, which is empty at start.
    QuickListOpen = false;
}

TBeall &Beall()
{
    static TBeall beall;
    return beall;
}

int NextId(const QString &field, const QString &table)
{
    return zdb::NextIdOn(Db1(), field, table);
}

void RunSql(const QString &sql, const QVariantMap &params, SqlErrors errors)
{
    try {
        zdb::Query qryRun(Db1());
        qryRun.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            qryRun.setParam(it.key(), it.value());
        qryRun.execute();
    } catch (...) {
        // Fire and forget unless asked: the name copies it writes are
        // refreshed on the next edit.
        if (errors == SqlErrors::Report)
            throw;
        return;
    }
    zdb::TableChanges::notify(zdb::TableWrittenBy(sql));
}

namespace {
std::function<void(const QString &)> &openHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
} // namespace

void SetOpenDocumentHook(std::function<void(const QString &)> hook)
{
    openHook() = std::move(hook);
}

namespace {

// Names the desktop hands to a program runner rather than to a viewer: its
// own launchers and scripts, Java and AppImage bundles, and what an installed
// Windows runner takes.
const QStringList &runnerExtensions()
{
    static const QStringList extensions{
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("fish"), QStringLiteral("command"),
        QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("out"), QStringLiteral("elf"),
        QStringLiteral("appimage"), QStringLiteral("flatpakref"), QStringLiteral("jar"), QStringLiteral("jnlp"),
        QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pyc"), QStringLiteral("pl"),
        QStringLiteral("rb"), QStringLiteral("php"), QStringLiteral("lua"), QStringLiteral("tcl"),
        QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("com"),
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("lnk"), QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("cpl"), QStringLiteral("hta"), QStringLiteral("js"),
        QStringLiteral("jse"), QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("wsf"),
        QStringLiteral("wsh"), QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("reg"),
        QStringLiteral("url"),
    };
    return extensions;
}

// Content types that run when "opened"; a type inheriting one of them counts.
const QStringList &runnerTypes()
{
    static const QStringList types{
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"), QStringLiteral("application/x-executable-script"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-shortcut"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/vnd.appimage"), QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/x-bat"), QStringLiteral("text/x-python"), QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"), QStringLiteral("application/x-ruby"), QStringLiteral("application/x-php"),
    };
    return types;
}

QString runnerTypeOf(const QMimeType &type)
{
    for (const QString &name : runnerTypes())
        if (type.inherits(name))
            return type.comment().isEmpty() ? type.name() : type.comment();
    return {};
}

} // namespace

QString ProgramRunReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString suffix = info.suffix().toLower();
    if (runnerExtensions().contains(suffix))
        return QStringLiteral("a kiterjesztése .%1").arg(suffix);
    QFile file(info.absoluteFilePath());
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
    if (head.startsWith("#!"))
        return QStringLiteral("parancsfájl");
    if (head.startsWith("\x7f" "ELF"))
        return QStringLiteral("futtatható program");
    if (head.startsWith("MZ"))
        return QStringLiteral("Windows-program");
    const QMimeDatabase types;
    // The desktop may go by the name or by the content: either may run it.
    for (const QMimeDatabase::MatchMode mode : {QMimeDatabase::MatchExtension, QMimeDatabase::MatchContent})
        if (const QString type = runnerTypeOf(types.mimeTypeForFile(info, mode)); !type.isEmpty())
            return type;
    // Shares and USB sticks mark every file executable, so the mark counts
    // only on a file whose name tells the desktop nothing about its content.
    if (info.isExecutable() && types.mimeTypesForFileName(info.fileName()).isEmpty())
        return QStringLiteral("futtathatónak jelölt fájl");
    return {};
}

void OpenDocument(const QString &target)
{
    const QUrl url = QUrl::fromUserInput(target, ProgramDir(), QUrl::AssumeLocalFile);
    // A stored document may come from any desk or an import: one that would
    // start a program is opened only when the user says so, knowing its name.
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        const QString reason = ProgramRunReason(path);
        if (!reason.isEmpty()
            && !AskYesNoDefaultNo(QStringLiteral("A(z) %1 fájl megnyitása programot indít el (%2).\r\n"
                                                 "Csak akkor nyissa meg, ha tudja, honnan származik, és megbízik benne.\r\n\r\n"
                                                 "Megnyissam?")
                                      .arg(QDir::toNativeSeparators(path), reason),
                                  QStringLiteral("Megerősítés")))
            return;
    }
    if (openHook()) {
        openHook()(target);
        return;
    }
    // Always through the desktop's handler, never executed: stored paths come
    // from USB sticks and Windows shares where every file is executable.
    QDesktopServices::openUrl(url);
}

bool StartSideProgram(const QString &program)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), {}, ProgramDir());
}

QString DocumentFilePath(const QString &path)
{
    const QString trimmed = QDir::fromNativeSeparators(path.trimmed());
    if (trimmed.isEmpty())
        return {};
    QFileInfo info(trimmed);
    if (info.isRelative())
        info.setFile(QDir(ProgramDir()), trimmed);
    return info.absoluteFilePath();
}

bool OpenDocumentFile(const QString &path)
{
    const QString trimmed = path.trimmed();
    const QFileInfo info(DocumentFilePath(trimmed));
    if (trimmed.isEmpty() || !info.exists()) {
        // The desktop would show nothing at all for a missing file.
        ShowError(QStringLiteral("A dokumentum nem található ezen a gépen:\n%1").arg(trimmed));
        return false;
    }
    OpenDocument(QDir::toNativeSeparators(info.absoluteFilePath()));
    return true;
}
