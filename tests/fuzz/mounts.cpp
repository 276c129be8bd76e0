// Reading the table of file systems, which administrators edit by hand: any
// content names either nothing or a mount point that holds the folder.

#include "tests/fuzz/fuzzcheck.h"

#include "app/helpers/core/mounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    static QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("fstab"));
    {
        QFile file(table);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    for (const QString &folder : {dir.path(), QStringLiteral("/mnt/iroda/adat"), QStringLiteral("/media/usb stick"),
                                  QStringLiteral("/")}) {
        const QString share = UnmountedShareOf(folder, table);
        const QString clean = QDir::cleanPath(folder);
        FUZZ_CHECK(share.isEmpty() || clean == share || clean.startsWith(share + QLatin1Char('/')));
    }
    return 0;
}
