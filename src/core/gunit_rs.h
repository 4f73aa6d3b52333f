#pragma once
// Start-up and connection texts of gunit. Their defaults are English: they are shown before
// the interface language is known.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(gunit, rs002, "Database not found.")
VLBRK_RESOURCESTRING(gunit, rs005, "Initialization...")
VLBRK_RESOURCESTRING(gunit, rs006, "Connecting to database...")
VLBRK_RESOURCESTRING(gunit, rs007, "Completing the launch...")
VLBRK_RESOURCESTRING(gunit, rs008, "Opening table <%s>...")
VLBRK_RESOURCESTRING(gunit, rs012, "Database connect error.")
