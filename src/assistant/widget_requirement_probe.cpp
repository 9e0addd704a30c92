/*
 * Answers each check by casting the control to the kinds it understands; a control of any other
 * kind gives an empty answer, which the engine takes as unreadable.
 */
#include "widget_requirement_probe.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

std::optional<bool> WidgetRequirementProbe::isActivePage(QObject *pageControl, QObject *page) const
{
    const auto *tabs = qobject_cast<QTabWidget *>(pageControl);
    if (!tabs)
        return std::nullopt;
    // A page control that can be read but has a null page gives false, not an empty answer, so the
    // check fails instead of stopping.
    return page && tabs->currentWidget() == page;
}

std::optional<bool> WidgetRequirementProbe::isChecked(QObject *checkBox) const
{
    const auto *box = qobject_cast<QAbstractButton *>(checkBox);
    if (!box)
        return std::nullopt;
    return box->isChecked();
}

bool WidgetRequirementProbe::isPutAway(QObject *control) const
{
    const auto *widget = qobject_cast<QWidget *>(control);
    // isHidden counts only a control that was hidden itself, not one that is merely inside a
    // hidden window.
    return widget && widget->isHidden();
}

std::optional<QString> WidgetRequirementProbe::text(QObject *control) const
{
    // The first kind that matches supplies the text: a combo box answers with its current entry,
    // and a memo or rich edit with its plain text.
    if (const auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (const auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (const auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (const auto *rich = qobject_cast<QTextEdit *>(control))
        return rich->toPlainText();
    if (const auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    return std::nullopt;
}
