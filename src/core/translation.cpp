/*
 * Picks the interface language and installs what follows from it: resource-string translations,
 * the window translator (or a local fallback for WindowText), the templates' catalogue and Qt's
 * own translator. It then rewrites the system names in the database. ApplyLanguage always starts
 * from ResetInterfaceLanguage, so each call replaces what an earlier one installed instead of
 * adding to it. The installed objects live in function-local statics. A catalogue that is
 * unreadable or damaged translates nothing, so no window mixes two languages.
 */
#include "translation.h"

#include "core/frm_dm_rs.h"
#include "platform/i18n/documenttext.h"
#include "platform/i18n/pocatalog.h"
#include "platform/i18n/resourcestring.h"
#include "platform/i18n/windowtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>
#include <vector>

namespace {
// Set by SetWindowTranslatorInstaller. While it is set, it receives every catalogue (or null), and
// the local WindowTexts fallback stays empty.
WindowTranslatorInstaller& windowTranslatorInstaller()
{
    static WindowTranslatorInstaller installer;
    return installer;
}

// The catalogue of WindowText() while no window translator is installed.
std::unique_ptr<PoCatalog>& windowTextCatalogue()
{
    static std::unique_ptr<PoCatalog> catalogue;
    return catalogue;
}

// With an installer, the catalogue passes wholly to it. Otherwise the catalogue is kept here, and
// WindowTexts translates through a raw pointer to it, each text falling back to itself.
void installWindowCatalogue(std::unique_ptr<PoCatalog> catalogue)
{
    // Cleared before the catalogue is reset, because the old translator holds a raw pointer into
    // that catalogue.
    WindowTexts::setTranslator({});
    windowTextCatalogue().reset();
    if (windowTranslatorInstaller()) {
        windowTranslatorInstaller()(std::move(catalogue));
        return;
    }
    // A null catalogue with no installer leaves window texts as written.
    if (!catalogue)
        return;
    windowTextCatalogue() = std::move(catalogue);
    const PoCatalog* texts = windowTextCatalogue().get();
    WindowTexts::setTranslator([texts](const QString& text) { return texts->translate(text, text); });
}

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The translations of the resource strings of the given units that the catalogue holds,
// each found by its name (unit.rsNNN) or else by its default text.
QHash<QString, QString> resourceTranslations(const PoCatalog& catalogue, const QStringList& units)
{
    QHash<QString, QString> byName;
    const QList<const ResourceString*> strings = ResourceStrings::all();
    for (const ResourceString* string : strings) {
        const QString name = QString::fromLatin1(string->name());
        // The unit is the part of the name before the first dot, matched case-insensitively; for
        // example, "frm_dm.rs001" belongs to "frm_dm".
        if (!units.contains(name.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive))
            continue;
        const QString translated = catalogue.translate(name, string->defaultText());
        // An empty result is not stored, so that string keeps its text as written.
        if (!translated.isEmpty())
            byName.insert(name, translated);
    }
    return byName;
}

// The catalogue of the templates' texts: the English one compiled in, or the language file
// itself (its entries found by the Russian text, as window texts are). A catalogue that can't be
// read whole translates no document: a page of mixed languages is worse than a Russian one.
bool installDocumentCatalogue(LangSetting language, const PoCatalog* file, bool fileReadable)
{
    std::shared_ptr<const PoCatalog> catalogue;
    // The English catalogue is read from the resources here, apart from the interface catalogue
    // that is passed in.
    if (language == LangSetting::English) {
        bool readable = true;
        auto english =
            std::make_shared<PoCatalog>(PoCatalog::fromFile(QString::fromLatin1(EnglishDocumentsCatalogueResource), &readable));
        if (readable && !english->isDamaged())
            catalogue = std::move(english);
    } else if (language == LangSetting::File && file && fileReadable && !file->isDamaged()) {
        // Copied, because the caller's catalogue is moved on to the window layer afterwards.
        catalogue = std::make_shared<PoCatalog>(*file);
    }
    // For Russian the catalogue stays null, so the templates print as written.
    DocumentTexts::setCatalogue(catalogue);
    return bool(catalogue);
}

QString languageFilePath(const QString& appDir) { return QDir(appDir).filePath(QString::fromLatin1(LanguageFileName)); }

// Stores the names that differ; one transaction for all of them.
void writeNames(db::Database& database, const QString& table, const QString& keyColumn, const QString& nameColumn,
                const std::vector<std::pair<int, const ResourceString*>>& names)
{
    // Reads only the key range from the first to the last wanted key. The names are therefore
    // expected in ascending key order, and the list must not be empty, since front() and back()
    // are read.
    db::Statement read(
        database, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 BETWEEN :pFrom AND :pTo").arg(keyColumn, nameColumn, table));
    read.bind(QStringLiteral("pFrom"), names.front().first);
    read.bind(QStringLiteral("pTo"), names.back().first);
    std::vector<std::pair<int, QString>> changes;
    while (read.step()) {
        const int key = int(read.int64(0));
        // A row in the range whose key is not wanted finds no match and is left out.
        for (const auto& [wantedKey, string] : names) {
            if (wantedKey != key)
                continue;
            const QString localised = string->text();
            // A Null name counts as differing, so it is written.
            if (read.isNull(1) || read.text(1) != localised)
                changes.emplace_back(key, localised);
        }
    }
    read.reset();
    if (changes.empty())
        return;
    // All the updates commit together; if an execute raises, commit is never reached.
    db::Transaction transaction(database);
    db::Statement update(database, QStringLiteral("UPDATE %1 SET %2 = :pNm WHERE %3 = :pID").arg(table, nameColumn, keyColumn));
    for (const auto& [key, name] : changes) {
        // Reset before each rebind, so the one prepared statement runs once for each changed row.
        update.reset();
        update.bind(QStringLiteral("pNm"), name);
        update.bind(QStringLiteral("pID"), key);
        update.execute();
    }
    transaction.commit();
}
}  // namespace

QLocale::Language DesktopInterfaceLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    // The first of the desktop's preferred UI languages wins. When none is listed, the system
    // locale's language is used.
    return languages.isEmpty() ? QLocale::system().language() : QLocale(languages.first()).language();
}

LangSetting ChooseLanguage(int settingValue, const QString& appDir, QLocale::Language desktopLanguage)
{
    LangSetting language = LangSetting::Automatic;
    // Values outside 0 to 3, such as 7 or -1, stay Automatic.
    if (settingValue >= int(LangSetting::Automatic) && settingValue <= int(LangSetting::File))
        language = LangSetting(settingValue);
    // File without its language file falls back to Automatic, which the desktop then resolves. The
    // result is therefore never Automatic.
    if (language == LangSetting::File && !QFileInfo::exists(languageFilePath(appDir)))
        language = LangSetting::Automatic;
    if (language == LangSetting::Automatic)
        language = desktopLanguage == QLocale::Russian ? LangSetting::Russian : LangSetting::English;
    return language;
}

const QStringList& TranslatedUnits()
{
    // These names are compared, case-insensitively, with the part of each resource string's name
    // before the dot.
    static const QStringList units{"frm_dm", "frm_about", "frm_auth", "frm_hdbk", "frm_main", "frm_prn", "frm_treehb", "frm_usrs",
                                   "frm_rdm", "gunit", "frm_cfg", "fram_dbimglst", "fram_dbflslst", "fram_dbimg", "frm_dids",
                                   "frm_did", "frm_tmcsel", "curr2str", "frm_fprn", "frm_WebCam", "frm_RecCollision",
                                   "frm_ExtFltrCfg", "frm_CmptbPart", "frm_LnkWrkMat",
                                   // windows and controls of this program the list above lacks
                                   "frm_bcode", "commands", "wudlodbgrid", "wudlodblookupedit",
                                   // the database's failures in the user's words, the questions before the program goes
                                   "dberror", "frm_main_exit", "frm_shop_basket",
                                   // the server's connection
                                   "dbserver"};
    return units;
}

AppliedLanguage ApplyLanguage(int settingValue, const QString& appDir, db::Database& database, QLocale::Language desktopLanguage)
{
    // Start from the texts written in the code.
    ResetInterfaceLanguage();

    AppliedLanguage applied;
    applied.language = ChooseLanguage(settingValue, appDir, desktopLanguage);

    std::unique_ptr<PoCatalog> catalogue;
    bool readable = true;
    // Only English and File load a catalogue for the windows. Russian loads just the report pack's
    // own strings.
    switch (applied.language) {
    case LangSetting::English:
        catalogue = std::make_unique<PoCatalog>(PoCatalog::fromFile(QString::fromLatin1(EnglishCatalogueResource), &readable));
        break;
    case LangSetting::File:
        catalogue = std::make_unique<PoCatalog>(PoCatalog::fromFile(languageFilePath(appDir), &readable));
        break;
    case LangSetting::Russian: {
        // Only the report pack needs translating; the program's own texts are Russian already.
        const QString reportPack = QString::fromLatin1(ReportPackRussianCatalogueResource);
        // A missing or damaged report-pack catalogue leaves those strings in their default text.
        if (QFileInfo::exists(reportPack)) {
            const PoCatalog russian = PoCatalog::fromFile(reportPack, &readable);
            if (readable && !russian.isDamaged())
                ResourceStrings::setTranslations(resourceTranslations(russian, {QStringLiteral("lr_const")}));
        }
        break;
    }
    case LangSetting::Automatic:
        break;
    }

    // Qt's own texts (the buttons of message boxes, the standard dialogs) in the same language.
    QString qtLanguage;
    // For example, a file whose header names "de" installs Qt's German texts, while a damaged file
    // leaves Qt in English.
    if (applied.language == LangSetting::Russian)
        qtLanguage = QStringLiteral("ru");
    else if (applied.language == LangSetting::File && catalogue && readable && !catalogue->isDamaged())
        qtLanguage = catalogue->language();
    applied.qtCatalogueInstalled = InstallQtTranslation(qtLanguage);

    // Runs before the catalogue is handed to the window layer, while catalogue.get() still points
    // at it.
    applied.documentsTranslated = installDocumentCatalogue(applied.language, catalogue.get(), readable);

    if (catalogue) {
        if (!readable || catalogue->isDamaged()) {
            // A catalogue read only in part would give a window of mixed languages.
            applied.catalogueDamaged = true;
            // When the file could not be read at all, there is no line to report. Otherwise
            // errorLine and errorString say where parsing stopped.
            applied.catalogueError = readable
                                         ? QStringLiteral("line %1: %2").arg(catalogue->errorLine()).arg(catalogue->errorString())
                                         : QStringLiteral("the catalogue cannot be read");
        } else {
            // The resource strings are translated from the catalogue before installWindowCatalogue
            // takes ownership of it.
            ResourceStrings::setTranslations(resourceTranslations(*catalogue, TranslatedUnits()));
            installWindowCatalogue(std::move(catalogue));
            applied.catalogueInstalled = true;
        }
    }

    // Runs for every language, so a switch back to Russian rewrites the names that an earlier
    // English run stored.
    LocaliseSystemNames(database);
    return applied;
}

void ApplyResourceLanguage(int settingValue, const QString& appDir, QLocale::Language desktopLanguage)
{
    // Cleared first, so that Russian or a failed read leaves the strings as written instead of as
    // an earlier call left them.
    ResourceStrings::setTranslations({});
    QString file;
    switch (ChooseLanguage(settingValue, appDir, desktopLanguage)) {
    case LangSetting::English:
        file = QString::fromLatin1(EnglishCatalogueResource);
        break;
    case LangSetting::File:
        file = languageFilePath(appDir);
        break;
    // Russian gets no resource-string catalogue here, and unlike ApplyLanguage this does not load
    // the report pack's Russian strings.
    default:
        return;
    }
    bool readable = true;
    const PoCatalog catalogue = PoCatalog::fromFile(file, &readable);
    if (readable && !catalogue.isDamaged())
        ResourceStrings::setTranslations(resourceTranslations(catalogue, TranslatedUnits()));
}

void SetWindowTranslatorInstaller(WindowTranslatorInstaller installer) { windowTranslatorInstaller() = std::move(installer); }

void ResetInterfaceLanguage()
{
    installWindowCatalogue(nullptr);
    DocumentTexts::setCatalogue(nullptr);
    ResourceStrings::setTranslations({});
    InstallQtTranslation(QString());
}

bool InstallQtTranslation(const QString& language)
{
    // The previous translator is removed from the application and destroyed when this statement
    // ends, before any new one is loaded. "en_GB" also counts as English below.
    if (std::unique_ptr<QTranslator> previous = std::move(qtTranslator()))
        QCoreApplication::removeTranslator(previous.get());
    // Qt's texts are English to begin with.
    if (language.isEmpty() || language.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
        return false;
    auto translator = std::make_unique<QTranslator>();
    // Looks for qtbase files of that language in Qt's translations folder. If none loads, the new
    // translator is dropped and Qt stays in English.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Kept in the static so that the next call can remove it; the application holds only a raw
    // pointer to it.
    qtTranslator() = std::move(translator);
    return true;
}

void LocaliseSystemNames(db::Database& database)
{
    // Each list must be in ascending key order, as the range read in writeNames needs.
    writeNames(database, QStringLiteral("DvcSts"), QStringLiteral("StsID"), QStringLiteral("StsNm"),
               {{1, &frm_dm::rs001},
                {2, &frm_dm::rs002},
                {3, &frm_dm::rs003},
                {4, &frm_dm::rs004},
                {5, &frm_dm::rs005},
                {6, &frm_dm::rs006},
                {7, &frm_dm::rs007},
                {8, &frm_dm::rs040},
                {9, &frm_dm::rs041}});
    writeNames(database, QStringLiteral("WrntUnt"), QStringLiteral("WrntUntID"), QStringLiteral("WrntUntNm"),
               {{1, &frm_dm::rs066}, {2, &frm_dm::rs067}});
}
