// The checker's own sample: six findings below (three more in printing.cpp), and uses that are no finding.
#include <QFileDialog>
#include <QFileIconProvider>

void chooseTwice(QWidget* parent, QFileDialog& given)
{
    QFileDialog dialog(parent);
    auto* other = new QFileDialog(parent, QStringLiteral("x"));
    const QString name = QFileDialog::getOpenFileName(parent);
    QFileSystemModel model;
    QMimeDatabase types;
    given.setFileMode(QFileDialog::ExistingFile);  // no finding: the dialog was given
    // QFileDialog dialog(parent); in a comment: no finding
    QFileDialog* kept = &given;  // a pointer: no finding
}
