#include "app_folder.h"
#include "form_contact_manager.h"
#include "form_import_export_from_excel.h"
#include "form_new_user.h"
#include "form_progression.h"
#include "form_sms_sender_help.h"
#include "form_translate.h"
#include "splash_screen_contacts.h"
#include "translator.h"
#include "untranslated_texts.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TranslatedWindow
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Components whose texts are data rather than words: the address preview built from the typed
// name, the mail domains, the support address, the brand name and the "?" help buttons.
const QStringList notWords = {"LabelSite1", "LabelSite2", "LabelSite3", "RadioGroup1",
                              "LabelContactAddress", "ImageSendalixLogo", "BitBtn3", "BitBtn6"};

QStringList wordsWithoutTranslation(QWidget *window)
{
    QStringList missing = UntranslatedTexts(window);
    missing.removeIf([](const QString &entry) { return notWords.contains(entry.section(u':', 0, 0)); });
    return missing;
}

template <typename Window>
std::unique_ptr<QWidget> make()
{
    return std::make_unique<Window>();
}

class DictionaryCoverage : public ::testing::TestWithParam<TranslatedWindow>
{
protected:
    static void SetUpTestSuite()
    {
        AppFolder::setPath(SENDALIX_DATA_DIR);
        LoadDictionary();
    }
    static void TearDownTestSuite() { AppFolder::resetToExecutableFolder(); }
};

}

// Every text of every window the language switch walks has a Portuguese translation.
TEST_P(DictionaryCoverage, EveryTextOfTheWindowHasAPortugueseTranslation)
{
    std::unique_ptr<QWidget> window = GetParam().make();
    const QStringList missing = wordsWithoutTranslation(window.get());
    EXPECT_TRUE(missing.isEmpty()) << GetParam().name << " has texts without a translation:\n"
                                   << qPrintable(missing.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DictionaryCoverage,
    ::testing::Values(TranslatedWindow{"main", make<TFormContactManager>},
                      TranslatedWindow{"translate", make<TFormTranslate>},
                      TranslatedWindow{"new_user", make<TFormNewUser>},
                      TranslatedWindow{"progress", make<TformProgression>},
                      TranslatedWindow{"splash",
                                       [] { return std::make_unique<TsplashScreenContacts>(QString()); }},
                      TranslatedWindow{"help", make<TFormSMSsenderHelp>},
                      TranslatedWindow{"import", make<TFormImportExportFromExcel>}),
    [](const ::testing::TestParamInfo<TranslatedWindow> &info) { return std::string(info.param.name); });
