// e2e_dbkey FOLDER: prints the key of the database of a program folder, as the program builds
// it, so that the scenarios can read what was stored with the sqlcipher shell.
#include "core/databasefile.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: e2e_dbkey FOLDER\n");
        return 1;
    }
    const QByteArray key = DatabaseKey(QString::fromLocal8Bit(argv[1]));
    std::fwrite(key.constData(), 1, static_cast<size_t>(key.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
