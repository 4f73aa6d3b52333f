// The checker's own sample of print dialogs: three findings below.
#include <QPrintDialog>
#include <QPrintPreviewDialog>

void printTwice(QPrinter* printer, QWidget* parent)
{
    QPrintDialog dialog(printer, parent);
    QPrintPreviewDialog preview(printer, parent);
}
