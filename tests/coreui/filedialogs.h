#pragma once
// Answers the program's file dialogs as a user does: once the dialog of that name is the active
// modal window, the files are typed into its name field (several in quotes) and it is accepted,
// or it is cancelled when no file is given.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

inline void AnswerFileDialog(const QString& objectName, const QStringList& files)
{
    auto* wait = new QTimer;
    wait->setInterval(5);
    QObject::connect(wait, &QTimer::timeout, [wait, objectName, files] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName)
            return;
        wait->stop();
        wait->deleteLater();
        if (files.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(QFileInfo(files.constFirst()).absolutePath());
        QString typed;
        if (files.size() == 1) {
            typed = QFileInfo(files.constFirst()).fileName();
        } else {
            for (const QString& f : files)
                typed += QLatin1Char('"') + QFileInfo(f).fileName() + QStringLiteral("\" ");
        }
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(typed.trimmed());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    wait->start();
}

// Answers Yes to the save dialog's question whether to replace a file that exists, as a user
// who chose that file does.
inline void AnswerReplaceQuestion()
{
    auto* wait = new QTimer;
    wait->setInterval(5);
    QObject::connect(wait, &QTimer::timeout, [wait] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->button(QMessageBox::Yes))
            return;
        wait->stop();
        wait->deleteLater();
        box->button(QMessageBox::Yes)->click();
    });
    wait->start();
}
