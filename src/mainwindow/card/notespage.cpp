#include "mainwindow/card/notespage.h"

#include "mainwindow/rightsgate.h"

TCardNotesPage::TCardNotesPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsNts"), QStringLiteral("Заметки и метки"), parent)
{
}

void TCardNotesPage::ApplyUserRights()
{
    EnableNamed(*this, "dbmPNts", HeldRight(Rights::PrivateNotes));
}
