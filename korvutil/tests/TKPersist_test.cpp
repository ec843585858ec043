/*
 * Tests the single instance and the extractor format. The format test sets 0 again at its end
 * because every test in the process shares the instance.
 */
#include "TKPersist.h"

#include <gtest/gtest.h>

TEST(TKPersist, OneInstance) {
    EXPECT_NE(KORV::TKPersist::instance(), nullptr);
    EXPECT_EQ(KORV::TKPersist::instance(), KORV::TKPersist::instance());
}

TEST(getExtractorFormat, DefaultsToZeroAndFollowsTheSetter) {
    KORV::TKPersist* persist = KORV::TKPersist::instance();
    EXPECT_EQ(persist->getExtractorFormat(), 0);
    persist->setExtractorFormat(1);
    EXPECT_EQ(KORV::TKPersist::instance()->getExtractorFormat(), 1);
    persist->setExtractorFormat(0);
    EXPECT_EQ(persist->getExtractorFormat(), 0);
}
