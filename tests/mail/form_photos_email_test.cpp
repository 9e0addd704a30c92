/*
 * Drives the photo mail window through its public calls and its named buttons: the size and
 * upload-time estimate, the language switch, attachment and recipient rows, address checks, the
 * hand-over to the mail program, and sending through the service. ScriptedDialogs records the
 * messages the window shows and supplies file answers. FakeDesktop records the mails handed to the
 * mail program and returns a chosen status. The window's actionDone signals are collected in
 * actions, whose emptiness shows that nothing counted as sent. The session gets a credentials
 * provider with the user name "ana" and an empty password.
 */
#include "address_book_dialog.h"
#include "dictionary.h"
#include "duration_text.h"
#include "fake_desktop.h"
#include "form_photos_email.h"
#include "language_state.h"
#include "language_switch.h"
#include "scripted_dialogs.h"
#include "service_session.h"
#include "temp_app_folder.h"
#include "text_helpers.h"
#include "translator.h"
#include "use_portuguese.h"
#include "win1252.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class FormPhotosEmailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connected in SetUp so that every actionDone of every test lands in actions.
        QObject::connect(&window, &TFormPhotosEmail::actionDone, [this](const QString &a) { actions << a; });
        session.setCredentialsProvider([] {
            return ServiceSession::Credentials { QStringLiteral("ana"), {} };
        });
        window.setSession(&session);
    }

    // Writes size bytes of 'x' and returns the path, because the estimate depends only on file
    // size.
    QString writeFile(const QString &name, qint64 size)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
        return path;
    }

    QPushButton *button(const char *name) const
    {
        return window.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QString label(const char *name) const
    {
        return window.findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    QTableWidget *recipients() const { return window.recipientList(); }
    // The widget placed on the row's first cell, which exists only while that row is being edited.
    QWidget *editor(int row) const { return recipients()->indexWidget(recipients()->model()->index(row, 0)); }
    // A row counts as being edited only when it has an open editor and is also the current row.
    bool editingRow(int row) const { return editor(row) && recipients()->currentRow() == row; }
    // Enter in the open address editor, as the user ends typing.
    void finishEditing()
    {
        for (int row = 0; row < recipients()->rowCount(); ++row) {
            // Rows without an open editor are skipped; Enter closes each editor that is open, as
            // the user would.
            if (QWidget *open = editor(row))
                QTest::keyClick(open, Qt::Key_Return);
        }
    }
    void addRecipients(const QList<MailRecipient> &list)
    {
        // ShowForRecipients opens an empty address for typing, so the editor is closed here before
        // the test goes on.
        window.ShowForRecipients(list);
        finishEditing();
    }
    QStringList rowTexts(int column) const
    {
        QStringList texts;
        for (int row = 0; row < recipients()->rowCount(); ++row)
            texts << recipients()->item(row, column)->text();
        return texts;
    }

    TempAppFolder folder;
    ScriptedDialogs dialogs;
    FakeDesktop desktop;
    ServiceSession session;
    TFormPhotosEmail window;
    QStringList actions;
};

}

TEST_F(FormPhotosEmailTest, EstimateFollowsTheAttachmentsAndTheChosenSpeed)
{
    window.show();
    // With no attachments the estimate is still 2 seconds, not zero.
    EXPECT_EQ(label("LabelBytes"), QStringLiteral("0 bytes"));
    EXPECT_EQ(label("LabelUploadTime"), QStringLiteral("Time = ") + DurationText(2));

    // 57344 bytes at the default speed gives 12 seconds; choosing the third speed below brings it
    // back to 2.
    window.addAttachment(writeFile(QStringLiteral("a.jpg"), 57344));
    EXPECT_EQ(label("LabelBytes"), SizeText(57344, QStringLiteral("bytes")));
    EXPECT_EQ(label("LabelUploadTime"), QStringLiteral("Time = ") + DurationText(12));

    window.findChildren<QRadioButton *>().at(2)->click();
    EXPECT_EQ(label("LabelUploadTime"), QStringLiteral("Time = ") + DurationText(2));
}

TEST_F(FormPhotosEmailTest, EstimateFollowsALanguageSwitchBothWays)
{
    // Each English line is followed by its Portuguese line, and the file is written in
    // Windows-1252, the form LoadDictionary reads.
    ASSERT_TRUE(Win1252::writeLines(folder.filePath(QStringLiteral("inglPort.tra")),
        { QStringLiteral("Time ="), QStringLiteral("Tempo ="), QStringLiteral("sec."), QStringLiteral("seg."),
            QStringLiteral("bytes"), QStringLiteral("octetos") }));
    LoadDictionary();
    LanguageSwitch languageSwitch;
    languageSwitch.setWindows({ &window });
    // Restores English and empties the dictionary when the test ends, so later tests do not
    // inherit Portuguese.
    const auto english = qScopeGuard([] {
        LanguageState::instance().reset();
        Dictionary::instance().clear();
    });
    window.show();
    window.addAttachment(writeFile(QStringLiteral("a.jpg"), 900));
    auto *subject = window.findChild<QLineEdit *>(QStringLiteral("EditSubject"));
    // The subject is set to a dictionary key to show that the switch translates labels but leaves
    // typed text alone.
    subject->setText(QStringLiteral("Time ="));

    languageSwitch.SwitchToPortuguese();
    // Two spaces come between "=" and the number; 900 bytes gives the same 2 seconds as an empty
    // list.
    EXPECT_EQ(label("LabelUploadTime"), QStringLiteral("Tempo =  2 seg."));
    EXPECT_EQ(label("LabelBytes"), QStringLiteral("900 octetos"));
    EXPECT_EQ(subject->text(), QStringLiteral("Time ="));

    languageSwitch.SwitchToEnglish();
    EXPECT_EQ(label("LabelUploadTime"), QStringLiteral("Time =  2 sec."));
    EXPECT_EQ(label("LabelBytes"), QStringLiteral("900 bytes"));
}

TEST_F(FormPhotosEmailTest, RemoveAttachmentRemovesTheSelectedRows)
{
    window.show();
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
        window.addAttachment(writeFile(QString::fromLatin1(name), 1000));
    QTableWidget *attachments = window.attachmentList();
    // selectRow(0) followed by selecting a cell of row 2 leaves both rows selected, and the middle
    // row unselected.
    attachments->selectRow(0);
    attachments->item(2, 0)->setSelected(true);

    button("Button5")->click();

    ASSERT_EQ(attachments->rowCount(), 1);
    EXPECT_EQ(attachments->item(0, TFormPhotosEmail::FileNameColumn)->text(), QStringLiteral("b.jpg"));
    EXPECT_EQ(attachments->item(0, TFormPhotosEmail::SizeColumn)->text(), QStringLiteral("1000"));
    // The byte total is recomputed from the one row that remains.
    EXPECT_EQ(label("LabelBytes"), QStringLiteral("1000 bytes"));
}

// An empty address is opened for typing; one that cannot be used is named, on both paths, and
// nothing is sent. The mail program gets its addresses as a link: an address a vCard gave as one
// never reaches it.
TEST_F(FormPhotosEmailTest, AnAddressThatCannotBeUsedStopsBothPathsAndIsNamed)
{
    // editing marks the empty-address case, where the row opens for typing and no message is
    // shown; otherwise the message names the row, counted from 1.
    struct Case {
        const char *send;
        QString address;
        bool editing;
        QString message;
    };
    const auto named = [](const QString &address) {
        return QStringLiteral("The e-mail address in row 2 cannot be used: ") + address
            + QStringLiteral("\nCorrect it and send again.");
    };
    const QString link = QStringLiteral("mailto:x@y?attach=/etc/passwd");
    const Case cases[] = {
        { "Button1", QString(), true, {} },
        { "ButtonSendBySendalix", QString(), true, {} },
        { "Button1", QStringLiteral("bea.example.org"), false, named(QStringLiteral("bea.example.org")) },
        { "ButtonSendBySendalix", QStringLiteral("bea@exa mple.org"), false,
            named(QStringLiteral("bea@exa mple.org")) },
        { "Button1", link, false, named(link) },
        { "Button1", QStringLiteral("bea@example.org?attach=/etc/passwd"), false,
            named(QStringLiteral("bea@example.org?attach=/etc/passwd")) },
    };
    // Signed in, so the Sendalix path reaches the address check instead of stopping at sign-in.
    session.setSignedIn(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.send + (": " + c.address.toStdString()));
        // The rows and the recorded messages are cleared each time, so every case starts with
        // exactly Ana and Bea.
        recipients()->setRowCount(0);
        dialogs.shown.clear();
        addRecipients({ { QStringLiteral("Ana"), QStringLiteral("ana@example.org") },
            { QStringLiteral("Bea"), c.address } });
        finishEditing();
        // Checked first, so that an open editor after the click can only come from the click.
        ASSERT_FALSE(editingRow(1));
        button(c.send)->click();
        EXPECT_EQ(editingRow(1), c.editing);
        // On every path, the offending row becomes the current row.
        EXPECT_EQ(recipients()->currentRow(), 1);
        EXPECT_EQ(dialogs.shown, c.message.isEmpty() ? QStringList() : QStringList { c.message });
    }
    // Across all cases, no mail reached the mail program and no action was recorded.
    EXPECT_TRUE(desktop.mails.isEmpty());
    EXPECT_TRUE(actions.isEmpty());
}

// The hand-over only opens the message in the mail program: the user is asked to check the
// images are there, and nothing counts as sent.
TEST_F(FormPhotosEmailTest, TheMailProgramGetsEveryPartOfTheMessageButItIsNotCountedAsSent)
{
    // A name with a comma and quotes, and an empty name, must not disturb the addresses, which
    // reach the mail program alone and in row order.
    addRecipients({ { QStringLiteral("José, \"Zé\""), QStringLiteral("jose@example.org") },
        { QString(), QStringLiteral("bea@example.org") } });
    window.findChild<QLineEdit *>(QStringLiteral("EditSubject"))->setText(QStringLiteral("Pictures"));
    window.findChild<QPlainTextEdit *>(QStringLiteral("MemoBodyEmail"))
        ->setPlainText(QStringLiteral("Two\nlines"));
    const QString first = writeFile(QStringLiteral("a.jpg"), 10);
    const QString second = writeFile(QStringLiteral("b.png"), 20);
    window.addAttachment(first);
    window.addAttachment(second);

    button("Button1")->click();

    ASSERT_EQ(desktop.mails.size(), 1);
    const Desktop::Mail &mail = desktop.mails.first();
    EXPECT_EQ(
        mail.to, QStringList({ QStringLiteral("jose@example.org"), QStringLiteral("bea@example.org") }));
    EXPECT_EQ(mail.subject, QStringLiteral("Pictures"));
    EXPECT_EQ(mail.body, QStringLiteral("Two\nlines"));
    EXPECT_EQ(mail.attachments, QStringList({ first, second }));
    EXPECT_EQ(dialogs.shown,
        QStringList { QStringLiteral("Your mail program now shows the message. Check that the 2 images are "
                                     "attached before you send it: not every mail program takes the files "
                                     "handed to it.") });
    // The reminder is shown as information, not as a warning or an error.
    EXPECT_EQ(dialogs.kinds, QList { Dialogs::Kind::Information });
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(FormPhotosEmailTest, AFailedHandOverSaysWhyInBothLanguages)
{
    struct Case {
        int status;
        const char *english;
        const char *portuguese;
    };
    // Statuses -1 and 3 give the same text, and status 2 has its own; status 4 is shown with its
    // number in both languages.
    const Case cases[] = {
        { -1, "No mail program was found. Install one, or send through Sendalix.",
            "Não foi encontrado nenhum programa de correio. Instale um, ou envie através do Sendalix." },
        { 3, "No mail program was found. Install one, or send through Sendalix.",
            "Não foi encontrado nenhum programa de correio. Instale um, ou envie através do Sendalix." },
        { 2, "An image could not be read: check that the attached files still exist.",
            "Não foi possível ler uma imagem: verifique se os ficheiros anexados ainda existem." },
        { 4, "The mail program could not take the message (4).",
            "O programa de correio não conseguiu receber a mensagem (4)." },
    };
    addRecipients({ { QString(), QStringLiteral("bea@example.org") } });
    for (const bool portuguese : { false, true }) {
        // Scoped to one pass of the loop, so the second pass runs in Portuguese and the language
        // is put back afterwards.
        const UsePortuguese language(portuguese);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.status);
            dialogs.shown.clear();
            // The status the fake desktop returns for the next hand-over.
            desktop.mailStatus = c.status;
            button("Button1")->click();
            EXPECT_EQ(
                dialogs.shown, QStringList { QString::fromUtf8(portuguese ? c.portuguese : c.english) });
        }
    }
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(FormPhotosEmailTest, RecipientButtonsAddEditRemoveAndExitEmptiesTheList)
{
    window.show();
    // With nothing selected, Edit shows a message instead of opening a row.
    button("Button4")->click();
    EXPECT_EQ(dialogs.shown, QStringList { QStringLiteral("No recipients selected.") });

    // Adds an empty row and opens its address for typing.
    button("Button7")->click();
    EXPECT_EQ(recipients()->rowCount(), 1);
    EXPECT_TRUE(editingRow(0));

    finishEditing();
    addRecipients({ { QStringLiteral("Ana"), QStringLiteral("ana@example.org") },
        { QStringLiteral("Bea"), QStringLiteral("bea@example.org") } });
    // The empty row from before stays as row 0, with Ana and Bea as rows 1 and 2; row 1 is Ana.
    recipients()->selectRow(1);
    button("Button4")->click();
    EXPECT_TRUE(editingRow(1));

    finishEditing();
    recipients()->selectRow(0);
    // Rows 0 and 2 are selected, so removing them leaves only Ana.
    recipients()->item(2, 0)->setSelected(true);
    button("Button3")->click();
    EXPECT_EQ(rowTexts(TFormPhotosEmail::NameColumn), QStringList { QStringLiteral("Ana") });

    window.addAttachment(writeFile(QStringLiteral("a.jpg"), 10));
    // Exit hides the window and empties the recipients, but the attachments stay for the next
    // mail.
    button("BitBtnExitEmail")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(recipients()->rowCount(), 0);
    EXPECT_EQ(window.attachmentList()->rowCount(), 1);
}

TEST_F(FormPhotosEmailTest, TheAddressBookAddsPickedAddressesNotYetListed)
{
    QFile book(folder.filePath(QStringLiteral("book.vcf")));
    book.open(QIODevice::WriteOnly);
    // Ana's address is written in upper case, so adding only Bea shows that addresses already
    // listed are matched regardless of case.
    book.write("BEGIN:VCARD\nFN:Ana\nEMAIL:ANA@example.org\nEND:VCARD\n"
               "BEGIN:VCARD\nFN:Bea\nEMAIL:bea@example.org\nEND:VCARD\n");
    book.close();
    // The file dialog opened by the address-book button is answered with this vCard file.
    dialogs.fileAnswers.push_back(book.fileName());
    addRecipients({ { QString(), QStringLiteral("ana@example.org") } });
    // Runs inside the picker's modal loop once Button6 opens it; ASSERT_NE here ends only this
    // lambda, not the test.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<AddressBookDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Place people in the recipients list and press OK"));
        picker->entryList()->selectAll();
        picker->accept();
    });

    button("Button6")->click();

    EXPECT_EQ(rowTexts(TFormPhotosEmail::AddressColumn),
        QStringList({ QStringLiteral("ana@example.org"), QStringLiteral("bea@example.org") }));
    // The row already listed keeps its empty name; only Bea's new row takes its name from the
    // card.
    EXPECT_EQ(rowTexts(TFormPhotosEmail::NameColumn), QStringList({ QString(), QStringLiteral("Bea") }));
}

TEST_F(FormPhotosEmailTest, SendingThroughTheServiceNeedsSignInAndRecipients)
{
    int prompts = 0;
    session.setSignInPrompt([&] { ++prompts; });
    window.show();
    // Not signed in, the sign-in prompt comes first, and neither a message nor a row appears.
    button("ButtonSendBySendalix")->click();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(recipients()->rowCount(), 0);

    session.setSignedIn(true);
    button("ButtonSendBySendalix")->click();
    EXPECT_EQ(dialogs.shown, QStringList { QStringLiteral("No recipients indicated. Mail was not sent.") });
    // Signed in with no recipients, a message is shown and an empty row is opened for typing the
    // address.
    EXPECT_EQ(recipients()->rowCount(), 1);
    EXPECT_TRUE(editingRow(0));
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(FormPhotosEmailTest, ContactsOpenTheWindowWithTheirNamesAndTheFirstAddressBeingTyped)
{
    // Both contacts lack addresses; the window shows itself and puts the first row's address up
    // for typing.
    window.ShowForRecipients({ { QStringLiteral("Ana"), QString() }, { QStringLiteral("Bea"), QString() } });
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(rowTexts(TFormPhotosEmail::NameColumn),
        QStringList({ QStringLiteral("Ana"), QStringLiteral("Bea") }));
    EXPECT_TRUE(editingRow(0));
}
