/*
 * Builds the chat page from top to bottom: a label and row with the name to call and its Call
 * button, a label and row with the text box and its Send button, a grid of quick-phrase buttons,
 * then a label and the conversation box. The page only creates and places widgets, giving each one
 * an object name. Its header's getters hand the widgets out, and no click is connected here.
 */
#include "chat_page.h"

#include "widget_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

struct Phrase {
    const char *name;
    const char *caption;
};

// The order of this table is the order of m_phraseButtons and of the grid cells, which fill row by
// row.
constexpr Phrase phrases[] = {
    { "Button37", "Hello" },
    { "BitBtn22", "I'm using SMS sender" },
    { "BitBtn17", "How are you?" },
    { "BitBtn20", "Wait" },
    { "BitBtn19", "Where are you?" },
    { "BitBtn21", "Good bye!" },
};
// With six phrases and three columns the grid has two rows: phrase 4 lands at row 4 / 3 = 1,
// column 4 % 3 = 1.
constexpr int phraseColumns = 3;

} // namespace

ChatPage::ChatPage(QWidget *parent)
    : QWidget(parent)
    , m_editNameToCall(new QLineEdit(this))
    , m_bitBtnCallHang(new QPushButton("Call", this))
    , m_memoTextToSend(new QPlainTextEdit(this))
    , m_bitBtn1(new QPushButton("Send", this))
    , m_memoConversation(new QPlainTextEdit(this))
{
    m_editNameToCall->setObjectName("EditNameToCall");
    m_bitBtnCallHang->setObjectName("BitBtnCallHang");
    m_bitBtnCallHang->setMinimumWidth(100);
    m_memoTextToSend->setObjectName("MemoTextToSend");
    m_memoTextToSend->setToolTip("You write here the text to send");
    m_memoTextToSend->setFixedHeight(90);
    m_bitBtn1->setObjectName("BitBtn1");
    m_bitBtn1->setMinimumWidth(100);
    m_memoConversation->setObjectName("MemoConversation");
    // Only the text-to-send box takes typing; the conversation box is for showing lines.
    m_memoConversation->setReadOnly(true);

    auto *callRow = new QHBoxLayout;
    callRow->addWidget(m_editNameToCall, 1);
    callRow->addWidget(m_bitBtnCallHang);

    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(m_memoTextToSend, 1);
    // The Send button sits at the bottom edge of the 90-pixel text box instead of its middle.
    sendRow->addWidget(m_bitBtn1, 0, Qt::AlignBottom);

    auto *phraseGrid = new QGridLayout;
    for (int i = 0; i < int(std::size(phrases)); ++i) {
        auto *button = new QPushButton(phrases[i].caption, this);
        button->setObjectName(phrases[i].name);
        m_phraseButtons << button;
        phraseGrid->addWidget(button, i / phraseColumns, i % phraseColumns);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(NewNamedLabel("LabelNameToCall", "Sendalix user to call", this));
    layout->addLayout(callRow);
    layout->addSpacing(8);
    layout->addWidget(NewNamedLabel("LabelTextToSend", "Text to send", this));
    layout->addLayout(sendRow);
    layout->addLayout(phraseGrid);
    layout->addSpacing(8);
    layout->addWidget(NewNamedLabel("LabelConversation", "Conversation", this));
    // Stretch 1 gives the conversation box all the extra height when the page grows.
    layout->addWidget(m_memoConversation, 1);
}
