#pragma once
// The question a goods or work line asks when the user sets its discount by the sum it should
// cost.
class TField;

// Asks for the sum a line should cost (an input box proposing the amount rounded to a whole
// number) and writes into discount the percent that gives it: the sum rounded to 2 decimals
// against price x quantity (Null counts as 0), the percent rounded to 9 decimals. Cancel or a
// text that is no amount changes nothing. The caller puts the row into edit state first.
void AskDiscountBySum(TField& discount, const TField& amount, const TField& price, const TField& quantity);
