#include "window_words.h"

#include <gtest/gtest.h>

namespace offtide {
namespace {

TEST(FieldNameTest, LabelWithoutItsPlacingBlanksAndColon)
{
    const struct {
        std::string_view label, name;
    } cases[] = {
        {"   时:", "时"}, {"    分:", "分"}, {"Hours:", "Hours"}, {"Web :", "Web"},
        {"When", "When"}, {"   ", ""}, {"", ""}, {":", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldName(c.label), c.name) << "\"" << c.label << "\"";
}

}  // namespace
}  // namespace offtide
