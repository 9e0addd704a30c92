#pragma once

#include "vcard_exchange.h"

// The vCard codec of the synchronisation, fitted to the import window's card commands: the
// shell is where the two subsystems meet, so neither depends on the other.
namespace VcardFileCodec {

std::vector<VcardExchange::Card> read(const QByteArray &bytes);
QString write(const VcardExchange::Card &card);

}
