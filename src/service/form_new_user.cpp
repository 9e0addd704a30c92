/*
 * A registration dialog that steps through m_newUserStep: 0 asks for the user name, 1 for the
 * password and 2 for the password again, all in the one box m_edit1. Enter, or the Enter button,
 * runs ButtonEnterEmNewUserClick. That method moves between steps, checks the name with the
 * service through "Exists Sendalix" and finally sends "Create user". refresh shows the labels,
 * price table and address preview that fit the step and the typed text. Edit1Change marks the
 * price row for the name's length. Closing the dialog by any route resets the step and clears the
 * box, and showing it again clears m_newUserCreated.
 */
#include "form_new_user.h"

#include "clickable_label.h"
#include "desktop.h"
#include "dialogs.h"
#include "language_state.h"
#include "service_session.h"
#include "service_settings.h"
#include "text_helpers.h"
#include "translator.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Orange fills the entry panel and the price row being marked.
const QColor orange(255, 192, 96);
const QColor lightGrey(224, 224, 224);
// Wide enough for the longest bold title in either language ("Pagamento anual").
constexpr int priceCellWidth = 130;

// After the title row, rows go by name length: row 1 for 10 or more characters, row 2 for 9, down
// to row 8 for 3, and row 9 for 1–2. priceRowFor follows this order.
const char *const priceTexts[TFormNewUser::priceRows][TFormNewUser::priceColumns] = {
    { "Characters", "Price per month", "Paying one year" },
    { "10+", "FREE", "" },
    { "9", "\u20ac1", "\u20ac10" },
    { "8", "\u20ac2", "\u20ac20" },
    { "7", "\u20ac5", "\u20ac50" },
    { "6", "\u20ac10", "\u20ac100" },
    { "5", "\u20ac20", "\u20ac200" },
    { "4", "\u20ac50", "\u20ac500" },
    { "3", "\u20ac100", "\u20ac1000" },
    { "1-2", "Reserved", "" },
};

// Only the Window role of the widget's own palette changes; the colour shows on widgets with
// autoFillBackground, as the panel and cells set.
void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QLabel *namedLabel(const QString &objectName, const QString &caption)
{
    auto *label = new QLabel(caption);
    label->setObjectName(objectName);
    return label;
}

// The row to mark for a name of n characters (1 counts as 2); -1 for none.
int priceRowFor(int n)
{
    // A one-character name is treated like two, so it marks the "1-2" row: 11 - 2 = 9.
    if (n == 1)
        n = 2;
    // An empty box marks no row.
    if (n == 0)
        return -1;
    // For example, 5 characters gives 11 - 5 = 6, the "5" row, and 12 characters gives row 1,
    // "FREE".
    return n >= 10 ? 1 : 11 - n;
}

}

TFormNewUser::TFormNewUser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormNewUser"));
    setWindowTitle(QStringLiteral("Sendalix New User"));
    setModal(true);
    setMinimumWidth(460);
    // FormCreate builds every widget, ending with refresh, so the dialog is complete before it is
    // first shown.
    FormCreate();
}

void TFormNewUser::FormCreate()
{
    m_panel2 = new QFrame;
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setAutoFillBackground(true);
    setBackground(m_panel2, orange);
    m_labelUserName = namedLabel(QStringLiteral("LabelUserName"), QStringLiteral("New Sendalix (username)"));
    m_labelPassword = namedLabel(QStringLiteral("LabelPassword"), QStringLiteral("Password"));
    m_labelConfirmPassword
        = namedLabel(QStringLiteral("LabelConfirmPassword"), QStringLiteral("Confirm Password"));
    m_edit1 = new QLineEdit;
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_buttonEnterEmNewUser = new QPushButton(QStringLiteral("Enter"));
    m_buttonEnterEmNewUser->setObjectName(QStringLiteral("ButtonEnterEmNewUser"));
    m_button2 = new QPushButton(QStringLiteral("Cancel"));
    m_button2->setObjectName(QStringLiteral("Button2"));
    // With no auto-default button, Enter in the box runs ButtonEnterEmNewUserClick through
    // returnPressed only.
    for (QPushButton *b : { m_buttonEnterEmNewUser, m_button2 })
        b->setAutoDefault(false);
    // Three prompt labels are stacked here; refresh shows just the one that fits the current step.
    auto *entry = new QVBoxLayout(m_panel2);
    entry->addWidget(m_labelUserName);
    entry->addWidget(m_labelPassword);
    entry->addWidget(m_labelConfirmPassword);
    auto *line = new QHBoxLayout;
    line->addWidget(m_edit1, 1);
    line->addWidget(m_buttonEnterEmNewUser);
    line->addWidget(m_button2);
    entry->addLayout(line);

    m_labelNew1 = namedLabel(
        QStringLiteral("LabelNew1"), QStringLiteral("Type the username that you wish to have. "));
    m_labelPressEnter = namedLabel(
        QStringLiteral("LabelPressEnter"), QStringLiteral("Input the data and then press Enter."));
    m_labelNew2
        = namedLabel(QStringLiteral("LabelNew2"), QStringLiteral("10 Mbytes storage included for free."));
    m_labelNew3 = new ClickableLabel(QStringLiteral("Have 100 Mbytes for only \u20ac1 a month!"));
    m_labelNew3->setObjectName(QStringLiteral("LabelNew3"));
    m_labelNew3->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    m_labelSite1 = namedLabel(QStringLiteral("LabelSite1"), QStringLiteral("E-mail"));
    m_labelSite2 = namedLabel(QStringLiteral("LabelSite2"), QStringLiteral("Web page"));
    m_labelSite3 = namedLabel(QStringLiteral("LabelSite3"), QStringLiteral("FTP"));

    m_radioGroup1 = new QGroupBox(QStringLiteral("Preferred Domain:"));
    m_radioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    m_domainButtons = new QButtonGroup(this);
    auto *domains = new QHBoxLayout(m_radioGroup1);
    // Each domain gets a radio button whose id is its index in the list, so idClicked hands
    // RadioGroup1Click that index.
    const QStringList mailDomains = ServiceSettings::mailDomains();
    for (int i = 0; i < mailDomains.size(); ++i) {
        auto *radio = new QRadioButton(mailDomains[i]);
        radio->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        m_domainButtons->addButton(radio, i);
        domains->addWidget(radio);
    }
    // The first domain starts chosen, and m_newUserDomain matches it.
    m_domainButtons->button(0)->setChecked(true);
    m_newUserDomain = mailDomains.value(0);

    auto *shop = new QHBoxLayout;
    shop->addWidget(new QLabel(QStringLiteral("Shop at the Sendalix web site and support Sendalix.")));
    shop->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel2);
    layout->addWidget(m_labelNew1);
    layout->addWidget(m_labelPressEnter);
    layout->addWidget(buildPriceTable(), 0, Qt::AlignHCenter);
    layout->addWidget(m_labelSite1);
    layout->addWidget(m_labelSite2);
    layout->addWidget(m_labelSite3);
    layout->addWidget(m_radioGroup1);
    layout->addWidget(m_labelNew2);
    layout->addWidget(m_labelNew3);
    layout->addLayout(shop);
    layout->addStretch(1);

    // Every keystroke re-marks the price row and refreshes the address preview.
    connect(m_edit1, &QLineEdit::textChanged, this, &TFormNewUser::Edit1Change);
    connect(m_edit1, &QLineEdit::returnPressed, this, &TFormNewUser::ButtonEnterEmNewUserClick);
    connect(m_buttonEnterEmNewUser, &QPushButton::clicked, this, &TFormNewUser::ButtonEnterEmNewUserClick);
    connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_domainButtons, &QButtonGroup::idClicked, this, &TFormNewUser::RadioGroup1Click);
    connect(m_labelNew3, &ClickableLabel::clicked, this, &TFormNewUser::LabelNew3Click);
    // refresh uses m_panelPrecos and the site labels, so it can only run once all of the layout
    // above is built.
    refresh();
}

QWidget *TFormNewUser::buildPriceTable()
{
    m_panelPrecos = new QFrame;
    m_panelPrecos->setObjectName(QStringLiteral("PanelPrecos"));
    // The cells are placed by hand, with no layout: 3 × 130 = 390 pixels wide and 10 × 20 = 200
    // high.
    m_panelPrecos->setFixedSize(priceColumns * priceCellWidth, priceRows * 20);
    // The titles are set in a small font to fit the cells.
    QFont small = m_panelPrecos->font();
    small.setPointSize(8);
    m_panelPrecos->setFont(small);
    for (int row = 0; row < priceRows; ++row) {
        for (int column = 0; column < priceColumns; ++column) {
            auto *cell = new QLabel(QString::fromUtf8(priceTexts[row][column]), m_panelPrecos);
            cell->setObjectName(QStringLiteral("PriceCell%1_%2").arg(row).arg(column));
            // Each cell is 17 pixels high in a 20-pixel row, leaving a 3-pixel gap between rows.
            cell->setGeometry(column * priceCellWidth, row * 20, priceCellWidth, 17);
            cell->setAlignment(Qt::AlignCenter);
            cell->setAutoFillBackground(true);
            // These are the starting colours; Edit1Change later repaints every row either orange
            // or white.
            setBackground(cell, row == 0 ? lightGrey : QColor(Qt::white));
            if (row == 0) {
                QFont bold = cell->font();
                bold.setBold(true);
                cell->setFont(bold);
            }
            // The "FREE" row has red text.
            if (row == 1) {
                QPalette palette = cell->palette();
                palette.setColor(QPalette::WindowText, Qt::red);
                cell->setPalette(palette);
            }
            // Cells are appended row by row, which is the order priceCell's index row * 3 + column
            // expects.
            m_priceCells << cell;
        }
    }
    return m_panelPrecos;
}

void TFormNewUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // opened goes out before the reset, as the window begins to show.
    Q_EMIT opened();
    m_newUserCreated = false;
    refresh();
    m_edit1->setFocus();
    // The session records "Form New User" while the dialog is open; done records an empty action
    // when it closes.
    recordAction(QStringLiteral("Form New User"));
}

void TFormNewUser::done(int result)
{
    // done runs for accept, reject and any other close. Going back to step 0 with an empty box
    // lets the next showing start at the name.
    recordAction(QString());
    m_edit1->clear();
    m_newUserStep = 0;
    refresh();
    QDialog::done(result);
}

void TFormNewUser::recordAction(const QString &action)
{
    if (m_session)
        m_session->recordAction(action);
}

void TFormNewUser::Edit1Change()
{
    // Only trimmed characters count: " ab " marks the row for 2.
    const int marked = priceRowFor(static_cast<int>(m_edit1->text().trimmed().size()));
    for (int row = 0; row < priceRows; ++row) {
        for (int column = 0; column < priceColumns; ++column)
            setBackground(priceCell(row, column), row == marked ? orange : QColor(Qt::white));
    }
    refresh();
}

void TFormNewUser::RadioGroup1Click(int index)
{
    // The chosen radio's text is the domain itself.
    m_newUserDomain = m_domainButtons->button(index)->text();
    refresh();
    // The cursor goes back to the box so typing goes on.
    m_edit1->setFocus();
}

void TFormNewUser::LabelNew3Click()
{
    // The price page opened depends on whether the interface is in English.
    const QString page = LanguageState::instance().languageIsEnglish()
        ? QStringLiteral("/storagepricestable.html")
        : QStringLiteral("/tabeladeprecosarmazenagem.html");
    Desktop::instance().openUrl(QUrl(ServiceSettings::webUrl() + page));
}

void TFormNewUser::refresh()
{
    const QString text = m_edit1->text().trimmed();
    const bool naming = m_newUserStep == 0;
    // The name is shown as typed; both password steps are masked.
    m_edit1->setEchoMode(naming ? QLineEdit::Normal : QLineEdit::Password);
    m_panelPrecos->setVisible(naming);
    m_labelUserName->setVisible(naming);
    m_labelPassword->setVisible(m_newUserStep == 1);
    m_labelConfirmPassword->setVisible(m_newUserStep == 2);
    m_labelPressEnter->setVisible(!naming);
    // The hint shows while the name has at most 2 characters, and the addresses and domain choice
    // show from 3, the same minimum acceptName demands.
    m_labelNew1->setVisible(naming && text.size() <= 2);
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_labelSite1, m_labelSite2, m_labelSite3, m_radioGroup1 })
        w->setVisible(naming && text.size() > 2);
    // The previews use the name as FoldToAddressName returns it, while acceptName stores the name
    // as typed.
    const QString address = FoldToAddressName(text);
    m_labelSite1->setText(QStringLiteral("Your E-mail will be: ") + address + u'@' + m_newUserDomain);
    m_labelSite2->setText(QStringLiteral("Your Homepage will be: ") + address + u'.' + m_newUserDomain);
    m_labelSite3->setText(
        QStringLiteral("Your FTP drive will be: ftp://") + address + u'@' + m_newUserDomain);
}

void TFormNewUser::ButtonEnterEmNewUserClick()
{
    const QString text = m_edit1->text().trimmed();
    // The trimmed text is written back so the box and the stored values agree; an all-space entry
    // counts as empty in every step.
    m_edit1->setText(text);
    if (text.isEmpty()) {
        ShowMessage(Translate(QStringLiteral("No empty strings allowed.")));
    } else if (m_newUserStep == 0) {
        acceptName(text);
    } else if (m_newUserStep == 1) {
        // The first password is kept and the box is cleared for the confirmation.
        m_newUserPassword = text;
        m_edit1->clear();
        m_newUserStep = 2;
    } else {
        // At step 2 the entry is the confirmation, which is compared with the kept password before
        // anything is sent.
        createAccount(text);
    }
    refresh();
    m_edit1->setFocus();
}

void TFormNewUser::acceptName(const QString &name)
{
    // A name shorter than 3 characters leaves the dialog at step 0 and sends nothing.
    if (name.size() < 3) {
        ShowMessage(QStringLiteral("Username must have at least 3 characters."));
        return;
    }
    // With no session nothing is sent and the step stays at 0.
    if (!m_session)
        return;
    const ServiceClient::Result result
        = m_session->client().SendServiceRequest(QStringLiteral("Exists Sendalix"), { { 5, name } });
    // A failed request returns here without a message of its own and keeps step 0.
    if (!result.ok)
        return;
    // toUpper makes the match on the service's answer ignore case.
    if (result.body.toUpper().contains(QStringLiteral("ALREADY TAKEN."))) {
        ShowMessage(QStringLiteral("That name is already taken. Choose another."));
        return;
    }
    m_newUserName = name;
    m_edit1->clear();
    m_newUserStep = 1;
}

void TFormNewUser::createAccount(const QString &confirmation)
{
    // On a mismatch both password entries are asked for again from step 1.
    if (confirmation != m_newUserPassword) {
        ShowMessage(QStringLiteral("Passwords do not match. Please, try again."));
        m_edit1->clear();
        m_newUserStep = 1;
        return;
    }
    if (!m_session)
        return;
    // Field 2 carries the name, 3 the password and 9 the domain; fields 7 and 8 carry fixed
    // phrases.
    const ServiceClient::Result result = m_session->client().SendServiceRequest(QStringLiteral("Create user"),
        { { 2, m_newUserName }, { 3, m_newUserPassword }, { 7, QStringLiteral("DO NOT CREATE RANDOM") },
            { 8, QStringLiteral("DO NOT GENERATE MENU") }, { 9, m_newUserDomain } });
    if (!result.ok)
        return;
    // This match on "FAILED" is case-sensitive and may be anywhere in the body.
    if (result.body.contains(QStringLiteral("FAILED"))) {
        ShowMessage(QStringLiteral("Problems creating new user.  Please, try again."));
        return;
    }
    // Names over 9 characters, free in the price table, get the welcome; shorter ones are told
    // payment comes later. A 10-character name gets the welcome, a 9-character one the payment
    // notice.
    ShowMessage(m_newUserName.size() > 9
            ? Translate(QStringLiteral("Success!  Welcome to the Sendalix community."))
            : Translate(QStringLiteral("Success!  Payment will be asked for later.")));
    // The flag is set before accept. The done that follows resets the step and box but keeps the
    // name, password, domain and this flag for the getters.
    m_newUserCreated = true;
    accept();
}
