#include "sync_session.h"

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
    cancelRequested = false;
    mapEntries.clear();
}

QString SyncSession::TakeLocalId()
{
    return QString::number(localIdCounter++);
}

QString SyncSession::MakeNextAnchor()
{
    return QString::number(++localIdCounter);
}
