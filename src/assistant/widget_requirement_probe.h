#pragma once

#include "requirement_probe.h"

// Answers the requirement checks from real controls: page controls, check boxes and any
// control that shows a text (edit boxes, combo boxes, memos, buttons, labels).
class WidgetRequirementProbe final : public RequirementProbe {
public:
    std::optional<bool> isActivePage(QObject *pageControl, QObject *page) const override;
    std::optional<bool> isChecked(QObject *checkBox) const override;
    std::optional<QString> text(QObject *control) const override;
    bool isPutAway(QObject *control) const override;
};
