// Connection strings come from the ini file and the settings window, typed by
// hand: whatever follows a password, it never survives into what the program
// writes to the ini file or shows in a message.

#include "tests/fuzz/fuzzcheck.h"

#include "db/pgsession.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString rest = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Anything at all: no crash, and a server's string stays a server's.
    const QString plain = zdb::addressWithoutPassword(rest);
    zdb::messageWithoutPassword(rest, rest);
    zdb::isLocalServer(rest);
    if (zdb::isServerAddress(rest))
        FUZZ_CHECK(plain.isEmpty() || zdb::isServerAddress(plain) || !plain.contains(QLatin1Char('=')));
    // A password given first, as a keyword or in a URI, is gone whatever follows.
    static const QString secret = QStringLiteral("Zq7xTitok9");
    for (const QString &address : {QStringLiteral("password=%1 ").arg(secret) + rest,
                                   QStringLiteral("postgresql://iroda:%1@szerver/zentavo?").arg(secret) + rest}) {
        FUZZ_CHECK(zdb::isServerAddress(address));
        FUZZ_CHECK(!zdb::addressWithoutPassword(address).contains(secret));
        FUZZ_CHECK(!zdb::messageWithoutPassword(QStringLiteral("Nem érhető el: ") + address, address).contains(secret));
    }
    return 0;
}
