#pragma once

#include "service_client.h"

#include <QObject>
#include <functional>

// The service client's process-wide state: the connections and the sign-in state, with the
// user name and password as the sign-in boxes hold them at the moment of asking.
class ServiceSession : public QObject {
    Q_OBJECT
public:
    struct Credentials {
        QString user;
        QString password;
    };

    explicit ServiceSession(QObject *parent = nullptr);

    ServiceClient &client() { return m_client; }
    const ServiceClient &client() const { return m_client; }

    bool signedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);

    // The sign-in boxes register themselves here; without them both texts are empty.
    void setCredentialsProvider(std::function<Credentials()> provider);
    Credentials credentials() const;
    QString userName() const { return credentials().user; }
    QString password() const { return credentials().password; }

    // Asks whoever shows the sign-in window to do so (modally) when not signed in; returns
    // signedIn afterwards.
    void setSignInPrompt(std::function<void()> prompt) { m_signInPrompt = std::move(prompt); }
    bool EnsureSignedIn();

    // The action texts the assistant waits for ("User is Logged in", ...).
    void recordAction(const QString &action) { Q_EMIT actionDone(action); }

Q_SIGNALS:
    void signedInChanged(bool signedIn);
    // After a sign-in or a registration: the chat worker starts when it is not running yet.
    void enteredSignedInState();
    void actionDone(const QString &action);

private:
    ServiceClient m_client;
    bool m_signedIn = false;
    std::function<Credentials()> m_credentials;
    std::function<void()> m_signInPrompt;
};
