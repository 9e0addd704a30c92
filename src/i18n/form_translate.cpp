#include "form_translate.h"

#include "dialogs.h"
#include "language_state.h"
#include "lookup_text.h"
#include "translator.h"
#include "win1252.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int designWidth = 718;
constexpr int designHeight = 354;
// Runs of visible characters longer than this may wrap anywhere.
constexpr int longestUnbrokenRun = 24;

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A translation is one line of the dictionary file: pasted line breaks become spaces.
QString flattened(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : text) {
        if (isLineBreak(c))
            c = u' ';
    }
    return text;
}

// A label wraps only at spaces; a zero-width space after each character of a very long run
// lets such a run wrap too instead of widening the window.
QString wrappable(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype run = 0;
    for (const QChar c : text) {
        shown += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= longestUnbrokenRun)
            shown += QChar(0x200B);
    }
    return shown;
}

}

TFormTranslate::TFormTranslate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_scrollOriginal(new QScrollArea(this))
    , m_labelOriginal(new QLabel)
    , m_editTranslation(new QLineEdit(this))
    , m_buttonAccept(new QPushButton(QStringLiteral("Accept Translation"), this))
    , m_buttonSame(new QPushButton(QStringLiteral("The same as the original"), this))
    , m_buttonNoMore(new QPushButton(QStringLiteral("No more translations"), this))
{
    setObjectName(QStringLiteral("FormTranslate"));
    setWindowTitle(QStringLiteral("TRANSLATION"));
    setModal(true);
    setFixedSize(designWidth, designHeight);

    m_labelOriginal->setObjectName(QStringLiteral("LabelOriginal"));
    m_labelOriginal->setAlignment(Qt::AlignCenter);
    m_labelOriginal->setWordWrap(true);
    // Shown exactly as it stands: no markup, and an ampersand is just an ampersand.
    m_labelOriginal->setTextFormat(Qt::PlainText);
    // Its width comes from the window and its height from the wrapped text.
    QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    m_labelOriginal->setSizePolicy(wrapping);
    // A long text scrolls inside the window instead of being cut off or widening it.
    m_scrollOriginal->setObjectName(QStringLiteral("ScrollBoxOriginal"));
    m_scrollOriginal->setWidget(m_labelOriginal);
    m_scrollOriginal->setWidgetResizable(true);
    m_scrollOriginal->setFrameShape(QFrame::NoFrame);
    m_scrollOriginal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editTranslation->setObjectName(QStringLiteral("EditTranslation"));
    m_buttonAccept->setObjectName(QStringLiteral("ButtonAcceptTranslation"));
    m_buttonSame->setObjectName(QStringLiteral("Button2"));
    m_buttonNoMore->setObjectName(QStringLiteral("Button1"));
    for (QPushButton *button : { m_buttonAccept, m_buttonSame, m_buttonNoMore })
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_buttonAccept);
    buttons->addWidget(m_buttonSame);
    buttons->addWidget(m_buttonNoMore);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scrollOriginal, 1);
    layout->addWidget(m_editTranslation);
    layout->addLayout(buttons);

    connect(m_buttonAccept, &QPushButton::clicked, this, &TFormTranslate::ButtonAcceptTranslationClick);
    connect(
        m_editTranslation, &QLineEdit::returnPressed, this, &TFormTranslate::ButtonAcceptTranslationClick);
    connect(m_buttonSame, &QPushButton::clicked, this, &TFormTranslate::Button2Click);
    connect(m_buttonNoMore, &QPushButton::clicked, this, &TFormTranslate::Button1Click);
    connect(m_editTranslation, &QLineEdit::textChanged, this, &TFormTranslate::keepOneLine);

    SetTranslationEditor(this);
}

TFormTranslate::~TFormTranslate()
{
    if (CurrentTranslationEditor() == this)
        SetTranslationEditor(nullptr);
}

bool TFormTranslate::isShowing() const
{
    return isVisible();
}

QString TFormTranslate::askTranslation(const QString &componentName, const QString &sourceText)
{
    setWindowTitle(TranslationEditorCaption(componentName));
    m_sourceText = sourceText;
    m_labelOriginal->setText(wrappable(sourceText));
    m_editTranslation->clear();
    m_editTranslation->setFocus();
    if (exec() != QDialog::Accepted)
        return {};
    return m_editTranslation->text();
}

void TFormTranslate::ButtonAcceptTranslationClick()
{
    m_editTranslation->setText(TrimBlanks(flattened(m_editTranslation->text())));
    if (m_editTranslation->text().isEmpty())
        return;
    // The dictionary file is Windows-1252: anything else would be saved as "?".
    const QStringList unstorable = Win1252::unrepresentable(m_editTranslation->text());
    if (!unstorable.isEmpty()) {
        ShowMessage(Translate(QStringLiteral("These characters cannot be stored in the dictionary:")) + u' '
                + unstorable.join(u' '),
            Dialogs::Kind::Warning);
        m_editTranslation->setFocus();
        return;
    }
    accept();
}

void TFormTranslate::Button2Click()
{
    m_editTranslation->setText(m_sourceText);
    m_editTranslation->setFocus();
}

void TFormTranslate::keepOneLine(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak))
        return;
    const int cursor = m_editTranslation->cursorPosition();
    m_editTranslation->setText(flattened(text));
    m_editTranslation->setCursorPosition(qMin(cursor, int(m_editTranslation->text().size())));
}

void TFormTranslate::Button1Click()
{
    LanguageState::instance().setTranslationMode(false);
    reject();
}

void TFormTranslate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The text was set while the window was hidden and the window keeps its size, so the scroll
    // box is told to measure the new text (setting it resizable again does exactly that).
    m_scrollOriginal->setWidgetResizable(true);
}

void TFormTranslate::keyPressEvent(QKeyEvent *event)
{
    // There is no way to close the editor but its buttons: Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
