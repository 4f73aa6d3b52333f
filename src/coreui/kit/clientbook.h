#pragma once
// The clients book as the card's client button and the cash page's client column open it: the
// fifteen columns of a client, its layout kept in the section "CustHB".
#include "coreui/bookrequest.h"

TCardBookRequest ClientBookRequest();
