#include "component_tree.h"

#include "lookup_text.h"
#include "translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <functional>

// Which Qt class stands for which kind of component of a window design:
//   form             the window walked (QMainWindow, QDialog, ...): its title; windows parented
//                    to it are walked on their own or not at all
//   push button      QPushButton (speed buttons are QToolButton and keep their texts)
//   check box        QCheckBox
//   group box        QGroupBox: the title
//   radio group      QGroupBox holding QRadioButton children: the title, then each radio's text;
//                    radio buttons anywhere else (as the language buttons) keep their texts
//   rich edit        exactly QTextEdit or QTextBrowser (not other descendants), read-only:
//                    each paragraph, last to first
//   memo             QPlainTextEdit, read-only: each line, first to last
//                    (a box the user types into holds the user's text and is never touched)
//   menu item        QAction (a menu's title is its menuAction, owned by the menu)
//   no texts         QLineEdit, QDateTimeEdit, a plain QFrame panel
//   list box         QListWidget with the dynamic property "Tag" = 1: each item
//   combo box        QComboBox with "Tag" = 1: each item, and the edit text when it shows the
//                    selected item or the design text (dynamic property "DesignText"); a text
//                    the user typed or code filled in stays as it is. The dynamic property
//                    "Sorted" = true marks a sorted list, re-sorted after translation
//   data grid        QTableView: each horizontal header title
//   navigator        a widget whose class name ends in "Navigator": each button's tool tip
//   tab sheet        each page caption of a QTabWidget, named after the page
//   label            QLabel
// Everything else keeps its texts; the walk still descends into what it owns.
// A component with the dynamic property "Composed" = true holds texts its owner composes of words
// and data (an address, a name, a count) and composes again on the LanguageChange event after the
// walk. The walk leaves those texts alone: it could never find them whole in the dictionary, and in
// translation mode it would put them before the developer.

namespace {

QString translated(const QString &text, const QString &componentName = {})
{
    return Translate(text, false, componentName);
}

// Writes a translation back only when it differs, so untouched components see no change.
void rewrite(
    const QString &text, const QString &componentName, const std::function<void(const QString &)> &write)
{
    const QString result = translated(text, componentName);
    if (result != text)
        write(result);
}

bool hasTagOne(const QObject *object)
{
    return object->property("Tag").toInt() == 1;
}

void translateWindow(QWidget *window)
{
    rewrite(
        window->windowTitle(), window->objectName(), [&](const QString &t) { window->setWindowTitle(t); });
}

void translateButton(QAbstractButton *button)
{
    rewrite(button->text(), button->objectName(), [&](const QString &t) { button->setText(t); });
}

void translateGroupBox(QGroupBox *box)
{
    rewrite(box->title(), box->objectName(), [&](const QString &t) { box->setTitle(t); });
    for (QRadioButton *item : box->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        rewrite(item->text(), box->objectName(), [&](const QString &t) { item->setText(t); });
}

// Rewrites one paragraph in place: the other paragraphs, blank ones included, stay as they are.
void translateBlock(const QTextBlock &block, const QString &componentName)
{
    if (TrimBlanks(block.text()).isEmpty())
        return;
    rewrite(block.text(), componentName, [&](const QString &t) {
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(t);
    });
}

void translateRichEdit(QTextEdit *edit)
{
    if (!edit->isReadOnly())
        return;
    QTextDocument *document = edit->document();
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous())
        translateBlock(block, edit->objectName());
}

void translateMemo(QPlainTextEdit *memo)
{
    if (!memo->isReadOnly())
        return;
    QTextDocument *document = memo->document();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        translateBlock(block, memo->objectName());
}

void translateAction(QAction *action)
{
    rewrite(action->text(), {}, [&](const QString &t) { action->setText(t); });
}

void translateListBox(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        rewrite(list->item(i)->text(), {}, [&](const QString &t) { list->item(i)->setText(t); });
}

// Sorts the entries as a user reads them (accents and case folded); whole rows move, so every
// entry keeps its data.
void sortComboBox(QComboBox *combo)
{
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model) {
        combo->model()->sort(0);
        return;
    }
    QList<QList<QStandardItem *>> rows;
    while (model->rowCount() > 0)
        rows.append(model->takeRow(0));
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        return collator.compare(a.first()->text(), b.first()->text()) < 0;
    });
    for (const QList<QStandardItem *> &row : std::as_const(rows))
        model->appendRow(row);
}

// The entries are translated and re-sorted; the edit text follows the selected entry only when
// it shows that entry, and follows the design text only while it is the design text. Anything
// else in the edit field was typed or filled in and is kept exactly, selecting an entry only when
// it equals one.
void translateComboBox(QComboBox *combo)
{
    const QSignalBlocker blocker(combo);
    const QString text = combo->currentText();
    const int selected = combo->currentIndex();
    const bool showsSelected = selected >= 0 && combo->itemText(selected) == text;
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    const QStandardItem *selectedItem = showsSelected && model ? model->item(selected) : nullptr;

    QString kept = text;
    const QString designText = combo->property("DesignText").toString();
    if (combo->isEditable() && !showsSelected && !designText.isEmpty() && text == designText) {
        kept = translated(text);
        combo->setProperty("DesignText", kept);
    }
    for (int i = 0; i < combo->count(); ++i)
        rewrite(combo->itemText(i), {}, [&](const QString &t) { combo->setItemText(i, t); });
    if (combo->property("Sorted").toBool())
        sortComboBox(combo);

    int entry = -1;
    if (selectedItem)
        entry = selectedItem->row();
    else if (showsSelected)
        entry = selected;
    else
        entry = combo->findText(kept, Qt::MatchExactly);
    combo->setCurrentIndex(entry);
    if (combo->isEditable() && entry < 0)
        combo->setEditText(kept);
}

void translateGrid(QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        rewrite(model->headerData(column, Qt::Horizontal).toString(), grid->objectName(),
            [&](const QString &t) { model->setHeaderData(column, Qt::Horizontal, t); });
    }
}

void translateNavigator(QWidget *navigator)
{
    for (QAbstractButton *button : navigator->findChildren<QAbstractButton *>())
        rewrite(button->toolTip(), {}, [&](const QString &t) { button->setToolTip(t); });
}

void translateTabs(QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i)
        rewrite(tabs->tabText(i), tabs->widget(i)->objectName(),
            [&](const QString &t) { tabs->setTabText(i, t); });
}

void translateLabel(QLabel *label)
{
    rewrite(label->text(), label->objectName(), [&](const QString &t) { label->setText(t); });
}

bool isExactly(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

// The first kinds a component may be; true when one matched.
bool translateFirstKinds(QObject *component)
{
    auto *widget = qobject_cast<QWidget *>(component);
    if (widget && widget->isWindow()) {
        translateWindow(widget);
    } else if (auto *button = qobject_cast<QPushButton *>(component)) {
        translateButton(button);
    } else if (auto *checkBox = qobject_cast<QCheckBox *>(component)) {
        translateButton(checkBox);
    } else if (auto *box = qobject_cast<QGroupBox *>(component)) {
        translateGroupBox(box);
    } else if (isExactly(component, "QTextEdit") || isExactly(component, "QTextBrowser")) {
        translateRichEdit(static_cast<QTextEdit *>(component));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        translateMemo(memo);
    } else if (auto *action = qobject_cast<QAction *>(component)) {
        translateAction(action);
    } else if (!qobject_cast<QLineEdit *>(component) && !qobject_cast<QDateTimeEdit *>(component)
        && !isExactly(component, "QFrame")) {
        return false;
    }
    return true;
}

void translateLaterKinds(QObject *component)
{
    const QString className = QString::fromLatin1(component->metaObject()->className());
    if (auto *list = qobject_cast<QListWidget *>(component)) {
        if (hasTagOne(list))
            translateListBox(list);
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        if (hasTagOne(combo))
            translateComboBox(combo);
    } else if (auto *grid = qobject_cast<QTableView *>(component)) {
        translateGrid(grid);
    } else if (className.endsWith(QStringLiteral("Navigator")) && component->isWidgetType()) {
        translateNavigator(static_cast<QWidget *>(component));
    } else if (auto *tabs = qobject_cast<QTabWidget *>(component)) {
        translateTabs(tabs);
    } else if (auto *label = qobject_cast<QLabel *>(component)) {
        translateLabel(label);
    }
}

// Another window parented to this one (a dialog of its own) is not part of it; the popup menus
// of its menu bar and context menus are.
bool isOtherWindow(const QObject *child)
{
    const auto *widget = qobject_cast<const QWidget *>(child);
    return widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget);
}

}

void TranslateComponentTree(QObject *component)
{
    if (!component)
        return;
    if (!component->property("Composed").toBool() && !translateFirstKinds(component))
        translateLaterKinds(component);
    // Copy first: a translation in progress may show the editor, which must not disturb the walk.
    const QObjectList children = component->children();
    for (QObject *child : children) {
        if (!isOtherWindow(child))
            TranslateComponentTree(child);
    }
}

void AnnounceLanguageChange(QWidget *window)
{
    QList<QWidget *> widgets { window };
    widgets += window->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &changed);
    }
}
