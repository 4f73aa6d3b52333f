#pragma once
// The goods selection window meets the reference books and the main window's pages here: its
// goods book, and where picked or scanned goods go (the page and tab the user stands on).
void InstallGoodsSelection();
