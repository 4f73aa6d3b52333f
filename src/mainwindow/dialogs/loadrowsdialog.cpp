#include "mainwindow/dialogs/loadrowsdialog.h"

#include "core/ops/loadrows.h"
#include "coreui/goodsservices.h"
#include "coreui/startup.h"
#include "platform/dataset/dataset.h"
#include "platform/filedialog.h"
#include "platform/i18n/resourcestring.h"

// The file types of the open dialog, the first read as UTF-16, the second as UTF-8.
VLBRK_RESOURCESTRING(frm_main, rs935, "Текстовые файлы UTF-16 с разделителем Tab")
VLBRK_RESOURCESTRING(frm_main, rs936, "Текстовые файлы UTF-8 с разделителем Tab")

namespace {
QString nameFilter(const ResourceString& text) { return text.text() + QStringLiteral(" (*.txt *.csv)"); }
}  // namespace

QFileDialog* MakeLoadRowsDialog(QWidget* parent)
{
    // The program's own dialog, so that its filter is always the one chosen.
    auto* dialog = new TFileDialog(parent, QStringLiteral("odLoadTMC"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({nameFilter(frm_main::rs935), nameFilter(frm_main::rs936)});
    return dialog;
}

void LoadRowsFromFileDialog(const TGoodsTarget& document)
{
    if (!document.rows)
        return;
    {
        // A row begun and dropped: the rows' rules for a new row save the document's header
        // first (a new document asks; a refusal ends here, silently).
        const TGoodsTargetOpened opened(document);
        if (!opened.Ready())
            return;
        document.rows->Append();
        document.rows->Cancel();
    }
    QFileDialog* dialog = MakeLoadRowsDialog(Startup::MainForm());
    const auto dispose = qScopeGuard([dialog] { delete dialog; });
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const TRowsFileEncoding encoding =
        dialog->selectedNameFilter() == nameFilter(frm_main::rs936) ? TRowsFileEncoding::Utf8 : TRowsFileEncoding::Utf16LE;
    LoadRowsFromTextFile(document, dialog->selectedFiles().constFirst(), encoding);
}

void InstallLoadRowsFromFile()
{
    Commands().Provide(Services::LoadRowsFromFile, [](const TGoodsTarget& document) { LoadRowsFromFileDialog(document); });
}
