/*
 * Declares every exception class below ETKException from a single table, so that the hierarchy,
 * each class's what() line and its message handling sit in one place. Each row expands through
 * KORV_DECLARE_TK_EXCEPTION into a class whose constructor first builds its base, handing it
 * either its message or NO_WHAT, and then appends its own class line. Because base constructors
 * finish first, what() lists the class lines root first and ends with the line of the thrown
 * class.
 */
#pragma once

#include "ETKException.h"

namespace KORV {

// The whole exception family below the root, as one table. Each row:
//   X(Class, Base, addsMessage, handsMessageToBase)
// addsMessage:        the class's own level appends the message it receives.
// handsMessageToBase: the base receives the same message; otherwise the base
//                     receives NO_WHAT. This only shows below the two bases
//                     that add their message (EScanException, ETKIOException).
// Every class has one constructor, taking the message (default NO_WHAT).
// The family bases are raised only as the narrowed copy EFeatException(e) of a
// caught feature error, which keeps the caught text.
#define KORV_TK_EXCEPTION_CATALOGUE(X)                                      \
    /* family bases */                                                      \
    X(ETransException, ETKException, false, false)                          \
    X(EMathException, ETKException, false, false)                           \
    X(EGeoException, ETKException, false, false)                            \
    X(EGeoInvalidParameter, EGeoException, false, false)                    \
    X(EGeoSingularityException, EGeoException, false, false)                \
    X(EScanException, ETKException, true, false)                            \
    X(EScanFrameDataException, EScanException, false, false)                \
    X(EFeatException, ETKException, false, false)                           \
    X(EFeatInvalidParameter, EFeatException, false, false)                  \
    X(EFeatIOException, ETKException, false, false)                         \
    X(ETKIOException, ETKException, true, false)                            \
    /* scan file */                                                         \
    X(ETransFileOpenFailed, ETransException, false, false)                  \
    X(ETransReadHeaderFailed, ETransException, false, false)                \
    X(ETransReadScanSectionFailed, ETransException, false, false)           \
    /* math */                                                              \
    X(EMathDivisionByZero, EMathException, true, false)                     \
    X(EMathZeroVector, EMathException, true, false)                         \
    X(EMathSingularMatrix, EMathException, true, false)                     \
    X(EMathNonPositiveSampleSize, EMathException, true, false)              \
    X(EMathNegativeAverageError, EMathException, true, false)               \
    X(EMathNegativeOneSigmaError, EMathException, true, false)              \
    X(EMathNegativeMaxError, EMathException, true, false)                   \
    /* geometry */                                                          \
    X(EGeoDegenerateVector, EGeoInvalidParameter, true, false)              \
    X(EGeoAxisIndexOutOfRange, EGeoInvalidParameter, true, false)           \
    X(EGeoNegativeRadius, EGeoInvalidParameter, true, false)                \
    X(EGeoNegativeBandSize, EGeoInvalidParameter, true, false)              \
    X(EGeoLineParallelToPlane, EGeoSingularityException, true, false)       \
    /* scan data */                                                         \
    X(EScanSurfaceComplete, EScanException, true, true)                     \
    X(EScanSurfaceRangeException, EScanException, true, true)               \
    X(EScanFrameNoScanLine, EScanFrameDataException, true, false)           \
    /* features */                                                          \
    X(EFeatDegenerateDirectionVector, EFeatInvalidParameter, true, false)   \
    X(EFeatDegenerateOrientationVector, EFeatInvalidParameter, true, false) \
    X(EFeatNonPositiveThreshold, EFeatInvalidParameter, true, false)        \
    X(EFeatNegativeRadius, EFeatInvalidParameter, true, false)              \
    X(EFeatNegativeSearchRadius, EFeatInvalidParameter, true, false)        \
    X(EFeatNotFeatureScanPoint, EFeatInvalidParameter, true, false)         \
    X(EFeatFeatureNotFound, EFeatException, true, false)                    \
    X(EFeatExceededFitThreshold, EFeatException, true, false)               \
    X(EFeatPlaneFitInsufficientData, EFeatException, true, false)           \
    X(EFeatLineFitInsufficientData, EFeatException, true, false)            \
    X(EFeatLineFitFailed, EFeatException, true, false)                      \
    X(EFeatPlaneVectorNoSolution, EFeatException, true, false)              \
    X(EFeatAxisStatisticsNotFound, EFeatException, true, false)             \
    /* feature blocks */                                                    \
    X(EFeatIOBadHeader, EFeatIOException, true, false)                      \
    X(EFeatIOBadFooter, EFeatIOException, true, false)                      \
    X(EFeatIOPatchNotRead, EFeatIOException, true, false)                   \
    X(EFeatIOLocationNotRead, EFeatIOException, true, false)                \
    X(EFeatIOVectorNotRead, EFeatIOException, true, false)                  \
    X(EFeatIOSearchRadiusNotRead, EFeatIOException, true, false)            \
    X(EFeatIORefSurfDevLimitNotRead, EFeatIOException, true, false)         \
    X(EFeatIOSphereNotRead, EFeatIOException, true, false)                  \
    X(EFeatIOCylinderNotRead, EFeatIOException, true, false)                \
    /* tag elements */                                                      \
    X(ETKIOBadHeader, ETKIOException, true, false)                          \
    X(ETKIOAttributeNotRead, ETKIOException, true, false)                   \
    X(ETKIOBadFooter, ETKIOException, true, false)

// Both flags are compile-time constants, so a class forwards and appends its message either on
// every construction or on none, and #Class supplies the name in its what() line. The base is
// built before appendWhat runs, which puts each class's line after its base's. Trace:
// EScanSurfaceComplete("m") hands "m" to EScanException, which passes NO_WHAT to the root; the
// root appends its line, EScanException appends its line and "m", and EScanSurfaceComplete appends
// its line and "m" again, so the message shows twice. Being explicit, the constructor never
// converts a string implicitly.
#define KORV_DECLARE_TK_EXCEPTION(Class, Base, addsMessage, handsMessageToBase) \
    class Class : public Base {                                                 \
      public:                                                                   \
        explicit Class(const char* message = NO_WHAT)                           \
            : Base((handsMessageToBase) ? message : NO_WHAT) {                  \
            appendWhat(#Class, (addsMessage) ? message : nullptr);              \
        }                                                                       \
    };

// Expands the rows in table order; a class must be complete before it serves as a base, so a new
// row goes below the row of its base, and each class may appear only once. For
// EFeatFeatureNotFound with the sphere fit's message, the text is the root line, the
// EFeatException line, then the class line followed by the message.
KORV_TK_EXCEPTION_CATALOGUE(KORV_DECLARE_TK_EXCEPTION)

#undef KORV_DECLARE_TK_EXCEPTION

}  // namespace KORV
