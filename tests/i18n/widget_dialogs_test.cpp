// The real message boxes in the program's language: their standard buttons pass through Translate
// with the shipped dictionary, and the translated buttons still give the right answers.
#include "i18n_fixture.h"
#include "qt_printers.h"
#include "widget_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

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
        ASSERT_TRUE(QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"), dictionaryPath()));
        LoadDictionary();
    }

    // Runs show, which opens a modal box; once the box is up, records its buttons and hands it to
    // answer. A box that never comes up or is not answered is rejected, so the test cannot hang.
    void whenShown(const std::function<void()> &show, const std::function<void(QDialog *)> &answer)
    {
        shownButtons.clear();
        QTimer poll;
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                poll.stop();
                shownButtons = buttonTexts(box);
                answer(box);
                QTimer::singleShot(2000, box, &QDialog::reject);
            } else if (++tries > 500) {
                poll.stop();
            }
        });
        poll.start(10);
        show();
    }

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
        return [key](QDialog *box) { QTest::keyClick(box, key); };
    }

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
        LanguageState::instance().setLanguageIsEnglish(!c.portuguese);
        bool answer = !c.expected;
        whenShown([&] { answer = dialogs.askYesNo(QStringLiteral("Delete?")); }, c.answer);
        EXPECT_EQ(shownButtons, c.buttons);
        EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(WidgetDialogsTest, MessageAndInputBoxesShowTranslatedOkAndCancel)
{
    usePortuguese();
    whenShown([&] { dialogs.message(QStringLiteral("Done"), Dialogs::Kind::Information); },
        click(QStringLiteral("OK")));
    EXPECT_EQ(shownButtons, QStringList { QStringLiteral("OK") });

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
            box->findChild<QLineEdit *>()->setText(QStringLiteral("Família"));
            click(QStringLiteral("OK"))(box);
        });
    EXPECT_EQ(typed, QStringLiteral("Família"));
}

}
