/*
 * Shows the prompter's questions as Qt message boxes and text prompts: InstallMessageBoxes hands
 * showBox and showInputBox to the Prompter, which then calls them. showBox maps the prompt's type
 * to an icon, its button set to standard buttons, optional texts onto those buttons, and the
 * pressed button back to a modal result. Without a QApplication neither shows anything.
 */
#include "messagebox.h"

#include "platform/dataset/inputquery.h"
#include "platform/dataset/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {
TModalResult showBox(const TPrompt& p)
{
    // Without a widget application, OK and OK/Cancel boxes answer OK and every other button set
    // answers No.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return p.buttons == mbOK || p.buttons == mbOKCancel ? mrOk : mrNo;  // no screen: nobody to ask
    QMessageBox box;
    box.setWindowTitle(p.caption);
    box.setText(p.text);
    switch (p.type) {
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (p.buttons) {
    case mbOK:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case mbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case mbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case mbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    // Enter answers with the first button (OK, Yes) unless the question names another, Esc with
    // No or Cancel.
    switch (p.defaultButton) {
    case mrNo:
        box.setDefaultButton(QMessageBox::No);
        break;
    case mrCancel:
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    default:
        box.setDefaultButton(p.buttons == mbOK || p.buttons == mbOKCancel ? QMessageBox::Ok : QMessageBox::Yes);
        break;
    }
    // Buttons that say what they do, in the order of their kind.
    const QList<QMessageBox::StandardButton> order = p.buttons == mbOK ? QList{QMessageBox::Ok}
                                                     : p.buttons == mbOKCancel
                                                         ? QList{QMessageBox::Ok, QMessageBox::Cancel}
                                                         : QList{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    // Texts go to the buttons in that order and extra texts are dropped: two texts on a
    // Yes/No/Cancel box rename Yes and No and leave Cancel as it is; on a Yes/No box the Cancel
    // slot finds no button and is skipped.
    for (int i = 0; i < p.buttonTexts.size() && i < order.size(); ++i)
        if (QAbstractButton* button = box.button(order.at(i)))
            button->setText(p.buttonTexts.at(i));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Cancel:
        return mrCancel;
    default:
        // Any other result, such as the box closed without a standard button, counts as OK on an
        // OK-only box and as Cancel otherwise.
        return p.buttons == mbOK ? mrOk : mrCancel;
    }
}

TModalResult showInputBox(const TPrompt& p, QString& value)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return mrCancel;
    // Parented to the active window; value seeds the field and is changed only when the dialog is
    // accepted.
    QInputDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("InputQuery"));
    box.setWindowTitle(p.caption);
    box.setLabelText(p.text);
    box.setTextValue(value);
    if (box.exec() != QDialog::Accepted)
        return mrCancel;
    value = box.textValue();
    return mrOk;
}
}  // namespace

void InstallMessageBoxes()
{
    Prompter::setShower(showBox);
    Prompter::setInputShower(showInputBox);
}
