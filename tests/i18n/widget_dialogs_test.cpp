// The real message boxes in the program's language: their standard buttons pass through Translate
// with the shipped dictionary, and the translated buttons still give the right answers.
#include "i18n_fixture.h"
#include "qt_printers.h"
#include "widget_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Sorted so that the comparison does not depend on the order in which the box lays out its
// buttons; "&No" sorts before "&Yes", as the expected lists are written.
QStringList buttonTexts(const QDialog *box)
{
    QStringList texts;
    for (const QPushButton *button : box->findChildren<QPushButton *>())
        texts << button->text();
    texts.sort();
    return texts;
}

class WidgetDialogsTest : public I18nTest {
protected:
    void SetUp() override
    {
        // QFile::copy fails when the target already exists, and the assertion then stops the test
        // before a stale dictionary is loaded; LoadDictionary must come after the copy so that
        // Translate reads the shipped file.
        ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"), dictionaryPath()));
        LoadDictionary();
    }

    // Runs show, which opens a modal box; once the box is up, records its buttons and hands it to
    // answer. A box that never comes up or is not answered is rejected, so the test cannot hang.
    void whenShown(const std::function<void()> &show, const std::function<void(QDialog *)> &answer)
    {
        shownButtons.clear();
        // The timer is started before show() because show() blocks in the box's own event loop,
        // and the timer's ticks run inside that loop.
        QTimer poll;
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A modal widget that is not a QDialog casts to null and is skipped, as is a box not
            // yet visible; polling continues until a visible box appears.
            if (box && box->isVisible()) {
                poll.stop();
                shownButtons = buttonTexts(box);
                answer(box);
                // The delayed reject is bound to the box as context, so it is dropped if the box
                // is gone by then, and it ends a box that the answer left open.
                QTimer::singleShot(2000, box, &QDialog::reject);
            } else if (++tries > 500) {
                poll.stop();
            }
        });
        poll.start(10);
        show();
    }

    // Matches the full text, mnemonic ampersand included, so "&Sim" must be written as shown; no
    // match clicks nothing and leaves the box to the delayed reject.
    static std::function<void(QDialog *)> click(const QString &text)
    {
        return [text](QDialog *box) {
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                if (button->text() == text)
                    button->click();
            }
        };
    }

    static std::function<void(QDialog *)> press(Qt::Key key)
    {
        // The key goes to the box as if typed while it has focus, which exercises the translated
        // mnemonics and Escape rather than clicks.
        return [key](QDialog *box) { QTest::keyClick(box, key); };
    }

    // The dialogs get their texts through Translate, so button captions follow the current
    // language and the loaded dictionary.
    WidgetDialogs dialogs { [](const QString &text) { return Translate(text); } };
    QStringList shownButtons;
};

TEST_F(WidgetDialogsTest, YesNoQuestionShowsTheLanguageAndItsButtonsAnswerRight)
{
    struct Case {
        const char *what;
        bool portuguese;
        std::function<void(QDialog *)> answer;
        QStringList buttons;
        bool expected;
    };
    const QStringList english { QStringLiteral("&No"), QStringLiteral("&Yes") };
    const QStringList portuguese { QStringLiteral("&Não"), QStringLiteral("&Sim") };
    // Escape counts as No, so a dismissed question never reads as consent.
    const Case cases[] = {
        { "English Yes", false, click(QStringLiteral("&Yes")), english, true },
        { "English No", false, click(QStringLiteral("&No")), english, false },
        { "Portuguese Sim", true, click(QStringLiteral("&Sim")), portuguese, true },
        { "Portuguese Não", true, click(QStringLiteral("&Não")), portuguese, false },
        { "Portuguese key S", true, press(Qt::Key_S), portuguese, true },
        { "Portuguese key N", true, press(Qt::Key_N), portuguese, false },
        { "Portuguese Escape", true, press(Qt::Key_Escape), portuguese, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The language is set for each case, because the cases mix English and Portuguese.
        LanguageState::instance().setLanguageIsEnglish(!c.portuguese);
        // Starts at the opposite of the expected answer, so a box that is never answered fails the
        // check instead of passing by chance.
        bool answer = !c.expected;
        whenShown([&] { answer = dialogs.askYesNo(QStringLiteral("Delete?")); }, c.answer);
        EXPECT_EQ(shownButtons, c.buttons);
        EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(WidgetDialogsTest, MessageAndInputBoxesShowTranslatedOkAndCancel)
{
    // "OK" keeps its spelling in Portuguese, while Cancel becomes "Cancelar".
    usePortuguese();
    whenShown([&] { dialogs.message(QStringLiteral("Done"), Dialogs::Kind::Information); },
        click(QStringLiteral("OK")));
    EXPECT_EQ(shownButtons, QStringList { QStringLiteral("OK") });

    // Starts with a value, so the has_value check below proves that Cancel returned an empty
    // optional.
    std::optional<QString> typed = QStringLiteral("not asked");
    whenShown(
        [&] {
            typed
                = dialogs.inputText(QStringLiteral("Group"), QStringLiteral("Name"), QStringLiteral("Work"));
        },
        click(QStringLiteral("Cancelar")));
    EXPECT_EQ(shownButtons, (QStringList { QStringLiteral("Cancelar"), QStringLiteral("OK") }));
    EXPECT_FALSE(typed.has_value());

    whenShown(
        [&] {
            typed
                = dialogs.inputText(QStringLiteral("Group"), QStringLiteral("Name"), QStringLiteral("Work"));
        },
        [](QDialog *box) {
            // The box's line edit is changed before OK, so the result is the typed "Família" and
            // not the default "Work".
            box->findChild<QLineEdit *>()->setText(QStringLiteral("Família"));
            click(QStringLiteral("OK"))(box);
        });
    EXPECT_EQ(typed, QStringLiteral("Família"));
}

}

// Confirmation has no icon of its own and shows the information icon.
TEST_F(WidgetDialogsTest, BoxesCarryTheIconOfTheirKind)
{
    const struct {
        const char *what;
        std::function<void()> show;
        QMessageBox::Icon icon;
    } cases[] = {
        { "plain message", [&] { dialogs.message(QStringLiteral("Saved"), Dialogs::Kind::Confirmation); }, QMessageBox::Information },
        { "information", [&] { dialogs.message(QStringLiteral("Saved"), Dialogs::Kind::Information); },
            QMessageBox::Information },
        { "warning", [&] { dialogs.message(QStringLiteral("Careful"), Dialogs::Kind::Warning); },
            QMessageBox::Warning },
        { "error", [&] { dialogs.message(QStringLiteral("Failed"), Dialogs::Kind::Error); },
            QMessageBox::Critical },
        { "question", [&] { dialogs.askYesNo(QStringLiteral("Delete?")); }, QMessageBox::Question },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // NoIcon matches none of the expected icons, so a box that never appeared fails.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        whenShown(c.show, [&](QDialog *box) {
            shown = static_cast<QMessageBox *>(box)->icon();
            // Rejected at once after the icon is read, so each case ends without waiting for the
            // delayed reject.
            box->reject();
        });
        EXPECT_EQ(shown, c.icon);
    }
}

TEST_F(WidgetDialogsTest, BoxTitleNamesTheWindowAndIsNotCut)
{
    QWidget window;
    const struct {
        const char *caption;
        const char *title;
    } cases[] = {
        { "Sendalix SMS Sender - 1 of 7 contacts.  Search filter is on.", "Sendalix SMS Sender" },
        { "Import/Export", "Import/Export" },
        { "", "Sendalix Contact Manager" },
    };
    // Set before the loop, because the empty caption case and the null window both fall back to
    // this name.
    QApplication::setApplicationDisplayName(QStringLiteral("Sendalix Contact Manager"));
    for (const auto &c : cases) {
        window.setWindowTitle(QString::fromUtf8(c.caption));
        EXPECT_EQ(BoxTitle(&window), QString::fromUtf8(c.title)) << c.caption;
    }
    EXPECT_EQ(BoxTitle(nullptr), QStringLiteral("Sendalix Contact Manager"));

    // A one-word text still gets a box wide enough for the title bar to show the whole title.
    window.setWindowTitle(QStringLiteral("Synchronize the contacts with a SyncML server"));
    // The window is shown and activated, so the message box takes its title from this window.
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    QString title;
    int width = 0;
    whenShown([&] { dialogs.message(QStringLiteral("OK"), Dialogs::Kind::Confirmation); }, [&](QDialog *box) {
        title = box->windowTitle();
        width = box->width();
        box->reject();
    });
    EXPECT_EQ(title, window.windowTitle());
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The width must exceed the title's width in the bold application font plus 60 pixels, far
    // more than the two letters of the text would need.
    EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(title) + 60);
}
