#pragma once

#include <QString>

// The demo service's TLS identity: a self-signed certificate for 127.0.0.1 and localhost,
// made on first start and kept in the data folder.
struct SelfSignedCertificate {
    QString certificatePath;
    QString keyPath;

    // Makes the pair in folder unless both files are there already. False with a reason on error.
    static bool ensure(const QString &folder, SelfSignedCertificate *result, QString *error);
};
