// SPDX-License-Identifier: GPL-3.0-or-later
// The world page as drawn: every name escaped, the links, the times as the
// games show them.
#include "server/games.h"
#include "server/world_page.h"

#include <gtest/gtest.h>

namespace {

TEST(WorldPage, NamesAreTextNeverMarkup) {
    const std::vector<server::PageRow> rows{
        {1, "<script>alert(1)</script>", 95, 0, "/korvalinx.html?replay=%2Fapi%2Fv1%2Fruns%2F1%2Frecording"},
        {2, "\"><img src=x onerror=y>", 60, 86400, "/korvalinx.html?replay=x&y"}};
    const std::string page =
        server::worldPage(*server::findGame("korvalinx"), *server::findPeriod("week"), rows);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&quot;&gt;&lt;img src=x onerror=y&gt;"), std::string::npos);
    EXPECT_NE(page.find("href=\"/korvalinx.html?replay=x&amp;y\">Watch</a>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"time\">1:35</td><td>1970-01-01</td>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"time\">1:00</td><td>1970-01-02</td>"), std::string::npos);
    EXPECT_NE(page.find("href=\"world?game=korvalinx-classic&amp;period=week\""), std::string::npos);
    EXPECT_NE(page.find("period=week\" aria-current=\"page\""), std::string::npos);
}

TEST(WorldPage, TimesAndLinksAsTheGamesAndBrowsersTakeThem) {
    EXPECT_EQ(server::shownTime(0), "0:00");
    EXPECT_EQ(server::shownTime(95), "1:35");
    EXPECT_EQ(server::shownTime(3725), "62:05");
    EXPECT_EQ(server::urlEncoded("/api/v1/runs/7/recording"), "%2Fapi%2Fv1%2Fruns%2F7%2Frecording");
    EXPECT_EQ(server::urlEncoded("a b&c=d"), "a%20b%26c%3Dd");
}

TEST(WorldPage, AnEmptyPeriodSaysSo) {
    const std::string page = server::worldPage(*server::findGame("korvalinx-classic"), *server::findPeriod("day"), {});
    EXPECT_NE(page.find("No run yet"), std::string::npos);
}

}  // namespace
