/*
 * Record navigator widget: builds one auto-raised tool button per Button from the looks table, and
 * each click runs either the owner's action or the matching DataSet call. Button enablement is
 * recomputed from the data set's state, position and row count after every click and on reset,
 * insert, remove, current-row and state notifications.
 */
#include "db_navigator.h"

#include "dialogs.h"
#include "translator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {
struct ButtonLook
{
    const char *name;
    const char *hint;
    QStyle::StandardPixmap icon;
    const char *glyph;
};

// Indexed by Button value, so entries must stay in the enum's order and number.
const ButtonLook looks[DBNavigator::ButtonCount] = {
    {"First", "First record", QStyle::SP_MediaSkipBackward, "|<"},
    {"Prior", "Prior record", QStyle::SP_MediaSeekBackward, "<"},
    {"Next", "Next record", QStyle::SP_MediaSeekForward, ">"},
    {"Last", "Last record", QStyle::SP_MediaSkipForward, ">|"},
    {"Insert", "Insert record", QStyle::SP_FileDialogNewFolder, "+"},
    {"Delete", "Delete record", QStyle::SP_TrashIcon, "-"},
    {"Edit", "Edit record", QStyle::SP_FileDialogDetailedView, "^"},
    {"Post", "Post edit", QStyle::SP_DialogApplyButton, "v"},
    {"Cancel", "Cancel edit", QStyle::SP_DialogCancelButton, "x"},
    {"Refresh", "Refresh data", QStyle::SP_BrowserReload, "@"},
};
} // namespace

DBNavigator::DBNavigator(DataSet &dataSet, QWidget *parent) : QWidget(parent), m_dataSet(dataSet)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        // Object names are DBNavigator2 followed by the entry name, e.g. DBNavigator2First.
        button->setObjectName(QStringLiteral("DBNavigator2") + QString::fromLatin1(looks[i].name));
        button->setToolTip(Translate(QString::fromLatin1(looks[i].hint)));
        button->setIcon(style()->standardIcon(looks[i].icon));
        button->setText(QString::fromLatin1(looks[i].glyph));
        button->setAutoRaise(true);
        // i is captured by value so each button keeps its own Button.
        connect(button, &QToolButton::clicked, this, [this, i] { run(Button(i)); });
        layout->addWidget(button);
        m_buttons[i] = button;
    }
    layout->addStretch();
    // Registered after the buttons exist, since notifications call updateButtons, which
    // dereferences them.
    m_dataSet.addObserver(this);
    updateButtons();
}

DBNavigator::~DBNavigator()
{
    // Deregisters so the data set stops calling back into this widget once it is gone.
    m_dataSet.removeObserver(this);
}

void DBNavigator::setAction(Button button, std::function<void()> action)
{
    m_actions[button] = std::move(action);
}

void DBNavigator::run(Button button)
{
    // An owner action replaces the default call entirely; Delete's confirmation question only
    // applies to the default.
    if (m_actions[button]) {
        m_actions[button]();
    } else {
        switch (button) {
        case First:
            m_dataSet.first();
            break;
        case Prior:
            m_dataSet.prior();
            break;
        case Next:
            m_dataSet.next();
            break;
        case Last:
            m_dataSet.last();
            break;
        case Insert:
            m_dataSet.insert();
            break;
        case Delete:
            if (AskYesNo(Translate("Delete record?")))
                m_dataSet.deleteCurrent();
            break;
        case Edit:
            m_dataSet.edit();
            break;
        case Post:
            m_dataSet.post();
            break;
        case Cancel:
            m_dataSet.cancel();
            break;
        case Refresh:
            m_dataSet.refresh();
            break;
        case ButtonCount:
            break;
        }
    }
    // Recomputed after every click, whichever path ran.
    updateButtons();
}

void DBNavigator::updateButtons()
{
    const bool browsing = m_dataSet.state() == DataSet::State::Browse;
    const bool editing = m_dataSet.isEditing();
    const bool hasRows = !m_dataSet.isEmpty();
    const int position = m_dataSet.position();
    // With 5 rows and position 2, last is 4, so all four movement buttons are on; on the last row
    // only First and Prior are.
    const int last = m_dataSet.recordCount() - 1;
    m_buttons[First]->setEnabled(browsing && position > 0);
    m_buttons[Prior]->setEnabled(browsing && position > 0);
    m_buttons[Next]->setEnabled(browsing && position < last);
    m_buttons[Last]->setEnabled(browsing && position < last);
    m_buttons[Insert]->setEnabled(browsing);
    m_buttons[Delete]->setEnabled(browsing && hasRows);
    m_buttons[Edit]->setEnabled(browsing && hasRows);
    // Post and Cancel depend on isEditing alone, not on the Browse state.
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browsing);
}
