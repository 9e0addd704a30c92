#include "component_tree.h"

#include "translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

// Which Qt class stands for which kind of component of a window design:
//   form             any top-level widget (QMainWindow, QDialog, ...): the window title
//   push button      QPushButton (speed buttons are QToolButton and keep their texts)
//   check box        QCheckBox
//   group box        QGroupBox: the title
//   radio group      QGroupBox holding QRadioButton children: the title, then each radio's text;
//                    radio buttons anywhere else (as the language buttons) keep their texts
//   rich edit        exactly QTextEdit or QTextBrowser (not other descendants): each
//                    paragraph, last to first
//   memo             QPlainTextEdit: each line, first to last
//   menu item        QAction (a menu's title is its menuAction, owned by the menu)
//   no texts         QLineEdit, QDateTimeEdit, a plain QFrame panel
//   list box         QListWidget with the dynamic property "Tag" = 1: each item
//   combo box        QComboBox with "Tag" = 1: the edit text, then each item; the dynamic
//                    property "Sorted" = true marks a sorted list, re-sorted after translation
//   data grid        QTableView: each horizontal header title
//   navigator        a widget whose class name ends in "Navigator": each button's tool tip
//   tab sheet        each page caption of a QTabWidget, named after the page
//   label            QLabel
// Everything else keeps its texts; the walk still descends into what it owns.

namespace {

QString translated(const QString &text, const QString &componentName = {})
{
    return Translate(text, false, componentName);
}

bool hasTagOne(const QObject *object)
{
    return object->property("Tag").toInt() == 1;
}

void translateWindow(QWidget *window)
{
    const QString title = translated(window->windowTitle(), window->objectName());
    if (title != window->windowTitle())
        window->setWindowTitle(title);
}

void translateButton(QAbstractButton *button)
{
    const QString text = translated(button->text(), button->objectName());
    if (text != button->text())
        button->setText(text);
}

void translateGroupBox(QGroupBox *box)
{
    box->setTitle(translated(box->title(), box->objectName()));
    for (QRadioButton *item : box->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        item->setText(translated(item->text(), box->objectName()));
}

void translateRichEdit(QTextEdit *edit)
{
    QTextDocument *document = edit->document();
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        const QString text = block.text();
        const QString result = translated(text, edit->objectName());
        if (result == text)
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(result);
    }
}

void translateMemo(QPlainTextEdit *memo)
{
    QStringList lines = memo->toPlainText().split(u'\n');
    bool changed = false;
    for (QString &line : lines) {
        const QString result = translated(line, memo->objectName());
        changed = changed || result != line;
        line = result;
    }
    if (changed)
        memo->setPlainText(lines.join(u'\n'));
}

void translateAction(QAction *action)
{
    const QString text = translated(action->text());
    if (text != action->text())
        action->setText(text);
}

void translateListBox(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(translated(list->item(i)->text()));
}

// Sorts the entries as a user reads them (accents and case folded), keeping each entry's data.
void sortComboBox(QComboBox *combo)
{
    struct Entry
    {
        QString text;
        QIcon icon;
        QVariant data;
    };
    QList<Entry> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append({combo->itemText(i), combo->itemIcon(i), combo->itemData(i)});
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry &a, const Entry &b) { return collator.compare(a.text, b.text) < 0; });
    combo->clear();
    for (const Entry &entry : entries)
        combo->addItem(entry.icon, entry.text, entry.data);
}

void translateComboBox(QComboBox *combo)
{
    const QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    if (combo->isEditable())
        combo->setEditText(translated(combo->currentText()));
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, translated(combo->itemText(i)));
    combo->setCurrentIndex(selected);
    if (!combo->property("Sorted").toBool())
        return;
    const QString selectedText = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    sortComboBox(combo);
    combo->setCurrentIndex(selectedText.isEmpty() ? -1 : combo->findText(selectedText));
}

void translateGrid(QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        const QString result = translated(title, grid->objectName());
        if (result != title)
            model->setHeaderData(column, Qt::Horizontal, result);
    }
}

void translateNavigator(QWidget *navigator)
{
    for (QAbstractButton *button : navigator->findChildren<QAbstractButton *>())
        button->setToolTip(translated(button->toolTip()));
}

void translateTabs(QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabText(i, translated(tabs->tabText(i), tabs->widget(i)->objectName()));
}

void translateLabel(QLabel *label)
{
    const QString text = translated(label->text(), label->objectName());
    if (text != label->text())
        label->setText(text);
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
    } else if (!qobject_cast<QLineEdit *>(component) && !qobject_cast<QDateTimeEdit *>(component) &&
               !isExactly(component, "QFrame")) {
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

}

void TranslateComponentTree(QObject *component)
{
    if (!component)
        return;
    if (!translateFirstKinds(component))
        translateLaterKinds(component);
    // Copy first: a translation in progress may show the editor, which must not disturb the walk.
    const QObjectList children = component->children();
    for (QObject *child : children)
        TranslateComponentTree(child);
}
