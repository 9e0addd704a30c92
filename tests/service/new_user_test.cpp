// Registration through the page's "New User" button, against the demo service.
#include "demo_service_process.h"
#include "fake_desktop.h"
#include "form_new_user.h"
#include "language_state.h"
#include "send_sms_page.h"
#include "service_session.h"
#include "service_settings_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One demo service process for the suite, holding the account taken-name, which the refused-name
// test tries to reuse.
class NewUserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_demo = new DemoServiceProcess({ QStringLiteral("taken-name:secret") }); }
    static void TearDownTestSuite()
    {
        delete s_demo;
        s_demo = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_demo->running()) << s_demo->error().toStdString(); }

    // The page's registration window; the last two tests use it without opening it.
    TFormNewUser *window() { return page.newUserWindow(); }
    QLineEdit *edit1() { return window()->findChild<QLineEdit *>(QStringLiteral("Edit1")); }
    // The name, the password and the confirmation are all typed into Edit1, one per press of the
    // enter button; newUserStep tells which step the window is on.
    void enter(const QString &text)
    {
        edit1()->setText(text);
        window()->findChild<QPushButton *>(QStringLiteral("ButtonEnterEmNewUser"))->click();
    }
    // Runs steps inside the modal registration window opened by "New User".
    void registerThrough(const std::function<void()> &steps)
    {
        QTimer::singleShot(0, [this, steps] {
            steps();
            if (window()->isVisible())
                window()->reject();
        });
        page.findChild<QPushButton *>(QStringLiteral("ButtonNewUser"))->click();
    }

    static DemoServiceProcess *s_demo;
    ServiceSettingsFixture settings { s_demo->baseUrl(), s_demo->certificatePath() };
    FakeDesktop desktop;
    SendSmsPage page;
};

DemoServiceProcess *NewUserTest::s_demo = nullptr;

TEST_F(NewUserTest, TenLetterNameEndsSignedInWithWelcome)
{
    registerThrough([&] {
        enter(QStringLiteral("tenletters"));
        // The name was accepted, and the next entry is hidden as a password.
        EXPECT_EQ(window()->newUserStep(), 1);
        EXPECT_EQ(edit1()->echoMode(), QLineEdit::Password);
        enter(QStringLiteral("pw-1"));
        enter(QStringLiteral("pw-1"));
    });

    EXPECT_EQ(settings.dialogs.shown,
        QStringList { QStringLiteral("Success!  Welcome to the Sendalix community.") });
    EXPECT_TRUE(page.session().signedIn());
    EXPECT_EQ(page.userNameEdit()->text(), QStringLiteral("tenletters"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("LabelWelcome"))->text(),
        QStringLiteral("Welcome, tenletters"));
    // After success the window is back at the name step.
    EXPECT_EQ(window()->newUserStep(), 0);

    // The account is real: signing out and in again works without the registration.
    page.ButtonLoginToSendalixClick();
    page.passwordEdit()->setText(QStringLiteral("pw-1"));
    page.ButtonLoginToSendalixClick();
    EXPECT_TRUE(page.session().signedIn());
}

TEST_F(NewUserTest, MismatchReturnsToPasswordThenNineLettersAsksForPayment)
{
    registerThrough([&] {
        enter(QStringLiteral("nineltrs9"));
        enter(QStringLiteral("first"));
        // A wrong confirmation sends the window back to the password step with Edit1 cleared.
        enter(QStringLiteral("other"));
        EXPECT_EQ(window()->newUserStep(), 1);
        EXPECT_TRUE(edit1()->text().isEmpty());
        enter(QStringLiteral("first"));
        // Nine letters get the payment message, where ten letters got the welcome.
        enter(QStringLiteral("first"));
    });

    EXPECT_EQ(settings.dialogs.shown,
        (QStringList { QStringLiteral("Passwords do not match. Please, try again."),
            QStringLiteral("Success!  Payment will be asked for later.") }));
    EXPECT_TRUE(page.session().signedIn());
}

TEST_F(NewUserTest, RefusedNamesStayOnTheNameStep)
{
    registerThrough([&] {
        enter(QStringLiteral("ab"));
        enter(QStringLiteral("   "));
        // Refused as taken, though the stored name is in lower case.
        enter(QStringLiteral("TAKEN-name"));
        EXPECT_EQ(window()->newUserStep(), 0);
    });

    EXPECT_EQ(settings.dialogs.shown,
        (QStringList { QStringLiteral("Username must have at least 3 characters."),
            QStringLiteral("No empty strings allowed."),
            QStringLiteral("That name is already taken. Choose another.") }));
    EXPECT_FALSE(page.session().signedIn());
    EXPECT_FALSE(window()->newUserCreated());
}

TEST_F(NewUserTest, PriceRowFollowsTheNameLength)
{
    // Highlight colour of the price cell in the row that matches the name's length.
    const QColor orange(255, 192, 96);
    // Name length to highlighted row: none for an empty name, 9 for one or two letters, 8 for
    // three, 2 for nine, and 1 for ten or more. The spaces around the ten letters are not counted.
    const struct {
        QString name;
        int row;
    } cases[] = { { "", -1 }, { "a", 9 }, { "ab", 9 }, { "abc", 8 }, { "abcdefghi", 2 },
        { " abcdefghij ", 1 }, { "abcdefghijkl", 1 } };
    TFormNewUser *form = window();
    // Column 0 of the table keeps its grey background.
    EXPECT_EQ(form->priceCell(0, 0)->palette().color(QPalette::Window), QColor(224, 224, 224));
    for (const auto &c : cases) {
        // Setting x first makes the text change, so the update runs even when the case's text
        // equals the current text, as with the empty first case.
        form->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("x"));
        form->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(c.name);
        for (int row = 0; row < TFormNewUser::priceRows; ++row) {
            const QColor expected = row == c.row ? orange : QColor(Qt::white);
            EXPECT_EQ(form->priceCell(row, 1)->palette().color(QPalette::Window), expected)
                << c.name.toStdString() << " row " << row;
        }
    }
}

TEST_F(NewUserTest, AddressesPreviewFoldedName)
{
    TFormNewUser *form = window();
    // João Maçã folds to joao_maca: lower case, accents dropped, and the space becomes an
    // underscore.
    form->findChild<QLineEdit *>(QStringLiteral("Edit1"))
        ->setText(QString::fromUtf8("Jo\xc3\xa3o Ma\xc3\xa7\xc3\xa3"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabelSite1"))->text(),
        QStringLiteral("Your E-mail will be: joao_maca@") + form->newUserDomain());
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabelSite3"))->text(),
        QStringLiteral("Your FTP drive will be: ftp://joao_maca@") + form->newUserDomain());
    EXPECT_EQ(form->newUserDomain(), QStringLiteral("sendalix.com"));

    // Choosing the second option moves the homepage to the .net domain.
    form->RadioGroup1Click(1);
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabelSite2"))->text(),
        QStringLiteral("Your Homepage will be: joao_maca.sendalix.net"));

    // Opens the prices page through FakeDesktop, which records the URL in openedUrls.
    form->LabelNew3Click();
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    EXPECT_EQ(
        desktop.openedUrls[0].toString(), QStringLiteral("http://sendalix.example/storagepricestable.html"));
}

}
