/*
 * Builds TestWindow, a main window with a menu, two tab pages and one widget of each kind a window
 * walk handles, all filled with English texts that TestWindowDictionary pairs with Portuguese.
 * texts() reads the user-visible texts back in a fixed order, so tests can compare a window before
 * and after a switch. Widgets are created through add, which names them and puts them in their
 * page's layout, so tests and the walk can find them by object name.
 */
#include "test_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates a T owned by page, gives it the object name and appends it to page's layout; page must
// already have a layout, since layout() is used without a check.
template <typename T>
T *add(QWidget *page, const char *name)
{
    auto *widget = new T(page);
    widget->setObjectName(QString::fromLatin1(name));
    page->layout()->addWidget(widget);
    return widget;
}

// All item texts in index order.
QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
{
    // The buttons have no text, only tool tips, so the only English here is in the hints First
    // record and Next record.
    for (const QString &hint : {QStringLiteral("First record"), QStringLiteral("Next record")}) {
        auto *button = new QToolButton(this);
        button->setToolTip(hint);
    }
}

TestWindow::TestWindow()
{
    setObjectName(QStringLiteral("TestWindow"));
    setWindowTitle(QStringLiteral("Contact Manager"));

    // The Language submenu holds only English1; the language switch tests add the Portuguese
    // action themselves.
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"))->setObjectName(QStringLiteral("Exit1"));
    file->addSeparator();
    QMenu *language = file->addMenu(QStringLiteral("Language"));
    language->addAction(QStringLiteral("English"))->setObjectName(QStringLiteral("English1"));

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(tabs);
    // Pages are created without a parent and addTab reparents them; each needs its layout before
    // add is used on it.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("TabSheetList"));
    list->setLayout(new QVBoxLayout);
    auto *help = new QWidget;
    help->setObjectName(QStringLiteral("TabSheetHelp"));
    help->setLayout(new QVBoxLayout);
    tabs->addTab(list, QStringLiteral("List"));
    tabs->addTab(help, QStringLiteral("Help"));

    add<QPushButton>(list, "BitBtnSend")->setText(QStringLiteral("Send Message"));
    add<QCheckBox>(list, "CheckBoxSecure")->setText(QStringLiteral("Secure connection"));
    auto *group = add<QGroupBox>(list, "RadioGroupExport");
    group->setTitle(QStringLiteral("Export"));
    group->setLayout(new QVBoxLayout);
    add<QRadioButton>(group, "RadioAll")->setText(QStringLiteral("All contacts"));
    add<QRadioButton>(group, "RadioSelected")->setText(QStringLiteral("Selected"));
    auto *info = add<QTextEdit>(list, "RichEditInfo");
    info->setPlainText(QStringLiteral("Hello\nGood bye!"));
    info->setReadOnly(true);
    auto *conversation = add<QPlainTextEdit>(list, "MemoConversation");
    conversation->setPlainText(QStringLiteral("Hello\n100\nHow are you?"));
    conversation->setReadOnly(true);
    add<QLineEdit>(list, "EditName")->setText(QStringLiteral("Hello"));
    auto *kinds = add<QListWidget>(list, "ListBoxKinds");
    // Tag and Sorted are dynamic properties, seen only by code that asks for them by name.
    kinds->setProperty("Tag", 1);
    kinds->addItems({QStringLiteral("Mobile Phone"), QStringLiteral("Fax")});
    add<QListWidget>(list, "ListBoxNames")->addItems({QStringLiteral("Hello")});
    auto *countries = add<QComboBox>(list, "ComboBoxCountries");
    countries->setProperty("Tag", 1);
    countries->setProperty("Sorted", true);
    // Item data holds each country's dialing prefix; names are added in English alphabetical
    // order.
    for (const auto &[name, prefix] : {std::pair{"Austria", "43"}, {"Germany", "49"}, {"Portugal", "351"}, {"Spain", "34"}})
        countries->addItem(QString::fromLatin1(name), QString::fromLatin1(prefix));
    // Index 3 is Spain, the fourth item added.
    countries->setCurrentIndex(3);
    add<QComboBox>(list, "ComboBoxPlain")->addItems({QStringLiteral("Hello")});
    auto *grid = add<QTableView>(list, "DBGrid1");
    auto *model = new QStandardItemModel(1, 2, grid);
    model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Number")});
    // One row and two columns, but only the cell at row 0, column 0 gets text, so texts() reads
    // just that cell.
    model->setItem(0, 0, new QStandardItem(QStringLiteral("Hello")));
    grid->setModel(model);
    add<RecordNavigator>(list, "DBNavigator1");

    add<QTextBrowser>(help, "RichEditIntro")->setPlainText(QStringLiteral("Good bye!\n\nHow are you?"));
    add<QLabel>(help, "LabelPassword")->setText(QStringLiteral("Password"));
    // A text with no letters, which the look-up rules keep unchanged.
    add<QLabel>(help, "LabelCount")->setText(QStringLiteral("100"));
    add<QToolButton>(help, "SpeedButtonKibbo")->setText(QStringLiteral("Help"));
    auto *panel = add<QFrame>(help, "PanelLanguage");
    panel->setLayout(new QVBoxLayout);
    add<QRadioButton>(panel, "RadioButtonEnglish")->setText(QStringLiteral("English"));
    add<QRadioButton>(panel, "RadioButtonPortuguese")->setText(QStringLiteral("Português"));
}

QComboBox *TestWindow::countries() const
{
    return findChild<QComboBox *>(QStringLiteral("ComboBoxCountries"));
}

QStringList TestWindow::texts() const
{
    // The order below is set by this code and by findChildren, so two calls on windows built the
    // same way line up entry by entry.
    QStringList texts{windowTitle()};
    for (const QAction *action : findChildren<QAction *>())
        texts << action->text();
    const auto *tabs = findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    // Covers push, tool, check and radio buttons; tool tips are read too, so the navigator's hints
    // are compared.
    for (const QAbstractButton *button : findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip();
    const auto *group = findChild<QGroupBox *>();
    texts << group->title();
    // QTextBrowser derives from QTextEdit, so both RichEditInfo and RichEditIntro are read here.
    for (const QTextEdit *edit : findChildren<QTextEdit *>())
        texts << edit->toPlainText();
    texts << findChild<QPlainTextEdit *>()->toPlainText();
    texts << findChild<QLineEdit *>(QStringLiteral("EditName"))->text();
    for (const QListWidget *list : findChildren<QListWidget *>()) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    }
    // Each combo box adds all its items and then its current text, so a translated current item
    // shows up twice.
    for (const QComboBox *combo : findChildren<QComboBox *>())
        texts << itemTexts(combo) << combo->currentText();
    const QAbstractItemModel *model = findChild<QTableView *>()->model();
    // Both header labels and the single filled cell.
    texts << model->headerData(0, Qt::Horizontal).toString() << model->headerData(1, Qt::Horizontal).toString()
          << model->index(0, 0).data().toString();
    for (const QLabel *label : findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

QStringList TestWindowDictionary()
{
    // A flat list read in pairs, English then Portuguese; some pairs repeat the same word, such as
    // Fax and Portugal, so those texts are found rather than asked.
    return {QStringLiteral("Contact Manager"), QStringLiteral("Gestor de Contactos"),
            QStringLiteral("&File"), QStringLiteral("&Ficheiro"),
            QStringLiteral("E&xit"), QStringLiteral("&Sair"),
            QStringLiteral("Language"), QStringLiteral("Idioma"),
            QStringLiteral("English"), QStringLiteral("Inglês"),
            QStringLiteral("Português"), QStringLiteral("Português"),
            QStringLiteral("List"), QStringLiteral("Lista"),
            QStringLiteral("Help"), QStringLiteral("Ajuda"),
            QStringLiteral("Send Message"), QStringLiteral("Enviar Mensagem"),
            QStringLiteral("Secure connection"), QStringLiteral("Ligação segura"),
            QStringLiteral("Export"), QStringLiteral("Exportar"),
            QStringLiteral("All contacts"), QStringLiteral("Todos os contactos"),
            QStringLiteral("Selected"), QStringLiteral("Selecionados"),
            QStringLiteral("Hello"), QStringLiteral("Olá"),
            QStringLiteral("Good bye!"), QStringLiteral("Adeus!"),
            QStringLiteral("How are you?"), QStringLiteral("Como está?"),
            QStringLiteral("Mobile Phone"), QStringLiteral("Telemóvel"),
            QStringLiteral("Fax"), QStringLiteral("Fax"),
            QStringLiteral("Austria"), QStringLiteral("Áustria"),
            QStringLiteral("Germany"), QStringLiteral("Alemanha"),
            QStringLiteral("Spain"), QStringLiteral("Espanha"),
            QStringLiteral("Portugal"), QStringLiteral("Portugal"),
            QStringLiteral("Name"), QStringLiteral("Nome"),
            QStringLiteral("Number"), QStringLiteral("Número"),
            QStringLiteral("First record"), QStringLiteral("Primeiro registo"),
            QStringLiteral("Next record"), QStringLiteral("Registo seguinte"),
            QStringLiteral("Password"), QStringLiteral("Palavra-passe")};
}
