/*
 * Keeps the sign-in flag, which emits signedInChanged only on a real change, and asks callbacks
 * for the credentials and the sign-in prompt; when a callback is unset, the result is empty or the
 * call is skipped.
 */
#include "service_session.h"

ServiceSession::ServiceSession(QObject *parent)
    : QObject(parent)
{
}

void ServiceSession::setSignedIn(bool signedIn)
{
    if (m_signedIn == signedIn)
        return;
    m_signedIn = signedIn;
    Q_EMIT signedInChanged(signedIn);
}

void ServiceSession::setCredentialsProvider(std::function<Credentials()> provider)
{
    m_credentials = std::move(provider);
}

ServiceSession::Credentials ServiceSession::credentials() const
{
    return m_credentials ? m_credentials() : Credentials();
}

bool ServiceSession::EnsureSignedIn()
{
    // The flag is read after the prompt returns, so true comes back only if setSignedIn(true) was
    // called while the prompt ran.
    if (!m_signedIn && m_signInPrompt)
        m_signInPrompt();
    return m_signedIn;
}
