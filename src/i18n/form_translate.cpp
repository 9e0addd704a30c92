#include "form_translate.h"

#include "language_state.h"
#include "lookup_text.h"
#include "translator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormTranslate::TFormTranslate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_labelOriginal(new QLabel(this))
    , m_editTranslation(new QLineEdit(this))
    , m_buttonAccept(new QPushButton(QStringLiteral("Accept Translation"), this))
    , m_buttonSame(new QPushButton(QStringLiteral("The same as the original"), this))
    , m_buttonNoMore(new QPushButton(QStringLiteral("No more translations"), this))
{
    setObjectName(QStringLiteral("FormTranslate"));
    setWindowTitle(QStringLiteral("TRANSLATION"));
    setModal(true);
    resize(718, 354);

    m_labelOriginal->setObjectName(QStringLiteral("LabelOriginal"));
    m_labelOriginal->setAlignment(Qt::AlignCenter);
    m_labelOriginal->setWordWrap(true);
    // Shown exactly as it stands: no markup, and an ampersand is just an ampersand.
    m_labelOriginal->setTextFormat(Qt::PlainText);
    m_editTranslation->setObjectName(QStringLiteral("EditTranslation"));
    m_buttonAccept->setObjectName(QStringLiteral("ButtonAcceptTranslation"));
    m_buttonSame->setObjectName(QStringLiteral("Button2"));
    m_buttonNoMore->setObjectName(QStringLiteral("Button1"));
    for (QPushButton *button : {m_buttonAccept, m_buttonSame, m_buttonNoMore})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_buttonAccept);
    buttons->addWidget(m_buttonSame);
    buttons->addWidget(m_buttonNoMore);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_labelOriginal, 1);
    layout->addWidget(m_editTranslation);
    layout->addLayout(buttons);

    connect(m_buttonAccept, &QPushButton::clicked, this, &TFormTranslate::ButtonAcceptTranslationClick);
    connect(m_editTranslation, &QLineEdit::returnPressed, this, &TFormTranslate::ButtonAcceptTranslationClick);
    connect(m_buttonSame, &QPushButton::clicked, this, &TFormTranslate::Button2Click);
    connect(m_buttonNoMore, &QPushButton::clicked, this, &TFormTranslate::Button1Click);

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
    m_labelOriginal->setText(sourceText);
    m_editTranslation->clear();
    m_editTranslation->setFocus();
    if (exec() != QDialog::Accepted)
        return {};
    return m_editTranslation->text();
}

void TFormTranslate::ButtonAcceptTranslationClick()
{
    m_editTranslation->setText(TrimBlanks(m_editTranslation->text()));
    if (!m_editTranslation->text().isEmpty())
        accept();
}

void TFormTranslate::Button2Click()
{
    m_editTranslation->setText(m_labelOriginal->text());
    m_editTranslation->setFocus();
}

void TFormTranslate::Button1Click()
{
    LanguageState::instance().setTranslationMode(false);
    reject();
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
