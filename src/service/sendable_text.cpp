/*
 * Screens outgoing text for characters Windows-1252 cannot carry, asks whether to send it anyway,
 * and gives back the text as the service receives it.
 */
#include "sendable_text.h"

#include "dialogs.h"
#include "translator.h"
#include "win1252.h"

bool ConfirmSendableText(const QString &text)
{
    const QStringList unsendable = Win1252::unrepresentable(text);
    if (unsendable.isEmpty())
        return true;
    return AskYesNo(Translate(QStringLiteral("These characters cannot be sent:")) + u' '
        + unsendable.join(u' ') + u'\n'
        + Translate(QStringLiteral("Send the message with each of them replaced by \"?\"?")) + u'\n'
        + Translate(QStringLiteral("Answer No to go back and edit it.")));
}

QString TextAsSent(const QString &text)
{
    // The text goes out encoded and comes back decoded, so the result shows exactly what encoding
    // lost.
    return Win1252::decode(Win1252::encode(text));
}
