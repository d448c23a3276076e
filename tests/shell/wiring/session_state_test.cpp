/*
 * Formats a remembered view as text, parses it back and compares the fields, then feeds the parser
 * damaged texts that it has to refuse and a minimal text that it has to accept.
 */
#include "shell/wiring/session_state.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(SessionState, TheRememberedViewReadsBackAndBadFilesAreRefused) {
    SessionState s;
    s.centre = {-6637.157, -35496.135};
    s.scale = 2500.0;
    s.angle = 12.5;
    s.inputCategoryNumber = 3;
    SessionState back;
    ASSERT_TRUE(parseSessionState(formatSessionState(s), back));
    EXPECT_NEAR(back.centre.x, s.centre.x, 1e-3);
    EXPECT_NEAR(back.centre.y, s.centre.y, 1e-3);
    EXPECT_DOUBLE_EQ(back.scale, 2500.0);
    EXPECT_DOUBLE_EQ(back.angle, 12.5);
    EXPECT_EQ(back.inputCategoryNumber, 3);

    const char* refused[] = {
        "",
        "view 1 2 2500 0\n",                  // no header
        "solvane-session 1\ncategory 2\n",    // no view
        "solvane-session 1\nview 1 2 20 0\n", // beyond the zoom limits
        "solvane-session 1\nview 1 2 400000 0\n",
        "solvane-session 1\nview nan 2 2500 0\n",
        "solvane-session 1\nview 1 2\n",        // cut short
        "solvane-session 2\nview 1 2 2500 0\n", // another version
    };
    for (const char* text : refused) {
        // Each refused text meets a filled copy, so a parser that wrote the scale before it found
        // the error, 20 or 400000 for instance, would show up here.
        SessionState untouched = s;
        EXPECT_FALSE(parseSessionState(text, untouched)) << text;
        EXPECT_DOUBLE_EQ(untouched.scale, 2500.0);
    }
    SessionState plain;
    ASSERT_TRUE(parseSessionState("solvane-session 1\nview 1 2 5000 0\n", plain));
    // The category line is optional: without it the number reads -1.
    EXPECT_EQ(plain.inputCategoryNumber, -1);
}

} // namespace
} // namespace solvane
