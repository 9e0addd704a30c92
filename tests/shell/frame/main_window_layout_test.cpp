/*
 * Checks the main window against its design by object name: title, size, colour, the order and
 * captions of its four pages, the controls on the Chat and Help pages, clicks reported by the flag
 * pictures, and tidy layout of those pages. Each test gets a newly built window from the fixture,
 * already shown, and turns to a page before it checks geometry, because expectTidy needs the page
 * visible. The Portuguese fixture adds steps to the base constructor: it loads the dictionary,
 * marks the language as not English, translates the whole widget tree and lays it out again. Its
 * destructor resets both singletons so no other test inherits Portuguese.
 */
#include "chat_page.h"
#include "component_tree.h"
#include "dictionary.h"
#include "form_contact_manager.h"
#include "help_page.h"
#include "language_state.h"
#include "picture_box.h"
#include "tidy_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Constructs and shows a window for each test, then processes events so that sizes and positions
// come from the applied layouts.
class MainWindowLayout : public ::testing::Test
{
protected:
    MainWindowLayout()
    {
        window.show();
        QApplication::processEvents();
    }

    // Processing events after the switch lets the new page show and lay out before a test measures
    // it.
    void turnTo(int page)
    {
        window.pageControl()->setCurrentIndex(page);
        QApplication::processEvents();
    }

    TFormContactManager window;
};

TEST_F(MainWindowLayout, WindowOpensWithItsDesignLooks)
{
    EXPECT_EQ(window.objectName(), "FormContactManager");
    EXPECT_EQ(window.windowTitle(), "Sendalix SMS sender");
    EXPECT_EQ(window.toolTip(), "Manage your contacts everywhere");
    EXPECT_EQ(window.centralWidget()->size(), QSize(547, 680));
    // The window opens at its minimum size, so it cannot be made any smaller than the design.
    EXPECT_EQ(window.size(), window.minimumSize()) << "the design size is the smallest";
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(221, 221, 221));
}

TEST_F(MainWindowLayout, PagesComeInDesignOrder)
{
    const std::pair<const char *, const char *> pages[] = {
        { "TabSheetSendSMS", "Send SMS" },
        { "TabSheet2", "List" },
        { "TabSheet1", "Chat" },
        { "TabSheetHelp", "Help" },
    };
    QTabWidget *pageControl = window.pageControl();
    EXPECT_EQ(pageControl->objectName(), "PageControl1");
    ASSERT_EQ(pageControl->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pageControl->widget(i)->objectName(), pages[i].first);
        EXPECT_EQ(pageControl->tabText(i), pages[i].second);
    }
    // The C-style casts make both sides plain QWidget pointers so that EXPECT_EQ can compare them.
    EXPECT_EQ(pageControl->widget(TFormContactManager::SendSmsPageIndex), (QWidget *)window.sendSmsPage());
    EXPECT_EQ(pageControl->widget(TFormContactManager::ListPageIndex), (QWidget *)window.listPage());
    EXPECT_EQ(pageControl->widget(TFormContactManager::ChatPageIndex), window.chatPage());
    EXPECT_EQ(pageControl->widget(TFormContactManager::HelpPageIndex), window.helpPage());
    // The window opens on the first page, Send SMS.
    EXPECT_EQ(pageControl->currentIndex(), 0);
}

TEST_F(MainWindowLayout, ChatPageHoldsItsControls)
{
    const std::pair<const char *, const char *> buttons[] = {
        { "BitBtnCallHang", "Call" },   { "BitBtn1", "Send" },
        { "Button37", "Hello" },        { "BitBtn22", "I'm using SMS sender" },
        { "BitBtn17", "How are you?" }, { "BitBtn20", "Wait" },
        { "BitBtn19", "Where are you?" }, { "BitBtn21", "Good bye!" },
    };
    ChatPage *chat = window.chatPage();
    for (const auto &[name, caption] : buttons) {
        auto *button = chat->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), caption);
    }
    // Six of the eight listed buttons are phrase buttons; Call and Send are not among them. The
    // first and last checks fix their order.
    ASSERT_EQ(chat->phraseButtons().size(), 6);
    EXPECT_EQ(chat->phraseButtons().first()->objectName(), "Button37");
    EXPECT_EQ(chat->phraseButtons().last()->objectName(), "BitBtn21");
    EXPECT_EQ(chat->nameToCallEdit()->objectName(), "EditNameToCall");
    EXPECT_EQ(chat->textToSendMemo()->objectName(), "MemoTextToSend");
    EXPECT_EQ(chat->textToSendMemo()->toolTip(), "You write here the text to send");
    EXPECT_EQ(chat->conversationMemo()->objectName(), "MemoConversation");
}

TEST_F(MainWindowLayout, HelpPageHoldsItsControls)
{
    HelpPage *help = window.helpPage();
    const std::pair<QAbstractButton *, const char *> captions[] = {
        { help->syncMLButton(), "Synchronize using SyncML" },
        { help->copyProgramButton(), "Copy program and data" },
        { help->englishRadio(), "English" },
        { help->portugueseRadio(), "Português" },
    };
    for (const auto &[button, caption] : captions)
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_EQ(help->kibboButton()->objectName(), "SpeedButtonKibbo");
    EXPECT_EQ(help->kibboCombo()->objectName(), "ComboBoxKibbo");
    // Tag is a dynamic property on the combo box, read back as an integer.
    EXPECT_EQ(help->kibboCombo()->property("Tag").toInt(), 1);
    EXPECT_FALSE(help->kibboCombo()->isEditable());
    EXPECT_NE(help->findChild<QLabel *>("LabelChooseWizard"), nullptr);
    EXPECT_EQ(help->findChild<QLabel *>("LabelChooseWizard")->text(), "Choose what you want");
    EXPECT_EQ(help->helpWindowButton()->objectName(), "BitBtn2");
    EXPECT_EQ(help->englishFlag()->objectName(), "Image6");
    EXPECT_EQ(help->portugueseFlag()->objectName(), "Image5");
    EXPECT_TRUE(help->englishRadio()->isChecked());
    EXPECT_FALSE(help->portugueseRadio()->isChecked());

    auto *colors = help->findChild<QGroupBox *>("GroupBoxColors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->title(), "Color");
    // Shape1 to Shape12 must each exist inside the colour group box; streaming i names the one
    // that is missing.
    for (int i = 1; i <= 12; ++i)
        EXPECT_NE(colors->findChild<QWidget *>(QString("Shape%1").arg(i)), nullptr) << i;
    EXPECT_EQ(help->colorBox()->objectName(), "ColorBox1");
    // Each item of the colour box carries a QColor as its data, and the current item's colour is
    // checked.
    EXPECT_EQ(help->colorBox()->currentData().value<QColor>(), QColor(192, 220, 192));
    EXPECT_NE(help->findChild<QWidget *>("ImageLogo"), nullptr);
}

TEST_F(MainWindowLayout, FlagsReportClicks)
{
    // The flags are on the Help page, which has to be current before they can be seen and clicked.
    turnTo(TFormContactManager::HelpPageIndex);
    for (PictureBox *flag : { window.helpPage()->englishFlag(), window.helpPage()->portugueseFlag() }) {
        // A new spy for each flag, so each count covers only that flag's click.
        QSignalSpy clicks(flag, &PictureBox::clicked);
        QTest::mouseClick(flag, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 1) << flag->objectName().toStdString();
    }
}

TEST_F(MainWindowLayout, ChatPageIsTidy)
{
    turnTo(TFormContactManager::ChatPageIndex);
    expectTidy(window.chatPage());
}

TEST_F(MainWindowLayout, HelpPageIsTidy)
{
    turnTo(TFormContactManager::HelpPageIndex);
    expectTidy(window.helpPage());
}

// Portuguese captions are often longer: the pages must still hold them.
class MainWindowInPortuguese : public MainWindowLayout
{
protected:
    // Runs after the base constructor, so the window is already shown when it is translated, and
    // processing events lays it out again with the longer captions.
    MainWindowInPortuguese()
    {
        Dictionary::instance().load(SENDALIX_DATA_DIR "/inglPort.tra");
        LanguageState::instance().setLanguageIsEnglish(false);
        TranslateComponentTree(&window);
        QApplication::processEvents();
    }
    // Resets the language and clears the dictionary so later tests start in the default language.
    ~MainWindowInPortuguese() override
    {
        LanguageState::instance().reset();
        Dictionary::instance().clear();
    }
};

TEST_F(MainWindowInPortuguese, PagesStayTidy)
{
    // Without dictionary entries every caption would stay in English and the tidy checks would
    // test nothing new.
    ASSERT_GT(Dictionary::instance().size(), 0) << "dictionary missing";
    // Confirms that the translation reached the tab captions before the pages are checked.
    EXPECT_EQ(window.pageControl()->tabText(TFormContactManager::ChatPageIndex), "Conversa");
    turnTo(TFormContactManager::ChatPageIndex);
    expectTidy(window.chatPage());
    turnTo(TFormContactManager::HelpPageIndex);
    expectTidy(window.helpPage());
}

} // namespace
