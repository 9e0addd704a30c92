// Renders the program's windows offscreen and saves one PNG file per window or page.
#include "app_folder.h"
#include "assistant_binding.h"
#include "component_tree.h"
#include "contact_store.h"
#include "form_contact_manager.h"
#include "form_group_send_report.h"
#include "form_import_export_from_excel.h"
#include "form_kibbo.h"
#include "form_login_sendalix.h"
#include "form_new_user.h"
#include "form_photos_email.h"
#include "form_progression.h"
#include "form_sms_sender_help.h"
#include "form_sync_ml.h"
#include "form_sync_ml_settings.h"
#include "form_translate.h"
#include "group_send.h"
#include "language_state.h"
#include "list_page.h"
#include "screenshot_language.h"
#include "service_settings.h"
#include "splash_screen_contacts.h"
#include "translator.h"
#include "widget_dialogs.h"
#include "wizard_engine.h"
#include "wizard_tours.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace {

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;
// Takes the picture of a shown window, when more than the window itself belongs in it.
using Picture = std::function<QPixmap(QWidget *)>;

// One row of the picture table. make builds a new window each time the picture is taken.
// followsLanguage decides whether main calls ShowInLanguage first. If set, picture replaces the
// plain grab of the window and runs inside RunInLanguage.
struct Screenshot {
    // The pointer must outlive the table. Tour names generated at run time are kept in a static
    // deque for this reason.
    const char *name; // file name without ".png"
    WindowFactory make;
    bool followsLanguage = true; // false for windows the language switch never walks
    Picture picture = {};
};

// Factory for windows that need no setup; the table takes make<T> without calling it.
template <typename Window> std::unique_ptr<QWidget> make()
{
    return std::make_unique<Window>();
}

// The state is applied first, then the page. The table uses the default state for normal pictures
// and Qt::WindowMaximized for the maximised ones.
WindowFactory mainWindowOn(int page, Qt::WindowState state = Qt::WindowNoState)
{
    return [page, state] {
        auto window = std::make_unique<TFormContactManager>();
        window->setWindowState(state);
        window->pageControl()->setCurrentIndex(page);
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

// The List page over a few sample contacts in a private folder, with a group shown or a
// search filter on; or over a longer list, the window maximised.
enum class ListView { GroupShown, FilterOn, Maximised };

WindowFactory listWith(ListView view)
{
    return [view] {
        // The static folder is shared by all three list views and removed at program exit. Each
        // call empties and recreates it, so contacts from an earlier picture do not pile up.
        static QTemporaryDir folder;
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        // The program's folder points at the emptied temporary folder before the window and its
        // store are built.
        AppFolder::setPath(folder.path());
        auto window = std::make_unique<TFormContactManager>();
        ListPage &list = *window->listPage();
        ContactStore &store = list.store();
        store.OpenContactTables();
        const struct {
            const char *name, *phone, *prefix, *country, *group;
        } samples[] = {
            { "Ana Sousa", "912345678", "351", "Portugal", "Family" },
            { "Daniel Costa", "937771234", "351", "Portugal", "Family" },
            { "Joana Lima", "11987654321", "55", "Brazil", "Friends" },
            { "Mark Evans", "7700900123", "44", "United Kingdom", "Work" },
            { "Ângela Reis", "961112233", "351", "Portugal", "Family" },
            { "Hannah Weber", "15123456789", "49", "Germany", "Work" },
            { "Pedro Alves", "918887766", "351", "Portugal", "Friends" },
        };
        // Maximised view: 12 rounds of the seven samples give 84 contacts. The other views get the
        // seven once.
        for (int round = 0; round < (view == ListView::Maximised ? 12 : 1); ++round) {
            for (const auto &c : samples)
                store.AppendContact({ QString::fromUtf8(c.name), c.phone, c.prefix, c.country },
                    QStringLiteral("GROUP:\\") + QString::fromLatin1(c.group));
        }
        // The caches are built once, after every contact is appended. The group picker and the
        // list are then filled, after loading is marked over.
        store.BuildMembershipCache();
        store.BuildContactCache();
        list.FillGroupPicker();
        store.setLoadingAtStartup(false);
        list.RefreshList();
        if (view == ListView::GroupShown) {
            list.showGroup(QStringLiteral("Family"), true);
        } else if (view == ListView::Maximised) {
            window->setWindowState(Qt::WindowMaximized);
        } else {
            // Typing "an" and ticking the search box alone do not redraw the list, so RefreshList
            // runs a second time to show the filtered rows.
            list.findChild<QLineEdit *>(QStringLiteral("editSearchName"))->setText(QStringLiteral("an"));
            list.findChild<QCheckBox *>(QStringLiteral("CheckBoxSearches"))->setChecked(true);
            list.RefreshList();
        }
        // The List page is selected last, after the view's contents and state are set.
        window->pageControl()->setCurrentIndex(TFormContactManager::ListPageIndex);
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

// The assistant with its tours over a main window; it lives as long as the window it is
// photographed with.
class AssistantScene : public QObject {
public:
    // As a QObject child of owner, the scene and its binding are deleted with the window they are
    // photographed with.
    AssistantScene(TFormContactManager &mainWindow, TFormSMSsenderHelp *helpWindow, QObject *owner)
        : QObject(owner)
        , binding(mainWindow, helpWindow)
    {
        // assistantAtStep finds the scene by this exact object name.
        setObjectName("AssistantScene");
        binding.BuildWizards();
    }
    AssistantBinding binding;
};

// The help window with its tour buttons, over a main window that is never shown.
WindowFactory helpWindowOn(int page)
{
    return [page] {
        auto window = std::make_unique<TFormSMSsenderHelp>();
        // Parented with Qt::Window, the main window stays a separate top-level window that is
        // never shown. It is still deleted with the help window.
        auto *mainWindow = new TFormContactManager;
        mainWindow->setParent(window.get(), Qt::Window);
        // No pointer is kept, because the help window owns the scene.
        new AssistantScene(*mainWindow, window.get(), window.get());
        window->pageControl()->setCurrentIndex(page);
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

// The main window on its "List" page with the assistant, for the pictures of the tour steps.
WindowFactory mainWindowWithAssistant()
{
    return [] {
        auto window = std::make_unique<TFormContactManager>();
        // No help window here, so the binding gets nullptr.
        new AssistantScene(*window, nullptr, window.get());
        window->pageControl()->setCurrentIndex(TFormContactManager::ListPageIndex);
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

// Offscreen windows have no frame: the main window and the assistant are drawn where they show
// on the screen, the assistant with a plain title bar that carries its caption.
Picture assistantAtStep(int tour, int step)
{
    return [tour, step](QWidget *window) {
        // The cast and lookup expect a window made by mainWindowWithAssistant, which holds a scene
        // under this name.
        auto *scene = dynamic_cast<AssistantScene *>(window->findChild<QObject *>("AssistantScene"));
        TFormKibbo &kibbo = scene->binding.window();
        // The assistant window is translated here only when the current language is not English.
        if (!LanguageState::instance().languageIsEnglish())
            TranslateComponentTree(&kibbo);
        // Events are processed after the tour starts, so the assistant is laid out and placed
        // before it is grabbed.
        kibbo.StartWizard(tour, step);
        QApplication::processEvents();

        // The drawn title bar is 22 pixels high. The assistant's rectangle reaches that far above
        // its window. For example, an assistant at (800,100) sized 300x200 gives (800,78) sized
        // 300x222. United with a 1024x768 window at (0,0), the whole picture is (0,0) sized
        // 1100x768.
        const int titleHeight = 22;
        const QRect assistant(kibbo.geometry().topLeft() - QPoint(0, titleHeight),
            QSize(kibbo.width(), kibbo.height() + titleHeight));
        const QRect whole = window->geometry().united(assistant);
        QPixmap picture(whole.size());
        // Dark grey fills the parts of the union covered by neither window.
        picture.fill(QColor(40, 40, 40));
        QPainter painter(&picture);
        // Positions are taken relative to whole's top-left, because the union may begin left of or
        // above the main window.
        painter.drawPixmap(window->geometry().topLeft() - whole.topLeft(), window->grab());
        const QRect title(assistant.topLeft() - whole.topLeft(), QSize(kibbo.width(), titleHeight));
        painter.fillRect(title, QColor(60, 90, 120));
        painter.setPen(Qt::white);
        painter.drawText(title.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, kibbo.windowTitle());
        // The assistant's own grab is drawn one pixel below the title bar.
        painter.drawPixmap(title.bottomLeft() + QPoint(0, 1), kibbo.grab());
        painter.setPen(QColor(60, 90, 120));
        // Shrinking by one pixel keeps the right and bottom edges of the frame inside the picture.
        painter.drawRect(QRect(title.topLeft(), assistant.size()).adjusted(0, 0, -1, -1));
        kibbo.hide();
        return picture;
    };
}

// One picture per step of every tour, named tour-T-step-S.
void addTourSteps(std::vector<Screenshot> &table)
{
    // Screenshot keeps only a pointer to each name. A deque does not move its existing elements on
    // push_back, so pointers taken earlier stay valid.
    static std::deque<std::string> names;
    // This window and binding are used only to count tours and steps. Each picture later builds
    // its own window through mainWindowWithAssistant.
    TFormContactManager window;
    AssistantBinding binding(window, nullptr);
    binding.BuildWizards();
    const WizardEngine &engine = binding.engine();
    for (int tour = 0; tour < engine.wizardCount(); ++tour) {
        // A tour has one picture per entry in its options, named for example "tour-1-step-0".
        for (int step = 0; step < int(engine.wizard(tour).options.size()); ++step) {
            names.push_back("tour-" + std::to_string(tour) + "-step-" + std::to_string(step));
            table.push_back(
                { names.back().c_str(), mainWindowWithAssistant(), true, assistantAtStep(tour, step) });
        }
    }
}

// The splash window while loading, or offering the two languages of a first run (no settings).
WindowFactory splash(bool startChoices)
{
    return [startChoices] {
        auto window = std::make_unique<TsplashScreenContacts>(QString());
        window->setProgress(40);
        if (startChoices)
            window->ShowStartChoices(false);
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

// One menu of the main window, taken out of it so that it outlives the window.
WindowFactory mainMenu(const char *name)
{
    return [name] {
        // The local window is destroyed when the lambda returns. The menu is detached first with
        // setParent(nullptr), so it is not deleted along with it.
        TFormContactManager window;
        auto *menu = window.findChild<QMenu *>(name);
        menu->setParent(nullptr);
        return std::unique_ptr<QWidget>(menu);
    };
}

// Read by factories that translate their own text while being built. main sets it from --language
// before any factory runs.
QString g_language = QStringLiteral("English");

// The question before a message goes to a whole list, as the dialogs seam shows it.
std::unique_ptr<QWidget> groupSendConfirmation()
{
    QString text;
    // Translate calls inside confirmationText pick up the chosen language only while RunInLanguage
    // is active.
    RunInLanguage(g_language, [&] {
        text = GroupSend::confirmationText(47, 3, 2,
            { { QStringLiteral("351"), 40, 5.0, QStringLiteral("euro cents"), QString() },
                { QStringLiteral("34"), 7, 6.0, QStringLiteral("euro cents"), QString() } });
    });
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question,
        QStringLiteral("Sendalix Contact Manager"), text, QMessageBox::Yes | QMessageBox::No);
    // The standard Yes and No buttons are renamed through Translate in the same language.
    RunInLanguage(g_language,
        [&] { NameStandardButtons(*box, [](const QString &english) { return Translate(english); }); });
    return box;
}

// This entry has followsLanguage false, so its text is built here in g_language rather than by
// ShowInLanguage.
std::unique_ptr<QWidget> groupSendReport()
{
    auto window = std::make_unique<TFormGroupSendReport>();
    RunInLanguage(g_language, [&] {
        using Status = GroupSend::Status;
        // Each sent contact's line reads as the translated "Message sent", then " to +", the
        // prefix, a space and the number, for example "to +351 912345678".
        const auto sent = [](const char *name, const char *prefix, const char *number) {
            return GroupSend::Outcome { { name, prefix, number }, Status::Sent,
                Translate(QStringLiteral("Message sent")) + QStringLiteral(" to +") + prefix + u' '
                    + number };
        };
        const QList<GroupSend::Outcome> outcomes {
            sent("Ana Sousa", "351", "912345678"),
            sent("Daniel Costa", "351", "937771234"),
            { { QStringLiteral("Joana Lima"), QString(), QStringLiteral("987654321") }, Status::Failed,
                Translate(QStringLiteral("Not sent")) + u' '
                    + Translate(QStringLiteral("The prefix, number or text is missing.")) },
            sent("Mark Evans", "44", "7700900123"),
            { { QStringLiteral("Pedro Alves"), QStringLiteral("351"), QStringLiteral("918887766") },
                Status::NotSent, Translate(QStringLiteral("Canceled by the user")) },
        };
        // A fixed date and time keep the report text the same on every run.
        window->showReport(GroupSend::reportText(QDateTime(QDate(2026, 12, 14), QTime(12, 30)),
            QStringLiteral("Meeting moved to 9h tomorrow."), outcomes,
            { { QStringLiteral("Hannah Weber"), QStringLiteral("49"), QString() } }));
    });
    window->hide();
    return window;
}

// The import window over a sample file: a ";" text file made here, or the test workbook. The
// file is read in the pictures' language, as the running program reads it in its own.
WindowFactory importWindowWith(const char *fileName)
{
    return [fileName] {
        static QTemporaryDir folder;
        // The sample file in SENDALIX_EXCHANGE_FIXTURES is used when it exists. Otherwise the
        // ";"-separated text below is written under the same name in the static temporary folder.
        QString path
            = QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath(QString::fromLatin1(fileName));
        if (!QFile::exists(path)) {
            path = folder.filePath(QString::fromLatin1(fileName));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(
                    "Nome;Telemovel;E-mail;Home Address\r\nAna Silva;912000111;ana@example.org;Rua A\r\n"
                    "Rui Lopes;913000222;rui@example.org;Rua B\r\n");
        }
        auto window = std::make_unique<TFormImportExportFromExcel>();
        // The window is switched to the language before ImportFromFile, and the import itself runs
        // inside RunInLanguage. main then calls ShowInLanguage again, because this entry follows
        // the language.
        ShowInLanguage(window.get(), g_language);
        RunInLanguage(g_language, [&] { window->ImportFromFile(path); });
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

// The two SyncML windows as the program connects them, showing the service's addresses.
std::unique_ptr<QWidget> syncWindow()
{
    auto window = std::make_unique<TFormSyncML>();
    TFormSyncML::ServiceAccess service;
    service.baseUrl = ServiceSettings::baseUrl();
    service.webUrl = ServiceSettings::webUrl();
    // The ContactStore has the window as its parent, so the window owns and deletes it.
    window->attach(*new ContactStore(window.get()), std::move(service), nullptr, {});
    return window;
}

std::unique_ptr<QWidget> phoneSettingsWindow()
{
    auto window = std::make_unique<TFormSyncMLsettings>();
    // authority() gives the host together with any port and user info from the base address.
    window->setServiceHost(QUrl(ServiceSettings::baseUrl()).authority());
    return window;
}

// Every window and page the tool photographs: add a window with one line.
const std::vector<Screenshot> &screenshots()
{
    // The table is built once, on the first call. The tour entries are appended after the fixed
    // entries, so they are photographed last.
    static const std::vector<Screenshot> table = [] {
        std::vector<Screenshot> shots = {
            { "main-send-sms", mainWindowOn(TFormContactManager::SendSmsPageIndex) },
            { "main-list", mainWindowOn(TFormContactManager::ListPageIndex) },
            { "main-chat", mainWindowOn(TFormContactManager::ChatPageIndex) },
            { "main-help", mainWindowOn(TFormContactManager::HelpPageIndex) },
            { "main-list-group", listWith(ListView::GroupShown) },
            { "main-list-filter", listWith(ListView::FilterOn) },
            { "main-list-maximised", listWith(ListView::Maximised) },
            { "main-send-sms-maximised",
                mainWindowOn(TFormContactManager::SendSmsPageIndex, Qt::WindowMaximized) },
            { "main-chat-maximised", mainWindowOn(TFormContactManager::ChatPageIndex, Qt::WindowMaximized) },
            { "main-help-maximised", mainWindowOn(TFormContactManager::HelpPageIndex, Qt::WindowMaximized) },
            { "menu-file", mainMenu("File1") },
            { "menu-view", mainMenu("View1") },
            { "menu-search", mainMenu("Search1") },
            { "menu-preferences", mainMenu("Preferences1") },
            { "menu-help", mainMenu("Help1") },
            { "menu-contact-list", mainMenu("PopupMenuPhoto") },
            { "help-introduction", helpWindowOn(TFormSMSsenderHelp::IntroductionPage) },
            { "help-wizards", helpWindowOn(TFormSMSsenderHelp::WizardsPage) },
            { "splash-loading", splash(false) },
            { "splash-first-run", splash(true) },
            { "progress", make<TformProgression> },
            { "translate", make<TFormTranslate> },
            { "new-user", make<TFormNewUser> },
            { "group-send-confirmation", groupSendConfirmation, false },
            { "group-send-report", groupSendReport, false },
            { "login", make<TFormLoginSendalix>, false },
            { "import-from-file", importWindowWith("contacts.csv") },
            { "import-from-workbook", importWindowWith("contacts.xlsx") },
            { "syncml", syncWindow },
            { "syncml-settings", phoneSettingsWindow },
            { "photos-email", make<TFormPhotosEmail> },
        };
        addTourSteps(shots);
        return shots;
    }();
    return table;
}

// 1 is a folder or file write failure. 2 is a bad argument count or a --only name that matches
// nothing. 3 means ShowInLanguage refused the language.
enum ExitCode { Done = 0, Failed = 1, Usage = 2, LanguageUnavailable = 3 };

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Saves a PNG picture of every window and page of the program.");
    parser.addHelpOption();
    parser.addPositionalArgument("outdir", "Folder that receives the pictures.");
    const QCommandLineOption languageOption(
        "language", "Interface language (English or Portuguese).", "language", "English");
    const QCommandLineOption onlyOption("only", "Photograph only the named picture.", "name");
    parser.addOption(languageOption);
    parser.addOption(onlyOption);
    parser.process(app);

    QTextStream err(stderr);
    // Exactly one output folder is required. Anything else prints the help and exits with Usage.
    if (parser.positionalArguments().size() != 1) {
        err << parser.helpText();
        return Usage;
    }
    const QDir outDir(parser.positionalArguments().first());
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(outDir.path())) {
        err << "cannot create " << outDir.path() << "\n";
        return Failed;
    }
    const QString language = parser.value(languageOption);
    // This must be set before the loop, because factories such as groupSendConfirmation read
    // g_language while they build.
    g_language = language;
    const QString only = parser.value(onlyOption);

    QTextStream out(stdout);
    int taken = 0;
    // With --only, every other entry is skipped. The window is built only for the entry that
    // matches.
    for (const Screenshot &shot : screenshots()) {
        if (!only.isEmpty() && only != shot.name)
            continue;
        // A new window is built for each picture and destroyed at the end of the loop pass.
        std::unique_ptr<QWidget> window = shot.make();
        if (shot.followsLanguage && !ShowInLanguage(window.get(), language)) {
            err << "the " << language << " interface cannot be shown yet\n";
            return LanguageUnavailable;
        }
        window->show();
        // Events are processed so the shown window is laid out and painted before it is grabbed.
        QApplication::processEvents();
        QPixmap picture;
        if (shot.picture)
            RunInLanguage(language, [&] { picture = shot.picture(window.get()); });
        else
            picture = window->grab();
        const QString path = outDir.filePath(QString(shot.name) + ".png");
        // The format follows the ".png" suffix. The first failed save stops the run with Failed.
        if (!picture.save(path)) {
            err << "cannot write " << path << "\n";
            return Failed;
        }
        out << path << "\n";
        ++taken;
    }
    // The table is not empty, so this happens only when --only names no entry.
    if (taken == 0) {
        err << "no picture is named " << only << "\n";
        return Usage;
    }
    return Done;
}
