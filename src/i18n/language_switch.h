#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

// Applies the chosen interface language to the windows that show it, and carries the commands
// that choose it: the two language radio buttons, the two flag pictures and the two menu
// entries of the main window, the splash window's Portuguese button and the saved language.
class LanguageSwitch : public QObject {
    Q_OBJECT
public:
    // How the switch reads and sets the language radio buttons. Checking one from code must
    // run its click handler and uncheck its sibling; unchecking runs nothing.
    struct Controls {
        std::function<bool()> portugueseChecked;
        std::function<void(bool)> setEnglishChecked;
        std::function<void(bool)> setPortugueseChecked;
    };

    explicit LanguageSwitch(QObject *parent = nullptr);

    // The windows walked when the language changes, in walking order (missing ones are skipped).
    void setWindows(const QList<QWidget *> &windows);
    void setControls(const Controls &controls);

    // Wires the real controls: the radio buttons (toggling sets languageIsEnglish, a click or a
    // key released on them applies the language), the flag pictures (a click switches) and the
    // menu entries. Any of them may be null.
    void attachRadioButtons(QAbstractButton *english, QAbstractButton *portuguese);
    void attachFlags(QWidget *englishFlag, QWidget *portugueseFlag);
    void attachMenuEntries(QAction *english, QAction *portuguese);
    // The same, finding the controls on the main window by their names
    // (RadioButtonEnglish, RadioButtonPortuguese, Image6, Image5, English1, Portugus1).
    void attachToMainWindow(QWidget *mainWindow);

    // The radio buttons' click handlers.
    void RadioButtonEnglishClick(bool checked);
    void RadioButtonPortugueseClick(bool checked);

    // Brings every window to the language the radio buttons show, then sends each of their
    // widgets a LanguageChange event and marks the menu entry of the language in force.
    void ApplyLanguage();

    // The flags, the menu entries, the splash window's Portuguese button and the saved language.
    void SwitchToEnglish();
    void SwitchToPortuguese();

Q_SIGNALS:
    // Around the walk of the windows, when the language really changes.
    void languageChanging();
    void languageChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markMenuEntries();
    void announceLanguageChange();

    QList<QPointer<QWidget>> m_windows;
    Controls m_controls;
    QPointer<QWidget> m_englishFlag;
    QPointer<QWidget> m_portugueseFlag;
    QList<QPointer<QObject>> m_radioButtons;
    QPointer<QAction> m_englishEntry;
    QPointer<QAction> m_portugueseEntry;
};
