#pragma once

#include <QString>

namespace zdb {

class Connection;

// Gives a server role what a desk needs of the database the connection is
// on: the schema, every table, the sequences and the program's functions;
// `readOnly` gives reading alone. Later tables made by the connecting role
// come with the same rights. Throws Error (a role that does not exist, a
// connecting role without the right to grant).
void GrantServerRole(Connection &connection, const QString &role, bool readOnly);

// A name as the server's quoted identifier.
QString QuotedIdentifier(const QString &name);

} // namespace zdb
