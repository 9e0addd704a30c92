#pragma once

#include <QString>
#include <optional>

class QObject;

// Reads the state of the controls a step waits on. An empty answer means the control cannot be
// read as asked (wrong kind of control); it ends the checks of that step.
class RequirementProbe {
public:
    virtual ~RequirementProbe() = default;

    virtual std::optional<bool> isActivePage(QObject *pageControl, QObject *page) const = 0;
    virtual std::optional<bool> isChecked(QObject *checkBox) const = 0;
    virtual std::optional<QString> text(QObject *control) const = 0;
    // Whether the program has put the control away (a button that does not apply now).
    virtual bool isPutAway(QObject *) const { return false; }
};
