#include "application_title.h"

#include <QCoreApplication>

void SetApplicationTitle()
{
    // A display name would be appended to every window caption; the application name is not, and
    // message boxes fall back to it for their title.
    QCoreApplication::setApplicationName(QStringLiteral("Sendalix Contact Manager"));
}
