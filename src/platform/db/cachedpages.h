#pragma once
// The pages of the database that a connection keeps in memory for its next statements.
namespace db {

class Database;

// Gives back the memory of the pages the connection keeps (the file's engine; a server keeps its
// own): after a statement that went through many pages that no later statement reads, which the
// cache would otherwise hold for the whole session.
void ReleaseCachedPages(Database& database);

}  // namespace db
