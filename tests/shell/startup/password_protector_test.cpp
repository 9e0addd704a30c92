#include "password_protector.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PasswordProtector, KeepsTheKeyPrivateAndOpensOnlyItsOwnValues)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("new/folder/settings.key");
    const PasswordProtector protector(keyPath);
    const QString password = QString::fromUtf8("pässwörd € 漢字");

    const std::optional<QString> first = protector.protect(password);
    const std::optional<QString> second = protector.protect(password);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(PasswordProtector::isProtected(*first));
    EXPECT_NE(*first, *second); // a fresh nonce every time
    EXPECT_EQ(protector.unprotect(*first), password);
    EXPECT_EQ(protector.unprotect(*second), password);

    EXPECT_EQ(QFile(keyPath).size(), 32);
    // Owner read and write; nothing for group and others.
    const QFileDevice::Permissions ownerAndOthers(0x7077);
    EXPECT_EQ(QFile::permissions(keyPath) & ownerAndOthers, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A value from another user's key, and a value tampered with, open to nothing.
    const PasswordProtector otherUser(dir.filePath("other/settings.key"));
    EXPECT_EQ(otherUser.unprotect(*first), "");
    QString tampered = *first;
    const qsizetype inCiphertext = qstrlen(PasswordProtector::marker) + 24;
    tampered[inCiphertext] = tampered[inCiphertext] == u'A' ? u'B' : u'A';
    EXPECT_EQ(protector.unprotect(tampered), "");

    // Without the marker a value is an old password stored as typed.
    EXPECT_EQ(protector.unprotect("typed long ago"), "typed long ago");
}

TEST(PasswordProtector, ReplacesADamagedKeyFile)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("settings.key");
    QFile damaged(keyPath);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("short");
    damaged.close();

    const PasswordProtector protector(keyPath);
    const std::optional<QString> sealed = protector.protect("pw");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(protector.unprotect(*sealed), "pw");
    EXPECT_EQ(QFile(keyPath).size(), 32);
}
