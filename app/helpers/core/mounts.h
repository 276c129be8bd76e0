#pragma once

// Whether a folder that should lie on a network share or a drive of its own
// has it mounted now.

#include <QString>

// The mount point, listed in the system's table of file systems, that should
// hold `folder` but has nothing mounted on it now (a network share or a drive
// not connected: the folder then lies on the local disk). Empty when the
// folder is where the table puts it, or the table does not name it.
QString UnmountedShareOf(const QString &folder, const QString &mountTable = QStringLiteral("/etc/fstab"));
