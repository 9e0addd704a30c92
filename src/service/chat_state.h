#pragma once

#include <QString>

// The open conversation. Changed only on the user-interface thread, so it needs no lock.
class ChatState
{
public:
    // The service's call identifiers are always this long.
    static constexpr int callIdLength = 36;

    // An incoming call's detail: the call identifier followed directly by the caller's name.
    struct IncomingCall
    {
        QString callId;
        QString caller;
    };
    static IncomingCall splitIncomingCall(const QString &detail);

    const QString &chatPartner() const { return m_chatPartner; }
    const QString &chatCallId() const { return m_chatCallId; }
    // Being in a conversation means having a partner.
    bool inConversation() const { return !m_chatPartner.isEmpty(); }

    // A partner without a name is shown as "Unknown", so an open call always has a partner.
    void open(const QString &partner, const QString &callId);
    void close();

private:
    QString m_chatPartner;
    QString m_chatCallId;
};
