/*
 * Implements SyncSession's per-session reset, failure recording, the counter that gives local ids
 * and anchors, and the Source named in message headers.
 */
#include "sync_session.h"

#include "translator.h"

QString SyncReportLine::text() const
{
    return Translate(key) + tail;
}

void SyncSession::StartSession()
{
    // Server values, device number and local id counter carry over; only the per-session fields
    // reset.
    ++sessionNumber;
    messageNumber = 0;
    commandNumber = 0;
    messagesBegun = 0;
    sendCredentials = true;
    targetAddress = hostAddress;
    authenticatedAs.clear();
    serverMsgID.clear();
    serverTarget.clear();
    serverSource.clear();
    serverMaxMsgSize = 0;
    errorText.clear();
    errorLine = {};
    cancelRequested = false;
    mapEntries.clear();
}

void SyncSession::setError(const SyncReportLine &line)
{
    errorLine = line;
    errorText = line.text();
}

QString SyncSession::TakeLocalId()
{
    // Post-increment: a counter of 5 gives "5" and leaves 6.
    return QString::number(localIdCounter++);
}

QString SyncSession::MakeNextAnchor()
{
    // Led by the device, so that no other installation's anchor can match ours.
    const QString counter = QString::number(++localIdCounter);
    if (deviceNumber.isEmpty())
        return counter;
    return deviceNumber + u'-' + counter;
}

QString SyncSession::DeviceSource(const QString &user, const QString &device)
{
    // The device follows a colon only when there is one: user "u" with device "42" gives the
    // prefix, then "u:42".
    QString source = sourcePrefix + user;
    if (!device.isEmpty())
        source += u':' + device;
    return source;
}

QString SyncSession::deviceSource() const
{
    return DeviceSource(userName, deviceNumber);
}
