#include "sync_session.h"

#include "translator.h"

QString SyncReportLine::text() const
{
    return Translate(key) + tail;
}

void SyncSession::StartSession()
{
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
    return QString::number(localIdCounter++);
}

QString SyncSession::MakeNextAnchor()
{
    return QString::number(++localIdCounter);
}
