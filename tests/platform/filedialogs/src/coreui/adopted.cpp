// The checker's own sample: a print dialog handed to the maker is no finding.
#include "platform/filedialog.h"

#include <QPrintDialog>

void print(QPrinter* printer, QWidget* parent)
{
    QPrintDialog dialog(printer, parent);
    FileDialogs::AdoptPrintDialog(dialog);
}
