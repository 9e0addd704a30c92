/*
 * Passes a collected mail to the desktop's mail program and turns the hand-over's status into text
 * for the user. Only addresses that pass IsPlainAddress are copied, without names; subject, body
 * and attachment paths go over as they are.
 */
#include "mail_program.h"

#include "desktop.h"
#include "translator.h"

namespace {
// The hand-over's own statuses for a file it cannot read and a missing mail program.
constexpr int unreadableFile = 2;
constexpr int noMailProgram = 3;
constexpr int noPermission = 5;
}

int SendWithMailProgram(const MailMessage &message)
{
    Desktop::Mail mail;
    for (const MailRecipient &recipient : message.recipients) {
        if (IsPlainAddress(recipient.address))
            mail.to << recipient.address;
    }
    mail.subject = message.subject;
    mail.body = message.body;
    mail.attachments = message.attachments;
    return Desktop::instance().handOverMail(mail);
}

QString MailProgramFailureText(int status)
{
    switch (status) {
    // A status of -1 is treated like a missing mail program.
    case -1:
    case noMailProgram:
        return Translate("No mail program was found. Install one, or send through Sendalix.");
    case unreadableFile:
    case noPermission:
        return Translate("An image could not be read: check that the attached files still exist.");
    default:
        return Translate("The mail program could not take the message (%1).").arg(status);
    }
}
