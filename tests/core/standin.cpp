// A stand-in for vlbrk in tests of the updater: a small program that carries a version record
// (unless built without a version) and runs until its standard input closes.
#include "core/versionrecord.h"

#include <unistd.h>

#ifdef STANDIN_VERSION
VLBRK_VERSION_RECORD(standin_version_record, STANDIN_VERSION);
#endif

int main()
{
    alarm(300);  // never outlives the test that started it
    char c = 0;
    while (read(0, &c, 1) > 0) {}
    return 0;
}
