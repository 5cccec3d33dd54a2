/*
 * Checks how cCaptchaList::Parse turns text into entries of answer, image and line number, and
 * that one rejected line fails the whole parse with an error that opens with its number.
 */
#include <gtest/gtest.h>

#include "LoginSrv/CaptchaList.h"

TEST(CaptchaList, CommentsAndEmptyLinesAreSkipped)
{
    std::string text = "// answers and images\n\n\r\nabcd\tone.png\r\n";
    for (int i = 0; i < 600; ++i)
    {
        const std::string number = std::to_string(i);
        text.append("a").append(number).append(" img").append(number).append(".png\n");
    }
    text += "// end\n";
    std::string error;
    const auto entries = cCaptchaList::Parse(text, error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 601u);
    EXPECT_EQ((*entries)[0].answer, u"abcd");
    EXPECT_EQ((*entries)[0].image, "one.png");
    EXPECT_EQ((*entries)[0].line, 4u);
    EXPECT_EQ((*entries)[600].answer, u"a599");
}

TEST(CaptchaList, BadLinesFailWithTheirNumber)
{
    // A line of blanks is an error, unlike an empty one, and a good first line does not save a
    // list whose second is bad.
    const struct
    {
        const char* text;
        const char* where;
    } cases[] = {
        {"ok a.png\nlonely\n", "line 2"},
        {"   \n", "line 1"},
        {"x ../secret\n", "line 1"},
        {"x /etc/passwd\n", "line 1"},
        {"x ..\n", "line 1"},
        {"\xff\xfe a.png\n", "line 1"},
        {"123456789012345678901234567890123456789012345678901 a.png\n", "line 1"}, // 51 characters
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(cCaptchaList::Parse(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(cCaptchaList::Parse(std::string(4096, 'x') + " a.png\n", error));
    EXPECT_TRUE(cCaptchaList::Parse("\xea\xb0\x80\xeb\x82\x98 a.png\n", error)) << error; // two Hangul syllables
}
