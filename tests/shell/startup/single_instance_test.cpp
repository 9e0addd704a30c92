/*
 * Checks that SingleInstance allows one running copy per program path. A second claim on the same
 * path gets AnotherRunning and makes the first object emit activationRequested, while a program at
 * another path gets its own server name and runs beside it. The claim ends when the first object
 * is destroyed.
 */
#include "single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SingleInstance, LaterStartOfTheSameFileAsksTheFirstAndAnotherFileRunsBeside)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("a/SendalixContactManager");
    const QString copy = dir.filePath("b/SendalixContactManager");

    SingleInstance first(program);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::Ours);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(program);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::AnotherRunning);
    // The request arrives asynchronously, so the spy waits up to three seconds for it.
    EXPECT_TRUE(asked.wait(3000));
    EXPECT_EQ(asked.count(), 1);

    SingleInstance beside(copy);
    EXPECT_EQ(beside.claim(), SingleInstance::Claim::Ours);
    EXPECT_NE(SingleInstance::serverNameFor(program), SingleInstance::serverNameFor(copy));
}

TEST(SingleInstance, NextStartRunsOnceTheFirstHasEnded)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("SendalixContactManager");
    {
        SingleInstance first(program);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::Ours);
    }
    SingleInstance next(program);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::Ours);
}
