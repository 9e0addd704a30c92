#pragma once

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

// Makes one control blink so that the user finds it. Every tick switches the control between
// its own look and the blink look; after an even number of ticks the look is exactly what it
// was (the palette the control inherited stays inherited).
class ControlBlinker {
public:
    // Expects the previous control's look to be back (an even number of ticks).
    void setHighlightedControl(QObject *control);
    QWidget *highlightedControl() const { return m_highlightedControl; }
    bool blinkOn() const { return m_blinkOn; }
    QString blinkSavedCaption() const { return m_blinkSavedCaption; }

    void BlinkTick();

private:
    void saveLook(QWidget *control);
    void restoreLook(QWidget *control);
    void invertColours(QWidget *control, std::initializer_list<QPalette::ColorRole> roles, bool fill);

    QPointer<QWidget> m_highlightedControl;
    bool m_blinkOn = false;
    QString m_blinkSavedCaption;

    struct Look {
        bool ownPalette = false;
        QPalette palette;
        bool autoFill = false;
        QColor tabTextColour;
    } m_savedLook;
};
