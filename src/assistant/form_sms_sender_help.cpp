/*
 * Builds the non-modal help dialog: a page control with bold blue tabs, whose first page shows the
 * introduction above a contact line and whose second page receives one button per tour from
 * addTourButton. Those buttons are placed by absolute geometry rather than by a layout, so the
 * dialog watches the wizards page for resizes and widens every button to the new width. showPage
 * turns to a page and brings the dialog forward.
 */
#include "form_sms_sender_help.h"

#include "app_settings.h"
#include "translator.h"
#include "widget_helpers.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// One entry per line of the introduction; the empty entries space the paragraphs.
constexpr const char *introductionLines[] = {
    "Sendalix SMS Sender is a program to ",
    "",
    "send messages to mobile phones.",
    "",
    "",
    "It can import contact from files or from your mobile phone via SyncML.  ",
    "",
    "",
    "You can always ask for the maximum cost of the message to send ",
    "",
    "before you send it. You need to have the amount on your account. ",
    "",
    "",
    "The available wizards show you the potential of this program as well as",
    "",
    "showing you how certain actions are performed.  This has been proven ",
    "",
    "to be more effective and easy than traditional help systems.",
    "",
    "",
    "We hope you enjoy working with Sendalix SMS Sender and look ",
    "",
    "forward to your input on how to enhance the program to suit your needs.",
    "",
};

// Tour button rows, for example tag 2: it sits at y = 20 + 43 × 2 = 106 and is 30 high, which
// leaves 13 pixels before the next row.
constexpr int tourButtonMargin = 20;
constexpr int tourButtonPitch = 43;
constexpr int tourButtonHeight = 30;
constexpr int tourButtonPointSize = 10;

QString supportAddress()
{
    return AppSettings::text("SupportMailAddress", "support@sendalix.example");
}

} // namespace

// The two pages are created without a parent because addTab reparents them into the page control;
// the introduction's edit and label are given their page as parent before the page layout takes
// them.
TFormSMSsenderHelp::TFormSMSsenderHelp(QWidget *parent)
    : QDialog(parent)
    , m_pageControl(new QTabWidget(this))
    , m_tabSheetIntroduction(new QWidget)
    , m_tabSheetBasicWizards(new QWidget)
    , m_richEdit1(new QTextEdit(m_tabSheetIntroduction))
    , m_label8(new QLabel(m_tabSheetIntroduction))
{
    setObjectName("FormSMSsenderHelp");
    setWindowTitle("Contact Manager Help");
    setFixedSize(571, 550);
    PaintWhiteBackground(this);

    m_pageControl->setObjectName("PageControlHelpAndWizards");
    QFont tabFont = m_pageControl->font();
    tabFont.setBold(true);
    m_pageControl->tabBar()->setFont(tabFont);
    QPalette blue = m_pageControl->tabBar()->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    blue.setColor(QPalette::ButtonText, Qt::blue);
    m_pageControl->tabBar()->setPalette(blue);

    m_tabSheetIntroduction->setObjectName("TabSheet1");
    m_tabSheetBasicWizards->setObjectName("TabSheetBasicWizards");
    m_pageControl->addTab(m_tabSheetIntroduction, "      Introduction     ");
    m_pageControl->addTab(m_tabSheetBasicWizards, "     Wizards    ");

    m_richEdit1->setObjectName("RichEdit1");
    ShowCentredLines(m_richEdit1, introductionLines, Qt::ScrollBarAsNeeded);

    m_label8->setObjectName("Label8");
    // Only the sentence goes through Translate; the mail address is appended as it stands.
    m_label8->setText(Translate("Questions and ideas are welcome: write to us at ") + supportAddress());
    m_label8->setAlignment(Qt::AlignCenter);
    StyleAsMailLink(m_label8);

    auto *introductionLayout = new QVBoxLayout(m_tabSheetIntroduction);
    introductionLayout->addWidget(m_richEdit1, 1);
    introductionLayout->addWidget(m_label8);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pageControl);
    // Tour buttons are in no layout, so without this filter they would keep the width they had
    // when they were added.
    m_tabSheetBasicWizards->installEventFilter(this);
}

QPushButton *TFormSMSsenderHelp::addTourButton(const QString &title, int tag)
{
    auto *button = new QPushButton(title, m_tabSheetBasicWizards);
    button->setObjectName(QStringLiteral("TourButton%1").arg(tag));
    button->setProperty("Tag", tag);
    QFont font = button->font();
    font.setPointSize(tourButtonPointSize);
    button->setFont(font);
    // The width comes from the page as it is at this call; fitTourButtons corrects it on every
    // later resize, and the row position never changes.
    button->setGeometry(tourButtonMargin, tourButtonMargin + tourButtonPitch * tag,
        m_tabSheetBasicWizards->width() - 2 * tourButtonMargin, tourButtonHeight);
    return button;
}

bool TFormSMSsenderHelp::eventFilter(QObject *watched, QEvent *event)
{
    // The base class result is returned, so the resize is not swallowed.
    if (watched == m_tabSheetBasicWizards && event->type() == QEvent::Resize)
        fitTourButtons();
    return QDialog::eventFilter(watched, event);
}

void TFormSMSsenderHelp::fitTourButtons()
{
    const int width = m_tabSheetBasicWizards->width() - 2 * tourButtonMargin;
    // Only buttons that sit directly on the page are widened; their height and position stay as
    // addTourButton set them.
    for (QPushButton *button :
        m_tabSheetBasicWizards->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        button->resize(width, button->height());
}

void TFormSMSsenderHelp::showPage(int page)
{
    m_pageControl->setCurrentIndex(page);
    // show rather than exec keeps the dialog non-modal; raise and activateWindow bring it forward
    // when it is already open.
    show();
    raise();
    activateWindow();
}
