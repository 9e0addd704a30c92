/*
 * Splits an incoming call's detail into identifier and caller, and opens or closes the
 * conversation.
 */
#include "chat_state.h"

ChatState::IncomingCall ChatState::splitIncomingCall(const QString &detail)
{
    // A 40-character detail gives 36 characters of call id and 4 of caller name; a shorter detail
    // leaves the caller empty.
    return {detail.left(callIdLength), detail.mid(callIdLength)};
}

void ChatState::open(const QString &partner, const QString &callId)
{
    m_chatPartner = partner.isEmpty() ? QStringLiteral("Unknown") : partner;
    m_chatCallId = callId;
}

void ChatState::close()
{
    m_chatPartner.clear();
    m_chatCallId.clear();
}
