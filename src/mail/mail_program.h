#pragma once

#include "mail_message.h"

// Hands the message to the user's mail program through the desktop; the hand-over's status,
// 0 on success.
int SendWithMailProgram(const MailMessage &message);
