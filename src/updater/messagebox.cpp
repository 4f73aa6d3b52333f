#include "messagebox.h"

#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace updater {

namespace {
// The updater only informs: every box has the one button OK.
TModalResult showBox(const TPrompt& prompt)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(prompt.caption);
    box.setText(prompt.text);
    box.setIcon(prompt.type == mtInformation ? QMessageBox::Information
                : prompt.type == mtError     ? QMessageBox::Critical
                                             : QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return mrOk;
}
}  // namespace

void InstallMessageBoxes() { Prompter::setShower(showBox); }

}  // namespace updater
