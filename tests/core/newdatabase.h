#pragma once
// A new database of the program for a test that needs no program folder: a file in the test's
// temporary folder, or on the test server (testserver.h) a new database there, with the same
// structure and first rows. Declare it before the db::Database it opens, so that the
// connection closes before the server's database is dropped.
#include "testserver.h"

#include "core/schema.h"

struct NewProgramDatabase {
    std::unique_ptr<testserver::Database> server;

    void open(db::Database& database, const QString& path, const QByteArray& key)
    {
        if (testserver::Active()) {
            server = std::make_unique<testserver::Database>();
            database.connect(server->Params());
            CreateSchemaAndFirstRows(database);
        } else {
            CreateDatabase(path, key);
            database.open(path, key);
        }
    }
};
