#include "app_folder.h"
#include "assistant_binding.h"
#include "form_contact_manager.h"
#include "form_group_send_report.h"
#include "form_import_export_from_excel.h"
#include "form_kibbo.h"
#include "form_new_user.h"
#include "form_photos_email.h"
#include "form_progression.h"
#include "form_sms_sender_help.h"
#include "form_sync_ml.h"
#include "form_sync_ml_settings.h"
#include "form_translate.h"
#include "language_state.h"
#include "missing_text_collector.h"
#include "splash_screen_contacts.h"
#include "translator.h"
#include "untranslated_texts.h"
#include "wizard_engine.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TranslatedWindow {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Components whose texts are data rather than words: the address preview built from the typed
// name, the mail domains, the support address, the brand name and the "?" help buttons.
const QStringList notWords = { "LabelSite1", "LabelSite2", "LabelSite3", "RadioGroup1", "LabelContactAddress",
    "ImageSendalixLogo", "BitBtn3", "BitBtn5", "BitBtn6", "LabelMessageLength" };

QStringList wordsWithoutTranslation(QWidget *window)
{
    QStringList missing = UntranslatedTexts(window);
    missing.removeIf([](const QString &entry) { return notWords.contains(entry.section(u':', 0, 0)); });
    return missing;
}

template <typename Window> std::unique_ptr<QWidget> make()
{
    return std::make_unique<Window>();
}

// The suites read the dictionary from the source tree.
template <typename Base> class WithDictionary : public Base {
protected:
    static void SetUpTestSuite()
    {
        AppFolder::setPath(SENDALIX_DATA_DIR);
        LoadDictionary();
    }
    static void TearDownTestSuite() { AppFolder::resetToExecutableFolder(); }
};

using DictionaryCoverage = WithDictionary<::testing::TestWithParam<TranslatedWindow>>;
using AssistantDictionaryCoverage = WithDictionary<::testing::Test>;

// Every text the assistant window shows while it goes through all the steps of all the tours.
QStringList untranslatedTourTexts(TFormKibbo &kibbo)
{
    LanguageState &state = LanguageState::instance();
    const LanguageState saved = state;
    state.setLanguageIsEnglish(false);
    state.setTranslationMode(true);
    MissingTextCollector collector;
    const WizardEngine &engine = kibbo.engine();
    for (int tour = 0; tour < engine.wizardCount(); ++tour) {
        for (int step = 0; step < int(engine.wizard(tour).options.size()); ++step)
            kibbo.StartWizard(tour, step);
    }
    kibbo.StartWizard(engine.wizardCount(), 0);
    kibbo.StartWizard(0, 99);
    kibbo.hide();
    // The texts that only a return, a refused Next or a broken step show.
    for (const char *text : { "Return", "Choose first the blinking tab", "Complete first the action",
             "Check first the indicated checkbox", "You must first input some text",
             "ERROR : no procedure associated with action!" })
        Translate(QString::fromLatin1(text));
    state = saved;
    return collector.missing();
}

}

// Every text of every window the language switch walks has a Portuguese translation.
TEST_P(DictionaryCoverage, EveryTextOfTheWindowHasAPortugueseTranslation)
{
    std::unique_ptr<QWidget> window = GetParam().make();
    // The walk first, while the texts code composes still read as the window was built.
    QStringList missing = wordsWithoutTranslation(window.get());
    missing += UntranslatedComposedTexts(window.get());
    EXPECT_TRUE(missing.isEmpty()) << GetParam().name << " has texts without a translation:\n"
                                   << qPrintable(missing.join(u'\n'));
}

// The assistant and the help window with the tour buttons, once the tours are built.
TEST_F(AssistantDictionaryCoverage, EveryTourTitleStepAndMessageHasAPortugueseTranslation)
{
    TFormContactManager window;
    TFormSMSsenderHelp help;
    AssistantBinding assistant(window, &help);
    assistant.BuildWizards();
    QStringList missing = wordsWithoutTranslation(&help);
    missing << wordsWithoutTranslation(&assistant.window());
    missing << untranslatedTourTexts(assistant.window());
    EXPECT_TRUE(missing.isEmpty()) << "the assistant has texts without a translation:\n"
                                   << qPrintable(missing.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Windows, DictionaryCoverage,
    ::testing::Values(TranslatedWindow { "main", make<TFormContactManager> },
        TranslatedWindow { "translate", make<TFormTranslate> },
        TranslatedWindow { "new_user", make<TFormNewUser> },
        TranslatedWindow { "progress", make<TformProgression> },
        TranslatedWindow { "splash", [] { return std::make_unique<TsplashScreenContacts>(QString()); } },
        TranslatedWindow { "help", make<TFormSMSsenderHelp> },
        TranslatedWindow { "photos_email", make<TFormPhotosEmail> },
        // Its texts are set by code when a report is shown.
        TranslatedWindow { "group_send_report",
            [] {
                auto report = std::make_unique<TFormGroupSendReport>();
                report->showReport(QString());
                return report;
            } },
        TranslatedWindow { "import", make<TFormImportExportFromExcel> },
        TranslatedWindow { "syncml", make<TFormSyncML> },
        TranslatedWindow { "syncml_settings", make<TFormSyncMLsettings> }),
    [](const ::testing::TestParamInfo<TranslatedWindow> &info) { return std::string(info.param.name); });
