#pragma once
// Once the interface language is applied: the data module's open datasets read the names it
// wrote again, and the fiscal register's unit names are made in that language.
void ReadLocalisedNames();
