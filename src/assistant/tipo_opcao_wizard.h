#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// One step of a tour: the sentence shown, the control that blinks, an optional action button,
// and what the user must have done before the tour goes on. Controls are held weakly: a control
// that is gone counts as none.
struct tipoOpcaoWizard {
    QString text;
    QPointer<QObject> control;
    QString actionCaption;
    std::function<void()> action;
    // Where this step was last reached from going forward; -1 when from nowhere.
    qint32 backWizard = -1;
    qint32 backOption = -1;

    // Requirements, each checked only when set.
    QPointer<QObject> tabPageControl; // its active page must be control
    QString requiredAction; // lastActionDone must equal it
    QPointer<QObject> requiredCheckBox;
    QPointer<QObject> requiredText1; // must hold text (checked when Next is pressed)
    QPointer<QObject> requiredText2;

    QPointer<QObject> focusControl;
};
