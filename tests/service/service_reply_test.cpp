/*
 * Checks ParseServiceReply against a table of reply texts. The parser looks for the quoted values
 * of m, m2 and s and trims blanks at their ends while keeping blanks and line breaks inside them.
 * A key that is absent, or an m whose quote never closes, gives empty values. m2 is only found
 * after m: it is missed when it comes first, yet found when the text holds no m at all.
 */
#include "service_reply.h"

#include <gtest/gtest.h>

namespace {

// One case: the reply text and the three values expected from it; name becomes the test name
// through the generator lambda.
struct ReplyCase {
    const char *name;
    QString text;
    QString m;
    QString m2;
    QString s;
};

class ParseServiceReplyTest : public ::testing::TestWithParam<ReplyCase> { };

TEST_P(ParseServiceReplyTest, ReadsTheThreeValues)
{
    const ReplyCase &c = GetParam();
    const ServiceReply reply = ParseServiceReply(c.text);
    EXPECT_EQ(reply.m, c.m);
    EXPECT_EQ(reply.m2, c.m2);
    EXPECT_EQ(reply.s, c.s);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseServiceReplyTest,
    ::testing::Values(ReplyCase { "PaddedValuesInOrder",
                          "<p>m=\"  Sent \" m2=\"\tto you \r\n\" s=\" 7 \"</p>", "Sent", "to you", "7" },
        ReplyCase { "NoKeys", "<html>Service error</html>", "", "", "" },
        ReplyCase { "Empty", "", "", "", "" },
        ReplyCase { "MWithoutClosingQuote", "m=\"never closed", "", "", "" },
        ReplyCase { "M2BeforeMIsNotSeen", "m2=\"detail\" m=\"word\"", "word", "", "" },
        ReplyCase { "InnerBlanksAndLineBreaksKept", "m=\"a b\" m2=\"line 1\r\nline 2\"", "a b",
            "line 1\r\nline 2", "" },
        ReplyCase { "OnlyM2", "m2=\"x\"", "", "x", "" },
        ReplyCase { "EmptyValues", "m=\"\" m2=\"\" s=\"\"", "", "", "" }),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

}
