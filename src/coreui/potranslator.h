#pragma once
// Window texts are written in Russian; a catalogue translates them by the Russian text itself.
// TPoTranslator, once installed, translates every widget when it is first polished (that is,
// before it is first shown), so windows created afterwards come out translated while windows
// already on screen keep their texts. An action whose texts change later is translated again.
// While installed it also serves WindowText() (platform/i18n/windowtext.h), through which grid
// column titles and texts set on a window already shown are translated.
#include "platform/i18n/pocatalog.h"
#include "platform/i18n/windowtext.h"

#include <QObject>
#include <memory>

class QAction;
class QWidget;

// Translates the texts of one widget: its title, tool tip, status tip, "What's this" text and
// accessible name and description, the text of a label or button, the title of a group box or
// menu, the placeholder of a line edit, the page texts of a tab widget, tab bar or tool box,
// the section titles of a header view (through its model), and the texts of its actions.
// A text is replaced only when the catalogue has a translation for it. Texts that hold data
// (the contents of edits and combo boxes) are never touched.
// A widget or action whose texts are data (a status name from the database, say) carries this
// property set to true: the translator leaves its texts alone.
inline constexpr const char* DataTextProperty = "vlbrkDataText";

void TranslateWidgetTexts(QWidget* widget, const PoCatalog& catalogue);
void TranslateActionTexts(QAction* action, const PoCatalog& catalogue);
// The same for a widget and all its descendants.
void TranslateWidgetTree(QWidget* root, const PoCatalog& catalogue);

class TPoTranslator : public QObject {
    Q_OBJECT
public:
    explicit TPoTranslator(std::unique_ptr<PoCatalog> catalogue);
    ~TPoTranslator() override;

    const PoCatalog& catalogue() const { return *m_catalogue; }

    // The program's one window translator; installing replaces (and frees) the previous one.
    static void install(std::unique_ptr<TPoTranslator> translator);
    static void uninstall();
    static TPoTranslator* current();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<PoCatalog> m_catalogue;
};

// Makes the window translator the one the interface language installs (core/translation.h).
void InstallWindowTranslator();
