#include "widget_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *parentWindow()
{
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
        return QMessageBox::Information;
    case Dialogs::Kind::Confirmation:
        break;
    }
    return QMessageBox::NoIcon;
}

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
    if (m_stopped) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    QMessageBox box(
        iconFor(kind), QApplication::applicationDisplayName(), text, QMessageBox::Ok, parentWindow());
    NameStandardButtons(box, m_translate);
    box.exec();
}

bool WidgetDialogs::askYesNo(const QString &text)
{
    if (m_stopped)
        return false;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
        QMessageBox::Yes | QMessageBox::No, parentWindow());
    NameStandardButtons(box, m_translate);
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
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}
