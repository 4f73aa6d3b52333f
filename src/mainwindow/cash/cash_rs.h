#pragma once
// Texts of the cash page.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_rdm, rs004, "Нет разрешения.")
