/*
 * Carries a language choice from the radio buttons, flag pictures and menu entries to the windows.
 * Toggling a radio button only records languageIsEnglish. ApplyLanguage then reads the choice,
 * walks each window through TranslateComponentTree, commits currentLanguage, swaps Qt's own texts,
 * lets owners recompose their texts and marks the menu entries. Flags and menu entries first set
 * the radio buttons through Controls, then apply. Attached controls and windows are held by
 * QPointer, so a destroyed one reads as null.
 */
#include "language_switch.h"

#include "component_tree.h"
#include "developer_mode.h"
#include "language_state.h"
#include "qt_standard_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

const QString english = QStringLiteral("English");
const QString portuguese = QStringLiteral("Portuguese");

// An auto-exclusive button refuses to be unchecked by setChecked(false) while it is the
// checked one; unchecking from code must still work.
void setButtonChecked(QAbstractButton *button, bool checked)
{
    if (!button || button->isChecked() == checked)
        return;
    // Example: unchecking the checked English button sets autoExclusive to false (true && false),
    // unchecks it and restores true. Checking keeps exclusivity, so the sibling is unchecked as
    // usual.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(exclusive && checked);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

}

LanguageSwitch::LanguageSwitch(QObject *parent)
    : QObject(parent)
{
}

void LanguageSwitch::setWindows(const QList<QWidget *> &windows)
{
    // Replaces the walked list rather than adding to it; each window is held by QPointer, so one
    // destroyed later reads as null.
    m_windows.clear();
    for (QWidget *window : windows)
        m_windows.append(window);
}

void LanguageSwitch::setControls(const Controls &controls)
{
    m_controls = controls;
}

void LanguageSwitch::attachRadioButtons(QAbstractButton *englishButton, QAbstractButton *portugueseButton)
{
    QPointer<QAbstractButton> en(englishButton);
    QPointer<QAbstractButton> pt(portugueseButton);
    // The lambdas hold QPointers, so after a button is destroyed portugueseChecked reports false
    // and the setters return at once on the null pointer.
    m_controls.portugueseChecked = [pt] { return pt && pt->isChecked(); };
    m_controls.setEnglishChecked = [en](bool checked) { setButtonChecked(en, checked); };
    m_controls.setPortugueseChecked = [pt](bool checked) { setButtonChecked(pt, checked); };
    for (QAbstractButton *button : { englishButton, portugueseButton }) {
        if (!button)
            continue;
        connect(button, &QAbstractButton::clicked, this, &LanguageSwitch::ApplyLanguage);
        button->installEventFilter(this);
        m_radioButtons.append(button);
    }
    // A toggle from code runs the click handler too, as checking a button from code does.
    if (englishButton)
        connect(englishButton, &QAbstractButton::toggled, this, &LanguageSwitch::RadioButtonEnglishClick);
    if (portugueseButton)
        connect(
            portugueseButton, &QAbstractButton::toggled, this, &LanguageSwitch::RadioButtonPortugueseClick);
}

void LanguageSwitch::attachFlags(QWidget *englishFlag, QWidget *portugueseFlag)
{
    m_englishFlag = englishFlag;
    m_portugueseFlag = portugueseFlag;
    for (QWidget *flag : { englishFlag, portugueseFlag }) {
        if (flag)
            flag->installEventFilter(this);
    }
}

void LanguageSwitch::attachMenuEntries(QAction *englishEntry, QAction *portugueseEntry)
{
    m_englishEntry = englishEntry;
    m_portugueseEntry = portugueseEntry;
    for (QAction *entry : { englishEntry, portugueseEntry }) {
        if (entry)
            entry->setCheckable(true);
    }
    if (englishEntry)
        connect(englishEntry, &QAction::triggered, this, &LanguageSwitch::SwitchToEnglish);
    if (portugueseEntry)
        connect(portugueseEntry, &QAction::triggered, this, &LanguageSwitch::SwitchToPortuguese);
    markMenuEntries();
}

// The mark follows the language the windows show, not a click that has not been applied yet.
void LanguageSwitch::markMenuEntries()
{
    // Any value other than "Portuguese" counts as English, so the start value "English" checks the
    // English entry.
    const bool english = LanguageState::instance().currentLanguage() != portuguese;
    if (m_englishEntry)
        m_englishEntry->setChecked(english);
    if (m_portugueseEntry)
        m_portugueseEntry->setChecked(!english);
}

// Texts composed by code (a greeting with the user's name, a caption chosen by state) are
// composed again by their owners, in the new language, after the walk.
void LanguageSwitch::announceLanguageChange()
{
    for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
        if (window)
            AnnounceLanguageChange(window);
    }
}

void LanguageSwitch::attachToMainWindow(QWidget *mainWindow)
{
    attachRadioButtons(mainWindow->findChild<QAbstractButton *>(QStringLiteral("RadioButtonEnglish")),
        mainWindow->findChild<QAbstractButton *>(QStringLiteral("RadioButtonPortuguese")));
    attachFlags(mainWindow->findChild<QWidget *>(QStringLiteral("Image6")),
        mainWindow->findChild<QWidget *>(QStringLiteral("Image5")));
    attachMenuEntries(mainWindow->findChild<QAction *>(QStringLiteral("English1")),
        mainWindow->findChild<QAction *>(QStringLiteral("Portugus1")));
}

void LanguageSwitch::RadioButtonEnglishClick(bool checked)
{
    LanguageState::instance().setLanguageIsEnglish(checked);
}

void LanguageSwitch::RadioButtonPortugueseClick(bool checked)
{
    LanguageState::instance().setLanguageIsEnglish(!checked);
}

void LanguageSwitch::ApplyLanguage()
{
    LanguageState &state = LanguageState::instance();
    // Without a portugueseChecked control the choice falls back to languageIsEnglish, set by the
    // toggle handlers or by SwitchToEnglish and SwitchToPortuguese.
    const bool toPortuguese
        = m_controls.portugueseChecked ? m_controls.portugueseChecked() : !state.languageIsEnglish();
    const QString target = toPortuguese ? portuguese : english;
    // Translation mode is refreshed from developerMode on every apply, even when the language
    // stays the same.
    state.setTranslationMode(developerMode());
    // Choosing the language already in force only re-syncs the menu marks; no walk, signal or
    // listener call happens.
    if (target == state.currentLanguage()) {
        markMenuEntries();
        return;
    }
    // The walk looks texts up in the direction of the new language.
    state.setLanguageIsEnglish(!toPortuguese);
    Q_EMIT languageChanging();
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        TranslateComponentTree(window);
    // currentLanguage changes only after the walk, so listeners run once every window already
    // shows the new language.
    state.setCurrentLanguage(target);
    UseQtStandardTexts(toPortuguese);
    announceLanguageChange();
    markMenuEntries();
    Q_EMIT languageChanged();
}

void LanguageSwitch::SwitchToEnglish()
{
    if (m_controls.setEnglishChecked)
        m_controls.setEnglishChecked(true);
    if (m_controls.setPortugueseChecked)
        m_controls.setPortugueseChecked(false);
    // Set directly as well, because with no radio buttons attached no toggle handler runs and
    // ApplyLanguage falls back to this flag.
    LanguageState::instance().setLanguageIsEnglish(true);
    ApplyLanguage();
}

void LanguageSwitch::SwitchToPortuguese()
{
    if (m_controls.setEnglishChecked)
        m_controls.setEnglishChecked(false);
    if (m_controls.setPortugueseChecked)
        m_controls.setPortugueseChecked(true);
    LanguageState::instance().setLanguageIsEnglish(false);
    ApplyLanguage();
}

bool LanguageSwitch::eventFilter(QObject *watched, QEvent *event)
{
    // Only release events act. The event is always passed on, so the flags and buttons still
    // receive it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_englishFlag)
            SwitchToEnglish();
        else if (watched == m_portugueseFlag)
            SwitchToPortuguese();
    } else if (event->type() == QEvent::KeyRelease && m_radioButtons.contains(watched)) {
        ApplyLanguage();
    }
    return QObject::eventFilter(watched, event);
}
