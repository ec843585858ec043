// The tool executables export the robust sphere fit under its C++ name. This
// program links toolkit_feature_robustfit_export as the tools do and never
// calls the fit directly, so the fit is in it only through that target.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FeatTestSupport.h"
#include "FeatWorkingCopy.h"
#include "GeoSphere.h"
#include "MathStat.h"
#include "RobustSphereFit.h"

namespace KORV {
namespace {

using RobustFit = void (*)(const _ScanSet<double>&, _GeoSphere<double>&, MathStat<double>&, int,
                           double);

TEST(RobustFitExport, TheProgramExportsTheFitUnderItsCxxName) {
    void* symbol = dlsym(RTLD_DEFAULT, KORV_ROBUST_FIT_SYMBOL);
    ASSERT_NE(symbol, nullptr) << dlerror();

    // It is the fit: called through the exported address it finds the sphere.
    feat_test::Points points;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            const double theta = (i + 0.5) * std::acos(-1.0) / 8;
            const double phi = j * std::acos(-1.0) / 4;
            points.push_back({3000 + 1000 * std::sin(theta) * std::cos(phi),
                              1000 * std::sin(theta) * std::sin(phi), 1000 * std::cos(theta)});
        }
    }
    auto set = makeWorkingSet(*feat_test::makeSetOfLines({points}), 100);
    _GeoSphere<double> sphere(_GeoPoint<double>(), 0.0);
    MathStat<double> stat;
    reinterpret_cast<RobustFit>(symbol)(*set, sphere, stat, 100, 500.0);
    EXPECT_NEAR(sphere.getCenter()[0], 3000.0, 1e-9);
    EXPECT_NEAR(sphere.getRadius(), 1000.0, 1e-9);
    EXPECT_EQ(stat.SampleSize, 64u);
}

TEST(RobustFitExport, TheFitsHelpersStayHidden) {
    // In the same object file as the fit, without default visibility.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_ZN4KORV17invertGaussJordanEiPA4_KdPA4_d"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT,
                    "_ZN4KORV18sphereLeastSquaresERKNS_8_ScanSetIdEEdiRNS_9_GeoPointIdEERd"),
              nullptr);
}

}  // namespace
}  // namespace KORV
