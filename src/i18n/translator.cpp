#include "translator.h"

QString Translate(const QString &text, bool, const QString &)
{
    return text;
}
