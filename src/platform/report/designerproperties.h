#pragma once
// The designer's property editor: the page when nothing is selected, else the selected band,
// column block or object, each value in a plain Qt field. Every edit goes straight into the
// template and is announced with changed().
#include "platform/report/designerbands.h"

#include <QWidget>
#include <functional>

class QFormLayout;

namespace report {

class DesignerProperties : public QWidget {
    Q_OBJECT

public:
    explicit DesignerProperties(QWidget* parent = nullptr);

    // The names offered for a data's or a column block's dataset.
    void setDatasetNames(const QStringList& names) { m_datasetNames = names; }

    void showPage(PageSetup& page);
    void showBand(DesignBand band);  // a copy: showing again replaces what called it
    void showBlock(ColumnBlock& block);
    void showObject(ReportObject& object);
    void showNothing();
    // The values changed elsewhere (the canvas): shows them again.
    void reload();

signals:
    void changed();
    // The change alters what the canvas shows of the band list (a data's dataset, a band's name).
    void bandsChanged();

private:
    QFormLayout* startForm();
    void addNumber(const QString& label, const char* name, double value, double minimum, double maximum,
                   std::function<void(double)> set);
    void addText(const QString& label, const char* name, const QString& value, std::function<void(const QString&)> set);
    void addCheck(const QString& label, const char* name, bool value, std::function<void(bool)> set);
    void addChoice(const QString& label, const char* name, const QStringList& items, int index, std::function<void(int)> set);
    void addDataset(const QString& label, const QString& value, std::function<void(const QString&)> set);
    void addObjectFields(ReportObject& object);

    QWidget* m_form = nullptr;
    std::function<void()> m_show;  // shows the current target again
    QStringList m_datasetNames;
};

}  // namespace report
