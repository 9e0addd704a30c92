/*
 * The SyncML dialog: a fixed-size window with three columns above a report panel and a side text.
 * The first column is a server the user types in, the second is the service's server filled from
 * the account, and the third opens the phone settings. attach must run before any session: it
 * takes the service access and makes the SyncEngine from m_session, m_changeStore and the
 * contacts. Each Synchronize click fills m_session and calls RunSyncSession, which sets the
 * engine's hooks so the session drives the window (input gate, wait cursor, blinking banner,
 * report lines, progress counts). While a session runs, the same Synchronize button aborts it
 * instead. On a language change, the texts that mix translated words with data are composed again.
 */
#include "form_sync_ml.h"

#include "dialogs.h"
#include "form_sync_ml_settings.h"
#include "input_gate.h"
#include "phone_picture.h"
#include "secure_host.h"
#include "sync_engine.h"
#include "translator.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <span>

namespace {

// Panel fills: sky blue for the typed-in server, orange for the service, money green for the
// report, teal behind the top banner.
const QColor skyBlue(166, 202, 240);
const QColor orange(255, 192, 96);
const QColor moneyGreen(192, 220, 192);
const QColor teal(0, 128, 128);
// The cloud's fixed height; its border radius is half of it less one (34 gives 16px), so the ends
// are round.
constexpr int cloudHeight = 34;

QLineEdit *newEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Each button starts as "Synchronize"; the ended hook puts the translated word back after a
// session has shown "Stop".
QPushButton *newSyncButton(const char *name, QWidget *parent)
{
    auto *button = new QPushButton("Synchronize", parent);
    button->setObjectName(name);
    return button;
}

// The palette's Window colour only paints because auto-fill is on.
QFrame *newPanel(const char *name, const QColor &color, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette fill = panel->palette();
    fill.setColor(QPalette::Window, color);
    panel->setPalette(fill);
    return panel;
}

// Translated one line at a time by translatedLines and joined with line breaks.
constexpr const char *bannerLines[] = {
    "Today, most mobile phones have SyncML capabilities.",
    "Using it, your contact info will be up to date and safe! ",
};
// The service's web address is appended after the last line, so this text is composed in code.
constexpr const char *webAccessLines[] = {
    "You can also access contacts in ",
    "Sendalix server using the WAP",
    "browser at ",
};

// Each line in the language in force; the last one followed by tail.
QString translatedLines(std::span<const char *const> lines, const QString &tail = {})
{
    QStringList texts;
    for (const char *line : lines)
        texts << Translate(QString::fromLatin1(line));
    // The span must hold at least one line, since last() on an empty list is undefined; both
    // arrays here do.
    texts.last() += tail;
    return texts.join(u'\n');
}

QTextEdit *newBanner(const char *name, QWidget *parent)
{
    auto *banner = new QTextEdit(parent);
    banner->setObjectName(name);
    banner->setReadOnly(true);
    banner->setFrameShape(QFrame::NoFrame);
    banner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every paragraph of the banner is centred.
    banner->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    return banner;
}

// The "Internet" ellipse under a server panel, with its labels inside.
QFrame *newCloud(const char *name, const QList<QLabel *> &labels, QWidget *parent)
{
    auto *cloud = new QFrame(parent);
    cloud->setObjectName(name);
    // The rule is keyed to the object name because QLabel is a QFrame: a bare QFrame selector
    // would also draw the border around the labels inside.
    cloud->setStyleSheet(QString("QFrame#%1 { background: white; border: 2px solid rgb(0, 128, 128);"
                                 " border-radius: %2px; }")
                             .arg(name)
                             .arg(cloudHeight / 2 - 1));
    cloud->setFixedHeight(cloudHeight);
    auto *layout = new QHBoxLayout(cloud);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addStretch(1);
    // The labels are moved into the cloud, and the stretches on both sides centre them.
    for (QLabel *label : labels) {
        label->setParent(cloud);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return cloud;
}

} // namespace

// The widgets made here exist before the column builders place them. m_edit5, m_edit6, m_edit7 and
// the database combo are made inside newServiceServerColumn.
TFormSyncML::TFormSyncML(QWidget *parent)
    : QDialog(parent)
    , m_editSyncMLhost(newEdit("EditSyncMLhost", this))
    , m_editSyncMLuser(newEdit("EditSyncMLuser", this))
    , m_editSyncMLpassword(newEdit("EditSyncMLpassword", this))
    , m_editSyncMLdatabase(newEdit("EditSyncMLdatabase", this))
    , m_checkBoxSecureOptionalServer(new QCheckBox("Secure", this))
    , m_checkBoxSlowSync(new QCheckBox("Slow-Sync", this))
    , m_bitBtn7(newSyncButton("BitBtn7", this))
    , m_bitBtn2(newSyncButton("BitBtn2", this))
    , m_bitBtn1(newSyncButton("BitBtn1", this))
    , m_bitBtn3(new QPushButton("Easy access!", this))
    , m_richEdit1(newBanner("RichEdit1", this))
    , m_richEdit2(newBanner("RichEdit2", this))
    , m_memoSyncMLclient(new QPlainTextEdit(this))
    , m_labelProgress(new QLabel(this))
    , m_timer1(new QTimer(this))
{
    setObjectName("FormSyncML");
    setWindowTitle("SyncML");
    setFixedSize(697, 468);
    PaintWhiteBackground(this);

    m_editSyncMLpassword->setEchoMode(QLineEdit::Password);
    m_checkBoxSecureOptionalServer->setObjectName("CheckBoxSecureOptionalServer");
    m_checkBoxSlowSync->setObjectName("CheckBoxSlowSync");
    m_bitBtn3->setObjectName("BitBtn3");
    m_timer1->setObjectName("Timer1");
    // Each 500 ms tick toggles the banner, so during a session it blinks about once a second.
    m_timer1->setInterval(500);
    // Before attach the service address is empty; attach composes the web text again.
    showIdleBanner();
    showWebAccessText();
    showReport();

    QPalette bannerColors = m_richEdit1->palette();
    bannerColors.setColor(QPalette::Base, teal);
    bannerColors.setColor(QPalette::Text, Qt::white);
    m_richEdit1->setPalette(bannerColors);
    m_richEdit1->setFixedHeight(48);
    // The service's web address ends the text and may be long: the box takes the row's height
    // and scrolls rather than cut it off. The text is composed again on a language change.
    m_richEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_richEdit2->setProperty("Composed", true);

    auto *columns = new QHBoxLayout;
    columns->addWidget(newOptionalServerColumn(), 1);
    columns->addWidget(newServiceServerColumn(), 1);
    columns->addWidget(newOverTheAirColumn());

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(newReportPanel(), 3);
    bottom->addWidget(m_richEdit2, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_richEdit1);
    layout->addLayout(columns);
    layout->addLayout(bottom, 1);

    // Typing a host sets the Secure box from the address.
    connect(m_editSyncMLhost, &QLineEdit::textChanged, this, &TFormSyncML::EditSyncMLhostChange);
    connect(m_checkBoxSecureOptionalServer, &QCheckBox::clicked, this,
        &TFormSyncML::CheckBoxSecureOptionalServerClick);
    connect(m_checkBoxSlowSync, &QCheckBox::clicked, this, &TFormSyncML::CheckBoxSlowSyncClick);
    connect(m_bitBtn7, &QPushButton::clicked, this, &TFormSyncML::BitBtn7Click);
    connect(m_bitBtn2, &QPushButton::clicked, this, &TFormSyncML::BitBtn2Click);
    // "Easy access!" runs the service handler: it signs in, reveals the account fields and starts
    // a session.
    connect(m_bitBtn3, &QPushButton::clicked, this, &TFormSyncML::BitBtn2Click);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TFormSyncML::BitBtn1Click);
    connect(m_timer1, &QTimer::timeout, this, &TFormSyncML::Timer1Timer);
}

TFormSyncML::~TFormSyncML() = default;

void TFormSyncML::attach(ContactStore &contacts, ServiceAccess service, TFormSyncMLsettings *phoneSettings,
    std::function<void(const QString &, bool)> showGroup)
{
    m_service = std::move(service);
    m_phoneSettings = phoneSettings;
    m_showGroup = std::move(showGroup);
    // The service's fixed address fills the read-only host field.
    m_edit6->setText(m_service.baseUrl);
    showWebAccessText();
    // The click handlers fill m_session just before each run.
    m_engine = std::make_unique<SyncEngine>(m_session, m_changeStore, contacts);
    m_engine->messages().transport().setExtraCaFile(m_service.extraCaFile);
    // A Stop click is taken while the server is awaited, not only between messages; during a
    // session the input gate keeps every other window out.
    m_engine->messages().transport().setWaitFlags(QEventLoop::AllEvents);
}

bool TFormSyncML::syncRunning() const
{
    // False before attach, when there is no engine.
    return m_engine && m_engine->syncRunning();
}

void TFormSyncML::EditSyncMLhostChange()
{
    // While the flag is set, the Secure click handler returns at once, so a box that follows the
    // typed host does not rewrite it.
    m_adjustingSecure = true;
    m_checkBoxSecureOptionalServer->setChecked(SecureHost::IsSecure(m_editSyncMLhost->text()));
    m_adjustingSecure = false;
}

void TFormSyncML::CheckBoxSecureOptionalServerClick()
{
    if (m_adjustingSecure)
        return;
    // The host gets the scheme matching the box. It is set only when it differs, which avoids a
    // textChanged round trip; that round trip would set the box from the same text anyway.
    const QString host
        = SecureHost::WithScheme(m_editSyncMLhost->text(), m_checkBoxSecureOptionalServer->isChecked());
    if (host != m_editSyncMLhost->text())
        m_editSyncMLhost->setText(host);
}

void TFormSyncML::CheckBoxSlowSyncClick(bool checked)
{
    // Only ticking the box shows the notice; unticking says nothing.
    if (checked)
        Dialogs::instance().message(
            Translate("This option makes server and client exchange all data (not only the updates)."));
}

void TFormSyncML::BitBtn7Click()
{
    // While a session runs, this button is Stop.
    if (syncRunning()) {
        m_engine->abortSession();
        return;
    }
    // Brings the host's scheme in line with the Secure box before the host is read.
    CheckBoxSecureOptionalServerClick();
    m_session.hostAddress = m_editSyncMLhost->text();
    m_session.userName = m_editSyncMLuser->text();
    m_session.password = m_editSyncMLpassword->text();
    m_session.databaseName = m_editSyncMLdatabase->text();
    // The port follows the box: 443 when secure, 80 otherwise.
    m_session.port = m_checkBoxSecureOptionalServer->isChecked() ? 443 : 80;
    // Only the service's session sets groupLimited.
    m_session.groupLimited = false;
    RunSyncSession(m_bitBtn7);
}

void TFormSyncML::BitBtn2Click()
{
    if (syncRunning()) {
        m_engine->abortSession();
        return;
    }
    // No sign-in function, or a failed sign-in, means no session.
    if (!m_service.ensureSignedIn || !m_service.ensureSignedIn())
        return;
    // The account fields are filled again from the service on each click.
    m_edit5->setText(m_service.userName());
    m_edit7->setText(m_service.password());
    showServiceFields();
    m_session.hostAddress = m_service.baseUrl;
    m_session.userName = m_edit5->text();
    m_session.password = m_edit7->text();
    // The combo is editable and starts at "All".
    m_session.databaseName = m_comboBoxDabaseName->currentText();
    m_session.port = 443;
    m_session.groupLimited = true;
    RunSyncSession(m_bitBtn2);
}

void TFormSyncML::showServiceFields()
{
    m_bitBtn3->hide();
    for (QWidget *field : std::as_const(m_hiddenServiceFields))
        field->show();
}

void TFormSyncML::BitBtn1Click()
{
    // The settings window opens whatever the sign-in returned, as long as one was attached.
    if (m_service.ensureSignedIn)
        m_service.ensureSignedIn();
    if (!m_phoneSettings)
        return;
    // With no user-name function, the settings get an empty name.
    m_phoneSettings->showUserName(m_service.userName ? m_service.userName() : QString());
    m_phoneSettings->show();
    m_phoneSettings->raise();
}

void TFormSyncML::Timer1Timer()
{
    m_richEdit1->setVisible(!m_richEdit1->isVisible());
    // repaint paints at once rather than waiting for a queued update.
    m_richEdit1->repaint();
}

// The hooks are set again on every run, because they capture the button that started it; that
// button reads "Stop" during the session and gets its text back at the end. sessionEnded is
// emitted once the engine's call returns.
void TFormSyncML::RunSyncSession(QPushButton *button)
{
    if (!m_engine)
        return;
    SyncEngine::Hooks &hooks = m_engine->hooks();
    hooks.started = [this, button] {
        // A contact edit begun in the main window now would meet the server's changes; the phone
        // settings opened from here touch no contact.
        m_inputGate = std::make_unique<InputGate>(QList<QWidget *> { this, m_phoneSettings });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_richEdit1->setPlainText(Translate("Started SyncML operation. Please, wait..."));
        m_timer1->start();
        // Each session starts with an empty report and zero counts.
        m_reportLines.clear();
        m_memoSyncMLclient->clear();
        m_itemsSentAndReceived = {};
        showProgress();
        m_labelProgress->show();
        button->setText(Translate("Stop"));
        repaint();
    };
    // The language may have changed during the session: the idle texts come back in the new one.
    hooks.ended = [this, button] {
        button->setText(Translate("Synchronize"));
        m_timer1->stop();
        showIdleBanner();
        m_richEdit1->show();
        QApplication::restoreOverrideCursor();
        m_inputGate.reset();
    };
    hooks.report = [this](const SyncReportLine &line) {
        m_reportLines << line;
        m_memoSyncMLclient->appendPlainText(line.text());
    };
    hooks.focusEntry = [this](SyncEngine::Entry entry) {
        QLineEdit *const fields[]
            = { m_editSyncMLhost, m_editSyncMLuser, m_editSyncMLpassword, m_editSyncMLdatabase };
        // The Entry value indexes this array, so its order must stay host, user, password,
        // database.
        fields[int(entry)]->setFocus();
    };
    hooks.progress = [this](int sent, int received) {
        m_itemsSentAndReceived = { sent, received };
        showProgress();
    };
    hooks.showGroup = m_showGroup;
    // Pending events are handled, so Stop clicks and repaints get through during the session.
    hooks.letInputThrough = [] { QCoreApplication::processEvents(); };
    m_engine->RunSyncSession(m_checkBoxSlowSync->isChecked());
    Q_EMIT sessionEnded();
}

void TFormSyncML::reject()
{
    // Closing the dialog aborts a running session first.
    if (syncRunning())
        m_engine->abortSession();
    QDialog::reject();
}

// False when nothing runs, and the caller closes the window itself. True means the session was
// asked to stop and the window closes after sessionEnded.
bool TFormSyncML::closeAfterSession(QWidget *window)
{
    if (!syncRunning())
        return false;
    m_engine->abortSession();
    // Queued: the close runs once the session's calls have returned to the event loop.
    connect(this, &TFormSyncML::sessionEnded, window, &QWidget::close,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return true;
}

void TFormSyncML::showIdleBanner()
{
    m_richEdit1->setPlainText(translatedLines(bannerLines));
}

void TFormSyncML::showWebAccessText()
{
    m_richEdit2->setPlainText(translatedLines(webAccessLines, m_service.webUrl));
}

// In the language in force; a reader keeps their place in a long report.
void TFormSyncML::showReport()
{
    // The report is built again from the kept lines, so each line's text comes out in the language
    // in force.
    QStringList texts;
    for (const SyncReportLine &line : std::as_const(m_reportLines))
        texts << line.text();
    QScrollBar *scroll = m_memoSyncMLclient->verticalScrollBar();
    const int position = scroll->value();
    m_memoSyncMLclient->setPlainText(texts.join(u'\n'));
    // The scroll value is restored after setPlainText, which would otherwise move the view.
    scroll->setValue(position);
}

void TFormSyncML::showProgress()
{
    // The first argument is the sent count, the second the received count.
    m_labelProgress->setText(Translate("Items sent: %1, received: %2")
                                 .arg(m_itemsSentAndReceived.first)
                                 .arg(m_itemsSentAndReceived.second));
}

// The web address ends a line, names or ids end report lines and counts fill the progress line,
// so the walk of a language switch cannot translate those lines.
void TFormSyncML::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        showWebAccessText();
        showReport();
        showProgress();
    }
    QDialog::changeEvent(event);
}

QWidget *TFormSyncML::newOptionalServerColumn()
{
    auto *column = new QWidget(this);
    QFrame *panel = newPanel("Panel1", skyBlue, column);
    auto *fields = new QFormLayout(panel);
    fields->addRow(NewNamedLabel("Label1", "Optional SyncML server", panel, true));
    fields->addRow(NewNamedLabel("Label2", "Host", panel), m_editSyncMLhost);
    fields->addRow(NewNamedLabel("Label3", "User", panel), m_editSyncMLuser);
    fields->addRow(NewNamedLabel("Label4", "Password", panel), m_editSyncMLpassword);
    fields->addRow(NewNamedLabel("Label5", "Database", panel), m_editSyncMLdatabase);

    auto *checks = new QHBoxLayout;
    checks->addWidget(m_checkBoxSecureOptionalServer);
    checks->addWidget(m_checkBoxSlowSync);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(newCloud("Shape1", { NewNamedLabel("Label8", "Internet", column) }, column));
    layout->addLayout(checks);
    layout->addWidget(m_bitBtn7);
    return column;
}

QWidget *TFormSyncML::newServiceServerColumn()
{
    auto *column = new QWidget(this);
    QFrame *panel = newPanel("Panel2", orange, column);
    // The chained assignment keeps the member and a local name for the same edit.
    auto *edit6 = m_edit6 = newEdit("Edit6", panel);
    edit6->setReadOnly(true);
    auto *edit5 = m_edit5 = newEdit("Edit5", panel);
    edit5->setReadOnly(true);
    auto *edit7 = m_edit7 = newEdit("Edit7", panel);
    edit7->setReadOnly(true);
    edit7->setEchoMode(QLineEdit::Password);
    auto *database = m_comboBoxDabaseName = new QComboBox(panel);
    database->setObjectName("ComboBoxDabaseName");
    database->setEditable(true);
    // The service's server knows its whole address book as "All".
    database->setEditText("All");

    // The account fields appear once the service is used; until then the button stands there.
    auto *grid = new QGridLayout(panel);
    grid->addWidget(NewNamedLabel("Label11", "Sendalix SyncML server", panel, true), 0, 0, 1, 2);
    grid->addWidget(NewNamedLabel("Label12", "Host", panel), 1, 0);
    grid->addWidget(edit6, 1, 1);
    // User, password and database stay hidden until showServiceFields reveals them.
    const std::pair<QLabel *, QWidget *> hidden[] = {
        { NewNamedLabel("Label13", "User", panel), edit5 },
        { NewNamedLabel("Label14", "Password", panel), edit7 },
        { NewNamedLabel("Label10", "Database", panel), database },
    };
    for (int row = 0; row < 3; ++row) {
        hidden[row].first->hide();
        hidden[row].second->hide();
        m_hiddenServiceFields << hidden[row].first << hidden[row].second;
        // Rows 2 to 4, under the title in row 0 and the host in row 1.
        grid->addWidget(hidden[row].first, row + 2, 0);
        grid->addWidget(hidden[row].second, row + 2, 1);
    }
    m_bitBtn3->setParent(panel);
    m_bitBtn3->setMinimumHeight(60);
    // The button spans rows 2 to 4 and both columns, the cells the hidden fields take;
    // showServiceFields hides it when they appear.
    grid->addWidget(m_bitBtn3, 2, 0, 3, 2);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(newCloud("Shape2",
        { NewNamedLabel("Label9", "Internet", column), NewNamedLabel("Label15", "Secure", column) }, column));
    // The stretch pushes the button to the bottom of the column.
    layout->addStretch(1);
    layout->addWidget(m_bitBtn2);
    return column;
}

QWidget *TFormSyncML::newOverTheAirColumn()
{
    auto *column = new QWidget(this);
    auto *image = new QLabel(column);
    image->setObjectName("Image1");
    image->setPixmap(DrawPhonePicture());
    image->setAlignment(Qt::AlignCenter);
    auto *caption = NewNamedLabel("Label16", "OTA - Over The Air", column);
    caption->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(image);
    layout->addWidget(caption);
    layout->addStretch(1);
    layout->addWidget(m_bitBtn1);
    return column;
}

QWidget *TFormSyncML::newReportPanel()
{
    QFrame *panel = newPanel("Panel3", moneyGreen, this);
    m_memoSyncMLclient->setObjectName("MemoSyncMLclient");
    m_memoSyncMLclient->setReadOnly(true);
    m_memoSyncMLclient->setProperty("Composed", true);
    // The report and progress label, made in the constructor, move into the green panel.
    m_memoSyncMLclient->setParent(panel);
    // Shown from the first synchronisation on.
    m_labelProgress->setObjectName("LabelSyncProgress");
    m_labelProgress->setProperty("Composed", true);
    m_labelProgress->setParent(panel);
    m_labelProgress->hide();
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(NewNamedLabel("Label7", "Sendalix Contact Manager", panel, true));
    layout->addWidget(m_memoSyncMLclient);
    layout->addWidget(m_labelProgress);
    return panel;
}
