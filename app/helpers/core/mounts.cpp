/*
 * Finds the longest mount point in a mount table that contains a folder, then asks which file
 * system really holds the folder; a shorter root there means nothing is mounted on that point.
 */
#include "app/helpers/core/mounts.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

QString UnmountedShareOf(const QString &folder, const QString &mountTable)
{
    QFile table(mountTable);
    if (folder.isEmpty() || !table.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QString share;
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 3 || fields[0].startsWith('#') || fields[2] == "swap")
            continue;
        // Blanks and tabs in a mount point stand there as octal escapes ("\040").
        QByteArray point = fields[1];
        // Each escape is a backslash and three octal digits, so only a backslash with three
        // characters after it is replaced.
        for (qsizetype i = point.indexOf('\\'); i >= 0 && i + 3 < point.size(); i = point.indexOf('\\', i + 1))
            point.replace(i, 4, QByteArray(1, char(point.mid(i + 1, 3).toInt(nullptr, 8))));
        const QString mount = QDir::cleanPath(QFile::decodeName(point));
        if (mount == QLatin1String("/") || !mount.startsWith(QLatin1Char('/')))
            continue;
        // The longest match wins: for "/mnt/share/docs", "/mnt/share" beats "/mnt".
        if ((clean == mount || clean.startsWith(mount + QLatin1Char('/'))) && mount.size() > share.size())
            share = mount;
    }
    if (share.isEmpty())
        return {};
    // Mounted, the folder lies on that file system or on one mounted inside it.
    const QString root = QDir::cleanPath(QStorageInfo(clean).rootPath());
    // Unmounted, "/mnt/share/docs" has root "/", shorter than "/mnt/share", so the share is
    // returned.
    return root.size() >= share.size() ? QString() : share;
}
