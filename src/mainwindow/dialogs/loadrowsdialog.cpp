#include "mainwindow/dialogs/loadrowsdialog.h"

#include "core/ops/loadrows.h"
#include "coreui/goodsservices.h"
#include "coreui/startup.h"
#include "platform/dataset/dataset.h"
#include "platform/filedialog.h"

namespace {
const QString Utf16Filter = QStringLiteral("UTF-16 text files with Tab separator (*.txt *.csv)");
const QString Utf8Filter = QStringLiteral("UTF-8 text files with Tab separator (*.txt *.csv)");
}  // namespace

QFileDialog* MakeLoadRowsDialog(QWidget* parent)
{
    // The program's own dialog, so that its filter is always the one chosen.
    auto* dialog = new TFileDialog(parent, QStringLiteral("odLoadTMC"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({Utf16Filter, Utf8Filter});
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
        dialog->selectedNameFilter() == Utf8Filter ? TRowsFileEncoding::Utf8 : TRowsFileEncoding::Utf16LE;
    LoadRowsFromTextFile(document, dialog->selectedFiles().constFirst(), encoding);
}

void InstallLoadRowsFromFile()
{
    Commands().Provide(Services::LoadRowsFromFile, [](const TGoodsTarget& document) { LoadRowsFromFileDialog(document); });
}
