/*
 * Implements the dialog interface with modal Qt boxes over the active window; messages and
 * questions take their title from that window and have their buttons renamed by the translator.
 * Once stopShowing has run, each call returns at once without opening a box. makeRoomForTitle
 * widens message boxes so that their title is not cut.
 */
#include "widget_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *parentWindow()
{
    // May be null when no window of the program is active; the box then has no parent, and
    // BoxTitle falls back to the program name.
    return QApplication::activeWindow();
}

QMessageBox::Icon iconFor(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Warning:
        return QMessageBox::Warning;
    case Dialogs::Kind::Error:
        return QMessageBox::Critical;
    case Dialogs::Kind::Information:
    case Dialogs::Kind::Confirmation:
        break;
    }
    return QMessageBox::Information;
}

// A box opens with the box as wide as its text; its title bar then cuts a longer title short.
void makeRoomForTitle(QMessageBox &box)
{
    // Only a grid layout can take the spacer; with any other layout the box keeps its width.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // Room for the title in the title bar's bold type, and for the bar's own buttons.
    QFont bold = box.font();
    bold.setBold(true);
    // e.g. a title 300 pixels wide in bold gets a spacer 420 pixels wide, with no height, across
    // every column of a new last row.
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
        grid->columnCount());
}

}

QString BoxTitle(const QWidget *window)
{
    QString title = window ? window->windowTitle() : QString();
    // A caption that carries a status after " - " is named by what comes before.
    if (const qsizetype status = title.indexOf(QLatin1String(" - ")); status > 0)
        title.truncate(status);
    // e.g. "Inbox - 3 new" gives "Inbox"; a " - " at the very start is not taken as a status, and
    // an empty or blank result falls back to the program name.
    title = title.trimmed();
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

void NameStandardButtons(QMessageBox &box, const ButtonTextTranslator &translate)
{
    if (!translate)
        return;
    const struct {
        QMessageBox::StandardButton button;
        const char *english;
        const char *mnemonic;
    } names[] = {
        { QMessageBox::Yes, "Yes", "&" },
        { QMessageBox::No, "No", "&" },
        { QMessageBox::Ok, "OK", "" },
        { QMessageBox::Cancel, "Cancel", "" },
    };
    // Buttons the box lacks are skipped; the "&" in front of the translated word makes its first
    // letter the key for Yes and No.
    for (const auto &name : names) {
        if (QAbstractButton *button = box.button(name.button))
            button->setText(
                QString::fromLatin1(name.mnemonic) + translate(QString::fromLatin1(name.english)));
    }
}

WidgetDialogs::WidgetDialogs(ButtonTextTranslator translate)
    : m_translate(std::move(translate))
{
}

// Serves QInputDialog, whose buttons are set by text rather than through NameStandardButtons.
QString WidgetDialogs::buttonText(const char *english) const
{
    const QString text = QString::fromLatin1(english);
    return m_translate ? m_translate(text) : text;
}

void WidgetDialogs::stopShowing()
{
    m_stopped = true;
    closeAll();
}

void WidgetDialogs::message(const QString &text, Kind kind)
{
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    if (m_stopped) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    QMessageBox box(iconFor(kind), BoxTitle(parentWindow()), text, QMessageBox::Ok, parentWindow());
    NameStandardButtons(box, m_translate);
    makeRoomForTitle(box);
    box.exec();
}

bool WidgetDialogs::askYesNo(const QString &text)
{
    if (m_stopped)
        return false;
    QMessageBox box(
        QMessageBox::Question, BoxTitle(parentWindow()), text, QMessageBox::Yes | QMessageBox::No, parentWindow());
    NameStandardButtons(box, m_translate);
    makeRoomForTitle(box);
    // Any result other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::inputText(
    const QString &caption, const QString &prompt, const QString &initial)
{
    if (m_stopped)
        return std::nullopt;
    QInputDialog box(parentWindow());
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(initial);
    box.setOkButtonText(buttonText("OK"));
    box.setCancelButtonText(buttonText("Cancel"));
    // A cancelled box gives no value, whereas an accepted empty text comes back as an empty
    // string.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString WidgetDialogs::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    if (m_stopped)
        return {};
    return QFileDialog::getOpenFileName(parentWindow(), caption, folder, filter);
}

QString WidgetDialogs::chooseSaveFile(
    const QString &caption, const QString &proposedPath, const QString &filter)
{
    if (m_stopped)
        return {};
    return QFileDialog::getSaveFileName(parentWindow(), caption, proposedPath, filter);
}

QString WidgetDialogs::chooseFolder(const QString &caption, const QString &folder)
{
    if (m_stopped)
        return {};
    return QFileDialog::getExistingDirectory(parentWindow(), caption, folder);
}

void WidgetDialogs::closeAll()
{
    // Only visible dialogs among the top-level widgets are rejected; hidden dialogs and plain
    // windows are left alone.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}
