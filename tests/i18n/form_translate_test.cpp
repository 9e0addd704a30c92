/*
 * Drives TFormTranslate, the translation editor window, from inside its own modal loop. The
 * fixture loads a one-pair dictionary, selects Portuguese and turns translation mode on. Each test
 * queues steps with whileShown and then calls Translate or TranslateComponentTree, which the tests
 * expect to show form. The steps type and click while the form is up, and the checks after the
 * look-up returns read the result, the dictionary and LanguageState.
 */
#include "component_tree.h"
#include "form_translate.h"
#include "i18n_fixture.h"
#include "scripted_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

class TranslationEditorWindow : public I18nTest {
protected:
    void SetUp() override
    {
        // Dictionary lines alternate English and Portuguese, so this is the single pair Record to
        // Gravar, which a walk can find without asking.
        loadDictionary({ QStringLiteral("Record"), QStringLiteral("Gravar") });
        usePortuguese();
        LanguageState::instance().setTranslationMode(true);
    }

    // Runs the steps, one per turn of the editor's modal loop.
    void whileShown(std::vector<std::function<void()>> steps)
    {
        // Replaces any steps left from an earlier call; the tests call this before the look-up, so
        // the first timer fires inside that look-up's modal loop.
        m_steps = std::move(steps);
        scheduleNext();
    }

    void type(const QString &text) { QTest::keyClicks(edit(), text); }
    void press(const char *name)
    {
        QTest::mouseClick(form.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    QLineEdit *edit() { return form.findChild<QLineEdit *>(QStringLiteral("EditTranslation")); }

    TFormTranslate form;
    QStringList seenCaptions;

private:
    void scheduleNext()
    {
        // A zero-delay timer with form as context fires only when an event loop turns, so each
        // step waits for the next turn and no step runs after form is gone. With an empty queue
        // the lambda returns without rescheduling, which ends the chain.
        QTimer::singleShot(0, &form, [this] {
            if (m_steps.empty())
                return;
            // Taken before the step acts, so entry n holds the caption the n-th step saw.
            seenCaptions << form.windowTitle();
            // Copied out and erased before running, so the step runs from its own copy even if it
            // changes m_steps.
            auto step = m_steps.front();
            m_steps.erase(m_steps.begin());
            step();
            scheduleNext();
        });
    }

    std::vector<std::function<void()>> m_steps;
};

TEST_F(TranslationEditorWindow, AcceptedTranslationIsTrimmedAndStored)
{
    whileShown({ [&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(
            form.findChild<QLabel *>(QStringLiteral("LabelOriginal"))->text(), QStringLiteral("Save & exit"));
        type(QStringLiteral("  Gravar e sair "));
        press("ButtonAcceptTranslation");
    } });
    // The label showed the original without its leading space; the typed text is trimmed to
    // "Gravar e sair", stored under "Save & exit", and returned with the source's leading space
    // put back.
    EXPECT_EQ(Translate(QStringLiteral(" Save & exit"), false, QStringLiteral("BitBtnSave")),
        QStringLiteral(" Gravar e sair"));
    EXPECT_EQ(seenCaptions.value(0), QStringLiteral("TRANSLATE FROM ENGLISH TO PORTUGUESE (BitBtnSave)"));
    EXPECT_EQ(
        Dictionary::instance().portugueseFor(QStringLiteral("Save & exit")), QStringLiteral("Gravar e sair"));
    EXPECT_TRUE(LanguageState::instance().dictionaryChanged());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TranslationEditorWindow, BlankOrEscapeLeavesItOpenUntilNoMoreTranslations)
{
    whileShown({ [&] {
                    // Spaces only: Return is expected to leave the form open with the edit
                    // emptied, as the next step checks.
                    type(QStringLiteral("   "));
                    QTest::keyClick(edit(), Qt::Key_Return);
                },
        [&] {
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(edit()->text().isEmpty());
            QTest::keyClick(edit(), Qt::Key_Escape);
        },
        [&] {
            EXPECT_TRUE(form.isVisible());
            // Button1 ends the session: translation mode goes off, the look-up returns the English
            // text and nothing is stored.
            press("Button1");
        } });
    EXPECT_EQ(Translate(QStringLiteral("New")), QStringLiteral("New"));
    EXPECT_FALSE(LanguageState::instance().translationMode());
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
    EXPECT_FALSE(Dictionary::instance().portugueseFor(QStringLiteral("New")));
}

TEST_F(TranslationEditorWindow, SameAsTheOriginalIsStoredAndNotAskedAgain)
{
    // Button2 copies the original into the edit, which the next step confirms before accepting it
    // unchanged.
    whileShown({ [&] { press("Button2"); },
        [&] {
            EXPECT_EQ(edit()->text(), QStringLiteral("SMS"));
            QTest::keyClick(edit(), Qt::Key_Return);
        } });
    EXPECT_EQ(Translate(QStringLiteral("SMS")), QStringLiteral("SMS"));
    EXPECT_EQ(Dictionary::instance().portugueseFor(QStringLiteral("SMS")), QStringLiteral("SMS"));
    // Found now: a second look-up would otherwise block in the modal loop with nobody to answer.
    EXPECT_EQ(Translate(QStringLiteral("SMS")), QStringLiteral("SMS"));
}

TEST_F(TranslationEditorWindow, NoMoreTranslationsDuringAWalkLeavesTheRestEnglish)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Record"));
    auto *first = new QPushButton(QStringLiteral("First"), &window);
    auto *second = new QPushButton(QStringLiteral("Second"), &window);
    // One step only: the title Record is found without asking, the first unknown caption is the
    // only question, Button1 turns translation mode off there, and one recorded caption proves no
    // second question was asked.
    whileShown({ [&] { press("Button1"); } });
    TranslateComponentTree(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Gravar"));
    EXPECT_EQ(first->text(), QStringLiteral("First"));
    EXPECT_EQ(second->text(), QStringLiteral("Second"));
    EXPECT_EQ(seenCaptions.size(), 1);
}

TEST_F(TranslationEditorWindow, ItsOwnCaptionsAreWalked)
{
    // Mode off, so the walk only looks texts up; the editor's own captions are then translated
    // like those of any other window.
    LanguageState::instance().setTranslationMode(false);
    loadDictionary({ QStringLiteral("Accept Translation"), QStringLiteral("Aceitar tradução"),
        QStringLiteral("TRANSLATION"), QStringLiteral("TRADUÇÃO") });
    usePortuguese();
    TranslateComponentTree(&form);
    EXPECT_EQ(form.findChild<QPushButton *>(QStringLiteral("ButtonAcceptTranslation"))->text(),
        QStringLiteral("Aceitar tradução"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TRADUÇÃO"));
}

TEST_F(TranslationEditorWindow, PastedLineBreaksBecomeSpaces)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Gravar\r\ne\nsair"));
    whileShown({ [&] {
        // Pasted CRLF and LF each become one space.
        edit()->paste();
        EXPECT_EQ(edit()->text(), QStringLiteral("Gravar e sair"));
        // Set directly rather than pasted: accepting still turns the inner break into a space and
        // drops the trailing one, storing "Gravar e sair".
        edit()->setText(QStringLiteral("Gravar\ne sair\n"));
        press("ButtonAcceptTranslation");
    } });
    EXPECT_EQ(Translate(QStringLiteral("Save and exit")), QStringLiteral("Gravar e sair"));
}

TEST_F(TranslationEditorWindow, CharactersTheFileCannotHoldAreNamedAndTheEntryStaysOpen)
{
    ScriptedDialogs dialogs;
    whileShown({ [&] {
                    // Greek letters and an emoji among Latin text; the message names each such
                    // character once, in first-seen order, so the repeated alpha is not named
                    // again.
                    edit()->setText(QString::fromUtf8("Gravar \u03b1\u03b2 \U0001F600 \u03b1"));
                    press("ButtonAcceptTranslation");
                },
        [&] {
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(edit()->text(), QString::fromUtf8("Gravar \u03b1\u03b2 \U0001F600 \u03b1"));
            // After the message the text is still in the edit; with only the euro sign beyond
            // plain letters it is accepted and stored.
            edit()->setText(QString::fromUtf8("Gravar \u20ac"));
            press("ButtonAcceptTranslation");
        } });
    EXPECT_EQ(Translate(QStringLiteral("Save")), QString::fromUtf8("Gravar \u20ac"));
    EXPECT_EQ(dialogs.shown,
        QStringList { QString::fromUtf8("These characters cannot be stored in the dictionary: "
                                        "\u03b1 \u03b2 \U0001F600") });
}

TEST_F(TranslationEditorWindow, LongTextsWrapAndScrollInsideTheWindow)
{
    // Two originals: one 400-character word with no break points, and 120 sentences of 42
    // characters, 5040 in all, that must overflow vertically.
    const QString unbroken(400, u'W');
    QString longText;
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("Another long sentence for the translator. ");
    for (const QString &text : { unbroken, longText }) {
        whileShown({ [&] {
            EXPECT_EQ(form.size(), QSize(718, 354));
            auto *scroll = form.findChild<QScrollArea *>(QStringLiteral("ScrollBoxOriginal"));
            QCoreApplication::processEvents(); // the pending layout of the new text
            // The text widget never gets wider than the viewport, so there is nothing to scroll
            // sideways even for the unbroken word.
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
            // Wrapped into several lines, not clipped.
            EXPECT_GT(scroll->widget()->heightForWidth(scroll->viewport()->width()),
                4 * scroll->widget()->fontMetrics().height());
            if (text == longText) {
                EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
            }
            press("Button2");
            // Button2 copies the original trimmed, so longText loses its trailing space.
            EXPECT_EQ(edit()->text(), text.trimmed());
            press("ButtonAcceptTranslation");
        } });
        // Each Translate shows the editor and runs the step just queued; its result is not checked
        // here.
        Translate(text);
    }
}

}
