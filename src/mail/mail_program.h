#pragma once

#include "mail_message.h"

// Hands the message to the user's mail program through the desktop; the hand-over's status,
// 0 on success. Only plain addresses are handed over, without names: the hand-over is a link,
// and whatever an address or a name added to it would become part of the message.
int SendWithMailProgram(const MailMessage &message);

// Why a hand-over with that status failed, for the user.
QString MailProgramFailureText(int status);
