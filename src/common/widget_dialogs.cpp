#include "widget_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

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
    QMessageBox box(iconFor(kind), QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parentWindow());
    box.exec();
}

bool WidgetDialogs::askYesNo(const QString &text)
{
    if (m_stopped)
        return false;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::inputText(const QString &caption, const QString &prompt,
                                                const QString &initial)
{
    if (m_stopped)
        return std::nullopt;
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal,
                                               initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString WidgetDialogs::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    if (m_stopped)
        return {};
    return QFileDialog::getOpenFileName(parentWindow(), caption, folder, filter);
}

QString WidgetDialogs::chooseSaveFile(const QString &caption, const QString &proposedPath,
                                      const QString &filter)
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
