#include "mail_program.h"

#include "desktop.h"

int SendWithMailProgram(const MailMessage &message)
{
    Desktop::Mail mail;
    for (const MailRecipient &recipient : message.recipients)
        mail.to << DisplayMailbox(recipient);
    mail.subject = message.subject;
    mail.body = message.body;
    mail.attachments = message.attachments;
    return Desktop::instance().handOverMail(mail);
}
