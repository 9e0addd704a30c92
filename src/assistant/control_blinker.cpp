/*
 * Implements ControlBlinker. Each BlinkTick flips m_blinkOn and changes the highlighted control
 * according to its kind. It toggles a tool button's raise, swaps a push button's caption with a
 * saved one, recolours the control's tab or inverts palette roles. Palettes and tab colours are
 * saved on the on tick and put back on the off tick, so ticks for one control have to come in
 * on/off pairs.
 */
#include "control_blinker.h"

#include "color_helpers.h"
#include "tab_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Comparing the exact meta-object matches a plain QFrame only, not subclasses such as QLabel.
bool isPanel(const QWidget *control)
{
    return control->metaObject() == &QFrame::staticMetaObject;
}

}

// Clearing the saved caption means that the first tick on a push button shows an empty caption and
// the second puts the real one back.
void ControlBlinker::setHighlightedControl(QObject *control)
{
    m_highlightedControl = qobject_cast<QWidget *>(control);
    m_blinkOn = false;
    m_blinkSavedCaption.clear();
}

void ControlBlinker::BlinkTick()
{
    QWidget *control = m_highlightedControl;
    if (!control) {
        // A control that went away while it blinked has no look to give back.
        m_blinkOn = false;
        return;
    }
    m_blinkOn = !m_blinkOn;
    // Toggling the raise flag twice leaves it as it was, so no state needs saving.
    if (auto *speedButton = qobject_cast<QToolButton *>(control)) {
        speedButton->setAutoRaise(!speedButton->autoRaise());
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        const QString caption = button->text();
        button->setText(m_blinkSavedCaption);
        m_blinkSavedCaption = caption;
    } else if (QTabWidget *pages = PageControlOf(control)) {
        QTabBar *tabs = pages->tabBar();
        const int tab = pages->indexOf(control);
        // The tab colour is saved on the on tick only and written back on the off tick.
        if (m_blinkOn) {
            m_savedLook.tabTextColour = tabs->tabTextColor(tab);
            tabs->setTabTextColor(tab, tabs->palette().color(QPalette::Highlight));
        } else {
            tabs->setTabTextColor(tab, m_savedLook.tabTextColour);
        }
    } else if (qobject_cast<QComboBox *>(control)) {
        invertColours(
            control, { QPalette::Base, QPalette::Button, QPalette::Text, QPalette::ButtonText }, false);
    } else if (qobject_cast<QCheckBox *>(control)) {
        invertColours(control, { QPalette::WindowText, QPalette::ButtonText }, false);
    } else if (qobject_cast<QLineEdit *>(control)) {
        invertColours(control, { QPalette::Base, QPalette::Text }, false);
    } else if (isPanel(control)) {
        invertColours(control, { QPalette::Window }, true);
    } else if (qobject_cast<QGroupBox *>(control)) {
        invertColours(control, { QPalette::Window, QPalette::WindowText }, true);
    }
}

void ControlBlinker::invertColours(
    QWidget *control, std::initializer_list<QPalette::ColorRole> roles, bool fill)
{
    if (!m_blinkOn) {
        restoreLook(control);
        return;
    }
    saveLook(control);
    QPalette inverted = control->palette();
    for (QPalette::ColorRole role : roles)
        inverted.setColor(role, InvertColor(inverted.color(role)));
    control->setPalette(inverted);
    if (fill)
        control->setAutoFillBackground(true);
}

void ControlBlinker::saveLook(QWidget *control)
{
    // Records whether the palette was set on the control itself, so that restoring does not turn
    // an inherited palette into an own one.
    m_savedLook.ownPalette = control->testAttribute(Qt::WA_SetPalette);
    m_savedLook.palette = control->palette();
    m_savedLook.autoFill = control->autoFillBackground();
}

void ControlBlinker::restoreLook(QWidget *control)
{
    // An empty palette hands the control back to the palette it inherits.
    control->setPalette(m_savedLook.ownPalette ? m_savedLook.palette : QPalette());
    control->setAutoFillBackground(m_savedLook.autoFill);
}
