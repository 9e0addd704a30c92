/*
 * Tests TranslateComponentTree and UntranslatedTexts on a TestWindow whose dictionary the I18nTest
 * fixture loads. Most tests switch the shared LanguageState to Portuguese, walk the window, then
 * read captions back by object name. They pin down which captions are swapped and which stay: user
 * data, untagged lists, numbers and composed texts are left alone. Dialogs parented to the window
 * are reached only as their own root. A round trip back to English restores every caption.
 * UntranslatedTexts lists gaps and leaves the window and language state as they were.
 */
#include "component_tree.h"
#include "i18n_fixture.h"
#include "test_window.h"
#include "untranslated_texts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace {

class WindowWalk : public I18nTest {
protected:
    // Every test translates against the window's own dictionary rather than one read from a file.
    void SetUp() override { loadDictionary(TestWindowDictionary()); }

    template <typename T> T *child(const char *name) const
    {
        // Searches all descendants, returning null when none of that type has the name.
        return window.findChild<T *>(QString::fromLatin1(name));
    }

    TestWindow window;
};

TEST_F(WindowWalk, TurnsEveryKindToPortugueseAndLeavesTheRestAlone)
{
    // The language is switched before the walk, which then turns English captions into Portuguese.
    usePortuguese();
    TranslateComponentTree(&window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Gestor de Contactos"));
    EXPECT_EQ(child<QAction>("Exit1")->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(child<QAction>("English1")->text(), QStringLiteral("Inglês"));
    EXPECT_EQ(child<QTabWidget>("PageControl1")->tabText(1), QStringLiteral("Ajuda"));
    EXPECT_EQ(child<QPushButton>("BitBtnSend")->text(), QStringLiteral("Enviar Mensagem"));
    EXPECT_EQ(child<QRadioButton>("RadioAll")->text(), QStringLiteral("Todos os contactos"));
    // Multi-line editors keep their line breaks.
    EXPECT_EQ(child<QTextEdit>("RichEditInfo")->toPlainText(), QStringLiteral("Olá\nAdeus!"));
    EXPECT_EQ(child<QTextEdit>("RichEditIntro")->toPlainText(), QStringLiteral("Adeus!\n\nComo está?"));
    EXPECT_EQ(
        child<QPlainTextEdit>("MemoConversation")->toPlainText(), QStringLiteral("Olá\n100\nComo está?"));
    // Grid headers are translated through the model, while cell data stays.
    EXPECT_EQ(child<QTableView>("DBGrid1")->model()->headerData(1, Qt::Horizontal).toString(),
        QStringLiteral("Número"));
    // The navigator's buttons are reached as its QToolButton children, and their tooltips are
    // translated.
    EXPECT_EQ(child<RecordNavigator>("DBNavigator1")->findChild<QToolButton *>()->toolTip(),
        QStringLiteral("Primeiro registo"));
    EXPECT_EQ(child<QLabel>("LabelPassword")->text(), QStringLiteral("Palavra-passe"));

    // User data, untagged lists, speed buttons, numbers and the language buttons stay.
    EXPECT_EQ(child<QLineEdit>("EditName")->text(), QStringLiteral("Hello"));
    EXPECT_EQ(child<QTableView>("DBGrid1")->model()->index(0, 0).data().toString(), QStringLiteral("Hello"));
    EXPECT_EQ(child<QComboBox>("ComboBoxPlain")->itemText(0), QStringLiteral("Hello"));
    EXPECT_EQ(child<QToolButton>("SpeedButtonKibbo")->text(), QStringLiteral("Help"));
    EXPECT_EQ(child<QLabel>("LabelCount")->text(), QStringLiteral("100"));
    EXPECT_EQ(child<QRadioButton>("RadioButtonEnglish")->text(), QStringLiteral("English"));
}

TEST_F(WindowWalk, DialogsParentedToTheWindowAreNotPartOfIt)
{
    // A dialog is a child of the window, but walking the window stops at it. Translating the
    // dialog takes a call with the dialog as root.
    QDialog dialog(&window);
    dialog.setWindowTitle(QStringLiteral("Help"));
    auto *button = new QPushButton(QStringLiteral("Send Message"), &dialog);
    usePortuguese();
    TranslateComponentTree(&window);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Help"));
    EXPECT_EQ(button->text(), QStringLiteral("Send Message"));
    TranslateComponentTree(&dialog);
    EXPECT_EQ(button->text(), QStringLiteral("Enviar Mensagem"));
}

TEST_F(WindowWalk, EnglishToPortugueseAndBackGivesEveryCaptionBack)
{
    // texts() collects every caption, so one comparison checks the whole round trip.
    const QStringList english = window.texts();
    usePortuguese();
    TranslateComponentTree(&window);
    EXPECT_NE(window.texts(), english);
    // Setting English and walking again maps the Portuguese captions back through the same
    // dictionary.
    LanguageState::instance().setLanguageIsEnglish(true);
    TranslateComponentTree(&window);
    EXPECT_EQ(window.texts(), english);
}

TEST_F(WindowWalk, SortedCountryChooserIsResortedAndKeepsItsSelectionAndData)
{
    usePortuguese();
    TranslateComponentTree(&window);
    // The sorted chooser is sorted again after translation: Áustria after Alemanha shows accented
    // letters sort with their base letter. The selection and each item's data move with their
    // text.
    QComboBox *countries = window.countries();
    QStringList names;
    for (int i = 0; i < countries->count(); ++i)
        names << countries->itemText(i);
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Alemanha"), QStringLiteral("Áustria"), QStringLiteral("Espanha"),
            QStringLiteral("Portugal") }));
    EXPECT_EQ(countries->currentText(), QStringLiteral("Espanha"));
    EXPECT_EQ(countries->currentData().toString(), QStringLiteral("34"));
    EXPECT_EQ(countries->itemData(1).toString(), QStringLiteral("43"));
}

TEST_F(WindowWalk, ChooserWithoutSelectionStaysWithoutSelection)
{
    // An index of -1 stays -1 after the re-sort, rather than picking an entry.
    window.countries()->setCurrentIndex(-1);
    usePortuguese();
    TranslateComponentTree(&window);
    EXPECT_EQ(window.countries()->currentIndex(), -1);
}

TEST_F(WindowWalk, ComposedTextsAreLeftToTheirOwners)
{
    QWidget *page = child<QWidget>("TabSheetList");
    auto *greeting = new QLabel(QStringLiteral("Help, ana"), page);
    auto *known = new QPushButton(QStringLiteral("Help"), page);
    auto *nested = new QLabel(QStringLiteral("Help"), known);
    // The Composed property marks widgets whose text is left alone. The walk still visits their
    // children, so the nested label is translated.
    for (QWidget *composed : { static_cast<QWidget *>(greeting), static_cast<QWidget *>(known) })
        composed->setProperty("Composed", true);

    // Nothing to ask the developer for; the children of a composed component are walked.
    EXPECT_EQ(UntranslatedTexts(&window), QStringList {});
    usePortuguese();
    TranslateComponentTree(&window);
    EXPECT_EQ(greeting->text(), QStringLiteral("Help, ana"));
    EXPECT_EQ(known->text(), QStringLiteral("Help"));
    EXPECT_EQ(nested->text(), QStringLiteral("Ajuda"));
}

TEST_F(WindowWalk, UntranslatedTextsListsWhatTheDictionaryLacksAndRestoresTheWindow)
{
    // A caption with no dictionary entry becomes the only gap, reported as object name and text.
    child<QPushButton>("BitBtnSend")->setText(QStringLiteral("Send later"));
    const QStringList english = window.texts();
    EXPECT_EQ(UntranslatedTexts(&window), QStringList { QStringLiteral("BitBtnSend: Send later") });
    // UntranslatedTexts undoes its own work: captions, language, translation mode and the changed
    // flag are all back as before.
    EXPECT_EQ(window.texts(), english);
    EXPECT_TRUE(LanguageState::instance().languageIsEnglish());
    EXPECT_FALSE(LanguageState::instance().translationMode());
    EXPECT_FALSE(LanguageState::instance().dictionaryChanged());
}

}
